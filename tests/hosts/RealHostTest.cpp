/*
 * Checks that the built LV2 and VST3 bundles, loaded the way real hosts load them, give the same
 * audio as the processor run in-process, and that a VST3 host survives damaged saved state. Each
 * test loops over every built product, feeds deterministic noise block by block, moves output gain
 * to -6 dB halfway, and compares the result sample by sample with renderInProcess. Free's Drive
 * and Oversampling must not be offered for automation. Damaged state is restored into a hosted
 * VST3 instance, which must still play finite audio and save sane values.
 */
#include "hosts/BuiltProducts.h"
#include "hosts/Lv2Host.h"
#include "hosts/Vst3Host.h"
#include "plugin/ProcessorWrapper.h"
#include "support/StateBlobText.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 32 blocks of 256 samples give 8192 samples per channel; each half is 4096 samples, about 85 ms
// at 48 kHz.
constexpr int numBlocks = 32; // the second half outlasts the 50 ms gain ramp

// Each test runs once per built product, with SCOPED_TRACE naming it so a failure shows which
// bundle broke.
const auto& products = Ovlo::test::builtProducts;

/** What the processor itself makes of `input` (the default preset, then -6 dB of output gain
    from the middle on), for comparison with what a host gets out of the built bundle. */
std::vector<std::vector<float>> renderInProcess (Ovlo::Edition edition,
                                                 const std::vector<std::vector<float>>& input)
{
    // A fresh processor per call, so every render starts from the default preset and the same
    // initial state as a freshly loaded bundle.
    Ovlo::OvloAudioProcessorWrapper processor (edition);
    processor.prepareToPlay (sampleRate, blockSize);
    // Only the first two input channels are copied, and they are processed in place, so any extra
    // host inputs are ignored here.
    std::vector<std::vector<float>> output (input.begin(), input.begin() + 2);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The gain changes at block 16, the same point where both host tests move it, so the ramps
        // line up sample for sample.
        if (b == numBlocks / 2)
        {
            auto* gain = processor.getParameterTree().getParameter ("outputGain");
            gain->setValueNotifyingHost (gain->convertTo0to1 (-6.0f));
        }
        // The buffer wraps pointers into `output` rather than copying, so processBlock writes
        // straight into the returned vectors.
        float* channels[] = { output[0].data() + b * blockSize, output[1].data() + b * blockSize };
        juce::AudioBuffer<float> buffer (channels, 2, blockSize);
        processor.processBlock (buffer, midi);
    }
    return output;
}

void expectSameAudio (const std::vector<std::vector<float>>& actual,
                      const std::vector<std::vector<float>>& expected)
{
    // Only channels 0 and 1 are compared. ASSERT_NEAR returns from this function at the first
    // sample off by more than 1e-6, so one failure is reported rather than thousands.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < expected[ch].size(); ++i)
            ASSERT_NEAR (actual[ch][i], expected[ch][i], 1.0e-6f)
                << "channel " << ch << " sample " << i;
}

std::vector<std::vector<float>> makeNoise (int numChannels, int numSamples)
{
    // A fixed seed gives the same noise on every call. Samples fall in [-0.5, 0.5): nextFloat's
    // [0, 1) is doubled, shifted by -1, then halved.
    juce::Random random (7);
    std::vector<std::vector<float>> channels ((size_t) numChannels,
                                              std::vector<float> ((size_t) numSamples));
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
    return channels;
}

} // namespace

TEST (RealHosts, Lv2BundlesLoadThroughLilvAndSoundLikeTheProcessor)
{
    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        Ovlo::test::Lv2Host host (product.lv2Bundle, product.lv2Uri, sampleRate, blockSize);
        ASSERT_TRUE (host.isLoaded());
        EXPECT_EQ (host.getName(), product.name);
        // Extra inputs are allowed because makeNoise gives every input port its own channel and
        // runRange passes one pointer per port.
        ASSERT_GE (host.getNumAudioInputs(), 2);
        ASSERT_EQ (host.getNumAudioOutputs(), 2);

        const auto input = makeNoise (host.getNumAudioInputs(), blockSize * numBlocks);
        // Output is separate from input because the LV2 host takes distinct input and output
        // pointers.
        std::vector<std::vector<float>> output (2, std::vector<float> (input[0].size()));

        const auto runRange = [&] (int firstBlock, int lastBlock)
        {
            for (int b = firstBlock; b < lastBlock; ++b)
            {
                std::vector<const float*> ins;
                for (auto& channel : input)
                    ins.push_back (channel.data() + b * blockSize);
                std::vector<float*> outs { output[0].data() + b * blockSize,
                                           output[1].data() + b * blockSize };
                // Every block reads its input at offset b * blockSize, for example b = 3 starts at
                // sample 768.
                host.run (ins.data(), outs.data(), blockSize);
            }
        };

        runRange (0, numBlocks / 2);
        // A control port the host moves reaches the processor.
        host.setControlPort ("outputGain", -6.0f);
        runRange (numBlocks / 2, numBlocks);
        // The in-process render gets the same `input`, so any difference comes from the bundle or
        // its host.
        expectSameAudio (output, renderInProcess (product.edition, input));
    }
}

