#include "support/ProcessorFixture.h"

using namespace Ovlo;
using Ovlo::test::makeNoise;
using Ovlo::test::makeProcessor;
using Ovlo::test::render;
using Ovlo::test::setParameter;

TEST (RenderPath, BypassPassesTheInputBitExact)
{
    const auto processor = makeProcessor();
    setParameter (*processor, ID::bypass, 1.0f);
    setParameter (*processor, ID::inputGain, 12.0f);
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    processor->prepareToPlay (48000.0, 256);

    const auto input = makeNoise (2, 4096, 1.5f);
    const auto output = render (*processor, input, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i))
                << "ch " << ch << " i " << i;
}

TEST (RenderPath, BlocksLargerThanPreparedAreProcessedWhole)
{
    const auto processor = makeProcessor();
    processor->setStateInformation (nullptr, 0); // no default preset and no oversampling:
    setParameter (*processor, ID::oversamplingFactor, 0.0f); // the EQ stays transparent
    setParameter (*processor, ID::outputGain, -6.0f);
    processor->prepareToPlay (48000.0, 64);

    const auto input = makeNoise (2, 1000, 0.5f);
    const auto output = render (*processor, input, 1000);
    const auto expectedGain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (output.getSample (0, 999), input.getSample (0, 999) * expectedGain, 1.0e-6f);
}

TEST (RenderPath, NonFiniteInputDoesNotLatch)
{
    const auto processor = makeProcessor();
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    setParameter (*processor, ID::lowpassEnabled, 1.0f);
    setParameter (*processor, ID::mix, 50.0f);
    processor->prepareToPlay (48000.0, 128);

    auto input = makeNoise (2, 128 * 8, 0.5f);
    input.setSample (0, 200, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 300, std::numeric_limits<float>::infinity());
    const auto output = render (*processor, input, 128);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 384; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "ch " << ch << " i " << i;
}

namespace
{
/** A processor without a preset and with the given setup, prepared at 48 kHz: with oversampling
    off its EQ is transparent. */
std::unique_ptr<OvloAudioProcessorWrapper>
transparentProcessor (const std::vector<std::pair<const juce::ParameterID*, float>>& settings,
                      int blockSize = 256)
{
    auto processor = makeProcessor();
    processor->setStateInformation (nullptr, 0);
    for (const auto& [id, value] : settings)
        setParameter (*processor, *id, value);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

juce::AudioBuffer<float> sine (float frequency, float amplitude, int numSamples,
                               double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (
                ch, i, amplitude * (float) std::sin (2.0 * M_PI * frequency * i / sampleRate));
    return buffer;
}

float rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, length), -200.0f);
}
} // namespace

TEST (RenderPath, MixAt99Point9BehavesAsFullyWet)
{
    // A 6 dB output cut separates wet from dry: a mixed block is louder than a fully wet one.
    for (const auto& [mix, expectDry] : { std::pair { 99.9f, false }, std::pair { 99.8f, true } })
    {
        const auto processor = transparentProcessor (
            { { &ID::oversamplingFactor, 0.0f }, { &ID::outputGain, -24.0f }, { &ID::mix, mix } });
        const auto input = makeNoise (2, 48000, 0.5f);
        const auto output = render (*processor, input, 256);
        const auto wetOnly = input.getSample (0, 40000) * juce::Decibels::decibelsToGain (-24.0f);
        const auto difference = std::abs (output.getSample (0, 40000) - wetOnly);
        if (expectDry)
            EXPECT_GT (difference, 1.0e-4f) << "mix " << mix;
        else
            EXPECT_LT (difference, 1.0e-6f) << "mix " << mix;
    }
}

TEST (RenderPath, DeltaWithATransparentEqIsSilent)
{
    for (const auto gains :
         { std::pair { 0.0f, 0.0f }, std::pair { 12.0f, -6.0f }, std::pair { -18.0f, 9.0f } })
    {
        const auto processor = transparentProcessor ({ { &ID::oversamplingFactor, 0.0f },
                                                       { &ID::delta, 1.0f },
                                                       { &ID::inputGain, gains.first },
                                                       { &ID::outputGain, gains.second } });
        const auto input = makeNoise (2, 48000, 0.05f);
        const auto output = render (*processor, input, 256);
        // once the 50 ms gain ramps have settled
        EXPECT_LT (output.getMagnitude (9600, 38400), 1.0e-5f)
            << "input " << gains.first << " dB, output " << gains.second << " dB";
    }
}

TEST (RenderPath, DryPathIsAlignedWithTheReportedLatency)
{
    // The dry part of a 50 % mix is what remains after taking away half of the fully wet output.
    const auto renderImpulse = [] (int choice, float mix, int& latency)
    {
        const auto processor = transparentProcessor (
            { { &ID::oversamplingFactor, (float) choice }, { &ID::mix, mix } });
        // bands at 0 dB without drive: the wet path is the oversampler's delay and nothing else
        Preset flat;
        flat.name = "flat";
        flat.numPoints = 2;
        const juce::Array<EQPoint> state { EQPoint { 100.0f, 1.0f, 0.0f, 0.0f, 0 },
                                           EQPoint { 5000.0f, 1.0f, 0.0f, 0.0f, 0 } };
        flat.states.add (state, state);
        processor->getPresetManager().presets.add (flat);
        processor->loadPresetByName ("flat");
        latency = processor->getLatencySamples();

        juce::AudioBuffer<float> impulse (2, 2048);
        impulse.clear();
        impulse.setSample (0, 100, 1.0f);
        return render (*processor, impulse, 256);
    };

    for (const auto choice : { 0, 1, 2, 3, 4 })
    {
        auto latency = 0;
        const auto mixed = renderImpulse (choice, 50.0f, latency);
        const auto wet = renderImpulse (choice, 100.0f, latency);
        if (choice == 0)
            EXPECT_EQ (latency, 0);
        else
            EXPECT_GT (latency, 0) << "choice " << choice;

        for (int i = 0; i < 2048; ++i)
        {
            const auto dry = mixed.getSample (0, i) - 0.5f * wet.getSample (0, i);
            ASSERT_NEAR (dry, i == 100 + latency ? 0.5f : 0.0f, 1.0e-5f)
                << "oversampling choice " << choice << ", sample " << i << ", latency " << latency;
        }
    }
}

