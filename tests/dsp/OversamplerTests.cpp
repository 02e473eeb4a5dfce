/*
 * Checks HalfBandOversampler against JUCE's dsp::Oversampling, set up with half-band polyphase IIR
 * filters, as the reference. renderBoth feeds the same input through both in irregular block
 * sizes, calling processUp, then a shaping function on each upsampled channel, then processDown.
 * Filter state must therefore carry correctly across block edges of any length up to the prepared
 * maximum. Further tests compare reported latency and the alias level of a driven 15 kHz tone.
 * Others cover reset, mono blocks that must leave channel 1's state untouched, and a dry signal
 * passed along with the processed one.
 */
#include "dsp/HalfBandOversampler.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using namespace Ovlo;

namespace
{
using Framework = juce::dsp::Oversampling<float>;

// In JUCE's Oversampling constructor the third argument is the number of 2x stages, and the
// trailing trues select maximum quality and integer latency. initProcessing must run before any
// processing, sized for the largest block that will be passed.
std::unique_ptr<Framework> makeFramework (int numChannels, int stages, int maximumBlockSize)
{
    auto framework = std::make_unique<Framework> (
        (size_t) numChannels, (size_t) stages, Framework::filterHalfBandPolyphaseIIR, true, true);
    framework->initProcessing ((size_t) maximumBlockSize);
    return framework;
}

// What the EQ does at the high rate: a hard kink for drive 3 material and a smooth curve.
void shapeOversampled (float* data, int numSamples, bool hardclip)
{
    // Hardclip triples and clamps, so 0.2 becomes 0.6, and 0.5 becomes 1.5, clamped to 1; the kink
    // sits at |x| = 1/3. The other branch is tanh (2x).
    for (int i = 0; i < numSamples; ++i)
        data[i] = hardclip ? std::clamp (3.0f * data[i], -1.0f, 1.0f) : std::tanh (2.0f * data[i]);
}

struct Renders
{
    // Both start as copies of the input and are overwritten in place, ours by HalfBandOversampler
    // and framework by the reference.
    juce::AudioBuffer<float> ours, framework;
};

// The same signal through both oversamplers in the same blocks, with the shape between the up and
// down passes.
Renders renderBoth (int stages, const juce::AudioBuffer<float>& input, bool hardclip)
{
    // Must be at least the largest entry of blockSizes, since both oversamplers are prepared for
    // this many samples per block.
    constexpr int maxBlock = 300;
    HalfBandOversampler ours;
    ours.prepare (stages, maxBlock);
    auto framework = makeFramework (2, stages, maxBlock);
    Renders renders { input, input };
    // Sizes of 1, 2 and odd lengths make the filters carry state across block edges at every
    // phase. The eight entries sum to 771 samples per cycle.
    const int blockSizes[] = { 1, 300, 7, 64, 256, 13, 128, 2 };
    const int factor = 1 << stages;

    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        // The final block is cut to what remains. For 6000 samples, seven cycles use 5397, leaving
        // 603: 1, 300, 7 and 64 take 372, so the fifth block shrinks from 256 to 231.
        const int n = std::min (blockSizes[block % 8], input.getNumSamples() - start);
        const int channels = 2;

        // Pointers are offset by start, so processDown writes this block's result straight into
        // renders.ours.
        float* oursChannels[] = { renders.ours.getWritePointer (0, start),
                                  renders.ours.getWritePointer (1, start) };
        ours.processUp (oursChannels, channels, n);
        for (int ch = 0; ch < channels; ++ch)
            shapeOversampled (ours.getUpsampled (ch), n * factor, hardclip);
        ours.processDown (oursChannels, channels, n);

        // Wraps the reference buffer over the same start and length, so processSamplesDown also
        // writes in place.
        juce::dsp::AudioBlock<float> frameworkBlock (renders.framework.getArrayOfWritePointers(),
                                                     (size_t) channels, (size_t) start, (size_t) n);
        // The shape is applied in place to the block returned here, before processSamplesDown
        // reads it back down.
        auto up = framework->processSamplesUp (frameworkBlock);
        for (int ch = 0; ch < channels; ++ch)
            shapeOversampled (up.getChannelPointer ((size_t) ch), n * factor, hardclip);
        framework->processSamplesDown (frameworkBlock);

        start += n;
    }

