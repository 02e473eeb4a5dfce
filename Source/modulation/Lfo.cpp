/*
 * Runs an LFO at control rate. The configuration is clamped into the runner. Each tick works out
 * cycles per second from the rate mode, advances the phase either from the transport position or
 * by accumulating the tick's elapsed time, and shapes the offset phase into an output from -1 to
 * 1.
 */
#include "modulation/Lfo.h"

#include "modulation/NoteLength.h"

#include <juce_core/juce_core.h>

namespace Ovlo
{
void LFO::applyConfig (const ModulatorConfig& config) noexcept
{
    rate = juce::jlimit (0.01f, 20.0f, config.rate);
    waveform = config.waveform;
    enabled = config.enabled;
    rateMode = config.rateMode;
    syncedNoteValue = clampNoteIndex (config.syncedNoteValue);
    barCount = juce::jlimit (1, 32, config.barCount);
    transportSync = config.transportSync;
    phaseOffset = juce::jlimit (0.0f, 1.0f, config.phaseOffset);
}

double LFO::cyclesPerSecond (const TickInputs& inputs) const noexcept
{
    switch (rateMode)
    {
        case 1:
            // At 120 bpm there are 2 beats per second, so a one-beat note gives 2 cycles per
            // second.
            return inputs.beatsPerSecond() / noteLengthFor (syncedNoteValue);
        case 2:
            // Bar mode counts 4 beats per bar. Two bars at 120 bpm give 2 / 8 = 0.25 cycles per
            // second.
            return inputs.beatsPerSecond() / (barCount * 4.0);
        default:
            return rate;
    }
}

void LFO::tick (const TickInputs& inputs) noexcept
{
    if (! enabled)
    {
        value = 0.0f;
        return;
    }

    const auto cycles = cyclesPerSecond (inputs);
    float newPhase;
    if (inputs.followsTransport (transportSync))
    {
        // Following the transport, the phase comes from absolute song time, so relocating the
        // playhead moves the phase at once.
        const auto position = inputs.seconds() * cycles;
        newPhase = (float) (position - std::trunc (position));
    }
    else
    {
        // Running free, the phase accumulates; subtracting the floor wraps it even when a tick
        // spans several cycles.
        newPhase = phase.load() + (float) cycles * inputs.dt;
        if (newPhase >= 1.0f)
            newPhase -= std::floor (newPhase);
    }
    phase = newPhase;

    // The offset changes only the output; the stored phase stays unshifted.
    const auto shifted = newPhase + phaseOffset;
    value = shape (waveform, shifted - std::trunc (shifted));
}

float LFO::shape (int waveformIndex, float x) noexcept
{
    switch (waveformIndex)
    {
        case 0:
            return std::sin (juce::MathConstants<float>::twoPi * x);
        case 1:
            if (x < 0.25f)
                return 4.0f * x;
            if (x < 0.75f)
                return 1.0f - 4.0f * (x - 0.25f);
            return 4.0f * (x - 0.75f) - 1.0f;
        case 2:
            return x < 0.5f ? 1.0f : -1.0f;
        case 3:
            return 2.0f * x - 1.0f;
        default:
            return 0.0f;
    }
}

} // namespace Ovlo
