#include "editor/NativeFunctions.h"

#include "crash/CrashReporter.h"
#include "editor/SystemOpener.h"
#include "modulation/ModulationState.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetChangeAction.h"

namespace Ovlo
{
namespace
{
using Arguments = juce::Array<juce::var>;
using Completion = web::WebBrowserOptions::NativeFunctionCompletion;
using Handler = web::WebBrowserOptions::NativeFunction;
using FunctionList = std::vector<std::pair<const char*, Handler>>;

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object.get());
}

/** The JSON text {"error": message}, the page's failure answer for documents. */
juce::var errorText (const juce::String& message)
{
    return juce::JSON::toString (makeObject ({ { "error", message } }), true);
}

/** Answers `whenTooFew` for fewer than `minimum` arguments, otherwise what `handler` answers. */
Handler needs (int minimum, juce::var whenTooFew,
               std::function<juce::var (const Arguments&)> handler)
{
    return [minimum, whenTooFew, handler] (const Arguments& args, Completion done)
    { done (args.size() < minimum ? whenTooFew : handler (args)); };
}

juce::var presetDocumentOrEmpty (OvloAudioProcessor& processor, const juce::String& name)
{
    auto& presets = processor.getPresetManager();

    if (const auto* preset = presets.findPresetByName (name))
        return presets.presetToJson (*preset);

    return "{}";
}

void addGeneralAndPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();
    auto& undoManager = processor.getUndoManager();

    functions.emplace_back (
        "sayHello", [] (const Arguments& args, Completion done)
        { done ("Hello " + (args.isEmpty() ? juce::var() : args[0]).toString()); });

    functions.emplace_back ("getPresetNames", [&presets] (const Arguments&, Completion done)
                            { done (presets.getPresetList()); });

    functions.emplace_back ("getCurrentPresetName", [&processor] (const Arguments&, Completion done)
                            { done (processor.getCurrentPresetName()); });

    functions.emplace_back ("getCurrentPresetData",
                            [&processor] (const Arguments&, Completion done)
                            {
                                const auto name = processor.getCurrentPresetName();
                                done (name.isEmpty() ? juce::var()
                                                     : currentPresetDocument (processor));
                            });

    functions.emplace_back ("loadPreset",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                if (args.isEmpty())
                                {
                                    done (errorText ("No preset name provided"));
                                    return;
                                }

                                const auto name = args[0].toString();
                                PresetChangeAction::loadAsUndoableStep (processor, name);
                                done (presetDocumentOrEmpty (processor, name));
                            });

    functions.emplace_back ("getBackendLogs",
                            [&processor] (const Arguments&, Completion done)
                            {
                                juce::Array<juce::var> lines;

                                for (const auto& line : processor.getAndClearLogs())
                                    lines.add (line);

                                done (lines);
                            });

    functions.emplace_back ("getModulationSidebarCollapsed",
                            [&processor] (const Arguments&, Completion done)
                            { done (processor.isModulationSidebarCollapsed()); });

    functions.emplace_back ("setModulationSidebarCollapsed",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                if (! args.isEmpty())
                                    processor.setModulationSidebarCollapsed ((bool) args[0]);

                                done (juce::var());
                            });

    functions.emplace_back ("rescanPresets",
                            [&processor, &presets] (const Arguments&, Completion done)
                            {
                                processor.backendLog ("Presets rescanned");
                                done (presets.getPresetList());
                            });

    functions.emplace_back (
        "openUrlInBrowser",
        [] (const Arguments& args, Completion done)
        {
            const auto address = args.isEmpty() || ! args[0].isString()
                                     ? std::nullopt
                                     : makeBrowsableAddress (args[0].toString());

            done (address.has_value() && getDesktopActions().openInBrowser (juce::URL (*address)));
        });

    functions.emplace_back ("revealUserPresetsFolder",
                            [] (const Arguments&, Completion done)
                            {
                                const auto folder = PresetManager::getUserPresetsDirectory();

                                if (! folder.exists())
                                    folder.createDirectory();

                                getDesktopActions().revealFolder (folder);
                                done (true);
                            });

    functions.emplace_back ("undo", [&undoManager] (const Arguments&, Completion done)
                            { done (undoManager.undo()); });

    functions.emplace_back ("redo", [&undoManager] (const Arguments&, Completion done)
                            { done (undoManager.redo()); });

    functions.emplace_back ("getUndoRedoState",
                            [&undoManager] (const Arguments&, Completion done)
                            {
                                done (makeObject ({ { "canUndo", undoManager.canUndo() },
                                                    { "canRedo", undoManager.canRedo() } }));
                            });
}

