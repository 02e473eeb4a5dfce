#include "modulation/ModulationEngine.h"

#include "modulation/ModulationState.h"

#include <limits>

namespace Ovlo
{
namespace
{
template <typename Runner>
struct Voice
{
    Runner runner;
    std::uint64_t serial;
};

struct Route
{
    ModulatorKind kind;
    int index;
    int target;
    float depth;
};

/** A larger depth would only push a limited target further past its end; bounding it keeps every
    sum finite whatever a state holds. */
constexpr float maxEffectiveDepth = 1000.0f;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

MSEGPoint finitePoint (const MSEGPoint& point) noexcept
{
    return { finiteOr (point.time, 0.0f), finiteOr (point.value, 0.0f), point.curveType,
             finiteOr (point.curveTension, 0.0f) };
}

template <typename Slots>
auto* findSlot (Slots& slots, int id)
{
    decltype (&*slots.begin()) found = nullptr;
    for (auto& slot : slots)
        if (slot.config.id == id)
            return &slot;
    return found;
}

template <typename Voices>
auto* findVoice (Voices& voices, std::uint64_t serial)
{
    decltype (&voices.begin()->runner) found = nullptr;
    for (auto& voice : voices)
        if (voice.serial == serial)
            return &voice.runner;
    return found;
}

/** Calls `carry (before, after)` for every runner of `to` that `from` also holds. Both lists are
    in creation order, so serials rise and one pass finds every pair. */
template <typename Voices, typename Carry>
void carryOver (Voices& from, Voices& to, Carry&& carry) noexcept
{
    size_t j = 0;
    for (auto& voice : to)
    {
        while (j < from.size() && from[j].serial < voice.serial)
            ++j;
        if (j < from.size() && from[j].serial == voice.serial)
            carry (from[j].runner, voice.runner);
    }
}

template <typename Slots>
int eraseId (Slots& slots, int id)
{
    const auto before = slots.size();
    slots.erase (std::remove_if (slots.begin(), slots.end(),
                                 [id] (const auto& slot) { return slot.config.id == id; }),
                 slots.end());
    return (int) (before - slots.size());
}
} // namespace

/** What the audio thread runs: running records in creation order and the resolved routing. */
struct ModulationEngine::Rack
{
    std::vector<Voice<LFO>> lfos;
    std::vector<Voice<EnvelopeFollower>> followers;
    std::vector<Voice<StepSequencer>> sequencers;
    std::vector<Voice<MSEG>> msegs;
    std::vector<Route> routes;
    std::uint64_t preparation = 0;

    float valueOf (const Route& route) const noexcept
    {
        const auto i = (size_t) route.index;
        switch (route.kind)
        {
            case ModulatorKind::lfo:
                return lfos[i].runner.value;
            case ModulatorKind::envelopeFollower:
                return followers[i].runner.enabled ? followers[i].runner.currentValue.load() : 0.0f;
            case ModulatorKind::stepSequencer:
                return sequencers[i].runner.enabled ? sequencers[i].runner.value.load() : 0.0f;
            case ModulatorKind::mseg:
                return msegs[i].runner.enabled ? msegs[i].runner.value.load() : 0.0f;
        }
        return 0.0f;
    }
};

ModulationEngine::ModulationEngine()
    : current (std::make_unique<Rack>())
{
    live.store (current.get());
}

ModulationEngine::~ModulationEngine() = default;

//==================================================================================================
int ModulationEngine::takeId()
{
    const auto id = nextId;
    if (nextId < std::numeric_limits<int>::max())
        ++nextId;
    return id;
}

std::unique_ptr<ModulationEngine::Rack> ModulationEngine::buildRack() const
{
    auto rack = std::make_unique<Rack>();
    rack->preparation = preparation;
    rack->lfos.reserve (lfos.size());
    rack->followers.reserve (envelopeFollowers.size());
    rack->sequencers.reserve (stepSequencers.size());
    rack->msegs.reserve (msegs.size());

    const auto addRoutes = [&rack] (ModulatorKind kind, const auto& slots)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (! slots[i].config.enabled)
                continue;
            for (const auto& target : slots[i].config.targets)
                if (const auto sound = soundTargetFor (target.targetId))
                    rack->routes.push_back (
                        { kind, (int) i, (int) *sound,
                          juce::jlimit (-maxEffectiveDepth, maxEffectiveDepth, target.depth) });
        }
    };

    for (const auto& slot : lfos)
        rack->lfos.push_back ({ slot.runner, slot.serial });
    for (const auto& slot : envelopeFollowers)
        rack->followers.push_back ({ slot.runner, slot.serial });
    for (const auto& slot : stepSequencers)
        rack->sequencers.push_back ({ slot.runner, slot.serial });
    for (const auto& slot : msegs)
        rack->msegs.push_back ({ slot.runner, slot.serial });

    addRoutes (ModulatorKind::lfo, lfos);
    addRoutes (ModulatorKind::envelopeFollower, envelopeFollowers);
    addRoutes (ModulatorKind::stepSequencer, stepSequencers);
    addRoutes (ModulatorKind::mseg, msegs);
    return rack;
}