TEST (RealHosts, Vst3BundlesLoadThroughJuceAndSoundLikeTheProcessor)
{
    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        Ovlo::test::Vst3Host host (product.vst3Binary, sampleRate, blockSize);
        ASSERT_NE (host.instance, nullptr);
        auto& plugin = *host.instance;
        EXPECT_EQ (plugin.getName(), product.name);
        // The test expects 18 parameters as the hosted VST3 reports them.
        EXPECT_EQ (plugin.getParameters().size(), 18);
        ASSERT_EQ (plugin.getTotalNumOutputChannels(), 2);

        // The buffer needs as many channels as the larger of the input and output counts, because
        // VST3 processing through JUCE is in place.
        const auto numChannels =
            juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        const auto input = makeNoise (numChannels, blockSize * numBlocks);
        // Output starts as a copy of the noise and is overwritten in place block by block.
        std::vector<std::vector<float>> output (input);
        juce::MidiBuffer midi;

        const auto runRange = [&] (int firstBlock, int lastBlock)
        {
            for (int b = firstBlock; b < lastBlock; ++b)
            {
                std::vector<float*> channels;
                for (auto& channel : output)
                    channels.push_back (channel.data() + b * blockSize);
                juce::AudioBuffer<float> buffer (channels.data(), numChannels, blockSize);
                plugin.processBlock (buffer, midi);
            }
        };

        runRange (0, numBlocks / 2);
        // The normalised value assumes Output Gain spans -24 to +24 dB linearly: (-6 + 24) / 48 =
        // 0.375.
        host.setParameterByName ("Output Gain", (-6.0f + 24.0f) / 48.0f);
        runRange (numBlocks / 2, numBlocks);
        expectSameAudio (output, renderInProcess (product.edition, input));
    }
}

// Free has no saturation: Drive and Oversampling stay (projects and the page keep them) but are
// not offered for automation, the one VST3 flag the framework sets that hosts hide them by.
TEST (RealHosts, Vst3FreeDoesNotOfferItsSaturationControlsForAutomation)
{
    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        Ovlo::test::Vst3Host host (product.vst3Binary, sampleRate, blockSize);
        ASSERT_NE (host.instance, nullptr);
        ASSERT_EQ (host.instance->getParameters().size(), 18);

        for (auto* parameter : host.instance->getParameters())
        {
            const auto name = parameter->getName (100);
            // Only Free's Drive and Oversampling must be non-automatable; every other parameter of
            // every edition must be automatable.
            const auto doesNothing = product.edition == Ovlo::Edition::free
                                     && (name == "Drive" || name == "Oversampling");
            EXPECT_EQ (parameter->isAutomatable(), ! doesNothing) << name;
        }

        if (product.edition == Ovlo::Edition::free)
        {
            // Free must also report no latency.
            EXPECT_EQ (host.instance->getLatencySamples(), 0);
        }
    }
}

// A damaged project must neither kill the host nor make the plug-in play NaN: deep nesting is
// refused before the XML reader sees it, non-finite values restore their defaults and are not
// saved again.
TEST (RealHosts, Vst3HostSurvivesDamagedSavedState)
{
    // 200000 nested elements, each opened and then closed, wrapped in a STATE element.
    const auto deep = []
    {
        std::string xml = "<STATE editorWidth=\"800\">";
        for (int i = 0; i < 200000; ++i)
            xml += "<a>";
        for (int i = 0; i < 200000; ++i)
            xml += "</a>";
        return xml + "</STATE>";
    }();

    // Width, low-pass frequency, high-pass frequency and mix are out of range or not numbers;
    // lowpassEnabled holds a valid value, 1.
    const std::string nonFinite =
        R"(<STATE editorWidth="1e12"><PARAM id="lowpassEnabled" value="1"/>)"
        R"(<PARAM id="lowpassFreq" value="nan"/><PARAM id="highpassFreq" value="inf"/>)"
        R"(<PARAM id="mix" value="-1e300"/></STATE>)";

    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        Ovlo::test::Vst3Host host (product.vst3Binary, sampleRate, blockSize);
        ASSERT_NE (host.instance, nullptr);
        auto& plugin = *host.instance;

        // The deep state goes first, then nonFinite, into the same instance, so the state saved at
        // the end reflects the second restore.
        for (const auto* xml : { &deep, &nonFinite })
        {
            // The plug-in's own blob is wrapped as the component state inside the XML a VST3 host
            // saves.
            const auto hostBlob = Ovlo::test::asVst3HostState (Ovlo::test::blobOfText (*xml));
            plugin.setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());

            const auto numChannels =
                juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            auto audio = makeNoise (numChannels, blockSize * 8);
            juce::MidiBuffer midi;
            // Eight blocks are processed after each restore, and every sample must be finite.
            for (int b = 0; b < 8; ++b)
            {
                std::vector<float*> channels;
                for (auto& channel : audio)
                    channels.push_back (channel.data() + b * blockSize);
                juce::AudioBuffer<float> buffer (channels.data(), numChannels, blockSize);
                plugin.processBlock (buffer, midi);
            }
            for (const auto& channel : audio)
                for (const auto sample : channel)
                    ASSERT_TRUE (std::isfinite (sample));
        }

        // The state is read back after both restores, from inside the host's own saved form.
        const auto saved = Ovlo::test::pluginStateInside (*host.instance);
        ASSERT_NE (saved, nullptr);
        // lowpassEnabled keeps the value it was given; the other three must come back as the
        // values listed here, not NaN, infinity or -1e300.
        const std::map<juce::String, float> expected { { "lowpassEnabled", 1.0f },
                                                       { "lowpassFreq", 10000.0f },
                                                       { "highpassFreq", 80.0f },
                                                       { "mix", 100.0f } };
        for (const auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            if (expected.count (id) != 0)
            {
                EXPECT_NEAR (param->getStringAttribute ("value").getFloatValue(), expected.at (id),
                             1.0e-3f * expected.at (id))
                    << id; // the host's normalised values round skewed ranges
            }
        }
        // The requested width of 1e12 must be saved as 8192.
        EXPECT_EQ (saved->getIntAttribute ("editorWidth"), 8192);
    }
}
