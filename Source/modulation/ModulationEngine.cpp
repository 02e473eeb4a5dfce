/*
 * Keeps the editable modulators of every kind in slots guarded by editLock and feeds the audio
 * thread a rack built from them. Each edit changes a slot's config and runner, then `publish`
 * builds a new ModulationRack of voices and routes and hands it to `racks`. On the audio thread,
 * `tick` and `processEnvelopeFollowers` first call `pickUpEdits`, so the newest rack carries over
 * the running state of the one it replaces. They then run its voices and store the summed outputs
 * as four atomic offsets. Other threads read those offsets, the routed flags, or readouts matched
 * by slot serial against the last rack the audio thread took.
 */
#include "modulation/ModulationEngine.h"

#include "modulation/ModulationRack.h"
#include "modulation/ModulationState.h"

#include <limits>

namespace Ovlo
{
namespace
{
/** A larger depth would only push a limited target further past its end; bounding it keeps every
    sum finite whatever a state holds. */
constexpr float maxEffectiveDepth = 1000.0f;

// Non-finite values from the page or a saved state are replaced, so NaN never reaches the stored
// settings.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// For example, a depth of 5000 acts as 1000 and -5000 as -1000.
float effectiveDepth (const ModulatorTarget& target) noexcept
{
    return juce::jlimit (-maxEffectiveDepth, maxEffectiveDepth, target.depth);
}

// Every float field is made finite; the curve type passes through unchanged.
MSEGPoint finitePoint (const MSEGPoint& point) noexcept
{
    return { finiteOr (point.time, 0.0f), finiteOr (point.value, 0.0f), point.curveType,
             finiteOr (point.curveTension, 0.0f) };
}

// Linear search by id that returns the first matching slot. The pointer is const or not to match
// the container.
template <typename Slots>
auto* findSlot (Slots& slots, int id)
{
    // Declared with the element pointer type so that both returns deduce one type; it stays null
    // when nothing matches.
    decltype (&*slots.begin()) found = nullptr;
    for (auto& slot : slots)
        if (slot.config.id == id)
            return &slot;
    return found;
}

template <typename Kind>
using ConfigList = std::vector<typename Kind::Config>;

} // namespace

ModulationEngine::ModulationEngine()
    : racks (std::make_unique<ModulationRack>())
{
}

ModulationEngine::~ModulationEngine() = default;

// Maps a runtime kind to its compile-time slot list. A kind that matches none leaves the function
// uncalled.
template <typename Engine, typename Function>
void ModulationEngine::withSlotsOf (Engine& engine, ModulatorKind kind, Function&& function)
{
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            if (Kind::kind == kind)
                function (engine.template slotsOf<Kind>());
        });
}

//==================================================================================================
int ModulationEngine::takeId()
{
    // Ids stop counting at the int maximum instead of overflowing.
    const auto id = nextId;
    if (nextId < std::numeric_limits<int>::max())
        ++nextId;
    return id;
}

// Every slot becomes a voice, disabled ones included, so a route's index is the slot's position.
// Routes come only from enabled slots and from targets that map to a sound target, with the depth
// already bounded.
std::unique_ptr<ModulationRack> ModulationEngine::buildRack() const
{
    auto rack = std::make_unique<ModulationRack>();
    rack->preparation = preparation;
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            const auto& kindSlots = slotsOf<Kind>();
            auto& lane = rack->lane<Kind>();
            lane.voices.reserve (kindSlots.size());
            for (size_t i = 0; i < kindSlots.size(); ++i)
            {
                const auto& slot = kindSlots[i];
                // The voice gets the slot's runner and its serial, which later matches the voice
                // back to its slot.
                lane.voices.push_back ({ slot.runner, slot.serial });
                if (! slot.config.enabled)
                    continue;
                for (const auto& target : slot.config.targets)
                    if (const auto sound = soundTargetFor (target.targetId))
                        lane.routes.push_back ({ (int) i, (int) *sound, effectiveDepth (target) });
            }
        });
    return rack;
}

void ModulationEngine::publish()
{
    auto rack = buildRack();

    // The routed flags are rebuilt from the new routes, so hasModulatorsFor and hasSoundTargets
    // can answer sound targets without the lock.
    std::array<bool, numSoundTargets> targeted {};
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            for (const auto& route : rack->lane<typename decltype (tag)::type>().routes)
                targeted[(size_t) route.target] = true;
        });
    for (size_t i = 0; i < targeted.size(); ++i)
        routed[i] = targeted[i];

    racks.publish (rack, MayWait::yes);
}