    return renders;
}

// Returns the energy of a - b relative to the energy of b, in dB. An amplitude error of 1e-5 gives
// an energy ratio of 1e-10, which is -100 dB. The 1e-300 floor keeps the log finite when the
// buffers are identical.
double relativeDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double d = (double) a.getSample (ch, i) - (double) b.getSample (ch, i);
            difference += d * d;
            level += (double) b.getSample (ch, i) * (double) b.getSample (ch, i);
        }

    return 10.0 * std::log10 (std::max (difference, 1.0e-300) / level);
}

// Level of the largest component other than the fundamental, relative to it (dB): at 48 kHz a
// 15 kHz tone has no harmonic below Nyquist, so every other peak is an alias.
double largestAliasDb (const float* data, double frequency)
{
    // Order 14 gives a 16384-point FFT.
    constexpr int order = 14, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (
        size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    // JUCE's frequency-only transform works in a buffer of twice the FFT size; only the first half
    // is filled with samples.
    std::vector<float> spectrum (2 * size, 0.0f);
    std::copy (data, data + size, spectrum.begin());
    window.multiplyWithWindowingTable (spectrum.data(), size);
    fft.performFrequencyOnlyForwardTransform (spectrum.data());

    // At 48 kHz a 15 kHz tone lands on bin 15000 / 48000 × 16384 = 5120.
    const int fundamentalBin = juce::roundToInt (frequency / 48000.0 * size);
    float fundamental = 0.0f, alias = 0.0f;
    // Bin 0 (DC) and bins from Nyquist up are skipped. The ±8 bins around the fundamental count as
    // the tone itself, which the Blackman-Harris main lobe spreads over neighbouring bins.
    for (int bin = 1; bin < size / 2; ++bin)
    {
        if (std::abs (bin - fundamentalBin) <= 8)
            fundamental = std::max (fundamental, spectrum[(size_t) bin]);
        else
            alias = std::max (alias, spectrum[(size_t) bin]);
    }

    // Negative when the largest alias is weaker than the fundamental.
    return 20.0 * std::log10 (alias / fundamental);
}
} // namespace

TEST (HalfBandOversampler, MatchesTheFrameworkOversamplerAtEveryFactor)
{
    // Noise at full scale with a burst forty times louder: the shapes' kinks and the range far
    // outside +-1 are where a different filter would show.
    auto input = test::makeNoise (2, 6000, 1.0f, 5);
    // Samples 2000 to 2599 of both channels are scaled by 40.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2000; i < 2600; ++i)
            input.setSample (ch, i, 40.0f * input.getSample (ch, i));

    // Stages 1 to 4 are factors 2, 4, 8 and 16, each run with both shapes.
    for (int stages = 1; stages <= 4; ++stages)
        for (const bool hardclip : { false, true })
        {
            const auto renders = renderBoth (stages, input, hardclip);
            // A -100 dB energy ratio allows roughly a 1e-5 relative amplitude difference between
            // the two outputs.
            EXPECT_LE (relativeDifferenceDb (renders.ours, renders.framework), -100.0)
                << "factor " << (1 << stages) << (hardclip ? ", hardclip" : ", tanh");
        }
}

TEST (HalfBandOversampler, ReportsTheFrameworkLatency)
{
    for (int stages = 1; stages <= 4; ++stages)
    {
        HalfBandOversampler ours;
        // Before prepare the latency reads 0.
        EXPECT_EQ (ours.getLatencySamples(), 0.0f);
        ours.prepare (stages, 64);
        EXPECT_EQ (ours.getFactor(), 1 << stages);
        EXPECT_EQ (ours.getLatencySamples(), makeFramework (2, stages, 64)->getLatencyInSamples())
            << "factor " << (1 << stages);
        // The latency must be a whole number of samples, as the reference was built with integer
        // latency.
        EXPECT_EQ (ours.getLatencySamples(), std::round (ours.getLatencySamples()));
    }
}

