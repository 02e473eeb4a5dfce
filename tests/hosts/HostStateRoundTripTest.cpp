#include "hosts/Vst3Host.h"
#include "plugin/ProcessorWrapper.h"

#include <gtest/gtest.h>

// A host project that holds modulators, a chosen preset and moved parameters reopens exactly: the
// state one instance of the built VST3 gives the host, loaded into a fresh instance, makes that
// instance render the same samples from the first block on.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 400; // a little over two seconds: several LFO cycles and MSEG runs

/** A project as the page would leave it: every modulator kind acting on the sound. */
juce::MemoryBlock projectWithModulators()
{
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    processor.loadPresetByName ("Bass Growl");

    auto& engine = processor.getModulationEngine();
    const auto lfo = engine.addLfo();
    Ovlo::ModulatorConfig lfoConfig;
    lfoConfig.rate = 3.0f;
    lfoConfig.transportSync = false;
    lfoConfig.waveform = 1;
    engine.setLfoConfig (lfo, lfoConfig);
    engine.addTarget (Ovlo::ModulatorKind::lfo, lfo, "morph", 0.8f);

    const auto sequencer = engine.addStepSequencer();
    for (int step = 0; step < 16; ++step)
        engine.setStepValue (sequencer, step, (float) (step % 4) / 3.0f);
    engine.addTarget (Ovlo::ModulatorKind::stepSequencer, sequencer, "gain", 0.5f);

    const auto mseg = engine.addMSEG();
    engine.setMSEGPoints (
        mseg, { { 0.0f, 0.0f, 0, 0.0f }, { 0.4f, 1.0f, 1, 0.3f }, { 1.0f, 0.2f, 0, 0.0f } });
    engine.addTarget (Ovlo::ModulatorKind::mseg, mseg, "q", 0.6f);

    const auto follower = engine.addEnvelopeFollower();
    engine.addTarget (Ovlo::ModulatorKind::envelopeFollower, follower, "drive", 0.7f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

std::vector<std::vector<float>> render (juce::AudioPluginInstance& plugin)
{
    const auto numChannels =
        juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    std::vector<std::vector<float>> channels (
        (size_t) numChannels, std::vector<float> ((size_t) (blockSize * numBlocks)));
    juce::Random random (11);
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = (random.nextFloat() * 2.0f - 1.0f) * 0.4f;

    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back (channel.data() + b * blockSize);
        juce::AudioBuffer<float> buffer (pointers.data(), numChannels, blockSize);
        plugin.processBlock (buffer, midi);
    }
    channels.resize (2);
    return channels;
}

float largestDifference (const std::vector<std::vector<float>>& a,
                         const std::vector<std::vector<float>>& b)
{
    float largest = 0.0f;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            largest = std::max (largest, std::abs (a[ch][i] - b[ch][i]));
    return largest;
}
} // namespace

TEST (HostState, AProjectWithModulatorsReopensInAFreshVst3InstanceAndRendersTheSame)
{
    const auto setUp = Ovlo::test::asVst3HostState (projectWithModulators());

    // The instance the user worked in: the project above, then two parameters moved by the host.
    Ovlo::test::Vst3Host original (OVLO_PRO_VST3_BINARY, sampleRate, blockSize);
    ASSERT_NE (original.instance, nullptr);
    original.instance->setStateInformation (setUp.getData(), (int) setUp.getSize());
    original.setParameterByName ("Mix", 0.7f);
    original.setParameterByName ("Output Gain", (-4.5f + 24.0f) / 48.0f);

    juce::MemoryBlock saved;
    original.instance->getStateInformation (saved);
    const auto savedState = Ovlo::test::pluginStateInside (*original.instance);
    ASSERT_NE (savedState, nullptr);
    const auto savedText = savedState->toString();
    EXPECT_TRUE (savedText.contains ("currentPresetName=\"Bass Growl\"")) << savedText;
    for (const auto* kind : { "lfos", "stepSequencers", "msegs", "envelopeFollowers" })
        EXPECT_TRUE (savedText.contains (kind)) << kind;

    Ovlo::test::Vst3Host reopened (OVLO_PRO_VST3_BINARY, sampleRate, blockSize);
    ASSERT_NE (reopened.instance, nullptr);
    reopened.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto originalOutput = render (*original.instance);
    const auto reopenedOutput = render (*reopened.instance);
    EXPECT_EQ (largestDifference (originalOutput, reopenedOutput), 0.0f);

    // The comparison means something only if the modulators travelled: the same preset and
    // parameters without them sound different.
    Ovlo::test::Vst3Host plain (OVLO_PRO_VST3_BINARY, sampleRate, blockSize);
    ASSERT_NE (plain.instance, nullptr);
    Ovlo::OvloAudioProcessorWrapper presetOnly (Ovlo::Edition::pro);
    presetOnly.loadPresetByName ("Bass Growl");
    juce::MemoryBlock presetState;
    presetOnly.getStateInformation (presetState);
    presetState = Ovlo::test::asVst3HostState (presetState);
    plain.instance->setStateInformation (presetState.getData(), (int) presetState.getSize());
    plain.setParameterByName ("Mix", 0.7f);
    plain.setParameterByName ("Output Gain", (-4.5f + 24.0f) / 48.0f);
    EXPECT_GT (largestDifference (render (*plain.instance), reopenedOutput), 0.01f);
}
