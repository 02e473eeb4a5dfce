#include "dsp/LevelTap.h"

#include <cmath>

namespace Ovlo
{
void LevelTap::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    float blockPeak = 0.0f;
    double blockSquares = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = channels[ch];
        float channelSquares = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = std::isfinite (data[i]) ? data[i] : 0.0f;
            blockPeak = std::max (blockPeak, std::abs (sample));
            channelSquares += sample * sample;
        }

        blockSquares += (double) channelSquares;
    }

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
