/*
 * Tests the envelope follower through one path: a default config is edited, applied, the follower
 * is prepared with a sample rate and a largest block, and mono blocks go through process before
 * currentValue is read. The cases check that peak and RMS levels, scaled by sensitivity and
 * clamped to 1, do not depend on block size. They also check the attack time constant, per-block
 * decay while disabled, pre-filter coefficients against the stock JUCE biquads, geometric cutoff
 * glides, and recovery from non-finite input.
 */
#include "modulation/EnvelopeFollower.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace Ovlo;

namespace
{
// Starts from a default config so each case states only what it changes; the blockSize given to
// prepare is the follower's largest block, not the size feed later uses.
EnvelopeFollower makeFollower (double sampleRate, int blockSize,
                               std::function<void (EnvelopeFollowerConfig&)> edit)
{
    EnvelopeFollowerConfig config;
    edit (config);
    EnvelopeFollower follower;
    follower.applyConfig (config);
    follower.prepare (sampleRate, blockSize);
    return follower;
}

// The phase comes from the sample index in double, so 1000 Hz at 48000 Hz is exactly 48 samples a
// cycle and 4800 samples are 100 whole cycles.
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] =
            amplitude
            * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return samples;
}

/** Feeds `signal` (mono) in blocks and answers the follower's value after the last one. */
float feed (EnvelopeFollower& follower, const std::vector<float>& signal, int blockSize)
{
    // The last block may be short: 4800 samples in blocks of 512 end with 4800 - 9 * 512 = 192
    // samples.
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const float* channels[] { signal.data() + start };
        follower.process (channels, 1, (int) std::min ((size_t) blockSize, signal.size() - start));
    }
    return follower.currentValue;
}
} // namespace

TEST (ModulationEnvelopeFollower, BlockLevels)
{
    struct Case
    {
        const char* name;
        std::function<void (EnvelopeFollowerConfig&)> configure;
        float amplitude, expected;
    };
    const auto fast = [] (auto& c)
    {
        c.attackMs = 0.1f;
        c.releaseMs = 1.0f;
    };
    // Expected values: a full sine's RMS is 1/sqrt 2 = 0.7071; 0.8 * 2 = 1.6 clamps to 1; 0.8 *
    // 0.5 = 0.4; a 0.5 sine's RMS of 0.3536 doubled gives 0.7071.
    const std::vector<Case> cases {
        { "full-scale sine, peak", fast, 1.0f, 1.0f },
        { "full-scale sine, RMS",
          [&] (auto& c)
          {
              fast (c);
              c.detectionMode = 1;
          },
          1.0f, 0.7071f },
        { "sensitivity 2 on a peak of 0.8 clamps",
          [&] (auto& c)
          {
              fast (c);
              c.sensitivity = 2.0f;
          },
          0.8f, 1.0f },
        { "sensitivity 0.5 halves",
          [&] (auto& c)
          {
              fast (c);
              c.sensitivity = 0.5f;
          },
          0.8f, 0.4f },
        { "RMS of a 0.5 sine at sensitivity 2",
          [&] (auto& c)
          {
              fast (c);
              c.detectionMode = 3;
              c.sensitivity = 2.0f;
          },
          0.5f, 0.7071f },
    };
    // Blocks of 4096 exceed the 512 given to prepare, so this also covers oversized blocks.
    for (const auto& test : cases)
        for (const auto blockSize : { 64, 512, 4096 })
        {
            auto follower = makeFollower (48000.0, 512, test.configure);
            const auto value =
                feed (follower, sine (1000.0, 48000.0, 4800, test.amplitude), blockSize);
            EXPECT_NEAR (value, test.expected, 2.0e-3f) << test.name << ", blocks of " << blockSize;
        }
}

TEST (ModulationEnvelopeFollower, AttackReachesOneMinusOneOverEAfterItsTimeWhateverTheBlocks)
{
    // 480 ones at 48 kHz last 10 ms; ending at 1 - e^-1 = 0.6321 for every block size means pieces
    // of 1, 16, 60 or 480 samples all give the same smoothing.
    for (const auto blockSize : { 1, 16, 60, 480 })
    {
        auto follower = makeFollower (48000.0, 32, [] (auto&) {}); // blocks above 32 run in pieces
        const std::vector<float> ones (480, 1.0f);
        EXPECT_NEAR (feed (follower, ones, blockSize), 1.0f - std::exp (-1.0f), 1.0e-4f)
            << "blocks of " << blockSize;
    }
}

TEST (ModulationEnvelopeFollower, DisabledDecaysPerBlock)
{
    // An attack of 0.1 ms lets 512 ones bring the value to 1.
    auto follower = makeFollower (44100.0, 512, [] (auto& c) { c.attackMs = 0.1f; });
    feed (follower, std::vector<float> (512, 1.0f), 512);
    ASSERT_NEAR (follower.currentValue, 1.0f, 1.0e-6f);

    // Once disabled, each process call multiplies the value by 0.99 whatever its length or input,
    // so one block gives 0.99 and 100 blocks give 0.99^100 = 0.366.
    EnvelopeFollowerConfig disabled;
    disabled.enabled = false;
    follower.applyConfig (disabled);
    feed (follower, std::vector<float> (512, 1.0f), 512);
    EXPECT_NEAR (follower.currentValue, 0.99f, 1.0e-6f);
    for (int block = 1; block < 100; ++block)
        follower.process (nullptr, 0, 512);
    EXPECT_NEAR (follower.currentValue, std::pow (0.99f, 100.0f), 1.0e-4f);
    EXPECT_NEAR (follower.currentValue, 0.366f, 1.0e-3f);
}

