/*
 * Compares every available instruction-set kernel with scalar references. runBands is checked
 * against a sample-by-sample loop that applies saturation and then a transposed direct form II
 * biquad for each band. saturate is checked against saturateSample. makeSetup fills a Setup from a
 * seeded generator, and the plain and vectorised runs each work on their own copy of it, so both
 * start from identical coefficients and state. Results are compared bit for bit with memcmp or
 * vector equality, so any change in the order of floating-point operations inside a kernel fails.
 */
#include "dsp/EqKernels.h"
#include "dsp/MultiBandEQ.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

using namespace Ovlo;
using namespace Ovlo::eqkernels;

namespace
{
struct Setup
{
    // Two lanes per band, lane 2 * band + channel, holding coefficients and the states s1 and s2.
    FilterLanes filters;
    // Drive parameters per band, turned into DriveLanes for the kernels.
    std::array<BandDrive, maxBands> drives;
    // The raw values the plain loop saturates with.
    std::array<BandValues, maxBands> values;
};

/** sameShapes gives every band one type at both ends of its blend, as a band between two states of
    the same type has. */
Setup makeSetup (juce::Random& random, int numBands, bool driven, bool sameShapes = false)
{
    Setup s;

    for (int band = 0; band < maxBands; ++band)
    {
        const bool active = band < numBands;
        BiquadCoefficients c; // identity for the bands past the active ones
        auto& v = s.values[(size_t) band];

        if (active)
        {
            // Frequency 20 Hz to 20 kHz, Q 0.2 to 8.2, gain -18 to +18 dB, and drive 0 to 2 only
            // when driven.
            v = { 20.0f * std::pow (1000.0f, random.nextFloat()),
                  0.2f + 8.0f * random.nextFloat(),
                  -18.0f + 36.0f * random.nextFloat(),
                  driven ? 2.0f * random.nextFloat() : 0.0f,
                  random.nextFloat(),
                  random.nextInt (SaturationType::count),
                  random.nextInt (SaturationType::count) };
            // With sameShapes the end type copies the start type, so the blend has one type at
            // both ends.
            v.satTypeTo = sameShapes ? v.satTypeFrom : v.satTypeTo;
            c = designPeaking (v.freq, v.q, v.gain, 48000.0);
            // The last field is set only for a drive of at least 0.001. Bands past numBands keep
            // default drives.
            s.drives[(size_t) band] = { shapes::makeDriveParams (v.drive, v.blend), v.satTypeFrom,
                                        v.satTypeTo, v.drive >= 0.001f };
        }

        // Both channel lanes of a band get the same coefficients; the states are left as
        // constructed.
        for (size_t lane = (size_t) (2 * band); lane < (size_t) (2 * band + 2); ++lane)
        {
            s.filters.b0[lane] = c.b0;
            s.filters.b1[lane] = c.b1;
            s.filters.b2[lane] = c.b2;
            s.filters.a1[lane] = c.a1;
            s.filters.a2[lane] = c.a2;
        }
    }

    return s;
}

/** The bands one after the other, sample by sample, with the scalar saturation stage. */
void runPlain (Setup& s, int numBands, bool driven, std::vector<float>* channels, int numChannels,
               int start, int n)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = start; i < start + n; ++i)
        {
            float x = channels[ch][(size_t) i];

            for (int band = 0; band < numBands; ++band)
            {
                const auto& v = s.values[(size_t) band];

                // Saturation comes before each band's filter, the same order as the kernel must
                // follow.
                if (driven)
                    x = saturateSample (x, v.drive, v.blend, v.satTypeFrom, v.satTypeTo);

                const auto lane = (size_t) (2 * band + ch);
                auto& f = s.filters;
                // Transposed direct form II: the output uses the old s1, then s1 and s2 are
                // updated from x and that output.
                const float out = f.b0[lane] * x + f.s1[lane];
                f.s1[lane] = (f.b1[lane] * x - f.a1[lane] * out) + f.s2[lane];
                f.s2[lane] = f.b2[lane] * x - f.a2[lane] * out;
                x = out;
            }

            // Each sample is written back only after all bands, so later bands see earlier bands'
            // output.
            channels[ch][(size_t) i] = x;
        }
}
} // namespace