void ModulationEngine::publish()
{
    auto rack = buildRack();

    std::array<bool, numSoundTargets> targeted {};
    for (const auto& route : rack->routes)
        targeted[(size_t) route.target] = true;
    for (size_t i = 0; i < targeted.size(); ++i)
        routed[i] = targeted[i];

    std::unique_ptr<Rack> unused, done;
    {
        const juce::SpinLock::ScopedLockType handover (lock);
        unused = std::exchange (pending, std::move (rack));
        done = std::exchange (retired, nullptr);
    }
    // `unused` was never seen by the audio thread; `done` it has given back. Both die here.
}

void ModulationEngine::pickUpEdits() noexcept
{
    std::unique_ptr<Rack> next;
    {
        const juce::SpinLock::ScopedTryLockType handover (lock);
        if (! handover.isLocked())
            return;
        if (leftover != nullptr && retired == nullptr)
            retired = std::move (leftover);
        if (leftover == nullptr)
            next = std::move (pending);
    }
    if (next == nullptr)
        return;

    carryOver (current->lfos, next->lfos,
               [] (LFO& before, LFO& after)
               {
                   after.phase = before.phase.load();
                   after.value = before.value.load();
               });
    carryOver (current->sequencers, next->sequencers,
               [] (StepSequencer& before, StepSequencer& after)
               {
                   after.value = before.value.load();
                   after.targetValue = before.targetValue.load();
                   after.stepPhase = before.stepPhase.load();
                   const auto step = before.currentStep.load();
                   after.currentStep = step < after.stepCount ? step : 0;
               });
    carryOver (current->msegs, next->msegs,
               [] (MSEG& before, MSEG& after)
               {
                   after.phase = before.phase.load();
                   after.value = before.value.load();
                   after.pingPongReverse = before.pingPongReverse;
                   after.finished = before.finished && after.loopMode == 0;
               });
    if (current->preparation == next->preparation)
        carryOver (current->followers, next->followers,
                   [] (EnvelopeFollower& before, EnvelopeFollower& after)
                   { after.continueFrom (before); });

    leftover = std::exchange (current, std::move (next));
    live.store (current.get());
}

void ModulationEngine::storeOffsets (const float (&sums)[4]) noexcept
{
    morphOffset = sums[0];
    gainOffset = sums[1];
    qOffset = sums[2];
    driveOffset = sums[3];
}

void ModulationEngine::sumOffsets (const Rack& rack) noexcept
{
    float sums[4] {};
    for (const auto& route : rack.routes)
        sums[route.target] += rack.valueOf (route) * route.depth;
    storeOffsets (sums);
}

//==================================================================================================
void ModulationEngine::prepare (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock edit (editLock);
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, newBlockSize);
    ++preparation;
    for (auto& slot : envelopeFollowers)
        slot.runner.prepare (sampleRate, blockSize);
    publish();
}

juce::var ModulationEngine::toVar() const
{
    const juce::ScopedLock edit (editLock);
    const auto writeAll = [] (const auto& slots)
    {
        juce::Array<juce::var> array;
        for (const auto& slot : slots)
            array.add (ModulationState::write (slot.config));
        return juce::var (array);
    };

    auto* state = new juce::DynamicObject();
    state->setProperty ("lfos", writeAll (lfos));
    state->setProperty ("envelopeFollowers", writeAll (envelopeFollowers));
    state->setProperty ("stepSequencers", writeAll (stepSequencers));
    state->setProperty ("msegs", writeAll (msegs));
    return juce::var (state);
}

