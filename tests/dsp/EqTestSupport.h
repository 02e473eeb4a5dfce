/*
 * Shared helpers for the EQ tests: building BandValues, running an EQ in blocks, measuring a
 * tone's amplitude and phase, and comparing buffers. ReferenceEq is a straightforward model of the
 * EQ without oversampling and must be prepared before use. update sets each band's targets,
 * jumping or ramping over 0.05 s worth of steps. process renders into a buffer: when nothing moves
 * it designs every band once, otherwise it advances all ramps in 8-sample sub-blocks and redesigns
 * each band that was moving before that step. Each band saturates, with its drive times
 * driveScale, before its filter.
 */
#pragma once

#include "dsp/MultiBandEQ.h"
#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

namespace Ovlo::test
{
// The defaults give an undriven band with saturation type 0 at both ends.
inline BandValues makeBand (float freq, float q, float gain, float drive = 0.0f, float blend = 0.0f,
                            int satTypeFrom = 0, int satTypeTo = 0)
{
    return { freq, q, gain, drive, blend, satTypeFrom, satTypeTo };
}

/** Runs the EQ over the buffer in blocks of blockSize samples (the last may be shorter). */
inline void processInBlocks (MultiBandEQ& eq, juce::AudioBuffer<float>& buffer, int blockSize)
{
    // For 1000 samples in blocks of 512, this gives calls of 512 and then 488.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        std::vector<float*> pointers;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            pointers.push_back (buffer.getWritePointer (ch, start));

        eq.process (pointers.data(), (int) pointers.size(), n);
    }
}

/** Amplitude of the component at freq in data[start .. start + length), by correlation. */
inline double toneAmplitude (const float* data, int start, int length, double freq,
                             double sampleRate)
{
    // Correlates with e^(-jwn) at absolute index start + i, so the phase is measured from sample 0
    // whatever the window.
    std::complex<double> sum;
    const double w = juce::MathConstants<double>::twoPi * freq / sampleRate;

    for (int i = 0; i < length; ++i)
        sum += (double) data[start + i] * std::polar (1.0, -w * (start + i));

    // For a sine of amplitude A over whole periods, |sum| is A · length / 2, so doubling and
    // dividing by length returns A.
    return 2.0 * std::abs (sum) / length;
}

/** Phase in radians of the component at freq, relative to sin (w n). */
inline double tonePhase (const float* data, int start, int length, double freq, double sampleRate)
{
    std::complex<double> sum;
    const double w = juce::MathConstants<double>::twoPi * freq / sampleRate;

    for (int i = 0; i < length; ++i)
        sum += (double) data[start + i] * std::polar (1.0, -w * (start + i));

    // arg gives the phase against a cosine; a sine of phase φ is a cosine of φ - π/2, so adding
    // π/2 returns φ. The result is not wrapped into (-π, π].
    return std::arg (sum) + juce::MathConstants<double>::halfPi;
}

/** Window length close to `seconds` that holds a whole number of periods of freq. */
inline int wholePeriods (double freq, double sampleRate, double seconds)
{
    // At 48 kHz, 441 Hz has a period of about 108.84 samples. For 0.1 s that gives 44 periods and
    // 4789 samples. Never less than one period.
    const double period = sampleRate / freq;
    return (int) std::round (std::max (1.0, std::round (seconds * sampleRate / period)) * period);
}

