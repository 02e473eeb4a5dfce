#pragma once

#include "modulation/EnvelopeFollower.h"
#include "modulation/ModulationState.h"

#include <array>

namespace Ovlo
{
struct EnvelopeFollowerReadout
{
    float value = 0.0f, envelope = 0.0f;
};

/** How the engine, the saved state and the page's list treat an envelope follower. It runs on
    the audio of each block rather than on the engine's tick. */
struct EnvelopeFollowerKind
    : ModulatorKindBase<EnvelopeFollowerConfig, EnvelopeFollower, EnvelopeFollowerReadout,
                        ModulatorKind::envelopeFollower>
{
    static constexpr const char* stateKey = "envelopeFollowers";
    static constexpr bool ticks = false;

    static constexpr std::array fields {
        field ("id", &Config::id),
        field ("attackMs", &Config::attackMs),
        field ("releaseMs", &Config::releaseMs),
        field ("sensitivity", &Config::sensitivity),
        field ("detectionMode", &Config::detectionMode),
        field ("enabled", &Config::enabled),
        field ("audioSource", &Config::audioSource),
        field ("filterEnabled", &Config::filterEnabled),
        field ("filterType", &Config::filterType),
        field ("filterFrequency", &Config::filterFrequency, 100.0),
    };

    static void build (Runner& runner, const Config& config, double sampleRate, int blockSize)
    {
        runner.applyConfig (config);
        runner.prepare (sampleRate, blockSize);
    }
    static void prepare (Runner& runner, double sampleRate, int blockSize)
    {
        runner.prepare (sampleRate, blockSize);
    }

    static float output (const Runner& runner) noexcept
    {
        return runner.enabled ? runner.currentValue.load() : 0.0f;
    }

    /** Buffers sized for another rate or block size are not continued. */
    static void carryOver (Runner& before, Runner& after, bool samePreparation) noexcept
    {
        if (samePreparation)
            after.continueFrom (before);
    }

    static Readout readout (const Runner& running, const Runner&)
    {
        const auto level = running.currentValue.load();
        return { running.enabled ? level : 0.0f, level };
    }
};

} // namespace Ovlo
