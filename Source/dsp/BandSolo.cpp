/*
 * Band solo on the audio thread: the band's type picks a region, the region is designed as a
 * cookbook biquad, and that biquad's output is crossfaded with the dry signal. listen and stop
 * only store atomics, which process reads once per block. When the wanted type differs from the
 * playing one, the fade target drops to 0; only after the solo is fully silent does the next block
 * restart on the new type from a cleared state. Frequency and Q glide, and they are redesigned at
 * most once every designInterval samples.
 */
#include "dsp/BandSolo.h"

#include <algorithm>
#include <cmath>

namespace Ovlo
{
SoloRegion soloRegionFor (dsp::FilterType type) noexcept
{
    switch (type)
    {
        case dsp::FilterType::lowShelf:
        case dsp::FilterType::lowCut:
            return { SoloRegion::Shape::lowPass, false };
        case dsp::FilterType::highShelf:
        case dsp::FilterType::highCut:
            return { SoloRegion::Shape::highPass, false };
        // Bells and notches fall through to the band-pass that uses the point's Q.
        case dsp::FilterType::bell:
        case dsp::FilterType::notch:
            break;
    }
    return { SoloRegion::Shape::bandPass, true };
}

BiquadCoefficients designSoloRegion (SoloRegion region, float freq, float q,
                                     double sampleRate) noexcept
{
    const auto finiteFreq = std::isfinite (freq) ? freq : 1000.0f;
    // Clamped to at least 20 Hz, then to at most 0.49 x sampleRate, then to at least 2 Hz, so a
    // sample rate below about 41 Hz still gets a positive frequency.
    const auto f =
        std::max (std::min (std::max (finiteFreq, 20.0f), (float) (0.49 * sampleRate)), 2.0f);
    const auto pointQ = std::clamp (std::isfinite (q) ? q : 1.0f, 0.1f, 40.0f);
    // Shelves and cuts use Q = 1/sqrt(2), a Butterworth edge.
    const auto regionQ = region.usesPointQ ? pointQ : juce::MathConstants<float>::sqrt2 / 2.0f;

    const auto w = (float) (2.0 * M_PI * (double) f / sampleRate);
    const auto s = std::sin (w), c = std::cos (w);
    // Example: f = 1000 Hz, sampleRate 48000, Q 1 gives w ≈ 0.1309 and alpha ≈ 0.0653.
    const auto alpha = s / (2.0f * regionQ);
    const auto a0 = 1.0f + alpha;

    BiquadCoefficients result;
    result.a1 = (-2.0f * c) / a0;
    result.a2 = (1.0f - alpha) / a0;

    switch (region.shape)
    {
        case SoloRegion::Shape::bandPass:
            // Scaling by alpha rather than sin(w)/2 keeps the peak gain at the centre at exactly
            // 1.
            result.b0 = alpha / a0;
            result.b1 = 0.0f;
            result.b2 = -alpha / a0;
            break;
        case SoloRegion::Shape::lowPass:
            result.b0 = ((1.0f - c) / 2.0f) / a0;
            result.b1 = (1.0f - c) / a0;
            result.b2 = result.b0;
            break;
        case SoloRegion::Shape::highPass:
            result.b0 = ((1.0f + c) / 2.0f) / a0;
            result.b1 = -(1.0f + c) / a0;
            result.b2 = result.b0;
            break;
    }
    return result;
}

void BandSolo::prepare (double newSampleRate)
{
    // A non-positive rate falls back to 44100 so the ramp lengths stay positive.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // At 48000 Hz the glides take 2400 samples and the fade takes ceil(960) = 960 samples.
    freq.reset ((int) std::floor (glideSeconds * sampleRate));
    q.reset ((int) std::floor (glideSeconds * sampleRate));
    amount.reset ((int) std::ceil (fadeSeconds * sampleRate));
    amount.setCurrentAndTargetValue (0.0f);
    reset();
}

void BandSolo::reset() noexcept
{
    s1.fill (0.0f);
    s2.fill (0.0f);
}

void BandSolo::listen (float newFreq, float newQ, dsp::FilterType type) noexcept
{
    wantedFreq.store (std::isfinite (newFreq) ? newFreq : 1000.0f);
    wantedQ.store (std::isfinite (newQ) ? newQ : 1.0f);
    wantedType.store ((int) type);
    wanted.store (true);
}

// A solo that begins (or changes type) after fading out completely starts on its band at once
// and from a clear state: nothing of it is heard yet.
void BandSolo::startFromSilence (dsp::FilterType type, float newFreq, float newQ) noexcept
{
    playingType = type;
    freq.setCurrentAndTargetValue (std::max (newFreq, 1.0f));
    q.setCurrentAndTargetValue (newQ);
    // Zero never equals a current frequency, which is at least 1 Hz, so the first stretch always
    // redesigns.
    designedFreq = designedQ = 0.0f;
    reset();
}

void BandSolo::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto isWanted = wanted.load();
    const auto type = (dsp::FilterType) wantedType.load();
    const auto targetFreq = std::max (wantedFreq.load(), 1.0f);
    const auto targetQ = wantedQ.load();

    if (! isAudible())
    {
        // Fully faded and not wanted: return before touching the samples, so the signal passes bit
        // for bit.
        if (! isWanted)
            return;

        startFromSilence (type, targetFreq, targetQ);
    }

    const auto sameRegion = type == playingType;
    // On a type change, frequency and Q keep their old targets so the fading band stays where it
    // was heard.
    amount.setTargetValue (isWanted && sameRegion ? 1.0f : 0.0f);
    if (sameRegion)
    {
        freq.setTargetValue (targetFreq);
        q.setTargetValue (targetQ);
    }

    numChannels = std::min (numChannels, maxChannels);
    // Example: 512 samples run as 64 stretches of 8 samples each.
    for (int start = 0; start < numSamples; start += designInterval)
    {
        const auto length = std::min (designInterval, numSamples - start);
        // An exact comparison: once a glide ends, the values stop changing and no further design
        // happens.
        if (freq.getCurrentValue() != designedFreq || q.getCurrentValue() != designedQ)
        {
            designedFreq = freq.getCurrentValue();
            designedQ = q.getCurrentValue();
            coefficients =
                designSoloRegion (soloRegionFor (playingType), designedFreq, designedQ, sampleRate);
        }
        runStretch (channels, numChannels, start, length);
        freq.skip (length);
        q.skip (length);
    }
}

void BandSolo::runStretch (float* const* channels, int numChannels, int start, int length) noexcept
{
    const auto c = coefficients;
    for (int i = start; i < start + length; ++i)
    {
        // A single fade value per sample, shared by all channels.
        const auto wet = amount.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& state1 = s1[(size_t) ch];
            auto& state2 = s2[(size_t) ch];
            const auto x = channels[ch][i];
            const auto y = c.b0 * x + state1;
            state1 = c.b1 * x - c.a1 * y + state2;
            state2 = c.b2 * x - c.a2 * y;
            // Transposed direct form II output y blended with the input: wet 0 gives x and wet 1
            // gives y.
            channels[ch][i] = x + wet * (y - x);
        }
    }
}

} // namespace Ovlo
