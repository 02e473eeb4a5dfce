// The modulation functions. Each modulator kind offers the same seven (add, remove, configure,
// three for its targets, read its value), built once from the kind's traits below; the few a
// kind has beyond those are registered next to it.

#include "editor/functions/PageFunctionSupport.h"
#include "modulation/ModulationState.h"
#include "processor/EditActions.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <optional>

namespace Ovlo::pagefunctions
{
namespace
{
// The seven page-function names one kind registers. describe() reports the same table, so the
// names registered and the names described cannot drift apart.
struct KindFunctionNames
{
    const char* add;
    const char* remove;
    const char* setConfig;
    const char* addTarget;
    const char* removeTarget;
    const char* setTargetDepth;
    const char* getValue;
};

/** How a kind logs its edits. A target line is prefix, target, infix and id; without a prefix
    the edit is not logged. */
struct KindLogLines
{
    // added and removed are always logged. The four target parts default to null, and
    // logTargetEdit skips a null prefix, so StepSequencerKind and MSEGKind, which give only two
    // lines, log no target edits.
    const char* added;
    const char* removed;
    const char* addTargetPrefix = nullptr;
    const char* addTargetInfix = nullptr;
    const char* removeTargetPrefix = nullptr;
    const char* removeTargetInfix = nullptr;
};

// Traits of the LFO kind, read at compile time by the templates below: its function names, log
// lines, argument count, missing-depth value, and how to add, configure and read one.
struct LfoKind
{
    static constexpr auto kind = ModulatorKind::lfo;
    static constexpr KindFunctionNames names { "addModulator",          "removeModulator",
                                               "setModulatorConfig",    "addModulatorTarget",
                                               "removeModulatorTarget", "setModulatorTargetDepth",
                                               "getModulatorLfoValue" };
    static constexpr KindLogLines log { "Added modulator with id: ",
                                        "Removed modulator with id: ",
                                        "Added target ",
                                        " to modulator ",
                                        "Removed target ",
                                        " from modulator " };
    static constexpr const char* pluralName = "LFOs";
    // The id plus the eight values that configure reads: 1 + 8 = 9.
    static constexpr int configArguments = 9;
    // The only kind with a value here, so addModulatorTarget is the one add-target function that
    // may leave out the depth (2 arguments suffice), and it then uses 0.5.
    static constexpr std::optional<float> depthWhenAbsent = 0.5f;

    static int add (ModulationEngine& engine) { return engine.addLfo(); }

    // The caller has already read the id; the values follow in this fixed order, and every one is
    // required, which matches configArguments.
    static void configure (ModulationEngine& engine, int id, ArgumentReader& in)
    {
        ModulatorConfig values;
        values.rate = in.number();
        values.rateMode = in.integer();
        values.syncedNoteValue = in.integer();
        values.barCount = in.integer();
        values.transportSync = in.flag();
        values.phaseOffset = in.number();
        values.waveform = in.integer();
        values.enabled = in.flag();
        engine.setLfoConfig (id, values);
    }

    static juce::var readout (const ModulationEngine& engine, int id)
    {
        // The answer carries both the current value and the phase, as {"value", "phase"}.
        const auto r = engine.getLfoValue (id);
        return makeObject ({ { "value", r.value }, { "phase", r.phase } });
    }
};

struct EnvelopeFollowerKind
{
    static constexpr auto kind = ModulatorKind::envelopeFollower;
    static constexpr KindFunctionNames names {
        "addEnvelopeFollower",          "removeEnvelopeFollower",
        "setEnvelopeFollowerConfig",    "addEnvelopeFollowerTarget",
        "removeEnvelopeFollowerTarget", "setEnvelopeFollowerTargetDepth",
        "getEnvelopeFollowerValue"
    };
    static constexpr KindLogLines log {
        "Added envelope follower with id: ",  "Removed envelope follower with id: ",
        "Added envelope follower target: ",   " to id: ",
        "Removed envelope follower target: ", " from id: "
    };
    static constexpr const char* pluralName = "envelope followers";
    // The id plus the five required values (attack, release, sensitivity, detection mode,
    // enabled). The four filter and source values after them have defaults.
    static constexpr int configArguments = 6;
    static constexpr std::optional<float> depthWhenAbsent = std::nullopt;

    static int add (ModulationEngine& engine) { return engine.addEnvelopeFollower(); }