TEST (HalfBandOversampler, AliasRejectionOfADrivenToneIsTheFrameworks)
{
    // 32768 samples of a full-scale 15 kHz tone at 48 kHz.
    const auto input = test::makeSine (2, 1 << 15, 15000.0, 48000.0, 1.0f);

    for (int stages = 1; stages <= 4; ++stages)
    {
        const auto renders = renderBoth (stages, input, false);
        // The analysis takes 16384 samples from here, exactly the second half, after the filters
        // have settled.
        const int settled = 1 << 14;
        const double ours = largestAliasDb (renders.ours.getReadPointer (0, settled), 15000.0);
        const double framework =
            largestAliasDb (renders.framework.getReadPointer (0, settled), 15000.0);
        // The two alias levels must agree within 1 dB, not match exactly.
        EXPECT_NEAR (ours, framework, 1.0) << "factor " << (1 << stages);
    }
}

TEST (HalfBandOversampler, ResetStartsFromSilence)
{
    HalfBandOversampler ours;
    ours.prepare (4, 64);
    auto loud = test::makeNoise (2, 64, 1.0f, 3);
    float* channels[] = { loud.getWritePointer (0), loud.getWritePointer (1) };
    ours.processUp (channels, 2, 64);
    ours.processDown (channels, 2, 64);
    // Reset follows a loud block, so any filter memory left behind would show up in the silent
    // pass.
    ours.reset();

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    float* quiet[] = { silence.getWritePointer (0), silence.getWritePointer (1) };
    ours.processUp (quiet, 2, 64);
    ours.processDown (quiet, 2, 64);
    // getMagnitude is the peak absolute value, so the output must be exactly zero, with no
    // tolerance.
    EXPECT_EQ (silence.getMagnitude (0, 64), 0.0f);
}

TEST (HalfBandOversampler, AMonoBlockLeavesTheSecondChannelAsItWas)
{
    // Stereo block A, a block B of channel 0 only, stereo block C. Channel 0 plays A B C as a mono
    // oversampler would; channel 1 plays A C as if B had never happened.
    constexpr int stages = 3, n = 200;
    const auto input = test::makeNoise (2, 3 * n, 1.0f, 9);
    auto ours = input;
    HalfBandOversampler oversampler;
    oversampler.prepare (stages, n);

    for (int block = 0; block < 3; ++block)
    {
        float* channels[] = { ours.getWritePointer (0, block * n),
                              ours.getWritePointer (1, block * n) };
        // Block 1 passes one channel; channel 1's pointer is present but must not be read or
        // written.
        const int numChannels = block == 1 ? 1 : 2;
        oversampler.processUp (channels, numChannels, n);
        oversampler.processDown (channels, numChannels, n);
    }

    // Runs a one-channel reference over the listed blocks back to back, so skipped blocks never
    // reach its filter state.
    const auto monoReference = [] (const float* samples, std::initializer_list<int> blocks)
    {
        auto framework = makeFramework (1, stages, n);
        std::vector<float> out;
        for (const int block : blocks)
        {
            std::vector<float> data (samples + block * n, samples + (block + 1) * n);
            float* channel = data.data();
            juce::dsp::AudioBlock<float> audio (&channel, 1, (size_t) n);
            framework->processSamplesUp (audio);
            framework->processSamplesDown (audio);
            out.insert (out.end(), data.begin(), data.end());
        }
        return out;
    };

    const auto first = monoReference (input.getReadPointer (0), { 0, 1, 2 });
    // Channel 1's reference sees only blocks 0 and 2, so its second n samples are compared with
    // ours at 2n onward. Channel 1 in block 1 is not checked.
    const auto second = monoReference (input.getReadPointer (1), { 0, 2 });
    for (int i = 0; i < 3 * n; ++i)
        ASSERT_NEAR (ours.getSample (0, i), first[(size_t) i], 1.0e-6f) << "sample " << i;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR (ours.getSample (1, i), second[(size_t) i], 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (ours.getSample (1, 2 * n + i), second[(size_t) (n + i)], 1.0e-6f)
            << "sample " << 2 * n + i;
    }
}