void ModulationEngine::fromVar (const juce::var& state)
{
    const juce::ScopedLock edit (editLock);
    lfos.clear();
    envelopeFollowers.clear();
    stepSequencers.clear();
    msegs.clear();

    long long largestId = 0;
    const auto readAll = [&] (const juce::var& list, auto read, auto& slots, auto build)
    {
        const auto* array = list.getArray();
        if (array == nullptr)
            return;
        for (const auto& element : *array)
        {
            if ((int) slots.size() == ModulationState::maxModulatorsPerKind)
                break;
            if (! ModulationState::isJsonObject (element))
                continue;
            auto& slot = slots.emplace_back();
            slot.config = read (element);
            slot.serial = nextSerial++;
            build (slot);
            largestId = std::max (largestId, (long long) slot.config.id);
        }
    };

    const auto buildLfo = [] (auto& slot) { slot.runner.applyConfig (slot.config); };
    const auto buildFollower = [this] (auto& slot)
    {
        slot.runner.applyConfig (slot.config);
        slot.runner.prepare (sampleRate, blockSize);
    };
    const auto buildSequencer = [] (auto& slot) { slot.runner.applyConfig (slot.config); };
    const auto buildMSEG = [] (auto& slot)
    {
        slot.runner.applyConfig (slot.config);
        slot.runner.setPoints (slot.config.points);
    };

    if (state.isArray())
    {
        readAll (state, ModulationState::readLfo, lfos, buildLfo);
    }
    else if (ModulationState::isJsonObject (state))
    {
        readAll (state["lfos"], ModulationState::readLfo, lfos, buildLfo);
        readAll (state["envelopeFollowers"], ModulationState::readEnvelopeFollower,
                 envelopeFollowers, buildFollower);
        readAll (state["stepSequencers"], ModulationState::readStepSequencer, stepSequencers,
                 buildSequencer);
        readAll (state["msegs"], ModulationState::readMSEG, msegs, buildMSEG);
    }

    nextId = (int) std::min<long long> (largestId + 1, std::numeric_limits<int>::max());
    publish();
}

juce::var ModulationEngine::getModulatorList() const
{
    std::vector<ModulatorConfig> lfoConfigs;
    std::vector<EnvelopeFollowerConfig> followerConfigs;
    std::vector<StepSequencerConfig> sequencerConfigs;
    std::vector<MSEGConfig> msegConfigs;
    {
        const juce::ScopedLock edit (editLock);
        for (const auto& slot : lfos)
            lfoConfigs.push_back (slot.config);
        for (const auto& slot : envelopeFollowers)
            followerConfigs.push_back (slot.config);
        for (const auto& slot : stepSequencers)
            sequencerConfigs.push_back (slot.config);
        for (const auto& slot : msegs)
            msegConfigs.push_back (slot.config);
    }

    juce::Array<juce::var> list;
    for (const auto& config : lfoConfigs)
        list.add (ModulationState::listEntry (config));
    for (const auto& config : followerConfigs)
        list.add (ModulationState::listEntry (config));
    for (const auto& config : sequencerConfigs)
        list.add (ModulationState::listEntry (config));
    for (const auto& config : msegConfigs)
        list.add (ModulationState::listEntry (config));
    return list;
}

//==================================================================================================
int ModulationEngine::addLfo()
{
    const juce::ScopedLock edit (editLock);
    if ((int) lfos.size() >= ModulationState::maxModulatorsPerKind)
        return notAdded;
    auto& slot = lfos.emplace_back();
    slot.config.id = takeId();
    slot.serial = nextSerial++;
    slot.runner.applyConfig (slot.config);
    publish();
    return slot.config.id;
}

int ModulationEngine::addEnvelopeFollower()
{
    const juce::ScopedLock edit (editLock);
    if ((int) envelopeFollowers.size() >= ModulationState::maxModulatorsPerKind)
        return notAdded;
    auto& slot = envelopeFollowers.emplace_back();
    slot.config.id = takeId();
    slot.serial = nextSerial++;
    slot.runner.applyConfig (slot.config);
    slot.runner.prepare (sampleRate, blockSize);
    publish();
    return slot.config.id;
}

int ModulationEngine::addStepSequencer()
{
    const juce::ScopedLock edit (editLock);
    if ((int) stepSequencers.size() >= ModulationState::maxModulatorsPerKind)
        return notAdded;
    auto& slot = stepSequencers.emplace_back();
    slot.config.id = takeId();
    slot.serial = nextSerial++;
    slot.runner.applyConfig (slot.config);
    publish();
    return slot.config.id;
}

