/*
 * Tests SpectrumAnalyzer from prepare through pushSamples and compute. prepare sets the sample
 * rate, and with it which FFT bins feed each log-spaced point. pushSamples writes into a ring of
 * recent samples, compute turns that history into dB levels per point, and computeDetail does the
 * same at finer resolution. The tests also check the 20 Hz to 20 kHz point span, the -90 dB floor,
 * ring wrap-around, history copies, and that intake and compute never allocate.
 */
#include "dsp/SpectrumAnalyzer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ovlo;

namespace
{
// Every entry is preset to 1.0, above the 0 dB ceiling, so a point that compute failed to write
// would stand out.
std::array<float, SpectrumAnalyzer::numPoints> levelsOf (SpectrumAnalyzer& analyser)
{
    std::array<float, SpectrumAnalyzer::numPoints> levels;
    levels.fill (1.0f);
    analyser.compute (levels.data(), (int) levels.size());
    return levels;
}

std::vector<float> sineAtBin (int bin, double sampleRate, int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);
    // The frequency sits exactly on the given FFT bin. For bin 48 at 44.1 kHz, the detail test
    // expects about 1033.6 Hz.
    const double freq = bin * sampleRate / SpectrumAnalyzer::fftSize;

    const double w = juce::MathConstants<double>::twoPi * freq / sampleRate;

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) std::sin (w * i);

    return samples;
}
} // namespace

TEST (SpectrumAnalyzer, PointsSpanTwentyHertzToTwentyKilohertz)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 44100.0, 512, 1 });

    EXPECT_NEAR (analyser.getPointFrequency (0), 20.0f, 0.001f);
    // Points are log-spaced: 20 × 1000^(36/63) ≈ 1035.9 Hz.
    EXPECT_NEAR (analyser.getPointFrequency (36), 1035.9f, 0.1f);
    EXPECT_NEAR (analyser.getPointFrequency (63), 20000.0f, 0.5f);
    EXPECT_EQ (analyser.getPointFirstBin (36), 48);

    // twelve points have no bin of their own at 44.1 kHz and always read -90
    std::vector<int> empty;

    for (int m = 0; m < SpectrumAnalyzer::numPoints; ++m)
    {
        // A point counts as empty when the next point's first bin is not above its own, so no bin
        // falls in its range.
        const int next = m + 1 < SpectrumAnalyzer::numPoints ? analyser.getPointFirstBin (m + 1)
                                                             : SpectrumAnalyzer::numBins;
        if (next <= analyser.getPointFirstBin (m))
            empty.push_back (m);
    }

    EXPECT_EQ (empty, (std::vector<int> { 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 14, 16 }));
    EXPECT_EQ (analyser.getPointFirstBin (0), 0);
    EXPECT_EQ (analyser.getPointFirstBin (1), 1) << "point 0 covers bin 0 only";

    // 5120 samples, the length the ring keeps according to the ring test below.
    const auto constant = std::vector<float> (5120, 1.0f);
    analyser.pushSamples (constant.data(), (int) constant.size());
    const auto levels = levelsOf (analyser);

    for (const int m : empty)
        EXPECT_EQ (levels[(size_t) m], -90.0f) << "point " << m;
}

TEST (SpectrumAnalyzer, SilenceReadsMinusNinetyEverywhere)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 48000.0, 512, 1 });
    // 3000 samples, fewer than the ring holds.
    const std::vector<float> silence (3000, 0.0f);
    analyser.pushSamples (silence.data(), (int) silence.size());

    for (const float level : levelsOf (analyser))
        EXPECT_EQ (level, -90.0f);
}

TEST (SpectrumAnalyzer, WorkedExamplesAt44100)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 44100.0, 512, 1 });

    // a full-scale sine at exactly bin 48: 1024 per frame, averaged over the 5 bins of point 36
    const auto sine = sineAtBin (48, 44100.0, 5120);
    analyser.pushSamples (sine.data(), (int) sine.size());
    EXPECT_NEAR (levelsOf (analyser)[36], -13.75f, 0.02f) << "sine at bin 48, point 36";

    // the constant 1.0 puts 2048 into bin 0 of each frame; point 0 is bin 0 alone
    const std::vector<float> ones (5120, 1.0f);
    analyser.pushSamples (ones.data(), (int) ones.size());
    const auto levels = levelsOf (analyser);
    EXPECT_NEAR (levels[0], -19.38f, 0.02f) << "constant 1.0, point 0";

    // Every level must lie between the -90 dB floor and 0 dB.
    for (const float level : levels)
    {
        EXPECT_GE (level, -90.0f);
        EXPECT_LE (level, 0.0f);
    }
}

TEST (SpectrumAnalyzer, RingKeepsTheLatestSamples)
{
    SpectrumAnalyzer fromOneBlock, fromPieces;
    fromOneBlock.prepare ({ 44100.0, 512, 1 });
    fromPieces.prepare ({ 44100.0, 512, 1 });

    const auto sine = sineAtBin (48, 44100.0, 5120);
    const std::vector<float> silence (7000, 0.0f);

    // a block longer than the ring keeps only its last 5120 samples
    std::vector<float> longBlock (silence);
    longBlock.insert (longBlock.end(), sine.begin(), sine.end());
    fromOneBlock.pushSamples (longBlock.data(), (int) longBlock.size());

    // pieces written one after the other wrap around the ring
    fromPieces.pushSamples (silence.data(), 1000);

    // Chunks of 1000 with a final 120, after 1000 samples of silence, so the writes wrap around
    // the ring. Only a lower bound is checked here.
    for (int start = 0; start < 5120; start += 1000)
        fromPieces.pushSamples (sine.data() + start, std::min (1000, 5120 - start));

    EXPECT_NEAR (levelsOf (fromOneBlock)[36], -13.75f, 0.02f);
    EXPECT_GT (levelsOf (fromPieces)[36], -20.0f) << "the newest 5120 samples are all sine";
}

