// Bypass as hosts switch it, through the built bundles: the LV2 host's enable port and the
// plug-in's own "bypass" port, the VST3 host's bypass and the "Bypass" parameter.

#include "hosts/BuiltProducts.h"
#include "hosts/Lv2Host.h"
#include "hosts/Vst3Host.h"
#include "plugin/ProcessorWrapper.h"
#include "support/BypassClicks.h"

#include <gtest/gtest.h>

namespace
{
using Run = Ovlo::test::BypassSwitchRun;
constexpr int blockSize = 256;

const auto& products = Ovlo::test::builtProducts;

int processorLatency (Ovlo::Edition edition)
{
    Ovlo::OvloAudioProcessorWrapper reference (edition);
    reference.prepareToPlay (Run::sampleRate, blockSize);
    return reference.getLatencySamples();
}
} // namespace

TEST (BypassInRealHosts, Lv2EnableAndBypassPortsCrossfadeWithoutAClick)
{
    struct Switch
    {
        const char* port;
        float bypassed, active;
    };

    for (const auto& product : products)
        for (const auto& control :
             { Switch { "enabled", 0.0f, 1.0f }, Switch { "bypass", 1.0f, 0.0f } })
        {
            SCOPED_TRACE (std::string (product.name) + ", " + control.port);
            Ovlo::test::Lv2Host host (product.lv2Bundle, product.lv2Uri, Run::sampleRate,
                                      blockSize);
            ASSERT_TRUE (host.isLoaded());
            // The bypassed signal shows the delay: the processor's latency, as reported.
            const auto latency = processorLatency (product.edition);

            const std::vector<std::vector<float>> input { Run::makeInput (0), Run::makeInput (1) };
            std::vector<std::vector<float>> output (2, std::vector<float> (Run::length));

            for (int start = 0; start < Run::length; start += blockSize)
            {
                if (start == Run::bypassOn)
                    host.setControlPort (control.port, control.bypassed);
                if (start == Run::bypassOff)
                    host.setControlPort (control.port, control.active);

                std::vector<const float*> ins ((size_t) host.getNumAudioInputs(), nullptr);
                ins[0] = input[0].data() + start;
                ins[1] = input[1].data() + start;
                float* outs[] = { output[0].data() + start, output[1].data() + start };
                host.run (ins.data(), outs, blockSize);
                ASSERT_EQ ((int) host.getControlPort ("latency"), latency) << "at " << start;
            }

            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_EQ (Run::checkOutput (input[ch], output[ch], latency), "")
                    << "channel " << ch;
        }
}

TEST (BypassInRealHosts, Vst3HostBypassAndBypassParameterCrossfadeWithoutAClick)
{
    for (const auto& product : products)
        for (const auto useHostBypass : { true, false })
        {
            SCOPED_TRACE (std::string (product.name)
                          + (useHostBypass ? ", host bypass" : ", Bypass parameter"));
            Ovlo::test::Vst3Host host (product.vst3Binary, Run::sampleRate, blockSize);
            ASSERT_NE (host.instance, nullptr);
            auto& plugin = *host.instance;
            // The bypassed signal shows the delay: the processor's latency, as reported.
            const auto latency = processorLatency (product.edition);

            const auto setBypass = [&] (bool bypassed)
            {
                if (useHostBypass)
                {
                    auto* parameter = plugin.getBypassParameter();
                    ASSERT_NE (parameter, nullptr);
                    parameter->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
                }
                else
                {
                    host.setParameterByName ("Bypass", bypassed ? 1.0f : 0.0f);
                }
            };

            const auto numChannels =
                juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            std::vector<std::vector<float>> input;
            for (int ch = 0; ch < numChannels; ++ch)
                input.push_back (ch < 2 ? Run::makeInput (ch) : std::vector<float> (Run::length));
            auto output = input;
            juce::MidiBuffer midi;

            for (int start = 0; start < Run::length; start += blockSize)
            {
                if (start == Run::bypassOn)
                    setBypass (true);
                if (start == Run::bypassOff)
                    setBypass (false);

                std::vector<float*> channels;
                for (auto& channel : output)
                    channels.push_back (channel.data() + start);
                juce::AudioBuffer<float> buffer (channels.data(), numChannels, blockSize);
                plugin.processBlock (buffer, midi);
            }

            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_EQ (Run::checkOutput (input[ch], output[ch], latency), "")
                    << "channel " << ch;
        }
}
