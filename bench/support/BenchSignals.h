#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace Ovlo::bench
{
constexpr int numBands = 24;

/** One band of the shared 24-band test set: spread over 40 Hz .. 16 kHz, Q 0.7 .. 4,
    gains alternating between -9 and +9 dB. */
struct BenchBand
{
    float freq, q, gain;
};

inline BenchBand bandValues (int band)
{
    const auto position = (float) band / (float) (numBands - 1);
    return { 40.0f * std::pow (400.0f, position), 0.7f + 3.3f * std::fmod (position * 7.0f, 1.0f),
             (band % 2 == 0 ? 1.0f : -1.0f) * (3.0f + 6.0f * std::fmod (position * 5.0f, 1.0f)) };
}

/** Stereo pink noise (Paul Kellet's refined filter), delivered one block at a time from a
    pre-rendered loop so that generating it costs nothing inside the timed loop. */
class PinkNoise
{
public:
    explicit PinkNoise (int blockSizeToUse, int numBlocks = 64)
        : blockSize (blockSizeToUse)
        , left ((size_t) (blockSize * numBlocks))
        , right (left.size())
    {
        juce::Random random (42);
        for (auto* channel : { &left, &right })
        {
            std::array<float, 7> b {};
            for (auto& sample : *channel)
            {
                const auto white = random.nextFloat() * 2.0f - 1.0f;
                b[0] = 0.99886f * b[0] + white * 0.0555179f;
                b[1] = 0.99332f * b[1] + white * 0.0750759f;
                b[2] = 0.96900f * b[2] + white * 0.1538520f;
                b[3] = 0.86650f * b[3] + white * 0.3104856f;
                b[4] = 0.55000f * b[4] + white * 0.5329522f;
                b[5] = -0.7616f * b[5] - white * 0.0168980f;
                sample = 0.05f * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362f);
                b[6] = white * 0.115926f;
            }
        }
    }

    /** Pointers to the next block's left and right samples. */
    const float* const* next() noexcept
    {
        pointers[0] = left.data() + position;
        pointers[1] = right.data() + position;
        position = (position + (size_t) blockSize) % left.size();
        return pointers.data();
    }

private:
    int blockSize;
    std::vector<float> left, right;
    std::array<const float*, 2> pointers {};
    size_t position = 0;
};

/** Adds the "ns_per_stereo_sample" counter. */
inline void reportPerStereoSample (benchmark::State& state, int blockSize)
{
    state.counters["ns_per_stereo_sample"] =
        benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                    | benchmark::Counter::kInvert);
}

} // namespace Ovlo::bench