// The new rack continues from the previous one, so an edit does not restart phases, levels or
// filter history.
void ModulationEngine::pickUpEdits() noexcept
{
    racks.update ([] (ModulationRack& before, ModulationRack& after)
                  { after.continueFrom (before); });
}

// Index 0 is morph, 1 gain, 2 Q and 3 drive. Every producer of sums must index sound targets in
// this order.
void ModulationEngine::storeOffsets (const float (&sums)[4]) noexcept
{
    // Plain values for readers on other threads: no ordering with anything else is needed.
    morphOffset.store (sums[0], std::memory_order_relaxed);
    gainOffset.store (sums[1], std::memory_order_relaxed);
    qOffset.store (sums[2], std::memory_order_relaxed);
    driveOffset.store (sums[3], std::memory_order_relaxed);
}

void ModulationEngine::sumOffsets (const ModulationRack& rack) noexcept
{
    // storeOffsets takes a reference to exactly four floats, so this only compiles while
    // numSoundTargets is 4.
    float sums[numSoundTargets] {};
    rack.sumOutputs (sums);
    storeOffsets (sums);
}

//==================================================================================================
void ModulationEngine::prepare (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock edit (editLock);
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, newBlockSize);
    // Counts prepare calls; buildRack stamps each rack with the current count.
    ++preparation;
    AllModulatorKinds::forEach (
        [this] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            // Every runner is re-prepared for the new rate and block size. The rack is then
            // published so the audio thread gets voices sized to match.
            for (auto& slot : slotsOf<Kind>())
                Kind::prepare (slot.runner, sampleRate, blockSize);
        });
    publish();
}

juce::var ModulationEngine::toVar() const
{
    const juce::ScopedLock edit (editLock);
    // The returned var takes ownership of this object.
    auto* state = new juce::DynamicObject();
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            juce::Array<juce::var> array;
            for (const auto& slot : slotsOf<Kind>())
                array.add (ModulationState::write<Kind> (slot.config));
            // Each kind is stored as one array under its own key.
            state->setProperty (Kind::stateKey, array);
        });
    return juce::var (state);
}

void ModulationEngine::fromVar (const juce::var& state)
{
    const juce::ScopedLock edit (editLock);
    // Kept wider than int so that adding 1 to the largest id cannot overflow.
    long long largestId = 0;
    const auto readAll = [&] (auto tag, const juce::var& list)
    {
        using Kind = typename decltype (tag)::type;
        auto& kindSlots = slotsOf<Kind>();
        const auto* array = list.getArray();
        // A list that is not an array reads nothing; elements past the per-kind limit and
        // non-object elements are skipped.
        for (int i = 0; array != nullptr && i < array->size(); ++i)
        {
            if ((int) kindSlots.size() == ModulationState::maxModulatorsPerKind)
                break;
            const auto& element = array->getReference (i);
            if (! ModulationState::isJsonObject (element))
                continue;
            auto& slot = kindSlots.emplace_back();
            slot.config = ModulationState::read<Kind> (element);
            // Serials always come from this engine and never from the state.
            slot.serial = nextSerial++;
            Kind::build (slot.runner, slot.config, sampleRate, blockSize);
            largestId = std::max (largestId, (long long) slot.config.id);
        }
    };

    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            // Every kind is cleared first, so kinds missing from the state end up empty after
            // loading.
            slotsOf<Kind>().clear();
            // Early states were a bare array of LFOs.
            if (state.isArray() && Kind::kind == ModulatorKind::lfo)
                readAll (tag, state);
            else if (! state.isArray() && ModulationState::isJsonObject (state))
                readAll (tag, state[Kind::stateKey]);
        });

    // With loaded ids 3 and 7 the next id is 8, and with none it is 1; the result is capped at the
    // int maximum.
    nextId = (int) std::min<long long> (largestId + 1, std::numeric_limits<int>::max());
    publish();
}

// Copying configs under the lock keeps it held briefly; the list entries are then built outside
// it.
juce::var ModulationEngine::getModulatorList() const
{
    // Only the configurations are copied under the lock; the entries are built after it.
    AllModulatorKinds::Tuple<ConfigList> configs;
    {
        const juce::ScopedLock edit (editLock);
        AllModulatorKinds::forEach (
            [&] (auto tag)
            {
                using Kind = typename decltype (tag)::type;
                for (const auto& slot : slotsOf<Kind>())
                    std::get<ConfigList<Kind>> (configs).push_back (slot.config);
            });
    }

    juce::Array<juce::var> list;
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            for (const auto& config : std::get<ConfigList<Kind>> (configs))
                list.add (ModulationState::listEntry<Kind> (config));
        });
    return list;
}