int ModulationEngine::addMSEG()
{
    const juce::ScopedLock edit (editLock);
    if ((int) msegs.size() >= ModulationState::maxModulatorsPerKind)
        return notAdded;
    auto& slot = msegs.emplace_back();
    slot.config.id = takeId();
    slot.config.tempoSync = false;
    slot.config.transportSync = false;
    slot.serial = nextSerial++;
    slot.runner.applyConfig (slot.config);
    slot.runner.setPoints (slot.config.points);
    publish();
    return slot.config.id;
}

bool ModulationEngine::removeModulator (ModulatorKind kind, int id)
{
    const juce::ScopedLock edit (editLock);
    int erased = 0;
    switch (kind)
    {
        case ModulatorKind::lfo:
            erased = eraseId (lfos, id);
            break;
        case ModulatorKind::envelopeFollower:
            erased = eraseId (envelopeFollowers, id);
            break;
        case ModulatorKind::stepSequencer:
            erased = eraseId (stepSequencers, id);
            break;
        case ModulatorKind::mseg:
            erased = eraseId (msegs, id);
            break;
    }
    if (erased > 0)
        publish();
    recalculateOffsetsInternal();
    return erased > 0;
}

//==================================================================================================
bool ModulationEngine::setLfoConfig (int id, const ModulatorConfig& values)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (lfos, id);
    if (slot == nullptr)
        return false;
    auto& config = slot->config;
    config.rate = finiteOr (values.rate, 0.0f);
    config.rateMode = values.rateMode;
    config.syncedNoteValue = values.syncedNoteValue;
    config.barCount = values.barCount;
    config.transportSync = values.transportSync;
    config.phaseOffset = finiteOr (values.phaseOffset, 0.0f);
    config.waveform = values.waveform;
    config.enabled = values.enabled;
    slot->runner.applyConfig (config);
    publish();
    return true;
}

bool ModulationEngine::setEnvelopeFollowerConfig (int id, const EnvelopeFollowerConfig& values)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (envelopeFollowers, id);
    if (slot == nullptr)
        return false;
    auto& config = slot->config;
    config.attackMs = finiteOr (values.attackMs, 0.0f);
    config.releaseMs = finiteOr (values.releaseMs, 0.0f);
    config.sensitivity = finiteOr (values.sensitivity, 0.0f);
    config.detectionMode = values.detectionMode;
    config.enabled = values.enabled;
    config.audioSource = values.audioSource;
    config.filterEnabled = values.filterEnabled;
    config.filterType = values.filterType;
    config.filterFrequency = finiteOr (values.filterFrequency, 0.0f);
    slot->runner.applyConfig (config);
    publish();
    return true;
}

bool ModulationEngine::setStepSequencerConfig (int id, const StepSequencerConfig& values)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (stepSequencers, id);
    if (slot == nullptr)
        return false;
    auto& config = slot->config;
    config.stepCount = values.stepCount;
    config.glide = finiteOr (values.glide, 0.0f);
    config.syncedNoteValue = values.syncedNoteValue;
    config.transportSync = values.transportSync;
    config.enabled = values.enabled;
    slot->runner.applyConfig (config);
    publish();
    return true;
}

bool ModulationEngine::setMSEGConfig (int id, const MSEGConfig& values)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (msegs, id);
    if (slot == nullptr)
        return false;
    auto& config = slot->config;
    config.durationMs = finiteOr (values.durationMs, 0.0f);
    config.syncedNoteValue = values.syncedNoteValue;
    config.tempoSync = values.tempoSync;
    config.transportSync = values.transportSync;
    config.loopMode = values.loopMode;
    config.enabled = values.enabled;
    slot->runner.applyConfig (config);
    publish();
    return true;
}

//==================================================================================================
template <typename Function>
bool ModulationEngine::editTargets (ModulatorKind kind, int id, Function&& edit)
{
    const juce::ScopedLock guard (editLock);
    ModulatorTargets* targets = nullptr;
    const auto targetsOf = [id] (auto& slots) -> ModulatorTargets*
    {
        auto* slot = findSlot (slots, id);
        return slot != nullptr ? &slot->config.targets : nullptr;
    };
    switch (kind)
    {
        case ModulatorKind::lfo:
            targets = targetsOf (lfos);
            break;
        case ModulatorKind::envelopeFollower:
            targets = targetsOf (envelopeFollowers);
            break;
        case ModulatorKind::stepSequencer:
            targets = targetsOf (stepSequencers);
            break;
        case ModulatorKind::mseg:
            targets = targetsOf (msegs);
            break;
    }
    const auto changed = targets != nullptr && edit (*targets);
    if (changed)
        publish();
    recalculateOffsetsInternal();
    return changed;
}

