/*
 * Renders signals through the whole processor and checks the output. Bypass must give the input
 * exactly, delayed by the reported latency, and must crossfade when switched. Oversized blocks,
 * non-finite input and huge finite input are tested, as are mix and delta alignment, the soft
 * limiter's curve, and the output filters' corners and slopes. The reported latency must equal the
 * signal's real delay. Most tests use transparentProcessor, which clears the preset with an empty
 * state, so with oversampling off any change to the signal comes from the path under test. rmsDb
 * compares levels over the second half of a rendered tone, after start-up transients.
 */
#include "support/BypassClicks.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"

using namespace Ovlo;
using Ovlo::test::makeNoise;
using Ovlo::test::makeProcessor;
using Ovlo::test::render;
using Ovlo::test::setParameter;

TEST (RenderPath, BypassPassesTheInputBitExactDelayedByTheReportedLatency)
{
    // Hosts compensate the reported latency, bypassed or not: the input comes out exactly that
    // much later, whatever the block size (3 is shorter than every latency).
    for (const auto choice : { 0, 1, 2, 3, 4 })
        for (const auto blockSize : { 3, 256 })
        {
            // Bypass has to ignore the +12 dB input gain and the enabled high-pass, and the output
            // must match the input bit for bit.
            const auto processor = makeProcessor();
            setParameter (*processor, ID::bypass, 1.0f);
            setParameter (*processor, ID::inputGain, 12.0f);
            setParameter (*processor, ID::highpassEnabled, 1.0f);
            setParameter (*processor, ID::oversamplingFactor, (float) choice);
            // With a 3-sample block the delay spans several blocks for every choice above 0.
            processor->prepareToPlay (48000.0, blockSize);
            const auto latency = processor->getLatencySamples();
            EXPECT_EQ (latency > 0, choice > 0);

            const auto input = makeNoise (2, 4096, 1.5f);
            const auto output = render (*processor, input, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (ch, i),
                               i < latency ? 0.0f : input.getSample (ch, i - latency))
                        << "choice " << choice << " block " << blockSize << " ch " << ch << " i "
                        << i;
        }
}

TEST (RenderPath, BypassSwitchesCrossfadeAndSettleOnTheDelayedInput)
{
    // A hard switch between the processed and the delayed input is a click; the fade must also
    // work when it spans many short blocks, and with every oversampling latency.
    using Run = test::BypassSwitchRun;

    // Choice 0 has no latency; 1 and 4 are the two ends of the latency range.
    for (const auto choice : { 0, 1, 4 })
        for (const auto blockSize : { 3, 256 })
        {
            SCOPED_TRACE ("choice " + std::to_string (choice) + ", block "
                          + std::to_string (blockSize));
            const auto processor = makeProcessor();
            setParameter (*processor, ID::oversamplingFactor, (float) choice);
            processor->prepareToPlay (Run::sampleRate, blockSize);
            const auto latency = processor->getLatencySamples();

            const std::vector<std::vector<float>> input { Run::makeInput (0), Run::makeInput (1) };
            auto output = input;
            juce::MidiBuffer midi;

            // Bypass is switched only on a block that starts exactly at bypassOn or bypassOff.
            // Those marks therefore have to fall on a block boundary for both block sizes, or the
            // switch never happens.
            for (int start = 0; start < Run::length; start += blockSize)
            {
                if (start == Run::bypassOn || start == Run::bypassOff)
                    setParameter (*processor, ID::bypass, start == Run::bypassOn ? 1.0f : 0.0f);

                // The last block is cut to the samples that remain.
                const auto length = juce::jmin (blockSize, Run::length - start);
                // Output starts as a copy of the input and is processed in place, block by block.
                float* channels[] = { output[0].data() + start, output[1].data() + start };
                juce::AudioBuffer<float> block (channels, 2, length);
                processor->processBlock (block, midi);
                // Switching bypass must never change the reported latency.
                ASSERT_EQ (processor->getLatencySamples(), latency);
            }

            // checkOutput returns an empty string when the crossfade and the settled delayed input
            // are right, and otherwise a description of what went wrong.
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_EQ (Run::checkOutput (input[ch], output[ch], latency), "") << ch;
        }
}

TEST (RenderPath, BlocksLargerThanPreparedAreProcessedWhole)
{
    const auto processor = makeProcessor();
    processor->setStateInformation (nullptr, 0); // no default preset and no oversampling:
    setParameter (*processor, ID::oversamplingFactor, 0.0f); // the EQ stays transparent
    setParameter (*processor, ID::outputGain, -6.0f);
    processor->prepareToPlay (48000.0, 64);

    const auto input = makeNoise (2, 1000, 0.5f);
    // A single 1000-sample block after preparing for 64. Output gain of -6 dB gives 10^(-0.3),
    // about 0.501, and the last sample must carry exactly that gain.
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
    // The NaN at sample 200 and the infinity at 300 both fall in the block covering 256 to 383.
    // The checks start at 384, so every later block must be finite again.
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
    // setStateInformation (nullptr, 0) is what leaves this processor without a preset.
    auto processor = makeProcessor();
    processor->setStateInformation (nullptr, 0);
    for (const auto& [id, value] : settings)
        setParameter (*processor, *id, value);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

// The same sine on both channels.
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
    // The -200 dB floor keeps silence finite, so differences of levels stay comparable.
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, length), -200.0f);
}
} // namespace