//==================================================================================================
template <typename Kind>
int ModulationEngine::add()
{
    const juce::ScopedLock edit (editLock);
    auto& kindSlots = slotsOf<Kind>();
    // A full kind returns notAdded and publishes nothing.
    if ((int) kindSlots.size() >= ModulationState::maxModulatorsPerKind)
        return notAdded;
    auto& slot = kindSlots.emplace_back();
    slot.config = Kind::makeDefault();
    slot.config.id = takeId();
    slot.serial = nextSerial++;
    Kind::build (slot.runner, slot.config, sampleRate, blockSize);
    publish();
    return slot.config.id;
}

int ModulationEngine::addLfo() { return add<LfoKind>(); }
int ModulationEngine::addEnvelopeFollower() { return add<EnvelopeFollowerKind>(); }
int ModulationEngine::addStepSequencer() { return add<StepSequencerKind>(); }
int ModulationEngine::addMSEG() { return add<MsegKind>(); }

bool ModulationEngine::removeModulator (ModulatorKind kind, int id)
{
    const juce::ScopedLock edit (editLock);
    size_t erased = 0;
    withSlotsOf (*this, kind,
                 [&] (auto& kindSlots) {
                     // Removes every slot with that id.
                     erased = std::erase_if (kindSlots, [id] (const auto& slot)
                                             { return slot.config.id == id; });
                 });
    if (erased > 0)
        publish();
    // Offsets are recomputed even when nothing was removed, so readers stop seeing a removed
    // modulator's contribution straight away.
    recalculateOffsets();
    return erased > 0;
}

template <typename Kind>
bool ModulationEngine::setConfig (int id, const typename Kind::Config& values)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<Kind>(), id);
    if (slot == nullptr)
        return false;
    // The runner takes the updated settings clamped, and its running state stays.
    ModulationState::copySettings<Kind> (slot->config, values);
    slot->runner.applyConfig (slot->config);
    publish();
    return true;
}

bool ModulationEngine::setLfoConfig (int id, const ModulatorConfig& values)
{
    return setConfig<LfoKind> (id, values);
}

bool ModulationEngine::setEnvelopeFollowerConfig (int id, const EnvelopeFollowerConfig& values)
{
    return setConfig<EnvelopeFollowerKind> (id, values);
}

bool ModulationEngine::setStepSequencerConfig (int id, const StepSequencerConfig& values)
{
    return setConfig<StepSequencerKind> (id, values);
}

bool ModulationEngine::setMSEGConfig (int id, const MSEGConfig& values)
{
    return setConfig<MsegKind> (id, values);
}

//==================================================================================================
template <typename Function>
bool ModulationEngine::editTargets (ModulatorKind kind, int id, Function&& edit)
{
    const juce::ScopedLock guard (editLock);
    ModulatorTargets* targets = nullptr;
    withSlotsOf (*this, kind,
                 [&] (auto& kindSlots)
                 {
                     if (auto* slot = findSlot (kindSlots, id))
                         targets = &slot->config.targets;
                 });
    // The edit runs only when the slot exists, and publishing happens only when the edit reports a
    // change; offsets are recomputed either way.
    const auto changed = targets != nullptr && edit (*targets);
    if (changed)
        publish();
    recalculateOffsets();
    return changed;
}

bool ModulationEngine::addTarget (ModulatorKind kind, int id, const std::string& targetId,
                                  float depth)
{
    return editTargets (kind, id,
                        [&] (ModulatorTargets& targets)
                        {
                            // A target already present is refused instead of being added twice.
                            for (const auto& target : targets)
                                if (target.targetId == targetId)
                                    return false;
                            // The depth is stored unbounded and only made finite here;
                            // effectiveDepth bounds it wherever it is used.
                            targets.push_back ({ targetId, finiteOr (depth, 0.0f) });
                            return true;
                        });
}

bool ModulationEngine::removeTarget (ModulatorKind kind, int id, const std::string& targetId)
{
    return editTargets (kind, id,
                        [&] (ModulatorTargets& targets)
                        {
                            // Removes every entry with that target id.
                            return std::erase_if (targets, [&] (const ModulatorTarget& t)
                                                  { return t.targetId == targetId; })
                                   > 0;
                        });
}

