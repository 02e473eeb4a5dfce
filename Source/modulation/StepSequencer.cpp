/*
 * Turns a received configuration into clamped running settings, then on each tick picks the
 * current step and moves the output toward that step's value. The step comes either from the host
 * position or from a phase advanced by `dt`. A one-pole glide smooths the change between steps.
 */
#include "modulation/StepSequencer.h"

#include "modulation/NoteLength.h"

#include <juce_core/juce_core.h>

namespace Ovlo
{
void StepSequencer::applyConfig (const StepSequencerConfig& config) noexcept
{
    // All 32 values are copied whatever the count, so steps past the count keep their values.
    for (size_t i = 0; i < stepValues.size(); ++i)
        stepValues[i] = juce::jlimit (0.0f, 1.0f, config.stepValues[i]);
    stepCount = juce::jlimit (1, maxSequencerSteps, config.stepCount);
    glide = juce::jlimit (0.0f, 1.0f, config.glide);
    syncedNoteValue = clampNoteIndex (config.syncedNoteValue);
    transportSync = config.transportSync;
    enabled = config.enabled;
    if (currentStep.load() >= stepCount)
        currentStep = 0;
}

void StepSequencer::tick (const TickInputs& inputs) noexcept
{
    if (! enabled)
    {
        value = 0.0f;
        return;
    }

    const auto beats = noteLengthFor (syncedNoteValue);
    // Index 1 is 0.25 beats, so 120 bpm gives 8 steps per second.
    const auto stepsPerSecond = inputs.beatsPerSecond() / beats;
    auto step = juce::jlimit (0, stepCount - 1, currentStep.load());

    if (inputs.followsTransport (transportSync))
    {
        const auto position = inputs.ppq / beats;
        // With ppq 3.3 and 0.25 beats, the position is 13.2 steps, so step 13 of 16 plays with a
        // phase of 0.2.
        step = juce::jlimit (0, stepCount - 1, (int) std::fmod (position, (double) stepCount));
        stepPhase = (float) (position - std::trunc (position));
    }
    else
    {
        auto newPhase = stepPhase.load() + (float) stepsPerSecond * inputs.dt;
        if (newPhase >= 1.0f)
        {
            // A long tick can pass several steps; `floor` counts them all.
            const auto passed = std::floor (newPhase);
            newPhase -= passed;
            step = (int) std::fmod (step + (double) passed, (double) stepCount);
        }
        stepPhase = newPhase;
    }
    currentStep = step;

    const auto target = stepValues[(size_t) step];
    targetValue = target;

    if (glide > 0.001f)
    {
        const auto ticks = juce::jmax (
            0.001f, 30.0f * glide * (1.0f / juce::jmax ((float) stepsPerSecond, 0.001f)));
        // After `ticks` ticks the output is about 95% of the way to the target, since e^-3 is
        // about 0.05. For example, glide 0.2 at 8 steps per second gives ticks = 0.75 and c ≈
        // 0.018.
        const auto c = std::exp (-3.0f / ticks);
        value = c * value.load() + (1.0f - c) * target;
    }
    else
    {
        value = target;
    }
}

} // namespace Ovlo
