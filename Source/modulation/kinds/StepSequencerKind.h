/*
 * Describes the step sequencer as a modulator kind: its settings go through the fields table under
 * "stepSequencers", and the step values are written and read as a separate "stepValues" list.
 * carryOver moves the output, glide target, step position and phase into a replacement runner, and
 * readout reports from the running one.
 */
#pragma once

#include "modulation/ModulationState.h"
#include "modulation/StepSequencer.h"

#include <array>

namespace Ovlo
{
struct StepSequencerReadout
{
    float value = 0.0f;
    int currentStep = 0;
    float stepPhase = 0.0f;
};

/** How the engine, the saved state and the page's list treat a step sequencer. */
struct StepSequencerKind : ModulatorKindBase<StepSequencerConfig, StepSequencer,
                                             StepSequencerReadout, ModulatorKind::stepSequencer>
{
    static constexpr const char* stateKey = "stepSequencers";

    static constexpr std::array fields {
        field ("id", &Config::id),
        field ("stepCount", &Config::stepCount),
        field ("glide", &Config::glide),
        field ("syncedNoteValue", &Config::syncedNoteValue),
        field ("transportSync", &Config::transportSync),
        field ("enabled", &Config::enabled),
    };

    static void writeContent (const Config& config, juce::DynamicObject& object)
    {
        juce::Array<juce::var> values;
        // Only the first storedStepCount() values are written, each widened to double.
        for (int i = 0; i < config.storedStepCount(); ++i)
            values.add ((double) config.stepValues[(size_t) i]);
        object.setProperty ("stepValues", values);
    }

    static void readContent (const juce::var& object, Config& config)
    {
        // Steps missing from the list read 0.5; a list longer than maxSequencerSteps is cut, and a
        // missing or non-array member leaves every step at 0.5.
        config.stepValues.fill (0.5f);
        if (const auto* values = object["stepValues"].getArray())
            for (int i = 0; i < juce::jmin (values->size(), maxSequencerSteps); ++i)
                config.stepValues[(size_t) i] = ModulationState::toFloat (values->getReference (i));
    }

    static float output (const Runner& runner) noexcept
    {
        return runner.enabled ? runner.value.load() : 0.0f;
    }

    static void carryOver (const Runner& before, Runner& after, bool) noexcept
    {
        after.value = before.value.load();
        after.targetValue = before.targetValue.load();
        after.stepPhase = before.stepPhase.load();
        const auto step = before.currentStep.load();
        // The step is kept only if it exists in the new runner: step 6 with a new stepCount of 4
        // becomes 0.
        after.currentStep = step < after.stepCount ? step : 0;
    }

    static Readout readout (const Runner& running, const Runner&)
    {
        return { output (running), running.currentStep, running.stepPhase };
    }
};

} // namespace Ovlo
