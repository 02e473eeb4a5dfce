/*
 * Checks that modulators reach the EQ inside processBlock only when routed to an exact target
 * identifier. Modulation keeps running while bypass passes audio through, delayed only by the
 * reported latency. Modulators travel in the saved state and play back bit-identically in separate
 * instances, and a state without modulation data leaves existing modulators alone.
 */
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"

#include <set>

using namespace Ovlo;
using Ovlo::test::makeNoise;
using Ovlo::test::makeProcessor;
using Ovlo::test::setParameter;

namespace
{
/** A free-running two-hertz sine LFO routed to `target`. */
int addLfoOn (ModulationEngine& engine, const std::string& target, float depth)
{
    // The config is built from defaults with only the rate and sync set, so the LFO runs without
    // the host transport. It is routed to the target at the given depth.
    const auto id = engine.addLfo();
    ModulatorConfig config;
    config.rate = 2.0f;
    config.transportSync = false;
    engine.setLfoConfig (id, config);
    engine.addTarget (ModulatorKind::lfo, id, target, depth);
    return id;
}

/** The distinct band-0 frequency targets seen after each block of a one-second render. */
std::set<float> bandFrequenciesWhileRendering (OvloAudioProcessor& processor)
{
    std::set<float> seen;
    auto input = makeNoise (2, 512, 0.3f);
    juce::MidiBuffer midi;
    // 94 blocks of 512 samples at 48 kHz is 48128 samples, about one second, or roughly two cycles
    // of the 2 Hz LFO.
    for (int block = 0; block < 94; ++block)
    {
        processor.processBlock (input, midi);
        // The set keeps each exact float value once, so it counts how many different frequency
        // targets band 0 received.
        seen.insert (ProcessorTestAccess::eq (processor).getBandTargets (0).freq);
    }
    return seen;
}

std::unique_ptr<OvloAudioProcessorWrapper> preparedProcessor()
{
    auto processor = makeProcessor();
    // Prepared with the same block size that bandFrequenciesWhileRendering feeds.
    processor->prepareToPlay (48000.0, 512);
    return processor;
}
} // namespace

TEST (ModulationInRenderPath, AnLfoOnMorphMovesTheEqOnlyWhileRouted)
{
    const struct
    {
        const char* target;
        bool moves;
    } cases[] = {
        { "morph", true },
        { "Morph", false }, // identifiers match exactly
        { "pan", false },
    };

    for (const auto& c : cases)
    {
        const auto processor = preparedProcessor();
        addLfoOn (processor->getModulationEngine(), c.target, 0.5f);
        const auto frequencies = bandFrequenciesWhileRendering (*processor);
        // More than 10 distinct targets in a second counts as moving.
        EXPECT_EQ (frequencies.size() > 10, c.moves)
            << c.target << ": " << frequencies.size() << " distinct band targets";
    }
}

TEST (ModulationInRenderPath, ModulationRunsWhileBypassedButTheAudioStaysUntouched)
{
    const auto processor = preparedProcessor();
    addLfoOn (processor->getModulationEngine(), "morph", 1.0f);
    setParameter (*processor, ID::bypass, 1.0f);

    // Bypassed, the input comes out unchanged, only as late as the reported latency.
    const auto latency = processor->getLatencySamples();
    const auto input = makeNoise (2, 512 * 20, 0.3f, 3);
    const auto output = test::render (*processor, input, 512);
    // Only samples from the latency onward are checked. With a latency of 64, for example,
    // output[64] must equal input[0] exactly.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency))
                << ch << ' ' << i;

    // A non-zero morph offset shows the engine advanced even though the audio was bypassed.
    EXPECT_NE (processor->getModulationEngine().getOffsets().morph, 0.0f);
}

TEST (StatePersistence, ModulatorsTravelWithTheStateAndPlayTheSame)
{
    const auto source = makeProcessor();
    setParameter (*source, ID::gainScale, 1.4f);
    source->loadPresetByName ("Tilt EQ");
    auto& engine = source->getModulationEngine();
    addLfoOn (engine, "morph", 0.75f);
    const auto barLfo = addLfoOn (engine, "gain", -0.25f);
    ModulatorConfig bars;
    bars.rateMode = 2;
    bars.barCount = 4;
    bars.phaseOffset = 0.25f;
    // This replaces the free-running config set by addLfoOn with one built from defaults plus
    // these bar-based fields.
    engine.setLfoConfig (barLfo, bars);
    engine.addStepSequencer();

    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    const auto restoreInto = [&blob]
    {
        auto processor = makeProcessor();
        // Logs are cleared before restoring, so the later check sees only what the restore logged.
        processor->getAndClearLogs();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        return processor;
    };
    const auto first = restoreInto();
    const auto second = restoreInto();

    EXPECT_EQ (juce::JSON::toString (first->getModulationEngine().toVar()),
               juce::JSON::toString (engine.toVar()));
    EXPECT_TRUE (first->getAndClearLogs().contains ("Restored modulation state with 2 modulators"));
    EXPECT_TRUE (first->isModulatorsChangePending()) << "an open page must list the new modulators";

    const auto input = makeNoise (2, 48000, 0.4f, 9);
    // Two instances restored from the same blob render the same second of noise. Bitwise equality
    // shows the restore leaves no state that differs between instances.
    for (auto* processor : { first.get(), second.get() })
        processor->prepareToPlay (48000.0, 480);
    const auto a = test::render (*first, input, 480);
    const auto b = test::render (*second, input, 480);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << ' ' << i;
    // The output must differ from the input, so the restored chain really processes the audio.
    EXPECT_NE (a.getSample (0, 40000), input.getSample (0, 40000));
}

TEST (StatePersistence, AStateWithoutModulationKeepsTheModulators)
{
    const auto processor = makeProcessor();
    addLfoOn (processor->getModulationEngine(), "morph", 1.0f);

    juce::MemoryBlock blob;
    {
        // The blob comes from another processor's parameter tree alone, so it holds no modulation
        // data.
        const auto other = makeProcessor();
        auto state = other->getParameterTree().copyState();
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    }
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor->getModulationEngine().getNumModulators (ModulatorKind::lfo), 1);
}