using ModulationState::toFloat;
using ModulationState::toInt;

std::string targetText (const juce::var& value) { return value.toString().toStdString(); }

juce::var lfoReadout (const LfoReadout& r)
{
    return makeObject ({ { "value", r.value }, { "phase", r.phase } });
}

juce::var followerReadout (const EnvelopeFollowerReadout& r)
{
    return makeObject ({ { "value", r.value }, { "envelope", r.envelope } });
}

juce::var sequencerReadout (const StepSequencerReadout& r)
{
    return makeObject (
        { { "value", r.value }, { "currentStep", r.currentStep }, { "stepPhase", r.stepPhase } });
}

juce::var msegReadout (const MSEGReadout& r)
{
    return makeObject (
        { { "value", r.value }, { "phase", r.phase }, { "currentSegment", r.currentSegment } });
}

/** The four families of target functions of one modulator kind. `depthWhenAbsent` is the depth
    an add without one uses; without it, an add needs the depth. */
struct TargetFunctionLines
{
    const char* addPrefix = nullptr; ///< nullptr: adding is not logged
    const char* addInfix = nullptr;
    const char* removePrefix = nullptr;
    const char* removeInfix = nullptr;
};

void addTargetFunctions (FunctionList& functions, OvloAudioProcessor& processor, ModulatorKind kind,
                         const char* addName, const char* removeName, const char* depthName,
                         std::optional<float> depthWhenAbsent, TargetFunctionLines lines)
{
    auto& engine = processor.getModulationEngine();
    const auto logLine =
        [&processor] (const char* prefix, const char* infix, const juce::String& target, int id)
    {
        if (prefix != nullptr)
            processor.backendLog (prefix + target + infix + juce::String (id));
    };

    functions.emplace_back (
        addName, needs (depthWhenAbsent.has_value() ? 2 : 3, false,
                        [&engine, kind, depthWhenAbsent, lines, logLine] (const Arguments& args)
                        {
                            const auto id = toInt (args[0]);
                            const auto target = args[1].toString();
                            const auto depth =
                                args.size() > 2 ? toFloat (args[2]) : *depthWhenAbsent;
                            engine.addTarget (kind, id, target.toStdString(), depth);
                            logLine (lines.addPrefix, lines.addInfix, target, id);
                            return true;
                        }));

    functions.emplace_back (removeName,
                            needs (2, false,
                                   [&engine, kind, lines, logLine] (const Arguments& args)
                                   {
                                       const auto id = toInt (args[0]);
                                       const auto target = args[1].toString();
                                       engine.removeTarget (kind, id, target.toStdString());
                                       logLine (lines.removePrefix, lines.removeInfix, target, id);
                                       return true;
                                   }));

    functions.emplace_back (depthName, needs (3, false,
                                              [&engine, kind] (const Arguments& args)
                                              {
                                                  engine.setTargetDepth (kind, toInt (args[0]),
                                                                         targetText (args[1]),
                                                                         toFloat (args[2]));
                                                  return true;
                                              }));
}

/** Answers the new modulator's id, or {"error": message} when the kind is full. */
Handler addition (OvloAudioProcessor& processor, std::function<int (ModulationEngine&)> add,
                  juce::String logPrefix, juce::String kindName)
{
    return [&processor, add, logPrefix, kindName] (const Arguments&, Completion done)
    {
        const auto id = add (processor.getModulationEngine());
        if (id == ModulationEngine::notAdded)
        {
            done (errorText ("No more " + kindName + " can be added: a project keeps at most "
                             + juce::String (ModulationState::maxModulatorsPerKind)));
            return;
        }

        processor.backendLog (logPrefix + juce::String (id));
        done (id);
    };
}

