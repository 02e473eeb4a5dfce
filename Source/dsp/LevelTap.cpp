#include "dsp/LevelTap.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Ovlo
{
void LevelTap::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    // Eight running sums and peaks instead of one: a single sum would wait for every addition in
    // turn, which made the meters cost as much as a few EQ bands in short blocks.
    constexpr int width = 8;
    float peaks[width] {}, squares[width] {};
    double blockSquares = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = channels[ch];
        int i = 0;

        for (; i + width <= numSamples; i += width)
            for (int k = 0; k < width; ++k)
            {
                const auto sample = std::isfinite (data[i + k]) ? data[i + k] : 0.0f;
                peaks[k] = std::max (peaks[k], std::abs (sample));
                squares[k] += sample * sample;
            }

        for (int k = 0; i < numSamples; ++i, ++k)
        {
            const auto sample = std::isfinite (data[i]) ? data[i] : 0.0f;
            peaks[k] = std::max (peaks[k], std::abs (sample));
            squares[k] += sample * sample;
        }

        for (auto& sum : squares)
        {
            blockSquares += (double) sum;
            sum = 0.0f;
        }
    }

    const float blockPeak = *std::max_element (std::begin (peaks), std::end (peaks));

    auto collectedPeak = peak.load (std::memory_order_relaxed);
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