bool ModulationEngine::addTarget (ModulatorKind kind, int id, const std::string& targetId,
                                  float depth)
{
    return editTargets (kind, id,
                        [&] (ModulatorTargets& targets)
                        {
                            for (const auto& target : targets)
                                if (target.targetId == targetId)
                                    return false;
                            targets.push_back ({ targetId, finiteOr (depth, 0.0f) });
                            return true;
                        });
}

bool ModulationEngine::removeTarget (ModulatorKind kind, int id, const std::string& targetId)
{
    return editTargets (kind, id,
                        [&] (ModulatorTargets& targets)
                        {
                            const auto before = targets.size();
                            targets.erase (std::remove_if (targets.begin(), targets.end(),
                                                           [&] (const ModulatorTarget& t)
                                                           { return t.targetId == targetId; }),
                                           targets.end());
                            return targets.size() != before;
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
    auto* slot = findSlot (stepSequencers, id);
    if (slot == nullptr || (unsigned) stepIndex >= (unsigned) maxSequencerSteps)
        return false;
    const auto stored = juce::jlimit (0.0f, 1.0f, finiteOr (value, 0.0f));
    slot->config.stepValues[(size_t) stepIndex] = stored;
    slot->runner.stepValues[(size_t) stepIndex] = stored;
    publish();
    return true;
}

float ModulationEngine::getStepValue (int id, int stepIndex) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (stepSequencers, id);
    if (slot == nullptr || (unsigned) stepIndex >= (unsigned) maxSequencerSteps)
        return 0.5f;
    return slot->config.stepValues[(size_t) stepIndex];
}

bool ModulationEngine::setMSEGPoints (int id, const MSEGPoints& points)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (msegs, id);
    if (slot == nullptr)
        return false;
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
    auto* slot = findSlot (msegs, id);
    if (slot == nullptr)
        return false;
    const auto added = slot->runner.addPoint (point);
    slot->config.points = slot->runner.points;
    publish();
    return added;
}

bool ModulationEngine::removeMSEGPoint (int id, int index)
{
    const juce::ScopedLock edit (editLock);
    auto* slot = findSlot (msegs, id);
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
    auto* slot = findSlot (msegs, id);
    if (slot == nullptr || index < 0 || (size_t) index >= slot->config.points.size())
        return false;
    slot->config.points[(size_t) index] = finitePoint (point);
    (void) slot->runner.updatePoint (index, point);
    publish();
    return true;
}

//==================================================================================================
LfoReadout ModulationEngine::getLfoValue (int id) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (lfos, id);
    if (slot == nullptr)
        return {};
    const auto* running = findVoice (live.load()->lfos, slot->serial);
    const auto& lfo = running != nullptr ? *running : slot->runner;
    return { lfo.value, lfo.phase };
}

EnvelopeFollowerReadout ModulationEngine::getEnvelopeFollowerValue (int id) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (envelopeFollowers, id);
    if (slot == nullptr)
        return {};
    const auto* running = findVoice (live.load()->followers, slot->serial);
    const auto& follower = running != nullptr ? *running : slot->runner;
    const auto level = follower.currentValue.load();
    return { follower.enabled ? level : 0.0f, level };
}

StepSequencerReadout ModulationEngine::getStepSequencerValue (int id) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (stepSequencers, id);
    if (slot == nullptr)
        return {};
    const auto* running = findVoice (live.load()->sequencers, slot->serial);
    const auto& sequencer = running != nullptr ? *running : slot->runner;
    return { sequencer.enabled ? sequencer.value.load() : 0.0f, sequencer.currentStep,
             sequencer.stepPhase };
}

MSEGReadout ModulationEngine::getMSEGValue (int id) const
{
    const juce::ScopedLock edit (editLock);
    const auto* slot = findSlot (msegs, id);
    if (slot == nullptr)
        return {};
    const auto* running = findVoice (live.load()->msegs, slot->serial);
    const auto& envelope = running != nullptr ? *running : slot->runner;
    // The phase comes from the audio thread's record, the points from this thread's latest edit.
    MSEG shown = slot->runner;
    shown.phase = envelope.phase.load();
    return { envelope.enabled ? envelope.value.load() : 0.0f, shown.phase, shown.currentSegment() };
}

