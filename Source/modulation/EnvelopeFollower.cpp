/*
 * Turns blocks of audio into a smoothed level from 0 to 1 for the modulation system. `prepare`
 * must run before `process`: it sizes the RMS ring and the mono work buffer and clears every
 * running value. `applyConfig` clamps new settings and recomputes coefficients but keeps the
 * running level, ring and filter history. `process` mixes the channels to mono in pieces no longer
 * than the prepared buffer, optionally pre-filters, measures peak or windowed RMS, then takes one
 * attack or release step for the whole block. `continueFrom` moves running state out of the
 * follower this one replaces.
 */
#include "modulation/EnvelopeFollower.h"

namespace Ovlo
{
// One-pole coefficient exp(-1/n), where n is the time constant in samples, floored at 1 sample.
// For example, 10 ms at 48000 Hz gives n = 480 and a coefficient of about 0.99792.
float EnvelopeFollower::coefficientFor (float ms, double rate) noexcept
{
    return (float) std::exp (-1.0 / juce::jmax (1.0, ms / 1000.0 * rate));
}

void EnvelopeFollower::applyConfig (const EnvelopeFollowerConfig& config) noexcept
{
    attackMs = juce::jlimit (0.1f, 500.0f, config.attackMs);
    releaseMs = juce::jlimit (1.0f, 2000.0f, config.releaseMs);
    sensitivity = juce::jlimit (0.0f, 2.0f, config.sensitivity);
    attackCoeff = coefficientFor (attackMs, sampleRate);
    releaseCoeff = coefficientFor (releaseMs, sampleRate);
    enabled = config.enabled;
    detectionMode = config.detectionMode;
    audioSource = config.audioSource;
    filterEnabled = config.filterEnabled;
    filterType = config.filterType;
    filterFrequency = juce::jlimit (20.0f, 20000.0f, config.filterFrequency);
    updateFilterCoefficients();
    smoothedFilterFrequency.setTargetValue (filterFrequency);
}

void EnvelopeFollower::prepare (double newSampleRate, int blockSize)
{
    // A zero, negative or non-finite rate falls back to 44100 so the coefficients and the window
    // size stay finite.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    attackCoeff = coefficientFor (attackMs, sampleRate);
    releaseCoeff = coefficientFor (releaseMs, sampleRate);

    // The RMS window is 10 ms, so 480 samples at 48000 Hz. Rates below 200 Hz give 0 or 1 and are
    // forced to a window of one sample.
    rmsWindowSize = (int) (0.01 * sampleRate);
    if (rmsWindowSize < 2)
        rmsWindowSize = 1;
    rmsBuffer.assign ((size_t) rmsWindowSize, 0.0f);

    // The cutoff glides over 50 ms on a multiplicative ramp. Right after prepare it sits at the
    // target with no glide.
    smoothedFilterFrequency.reset (sampleRate, 0.05);
    smoothedFilterFrequency.setCurrentAndTargetValue (filterFrequency);

    // The buffer holds at least one sample, so a block size of 0 still leaves room to analyse in
    // pieces.
    monoBuffer.assign ((size_t) juce::jmax (1, blockSize), 0.0f);
    updateFilterCoefficients();

    envelope = 0.0f;
    currentValue = 0.0f;
    rmsIndex = 0;
    rmsSum = 0.0f;
    filter.reset();
}

float EnvelopeFollower::cutoffLimit (float frequency) const noexcept
{
    // Holds the cutoff between 20 Hz and 0.49 of the sample rate, which keeps it below Nyquist. At
    // 44100 Hz the ceiling is 21609 Hz.
    return frequency < 20.0f ? 20.0f : juce::jmin (frequency, (float) (0.49 * sampleRate));
}

void EnvelopeFollower::updateFilterCoefficients() noexcept
{
    // The first argument is true only for filterType 0, which selects high-pass.
    filter.setCoefficients (filterType == 0, cutoffLimit (filterFrequency), sampleRate);
}

void EnvelopeFollower::decay() noexcept
{
    // Applied once per call, not per sample, so an idle follower loses 1% of its level on each
    // block.
    envelope *= 0.99f;
    currentValue = envelope;
}

void EnvelopeFollower::process (const float* const* channels, int numChannels,
                                int numSamples) noexcept
{
    // When disabled, unprepared or given no input, the follower fades out instead of dropping to
    // zero at once.
    if (numSamples <= 0 || ! enabled || numChannels <= 0 || monoBuffer.empty() || rmsBuffer.empty())
    {
        decay();
        return;
    }

    if (filterEnabled)
    {
        // The glide advances by the whole block, and the coefficients are set once for the block
        // at the cutoff it reaches.
        smoothedFilterFrequency.skip (numSamples);
        filter.setCoefficients (
            filterType == 0, cutoffLimit (smoothedFilterFrequency.getCurrentValue()), sampleRate);
    }

    // The channels are averaged, so the same signal on two channels reads at the same level as on
    // one.
    const auto channelScale = 1.0f / (float) numChannels;
    float level = 0.0f;
    for (int start = 0; start < numSamples;)
    {
        // Each piece is at most the prepared buffer size; longer blocks take several passes with
        // the same result.
        const auto length = juce::jmin (numSamples - start, (int) monoBuffer.size());
        auto* mono = monoBuffer.data();
        juce::FloatVectorOperations::copyWithMultiply (mono, channels[0] + start, channelScale,
                                                       length);
        for (int ch = 1; ch < numChannels; ++ch)
            juce::FloatVectorOperations::addWithMultiply (mono, channels[ch] + start, channelScale,
                                                          length);

        if (filterEnabled)
            filter.process (mono, length);

        if (detectionMode == 0)
        {
            // Peak is the largest magnitude in the piece times sensitivity. The block level keeps
            // the maximum over all pieces.
            const auto range = juce::FloatVectorOperations::findMinAndMax (mono, length);
            level =
                juce::jmax (level, sensitivity * juce::jmax (-range.getStart(), range.getEnd()));
        }
        else
        {
            // The RMS window slides across block boundaries. The block level is the highest
            // windowed RMS seen at any sample of the block.
            for (int i = 0; i < length; ++i)
            {
                const auto scaled = std::abs (mono[i]) * sensitivity;
                const auto squared = scaled * scaled;
                rmsSum = rmsSum - rmsBuffer[(size_t) rmsIndex] + squared;
                rmsBuffer[(size_t) rmsIndex] = squared;
                if (++rmsIndex == rmsWindowSize)
                {
                    // Re-add the ring once per window so rounding never accumulates in the sum.
                    rmsIndex = 0;
                    rmsSum = 0.0f;
                    for (const auto sample : rmsBuffer)
                        rmsSum += sample;
                }
                // A non-finite sum empties the ring so a single bad sample cannot poison every
                // later window.
                if (! std::isfinite (rmsSum))
                {
                    std::fill (rmsBuffer.begin(), rmsBuffer.end(), 0.0f);
                    rmsSum = 0.0f;
                }
                level = juce::jmax (level,
                                    std::sqrt (juce::jmax (rmsSum / (float) rmsWindowSize, 0.0f)));
            }
        }
        start += length;
    }

    // NaN input counts as silence; infinity as full scale.
    level = level >= 0.0f ? juce::jmin (level, 1.0f) : 0.0f;
    // Rising input uses the attack coefficient and falling input uses release.
    const auto coeff = level > envelope ? attackCoeff : releaseCoeff;
    // Raising the coefficient to the block length applies n per-sample steps at once. For example,
    // 0.99792 to the power 480 is about 0.368, so a 10 ms block closes about 63% of the gap.
    const auto blockCoeff = std::pow (coeff, (float) numSamples);
    envelope = blockCoeff * envelope + (1.0f - blockCoeff) * level;
    if (! std::isfinite (envelope))
        envelope = 0.0f;
    currentValue = envelope;
}

void EnvelopeFollower::continueFrom (EnvelopeFollower& previous) noexcept
{
    // If the rate or window size differ, the freshly prepared state is kept instead.
    if (previous.sampleRate != sampleRate || previous.rmsBuffer.size() != rmsBuffer.size())
        return;

    envelope = previous.envelope;
    currentValue = previous.currentValue.load();
    // Swapping avoids allocation; previous is left holding this follower's unused ring.
    std::swap (rmsBuffer, previous.rmsBuffer);
    rmsIndex = previous.rmsIndex;
    rmsSum = previous.rmsSum;
    filter = previous.filter;
    // Filter history comes from previous, but the coefficients follow this follower's own type and
    // frequency.
    updateFilterCoefficients();
    // The glide position carries over, and only its target moves to the new frequency.
    smoothedFilterFrequency = previous.smoothedFilterFrequency;
    smoothedFilterFrequency.setTargetValue (filterFrequency);
}

} // namespace Ovlo
