/*
 * Tests the processor's fixed surface and housekeeping: which bus layouts it accepts, constant
 * answers for both editions, the bounded log and the order of its lines across threads, selecting
 * presets by name, the latency report during prepare, and the preset announcement after a state is
 * restored.
 */
#include "support/ProcessorFixture.h"

#include <thread>

using namespace Ovlo;
using Ovlo::test::makeProcessor;

namespace
{
using Set = juce::AudioChannelSet;

// One candidate layout: main input, main output, side-chain, and whether checkBusesLayoutSupported
// should accept it.
struct LayoutCase
{
    const char* description;
    Set mainInput, mainOutput, sidechain;
    bool supported;
};
} // namespace

TEST (ProcessorLifecycle, BusLayoutRules)
{
    // Accepted cases have matching mono or stereo main buses with a side-chain that is disabled,
    // mono or stereo. Mismatched main buses, 5.1, a quad side-chain and no buses at all are
    // rejected.
    const std::vector<LayoutCase> cases {
        { "stereo, no side-chain", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "mono, no side-chain", Set::mono(), Set::mono(), Set::disabled(), true },
        { "stereo with mono side-chain", Set::stereo(), Set::stereo(), Set::mono(), true },
        { "mono with stereo side-chain", Set::mono(), Set::mono(), Set::stereo(), true },
        { "input differs from output", Set::mono(), Set::stereo(), Set::disabled(), false },
        { "5.1 output", Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { "quad side-chain", Set::stereo(), Set::stereo(), Set::quadraphonic(), false },
        { "no output", Set::disabled(), Set::disabled(), Set::disabled(), false },
    };

    const auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        // The input buses go in the processor's order: main bus first, side-chain second.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.mainInput);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.mainOutput);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported) << c.description;
    }
}

TEST (ProcessorLifecycle, FixedAnswersAndBuses)
{
    // Both editions give the same answers except for the name.
    for (const auto edition : { Edition::pro, Edition::free })
    {
        const auto processor = makeProcessor (edition);
        EXPECT_EQ (processor->getName(), edition == Edition::pro ? "oVlo Pro" : "oVlo Free");
        EXPECT_FALSE (processor->acceptsMidi());
        EXPECT_FALSE (processor->producesMidi());
        EXPECT_FALSE (processor->isMidiEffect());
        EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
        EXPECT_EQ (processor->getNumPrograms(), 1);
        EXPECT_EQ (processor->getCurrentProgram(), 0);
        // There is one program, and its name follows the loaded preset. Index 1 is out of range
        // and gives an empty string.
        EXPECT_EQ (processor->getProgramName (0), "Default"); // no preset plays yet
        processor->loadPresetByName ("Telephone Lo-Fi");
        EXPECT_EQ (processor->getProgramName (0), "Telephone Lo-Fi");
        EXPECT_EQ (processor->getProgramName (1), "");
        EXPECT_TRUE (processor->hasEditor());

        ASSERT_EQ (processor->getBusCount (true), 2);
        ASSERT_EQ (processor->getBusCount (false), 1);
        EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
        EXPECT_TRUE (processor->getBus (true, 0)->isEnabled());
        EXPECT_EQ (processor->getBus (true, 1)->getName(), "Sidechain");
        // The side-chain bus starts disabled but offers stereo as its default layout.
        EXPECT_FALSE (processor->getBus (true, 1)->isEnabled());
        EXPECT_EQ (processor->getBus (true, 1)->getDefaultLayout(), Set::stereo());
        EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
    }
}

TEST (ProcessorLifecycle, GetAndClearLogsReturnsEachLineOnce)
{
    const auto processor = makeProcessor();
    processor->getAndClearLogs();
    processor->backendLog ("first");
    processor->backendLog ("second");
    // Lines come back in the order they were written, and a second call finds the log empty.
    EXPECT_EQ (processor->getAndClearLogs(), juce::StringArray ({ "first", "second" }));
    EXPECT_TRUE (processor->getAndClearLogs().isEmpty());
}