int ModulationEngine::getNumModulators (ModulatorKind kind) const
{
    const juce::ScopedLock edit (editLock);
    switch (kind)
    {
        case ModulatorKind::lfo:
            return (int) lfos.size();
        case ModulatorKind::envelopeFollower:
            return (int) envelopeFollowers.size();
        case ModulatorKind::stepSequencer:
            return (int) stepSequencers.size();
        case ModulatorKind::mseg:
            return (int) msegs.size();
    }
    return 0;
}

//==================================================================================================
void ModulationEngine::recalculateOffsetsInternal()
{
    const juce::ScopedLock edit (editLock);
    const auto& rack = *live.load();
    float sums[4] {};
    const auto add = [&sums] (const ModulatorTargets& targets, float value)
    {
        for (const auto& target : targets)
            if (const auto sound = soundTargetFor (target.targetId))
                sums[(int) *sound] +=
                    value * juce::jlimit (-maxEffectiveDepth, maxEffectiveDepth, target.depth);
    };

    // Modulators the audio thread has not picked up yet show their starting values.
    const auto runnerOf = [](const auto& voices, const auto& slot) -> const auto&
    {
        const auto* running = findVoice (voices, slot.serial);
        return running != nullptr ? *running : slot.runner;
    };
    for (const auto& slot : lfos)
        if (slot.config.enabled)
            add (slot.config.targets, runnerOf (rack.lfos, slot).value);
    for (const auto& slot : envelopeFollowers)
        if (const auto& follower = runnerOf (rack.followers, slot);
            slot.config.enabled && follower.enabled)
            add (slot.config.targets, follower.currentValue);
    for (const auto& slot : stepSequencers)
        if (const auto& sequencer = runnerOf (rack.sequencers, slot);
            slot.config.enabled && sequencer.enabled)
            add (slot.config.targets, sequencer.value);
    for (const auto& slot : msegs)
        if (const auto& envelope = runnerOf (rack.msegs, slot);
            slot.config.enabled && envelope.enabled)
            add (slot.config.targets, envelope.value);
    storeOffsets (sums);
}

bool ModulationEngine::hasModulatorsFor (const std::string& targetId) const
{
    if (const auto sound = soundTargetFor (targetId))
        return routed[(size_t) *sound].load();

    const juce::ScopedLock edit (editLock);
    const auto anyIn = [&targetId] (const auto& slots)
    {
        for (const auto& slot : slots)
            if (slot.config.enabled)
                for (const auto& target : slot.config.targets)
                    if (target.targetId == targetId)
                        return true;
        return false;
    };
    return anyIn (lfos) || anyIn (envelopeFollowers) || anyIn (stepSequencers) || anyIn (msegs);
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
    ppqPosition = ppq && std::isfinite (*ppq) ? *ppq : -1.0;
    isPlaying = playing;
}

void ModulationEngine::processEnvelopeFollowers (const float* const* main, int numMainChannels,
                                                 const float* const* sidechain,
                                                 int numSidechainChannels, int numSamples) noexcept
{
    pickUpEdits();
    for (auto& voice : current->followers)
    {
        auto& follower = voice.runner;
        const auto useSidechain =
            follower.audioSource == 1 && sidechain != nullptr && numSidechainChannels > 0;
        if (useSidechain)
            follower.process (sidechain, numSidechainChannels, numSamples);
        else
            follower.process (main, main != nullptr ? numMainChannels : 0, numSamples);
    }
    sumOffsets (*current);
}

void ModulationEngine::tick (float dt) noexcept
{
    pickUpEdits();
    TickInputs inputs;
    inputs.dt = std::isfinite (dt) && dt > 0.0f ? dt : 0.0f;
    inputs.bpm = bpm.load();
    inputs.ppq = ppqPosition.load();
    inputs.playing = isPlaying.load();

    for (auto& voice : current->lfos)
        voice.runner.tick (inputs);
    for (auto& voice : current->sequencers)
        voice.runner.tick (inputs);
    for (auto& voice : current->msegs)
        voice.runner.tick (inputs);
    sumOffsets (*current);
}

} // namespace Ovlo
