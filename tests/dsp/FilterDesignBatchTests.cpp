#include "dsp/FilterDesigns.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Ovlo;
using dsp::FilterType;

namespace
{
constexpr FilterType allTypes[] { FilterType::bell,   FilterType::lowShelf, FilterType::highShelf,
                                  FilterType::lowCut, FilterType::highCut,  FilterType::notch };

/** A value from `limits` half of the time (the edges every design limits its inputs to, and
    values beyond them), otherwise one drawn inside the range by `inside`. */
template <typename Inside>
float limitOrInside (juce::Random& random, const std::vector<float>& limits, Inside inside)
{
    if (random.nextBool())
        return limits[(size_t) random.nextInt ((int) limits.size())];

    return inside();
}

struct BatchCase
{
    double sampleRate;
    std::vector<FilterType> types; // drawn from for each band
};
} // namespace

// The batch plays instead of one design per band, so it must give exactly the same coefficients,
// bit for bit, for every type and every input the single designs accept, including the edges
// where they limit frequency, Q and gain, non-finite values, batches of every length (the vector
// loop pads partial vectors) and bells mixed in.
TEST (FilterDesignBatch, GivesEveryBandExactlyItsOwnDesign)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<FilterType> batchedTypes { FilterType::lowShelf, FilterType::highShelf,
                                                 FilterType::lowCut, FilterType::highCut,
                                                 FilterType::notch };
    const std::vector<FilterType> everyType (std::begin (allTypes), std::end (allTypes));
    const BatchCase cases[] { { 22050.0, batchedTypes }, { 44100.0, batchedTypes },
                              { 48000.0, everyType },    { 88200.0, batchedTypes },
                              { 96000.0, everyType },    { 192000.0, batchedTypes } };
    juce::Random random (22);

    for (const auto& batchCase : cases)
    {
        const auto rate = (float) batchCase.sampleRate;
        const std::vector<float> freqLimits { 0.0f,    1.0f,         2.0f,        19.99f,
                                              20.0f,   0.49f * rate, 0.5f * rate, rate,
                                              -100.0f, 1.0e30f,      inf,         nan };
        const std::vector<float> qLimits { 0.0f,    0.05f, 0.0999f, 0.1f, 40.0f,
                                           1000.0f, -1.0f, inf,     nan };
        const std::vector<float> gainLimits { -200.0f, -102.4f, -102.35f, 0.0f, 0.05f, -0.05f,
                                              30.0f,   102.4f,  200.0f,   inf,  -inf,  nan };

        for (int count = 1; count <= FilterDesignBatch::capacity; ++count)
        {
            FilterDesignBatch batch;
            batch.count = count;

            for (size_t i = 0; i < (size_t) count; ++i)
            {
                batch.type[i] =
                    batchCase.types[(size_t) random.nextInt ((int) batchCase.types.size())];
                batch.freq[i] = limitOrInside (
                    random, freqLimits,
                    [&] { return 20.0f * std::pow (rate / 40.0f, random.nextFloat()); });
                batch.q[i] = limitOrInside (
                    random, qLimits, [&] { return 0.1f * std::pow (400.0f, random.nextFloat()); });
                batch.gainDb[i] = limitOrInside (
                    random, gainLimits, [&] { return 60.0f * random.nextFloat() - 30.0f; });
            }

            const auto inputs = batch;
            designFilters (batch, batchCase.sampleRate);

            for (size_t i = 0; i < (size_t) count; ++i)
            {
                const auto expected = designFilter (inputs.type[i], inputs.freq[i], inputs.q[i],
                                                    inputs.gainDb[i], batchCase.sampleRate);
                const BiquadCoefficients batched { batch.b0[i], batch.b1[i], batch.b2[i],
                                                   batch.a1[i], batch.a2[i] };
                EXPECT_EQ (std::memcmp (&batched, &expected, sizeof (expected)), 0)
                    << "type " << (int) inputs.type[i] << ", " << inputs.freq[i] << " Hz, Q "
                    << inputs.q[i] << ", " << inputs.gainDb[i] << " dB at " << batchCase.sampleRate
                    << " Hz, band " << i << " of " << count;
            }
        }
    }
}