    static void configure (ModulationEngine& engine, int id, ArgumentReader& in)
    {
        EnvelopeFollowerConfig values;
        values.attackMs = in.number();
        values.releaseMs = in.number();
        values.sensitivity = in.number();
        values.detectionMode = in.integer();
        values.enabled = in.flag();
        // From here on each value has a fallback. A six-argument call still configures, with audio
        // source 0, filter off, filter type 0 and filter frequency 100.
        values.audioSource = in.integerOr (0);
        values.filterEnabled = in.flagOr (false);
        values.filterType = in.integerOr (0);
        values.filterFrequency = in.numberOr (100.0f);
        engine.setEnvelopeFollowerConfig (id, values);
    }

    static juce::var readout (const ModulationEngine& engine, int id)
    {
        const auto r = engine.getEnvelopeFollowerValue (id);
        return makeObject ({ { "value", r.value }, { "envelope", r.envelope } });
    }
};

struct StepSequencerKind
{
    static constexpr auto kind = ModulatorKind::stepSequencer;
    static constexpr KindFunctionNames names {
        "addStepSequencer",       "removeStepSequencer",       "setStepSequencerConfig",
        "addStepSequencerTarget", "removeStepSequencerTarget", "setStepSequencerTargetDepth",
        "getStepSequencerValue"
    };
    static constexpr KindLogLines log { "Added step sequencer with id: ",
                                        "Removed step sequencer with id: " };
    static constexpr const char* pluralName = "step sequencers";
    // The id plus stepCount, glide, syncedNoteValue, transportSync and enabled: 1 + 5 = 6. The
    // step values themselves are set by setStepSequencerStepValue.
    static constexpr int configArguments = 6;
    static constexpr std::optional<float> depthWhenAbsent = std::nullopt;

    static int add (ModulationEngine& engine) { return engine.addStepSequencer(); }

    static void configure (ModulationEngine& engine, int id, ArgumentReader& in)
    {
        StepSequencerConfig values;
        values.stepCount = in.integer();
        values.glide = in.number();
        values.syncedNoteValue = in.integer();
        values.transportSync = in.flag();
        values.enabled = in.flag();
        engine.setStepSequencerConfig (id, values);
    }

    static juce::var readout (const ModulationEngine& engine, int id)
    {
        const auto r = engine.getStepSequencerValue (id);
        // Besides the value, it reports which step plays and how far through it the sequencer is.
        return makeObject ({ { "value", r.value },
                             { "currentStep", r.currentStep },
                             { "stepPhase", r.stepPhase } });
    }
};

struct MSEGKind
{
    static constexpr auto kind = ModulatorKind::mseg;
    static constexpr KindFunctionNames names { "addMSEG",          "removeMSEG",
                                               "setMSEGConfig",    "addMSEGTarget",
                                               "removeMSEGTarget", "setMSEGTargetDepth",
                                               "getMSEGValue" };
    static constexpr KindLogLines log { "Added MSEG with id: ", "Removed MSEG with id: " };
    static constexpr const char* pluralName = "MSEGs";
    // The id plus durationMs, syncedNoteValue, tempoSync, transportSync, loopMode and enabled: 1 +
    // 6 = 7. The points are edited by their own functions.
    static constexpr int configArguments = 7;
    static constexpr std::optional<float> depthWhenAbsent = std::nullopt;

    static int add (ModulationEngine& engine) { return engine.addMSEG(); }

    static void configure (ModulationEngine& engine, int id, ArgumentReader& in)
    {
        MSEGConfig values;
        values.durationMs = in.number();
        values.syncedNoteValue = in.integer();
        values.tempoSync = in.flag();
        values.transportSync = in.flag();
        values.loopMode = in.integer();
        values.enabled = in.flag();
        engine.setMSEGConfig (id, values);
    }