bool ModulationEngine::setTargetDepth (ModulatorKind kind, int id, const std::string& targetId,
                                       float depth)
{
    return editTargets (kind, id,
                        [&] (ModulatorTargets& targets)
                        {
                            for (auto& target : targets)
                                if (target.targetId == targetId)
                                {
                                    target.depth = finiteOr (depth, 0.0f);
                                    return true;
                                }
                            return false;
                        });
}

//==================================================================================================
bool ModulationEngine::setStepValue (int id, int stepIndex, float value)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<StepSequencerKind>(), id);
    // The unsigned casts turn a negative index into a huge one, so one comparison rejects both
    // ends.
    if (slot == nullptr || (unsigned) stepIndex >= (unsigned) maxSequencerSteps)
        return false;
    // The value is clamped to 0..1, with NaN stored as 0. Both config and runner get it so saved
    // state and playback agree.
    const auto stored = juce::jlimit (0.0f, 1.0f, finiteOr (value, 0.0f));
    slot->config.stepValues[(size_t) stepIndex] = stored;
    slot->runner.stepValues[(size_t) stepIndex] = stored;
    publish();
    return true;
}

float ModulationEngine::getStepValue (int id, int stepIndex) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (slotsOf<StepSequencerKind>(), id);
    // An unknown slot or an out-of-range index reads as 0.5.
    if (slot == nullptr || (unsigned) stepIndex >= (unsigned) maxSequencerSteps)
        return 0.5f;
    return slot->config.stepValues[(size_t) stepIndex];
}

bool ModulationEngine::setMSEGPoints (int id, const MSEGPoints& points)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<MsegKind>(), id);
    if (slot == nullptr)
        return false;
    // Points beyond MSEG::maxPoints are dropped.
    const auto count = std::min (points.size(), MSEG::maxPoints);
    slot->config.points.clear();
    for (size_t i = 0; i < count; ++i)
        slot->config.points.push_back (finitePoint (points[i]));
    slot->runner.setPoints (slot->config.points);
    publish();
    return true;
}

bool ModulationEngine::addMSEGPoint (int id, const MSEGPoint& point)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<MsegKind>(), id);
    if (slot == nullptr)
        return false;
    // The runner decides whether the point is accepted and where it goes. The config copies the
    // runner's points back so both agree, and the rack is published even when nothing was added.
    const auto added = slot->runner.addPoint (point);
    slot->config.points = slot->runner.points;
    publish();
    return added;
}

bool ModulationEngine::removeMSEGPoint (int id, int index)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<MsegKind>(), id);
    if (slot == nullptr)
        return false;
    const auto removed = slot->runner.removePoint (index);
    slot->config.points = slot->runner.points;
    publish();
    return removed;
}

bool ModulationEngine::updateMSEGPoint (int id, int index, const MSEGPoint& point)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (slotsOf<MsegKind>(), id);
    // The index is checked against the stored points before either copy changes.
    if (slot == nullptr || index < 0 || (size_t) index >= slot->config.points.size())
        return false;
    slot->config.points[(size_t) index] = finitePoint (point);
    (void) slot->runner.updatePoint (index, point);
    publish();
    return true;
}

//==================================================================================================
template <typename Kind>
typename Kind::Readout ModulationEngine::readout (int id) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (slotsOf<Kind>(), id);
    if (slot == nullptr)
        return {};
    // Uses the voice the audio thread runs, matched by serial, and falls back to the slot's own
    // runner when the last rack taken lacks it.
    const auto* running = racks.lastTaken().lane<Kind>().find (slot->serial);
    return Kind::readout (running != nullptr ? *running : slot->runner, slot->runner);
}

LfoReadout ModulationEngine::getLfoValue (int id) const { return readout<LfoKind> (id); }

EnvelopeFollowerReadout ModulationEngine::getEnvelopeFollowerValue (int id) const
{
    return readout<EnvelopeFollowerKind> (id);
}

StepSequencerReadout ModulationEngine::getStepSequencerValue (int id) const
{
    return readout<StepSequencerKind> (id);
}

MSEGReadout ModulationEngine::getMSEGValue (int id) const { return readout<MsegKind> (id); }

int ModulationEngine::getNumModulators (ModulatorKind kind) const
{
    const juce::ScopedLock edit (editLock);
    int count = 0;
    // A kind matching none leaves the count at 0.
    withSlotsOf (*this, kind, [&count] (const auto& kindSlots) { count = (int) kindSlots.size(); });
    return count;
}