// 99.9 % must count as fully wet, while 99.8 % must still mix in some dry signal. Sample 40000
// lies long after the gain ramps have settled. The fully wet value there is the input times about
// 0.063, which is -24 dB, and any dry share pushes the output away from that value.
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
    // The pairs include gains that do not cancel each other, and delta must still be silent for
    // each of them.
    for (const auto& gains :
         { std::pair { 0.0f, 0.0f }, std::pair { 12.0f, -6.0f }, std::pair { -18.0f, 9.0f } })
    {
        // Delta must stay silent after the gain ramps. The check runs from 9600 to 38400, between
        // 0.2 s and 0.8 s, well after 50 ms (2400 samples).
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

TEST (RenderPath, DryAndWetLineUpExactlyAtEveryMix)
{
    // Without bands the dry and the wet path carry the same signal: any mix of them equals the
    // fully wet output, sample for sample, with every oversampling choice.
    const auto renderImpulse = [] (int choice, float mix)
    {
        const auto processor = transparentProcessor (
            { { &ID::oversamplingFactor, (float) choice }, { &ID::mix, mix } });
        // Only channel 0 gets the impulse. At 0.5 it sits under the limiter's knee at 0.966, so
        // the limiter plays no part.
        juce::AudioBuffer<float> impulse (2, 2048);
        impulse.clear();
        impulse.setSample (0, 100, 0.5f); // below the limiter
        return render (*processor, impulse, 256);
    };

    for (const auto choice : { 0, 1, 2, 3, 4 })
    {
        // The fully wet impulse response for each choice is the reference for mixes of 0, 30 and
        // 50 %.
        const auto wet = renderImpulse (choice, 100.0f);
        for (const auto mix : { 0.0f, 30.0f, 50.0f })
        {
            const auto mixed = renderImpulse (choice, mix);
            for (int i = 0; i < 2048; ++i)
                ASSERT_NEAR (mixed.getSample (0, i), wet.getSample (0, i), 1.0e-6f)
                    << "oversampling choice " << choice << ", mix " << mix << ", sample " << i;
        }
    }
}

TEST (RenderPath, MixedOversampledSignalHasNoCombFilter)
{
    // A dry path delayed by a whole number of samples against the oversampler's own phase
    // response cancelled the top octave (down to -41 dB at 15 kHz with 8x at 48 kHz).
    for (const auto sampleRate : { 44100.0, 48000.0 })
        for (const auto choice : { 1, 3, 4 })
            for (const auto frequency : { 1000.0f, 15000.0f, 18000.0f })
            {
                const auto processor = makeProcessor();
                processor->setStateInformation (nullptr, 0);
                setParameter (*processor, ID::oversamplingFactor, (float) choice);
                setParameter (*processor, ID::mix, 50.0f);
                processor->prepareToPlay (sampleRate, 256);
                // The cast applies to sampleRate before the division: at 44100 Hz, n is 22050
                // samples, half a second.
                const auto n = (int) sampleRate / 2;
                const auto input = sine (frequency, 0.25f, n, sampleRate);
                const auto output = render (*processor, input, 256);
                // Mixing dry and wet at 50 % must keep the tone's level within 0.05 dB at 1, 15
                // and 18 kHz.
                EXPECT_NEAR (rmsDb (output, n / 2, n / 2) - rmsDb (input, n / 2, n / 2), 0.0f,
                             0.05f)
                    << sampleRate << " Hz, choice " << choice << ", " << frequency << " Hz";
            }
}

TEST (RenderPath, HugeFiniteInputNeverLeavesANonFiniteSample)
{
    struct Setup
    {
        const char* name;
        std::vector<std::pair<const juce::ParameterID*, float>> values;
    };
    const Setup setups[] = {
        { "wet", {} },
        { "mix 50 %", { { &ID::mix, 50.0f } } },
        { "delta", { { &ID::delta, 1.0f } } },
        { "filters, +24 dB in",
          { { &ID::highpassEnabled, 1.0f },
            { &ID::lowpassEnabled, 1.0f },
            { &ID::inputGain, 24.0f },
            { &ID::mix, 70.0f } } },
        { "bypass", { { &ID::bypass, 1.0f } } },
    };

    for (const auto& setup : setups)
        for (const auto choice : { 0, 1, 2, 3, 4 })
        {
            // Unlike transparentProcessor, this keeps the default preset, so the burst goes
            // through real bands and drive.
            const auto processor = makeProcessor(); // the default preset, with drive
            setParameter (*processor, ID::oversamplingFactor, (float) choice);
            for (const auto& [id, value] : setup.values)
                setParameter (*processor, *id, value);
            processor->prepareToPlay (48000.0, 128);

            auto input = makeNoise (2, 128 * 40, 0.25f);
            // Samples 1000 to 1099 alternate between ±3e38, close to the largest float (about
            // 3.4e38). Any gain above roughly 1.13 would turn them into infinity.
            for (int i = 1000; i < 1100; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    input.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e38f);
            const auto output = render (*processor, input, 128);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (output.getSample (ch, i)))
                        << setup.name << ", choice " << choice << ", ch " << ch << " i " << i;
            // RMS over blocks 30 to 39 (samples 3840 to 5119) must exceed 0.01, so the sound has
            // to come back after the burst.
            EXPECT_GT (output.getRMSLevel (0, 128 * 30, 128 * 10), 0.01f)
                << setup.name << ", choice " << choice << ": the sound comes back after the burst";
        }
}