TEST (SpectrumAnalyzer, SampleRateChangeMovesBinsButKeepsTheRing)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 44100.0, 512, 1 });
    const auto sine = sineAtBin (48, 44100.0, 5120);
    analyser.pushSamples (sine.data(), (int) sine.size());
    const auto before = levelsOf (analyser);

    // prepare again without new samples. At twice the rate each bin spans twice the hertz, so
    // point 36's first bin halves from 48 to 24.
    analyser.prepare ({ 88200.0, 512, 1 });
    EXPECT_EQ (analyser.getPointFirstBin (36), 24);
    const auto after = levelsOf (analyser);

    // bin 48 now belongs to a point about an octave higher: the tone moved, it did not vanish
    const auto loudest = [] (const auto& levels)
    { return (int) (std::max_element (levels.begin(), levels.end()) - levels.begin()); };
    EXPECT_EQ (loudest (before), 36);
    // An octave spans about 63 / log2(1000) ≈ 6.3 points, so the peak must move up more than 5
    // points.
    EXPECT_GT (loudest (after), 36 + 5);
    EXPECT_GT (*std::max_element (after.begin(), after.end()), -20.0f);
}

TEST (SpectrumAnalyzer, IntakeAndComputeNeverAllocate)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 48000.0, 512, 1 });
    const auto sine = sineAtBin (100, 48000.0, 6000);
    std::array<float, SpectrumAnalyzer::numPoints> levels {};

    // Counts heap allocations while in scope. pushSamples, compute, and prepare at a new rate must
    // together make none.
    Ovlo::test::ScopedAllocationCounter counter;
    analyser.pushSamples (sine.data(), (int) sine.size());
    analyser.compute (levels.data(), (int) levels.size());
    analyser.prepare ({ 96000.0, 512, 1 });
    analyser.compute (levels.data(), (int) levels.size());
    EXPECT_EQ (counter.count(), 0);
}

TEST (SpectrumAnalyzer, CopiedHistoryComputesTheSameSpectrum)
{
    Ovlo::SpectrumAnalyzer source, copy;
    for (auto* analyzer : { &source, &copy })
        analyzer->prepare ({ 48000.0, 512, 1 });

    juce::Random random (9);
    std::vector<float> block (700);
    std::vector<float> expected (64), actual (64);
    // Copies after small and large amounts of new signal, across the ring's wrap.
    for (const auto blocksBetweenCopies : { 1, 3, 9, 1, 2 })
    {
        for (int b = 0; b < blocksBetweenCopies; ++b)
        {
            for (auto& sample : block)
                sample = random.nextFloat() - 0.5f;
            source.pushSamples (block.data(), (int) block.size());
        }
        copy.copyHistoryFrom (source);
        source.compute (expected.data(), 64);
        copy.compute (actual.data(), 64);
        // The copy's spectrum must be exactly equal, not just close.
        EXPECT_EQ (actual, expected) << "after " << blocksBetweenCopies << " blocks";
    }
}

TEST (SpectrumAnalyzer, DetailShowsATonePeakWhereTheCoarsePointsDiluteIt)
{
    SpectrumAnalyzer analyser;
    analyser.prepare ({ 44100.0, 512, 1 });
    std::vector<float> detail ((size_t) SpectrumAnalyzer::numDetailPoints, 1.0f);

    (void) levelsOf (analyser);
    analyser.computeDetail (detail.data(), (int) detail.size());
    EXPECT_EQ (detail, std::vector<float> (detail.size(), SpectrumAnalyzer::minimumDb))
        << "silence";

    const auto sine = sineAtBin (48, 44100.0, SpectrumAnalyzer::historySize);
    analyser.pushSamples (sine.data(), (int) sine.size());
    const auto coarse = levelsOf (analyser);
    analyser.computeDetail (detail.data(), (int) detail.size());

    const auto loudest = (int) (std::max_element (detail.begin(), detail.end()) - detail.begin());
    // Reads the detail index as log-spaced from 20 Hz (index 0) to 20 kHz (index 511).
    const auto loudestFrequency = 20.0 * std::pow (1000.0, loudest / 511.0);
    // The expected frequency is 48 × 44100 / 2048 ≈ 1033.6 Hz, with a 15 Hz tolerance.
    EXPECT_NEAR (loudestFrequency, 48 * 44100.0 / 2048, 15.0);
    // The coarse point averages five bins, while the detail peak must stand at least 6 dB above
    // it.
    EXPECT_GT (detail[(size_t) loudest], coarse[36] + 6.0f) << "the tone is not averaged away";
    EXPECT_NEAR (coarse[36], -13.75f, 0.05f) << "the 64 points keep their own scale";

    for (const auto level : detail)
        EXPECT_TRUE (level >= SpectrumAnalyzer::minimumDb && level <= 0.0f) << level;
}
