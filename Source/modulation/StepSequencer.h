#pragma once

#include "modulation/ModulatorTarget.h"
#include "modulation/RelaxedAtomic.h"
#include "modulation/TickInputs.h"

#include <array>

namespace Ovlo
{
inline constexpr int maxSequencerSteps = 32;

/** Step sequencer configuration as received. `stepCount` may hold any value; only the 32 stored
    step values exist, so a count above 32 plays (and saves) 32 steps. */
struct StepSequencerConfig
{
    int id = 0;
    int stepCount = 16;
    std::array<float, maxSequencerSteps> stepValues = filledSteps (0.5f);
    float glide = 0.2f;      ///< glide time as a fraction of one step
    int syncedNoteValue = 1; ///< step length, index into noteLengthBeats
    bool transportSync = false;
    bool enabled = true;
    ModulatorTargets targets;

    /** Number of step values the writers emit: `stepCount` within 0..32. */
    [[nodiscard]] int storedStepCount() const noexcept
    {
        return stepCount < 0 ? 0 : (stepCount > maxSequencerSteps ? maxSequencerSteps : stepCount);
    }

    static std::array<float, maxSequencerSteps> filledSteps (float value) noexcept
    {
        std::array<float, maxSequencerSteps> steps {};
        steps.fill (value);
        return steps;
    }
};

/** A running step sequencer: clamped settings, position and the glided output. */
struct StepSequencer
{
    std::array<float, maxSequencerSteps> stepValues = StepSequencerConfig::filledSteps (0.5f);
    int stepCount = 16;      ///< 1..32
    float glide = 0.2f;      ///< 0..1
    int syncedNoteValue = 1; ///< 0..7
    bool transportSync = false;
    bool enabled = true;
    RelaxedAtomic<float> value { 0.5f };
    RelaxedAtomic<float> targetValue { 0.5f };
    RelaxedAtomic<int> currentStep { 0 };
    RelaxedAtomic<float> stepPhase { 0.0f };

    /** Takes the clamped settings and step values of `config`; the position stays, except that
        the current step returns to 0 when the new count no longer holds it. */
    void applyConfig (const StepSequencerConfig& config) noexcept;

    void tick (const TickInputs& inputs) noexcept;
};

} // namespace Ovlo
