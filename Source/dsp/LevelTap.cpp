/*
 * Reduces each pushed block to a peak magnitude and a sum of squares with SIMD lanes, then merges
 * them into three atomics that take() swaps back to zero. The audio thread calls push() and a
 * reader calls take(), with neither side locking. The sample count is written last with release
 * and read first with acquire, so a reader that sees a block's samples also sees the rest of what
 * that push wrote.
 */
#include "dsp/LevelTap.h"

#include "dsp/VectorMath.h"

#include <algorithm>
#include <limits>

namespace Ovlo
{
void LevelTap::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    // Eight running sums and peaks in two vectors instead of one: a single sum would wait for
    // every addition in turn, which made the meters cost as much as a few EQ bands in short
    // blocks. Non-finite samples count as silence.
    using Vector = vec::Float4;
    constexpr int lanes = vec::numLanes<Vector>, width = 2 * lanes;
    const auto largest = vec::splat<Vector> (std::numeric_limits<float>::max());
    Vector peaks[2] {}, squares[2] {};
    double blockSquares = 0.0;

    const auto add = [&] (Vector x, int half)
    {
        // The absolute value is built with a lane-wise select rather than a library call, so it
        // stays in vector form.
        const Vector magnitude = vec::select (x < Vector {}, -x, x);
        // NaN fails every comparison and infinity exceeds float max, so both become 0 here and add
        // nothing to the peak or the sum.
        const Vector finite = vec::select (magnitude <= largest, magnitude, Vector {});
        peaks[half] = vec::select (finite > peaks[half], finite, peaks[half]);
        squares[half] += finite * finite;
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = channels[ch];
        int i = 0;

        for (; i + width <= numSamples; i += width)
        {
            add (vec::load<Vector> (data + i), 0);
            add (vec::load<Vector> (data + i + lanes), 1);
        }

        // With numSamples 13 and four lanes, the main loop covers 0..7, this loop takes 8..11 and
        // then 12 with three zero lanes; the zero padding adds nothing to the peak or the sum.
        for (; i < numSamples; i += lanes)
        {
            Vector tail {};

            for (int k = 0; k < lanes && i + k < numSamples; ++k)
                tail[k] = data[i + k];

            add (tail, 0);
        }

        // The float lanes are moved into a double after each channel, so they never accumulate
        // more than one channel's squares.
        for (auto& sums : squares)
        {
            for (int k = 0; k < lanes; ++k)
                blockSquares += (double) sums[k];

            sums = Vector {};
        }
    }

    float blockPeak = 0.0f;

    for (const auto& half : peaks)
        for (int k = 0; k < lanes; ++k)
            blockPeak = std::max (blockPeak, half[k]);

    auto collectedPeak = peak.load (std::memory_order_relaxed);
    // Raises the shared peak only while this block's peak is larger; a failed exchange reloads
    // collectedPeak, so the loop ends once another push has stored something at least as large.
    while (blockPeak > collectedPeak
           && ! peak.compare_exchange_weak (collectedPeak, blockPeak, std::memory_order_relaxed))
    {
    }

    sumOfSquares.fetch_add (blockSquares, std::memory_order_relaxed);
    samples.fetch_add ((juce::int64) numChannels * numSamples, std::memory_order_release);
}

LevelTap::Reading LevelTap::take() noexcept
{
    Reading reading;
    reading.samples = samples.exchange (0, std::memory_order_acquire);
    reading.sumOfSquares = sumOfSquares.exchange (0.0, std::memory_order_relaxed);
    reading.peak = peak.exchange (0.0f, std::memory_order_relaxed);
    return reading;
}

} // namespace Ovlo
