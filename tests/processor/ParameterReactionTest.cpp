/*
 * Checks each parameter's reaction from outside the processor. Setting a reacting parameter must
 * write exactly one log line with its own wording and unit, and the two filter switches must write
 * none. The oversampling choice must report its latency as soon as it is set, matching the EQ's
 * own figure for that choice. The reaction table must name every other parameter exactly once.
 * Each test builds its own processor, so no log line carries over from one test to the next.
 */
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"

using namespace Ovlo;

TEST (ParameterReactions, EveryReactionWritesItsLogLine)
{
    // One row per set. `value` is in the parameter's plain units, and `line` is the one log line
    // it must produce. Choice parameters log a label rather than the index: highpass slope 2 gives
    // "24 dB/oct", lowpass slope 0 gives "6 dB/oct", scale key 9 gives "A". Bypass appears twice
    // so that both the ON and the OFF wording are checked.
    const struct
    {
        const juce::ParameterID& id;
        float value;
        const char* line;
    } cases[] = {
        { ID::morph, 64.0f, "Morph parameter changed: 64" },
        { ID::gainScale, 1.5f, "Intensity parameter changed: 1.5" },
        { ID::qScale, -2.25f, "Sharpness parameter changed: -2.25" },
        { ID::driveScale, 0.5f, "Drive parameter changed: 0.5" },
        { ID::inputGain, -3.5f, "Input Gain parameter changed: -3.5 dB" },
        { ID::outputGain, 6.0f, "Output Gain parameter changed: 6 dB" },
        { ID::mix, 42.5f, "Mix parameter changed: 42.5%" },
        { ID::oversamplingFactor, 3.0f, "Oversampling Factor parameter changed: 3" },
        { ID::highpassFreq, 120.0f, "Highpass Freq parameter changed: 120 Hz" },
        { ID::lowpassFreq, 8000.0f, "Lowpass Freq parameter changed: 8000 Hz" },
        { ID::highpassSlope, 2.0f, "Highpass Slope parameter changed: 24 dB/oct" },
        { ID::lowpassSlope, 0.0f, "Lowpass Slope parameter changed: 6 dB/oct" },
        { ID::bypass, 1.0f, "Bypass parameter changed: ON" },
        { ID::delta, 1.0f, "Delta parameter changed: ON" },
        { ID::scaleKey, 9.0f, "Scale Key parameter changed: A" },
        { ID::scaleType, 2.0f, "Scale Type parameter changed: Minor" },
        { ID::bypass, 0.0f, "Bypass parameter changed: OFF" },
    };

    const auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    for (const auto& c : cases)
    {
        // Draining the log first leaves only what this one set writes, including nothing left over
        // from prepareToPlay.
        processor->getAndClearLogs();
        test::setParameter (*processor, c.id, c.value);
        EXPECT_EQ (processor->getAndClearLogs(), juce::StringArray (c.line)) << c.id.getParamID();
    }

    processor->getAndClearLogs();
    test::setParameter (*processor, ID::highpassEnabled, 1.0f);
    test::setParameter (*processor, ID::lowpassEnabled, 1.0f);
    // Both switches are set before a single read, so a line from either of them fails the check.
    EXPECT_TRUE (processor->getAndClearLogs().isEmpty()) << "the filter switches have no reaction";
}

TEST (ParameterReactions, OversamplingReportsItsLatencyAtOnce)
{
    const auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    // Starts at -1 so that choice 0, whose latency is 0, passes the non-decreasing check.
    auto previous = -1;
    for (const auto choice : { 0, 1, 2, 3, 4 })
    {
        test::setParameter (*processor, ID::oversamplingFactor, (float) choice);
        const auto latency = processor->getLatencySamples();
        // No second prepareToPlay happens between the set and this read, so the report has to
        // happen inside the parameter reaction. It is compared, cast to int, with the EQ's figure
        // for the same choice.
        EXPECT_EQ (latency, (int) ProcessorTestAccess::eq (*processor).getLatencySamples (choice))
            << "choice " << choice;
        EXPECT_GE (latency, previous) << "choice " << choice;
        // Choice 0 has no latency and every other choice has some.
        EXPECT_EQ (latency > 0, choice > 0) << "choice " << choice;
        previous = latency;
    }
}

TEST (ParameterReactions, EveryParameterButTheFilterSwitchesHasExactlyOneRow)
{
    const auto processor = test::makeProcessor();
    juce::StringArray expected;
    // Only parameters that carry an ID can be compared. The two filter switches are left out
    // because they are expected to have no row.
    for (const auto* parameter : processor->getParameters())
        if (const auto* withId =
                dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID != ID::highpassEnabled.getParamID()
                && withId->paramID != ID::lowpassEnabled.getParamID())
                expected.add (withId->paramID);

    juce::StringArray rows;
    for (int i = 0; i < ParameterReactions::numReactions; ++i)
        rows.add (ParameterReactions::parameterAt (i).getParamID());

    // Checks for doubled rows separately, so that the failure message lists every row.
    juce::StringArray uniqueRows (rows);
    uniqueRows.removeDuplicates (false);
    EXPECT_EQ (uniqueRows.size(), rows.size()) << rows.joinIntoString (", ");

    // Both lists are sorted case-sensitively, so the order of the table does not matter, only its
    // contents.
    expected.sort (false);
    rows.sort (false);
    EXPECT_EQ (rows, expected);
}
