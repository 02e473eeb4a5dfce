/*
 * Tests EventFeed, which on each tick drains what the processor gathered since the previous tick
 * and passes it to a callback as named events with var payloads. One-off changes come first, each
 * sent once: logs, interpolated state, preset and modulator changes. Then come the events sent on
 * every tick: spectra, limiter and bypass flags, meters and a detailed spectrum. Solo and A/B slot
 * are sent on a feed's first tick and after they change. The fixture prepares the processor and
 * runs one tick, so each test starts from a quiet feed and reads what its own changes cause.
 */
#include "editor/EventFeed.h"
#include "processor/PresetChangeAction.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
// One emitted event, with the identifier held as text so tests can compare it with string
// literals.
struct Event
{
    juce::String id;
    juce::var payload;
};

/** A processor as a host leaves it, and the feed of an editor watching it. */
class EventFeedTest : public ::testing::Test
{
protected:
    EventFeedTest()
    {
        processor->prepareToPlay (48000.0, 512);
        tick(); // takes up what preparing raised
    }

    // Runs one feed tick and keeps every event in the order the callback received it, since
    // several tests check that order.
    std::vector<Event> tick()
    {
        std::vector<Event> events;
        feed.tick (
            [&events] (const juce::Identifier& id, const juce::var& payload) {
                events.push_back ({ id.toString(), payload });
            });
        return events;
    }

    static juce::StringArray idsOf (const std::vector<Event>& events)
    {
        juce::StringArray ids;

        for (const auto& event : events)
            ids.add (event.id);

        return ids;
    }

    // Keeps the events with one id in arrival order. Tests index [0] on the result, so those calls
    // rely on the event being present.
    static std::vector<Event> named (const std::vector<Event>& events, const juce::String& id)
    {
        std::vector<Event> matching;

        for (const auto& event : events)
            if (event.id == id)
                matching.push_back (event);

        return matching;
    }

    // processor is declared before feed, so it is built first. feed is constructed from
    // *processor, and reversing the two lines would dereference an empty pointer.
    std::unique_ptr<OvloAudioProcessorWrapper> processor = test::makeProcessor();
    EventFeed feed { *processor };
};

// The events every tick sends, in order. A tick with nothing else to report yields exactly this
// list.
const juce::StringArray everyTickEvents { "spectrumData", "limiterActive", "bypassActive",
                                          "levelMeters", "spectrumDetail" };

TEST_F (EventFeedTest, AQuietTickSendsSpectraLimiterBypassAndMetersInOrder)
{
    const auto events = tick();

    EXPECT_EQ (idsOf (events), everyTickEvents);
    // The spectrum has 64 values per side, while spectrumDetail below has 512. In silence every
    // value sits at -90 and is sent as is.
    EXPECT_EQ (events[0].payload["input"].size(), 64);
    EXPECT_EQ (events[0].payload["output"].size(), 64);
    EXPECT_EQ (events[1].payload, juce::var (false));
    EXPECT_EQ (events[2].payload, juce::var (false));
    // The pretty-printed JSON fixes the key order of both sides (peak, hold, rms, clip). It also
    // shows that silence gives -90 for every level.
    EXPECT_EQ (juce::JSON::toString (events[3].payload, true),
               R"({"input": {"peak": -90.0, "hold": -90.0, "rms": -90.0, "clip": false}, )"
               R"("output": {"peak": -90.0, "hold": -90.0, "rms": -90.0, "clip": false}})")
        << "silence reads the floor";
    EXPECT_EQ (events[4].payload["input"].size(), 512);
    EXPECT_EQ (events[4].payload["output"].size(), 512);
    EXPECT_EQ (events[0].payload["input"][0], juce::var (-90.0))
        << "the 64 levels stay as they are";
}

