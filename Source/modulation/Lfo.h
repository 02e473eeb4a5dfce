#pragma once

#include "modulation/ModulatorTarget.h"
#include "modulation/RelaxedAtomic.h"
#include "modulation/TickInputs.h"

namespace Ovlo
{
/** LFO configuration as the page or a saved state gave it (unclamped). */
struct ModulatorConfig
{
    int id = 0;
    float rate = 1.0f;       ///< cycles per second in free mode
    int rateMode = 0;        ///< 0 free (Hz), 1 note value, 2 bars; anything else behaves as 0
    int syncedNoteValue = 3; ///< index into noteLengthBeats
    int barCount = 1;        ///< bars per cycle in bar mode
    bool transportSync = true;
    float phaseOffset = 0.0f; ///< added to the phase, in cycles
    int waveform = 0;         ///< 0 sine, 1 triangle, 2 square, 3 saw; anything else outputs 0
    bool enabled = true;
    ModulatorTargets targets;
};

/** A running LFO: clamped copies of its configuration and its phase. Advanced once per tick. */
struct LFO
{
    float rate = 1.0f; ///< 0.01..20 Hz
    int waveform = 0;
    bool enabled = true;
    int rateMode = 0;
    int syncedNoteValue = 3; ///< 0..7
    int barCount = 1;        ///< 1..32
    bool transportSync = true;
    float phaseOffset = 0.0f;   ///< 0..1
    RelaxedAtomic<float> phase; ///< cycles, 0..1
    RelaxedAtomic<float> value; ///< last output, -1..1

    /** Takes the clamped settings of `config`; phase and value stay. */
    void applyConfig (const ModulatorConfig& config) noexcept;

    /** Cycles per second for this tick's tempo. */
    [[nodiscard]] double cyclesPerSecond (const TickInputs& inputs) const noexcept;

    void tick (const TickInputs& inputs) noexcept;

    /** Output of `waveform` at shape position x (0..1). */
    [[nodiscard]] static float shape (int waveform, float x) noexcept;
};

} // namespace Ovlo
