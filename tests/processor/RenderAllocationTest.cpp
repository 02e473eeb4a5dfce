/*
 * Checks that processBlock does no heap allocation. There are twelve configurations: five
 * oversampling choices, four filter slopes, mix 50 % at choice 3, delta at choice 4, and bypass.
 * Each runs with 1, 2 or 4 channels, where 4 means a stereo main bus plus a stereo side-chain.
 * Every run builds a fresh processor with a preset and four modulators. A separate thread then
 * renders blocks of 1 to 4096 samples inside an allocation counter whose count must stay at zero.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <thread>

using namespace Ovlo;

namespace
{
struct Configuration
{
    juce::String description;
    std::vector<std::pair<const juce::ParameterID*, float>> settings;
};

// Each entry pairs a readable description with the parameter values to set before prepare.
std::vector<Configuration> configurations()
{
    std::vector<Configuration> list;
    for (int choice = 0; choice <= 4; ++choice)
        list.push_back ({ "oversampling " + juce::String (choice),
                          { { &ID::oversamplingFactor, (float) choice } } });
    for (int slope = 0; slope <= 3; ++slope)
        list.push_back ({ "filters, slope " + juce::String (slope),
                          { { &ID::highpassEnabled, 1.0f },
                            { &ID::lowpassEnabled, 1.0f },
                            { &ID::highpassSlope, (float) slope },
                            { &ID::lowpassSlope, (float) slope } } });
    list.push_back ({ "mix 50 %, 8x", { { &ID::mix, 50.0f }, { &ID::oversamplingFactor, 3.0f } } });
    list.push_back ({ "delta, 16x", { { &ID::delta, 1.0f }, { &ID::oversamplingFactor, 4.0f } } });
    list.push_back ({ "bypass", { { &ID::bypass, 1.0f } } });
    return list;
}

/** All eighteen parameters moved, as host automation on the audio thread would. Bypass is
    switched on only every fourth time, so that most automated blocks run the whole chain. */
void automateEveryParameter (OvloAudioProcessor& processor, int step)
{
    // Every parameter except bypass gets (step·37 + index·11) mod 100, divided by 100. For
    // example, step 1 and index 2 give (37+22) mod 100 = 59, so 0.59. The values therefore differ
    // from one parameter and one step to the next. Bypass goes to 1 only when step mod 4 is 3.
    for (auto* parameter : processor.getParameters())
    {
        const auto value =
            parameter == processor.getBypassParameter()
                ? (step % 4 == 3 ? 1.0f : 0.0f)
                : (float) ((step * 37 + parameter->getParameterIndex() * 11) % 100) / 100.0f;
        parameter->setValueNotifyingHost (value);
    }
}
} // namespace

TEST (RenderAllocation, ProcessBlockNeverAllocates)
{
    const int blockSizes[] = { 1, 7, 64, 512, 4096 };
    for (const auto& configuration : configurations())
        for (const auto numChannels : { 1, 2, 4 })
        {
            // A fresh processor for each run, so modulators and state from earlier runs do not
            // pile up.
            auto processor = test::makeProcessor();
            for (const auto& [id, value] : configuration.settings)
                test::setParameter (*processor, *id, value);

            juce::AudioProcessor::BusesLayout layout;
            // One channel maps to mono and two or four channels map to stereo. With four channels,
            // the extra two go to a stereo side-chain.
            const auto mainSet =
                juce::AudioChannelSet::canonicalChannelSet (numChannels == 1 ? 1 : 2);
            layout.inputBuses.add (mainSet);
            layout.inputBuses.add (numChannels == 4 ? juce::AudioChannelSet::stereo()
                                                    : juce::AudioChannelSet::disabled());
            layout.outputBuses.add (mainSet);
            ASSERT_TRUE (processor->setBusesLayout (layout)) << numChannels << " channels";
            // Prepared for 512 samples, yet blocks of up to 4096 are rendered, so oversized blocks
            // must not allocate either.
            processor->prepareToPlay (48000.0, 512);
            // The preset and the modulators are set up before the counter exists, so whatever they
            // allocate is not counted.
            processor->loadPresetByName ("Comb Filter");

            // One modulator of every kind on the four sound targets.
            auto& engine = processor->getModulationEngine();
            engine.addTarget (ModulatorKind::lfo, engine.addLfo(), "morph", 0.5f);
            engine.addTarget (ModulatorKind::envelopeFollower, engine.addEnvelopeFollower(), "gain",
                              0.3f);
            engine.addTarget (ModulatorKind::stepSequencer, engine.addStepSequencer(), "q", 0.2f);
            engine.addTarget (ModulatorKind::mseg, engine.addMSEG(), "drive", 0.4f);

            std::thread audioThread (
                [&]
                {
                    juce::MidiBuffer midi;
                    auto input = test::makeNoise (numChannels, 4096, 0.8f);
                    // The counter is created after the input buffer, which keeps that buffer's
                    // allocation out of the count.
                    test::ScopedAllocationCounter counter;
                    int step = 0;
                    for (const auto blockSize : blockSizes)
                        for (int repeat = 0; repeat < 6; ++repeat, ++step)
                        {
                            // Odd repeats move every parameter and even repeats render with
                            // parameters at rest. Solo cycles through points 0 to 3 and is
                            // switched off (-1) on every third repeat.
                            if (repeat % 2 == 1)
                                automateEveryParameter (*processor, step); // moving ramps
                            processor->setSoloedPoint (repeat % 3 == 2 ? -1 : step % 4);
                            // The block points into input's channel data instead of copying it, so
                            // each render overwrites the samples the next block reads.
                            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(),
                                                            numChannels, blockSize);
                            processor->processBlock (block, midi);
                        }
                    // The check runs on the audio thread before join, while the counter still
                    // covers the render loop.
                    EXPECT_EQ (counter.count(), 0)
                        << configuration.description << ", " << numChannels << " channels";
                });
            audioThread.join();
        }
}