    static juce::var readout (const ModulationEngine& engine, int id)
    {
        const auto r = engine.getMSEGValue (id);
        // Besides the value and phase, it reports which segment is current.
        return makeObject (
            { { "value", r.value }, { "phase", r.phase }, { "currentSegment", r.currentSegment } });
    }
};

/** The edit run shared by the modulation functions: a run of edits of one thing is one undo step.
 */
using Run = std::shared_ptr<EditRun>;

/** The key of the edits that merge into one undo step while they come in a run. */
juce::String editKey (const char* what, ModulatorKind kind, int id)
{
    // The kind is part of the key, so equal ids of different kinds never share a step. Example:
    // "config", a kind whose int value is 1 and id 4 give "config:1:4".
    return juce::String (what) + ":" + juce::String ((int) kind) + ":" + juce::String (id);
}

void logTargetEdit (OvloAudioProcessor& processor, const char* prefix, const char* infix,
                    const juce::String& target, int id)
{
    if (prefix != nullptr)
        processor.backendLog (prefix + target + infix + juce::String (id));
}

/** Adding, removing and configuring a modulator of the kind. An add answers the new id, or
    {"error": message} when the kind is full. */
template <typename Kind>
void addLifecycleFunctions (FunctionList& functions, OvloAudioProcessor& processor, Run run)
{
    // engine is a reference into the processor that the lambdas keep, so, like the processor
    // itself, it must outlive the function list.
    auto& engine = processor.getModulationEngine();

    functions.add (Kind::names.add,
                   answering (
                       [&processor, &engine, run] (ArgumentReader&)
                       {
                           // id starts at notAdded and changes only inside the recorded edit. When
                           // Kind::add finds no room and returns notAdded, the check below catches
                           // it.
                           auto id = ModulationEngine::notAdded;
                           // Adds and removes give record an empty key, where config, depth, step
                           // and point edits give an editKey.
                           ModulationEditAction::record (processor, *run, {},
                                                         [&] { id = Kind::add (engine); });
                           // The error names the kind's plural and the shared per-kind limit, and
                           // nothing is logged.
                           if (id == ModulationEngine::notAdded)
                               return errorText (
                                   juce::String ("No more ") + Kind::pluralName
                                   + " can be added: a project keeps at most "
                                   + juce::String (ModulationState::maxModulatorsPerKind));

                           // Logged only after a successful add; the answer is the new id as a
                           // number.
                           processor.backendLog (Kind::log.added + juce::String (id));
                           return juce::var (id);
                       }));

    functions.add (Kind::names.remove,
                   needing (1, false,
                            [&processor, &engine, run] (ArgumentReader& in)
                            {
                                // Whatever id arrives is handed to the engine; the call logs the
                                // removal and answers true whatever the engine did with it.
                                const auto id = in.integer();
                                ModulationEditAction::record (
                                    processor, *run, {},
                                    [&] { engine.removeModulator (Kind::kind, id); });
                                processor.backendLog (Kind::log.removed + juce::String (id));
                                return true;
                            }));

    functions.add (Kind::names.setConfig,
                   needing (Kind::configArguments, false,
                            [&processor, &engine, run] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                // The key names the kind and id, so a run of config edits to one
                                // modulator is one undo step, while editing another modulator
                                // brings a different key.
                                ModulationEditAction::record (
                                    processor, *run, editKey ("config", Kind::kind, id),
                                    [&] { Kind::configure (engine, id, in); });
                                return true;
                            }));
}

/** The kind's target functions and its value. An add without a depth uses the kind's
    depthWhenAbsent; a kind without one needs the depth. */
template <typename Kind>
void addTargetAndValueFunctions (FunctionList& functions, OvloAudioProcessor& processor, Run run)
{
    auto& engine = processor.getModulationEngine();
    // Example: LfoKind has a depthWhenAbsent, so addMinimum is 2 (id and target). For the other
    // kinds it is 3, and a depth must be passed.
    constexpr auto addMinimum = Kind::depthWhenAbsent.has_value() ? 2 : 3;

    functions.add (
        Kind::names.addTarget,
        needing (addMinimum, false,
                 [&processor, &engine, run] (ArgumentReader& in)
                 {
                     const auto id = in.integer();
                     const auto target = in.text();
                     // For kinds without depthWhenAbsent, value_or gives numberOr 0.0f to hold.
                     // Their minimum of three arguments means a depth is there to read instead.
                     const auto depth = in.numberOr (Kind::depthWhenAbsent.value_or (0.0f));
                     ModulationEditAction::record (
                         processor, *run, {},
                         [&] { engine.addTarget (Kind::kind, id, target.toStdString(), depth); });
                     // A no-op for kinds whose log lines give no target prefix.
                     logTargetEdit (processor, Kind::log.addTargetPrefix, Kind::log.addTargetInfix,
                                    target, id);
                     return true;
                 }));

    functions.add (
        Kind::names.removeTarget,
        needing (2, false,
                 [&processor, &engine, run] (ArgumentReader& in)
                 {
                     const auto id = in.integer();
                     const auto target = in.text();
                     ModulationEditAction::record (
                         processor, *run, {},
                         [&] { engine.removeTarget (Kind::kind, id, target.toStdString()); });
                     logTargetEdit (processor, Kind::log.removeTargetPrefix,
                                    Kind::log.removeTargetInfix, target, id);
                     return true;
                 }));

    functions.add (Kind::names.setTargetDepth,
                   needing (3, false,
                            [&processor, &engine, run] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                // The target is converted once, because it appears both in the key
                                // and in the edit.
                                const auto target = in.text().toStdString();
                                const auto depth = in.number();
                                // Key example: "depth:1:4:morph" for kind 1, id 4 and target
                                // "morph". Depth edits to different targets of one modulator stay
                                // separate steps.
                                ModulationEditAction::record (
                                    processor, *run,
                                    editKey ("depth", Kind::kind, id) + ":" + target,
                                    [&] { engine.setTargetDepth (Kind::kind, id, target, depth); });
                                return true;
                            }));

