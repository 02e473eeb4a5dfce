/*
 * Wraps preset loads in the processor's undo manager so each one can be undone. Both action types
 * keep a reference to the processor and a before/after pair. PresetChangeAction stores only names
 * and reloads by name, while UserPresetLoadAction also stores the preset object and a modulation
 * snapshot. The static loadAsUndoableStep helpers first capture the current state, then open a new
 * transaction so the load is not merged with earlier edits, and then hand the action to the undo
 * manager, which calls perform at once and undo later.
 */
#include "processor/PresetChangeAction.h"

#include "processor/PluginProcessor.h"

namespace Ovlo
{
PresetChangeAction::PresetChangeAction (OvloAudioProcessor& processorToChange,
                                        juce::String previousName, juce::String requestedName)
    : processor (processorToChange)
    , oldPresetName (std::move (previousName))
    , newPresetName (std::move (requestedName))
{
}

bool PresetChangeAction::perform()
{
    processor.loadPresetByName (newPresetName);
    return true;
}

bool PresetChangeAction::undo()
{
    processor.loadPresetByName (oldPresetName);
    return true;
}

void PresetChangeAction::loadAsUndoableStep (OvloAudioProcessor& processor,
                                             const juce::String& name)
{
    auto& undoManager = processor.getUndoManager();
    // Read before the load, because once perform runs the current name is already the requested
    // one and undo would have nothing to go back to.
    const auto previousName = processor.getCurrentPresetName();
    undoManager.beginNewTransaction();
    undoManager.perform (new PresetChangeAction (processor, previousName, name), "Load Preset");
}

//==================================================================================================
UserPresetLoadAction::UserPresetLoadAction (OvloAudioProcessor& processorToChange,
                                            Selection selectionBefore, Selection selectionAfter)
    : processor (processorToChange)
    , before (std::move (selectionBefore))
    , after (std::move (selectionAfter))
{
}

bool UserPresetLoadAction::perform()
{
    select (after, true);
    return true;
}

bool UserPresetLoadAction::undo()
{
    // Modulation is restored only when the forward step replaced it; a preset carrying none left
    // the modulation untouched, so undo leaves it untouched too.
    select (before, ! after.modulation.isVoid());
    return true;
}

void UserPresetLoadAction::select (const Selection& selection, bool withModulation)
{
    processor.loadPresetCopy (selection.name, selection.preset);

    if (withModulation && ! selection.modulation.isVoid())
    {
        processor.getModulationEngine().fromVar (selection.modulation);
        processor.noteModulatorsChanged();
    }
}

void UserPresetLoadAction::loadAsUndoableStep (OvloAudioProcessor& processor,
                                               std::shared_ptr<const Preset> preset)
{
    jassert (preset != nullptr);
    // The modulation engine is snapshotted here, before perform overwrites it with the preset's
    // own set-up.
    Selection previous { processor.getCurrentPresetName(), processor.getCurrentPreset(),
                         processor.getModulationEngine().toVar() };
    Selection loaded { preset->name, preset, preset->modulation };

    auto& undoManager = processor.getUndoManager();
    undoManager.beginNewTransaction();
    undoManager.perform (
        new UserPresetLoadAction (processor, std::move (previous), std::move (loaded)),
        "Load Preset");
}

} // namespace Ovlo
