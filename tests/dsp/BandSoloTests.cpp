#include "dsp/BandSolo.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ovlo;
using dsp::FilterType;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void run (BandSolo& solo, juce::AudioBuffer<float>& buffer)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        std::array<float*, 2> channels { buffer.getWritePointer (0, start),
                                         buffer.getWritePointer (1, start) };
        solo.process (channels.data(), 2, length);
    }
}

/** The level of a steady sine after the solo, relative to before, in dB (the second half of a
    second, once the filter has settled). */
double soloGainDb (FilterType type, double probe, float freq, float q)
{
    BandSolo solo;
    solo.prepare (sampleRate);
    solo.listen (freq, q, type);
    const auto input = test::makeSine (2, (int) sampleRate, probe, sampleRate, 0.5f);
    auto output = input;
    run (solo, output);
    const auto half = (int) sampleRate / 2;
    return juce::Decibels::gainToDecibels (output.getRMSLevel (0, half, half)
                                           / input.getRMSLevel (0, half, half));
}
} // namespace

// Each type is heard through the part of the spectrum it acts on: around the point for bells
// and notches (as wide as Q), below the corner for the low shelf and cut, above it for the high
// ones.
TEST (BandSolo, EachTypePlaysTheRegionItActsOn)
{
    struct Case
    {
        FilterType type;
        double probeRatio; // probe frequency / point frequency
        double minDb, maxDb;
    };
    const Case cases[] {
        { FilterType::bell, 1.0, -0.05, 0.05 },          { FilterType::bell, 4.0, -100.0, -15.0 },
        { FilterType::bell, 0.25, -100.0, -15.0 },       { FilterType::notch, 1.0, -0.05, 0.05 },
        { FilterType::notch, 4.0, -100.0, -15.0 },       { FilterType::lowShelf, 0.125, -0.1, 0.1 },
        { FilterType::lowShelf, 8.0, -100.0, -30.0 },    { FilterType::lowCut, 0.125, -0.1, 0.1 },
        { FilterType::lowCut, 8.0, -100.0, -30.0 },      { FilterType::highShelf, 8.0, -0.1, 0.1 },
        { FilterType::highShelf, 0.125, -100.0, -30.0 }, { FilterType::highCut, 8.0, -0.1, 0.1 },
        { FilterType::highCut, 0.125, -100.0, -30.0 },
    };

    for (const auto& c : cases)
    {
        const auto gain = soloGainDb (c.type, 1000.0 * c.probeRatio, 1000.0f, 2.0f);
        EXPECT_GE (gain, c.minDb) << (int) c.type << " at " << c.probeRatio;
        EXPECT_LE (gain, c.maxDb) << (int) c.type << " at " << c.probeRatio;
    }

    // The point's Q sets a bell's width, not a shelf's edge.
    EXPECT_LT (soloGainDb (FilterType::bell, 1500.0, 1000.0f, 8.0f),
               soloGainDb (FilterType::bell, 1500.0, 1000.0f, 0.5f) - 10.0);
    EXPECT_NEAR (soloGainDb (FilterType::lowCut, 1000.0, 1000.0f, 8.0f), -3.01, 0.05);
}

TEST (BandSolo, HostileValuesDesignAStableFilter)
{
    for (const auto freq : { 0.0f, -5.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() })
        for (const auto q : { 0.0f, -1.0f, 1.0e6f, std::numeric_limits<float>::quiet_NaN() })
        {
            BandSolo solo;
            solo.prepare (sampleRate);
            solo.listen (freq, q, FilterType::bell);
            auto buffer = test::makeNoise (2, 4800, 0.9f);
            run (solo, buffer);
            EXPECT_LE (buffer.getMagnitude (0, buffer.getNumSamples()), 10.0f) << freq << ", " << q;
        }
}

// A solo ends by fading back to the whole signal, and once faded it leaves the signal alone
// bit for bit; moving to a point of another type fades out and in again.
TEST (BandSolo, FadesInAndOutAndThenLeavesTheSignalAlone)
{
    BandSolo solo;
    solo.prepare (sampleRate);
    const auto input = test::makeSine (2, 48000, 150.0, sampleRate, 0.5f);
    auto output = input;
    const auto fade = (int) std::ceil (BandSolo::fadeSeconds * sampleRate);

    int position = 0;
    const auto processUntil = [&] (int end)
    {
        for (; position < end; position += blockSize)
        {
            std::array<float*, 2> channels { output.getWritePointer (0, position),
                                             output.getWritePointer (1, position) };
            solo.process (channels.data(), 2, std::min (blockSize, end - position));
        }
        position = end;
    };

    processUntil (4800);
    EXPECT_FALSE (solo.isAudible());
    solo.listen (4000.0f, 4.0f, FilterType::bell);
    processUntil (14400);
    solo.listen (4000.0f, 4.0f, FilterType::highCut); // a high region: fades out, then in
    processUntil (24000);
    EXPECT_TRUE (solo.isAudible());
    solo.stop();
    processUntil (48000);
    EXPECT_FALSE (solo.isAudible());

    // The 150 Hz sine lies outside every region here, so the solo makes it nearly silent; a
    // switch without a fade would jump by about its amplitude from one sample to the next.
    float largestStep = 0.0f;
    for (int i = 1; i < output.getNumSamples(); ++i)
        largestStep = std::max (largestStep,
                                std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));
    const auto sineStep = (float) (0.5 * juce::MathConstants<double>::twoPi * 150.0 / sampleRate);
    EXPECT_LE (largestStep, 1.2f * sineStep);
    EXPECT_LT (output.getRMSLevel (0, 9600, 4800), 0.1f * input.getRMSLevel (0, 9600, 4800));

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
    for (int i = 24000 + fade; i < 48000; ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i)) << i;
}