TEST (ProcessorLifecycle, LogKeepsOnlyTheNewestLines)
{
    const auto processor = makeProcessor();
    processor->getAndClearLogs();
    for (int i = 0; i < LogBuffer::maxLines + 10; ++i)
        processor->backendLog ("line " + juce::String (i));

    const auto lines = processor->getAndClearLogs();
    ASSERT_EQ (lines.size(), LogBuffer::maxLines);
    EXPECT_EQ (lines[0], "line 10");
    EXPECT_EQ (lines[LogBuffer::maxLines - 1], "line " + juce::String (LogBuffer::maxLines + 9));
}

TEST (ProcessorLifecycle, ParameterChangesOffTheMessageThreadKeepTheirWordingAndOrder)
{
    const auto processor = makeProcessor();
    processor->getAndClearLogs();
    processor->backendLog ("before");

    // The sets run on another thread, yet their lines must land between "before" and "after" in
    // the order of the sets, by the time join returns. Slope 3 logs "48 dB/oct" and scale type 6
    // logs "Blues".
    std::thread automation (
        [&]
        {
            Ovlo::test::setParameter (*processor, ID::bypass, 1.0f);
            Ovlo::test::setParameter (*processor, ID::highpassSlope, 3.0f);
            Ovlo::test::setParameter (*processor, ID::scaleType, 6.0f);
        });
    automation.join();
    processor->backendLog ("after");

    EXPECT_EQ (processor->getAndClearLogs(),
               juce::StringArray ({ "before", "Bypass parameter changed: ON",
                                    "Highpass Slope parameter changed: 48 dB/oct",
                                    "Scale Type parameter changed: Blues", "after" }));
}

TEST (ProcessorLifecycle, LoadPresetByNameRecordsTheSelection)
{
    const auto processor = makeProcessor();
    processor->getAndClearLogs();

    // An unknown name is still recorded as the selection, raises the changed flag and logs
    // "loaded". An empty name clears the selection.
    processor->loadPresetByName ("No Such Preset");
    EXPECT_EQ (processor->getCurrentPresetName(), "No Such Preset");
    EXPECT_TRUE (processor->takePresetChanged());

    processor->loadPresetByName ({});
    EXPECT_EQ (processor->getCurrentPresetName(), "");
    EXPECT_TRUE (processor->takePresetChanged());

    EXPECT_EQ (processor->getAndClearLogs(), juce::StringArray ({ "Preset loaded: No Such Preset",
                                                                  "Preset cleared (no preset)" }));
}

TEST (ProcessorLifecycle, PrepareReportsTheOversamplingLatency)
{
    const auto processor = makeProcessor();
    // Setting choice 0 before prepare means the latency reported during prepare is 0. The first
    // line prepare writes must give it in samples and in ms at the sample rate.
    Ovlo::test::setParameter (*processor, ID::oversamplingFactor, 0.0f);
    processor->getAndClearLogs();
    processor->prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor->getLatencySamples(), 0);
    const auto lines = processor->getAndClearLogs();
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[0].startsWith ("Oversampling latency: 0")) << lines[0];
    EXPECT_TRUE (lines[0].contains (" samples (0.00 ms at 48000")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith (" Hz)")) << lines[0];
}

TEST (ProcessorLifecycle, ARestoredStateTellsAnOpenPageWhichPresetPlays)
{
    // A host's preset or project arrives as a state: the page's header and list must follow.
    juce::MemoryBlock blob;
    {
        const auto source = makeProcessor();
        source->loadPresetByName ("Lo-Fi");
        source->getStateInformation (blob);
    }

    const auto processor = makeProcessor();
    (void) processor->takePresetChanged();
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    // The restore must leave a change pending for the page to pick up, and must select the preset
    // named in the state.
    EXPECT_TRUE (processor->isPresetChangePending());
    EXPECT_EQ (processor->getCurrentPresetName(), "Lo-Fi");
}
