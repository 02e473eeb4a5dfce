#pragma once

#include "modulation/ModulatorKinds.h"
#include "realtime/LatestObject.h"

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <optional>

namespace Ovlo
{
struct ModulationRack;

/** The four summed outputs, one per sound target, unlimited. */
struct ModulationOffsets
{
    float morph = 0.0f, gain = 0.0f, q = 0.0f, drive = 0.0f;
};

/** Owns every modulator. Configurations are edited on the message and host threads under
    `editLock`, which the audio thread never takes. Every edit builds a new rack (the running
    records, prepared and flat, with the routing resolved) and hands it to the audio thread through
    a LatestObject; the audio thread picks it up at the start of a block when the hand-off is free,
    otherwise at a later one. The audio thread carries the moving parts (phases, levels, filter
    history) over to the new rack and gives the old one back, which is freed off the audio thread.
    So an edit never makes the audio thread wait, and the audio thread never allocates or frees.
    Every kind is handled through its entry in AllModulatorKinds. */
class ModulationEngine
{
public:
    ModulationEngine();
    ~ModulationEngine();

    //==============================================================================================
    // Message and host threads

    /** Prepares every envelope follower (and those added later) for a rate and block size, and
        clears their levels. */
    void prepare (double newSampleRate, int newBlockSize);

    /** The state object: "lfos", "envelopeFollowers", "stepSequencers", "msegs". */
    [[nodiscard]] juce::var toVar() const;

    /** Replaces every modulator by those in a state object (or a bare array of LFOs). Whatever it
        is given, the engine afterwards holds finite, clamped running values. */
    void fromVar (const juce::var& state);

    /** The page's list: every LFO, follower, step sequencer and MSEG with "id", "type",
        "bipolar" and its fields. */
    [[nodiscard]] juce::var getModulatorList() const;

    /** Answered by an add when the kind already holds what a restore keeps. */
    static constexpr int notAdded = -1;

    /** Adds a modulator with default settings and answers its id, or notAdded when the kind
        already holds ModulationState::maxModulatorsPerKind (more would be lost at the next
        restore). */
    int addLfo();
    int addEnvelopeFollower();
    int addStepSequencer();
    int addMSEG();

    /** Erases every modulator of the kind with this id; answers whether one was erased. */
    bool removeModulator (ModulatorKind kind, int id);

    /** Stores new settings in the first modulator of the kind with `id`: every field of `values`
        except its id and targets (and a step sequencer's step values, an MSEG's points). Answers
        false when no modulator has the id. */
    bool setLfoConfig (int id, const ModulatorConfig& values);
    bool setEnvelopeFollowerConfig (int id, const EnvelopeFollowerConfig& values);
    bool setStepSequencerConfig (int id, const StepSequencerConfig& values);
    bool setMSEGConfig (int id, const MSEGConfig& values);

    /** Appends a target unless the modulator already has one with this identifier. */
    bool addTarget (ModulatorKind kind, int id, const std::string& targetId, float depth);
    /** Erases every target with this identifier. */
    bool removeTarget (ModulatorKind kind, int id, const std::string& targetId);
    /** Re-weights the first target with this identifier. */
    bool setTargetDepth (ModulatorKind kind, int id, const std::string& targetId, float depth);

    /** Step values 0..31 (also beyond the step count), stored clamped to 0..1. */
    bool setStepValue (int id, int stepIndex, float value);
    /** A step value, or 0.5 for an unknown id or an index outside 0..31. */
    [[nodiscard]] float getStepValue (int id, int stepIndex) const;

    /** MSEG point edits; each answers whether it changed anything. */
    bool setMSEGPoints (int id, const MSEGPoints& points);
    bool addMSEGPoint (int id, const MSEGPoint& point);
    bool removeMSEGPoint (int id, int index);
    bool updateMSEGPoint (int id, int index, const MSEGPoint& point);

    /** What the running modulators show; zeros for an unknown id. */
    [[nodiscard]] LfoReadout getLfoValue (int id) const;
    [[nodiscard]] EnvelopeFollowerReadout getEnvelopeFollowerValue (int id) const;
    [[nodiscard]] StepSequencerReadout getStepSequencerValue (int id) const;
    [[nodiscard]] MSEGReadout getMSEGValue (int id) const;

