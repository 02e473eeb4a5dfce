// The Pro edition's preset editor: a working copy of a preset, its states and points, edit
// mode with live preview, and saving the copy as a user preset.

#include "editor/functions/PageFunctionSupport.h"
#include "presets/PointSettings.h"
#include "processor/EditActions.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace Ovlo::pagefunctions
{
namespace
{
/** While editing, the EQ plays a fresh copy of the working preset from the next morph update on;
    with `update` that update runs now. */
void playEditsIfEditing (OvloAudioProcessor& processor, bool update)
{
    // Outside edit mode, or with no working copy, nothing new is played and an edit only changes
    // the stored working preset.
    if (! processor.getEditMode().isActive() || ! processor.getPresetManager().hasWorkingPreset())
        return;

    processor.playWorkingPreset (true);
    // Point moves, point types, switches and point counts pass true and are heard at once. State
    // edits and createNewPreset pass false and wait for the next morph update.
    if (update)
        processor.updateEQFromMorph (processor.getEffectiveMorph(), false);
}

using Run = std::shared_ptr<EditRun>;

/** A working-preset edit that answers what `edit` answers and then plays the result. It is an
    undo step; edits of one point (`mergesPerPoint`: the first two arguments are its state and
    index) made in a run, such as a drag, are one step. */
Handler editing (OvloAudioProcessor& processor, Run run, int minimum, bool updateNow,
                 std::function<juce::var (PresetManager&, ArgumentReader&)> edit,
                 bool mergesPerPoint = false)
{
    // Too few arguments answer false before record is reached.
    return needing (
        minimum, false,
        [&processor, run, updateNow, mergesPerPoint, edit = std::move (edit)] (ArgumentReader& in)
        {
            // The key stays empty for edits that do not merge per point; for the others it names
            // the edited point, so record can tell one point's run of edits from another's.
            juce::String key;
            if (mergesPerPoint)
            {
                // Reading from a copy leaves `in` at the first argument, so `edit` still reads
                // state and index itself. For state 1 and index 3 the key is "point:1:3", so
                // repeated updates of that point share one key and any other point's edit gets a
                // different one.
                auto peek = in;
                key = "point:" + juce::String (peek.integer());
                key << ":" << peek.integer();
            }

            // The edit runs inside the callback handed to record, together with the shared run and
            // the key. Its arguments are therefore read only there, and `answer` is what record
            // passes back from it.
            const auto answer = WorkingPresetEditAction::record (
                processor, *run, key, [&] { return edit (processor.getPresetManager(), in); });
            // Playing comes after the edit, so the fresh copy the EQ takes already holds the
            // change.
            playEditsIfEditing (processor, updateNow);
            return answer;
        });
}

Handler createNewPreset (OvloAudioProcessor& processor)
{
    // Name and point count are both required. The count is then checked against the editor's
    // limits.
    return needing (2, errorText ("Name and numPoints required"),
                    [&processor] (ArgumentReader& in)
                    {
                        const auto name = in.text();
                        const auto numPoints = in.integer();
                        // A count outside minEditorPoints..maxEditorPoints returns before
                        // createWorkingPreset, so any earlier working preset is left as it was.
                        if (numPoints < PresetManager::minEditorPoints
                            || numPoints > PresetManager::maxEditorPoints)
                            return errorText ("numPoints must be between 2 and 16");

                        auto& presets = processor.getPresetManager();
                        presets.createWorkingPreset (name, numPoints);
                        // A new preset suspends modulation as edit mode does. saveUserPreset or
                        // leaving edit mode lifts the suspension again.
                        processor.setModulationSuspended (true);
                        playEditsIfEditing (processor, false);
                        // Answers the new working preset as JSON text, whereas enterEditMode
                        // answers it as a var.
                        return juce::var (presets.workingPresetToJson());
                    });
}

// Reads freq, q and gain, which the caller must have counted, then the optional drive and
// saturation type. A missing drive reads 0 and a missing type reads 0. For updateEQPoint, its
// minimum of 5 covers state, index and these three.
EQPoint readPoint (ArgumentReader& in)
{
    EQPoint point;
    point.freq = in.number();
    point.q = in.number();
    point.gain = in.number();
    point.drive = in.numberOr (0.0f);
    point.satType = in.hasMore() ? saturationTypeFromText (in.text()) : 0;
    return point;
}

/** A new state starts from what plays now, or from the first state when nothing plays. */
Handler addState (OvloAudioProcessor& processor, Run run)
{
    // The minimum is 0 because addState reads no arguments.
    return editing (processor, std::move (run), 0, false,
                    [&processor] (PresetManager& presets, ArgumentReader&)
                    {
                        juce::Array<EQPoint> source;
                        // A failed copy empties source whatever was written into it, so the
                        // fallback below decides the new state's points.
                        if (! processor.tryCopyInterpolatedState (source))
                            source.clear();

                        const auto& states = presets.getWorkingPreset().preset().states;
                        // With nothing interpolated and no states at all, source stays empty and
                        // the new state gets no points.
                        if (source.isEmpty() && presets.hasWorkingPreset() && ! states.isEmpty())
                            source = states.getFirst();

                        return presets.addWorkingState (source);
                    });
}

void addWorkingPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor,
                                const Run& run)
{
    // The handlers hold the processor and its preset manager by reference, so both must outlive
    // the registered functions.
    auto& presets = processor.getPresetManager();

    functions.add ("createNewPreset", createNewPreset (processor));
    functions.add ("getWorkingPreset", answering (
                                           [&presets] (ArgumentReader&) {
                                               // With no working copy the answer is the text
                                               // "null", so the page always gets JSON text back.
                                               return presets.hasWorkingPreset()
                                                          ? presets.workingPresetToJson()
                                                          : juce::String ("null");
                                           }));
    // Needs state, index, freq, q and gain. It merges per point and refreshes the EQ at once.
    functions.add ("updateEQPoint", editing (
                                        processor, run, 5, true,
                                        [] (PresetManager& p, ArgumentReader& in)
                                        {
                                            const auto state = in.integer();
                                            const auto index = in.integer();
                                            // Answers true without looking at any result of
                                            // updateWorkingPoint.
                                            p.updateWorkingPoint (state, index, readPoint (in));
                                            return true;
                                        },
                                        true));
    functions.add ("addState", addState (processor, run));
    // Removing and reordering states is heard only from the next morph update.
    functions.add ("removeState", editing (processor, run, 1, false,
                                           [] (PresetManager& p, ArgumentReader& in)
                                           { return p.removeWorkingState (in.integer()); }));
    functions.add ("reorderState", editing (processor, run, 2, false,
                                            [] (PresetManager& p, ArgumentReader& in)
                                            {
                                                // `from` is read into its own variable because the
                                                // order in which function arguments are evaluated is
                                                // unspecified. Reading both inline could swap `from`
                                                // and `to`.
                                                const auto from = in.integer();
                                                return p.reorderWorkingState (from, in.integer());
                                            }));
}

Handler saveUserPreset (OvloAudioProcessor& processor)
{
    return answering (
        [&processor] (ArgumentReader& in)
        {
            // The first argument is the category only when it is text. Anything else, or nothing
            // at all, saves under "User".
            const auto category =
                in.hasMore() && in.nextIsText() ? in.text() : juce::String ("User");

            auto& presets = processor.getPresetManager();
            // The live modulation is copied into the working preset before writing, so the saved
            // file carries it.
            presets.getWorkingPreset().setModulation (processor.getModulationEngine().toVar());
            juce::File written;
            // `written` is filled by the save and read only when it succeeded.
            const auto result = presets.saveWorkingPresetToFile (category, &written);

            // The answer is {success, path} on success or {success, error} on failure.
            auto answer = juce::DynamicObject::Ptr (new juce::DynamicObject());
            answer->setProperty ("success", result.wasOk());
            if (result.wasOk())
                answer->setProperty ("path", written.getFullPathName());
            else
                answer->setProperty ("error", result.getErrorMessage());

            // Modulation resumes whether or not the save worked.
            processor.setModulationSuspended (false);
            return juce::var (answer.get());
        });
}

// presetName and stateIndex are present only while editing, and presetName also needs a working
// copy.
juce::var editModeStatus (OvloAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();
    auto status = juce::DynamicObject::Ptr (new juce::DynamicObject());
    const bool editing = processor.getEditMode().isActive();
    status->setProperty ("isEditing", editing);
    if (editing)
    {
        if (presets.hasWorkingPreset())
            status->setProperty ("presetName", presets.getWorkingPreset().preset().name);
        status->setProperty ("stateIndex", processor.getEditMode().getStateIndex());
    }
    return juce::var (status.get());
}

/** Edit mode plays the working preset, without modulation, until it ends; ending it drops the
    working copy and plays the selected preset again. */
void setEditMode (OvloAudioProcessor& processor, bool editing)
{
    // Edit mode changes first; modulation, playback and the working copy then follow it.
    if (editing)
        processor.getEditMode().enter();
    else
        processor.getEditMode().leave();
    processor.setModulationSuspended (editing);
    processor.playWorkingPreset (editing);
    // Playback is switched away from the working copy before the copy is cleared.
    if (! editing)
        processor.getPresetManager().clearWorkingPreset();
    // The EQ is refreshed now on both entry and exit, so the switch is heard at once.
    processor.updateEQFromMorph (processor.getEffectiveMorph(), true);
}

void addEditModeFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();

    functions.add ("getEditModeStatus", answering ([&processor] (ArgumentReader&)
                                                   { return editModeStatus (processor); }));

    functions.add ("enterEditMode",
                   answering (
                       [&processor, &presets] (ArgumentReader& in)
                       {
                           // A text first argument opens that preset as the working copy. Without
                           // one, entry uses any working copy already present, such as one made by
                           // createNewPreset.
                           if (in.hasMore() && in.nextIsText())
                               presets.openWorkingPreset (in.text());

                           // With no working copy, edit mode is not entered and the answer is
                           // void.
                           if (! presets.hasWorkingPreset())
                               return juce::var();

                           setEditMode (processor, true);
                           processor.backendLog ("Entered edit mode with live preview for: "
                                                 + presets.getWorkingPreset().preset().name);
                           return presets.workingPresetToVar();
                       }));

    functions.add ("exitEditMode",
                   answering (
                       [&processor] (ArgumentReader&)
                       {
                           // Needs no arguments and answers true even when edit mode was not
                           // active.
                           setEditMode (processor, false);
                           processor.backendLog ("Exited edit mode, restored original preset");
                           return true;
                       }));
}

void addEditStateFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("renameWorkingPreset",
                   answering (
                       [&presets = processor.getPresetManager()] (ArgumentReader& in)
                       {
                           // A missing or non-text name answers false.
                           if (! in.hasMore() || ! in.nextIsText())
                               return false;

                           const auto name = in.text();
                           // With no working copy the name is dropped, yet the answer is still
                           // true.
                           if (presets.hasWorkingPreset())
                               presets.getWorkingPreset().setName (name);
                           return true;
                       }));

    functions.add ("setEditStateIndex",
                   needing (1, false,
                            [&processor] (ArgumentReader& in)
                            {
                                // The index goes to the edit mode exactly as sent.
                                const auto index = in.integer();
                                processor.getEditMode().setStateIndex (index);
                                processor.backendLog ("Edit state index set to: "
                                                      + juce::String (index));
                                return true;
                            }));

    functions.add ("setEditMorphPreview",
                   needing (1, false,
                            [&processor] (ArgumentReader& in)
                            {
                                const auto preview = in.flag();
                                processor.getEditMode().setMorphPreview (preview);
                                processor.backendLog (juce::String ("Morph preview ")
                                                      + (preview ? "enabled" : "disabled"));
                                // Turning preview off while editing refreshes the EQ at once;
                                // turning it on is left to the next morph update.
                                if (! preview && processor.getEditMode().isActive())
                                    processor.updateEQFromMorph (processor.getEffectiveMorph(),
                                                                 false);
                                return true;
                            }));
}
/** A point's filter type and on/off hold in every state of the working preset. */
void addPointSettingFunctions (FunctionList& functions, OvloAudioProcessor& processor,
                               const Run& run)
{

    functions.add ("setPointType", editing (processor, run, 2, true,
                                            [] (PresetManager& p, ArgumentReader& in)
                                            {
                                                // index is read first for the same reason as in
                                                // reorderState: the evaluation order of function
                                                // arguments is unspecified.
                                                const auto index = in.integer();
                                                const auto type = filterTypeFromText (in.text());
                                                // `&&` skips setPointType when the type name is not
                                                // recognised, so an unknown name answers false and
                                                // the preset is unchanged.
                                                return type.has_value()
                                                       && p.getWorkingPreset().setPointType (index,
                                                                                             *type);
                                            }));
    functions.add ("setPointEnabled",
                   editing (processor, run, 2, true,
                            [] (PresetManager& p, ArgumentReader& in)
                            {
                                // index is read before the flag so that the two cannot be swapped
                                // by argument evaluation order.
                                const auto index = in.integer();
                                return p.getWorkingPreset().setPointEnabled (index, in.flag());
                            }));
}

