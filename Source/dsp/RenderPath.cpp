/*
 * Carries each host block through the plug-in's processing, splitting it into pieces no longer
 * than the prepared block. Each piece first has non-finite input silenced, then is either played
 * as input delayed by the reported latency (bypassed), processed, or crossfaded between the two
 * while processedAmount ramps. Processing applies input gain, the EQ (with an optional dry copy
 * riding its oversampler), solo, the high-pass and low-pass output filters, the soft limiter,
 * output gain and finally the dry mix or delta. inputHistory is updated on every piece, so bypass
 * always has the latest input to delay, and a non-finite output clears every filter state.
 */
#include "dsp/RenderPath.h"

#include "dsp/SoftLimiter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Ovlo
{
namespace
{
/** True when a sample is infinite or NaN: its exponent bits are all set. Integer work, so that
    the compiler vectorises the scan without reassociating float arithmetic. */
bool hasNonFiniteSample (const float* data, int numSamples) noexcept
{
    std::uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        // An OR rather than an early return keeps the loop free of branches.
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}

/** Replaces non-finite samples with silence, so that one bad sample cannot latch a filter. */
void replaceNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];
        // The cheap scan first; only a channel that holds a bad sample pays for the per-sample
        // check.
        if (! hasNonFiniteSample (data, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

RenderPath::RenderPath (SpectrumTap& tapToFeed)
    : tap (tapToFeed)
{
}

float RenderPath::decibelsToGain (float decibels) noexcept
{
    // For example, -6 dB gives about 0.501; -100 dB and below give exact silence.
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

void RenderPath::prepare (const juce::dsp::ProcessSpec& spec, const RenderSettings& settings)
{
    // Zero here means not prepared; process then leaves the buffer untouched.
    preparedBlockSize = (int) spec.maximumBlockSize;
    preparedChannels = (int) spec.numChannels;

    eq.prepare (spec);
    solo.prepare (spec.sampleRate);

    highpassFilter.setTargetFrequency (settings.highpassFrequency);
    lowpassFilter.setTargetFrequency (settings.lowpassFrequency);
    highpassFilter.prepare (spec);
    lowpassFilter.prepare (spec);

    dryBuffer.setSize (preparedChannels, preparedBlockSize);
    bypassBuffer.setSize (preparedChannels, preparedBlockSize);

    // Gain and mix ramps last 50 ms: at 48000 Hz, floor (2400) = 2400 samples.
    const auto rampLength = (int) std::floor (0.05 * spec.sampleRate);
    inputGainSmoothed.reset (rampLength);
    outputGainSmoothed.reset (rampLength);
    mixSmoothed.reset (rampLength);
    // Current and target both set, so the first block starts at the settings without gliding.
    inputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (settings.inputGainDb));
    outputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (settings.outputGainDb));
    mixSmoothed.setCurrentAndTargetValue (settings.mixPercent / 100.0f);
    processedAmount.reset ((int) std::ceil (bypassFadeSeconds * spec.sampleRate));

    reset();
}

void RenderPath::reset() noexcept
{
    clearFilterStates();
    // Disarmed, the next piece jumps processedAmount straight to its target instead of fading.
    bypassFadeArmed = false;
    wasFullyBypassed = false;

    // After a reset, a bypassed block delays silence rather than old input.
    for (auto& history : inputHistory)
        history.fill (0.0f);
}

int RenderPath::setOversamplingChoice (int choice) noexcept
{
    eq.setOversamplingChoice (choice);
    // The latency is returned because the oversampling choice changes it.
    return getLatencySamples();
}

float RenderPath::getOversamplingLatency() const noexcept
{
    return eq.getLatencySamples (eq.getOversamplingChoice());
}

void RenderPath::process (juce::AudioBuffer<float>& buffer, int numInputChannels,
                          int numOutputChannels, const RenderSettings& settings) noexcept
{
    if (preparedBlockSize == 0)
        return;

    // Output channels that have no input start silent.
    for (auto ch = numInputChannels; ch < numOutputChannels; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxBufferChannels);
    // For example, a 4-channel buffer with 2 outputs and 2 prepared channels processes 2 channels.
    const auto numOutputs = juce::jmin (numOutputChannels, numChannels, preparedChannels);

    // Every scratch buffer is sized for the prepared block; longer blocks go in pieces.
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        std::array<float*, maxBufferChannels> channels {};
        for (int ch = 0; ch < numChannels; ++ch)
            channels[(size_t) ch] = buffer.getWritePointer (ch, start);

        // The last piece takes what is left: 1000 samples with a prepared size of 512 run as 512
        // then 488.
        processPiece (channels.data(), numChannels, numOutputs,
                      juce::jmin (preparedBlockSize, buffer.getNumSamples() - start), settings);
    }
}

void RenderPath::processPiece (float* const* channels, int numChannels, int numOutputs,
                               int numSamples, const RenderSettings& settings) noexcept
{
    // Targets are read once per piece; the ramps then glide towards them per sample.
    inputGainSmoothed.setTargetValue (inputGainTarget);
    outputGainSmoothed.setTargetValue (outputGainTarget);
    mixSmoothed.setTargetValue (mixTarget);
    highpassFilter.setTargetFrequency (highpassFrequencyTarget);
    lowpassFilter.setTargetFrequency (lowpassFrequencyTarget);

    // Before any filter sees the piece, so no state picks up a bad sample.
    replaceNonFiniteSamples (channels, numChannels, numSamples);

    const auto processedTarget = settings.bypass ? 0.0f : 1.0f;
    // The first piece after a reset jumps to the bypass state; later changes fade.
    if (bypassFadeArmed)
        processedAmount.setTargetValue (processedTarget);
    else
        processedAmount.setCurrentAndTargetValue (processedTarget);
    bypassFadeArmed = true;

    // Three cases: mid-fade, fully bypassed, fully processed.
    if (processedAmount.isSmoothing())
    {
        crossfadeWithBypass (channels, numOutputs, numSamples, settings);
    }
    else if (processedAmount.getCurrentValue() == 0.0f)
    {
        // Hosts compensate the reported latency whether or not the plug-in is bypassed.
        delayByLatency (channels, numOutputs, numSamples, getLatencySamples());
        // Remembered so that the next fade clears the filters before they run again.
        wasFullyBypassed = true;
        return;
    }
    else
    {
        // A zero delay still records the piece into inputHistory.
        delayByLatency (channels, numOutputs, numSamples, 0);
        processActive (channels, numOutputs, numSamples, settings);
    }

    // The tap sees channel 0 as played: processed or crossfaded, never the bypassed pass-through.
    if (numOutputs > 0)
        tap.pushOutput (channels[0], numSamples);
}

// Both signals play during the fade: the delayed input from a copy, the processed one in place.
void RenderPath::crossfadeWithBypass (float* const* channels, int numOutputs, int numSamples,
                                      const RenderSettings& settings) noexcept
{
    // Copied before processing, which overwrites channels in place.
    for (int ch = 0; ch < numOutputs; ++ch)
        bypassBuffer.copyFrom (ch, 0, channels[ch], numSamples);

    delayByLatency (bypassBuffer.getArrayOfWritePointers(), numOutputs, numSamples,
                    getLatencySamples());

    // Filters that rested while bypassed hold a moment long gone; they start from silence, which
    // the fade hides, rather than replay it.
    if (wasFullyBypassed)
        clearFilterStates();

    processActive (channels, numOutputs, numSamples, settings);

    for (int i = 0; i < numSamples; ++i)
    {
        // One fade value per sample, shared by every channel.
        const auto amount = processedAmount.getNextValue();
        for (int ch = 0; ch < numOutputs; ++ch)
            channels[ch][i] =
                amount * channels[ch][i] + (1.0f - amount) * bypassBuffer.getSample (ch, i);
    }
}

void RenderPath::processActive (float* const* channels, int numOutputs, int numSamples,
                                const RenderSettings& settings) noexcept
{
    wasFullyBypassed = false;
    // The dry copy is made only for delta or a mix below 99.9%, so mixSmoothed advances only then.
    const auto useDryPath = settings.delta || settings.mixPercent / 100.0f < 0.999f;
    if (useDryPath)
        for (int ch = 0; ch < numOutputs; ++ch)
            dryBuffer.copyFrom (ch, 0, channels[ch], numSamples);

    // The dry copy was taken before the input gain, so the dry signal carries neither gain.
    applyRamp (inputGainSmoothed, channels, numOutputs, numSamples);
    if (numOutputs > 0)
        tap.pushInput (channels[0], numSamples);

    // The dry copy rides through the EQ's oversampler, so that both paths have the same delay.
    eq.process (channels, numOutputs, numSamples,
                useDryPath ? dryBuffer.getArrayOfWritePointers() : nullptr);
    // Solo runs on the EQ's output at the base rate.
    solo.process (channels, numOutputs, numSamples);

    highpassFilter.process (channels, numOutputs, numSamples, settings.highpassSlope,
                            settings.highpassEnabled);
    lowpassFilter.process (channels, numOutputs, numSamples, settings.lowpassSlope,
                           settings.lowpassEnabled);

    const auto peak = SoftLimiter::process (channels, numOutputs, numSamples);
    // True when any output channel's peak passed the limiter threshold; false with no outputs.
    limiting.store (numOutputs > 0 && peak > SoftLimiter::threshold, std::memory_order_relaxed);

    // After the limiter, so output gain does not change what it limits.
    applyRamp (outputGainSmoothed, channels, numOutputs, numSamples);

    if (useDryPath)
        applyDryPath (channels, numOutputs, numSamples, settings.delta);

    silenceNonFiniteOutput (channels, numOutputs, numSamples);
}

void RenderPath::applyRamp (juce::SmoothedValue<float>& ramp, float* const* channels,
                            int numChannels, int numSamples) noexcept
{
    // A still ramp costs one vector multiply per channel, and none at unity gain.
    if (! ramp.isSmoothing())
    {
        const auto gain = ramp.getCurrentValue();
        if (gain != 1.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (channels[ch], gain, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // One gain per sample, shared by every channel.
        const auto gain = ramp.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}

void RenderPath::applyDryPath (float* const* channels, int numChannels, int numSamples,
                               bool delta) noexcept
{
    if (delta)
    {
        // The processed signal is scaled to the dry signal's level before the difference, so
        // delta plays what the EQ changes, not how much louder it made the block.
        double wetSquares = 0.0, drySquares = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* delayed = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                wetSquares += (double) channels[ch][i] * (double) channels[ch][i];
                drySquares += (double) delayed[i] * (double) delayed[i];
            }
        }
        // At least 1, so an empty piece does not divide by zero.
        const auto count = (double) juce::jmax (1, numChannels * numSamples);
        const auto rmsWet = std::sqrt (wetSquares / count);
        const auto rmsDry = std::sqrt (drySquares / count);
        // For example, rmsWet 0.2 and rmsDry 0.1 give a levelMatch of 0.5; a near-silent wet
        // signal is left unscaled.
        const auto levelMatch = (float) (rmsWet > 1.0e-8 ? rmsDry / rmsWet : 1.0);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* delayed = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = levelMatch * channels[ch][i] - delayed[i];
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // The mix glides per sample, shared by every channel.
        const auto wetAmount = mixSmoothed.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] =
                dryBuffer.getSample (ch, i) * (1.0f - wetAmount) + channels[ch][i] * wetAmount;
    }
}

// Every block passes through here, so inputHistory always holds the latest input; a bypassed
// block then plays `delay` samples of it before its own.
void RenderPath::delayByLatency (float* const* channels, int numChannels, int numSamples,
                                 int delay) noexcept
{
    // Longer delays are held to historyLength, the most the history can supply.
    delay = juce::jlimit (0, historyLength, delay);

    for (int ch = 0; ch < juce::jmin (numChannels, maxBufferChannels); ++ch)
    {
        auto* data = channels[ch];
        auto& history = inputHistory[(size_t) ch];

        std::array<float, historyLength> before;
        // The old history is copied only when a delay will read it.
        if (delay > 0)
            before = history;

        // The history after this block: the last historyLength samples of history + block.
        if (numSamples >= historyLength)
        {
            std::memcpy (history.data(), data + numSamples - historyLength, sizeof (history));
        }
        else
        {
            // For example, with historyLength 8 and a 3-sample piece, the newest 5 samples of
            // history move to the front and the 3 new ones follow.
            const auto kept = (size_t) (historyLength - numSamples);
            std::memmove (history.data(), history.data() + numSamples, kept * sizeof (float));
            std::memcpy (history.data() + kept, data, (size_t) numSamples * sizeof (float));
        }

        if (delay > 0)
            for (int i = numSamples; --i >= 0;)
                data[i] =
                    i >= delay ? data[i - delay] : before[(size_t) (historyLength - delay + i)];
    }
}

void RenderPath::silenceNonFiniteOutput (float* const* channels, int numChannels,
                                         int numSamples) noexcept
{
    // The scan stops after the first channel that has a non-finite sample.
    auto found = false;
    for (int ch = 0; ch < numChannels; ++ch)
        found = found || hasNonFiniteSample (channels[ch], numSamples);

    if (! found)
        return;

    // Finite input can still overflow on the way (a huge burst through the oversampler's
    // filters): the block is silenced where it broke and no state keeps the overflow.
    replaceNonFiniteSamples (channels, numChannels, numSamples);
    // Every filter restarts from silence, so the next block does not inherit the overflow.
    clearFilterStates();
}

void RenderPath::clearFilterStates() noexcept
{
    eq.reset();
    solo.reset();
    highpassFilter.reset();
    lowpassFilter.reset();
}

} // namespace Ovlo