TEST_F (EventFeedTest, MetersShowTheBlocksPlayedSinceTheLastTick)
{
    // A quarter second of a 1 kHz sine at amplitude 0.5, rendered in 512-sample blocks. The peak
    // is 20·log10(0.5) ≈ -6.02 dB, and the RMS is 0.5/√2, about -9.03 dB.
    const auto sine = test::makeSine (2, 48000 / 4, 1000.0, 48000.0, 0.5f);
    test::render (*processor, sine, 512);

    const auto meters = named (tick(), "levelMeters")[0].payload;
    EXPECT_NEAR ((double) meters["input"]["peak"], -6.02, 0.05);
    EXPECT_NEAR ((double) meters["input"]["rms"], -9.03, 0.05);
    EXPECT_EQ (meters["input"]["clip"], juce::var (false));
    // Only a lower bound is checked for the output, because the default preset's processing
    // changes the level.
    EXPECT_GT ((double) meters["output"]["peak"], -60.0) << "the default preset plays the sine";
}

// The solo and the A/B slot go to a page when it opens (the fixture's first tick) and after each
// change, at the end of the tick; a quiet tick sends neither.
TEST_F (EventFeedTest, SoloAndCompareSlotAreSentWhenTheyChange)
{
    // A new feed on the same processor sends soloPoint and compareState on its first tick although
    // nothing changed, as the fixture's feed did.
    EventFeed opened { *processor };
    std::vector<Event> first;
    opened.tick (
        [&first] (const juce::Identifier& id, const juce::var& payload) {
            first.push_back ({ id.toString(), payload });
        });
    ASSERT_EQ (named (first, "soloPoint").size(), 1u);
    // No point is soloed at first (-1), and slot A is active.
    EXPECT_EQ (named (first, "soloPoint")[0].payload, juce::var (-1));
    ASSERT_EQ (named (first, "compareState").size(), 1u);
    EXPECT_EQ (named (first, "compareState")[0].payload["active"], juce::var ("A"));

    ASSERT_TRUE (processor->setSoloedPoint (1));
    CompareSlots::switchAsUndoableStep (*processor, CompareSlots::Slot::b);
    const auto changed = tick();
    // levelMeters and spectrumDetail are dropped and the text is cut from bypassActive on. This
    // pins solo and slot right after bypassActive without fixing where the dropped two fall.
    auto order = idsOf (changed);
    order.removeString ("levelMeters");
    order.removeString ("spectrumDetail");
    EXPECT_EQ (order.joinIntoString (" ").fromFirstOccurrenceOf ("bypassActive", true, false),
               "bypassActive soloPoint compareState");
    EXPECT_EQ (named (changed, "soloPoint")[0].payload, juce::var (1));
    EXPECT_EQ (named (changed, "compareState")[0].payload["active"], juce::var ("B"));

    // Once sent, neither is repeated on the next quiet tick.
    EXPECT_EQ (idsOf (tick()), everyTickEvents);
}

TEST_F (EventFeedTest, EachChangeIsSentOnceInTheTicksOrder)
{
    (void) processor->getAndClearLogs();
    // Logs are emptied first, so the tick's two backendLog events come only from these steps. The
    // preset load writes its own line ahead of the explicit one.
    PresetChangeAction::loadAsUndoableStep (*processor, "Tilt EQ");
    processor->noteModulatorsChanged();
    processor->backendLog ("a line");

    const auto events = tick();
    // Log lines come first, then interpolated state, the preset change and the modulator change,
    // and only then the per-tick events. One load raises both interpolatedState and presetChanged.
    EXPECT_EQ (idsOf (events), (juce::StringArray { "backendLog", "backendLog", "interpolatedState",
                                                    "presetChanged", "modulatorsChanged",
                                                    "spectrumData", "limiterActive", "bypassActive",
                                                    "levelMeters", "spectrumDetail" }));
    EXPECT_EQ (events[0].payload, juce::var ("Preset loaded: Tilt EQ"));
    EXPECT_EQ (events[1].payload, juce::var ("a line"));
    // interpolatedState carries 10 objects, one per point of Tilt EQ, at index 2 after the two log
    // lines.
    EXPECT_EQ (events[2].payload.size(), 10) << "one object per point of Tilt EQ";
    EXPECT_EQ (events[4].payload, juce::var (true));

    EXPECT_EQ (idsOf (tick()), everyTickEvents) << "nothing is sent twice";
}