// A dry signal riding along must come out exactly as through an oversampler of its own, and must
// not disturb the processed signal: mono blocks, blocks without the dry signal (its states wait)
// and a shape between the passes, at every factor; a dry signal of its own and one that starts
// as the processed signal's input (whose up pass is shared until the two part).
TEST (HalfBandOversampler, ADrySignalRidesAlongAsThroughAnOversamplerOfItsOwn)
{
    constexpr int maxBlock = 300;
    const auto input = test::makeNoise (2, 3000, 1.0f, 11);
    const int blockSizes[] = { 1, 300, 7, 64, 256, 13, 128, 2 };

    for (int stages = 1; stages <= 4; ++stages)
        for (const bool dryIsTheInput : { false, true })
        {
            // When dryIsTheInput, the dry buffer holds the same samples as the processed input;
            // otherwise it is separate noise at a different level.
            const auto dryInput = dryIsTheInput ? input : test::makeNoise (2, 3000, 3.0f, 12);
            // shared carries the dry signal, alone runs the same processed signal with none, and
            // twin runs the dry signal by itself.
            HalfBandOversampler shared, alone, twin;
            for (auto* oversampler : { &shared, &alone, &twin })
                oversampler->prepare (stages, maxBlock);
            auto sharedWet = input, aloneWet = input, sharedDry = dryInput, twinDry = dryInput;

            for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
            {
                const int n = std::min (blockSizes[block % 8], input.getNumSamples() - start);
                // Every third block, starting with block 1, is mono.
                const int channels = block % 3 == 1 ? 1 : 2;
                // The dry signal is left out whenever block % 5 == 3, for example blocks 3, 8 and
                // 13.
                const bool withDry = block % 5 != 3;
                const auto pointers = [&] (juce::AudioBuffer<float>& buffer)
                {
                    return std::array<float*, 2> { buffer.getWritePointer (0, start),
                                                   buffer.getWritePointer (1, start) };
                };
                auto wet = pointers (sharedWet), wetAlone = pointers (aloneWet);
                auto dry = pointers (sharedDry), dryAlone = pointers (twinDry);
                // A null dry pointer tells shared there is no dry signal this block.
                float* const* dryPass = withDry ? dry.data() : nullptr;

                shared.processUp (wet.data(), channels, n, dryPass);
                alone.processUp (wetAlone.data(), channels, n);
                for (int ch = 0; ch < channels; ++ch)
                {
                    shapeOversampled (shared.getUpsampled (ch), n << stages, false);
                    shapeOversampled (alone.getUpsampled (ch), n << stages, false);
                }
                shared.processDown (wet.data(), channels, n, dryPass);
                alone.processDown (wetAlone.data(), channels, n);

                // twin only runs on blocks that carried the dry signal, using the same channel
                // count, so its state advances exactly when shared's dry state does.
                if (withDry)
                {
                    twin.processUp (dryAlone.data(), channels, n);
                    twin.processDown (dryAlone.data(), channels, n);
                }
                start += n;
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    // Bit-exact equality: the dry path must not change even the last bit of the
                    // processed output.
                    ASSERT_EQ (sharedWet.getSample (ch, i), aloneWet.getSample (ch, i))
                        << "factor " << (1 << stages) << ", channel " << ch << ", sample " << i;
                    ASSERT_EQ (sharedDry.getSample (ch, i), twinDry.getSample (ch, i))
                        << "factor " << (1 << stages) << ", channel " << ch << ", sample " << i
                        << (dryIsTheInput ? ", dry is the input" : "");
                }
        }
}