Handler removal (OvloAudioProcessor& processor, ModulatorKind kind, juce::String logPrefix)
{
    return needs (1, false,
                  [&processor, kind, logPrefix] (const Arguments& args)
                  {
                      const auto id = toInt (args[0]);
                      processor.getModulationEngine().removeModulator (kind, id);
                      processor.backendLog (logPrefix + juce::String (id));
                      return true;
                  });
}

void addLfoFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();

    functions.emplace_back ("getModulators", [&engine] (const Arguments&, Completion done)
                            { done (engine.getModulatorList()); });
    functions.emplace_back ("addModulator",
                            addition (
                                processor, [] (ModulationEngine& e) { return e.addLfo(); },
                                "Added modulator with id: ", "LFOs"));
    functions.emplace_back ("removeModulator",
                            removal (processor, ModulatorKind::lfo, "Removed modulator with id: "));
    functions.emplace_back ("setModulatorConfig",
                            needs (9, false,
                                   [&engine] (const Arguments& args)
                                   {
                                       ModulatorConfig values;
                                       values.rate = toFloat (args[1]);
                                       values.rateMode = toInt (args[2]);
                                       values.syncedNoteValue = toInt (args[3]);
                                       values.barCount = toInt (args[4]);
                                       values.transportSync = (bool) args[5];
                                       values.phaseOffset = toFloat (args[6]);
                                       values.waveform = toInt (args[7]);
                                       values.enabled = (bool) args[8];
                                       engine.setLfoConfig (toInt (args[0]), values);
                                       return true;
                                   }));

    addTargetFunctions (
        functions, processor, ModulatorKind::lfo, "addModulatorTarget", "removeModulatorTarget",
        "setModulatorTargetDepth", 0.5f,
        { "Added target ", " to modulator ", "Removed target ", " from modulator " });

    functions.emplace_back ("getModulatorLfoValue",
                            needs (1, juce::var(),
                                   [&engine] (const Arguments& args)
                                   { return lfoReadout (engine.getLfoValue (toInt (args[0]))); }));
    functions.emplace_back ("hasModulatorsFor",
                            [&engine] (const Arguments& args, Completion done)
                            {
                                done (engine.hasModulatorsFor (
                                    args.isEmpty() ? std::string ("morph") : targetText (args[0])));
                            });
    functions.emplace_back ("getModulationOffsets",
                            [&processor, &engine] (const Arguments&, Completion done)
                            {
                                const auto offsets = processor.isModulationSuspended()
                                                         ? ModulationOffsets {}
                                                         : engine.getOffsets();
                                done (makeObject ({ { "morph", offsets.morph },
                                                    { "gain", offsets.gain },
                                                    { "q", offsets.q },
                                                    { "drive", offsets.drive } }));
                            });
}

void addEnvelopeFollowerFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();

    functions.emplace_back ("addEnvelopeFollower",
                            addition (
                                processor,
                                [] (ModulationEngine& e) { return e.addEnvelopeFollower(); },
                                "Added envelope follower with id: ", "envelope followers"));
    functions.emplace_back ("removeEnvelopeFollower",
                            removal (processor, ModulatorKind::envelopeFollower,
                                     "Removed envelope follower with id: "));
    functions.emplace_back ("setEnvelopeFollowerConfig",
                            needs (6, false,
                                   [&engine] (const Arguments& args)
                                   {
                                       const auto optional = [&args] (int index, juce::var fallback)
                                       { return args.size() > index ? args[index] : fallback; };

                                       EnvelopeFollowerConfig values;
                                       values.attackMs = toFloat (args[1]);
                                       values.releaseMs = toFloat (args[2]);
                                       values.sensitivity = toFloat (args[3]);
                                       values.detectionMode = toInt (args[4]);
                                       values.enabled = (bool) args[5];
                                       values.audioSource = toInt (optional (6, 0));
                                       values.filterEnabled = (bool) optional (7, false);
                                       values.filterType = toInt (optional (8, 0));
                                       values.filterFrequency = toFloat (optional (9, 100.0));
                                       engine.setEnvelopeFollowerConfig (toInt (args[0]), values);
                                       return true;
                                   }));

    addTargetFunctions (functions, processor, ModulatorKind::envelopeFollower,
                        "addEnvelopeFollowerTarget", "removeEnvelopeFollowerTarget",
                        "setEnvelopeFollowerTargetDepth", std::nullopt,
                        { "Added envelope follower target: ", " to id: ",
                          "Removed envelope follower target: ", " from id: " });

    functions.emplace_back (
        "getEnvelopeFollowerValue",
        needs (1, juce::var(),
               [&engine] (const Arguments& args)
               { return followerReadout (engine.getEnvelopeFollowerValue (toInt (args[0]))); }));
    functions.emplace_back (
        "getSidechainStatus",
        [&processor] (const Arguments&, Completion done)
        {
            const auto* sidechain = processor.getBus (true, 1);
            done (makeObject (
                { { "connected", sidechain != nullptr && sidechain->getNumberOfChannels() > 0 } }));
        });
}

void addStepSequencerFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();

    functions.emplace_back ("addStepSequencer",
                            addition (
                                processor,
                                [] (ModulationEngine& e) { return e.addStepSequencer(); },
                                "Added step sequencer with id: ", "step sequencers"));
    functions.emplace_back ("removeStepSequencer", removal (processor, ModulatorKind::stepSequencer,
                                                            "Removed step sequencer with id: "));
    functions.emplace_back ("setStepSequencerConfig",
                            needs (6, false,
                                   [&engine] (const Arguments& args)
                                   {
                                       StepSequencerConfig values;
                                       values.stepCount = toInt (args[1]);
                                       values.glide = toFloat (args[2]);
                                       values.syncedNoteValue = toInt (args[3]);
                                       values.transportSync = (bool) args[4];
                                       values.enabled = (bool) args[5];
                                       engine.setStepSequencerConfig (toInt (args[0]), values);
                                       return true;
                                   }));
    functions.emplace_back ("setStepSequencerStepValue",
                            needs (3, false,
                                   [&engine] (const Arguments& args)
                                   {
                                       engine.setStepValue (toInt (args[0]), toInt (args[1]),
                                                            toFloat (args[2]));
                                       return true;
                                   }));
    functions.emplace_back (
        "getStepSequencerStepValue",
        needs (2, 0.5,
               [&engine] (const Arguments& args)
               { return engine.getStepValue (toInt (args[0]), toInt (args[1])); }));

    addTargetFunctions (functions, processor, ModulatorKind::stepSequencer,
                        "addStepSequencerTarget", "removeStepSequencerTarget",
                        "setStepSequencerTargetDepth", std::nullopt, {});

    functions.emplace_back (
        "getStepSequencerValue",
        needs (1, juce::var(),
               [&engine] (const Arguments& args)
               { return sequencerReadout (engine.getStepSequencerValue (toInt (args[0]))); }));
}

void addMSEGFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();
    const auto point = [] (const Arguments& args, int first)
    {
        return MSEGPoint { toFloat (args[first]), toFloat (args[first + 1]),
                           toInt (args[first + 2]), toFloat (args[first + 3]) };
    };

    functions.emplace_back ("addMSEG",
                            addition (
                                processor, [] (ModulationEngine& e) { return e.addMSEG(); },
                                "Added MSEG with id: ", "MSEGs"));
    functions.emplace_back ("removeMSEG",
                            removal (processor, ModulatorKind::mseg, "Removed MSEG with id: "));
    functions.emplace_back ("setMSEGConfig", needs (7, false,
                                                    [&engine] (const Arguments& args)
                                                    {
                                                        MSEGConfig values;
                                                        values.durationMs = toFloat (args[1]);
                                                        values.syncedNoteValue = toInt (args[2]);
                                                        values.tempoSync = (bool) args[3];
                                                        values.transportSync = (bool) args[4];
                                                        values.loopMode = toInt (args[5]);
                                                        values.enabled = (bool) args[6];
                                                        engine.setMSEGConfig (toInt (args[0]),
                                                                              values);
                                                        return true;
                                                    }));
    functions.emplace_back ("setMSEGPoints",
                            needs (2, false,
                                   [&engine] (const Arguments& args)
                                   {
                                       const auto points = ModulationState::readPoints (args[1]);
                                       engine.setMSEGPoints (toInt (args[0]), points);
                                       return true;
                                   }));
    functions.emplace_back ("addMSEGPoint", needs (5, false,
                                                   [&engine, point] (const Arguments& args)
                                                   {
                                                       engine.addMSEGPoint (toInt (args[0]),
                                                                            point (args, 1));
                                                       return true;
                                                   }));
    functions.emplace_back ("removeMSEGPoint", needs (2, false,
                                                      [&engine] (const Arguments& args)
                                                      {
                                                          engine.removeMSEGPoint (toInt (args[0]),
                                                                                  toInt (args[1]));
                                                          return true;
                                                      }));
    functions.emplace_back ("updateMSEGPoint", needs (6, false,
                                                      [&engine, point] (const Arguments& args)
                                                      {
                                                          engine.updateMSEGPoint (toInt (args[0]),
                                                                                  toInt (args[1]),
                                                                                  point (args, 2));
                                                          return true;
                                                      }));

    addTargetFunctions (functions, processor, ModulatorKind::mseg, "addMSEGTarget",
                        "removeMSEGTarget", "setMSEGTargetDepth", std::nullopt, {});

    functions.emplace_back (
        "getMSEGValue", needs (1, juce::var(),
                               [&engine] (const Arguments& args)
                               { return msegReadout (engine.getMSEGValue (toInt (args[0]))); }));
}

void addModulationFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    addLfoFunctions (functions, processor);
    addEnvelopeFollowerFunctions (functions, processor);
    addStepSequencerFunctions (functions, processor);
    addMSEGFunctions (functions, processor);
}

void addScriptErrorFunction (FunctionList& functions, OvloAudioProcessor& processor)
{
    // The error goes to the crash reporter, which drops repeats, and to the page's log.
    functions.emplace_back ("reportJsError",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                // JUCE counts arrays as objects; an error report is a plain object.
                                if (args.isEmpty() || args[0].getDynamicObject() == nullptr)
                                {
                                    done (false);
                                    return;
                                }

                                const auto& error = args[0];
                                const auto message = formatJsErrorMessage (error);
                                processor.backendLog ("JS error: " + message);
                                CrashReporter::getInstance().reportJsError (
                                    message, error.getProperty ("stack", "").toString(),
                                    error.getProperty ("userAgent", "").toString());
                                done (true);
                            });
}

/** While editing, the EQ plays a fresh copy of the working preset from the next morph update on;
    with `update` that update runs now. */
void playEditsIfEditing (OvloAudioProcessor& processor, bool update)
{
    if (! processor.getEditMode().isActive() || ! processor.getPresetManager().hasWorkingPreset())
        return;

    processor.playWorkingPreset (true);
    if (update)
        processor.updateEQFromMorph (processor.getEffectiveMorph(), false);
}

void addPresetEditingFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();

    functions.emplace_back ("createNewPreset",
                            [&processor, &presets] (const Arguments& args, Completion done)
                            {
                                if (args.size() < 2)
                                {
                                    done (errorText ("Name and numPoints required"));
                                    return;
                                }

                                const auto numPoints = toInt (args[1]);
                                if (numPoints < PresetManager::minEditorPoints
                                    || numPoints > PresetManager::maxEditorPoints)
                                {
                                    done (errorText ("numPoints must be between 2 and 16"));
                                    return;
                                }

                                presets.createWorkingPreset (args[0].toString(), numPoints);
                                processor.setModulationSuspended (true);
                                playEditsIfEditing (processor, false);
                                done (presets.workingPresetToJson());
                            });

    functions.emplace_back ("getWorkingPreset",
                            [&presets] (const Arguments&, Completion done) {
                                done (presets.hasWorkingPreset() ? presets.workingPresetToJson()
                                                                 : juce::String ("null"));
                            });

    functions.emplace_back (
        "updateEQPoint",
        needs (5, false,
               [&processor, &presets] (const Arguments& args)
               {
                   EQPoint point;
                   point.freq = toFloat (args[2]);
                   point.q = toFloat (args[3]);
                   point.gain = toFloat (args[4]);
                   point.drive = args.size() > 5 ? toFloat (args[5]) : 0.0f;
                   point.satType =
                       args.size() > 6 ? saturationTypeFromText (args[6].toString()) : 0;
                   presets.updateWorkingPoint (toInt (args[0]), toInt (args[1]), point);
                   playEditsIfEditing (processor, true);
                   return true;
               }));

    functions.emplace_back ("addState",
                            [&processor, &presets] (const Arguments&, Completion done)
                            {
                                juce::Array<EQPoint> source;
                                if (! processor.tryCopyInterpolatedState (source))
                                    source.clear();

                                const auto& states = presets.getWorkingPreset().preset().states;
                                if (source.isEmpty() && presets.hasWorkingPreset()
                                    && ! states.isEmpty())
                                    source = states.getFirst();

                                const auto index = presets.addWorkingState (source);
                                playEditsIfEditing (processor, false);
                                done (index);
                            });

    functions.emplace_back (
        "removeState", needs (1, false,
                              [&processor, &presets] (const Arguments& args)
                              {
                                  const auto removed = presets.removeWorkingState (toInt (args[0]));
                                  playEditsIfEditing (processor, false);
                                  return removed;
                              }));

    functions.emplace_back ("reorderState", needs (2, false,
                                                   [&processor, &presets] (const Arguments& args)
                                                   {
                                                       const auto moved =
                                                           presets.reorderWorkingState (
                                                               toInt (args[0]), toInt (args[1]));
                                                       playEditsIfEditing (processor, false);
                                                       return moved;
                                                   }));

    functions.emplace_back (
        "saveUserPreset",
        [&processor, &presets] (const Arguments& args, Completion done)
        {
            const auto category =
                ! args.isEmpty() && args[0].isString() ? args[0].toString() : juce::String ("User");

            presets.getWorkingPreset().setModulation (processor.getModulationEngine().toVar());
            juce::File written;
            const auto result = presets.saveWorkingPresetToFile (category, &written);

            auto answer = juce::DynamicObject::Ptr (new juce::DynamicObject());
            answer->setProperty ("success", result.wasOk());
            if (result.wasOk())
                answer->setProperty ("path", written.getFullPathName());
            else
                answer->setProperty ("error", result.getErrorMessage());

            processor.setModulationSuspended (false);
            done (juce::var (answer.get()));
        });

    functions.emplace_back ("getUserPresetsPath", [] (const Arguments&, Completion done)
                            { done (PresetManager::getUserPresetsDirectory().getFullPathName()); });

    functions.emplace_back (
        "getEditModeStatus",
        [&processor, &presets] (const Arguments&, Completion done)
        {
            auto status = juce::DynamicObject::Ptr (new juce::DynamicObject());
            const bool editing = processor.getEditMode().isActive();
            status->setProperty ("isEditing", editing);
            if (editing)
            {
                if (presets.hasWorkingPreset())
                    status->setProperty ("presetName", presets.getWorkingPreset().preset().name);
                status->setProperty ("stateIndex", processor.getEditMode().getStateIndex());
            }
            done (juce::var (status.get()));
        });

    functions.emplace_back ("enterEditMode",
                            [&processor, &presets] (const Arguments& args, Completion done)
                            {
                                if (! args.isEmpty() && args[0].isString())
                                    presets.openWorkingPreset (args[0].toString());

                                if (! presets.hasWorkingPreset())
                                {
                                    done (juce::var());
                                    return;
                                }

                                processor.getEditMode().enter();
                                processor.setModulationSuspended (true);
                                processor.playWorkingPreset (true);
                                processor.updateEQFromMorph (processor.getEffectiveMorph(), true);
                                processor.backendLog ("Entered edit mode with live preview for: "
                                                      + presets.getWorkingPreset().preset().name);
                                done (presets.workingPresetToVar());
                            });

    functions.emplace_back ("exitEditMode",
                            [&processor, &presets] (const Arguments&, Completion done)
                            {
                                processor.getEditMode().leave();
                                processor.setModulationSuspended (false);
                                processor.playWorkingPreset (false);
                                presets.clearWorkingPreset();
                                processor.updateEQFromMorph (processor.getEffectiveMorph(), true);
                                processor.backendLog ("Exited edit mode, restored original preset");
                                done (true);
                            });

    functions.emplace_back ("renameWorkingPreset",
                            [&presets] (const Arguments& args, Completion done)
                            {
                                if (args.isEmpty() || ! args[0].isString())
                                {
                                    done (false);
                                    return;
                                }

                                if (presets.hasWorkingPreset())
                                    presets.getWorkingPreset().setName (args[0].toString());
                                done (true);
                            });

    functions.emplace_back ("setEditStateIndex",
                            needs (1, false,
                                   [&processor] (const Arguments& args)
                                   {
                                       const auto index = toInt (args[0]);
                                       processor.getEditMode().setStateIndex (index);
                                       processor.backendLog ("Edit state index set to: "
                                                             + juce::String (index));
                                       return true;
                                   }));

    functions.emplace_back ("setEditMorphPreview",
                            needs (1, false,
                                   [&processor] (const Arguments& args)
                                   {
                                       const auto preview = (bool) args[0];
                                       processor.getEditMode().setMorphPreview (preview);
                                       processor.backendLog (juce::String ("Morph preview ")
                                                             + (preview ? "enabled" : "disabled"));
                                       if (! preview && processor.getEditMode().isActive())
                                           processor.updateEQFromMorph (
                                               processor.getEffectiveMorph(), false);
                                       return true;
                                   }));
}