// Every instruction-set version must give the samples of the plain loop exactly, for every band
// count (pipeline depth), block length (shorter and longer than the pipeline) and channel count,
// and carry its state from block to block.
TEST (EqKernels, EveryVersionGivesThePlainLoopsSamples)
{
    struct DriveCase
    {
        bool driven, sameShapes;
        const char* name;
    };

    // Undriven, driven with a blend between types, and driven with one type per band.
    constexpr DriveCase driveCases[] { { false, false, "undriven" },
                                       { true, false, "driven, blends between types" },
                                       { true, true, "driven, one type per band" } };

    const auto available = availableKernels();
    ASSERT_GE (available.count, 1);

    for (int k = 0; k < available.count; ++k)
    {
        const auto& kernels = *available.kernels[(size_t) k];

        // Band counts on both sides of 8, 16 and 24, and block sizes on both sides of 24, covering
        // short and long blocks.
        for (const int numBands : { 1, 2, 3, 5, 8, 9, 13, 16, 17, 23, 24 })
            for (const int blockSize : { 1, 5, 23, 24, 25, 64, 300 })
                for (const int numChannels : { 1, 2 })
                    for (const auto& driveCase : driveCases)
                    {
                        const bool driven = driveCase.driven;
                        // A seed derived from the case, e.g. 3 bands, blocks of 5 and 2 channels
                        // give 3·7919 + 5·31 + 2 = 23914, so each combination is reproducible.
                        juce::Random random (numBands * 7919 + blockSize * 31 + numChannels);
                        auto expected = makeSetup (random, numBands, driven, driveCase.sameShapes);
                        // A copy, so both paths start from the same coefficients and filter state.
                        auto actual = expected;
                        DriveLanes driveLanes;
                        driveLanes.set (actual.drives.data(), numBands);

                        std::vector<float> plain[2], fast[2];

                        for (int ch = 0; ch < 2; ++ch)
                        {
                            // Three blocks per channel even in mono; channel 1 is then left
                            // untouched by both paths and must still match.
                            plain[ch].resize ((size_t) blockSize * 3);

                            // Samples up to ±1.5 push the saturation past unit level.
                            for (auto& x : plain[ch])
                                x = 1.5f * (2.0f * random.nextFloat() - 1.0f);

                            fast[ch] = plain[ch];
                        }

                        // Three calls in a row, so the state carried from one block into the next
                        // must match as well.
                        for (int start = 0; start < blockSize * 3; start += blockSize)
                        {
                            runPlain (expected, numBands, driven, plain, numChannels, start,
                                      blockSize);
                            // No drive lanes when undriven, and no second channel pointer in mono.
                            kernels.runBands (actual.filters, driven ? &driveLanes : nullptr,
                                              numBands, fast[0].data() + start,
                                              numChannels > 1 ? fast[1].data() + start : nullptr,
                                              blockSize);
                        }

                        for (int ch = 0; ch < 2; ++ch)
                            ASSERT_EQ (std::memcmp (plain[ch].data(), fast[ch].data(),
                                                    sizeof (float) * plain[ch].size()),
                                       0)
                                << kernels.name << ": channel " << ch << ", " << numBands
                                << " bands, blocks of " << blockSize << ", " << numChannels
                                << " channels, " << driveCase.name;

                        // Compares s1 over all numLanes lanes, including those of bands past
                        // numBands.
                        EXPECT_EQ (std::memcmp (actual.filters.s1.data(),
                                                expected.filters.s1.data(),
                                                sizeof (float) * numLanes),
                                   0)
                            << kernels.name << ": filter state after " << numBands << " bands";
                    }
    }
}

TEST (EqKernels, EveryVersionSaturatesLikeTheScalarStage)
{
    const auto available = availableKernels();

    for (int k = 0; k < available.count; ++k)
    {
        const auto& kernels = *available.kernels[(size_t) k];

        for (int from = 0; from < SaturationType::count; ++from)
            for (int to = 0; to < SaturationType::count; ++to)
            {
                juce::Random random (from * 5 + to);
                std::array<BandDrive, 2> drives;
                // Only band 0 is driven. Band 1 has zero drive and its flag cleared, so the
                // expected output is band 0's saturation alone.
                drives[0] = { shapes::makeDriveParams (0.7f, 0.3f), from, to, true };
                drives[1] = { shapes::makeDriveParams (0.0f, 0.0f), to, from, false };

                // Lengths on both sides of 4 and 16, plus a long run.
                for (const int length : { 1, 3, 4, 15, 16, 17, 1100 })
                {
                    // Nine leading samples precede the processed range; the expectation leaves
                    // them as they were.
                    std::vector<float> left ((size_t) length + 9), right ((size_t) length + 9);

                    for (size_t i = 0; i < left.size(); ++i)
                    {
                        left[i] = 3.0f * (2.0f * random.nextFloat() - 1.0f);
                        right[i] = 3.0f * (2.0f * random.nextFloat() - 1.0f);
                    }

                    auto expectedLeft = left, expectedRight = right;

                    for (size_t i = 9; i < left.size(); ++i)
                    {
                        expectedLeft[i] = saturateSample (left[i], 0.7f, 0.3f, from, to);
                        expectedRight[i] = saturateSample (right[i], 0.7f, 0.3f, from, to);
                    }

                    float* channels[] = { left.data(), right.data() };
                    // Starts at offset 9 over length samples, with both drives.
                    kernels.saturate (channels, 2, 9, length, drives.data(), 2);

                    // Exact vector equality, including the nine untouched leading samples.
                    ASSERT_EQ (left, expectedLeft) << kernels.name << ": " << from << " -> " << to
                                                   << ", " << length << " samples";
                    ASSERT_EQ (right, expectedRight)
                        << kernels.name << ": " << from << " -> " << to;
                }
            }
    }
}