TEST (RenderPath, FreeBuildReportsNoLatency)
{
    auto processor = makeProcessor (Edition::free);
    setParameter (*processor, ID::oversamplingFactor, 4.0f);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST (RenderPath, SoftLimiterCurveAndFlag)
{
    const struct
    {
        float peak;
        float expectedPeak;
        bool limited;
    } cases[] = {
        { 0.5f, 0.5f, false },
        { 0.966f, 0.966f, false },
        { 0.97f, 0.966f + 0.034f * std::tanh (0.004f / 0.034f), true },
        { 2.0f, 0.966f + 0.034f * std::tanh (1.034f / 0.034f), true },
        { 100.0f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto processor = transparentProcessor ({ { &ID::oversamplingFactor, 0.0f } });
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        block.setSample (0, 10, c.peak);
        block.setSample (1, 20, -c.peak);
        const auto output = render (*processor, block, 64);
        EXPECT_NEAR (output.getSample (0, 10), c.expectedPeak, 1.0e-6f) << "peak " << c.peak;
        EXPECT_NEAR (output.getSample (1, 20), -c.expectedPeak, 1.0e-6f) << "peak " << c.peak;
        EXPECT_LE (output.getMagnitude (0, 64), 1.0f);
        EXPECT_EQ (processor->limiterActive.load(), c.limited) << "peak " << c.peak;
    }
}

TEST (RenderPath, OutputFiltersAtTheirCorner)
{
    // (slope, expected dB at the corner) for both filter types: one first-order section is 3 dB
    // down, one Butterworth section 3 dB, two sections 6 dB, four sections 12 dB.
    const std::pair<int, float> slopes[] = {
        { 0, -3.01f }, { 1, -3.01f }, { 2, -6.02f }, { 3, -12.04f }
    };
    for (const auto& [slope, expectedDb] : slopes)
        for (const auto highpass : { true, false })
        {
            const auto corner = highpass ? 200.0f : 4000.0f;
            const auto processor = transparentProcessor (
                { { highpass ? &ID::highpassEnabled : &ID::lowpassEnabled, 1.0f },
                  { highpass ? &ID::highpassFreq : &ID::lowpassFreq, corner },
                  { highpass ? &ID::highpassSlope : &ID::lowpassSlope, (float) slope } });
            const auto input = sine (corner, 0.25f, 48000);
            const auto output = render (*processor, input, 256);
            EXPECT_NEAR (rmsDb (output, 24000, 24000) - rmsDb (input, 24000, 24000), expectedDb,
                         0.1f)
                << (highpass ? "high-pass" : "low-pass") << " slope " << slope;
        }
}

TEST (RenderPath, FirstOrderSlopeFallsSixDecibelsPerOctave)
{
    const auto processor = transparentProcessor ({ { &ID::lowpassEnabled, 1.0f },
                                                   { &ID::lowpassFreq, 500.0f },
                                                   { &ID::lowpassSlope, 0.0f } });
    const auto input = sine (4000.0f, 0.25f, 48000);
    const auto output = render (*processor, input, 256);
    // three octaves above the corner: close to -18 dB for a first-order section
    EXPECT_NEAR (rmsDb (output, 24000, 24000) - rmsDb (input, 24000, 24000), -18.1f, 0.5f);
}

TEST (RenderPath, ADisabledFilterFollowsItsFrequency)
{
    const auto processor = transparentProcessor ({ { &ID::highpassFreq, 20.0f } });
    const auto input = sine (200.0f, 0.25f, 48000);
    setParameter (*processor, ID::highpassFreq, 200.0f);
    render (*processor, input, 256); // the ramp runs while the filter is off
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    const auto output = render (*processor, input, 256);
    EXPECT_NEAR (rmsDb (output, 24000, 24000) - rmsDb (input, 24000, 24000), -3.01f, 0.1f);
}

TEST (RenderPath, TheReportedLatencyHoldsWithoutAPreset)
{
    // No preset plays, yet the host compensates the reported latency: the signal must carry it.
    for (const auto choice : { 1, 4 })
    {
        const auto processor =
            transparentProcessor ({ { &ID::oversamplingFactor, (float) choice } });
        const auto latency = processor->getLatencySamples();
        ASSERT_GT (latency, 0);

        juce::AudioBuffer<float> impulse (2, 1024);
        impulse.clear();
        impulse.setSample (0, 100, 1.0f);
        const auto output = render (*processor, impulse, 256);
        auto loudest = 0;
        for (int i = 0; i < 1024; ++i)
            if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, loudest)))
                loudest = i;
        EXPECT_NEAR (loudest, 100 + latency, 1) << "oversampling choice " << choice;
    }
}