/** Reading back what the user saved: listing the user presets folder and loading from it. */
void addUserPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.emplace_back (
        "getUserPresets",
        [&processor] (const Arguments&, Completion done)
        {
            juce::StringArray unreadable;
            const auto found = PresetManager::listUserPresets (unreadable);

            for (const auto& path : unreadable)
                processor.backendLog ("Skipped unreadable user preset: " + path);

            juce::Array<juce::var> list;
            for (const auto& entry : found)
                list.add (makeObject ({ { "name", entry.name },
                                        { "categoryPath", entry.categoryPath },
                                        { "filePath", entry.file.getFullPathName() } }));
            done (list);
        });

    functions.emplace_back (
        "loadUserPreset",
        [&processor] (const Arguments& args, Completion done)
        {
            const auto path =
                args.isEmpty() || ! args[0].isString() ? juce::String() : args[0].toString();
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
            {
                done (errorText ("No preset file provided"));
                return;
            }

            juce::String error;
            const auto loaded = PresetManager::readUserPreset (juce::File (path), error);
            if (! loaded.has_value())
            {
                done (errorText (error));
                return;
            }

            const auto preset = std::make_shared<const Preset> (loaded->preset);
            UserPresetLoadAction::loadAsUndoableStep (processor, preset);
            done (processor.getPresetManager().presetToJson (*preset, true));
        });
}

const juce::String shellSensitiveCharacters { "\"$`\\ " };

/** True for the part of a web address between "//" and the path: an optional "user@", a host
    name or an IP address in brackets, and an optional port. */