    [[nodiscard]] int getNumModulators (ModulatorKind kind) const;

    /** True when an enabled modulator has a target named exactly `targetId`. Lock-free (and safe
        on the audio thread) for "morph", "gain", "q" and "drive". */
    [[nodiscard]] bool hasModulatorsFor (const std::string& targetId) const;

    //==============================================================================================
    // Any thread, lock-free

    [[nodiscard]] ModulationOffsets getOffsets() const noexcept;
    /** True when an enabled modulator targets one of the four sound targets. */
    [[nodiscard]] bool hasSoundTargets() const noexcept;
    [[nodiscard]] double getBpm() const noexcept { return bpm.load(); }
    [[nodiscard]] double getPpqPosition() const noexcept { return ppqPosition.load(); }
    [[nodiscard]] bool getIsPlaying() const noexcept { return isPlaying.load(); }

    //==============================================================================================
    // Audio thread: never blocks, never allocates

    /** Keeps the host's tempo (when it gives a usable one), position (-1 when none) and transport
        state for the next tick. */
    void captureTransport (const juce::AudioPlayHead::PositionInfo& position) noexcept;
    void setTransport (std::optional<double> tempo, std::optional<double> ppq,
                       bool playing) noexcept;

    /** Runs every envelope follower on the block as the host delivered it, then sums the offsets.
        Followers set to the side-chain hear `sidechain` when it has channels, else `main`. */
    void processEnvelopeFollowers (const float* const* main, int numMainChannels,
                                   const float* const* sidechain, int numSidechainChannels,
                                   int numSamples) noexcept;

    /** Advances every LFO, step sequencer and MSEG by `dt` seconds with the captured transport,
        then sums the offsets. */
    void tick (float dt) noexcept;

private:
    template <typename Kind>
    struct Slot
    {
        typename Kind::Config config;
        typename Kind::Runner runner; ///< clamped settings and prepared buffers; copied into racks
        std::uint64_t serial = 0;
    };
    template <typename Kind>
    using Slots = std::vector<Slot<Kind>>;

    AllModulatorKinds::Tuple<Slots> slots;
    juce::CriticalSection editLock; ///< guards the configurations; never on the audio thread
    int nextId = 1;
    double sampleRate = 44100.0;
    int blockSize = 512;
    std::uint64_t nextSerial = 1;
    std::uint64_t preparation = 0;

    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppqPosition { -1.0 };
    std::atomic<bool> isPlaying { false };
    std::atomic<float> morphOffset { 0.0f }, gainOffset { 0.0f }, qOffset { 0.0f },
        driveOffset { 0.0f };
    std::array<std::atomic<bool>, 4> routed {};

    LatestObject<ModulationRack> racks; ///< the last taken rack is read under `editLock`

    template <typename Kind>
    Slots<Kind>& slotsOf() noexcept
    {
        return std::get<Slots<Kind>> (slots);
    }
    template <typename Kind>
    const Slots<Kind>& slotsOf() const noexcept
    {
        return std::get<Slots<Kind>> (slots);
    }
    /** Calls `function (slots)` with the slots of `kind` (const for a const engine). */
    template <typename Engine, typename Function>
    static void withSlotsOf (Engine& engine, ModulatorKind kind, Function&& function);

    template <typename Kind>
    int add();
    template <typename Kind>
    bool setConfig (int id, const typename Kind::Config& values);
    template <typename Kind>
    typename Kind::Readout readout (int id) const;

    /** Recomputes the offsets from the configurations and the latest running values, so a routing
        change shows at once. */
    void recalculateOffsets();
    int takeId();
    std::unique_ptr<ModulationRack> buildRack() const;
    void publish();
    void pickUpEdits() noexcept;
    void storeOffsets (const float (&sums)[4]) noexcept;
    void sumOffsets (const ModulationRack& rack) noexcept;
    template <typename Function>
    bool editTargets (ModulatorKind kind, int id, Function&& edit);

    JUCE_DECLARE_NON_COPYABLE (ModulationEngine)
};

} // namespace Ovlo
