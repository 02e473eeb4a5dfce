/*
 * Records edits into the processor's shared undo history by snapshotting before and after. record
 * reads the modulation set-up or the working preset's points, runs the edit, and reads them again.
 * Only when something changed does it perform a BeforeAfterAction, whose first perform finds the
 * edit already made. EditRun decides whether that action joins the current transaction, where the
 * undo manager may coalesce it with the previous action of the same key, or opens a new one.
 * Merged actions keep the oldest before and the newest after, and their size in the history grows
 * with the data they hold.
 */
#include "processor/EditActions.h"

#include "processor/PluginProcessor.h"

namespace Ovlo
{
bool EditRun::beginStep (juce::UndoManager& undoManager, const juce::String& key,
                         const juce::String& stepName)
{
    const auto now = juce::Time::getMillisecondCounter();
    // A run continues only for the same non-empty key, less than 1000 ms after the last edit, with
    // nothing to redo, in a transaction of the same name holding exactly one action. Edits keyed
    // "gain" at 0 and 400 ms join; a third at 1500 ms (1100 ms later) starts a new step. The
    // unsigned subtraction stays correct when the millisecond counter wraps.
    const bool continues = key.isNotEmpty() && key == lastKey && now - lastTime < pause
                           && ! undoManager.canRedo()
                           && undoManager.getCurrentTransactionName() == stepName
                           && undoManager.getNumActionsInCurrentTransaction() == 1;
    // Updated on every call, so the pause is measured from the latest edit rather than from the
    // start of the run.
    lastKey = key;
    lastTime = now;

    if (! continues)
        undoManager.beginNewTransaction (stepName);
    return continues;
}

//==================================================================================================
ModulationEditAction::ModulationEditAction (OvloAudioProcessor& processorToChange,
                                            juce::var stateBefore, juce::var stateAfter,
                                            juce::String mergeKey, int textLength)
    : BeforeAfterAction (std::move (stateBefore), std::move (stateAfter), std::move (mergeKey))
    , processor (processorToChange)
    , sizeInUnits (1 + textLength / 100) // a long history of big set-ups is trimmed sooner
{
}

ModulationEditAction::BeforeAfterAction*
ModulationEditAction::mergedWith (const BeforeAfterAction& next) const
{
    const auto& edit = static_cast<const ModulationEditAction&> (next);
    // The merged size is derived again through the text-length formula, (a + b) * 50 / 100 + 1.
    // Sizes 3 and 2 give 1 + 250 / 100 = 3.
    return new ModulationEditAction (processor, before, edit.after, key,
                                     (sizeInUnits + edit.sizeInUnits) * 50);
}

void ModulationEditAction::apply (const juce::var& state)
{
    processor.getModulationEngine().fromVar (state);
    // After the engine takes the restored set-up, the processor is told that the modulators
    // changed.
    processor.noteModulatorsChanged();
}

void ModulationEditAction::record (OvloAudioProcessor& processor, EditRun& run,
                                   const juce::String& key, const std::function<void()>& edit)
{
    auto& engine = processor.getModulationEngine();
    auto stateBefore = engine.toVar();
    edit();
    auto stateAfter = engine.toVar();
    // Comparing the JSON text means an edit that leaves the set-up as it was records nothing. The
    // two lengths also set the step's size.
    const auto textBefore = juce::JSON::toString (stateBefore, true);
    const auto textAfter = juce::JSON::toString (stateAfter, true);
    if (textBefore == textAfter)
        return;

    auto& undoManager = processor.getUndoManager();
    // When the run continues, no new transaction is opened, so perform adds to the current one,
    // where createCoalescedAction can merge it with the previous action of the same key.
    run.beginStep (undoManager, key, "Modulation");
    undoManager.perform (new ModulationEditAction (processor, std::move (stateBefore),
                                                   std::move (stateAfter), key,
                                                   textBefore.length() + textAfter.length()));
}

//==================================================================================================
EditedPoints EditedPoints::of (const Preset& preset)
{
    EditedPoints points { preset.states, {}, {} };
    for (int i = 0; i < preset.numPoints; ++i)
    {
        points.types.add (preset.typeOfPoint (i));
        points.enabled.add (preset.isPointEnabled (i));
    }
    return points;
}

WorkingPresetEditAction::WorkingPresetEditAction (OvloAudioProcessor& processorToChange,
                                                  EditedPoints pointsBefore,
                                                  EditedPoints pointsAfter, juce::String mergeKey)
    : BeforeAfterAction (std::move (pointsBefore), std::move (pointsAfter), std::move (mergeKey))
    , processor (processorToChange)
{
}

int WorkingPresetEditAction::getSizeInUnits()
{
    const auto pointsIn = [] (const EditedPoints& points)
    {
        int count = 0;
        for (const auto& state : points.states)
            count += state.size();
        return count;
    };
    // Two states of 8 points, before and after, hold 32 points: 32 / 16 + 1 = 3 units.
    return 1 + (pointsIn (before) + pointsIn (after)) / 16;
}

WorkingPresetEditAction::BeforeAfterAction*
WorkingPresetEditAction::mergedWith (const BeforeAfterAction& next) const
{
    const auto& edit = static_cast<const WorkingPresetEditAction&> (next);
    return new WorkingPresetEditAction (processor, before, edit.after, key);
}

void WorkingPresetEditAction::apply (const EditedPoints& points)
{
    auto& presets = processor.getPresetManager();
    if (! presets.hasWorkingPreset())
        return;

    auto& working = presets.getWorkingPreset();
    // States come first, so numPoints follows them before setPointType and setPointEnabled check
    // indices against it.
    working.setStates (points.states);
    for (int i = 0; i < points.types.size(); ++i)
    {
        working.setPointType (i, points.types.getUnchecked (i));
        // Both lists come from EditedPoints::of with one entry per point, so they have the same
        // length as types.
        working.setPointEnabled (i, points.enabled[i]);
    }

    // The result is played and the EQ refreshed only while edit mode is on.
    if (processor.getEditMode().isActive())
    {
        processor.playWorkingPreset (true);
        processor.updateEQFromMorph (processor.getEffectiveMorph(), false);
    }
}

juce::var WorkingPresetEditAction::record (OvloAudioProcessor& processor, EditRun& run,
                                           const juce::String& key,
                                           const std::function<juce::var()>& edit)
{
    auto& presets = processor.getPresetManager();
    // Both snapshots are taken even without a working preset; the check afterwards records nothing
    // when the edit leaves none open.
    auto pointsBefore = EditedPoints::of (presets.getWorkingPreset().preset());
    auto answer = edit();
    auto pointsAfter = EditedPoints::of (presets.getWorkingPreset().preset());
    if (! presets.hasWorkingPreset() || pointsBefore == pointsAfter)
        return answer;

    auto& undoManager = processor.getUndoManager();
    run.beginStep (undoManager, key, "Edit Preset");
    undoManager.perform (new WorkingPresetEditAction (processor, std::move (pointsBefore),
                                                      std::move (pointsAfter), key));
    return answer;
}

} // namespace Ovlo