//==================================================================================================
void ModulationEngine::recalculateOffsets()
{
    // Mirrors the audio thread's sum from the config side. For example, an LFO output of 0.5
    // routed to morph with depth 0.4 adds 0.2 to the morph offset.
    const juce::ScopedLock edit (editLock);
    const auto& rack = racks.lastTaken();
    float sums[4] {};
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            for (const auto& slot : slotsOf<Kind>())
            {
                if (! slot.config.enabled)
                    continue;
                // Modulators the audio thread has not picked up yet show their starting values.
                const auto* running = rack.lane<Kind>().find (slot.serial);
                const auto value = Kind::output (running != nullptr ? *running : slot.runner);
                for (const auto& target : slot.config.targets)
                    if (const auto sound = soundTargetFor (target.targetId))
                        sums[(int) *sound] += value * effectiveDepth (target);
            }
        });
    storeOffsets (sums);
}

bool ModulationEngine::hasModulatorsFor (const std::string& targetId) const
{
    // Sound targets are answered from the routed flags without the lock. Any other id is searched
    // in enabled slots under it.
    if (const auto sound = soundTargetFor (targetId))
        return routed[(size_t) *sound].load();

    const juce::ScopedLock edit (editLock);
    bool found = false;
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            for (const auto& slot : slotsOf<typename decltype (tag)::type>())
                if (slot.config.enabled)
                    for (const auto& target : slot.config.targets)
                        found = found || target.targetId == targetId;
        });
    return found;
}

ModulationOffsets ModulationEngine::getOffsets() const noexcept
{
    return { morphOffset.load(), gainOffset.load(), qOffset.load(), driveOffset.load() };
}

bool ModulationEngine::hasSoundTargets() const noexcept
{
    for (const auto& flag : routed)
        if (flag.load())
            return true;
    return false;
}

//==================================================================================================
void ModulationEngine::captureTransport (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    // Fields the host leaves out become nullopt.
    setTransport (position.getBpm() ? std::optional<double> (*position.getBpm()) : std::nullopt,
                  position.getPpqPosition() ? std::optional<double> (*position.getPpqPosition())
                                            : std::nullopt,
                  position.getIsPlaying());
}

void ModulationEngine::setTransport (std::optional<double> tempo, std::optional<double> ppq,
                                     bool playing) noexcept
{
    // A tempo outside 1..1000 bpm is not a tempo a musical position can be derived from.
    if (tempo && std::isfinite (*tempo) && *tempo > 0.0)
        bpm = juce::jlimit (1.0, 1000.0, *tempo);
    // A missing or non-finite position is stored as -1.
    ppqPosition = ppq && std::isfinite (*ppq) ? *ppq : -1.0;
    isPlaying = playing;
}

void ModulationEngine::processEnvelopeFollowers (const float* const* main, int numMainChannels,
                                                 const float* const* sidechain,
                                                 int numSidechainChannels, int numSamples) noexcept
{
    // Picking up edits before get means this block runs the most recently published rack.
    pickUpEdits();
    auto& rack = racks.get();
    for (auto& voice : rack.lane<EnvelopeFollowerKind>().voices)
    {
        auto& follower = voice.runner;
        // The side-chain is used only when chosen and present; otherwise the main input is used. A
        // null main counts as zero channels, which makes the follower fade.
        const auto useSidechain =
            follower.audioSource == 1 && sidechain != nullptr && numSidechainChannels > 0;
        if (useSidechain)
            follower.process (sidechain, numSidechainChannels, numSamples);
        else
            follower.process (main, main != nullptr ? numMainChannels : 0, numSamples);
    }
    sumOffsets (rack);
}

void ModulationEngine::tick (float dt) noexcept
{
    pickUpEdits();
    TickInputs inputs;
    // A negative, zero or non-finite dt becomes 0, so free-running phases hold still for that
    // tick.
    inputs.dt = std::isfinite (dt) && dt > 0.0f ? dt : 0.0f;
    inputs.bpm = bpm.load();
    inputs.ppq = ppqPosition.load();
    inputs.playing = isPlaying.load();

    auto& rack = racks.get();
    AllModulatorKinds::forEach (
        [&] (auto tag)
        {
            using Kind = typename decltype (tag)::type;
            // Kinds whose ticks flag is false are skipped here.
            if constexpr (Kind::ticks)
                for (auto& voice : rack.lane<Kind>().voices)
                    voice.runner.tick (inputs);
        });
    // Offsets are stored after every tick and every analysed block, whichever comes last.
    sumOffsets (rack);
}

} // namespace Ovlo
