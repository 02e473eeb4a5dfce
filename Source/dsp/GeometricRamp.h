#pragma once

#include <cmath>

namespace Ovlo
{
/** A ramp that glides by a constant factor per sample, with the arithmetic of
    juce::SmoothedValue<float, Multiplicative> (the same values, bit for bit), except that the
    factor for a skip of n samples is kept: a band's frequency ramp is skipped by the same eight
    samples again and again, and a double-precision power per skip was a tenth of a moving EQ's
    work. The value must never be 0. */
class GeometricRamp
{
public:
    explicit GeometricRamp (float initialValue) noexcept
        : currentValue (initialValue)
        , target (initialValue)
    {
    }

    /** The ramp length in samples for later targets; lands on the target at once. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float newValue) noexcept
    {
        target = currentValue = newValue;
        countdown = 0;
    }

    void setTargetValue (float newValue) noexcept
    {
        if (newValue == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;
        step = std::exp ((std::log (std::abs (target)) - std::log (std::abs (currentValue)))
                         / (float) countdown);
        skipLength = 0;
    }

    /** Advances by numSamples and returns the new current value. */
    float skip (int numSamples) noexcept
    {
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }

        if (numSamples != skipLength)
        {
            skipLength = numSamples;
            skipFactor = (float) std::pow ((double) step, (double) numSamples);
        }

        currentValue *= skipFactor;
        countdown -= numSamples;
        return currentValue;
    }

    [[nodiscard]] bool isSmoothing() const noexcept { return countdown > 0; }
    [[nodiscard]] float getCurrentValue() const noexcept { return currentValue; }
    [[nodiscard]] float getTargetValue() const noexcept { return target; }

private:
    float currentValue, target;
    float step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
    int skipLength = 0; // 0: skipFactor is not computed for this step
    float skipFactor = 1.0f;
};
} // namespace Ovlo
