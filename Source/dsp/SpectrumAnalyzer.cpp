/*
 * Keeps a 5120-sample ring of one signal and reduces it to dB levels on a logarithmic frequency
 * axis. pushSamples writes the ring on the feeding thread, and copyHistoryFrom lets a second
 * instance mirror that ring so the transforms can run elsewhere. compute() sums the magnitudes of
 * four frames into accumulator and maps bin ranges to 64 points. computeDetail() reads that same
 * accumulator for 512 points, so it must follow compute(). prepare() rebuilds only the
 * frequency-to-bin tables.
 */
#include "dsp/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace Ovlo
{
// These AudioBlock constructors allocate into the heap blocks; fftData holds twice fftSize because
// the frequency-only transform works in place on 2N floats.
SpectrumAnalyzer::SpectrumAnalyzer()
    : fftData (fftStorage, 1, (size_t) fftSize * 2)
    , history (historyStorage, 1, (size_t) historySize)
{
    fftData.clear();
    history.clear();
    // Builds the tables at the default rate, so the point frequencies are valid before a host
    // calls prepare().
    prepare ({ sampleRate, 0, 1 });
}

void SpectrumAnalyzer::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;

    for (int i = 0; i < numPoints; ++i)
    {
        // 1.30103 is log10 of 20, so point 0 is 20 Hz and point 63 is 20 kHz. Example at 48 kHz:
        // point 32 is about 668 Hz, and its bin is (int) (668 x 2048 / 48000) = 28.
        const auto frequency = (float) std::pow (10.0, 1.30103 + 3.0 * (double) i / 63.0);
        bandFrequencies[(size_t) i] = frequency;
        const auto bin = (int) ((double) frequency * (double) fftSize / sampleRate);
        // Truncation picks the bin at or below the frequency; the clamp keeps points above
        // Nyquist, at low sample rates, inside the last bin.
        bandBins[(size_t) i] = std::clamp (bin, 0, numBins - 1);
    }
}

void SpectrumAnalyzer::pushSamples (const float* data, int numSamples) noexcept
{
    if (data == nullptr || numSamples <= 0)
        return;

    // Only the tail of a long block is kept, since its older samples would be overwritten within
    // the same call.
    const int count = std::min (numSamples, historySize);
    const float* source = data + (numSamples - count);
    auto* ring = history.getChannelPointer (0);
    // writePosition counts every sample ever written; its remainder is where the next sample
    // lands, and a copy that reaches the end wraps to the front in a second part.
    auto position = (int) (writePosition % (size_t) historySize);
    const int firstPart = std::min (count, historySize - position);

    std::copy (source, source + firstPart, ring + position);
    std::copy (source + firstPart, source + count, ring);
    writePosition += (size_t) count;
}

void SpectrumAnalyzer::copyHistoryFrom (const SpectrumAnalyzer& other) noexcept
{
    const auto* source = other.history.getChannelPointer (0);
    auto* ring = history.getChannelPointer (0);

    // Only what `other` has written since the last copy differs.
    const auto written = other.writePosition - writePosition;
    // A smaller count on `other` (it was restarted) or a full ring's worth of new samples forces a
    // copy of the whole ring.
    if (other.writePosition < writePosition || written >= (size_t) historySize)
    {
        std::copy (source, source + historySize, ring);
    }
    else
    {
        // Example: ours at 5000, other at 5300: 300 new samples, of which 120 fill 5000..5119 and
        // the last 180 go to the front.
        const auto start = (int) (writePosition % (size_t) historySize);
        const auto firstPart = std::min ((int) written, historySize - start);
        std::copy (source + start, source + start + firstPart, ring + start);
        std::copy (source, source + ((int) written - firstPart), ring);
    }
    writePosition = other.writePosition;
}