TEST_F (EventFeedTest, TwoLoadsBetweenTicksGiveOnePresetChangedWithTheDocument)
{
    // Two loads before one tick give a single presetChanged. It carries the name and the preset
    // serialised as a JSON string rather than an object.
    PresetChangeAction::loadAsUndoableStep (*processor, "Tilt EQ");
    PresetChangeAction::loadAsUndoableStep (*processor, "Tilt EQ");

    const auto changes = named (tick(), "presetChanged");
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].payload["name"], juce::var ("Tilt EQ"));

    auto& presets = processor->getPresetManager();
    EXPECT_EQ (changes[0].payload["data"],
               juce::var (presets.presetToJson (*presets.findPresetByName ("Tilt EQ"))));
    EXPECT_TRUE (changes[0].payload["data"].isString());
}

TEST_F (EventFeedTest, ClearedOrUnknownPresetSendsEmptyData)
{
    // Neither the empty name nor the unknown name finds a preset. Both still send presetChanged
    // with the name as given and "{}" as the data.
    for (const auto* name : { "", "No Such Preset" })
    {
        processor->loadPresetByName (name);
        const auto changes = named (tick(), "presetChanged");
        ASSERT_EQ (changes.size(), 1u) << "name '" << name << "'";
        EXPECT_EQ (changes[0].payload["name"], juce::var (name));
        EXPECT_EQ (changes[0].payload["data"], juce::var ("{}"));
        EXPECT_EQ (juce::JSON::toString (changes[0].payload, true),
                   "{\"name\": \"" + juce::String (name) + "\", \"data\": \"{}\"}");
    }
}

TEST_F (EventFeedTest, PointsCarryTheirSaturationTypeAsText)
{
    juce::Array<EQPoint> points;

    // Codes 0 to 4 map to names, and 5, 7 and -1 all fall back to "none", as 0 does.
    for (const auto code : { 0, 1, 2, 3, 4, 5, 7, -1 })
        points.add ({ 440.0f, 0.7f, -3.5f, 0.25f, code });

    const auto array = pointsToVar (points);
    const juce::StringArray expected { "none", "tanh", "softclip", "hardclip",
                                       "tube", "none", "none",     "none" };

    ASSERT_EQ (array.size(), points.size());

    for (int i = 0; i < points.size(); ++i)
        EXPECT_EQ (array[i]["satType"], juce::var (expected[i])) << "code " << points[i].satType;

    // q is the float 0.7f widened to double, hence 0.699999988079071 in the JSON. The other values
    // are exact in binary.
    EXPECT_EQ (
        juce::JSON::toString (array[0], true),
        R"({"freq": 440.0, "q": 0.699999988079071, "gain": -3.5, "drive": 0.25, "satType": "none"})");
}

TEST_F (EventFeedTest, BypassIsReportedOnEveryTick)
{
    test::setParameter (*processor, ID::bypass, 1.0f);
    (void) processor->getAndClearLogs();

    // bypassActive carries the current value on every tick, not only on change, so three ticks in
    // a row each report true.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (named (tick(), "bypassActive")[0].payload, juce::var (true));

    test::setParameter (*processor, ID::bypass, 0.0f);
    EXPECT_EQ (named (tick(), "bypassActive")[0].payload, juce::var (false));
}

TEST (EventFeed, LinesLoggedWhileNoEditorWasOpenArriveOnTheFirstTick)
{
    auto processor = test::makeProcessor();
    // The line is buffered by the processor before any feed exists. The first tick of a new feed
    // sends it and empties the buffer.
    processor->backendLog ("written while closed");

    std::vector<juce::var> lines;
    EventFeed feed (*processor);
    feed.tick (
        [&lines] (const juce::Identifier& id, const juce::var& payload)
        {
            if (id.toString() == "backendLog")
                lines.push_back (payload);
        });

    // Other lines may come before it, so only the last one is checked.
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), juce::var ("written while closed"));
    EXPECT_TRUE (processor->getAndClearLogs().isEmpty()) << "the tick emptied the buffer";
}

} // namespace
} // namespace Ovlo
