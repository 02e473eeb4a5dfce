/*
 * Describes a multi-segment envelope as a modulator kind: scalar settings go through the fields
 * table under "msegs", and the point list is written and read as a separate "points" member. build
 * configures a runner, then gives it the points; carryOver moves phase, value and ping-pong
 * direction into a replacement runner; readout pairs the audio thread's phase with the edited
 * points.
 */
#pragma once

#include "modulation/ModulationState.h"
#include "modulation/Mseg.h"

#include <array>

namespace Ovlo
{
struct MSEGReadout
{
    float value = 0.0f, phase = 0.0f;
    int currentSegment = 0;
};

/** How the engine, the saved state and the page's list treat a multi-segment envelope. */
struct MsegKind : ModulatorKindBase<MSEGConfig, MSEG, MSEGReadout, ModulatorKind::mseg>
{
    static constexpr const char* stateKey = "msegs";

    static constexpr std::array fields {
        field ("id", &Config::id),
        field ("durationMs", &Config::durationMs),
        field ("syncedNoteValue", &Config::syncedNoteValue),
        field ("tempoSync", &Config::tempoSync),
        field ("transportSync", &Config::transportSync),
        field ("loopMode", &Config::loopMode),
        field ("enabled", &Config::enabled),
    };

    /** A new envelope runs free of the host's tempo and transport. */
    static Config makeDefault()
    {
        Config config;
        config.tempoSync = false;
        config.transportSync = false;
        return config;
    }

    static void writeContent (const Config& config, juce::DynamicObject& object)
    {
        object.setProperty ("points", ModulationState::writePoints (config.points));
    }

    static void readContent (const juce::var& object, Config& config)
    {
        config.points = ModulationState::readPoints (object["points"]);
    }

    static void build (Runner& runner, const Config& config, double, int)
    {
        runner.applyConfig (config);
        runner.setPoints (config.points);
    }

    // A disabled envelope reads as 0 here even when its stored value is not.
    static float output (const Runner& runner) noexcept
    {
        return runner.enabled ? runner.value.load() : 0.0f;
    }

    static void carryOver (const Runner& before, Runner& after, bool) noexcept
    {
        after.phase = before.phase.load();
        after.value = before.value.load();
        after.pingPongReverse = before.pingPongReverse;
        // A finished state survives only when the new runner does not loop (loopMode 0); with any
        // other loop mode it is cleared, so finished before and loopMode 1 after gives false.
        after.finished = before.finished && after.loopMode == 0;
    }

    /** The phase comes from the audio thread's record, the points from the latest edit. */
    static Readout readout (const Runner& running, const Runner& edited)
    {
        // A copy of the edited runner, so currentSegment is computed over the edited points at the
        // running phase without changing either runner.
        MSEG shown = edited;
        shown.phase = running.phase.load();
        return { output (running), shown.phase, shown.currentSegment() };
    }
};

} // namespace Ovlo