    // Only reads and records no edit; it needs the id as its single argument.
    functions.add (Kind::names.getValue, needing (1, juce::var(),
                                                  [&engine] (ArgumentReader& in) {
                                                      return Kind::readout (engine, in.integer());
                                                  }));
}

// One object per kind: the kind as an int and its seven registered names, all read from the same
// Kind::names that registration uses.
template <typename Kind>
juce::var describe()
{
    const auto& n = Kind::names;
    return makeObject ({ { "kind", (int) Kind::kind },
                         { "add", n.add },
                         { "remove", n.remove },
                         { "setConfig", n.setConfig },
                         { "addTarget", n.addTarget },
                         { "removeTarget", n.removeTarget },
                         { "setTargetDepth", n.setTargetDepth },
                         { "getValue", n.getValue } });
}

// Read-only queries about routing, registered once rather than per kind.
void addRoutingQueries (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();

    functions.add ("hasModulatorsFor",
                   answering (
                       [&engine] (ArgumentReader& in)
                       {
                           // Without an argument it asks about "morph"; a given target is passed
                           // on as text.
                           return engine.hasModulatorsFor (in.hasMore() ? in.text().toStdString()
                                                                        : std::string ("morph"));
                       }));

    functions.add ("getModulationOffsets",
                   answering (
                       [&processor, &engine] (ArgumentReader&)
                       {
                           // While modulation is suspended the answer is a default-built
                           // ModulationOffsets, not the engine's live values; the object always
                           // has the same four members.
                           const auto offsets = processor.isModulationSuspended()
                                                    ? ModulationOffsets {}
                                                    : engine.getOffsets();
                           return makeObject ({ { "morph", offsets.morph },
                                                { "gain", offsets.gain },
                                                { "q", offsets.q },
                                                { "drive", offsets.drive } });
                       }));
}

// The step sequencer's per-step values, beyond the seven functions shared by every kind.
void addStepValueFunctions (FunctionList& functions, OvloAudioProcessor& processor, Run run)
{
    auto& engine = processor.getModulationEngine();

    functions.add ("setStepSequencerStepValue",
                   needing (3, false,
                            [&processor, &engine, run] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                const auto step = in.integer();
                                const auto value = in.number();
                                // One key per sequencer, whatever the step, so a run of edits
                                // across its steps is a single undo step.
                                ModulationEditAction::record (
                                    processor, *run,
                                    editKey ("steps", ModulatorKind::stepSequencer, id),
                                    [&] { engine.setStepValue (id, step, value); });
                                return true;
                            }));

    // Where the edit functions pass false to needing, this one passes 0.5.
    functions.add ("getStepSequencerStepValue",
                   needing (2, 0.5,
                            [&engine] (ArgumentReader& in)
                            {
                                // The id goes into a local first because C++ leaves the evaluation
                                // order of call arguments unspecified; reading both inside the
                                // call could swap id and step.
                                const auto id = in.integer();
                                return engine.getStepValue (id, in.integer());
                            }));
}

// Reads four values in argument order: time, value, curve type, and one more number.
MSEGPoint readPoint (ArgumentReader& in)
{
    const auto time = in.number();
    const auto value = in.number();
    const auto curveType = in.integer();
    // The last number is read inside the braces, where evaluation runs left to right, so it always
    // comes after the three read above.
    return MSEGPoint { time, value, curveType, in.number() };
}

