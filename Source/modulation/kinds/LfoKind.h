#pragma once

#include "modulation/Lfo.h"
#include "modulation/ModulationState.h"

#include <array>

namespace Ovlo
{
struct LfoReadout
{
    float value = 0.0f, phase = 0.0f;
};

/** How the engine, the saved state and the page's list treat an LFO. */
struct LfoKind : ModulatorKindBase<ModulatorConfig, LFO, LfoReadout, ModulatorKind::lfo>
{
    static constexpr const char* stateKey = "lfos";
    static constexpr bool bipolar = true;

    /** "barCount" and "phaseOffset" are absent from states written before they were saved:
        those LFOs ran with 1 bar and no offset. */
    static constexpr std::array fields {
        field ("id", &Config::id),
        field ("rate", &Config::rate),
        field ("rateMode", &Config::rateMode),
        field ("syncedNoteValue", &Config::syncedNoteValue, 3),
        field ("barCount", &Config::barCount, 1),
        field ("transportSync", &Config::transportSync),
        field ("phaseOffset", &Config::phaseOffset),
        field ("waveform", &Config::waveform),
        field ("enabled", &Config::enabled),
    };

    static float output (const Runner& runner) noexcept { return runner.value; }

    static void carryOver (const Runner& before, Runner& after, bool) noexcept
    {
        after.phase = before.phase.load();
        after.value = before.value.load();
    }

    static Readout readout (const Runner& running, const Runner&)
    {
        return { running.value, running.phase };
    }
};

} // namespace Ovlo