TEST (ModulationEnvelopeFollower, PreFilterMatchesTheStockDesignsAndItsLimits)
{
    struct Case
    {
        float frequency;
        double sampleRate;
        int filterType;
        float storedFrequency, designedCutoff;
    };
    // A cutoff of 5 Hz is raised to 20 and 30000 is stored as 20000; at 32 kHz the stored 20000 is
    // designed at 0.49 * 32000 = 15680 Hz.
    const Case cases[] {
        { 5.0f, 48000.0, 0, 20.0f, 20.0f },
        { 30000.0f, 48000.0, 1, 20000.0f, 20000.0f },
        { 20000.0f, 32000.0, 1, 20000.0f, 15680.0f },
        { 1000.0f, 44100.0, 0, 1000.0f, 1000.0f },
    };
    for (const auto& test : cases)
    {
        auto follower = makeFollower (test.sampleRate, 512,
                                      [&] (auto& c)
                                      {
                                          c.filterEnabled = true;
                                          c.filterType = test.filterType;
                                          c.filterFrequency = test.frequency;
                                      });
        EXPECT_FLOAT_EQ (follower.filterFrequency, test.storedFrequency);

        auto stock = test.filterType == 0 ? juce::dsp::IIR::Coefficients<float>::makeHighPass (
                         test.sampleRate, test.designedCutoff, 0.707f)
                                          : juce::dsp::IIR::Coefficients<float>::makeLowPass (
                                              test.sampleRate, test.designedCutoff, 0.707f);
        // The stock biquad holds five coefficients normalised so a0 is 1: b0, b1, b2, a1, a2, the
        // order of ours.
        const auto* raw = stock->getRawCoefficients();
        const float ours[] { follower.filter.b0(), follower.filter.b1(), follower.filter.b2(),
                             follower.filter.a1(), follower.filter.a2() };
        // The tolerance is relative for coefficients above 1 and 2e-4 absolute below.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (ours[i], raw[i], 2.0e-4f * std::max (1.0f, std::abs (raw[i])))
                << "coefficient " << i << " at " << test.frequency << " Hz, " << test.sampleRate
                << " Hz";
    }
}

TEST (ModulationEnvelopeFollower, FilterTypeAndCutoffChanges)
{
    const auto hum = sine (100.0, 48000.0, 9600, 1.0f);
    auto follower = makeFollower (48000.0, 512,
                                  [] (auto& c)
                                  {
                                      c.attackMs = 0.1f;
                                      c.releaseMs = 1.0f;
                                      c.filterEnabled = true;
                                      c.filterFrequency = 2000.0f;
                                  });
    // The default filter type is the high-pass, since this config sets no filterType.
    EXPECT_LT (feed (follower, hum, 512), 0.01f) << "a 2 kHz high-pass removes a 100 Hz hum";

    EnvelopeFollowerConfig lowPass;
    lowPass.attackMs = 0.1f;
    lowPass.releaseMs = 1.0f;
    lowPass.filterEnabled = true;
    lowPass.filterType = 1;
    lowPass.filterFrequency = 2000.0f;
    follower.applyConfig (lowPass);
    // Only the type changes here; the cutoff stays 2000 Hz.
    EXPECT_GT (feed (follower, hum, 512), 0.95f)
        << "the low-pass lets it through from the next block";

    // No samples run between these two changes, so the second glide starts from the current 2000
    // Hz, not from the pending 100 Hz.
    lowPass.filterFrequency = 100.0f;
    follower.applyConfig (lowPass);
    lowPass.filterFrequency = 1000.0f;
    follower.applyConfig (lowPass);
    ASSERT_NEAR (follower.smoothedFilterFrequency.getCurrentValue(), 2000.0f, 1.0f)
        << "glides from the current cutoff";

    // 1200 samples at 48 kHz are 0.025 s, half the ramp: a geometric glide is at sqrt(100 * 1000)
    // = 316.2 Hz, where a linear one would be at 550.
    follower.smoothedFilterFrequency.setCurrentAndTargetValue (100.0f);
    follower.smoothedFilterFrequency.setTargetValue (1000.0f);
    feed (follower, std::vector<float> (1200, 0.0f), 1200);
    EXPECT_NEAR (follower.smoothedFilterFrequency.getCurrentValue(), std::sqrt (100.0f * 1000.0f),
                 1.0f)
        << "half-way through the 0.05 s ramp, geometrically";
    feed (follower, std::vector<float> (1200, 0.0f), 1200);
    EXPECT_FLOAT_EQ (follower.smoothedFilterFrequency.getCurrentValue(), 1000.0f);
}

TEST (ModulationEnvelopeFollower, NonFiniteInputNeverLatches)
{
    auto follower = makeFollower (48000.0, 64,
                                  [] (auto& c)
                                  {
                                      c.detectionMode = 1;
                                      c.filterEnabled = true;
                                      c.attackMs = 0.1f;
                                      c.releaseMs = 1.0f;
                                  });
    // NaN and infinity pass through both the pre-filter and the RMS detector here.
    std::vector<float> broken (64, std::numeric_limits<float>::quiet_NaN());
    broken[3] = std::numeric_limits<float>::infinity();
    feed (follower, broken, 64);
    EXPECT_TRUE (std::isfinite (follower.currentValue.load()));
    // After the broken block, 4800 samples of a 0.5 sine must reach its RMS of 0.354 within 0.02.
    const auto value = feed (follower, sine (1000.0, 48000.0, 4800, 0.5f), 64);
    EXPECT_NEAR (value, 0.5f * 0.7071f, 0.02f) << "recovers once the input is finite again";
}