void addMSEGPointFunctions (FunctionList& functions, OvloAudioProcessor& processor, Run run)
{
    auto& engine = processor.getModulationEngine();
    // Every point edit of one MSEG, made in a run (a drag), is one undo step.
    const auto pointEdit = [&processor, run] (int id, const std::function<void()>& edit)
    {
        // Set, add, remove and update all use the same "points" key, so a mix of them on one MSEG
        // can merge into one step. pointEdit always answers true.
        ModulationEditAction::record (processor, *run, editKey ("points", ModulatorKind::mseg, id),
                                      edit);
        return true;
    };

    functions.add ("setMSEGPoints",
                   needing (2, false,
                            [&engine, pointEdit] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                // The second argument is the whole point list, parsed by
                                // readPoints before the edit is recorded.
                                const auto points = ModulationState::readPoints (in.value());
                                return pointEdit (id, [&] { engine.setMSEGPoints (id, points); });
                            }));

    // Five arguments: the id plus the four values that readPoint reads.
    functions.add ("addMSEGPoint",
                   needing (5, false,
                            [&engine, pointEdit] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                const auto point = readPoint (in);
                                return pointEdit (id, [&] { engine.addMSEGPoint (id, point); });
                            }));

    functions.add ("removeMSEGPoint",
                   needing (2, false,
                            [&engine, pointEdit] (ArgumentReader& in)
                            {
                                // index is read before the edit runs, in the fixed argument order
                                // of id then index.
                                const auto id = in.integer();
                                const auto index = in.integer();
                                return pointEdit (id, [&] { engine.removeMSEGPoint (id, index); });
                            }));

    // Six arguments: the id, the index and the four point values.
    functions.add ("updateMSEGPoint",
                   needing (6, false,
                            [&engine, pointEdit] (ArgumentReader& in)
                            {
                                const auto id = in.integer();
                                const auto index = in.integer();
                                const auto point = readPoint (in);
                                return pointEdit (id, [&]
                                                  { engine.updateMSEGPoint (id, index, point); });
                            }));
}
} // namespace

// All modulation functions share the processor's engine and capture it by reference.
void addModulationFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& engine = processor.getModulationEngine();
    // One EditRun is shared by every modulation function of all four kinds. Each lambda holds the
    // shared_ptr, so the run lives as long as any of them.
    const auto run = std::make_shared<EditRun>();

    functions.add ("getModulators",
                   answering ([&engine] (ArgumentReader&) { return engine.getModulatorList(); }));
    // For each kind, its lifecycle functions come first; its extras (routing queries, sidechain
    // status, step values, MSEG points) are added next to it.
    addLifecycleFunctions<LfoKind> (functions, processor, run);
    addTargetAndValueFunctions<LfoKind> (functions, processor, run);
    addRoutingQueries (functions, processor);

    addLifecycleFunctions<EnvelopeFollowerKind> (functions, processor, run);
    addTargetAndValueFunctions<EnvelopeFollowerKind> (functions, processor, run);
    functions.add ("getSidechainStatus",
                   answering (
                       [&processor] (ArgumentReader&)
                       {
                           // Input bus 1; the sidechain counts as connected only when that bus
                           // exists and has at least one channel.
                           const auto* sidechain = processor.getBus (true, 1);
                           return makeObject (
                               { { "connected", sidechain != nullptr
                                                    && sidechain->getNumberOfChannels() > 0 } });
                       }));

    addLifecycleFunctions<StepSequencerKind> (functions, processor, run);
    addStepValueFunctions (functions, processor, run);
    addTargetAndValueFunctions<StepSequencerKind> (functions, processor, run);

    addLifecycleFunctions<MSEGKind> (functions, processor, run);
    addMSEGPointFunctions (functions, processor, run);
    addTargetAndValueFunctions<MSEGKind> (functions, processor, run);
}

// An array of four descriptions in registration order: LFO, envelope follower, step sequencer,
// MSEG.
juce::var describeModulatorFunctions()
{
    return juce::Array<juce::var> { describe<LfoKind>(), describe<EnvelopeFollowerKind>(),
                                    describe<StepSequencerKind>(), describe<MSEGKind>() };
}

} // namespace Ovlo::pagefunctions