void SpectrumAnalyzer::compute (float* out, int numOut) noexcept
{
    const int numValues = std::clamp (numOut, 0, numPoints);

    if (out == nullptr || numValues == 0)
        return;

    std::fill (out, out + numValues, 0.0f);
    accumulator.fill (0.0f);

    const auto* ring = history.getChannelPointer (0);
    auto* work = fftData.getChannelPointer (0);

    // Four frames at fixed places of the ring storage, 50 % overlap, together all 5120 samples.
    constexpr int numFrames = 4, frameHop = 1024;
    // 3 x 1024 + 2048 = 5120, so the four frames exactly cover the ring.
    static_assert ((numFrames - 1) * frameHop + fftSize == historySize);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // Frames read fixed places of the storage regardless of writePosition, so their order in
        // time varies, but the summed magnitudes do not depend on it.
        std::copy (ring + frame * frameHop, ring + frame * frameHop + fftSize, work);

        // With the second argument true the negative frequencies are skipped, and the first
        // numBins values hold the magnitudes of bins 0 to 1023.
        fft.performFrequencyOnlyForwardTransform (work, true);

        for (int bin = 0; bin < numBins; ++bin)
            accumulator[(size_t) bin] += work[bin];
    }

    for (int m = 0; m < numValues; ++m)
    {
        const int lo = bandBins[(size_t) m];
        // A point's bins run from its own first bin up to the next point's first bin, and the last
        // point takes everything up to Nyquist; at low frequencies neighbouring points can share a
        // first bin and then read -90.
        const int hi = m + 1 < numPoints ? bandBins[(size_t) m + 1] : numBins;

        if (hi <= lo)
        {
            out[m] = minimumDb;
            continue;
        }

        float sum = 0.0f;

        for (int bin = lo; bin < hi; ++bin)
            sum += accumulator[(size_t) bin];

        // mean magnitude per frame, normalised by the transform size: 4 frames x 2048 = 8192
        const float average = sum / 8192.0f / (float) (hi - lo);
        // The 1e-10 floor keeps log10 finite. The log2 term tilts by 4.5 dB per octave: a point at
        // 2 kHz gains 4.5 dB, and one at 500 Hz loses 4.5 dB.
        const float level = 20.0f * std::log10 (std::max (2.0f * average, 1.0e-10f))
                            + 4.5f * std::log2 (bandFrequencies[(size_t) m] / 1000.0f);
        out[m] = level > minimumDb ? std::min (level, 0.0f) : minimumDb; // NaN reads -90
    }
}

void SpectrumAnalyzer::computeDetail (float* out, int numOut) const noexcept
{
    const int numValues = std::clamp (numOut, 0, numDetailPoints);
    const auto binsPerHertz = (double) fftSize / sampleRate;
    // A point's range reaches halfway (on the log axis) to its neighbours, in bins.
    const auto binAt = [binsPerHertz] (double point)
    {
        // point / 511 runs from 0 to 1, so frequency runs from 20 Hz to 20 kHz; the half-point
        // arguments below give the edges of a point's range.
        const auto frequency = 20.0 * std::pow (1000.0, point / (numDetailPoints - 1));
        return std::clamp (frequency * binsPerHertz, 0.0, (double) numBins - 1.0);
    };

    for (int m = 0; m < numValues; ++m)
    {
        const auto centre = binAt (m);
        // Ceil and floor keep only the bins whose centres lie inside the range; at low frequencies
        // the range can hold none, leaving hi below lo.
        const auto lo = (int) std::ceil (binAt (m - 0.5)), hi = (int) std::floor (binAt (m + 0.5));

        float magnitude = 0.0f;
        if (hi >= lo)
        {
            for (int bin = lo; bin <= hi; ++bin)
                magnitude += accumulator[(size_t) bin];
            magnitude /= (float) (hi - lo + 1);
        }
        else
        {
            // Example: a centre of 3.4 blends 60 % of bin 3 with 40 % of bin 4; above is clamped
            // so the top point stays inside the array.
            const auto below = (int) centre, above = std::min (below + 1, numBins - 1);
            const auto fraction = (float) (centre - below);
            magnitude = accumulator[(size_t) below] * (1.0f - fraction)
                        + accumulator[(size_t) above] * fraction;
        }

        // The scale of compute(): mean magnitude per frame over the transform size, 4 x 2048.
        const auto frequency = centre / binsPerHertz;
        // The max with 1 Hz guards log2 against a zero frequency.
        const float level = 20.0f * std::log10 (std::max (2.0f * magnitude / 8192.0f, 1.0e-10f))
                            + 4.5f * (float) std::log2 (std::max (frequency, 1.0) / 1000.0);
        out[m] = level > minimumDb ? std::min (level, 0.0f) : minimumDb; // NaN reads -90
    }
}

float SpectrumAnalyzer::getPointFrequency (int point) const noexcept
{
    // Points out of range return 0 instead of reading outside the table.
    return juce::isPositiveAndBelow (point, numPoints) ? bandFrequencies[(size_t) point] : 0.0f;
}

int SpectrumAnalyzer::getPointFirstBin (int point) const noexcept
{
    return juce::isPositiveAndBelow (point, numPoints) ? bandBins[(size_t) point] : 0;
}

} // namespace Ovlo
