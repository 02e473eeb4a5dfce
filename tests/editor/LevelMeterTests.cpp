/*
 * Tests LevelTap, which collects the peak, the sum of squares and the sample count of pushed
 * blocks until take() hands them out and resets. It also tests LevelMeter, which turns each
 * reading at a given time in seconds into peak, hold and RMS levels in dB with a clip lamp and a
 * -90 dB floor. The processor hands out main-input and output readings through takeInputLevels and
 * takeOutputLevels, which a meter then updates from.
 */
#include "editor/LevelMeter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace Ovlo
{
namespace
{
// Builds a one-channel reading from literal samples through a fresh tap, so meter steps can use
// chosen values.
LevelTap::Reading readingOf (std::initializer_list<float> samples)
{
    const std::vector<float> block (samples);
    const float* channels[] = { block.data() };
    LevelTap tap;
    tap.push (channels, 1, (int) block.size());
    return tap.take();
}

TEST (LevelTap, CollectsPeaksAndSquaresUntilTakenAndCountsNonFiniteAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left { 0.5f, -0.25f, nan }, right { -0.75f, inf, 0.0f };
    const float* channels[] = { left.data(), right.data() };

    LevelTap tap;
    tap.push (channels, 2, 3);
    // The second push reads only the first two left samples. Counts add across pushes: 6 and then
    // 2.
    tap.push (channels, 1, 2);
    const auto reading = tap.take();

    // The infinite and NaN samples are skipped, so the peak is the 0.75 of the right channel.
    EXPECT_FLOAT_EQ (reading.peak, 0.75f);
    EXPECT_EQ (reading.samples, 6 + 2);
    // Non-finite samples count as samples but add nothing. The left 0.5 and -0.25 are pushed twice
    // (2 × 0.3125), and the right -0.75 adds 0.5625.
    EXPECT_DOUBLE_EQ (reading.sumOfSquares, 2 * (0.25 + 0.0625) + 0.5625);

    // take() reset the tap, so a take with nothing pushed is all zeros.
    const auto empty = tap.take();
    EXPECT_EQ (empty.peak, 0.0f);
    EXPECT_EQ (empty.samples, 0);
    EXPECT_EQ (empty.sumOfSquares, 0.0);
}

// Blocks longer than the tap's eight running sums, with non-finite samples and the peak in the
// vector part and in the tail: every value is a multiple of 1/8, so the sums are exact.
TEST (LevelTap, LongBlocksCountEverySampleOnce)
{
    for (const int length : { 8, 37, 64 })
    {
        std::vector<float> block ((size_t) length);
        double expectedSquares = 0.0;

        // The values cycle -0.25, -0.125, 0, 0.125, 0.25. Length 8 fills the sums exactly once, 37
        // leaves a tail of 5 and 64 fills them eight times.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (float) ((int) (i % 5) - 2) * 0.125f;

        block[3] = std::numeric_limits<float>::quiet_NaN();
        block[(size_t) length - 1] = -std::numeric_limits<float>::infinity();
        // For length 8 this overwrites index 4, and the -0.875 lands in the vector part. For 37 it
        // is index 18.
        block[(size_t) length / 2] = -0.875f;

        for (const auto x : block)
            expectedSquares += std::isfinite (x) ? (double) x * x : 0.0;

        const float* channels[] = { block.data(), block.data() };
        LevelTap tap;
        tap.push (channels, 2, length);
        const auto reading = tap.take();

        EXPECT_EQ (reading.peak, 0.875f) << length;
        EXPECT_EQ (reading.samples, 2 * length) << length;
        EXPECT_DOUBLE_EQ (reading.sumOfSquares, 2 * expectedSquares) << length;
    }
}

TEST (LevelMeter, FollowsTheBlocksWithHoldFallWindowAndClipLamp)
{
    LevelMeter meter;
    const auto halfScale = readingOf ({ 0.5f, -0.5f }); // -6.02 dBFS, RMS -6.02
    const auto silence = readingOf ({ 0.0f, 0.0f });

    struct Step
    {
        double time;
        LevelTap::Reading reading;
        float peakDb, holdDb, rmsDb;
        bool clipped;
    };
    // The peak falls 20 dB per second: -6.02 at 0 gives -8.02 at 0.1, -16.02 at 0.5 and -38.02 at
    // 1.6. At 0.1 the window holds both slices, a mean square of 0.5/4 = 0.125, or -9.03 dB. At
    // 1.7 the single full-scale sample and two silent ones give a mean square of 1/3, or -4.77 dB.
    // At 4.6 the hold has let go and the peak is 0 - 20 × 2.9 = -58. At 4.71 more than 3 s have
    // passed since the clip, so the lamp is off.
    const Step steps[] = {
        { 0.0, halfScale, -6.02f, -6.02f, -6.02f, false },
        { 0.1, silence, -8.02f, -6.02f, -9.03f, false },   // falls 20 dB/s; RMS of both slices
        { 0.5, silence, -16.02f, -6.02f, -90.0f, false },  // the loud slice left the window
        { 1.6, silence, -38.02f, -38.02f, -90.0f, false }, // the hold let go after 1.5 s
        { 1.7, readingOf ({ 1.0f }), 0.0f, 0.0f, -4.77f, true }, // RMS with the silent slice
        { 4.6, silence, -58.0f, -58.0f, -90.0f, true },          // lamp lit for 3 s
        { 4.71, silence, -60.2f, -58.0f, -90.0f, false },
        { 9.0, LevelTap::Reading {}, -90.0f, -90.0f, -90.0f, false }, // no audio: the floor
    };

    for (const auto& step : steps)
    {
        meter.update (step.reading, step.time);
        const auto& levels = meter.getLevels();
        EXPECT_NEAR (levels.peakDb, step.peakDb, 0.01) << "at " << step.time << " s";
        EXPECT_NEAR (levels.holdDb, step.holdDb, 0.01) << "at " << step.time << " s";
        EXPECT_NEAR (levels.rmsDb, step.rmsDb, 0.01) << "at " << step.time << " s";
        EXPECT_EQ (levels.clipped, step.clipped) << "at " << step.time << " s";
    }
}

TEST (LevelMeter, DecibelsStayFiniteAndAboveTheFloor)
{
    // Zero, negative, NaN and 1e-30 (about -600 dB) all give floorDb. 2.0 gives +6.02, so there is
    // no upper clamp.
    for (const auto linear : { 0.0, -1.0, 1.0e-30, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (LevelMeter::toDecibels (linear), LevelMeter::floorDb) << linear;
    EXPECT_NEAR (LevelMeter::toDecibels (2.0), 6.02, 0.01);
}

TEST (LevelMeter, ProcessorMetersTheMainInputAndTheOutput)
{
    const auto processor = test::makeProcessor();
    processor->setStateInformation (nullptr, 0);                   // no preset and no oversampling:
    test::setParameter (*processor, ID::oversamplingFactor, 0.0f); // output equals input
    test::setParameter (*processor, ID::outputGain, -6.0f);
    processor->prepareToPlay (48000.0, 480);

    test::render (*processor, test::makeSine (2, 24000, 1000.0, 48000.0, 0.5f), 480);
    (void) processor->takeInputLevels();
    (void) processor->takeOutputLevels();
    test::render (*processor, test::makeSine (2, 24000, 1000.0, 48000.0, 0.5f), 480);

    LevelMeter input, output;
    input.update (processor->takeInputLevels(), 0.0);
    output.update (processor->takeOutputLevels(), 0.0);
    // The input sine at 0.5 reads -6.02 dB peak and -9.03 dB RMS. The -6 dB output gain moves both
    // down to about -12.04 and -15.05.
    EXPECT_NEAR (input.getLevels().peakDb, -6.02, 0.05);
    EXPECT_NEAR (input.getLevels().rmsDb, -9.03, 0.05);
    EXPECT_NEAR (output.getLevels().peakDb, -12.04, 0.1) << "after the output gain";
    EXPECT_NEAR (output.getLevels().rmsDb, -15.05, 0.1);
}

} // namespace
} // namespace Ovlo