TEST (RenderPath, FreeBuildReportsNoLatency)
{
    // The free edition must report no latency even with choice 4 set.
    auto processor = makeProcessor (Edition::free);
    setParameter (*processor, ID::oversamplingFactor, 4.0f);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST (RenderPath, SoftLimiterCurveAndFlag)
{
    // Peaks up to 0.966 pass unchanged. Above that, the output is 0.966 + 0.034·tanh((peak −
    // 0.966)/0.034). For 0.97 that is tanh(0.1176) ≈ 0.117, giving about 0.96998. For 100 the tanh
    // saturates and the output is 1.0.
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
        // A fresh processor for each case, so the limiter flag from one case cannot carry into the
        // next.
        const auto processor = transparentProcessor ({ { &ID::oversamplingFactor, 0.0f } });
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        block.setSample (0, 10, c.peak);
        block.setSample (1, 20, -c.peak);
        const auto output = render (*processor, block, 64);
        EXPECT_NEAR (output.getSample (0, 10), c.expectedPeak, 1.0e-6f) << "peak " << c.peak;
        EXPECT_NEAR (output.getSample (1, 20), -c.expectedPeak, 1.0e-6f) << "peak " << c.peak;
        EXPECT_LE (output.getMagnitude (0, 64), 1.0f);
        // isLimiterActive must be true only for the cases whose peak went through the curve.
        EXPECT_EQ (processor->isLimiterActive(), c.limited) << "peak " << c.peak;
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
            // Tones are played exactly at the corner: 200 Hz for the high-pass and 4 kHz for the
            // low-pass.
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
    // 4000 Hz is 500 × 2³, three octaves above the corner. A first-order section loses 10·log10(1
    // + 8²) ≈ 18.1 dB there.
    const auto input = sine (4000.0f, 0.25f, 48000);
    const auto output = render (*processor, input, 256);
    // three octaves above the corner: close to -18 dB for a first-order section
    EXPECT_NEAR (rmsDb (output, 24000, 24000) - rmsDb (input, 24000, 24000), -18.1f, 0.5f);
}

TEST (RenderPath, ADisabledFilterFollowsItsFrequency)
{
    // The high-pass starts disabled at 20 Hz. Its frequency ramp has to keep running while it is
    // off, so that once it is switched on it already sits at 200 Hz, -3.01 dB at the tone, instead
    // of sweeping up from 20.
    const auto processor = transparentProcessor ({ { &ID::highpassFreq, 20.0f } });
    const auto input = sine (200.0f, 0.25f, 48000);
    setParameter (*processor, ID::highpassFreq, 200.0f);
    render (*processor, input, 256); // the ramp runs while the filter is off
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    const auto output = render (*processor, input, 256);
    EXPECT_NEAR (rmsDb (output, 24000, 24000) - rmsDb (input, 24000, 24000), -3.01f, 0.1f);
}

TEST (RenderPath, TheReportedLatencyIsTheSignalsDelay)
{
    // No preset plays, yet the host compensates the reported latency: the signal must carry it,
    // to a fraction of a sample (a low tone passes the oversampler with its pure delay).
    for (const auto choice : { 1, 2, 3, 4 })
    {
        const auto processor =
            transparentProcessor ({ { &ID::oversamplingFactor, (float) choice } });
        const auto latency = processor->getLatencySamples();
        ASSERT_GT (latency, 0);
        // The reported latency must match the EQ's figure for the same choice.
        EXPECT_EQ ((float) latency,
                   ProcessorTestAccess::eq (*processor).getLatencySamples (choice));

        // A 50 Hz tone with amplitude 0.25. Misaligning it by one sample changes a sample by up to
        // 0.25·2π·50/48000 ≈ 0.0016, which is 0.65 % of the amplitude. The limit, 2.5e-5, is 0.01
        // %.
        const auto input = sine (50.0f, 0.25f, 48000);
        const auto output = render (*processor, input, 256);
        auto largestError = 0.0f;
        for (int i = 24000; i < 48000; ++i)
            largestError = std::max (largestError, std::abs (output.getSample (0, i)
                                                             - input.getSample (0, i - latency)));
        // 0.01 % of the amplitude; one sample of misalignment would be 0.65 %
        EXPECT_LT (largestError, 2.5e-5f) << "oversampling choice " << choice;
    }
}