inline bool buffersIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                              int numChannels)
{
    // Compares a's sample count on both buffers, so b must hold at least as many samples.
    for (int ch = 0; ch < numChannels; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch),
                         sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;

    return true;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    // A negative length means up to the end of the buffer.
    const int end = length < 0 ? buffer.getNumSamples() : start + length;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

/** The EQ's algorithm without oversampling written the plain way: juce::dsp::IIR::Filter
    objects, juce::SmoothedValue ramps stepped per sub-block of 8 samples, a redesign per moving
    band and sub-block, saturation through saturateSample. Used to check the EQ's vectorised loops
    sample for sample. */
class ReferenceEq
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& band : bands)
        {
            // Ramp length of 0.05 s rounded down, e.g. 2400 steps at 48 kHz.
            const int steps = (int) std::floor (0.05 * sampleRate);
            band.freq.reset (steps);
            band.q.reset (steps);
            band.gain.reset (steps);
            band.drive.reset (steps);
            band.blend.reset (steps);

            for (auto& filter : band.filters)
            {
                // Pass-through coefficients (b0 = a0 = 1) until the first design.
                filter.coefficients = new juce::dsp::IIR::Coefficients<float> (1, 0, 0, 1, 0, 0);
                filter.reset();
            }
        }
    }

    // Only the first count bands change; numBands and driveScale are set whatever count is, and
    // bands past count keep their previous values.
    void update (const BandValues* values, int count, int newNumBands, float newDriveScale,
                 bool immediate)
    {
        numBands = newNumBands;
        driveScale = newDriveScale;

        for (int i = 0; i < count; ++i)
        {
            auto& band = bands[(size_t) i];
            const auto& v = values[i];

            if (immediate)
            {
                band.freq.setCurrentAndTargetValue (v.freq);
                band.q.setCurrentAndTargetValue (v.q);
                band.gain.setCurrentAndTargetValue (v.gain);
                band.drive.setCurrentAndTargetValue (v.drive);
                band.blend.setCurrentAndTargetValue (v.blend);
            }
            else
            {
                band.freq.setTargetValue (v.freq);
                band.q.setTargetValue (v.q);
                band.gain.setTargetValue (v.gain);
                band.drive.setTargetValue (v.drive);
                band.blend.setTargetValue (v.blend);
            }

            // Saturation types switch at once, even while the values ramp.
            band.from = v.satTypeFrom;
            band.to = v.satTypeTo;
        }
    }

    void process (juce::AudioBuffer<float>& buffer, int start, int n)
    {
        bool moving = false;

        // Any active band still ramping sends the whole block down the sub-block path.
        for (int i = 0; i < numBands; ++i)
            moving = moving || isMoving (bands[(size_t) i]);

        if (! moving)
        {
            // With nothing moving, each active band is designed once from its current values and
            // the whole range runs on it.
            for (int i = 0; i < numBands; ++i)
                design (bands[(size_t) i]);

            run (buffer, start, start + n);
            return;
        }

        // Sub-blocks of 8, with a shorter last one; n = 20 gives 8, 8 and 4.
        for (int s = start; s < start + n; s += 8)
        {
            const int length = std::min (8, start + n - s);

            for (int i = 0; i < numBands; ++i)
            {
                auto& band = bands[(size_t) i];
                // Taken before skip, so a band whose ramp ends in this sub-block still gets its
                // final design. Each design uses the values at the end of the sub-block.
                const bool wasMoving = isMoving (band);
                band.freq.skip (length);
                band.q.skip (length);
                band.gain.skip (length);
                band.drive.skip (length);
                band.blend.skip (length);

                if (wasMoving)
                    design (band);
            }

            run (buffer, s, s + length);
        }
    }

private:
    struct Band
    {
        // Frequency ramps multiplicatively, the other values linearly.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> freq { 1000.0f };
        juce::SmoothedValue<float> q { 1.0f }, gain { 0.0f }, drive { 0.0f }, blend { 0.0f };
        int from = 0, to = 0;
        // One filter per channel.
        juce::dsp::IIR::Filter<float> filters[2];
    };

    static bool isMoving (const Band& b)
    {
        return b.freq.isSmoothing() || b.q.isSmoothing() || b.gain.isSmoothing()
               || b.drive.isSmoothing() || b.blend.isSmoothing();
    }

    void design (Band& band)
    {
        const auto c = designPeaking (band.freq.getCurrentValue(), band.q.getCurrentValue(),
                                      band.gain.getCurrentValue(), sampleRate);

        for (auto& filter : band.filters)
            filter.coefficients =
                new juce::dsp::IIR::Coefficients<float> (c.b0, c.b1, c.b2, 1.0f, c.a1, c.a2);
    }

    void run (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        // At most the first two channels are processed.
        for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
        {
            for (int i = from; i < to; ++i)
            {
                float x = buffer.getSample (ch, i);

                for (int b = 0; b < numBands; ++b)
                {
                    auto& band = bands[(size_t) b];
                    // Uses each band's current drive and blend, so a ramp changes them once per
                    // sub-block.
                    x = saturateSample (x, band.drive.getCurrentValue() * driveScale,
                                        band.blend.getCurrentValue(), band.from, band.to);
                    x = band.filters[ch].processSample (x);
                }

                buffer.setSample (ch, i, x);
            }
        }
    }

    double sampleRate = 44100.0;
    int numBands = 0;
    // Drive scale in effect until the first update.
    float driveScale = 0.1f;
    std::array<Band, MultiBandEQ::maxBands> bands;
};

} // namespace Ovlo::test