/** Points added or removed while editing, in every state at once (up to what the EQ plays). */
void addPointCountFunctions (FunctionList& functions, OvloAudioProcessor& processor, const Run& run)
{

    // Only the frequency is required. q defaults to 1, gain and drive to 0, and the saturation
    // type to 0.
    functions.add ("addEQPoint", editing (processor, run, 1, true,
                                          [] (PresetManager& p, ArgumentReader& in)
                                          {
                                              EQPoint point;
                                              point.freq = in.number();
                                              point.q = in.numberOr (1.0f);
                                              point.gain = in.numberOr (0.0f);
                                              point.drive = in.numberOr (0.0f);
                                              point.satType =
                                                  in.hasMore() ? saturationTypeFromText (in.text())
                                                               : 0;
                                              return p.getWorkingPreset().addPoint (point);
                                          }));
    // Needs the index of the point to remove. The answer is whatever removePoint returns.
    functions.add ("removeEQPoint",
                   editing (processor, run, 1, true,
                            [] (PresetManager& p, ArgumentReader& in)
                            { return p.getWorkingPreset().removePoint (in.integer()); }));
}
} // namespace

void addPresetEditingFunctions (FunctionList& functions, OvloAudioProcessor& processor,
                                const Run& presetEdits)
{
    // Registers working-preset edits, saving, the user preset folder, then the edit-mode and
    // edit-state functions. Only the working-preset edits record into presetEdits.
    addWorkingPresetFunctions (functions, processor, presetEdits);
    functions.add ("saveUserPreset", saveUserPreset (processor));
    functions.add (
        "getUserPresetsPath",
        answering ([] (ArgumentReader&)
                   { return PresetManager::getUserPresetsDirectory().getFullPathName(); }));
    addEditModeFunctions (functions, processor);
    addEditStateFunctions (functions, processor);
}

void addPointEditingFunctions (FunctionList& functions, OvloAudioProcessor& processor,
                               const Run& presetEdits)
{
    // Point settings come before point counts, and both record into the same presetEdits run as
    // the preset edits.
    addPointSettingFunctions (functions, processor, presetEdits);
    addPointCountFunctions (functions, processor, presetEdits);
}

} // namespace Ovlo::pagefunctions