bool isValidAuthority (const juce::String& authority)
{
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    auto host = hostAndPort;
    juce::String port;

    if (hostAndPort.startsWithChar ('['))
    {
        const auto close = hostAndPort.indexOfChar (']');

        if (close < 2)
            return false;

        host = hostAndPort.substring (1, close);

        if (! host.containsOnly ("0123456789abcdefABCDEF:."))
            return false;

        const auto afterHost = hostAndPort.substring (close + 1);

        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return false;

        port = afterHost.substring (1);

        if (afterHost.isNotEmpty() && port.isEmpty())
            return false;
    }
    else
    {
        if (hostAndPort.containsChar (':'))
        {
            host = hostAndPort.upToLastOccurrenceOf (":", false, false);
            port = hostAndPort.fromLastOccurrenceOf (":", false, false);

            if (port.isEmpty())
                return false;
        }

        if (host.isEmpty())
            return false;

        for (const auto character : host)
            if (character < 0x80 && ! juce::CharacterFunctions::isLetterOrDigit (character)
                && ! juce::String ("-._~%").containsChar (character))
                return false;
    }

    return port.length() <= 5 && port.containsOnly ("0123456789");
}
} // namespace

juce::var currentPresetDocument (OvloAudioProcessor& processor)
{
    const auto name = processor.getCurrentPresetName();
    auto& presets = processor.getPresetManager();

    // The selected copy first: a user preset may share its name with a library preset.
    // A user preset on one line: with rich modulation it stays well within what the page's
    // connection carries in one message.
    if (const auto selected = processor.getCurrentPreset();
        selected != nullptr && selected->name == name)
        return presets.presetToJson (*selected, presets.findPresetByName (name) == nullptr);

    return presetDocumentOrEmpty (processor, name);
}

DesktopActions& getDesktopActions()
{
    static DesktopActions actions { [] (const juce::URL& url)
                                    { return openWithSystemOpener (url.toString (true)); },
                                    [] (const juce::File& folder) { folder.revealToUser(); } };
    return actions;
}

std::optional<juce::String> makeBrowsableAddress (const juce::String& text)
{
    auto address = text.trim();

    if (address.containsChar ('@') && ! address.containsChar (':'))
        address = "mailto:" + address;

    if (! address.containsChar (':'))
        return std::nullopt;

    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return std::nullopt;

    if (scheme != "mailto")
    {
        const auto rest = address.fromFirstOccurrenceOf (":", false, false);

        if (! rest.startsWith ("//"))
            return std::nullopt;

        const auto authority = rest.substring (2);
        const auto end = authority.indexOfAnyOf ("/?#");

        if (! isValidAuthority (end < 0 ? authority : authority.substring (0, end)))
            return std::nullopt;
    }

    juce::String safe;

    for (const auto character : address)
    {
        if (character < 0x20 || character == 0x7f
            || shellSensitiveCharacters.containsChar (character))
            safe << "%"
                 << juce::String::toHexString ((int) character).paddedLeft ('0', 2).toUpperCase();
        else
            safe << juce::String::charToString (character);
    }

    return safe;
}

juce::String formatJsErrorMessage (const juce::var& error)
{
    auto message = error.getProperty ("message", "").toString();
    const auto source = error.getProperty ("source", "").toString();

    if (source.isNotEmpty())
        message << "\n  at " << source << ":" << (int) error.getProperty ("line", 0) << ":"
                << (int) error.getProperty ("column", 0);

    return message;
}

web::WebBrowserOptions withNativeFunctions (const web::WebBrowserOptions& options,
                                            OvloAudioProcessor& processor)
{
    FunctionList functions;
    addGeneralAndPresetFunctions (functions, processor);
    addModulationFunctions (functions, processor);
    addScriptErrorFunction (functions, processor);

    if (processor.getEdition() == Edition::pro)
    {
        addPresetEditingFunctions (functions, processor);
        addUserPresetFunctions (functions, processor);
    }

    auto result = options;

    for (auto& [name, handler] : functions)
        result = result.withNativeFunction (name, std::move (handler));

    return result;
}

} // namespace Ovlo
