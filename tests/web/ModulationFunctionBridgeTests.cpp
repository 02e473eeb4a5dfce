/*
 * Tests the modulation functions a page calls through its session, with each answer checked
 * together with the getModulators list and the log lines from session->takeLogs(). The fixture
 * prepares the processor at 48 kHz with 1600-sample blocks, so runTicks renders one control tick
 * (1/30 s) per block and a test can predict LFO and MSEG phases from the rates it sets. LFOs,
 * followers, sequencers and MSEGs draw their ids from one counter, and the list keeps the order of
 * addition. Logs are drained after setup so each test sees only its own lines.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using test::json;

/** A page connected to a fresh Pro processor, prepared so that its modulators run. */
class ModulationFunctions : public test::PageFunctionsTest
{
protected:
    ModulationFunctions()
    {
        // 1600 samples at 48000 Hz is 1/30 s, the tick that the phase numbers in the tests below
        // are worked from; the drain afterwards keeps the preparation's log lines out of every
        // test.
        session->processor->prepareToPlay (48000.0, 1600);
        (void) session->takeLogs();
    }

    // Indexes the list in order of addition; after addOneOfEach, index i holds id i + 1 as long as
    // nothing has been removed.
    juce::var entry (int index) { return call ("getModulators")[index]; }

    /** Renders blocks of exactly one control tick (1/30 s at 48 kHz) of silence. */
    void runTicks (int ticks)
    {
        // The block size matches the one given to prepareToPlay, so each processBlock call
        // advances the modulators by exactly one tick.
        juce::AudioBuffer<float> buffer (2, 1600);
        juce::MidiBuffer midi;
        for (int i = 0; i < ticks; ++i)
        {
            // Cleared every time so each block is silence whatever the previous processBlock left
            // in the buffer; the follower therefore stays at zero.
            buffer.clear();
            session->processor->processBlock (buffer, midi);
        }
    }

    /** One LFO (1), envelope follower (2), step sequencer (3) and MSEG (4). */
    void addOneOfEach()
    {
        // A failing ASSERT here leaves only this helper, not the calling test, which then goes on
        // with fewer modulators.
        ASSERT_EQ (call ("addModulator"), juce::var (1));
        ASSERT_EQ (call ("addEnvelopeFollower"), juce::var (2));
        ASSERT_EQ (call ("addStepSequencer"), juce::var (3));
        ASSERT_EQ (call ("addMSEG"), juce::var (4));
        (void) session->takeLogs();
    }
};

TEST_F (ModulationFunctions, NewModulatorsShareOneIdCounterAndListWithTheirDefaults)
{
    // A fresh session lists no modulators at all.
    EXPECT_EQ (json (call ("getModulators")), "[]");

    EXPECT_EQ (call ("addModulator"), juce::var (1));
    EXPECT_EQ (call ("addEnvelopeFollower"), juce::var (2));
    EXPECT_EQ (call ("addStepSequencer"), juce::var (3));
    EXPECT_EQ (call ("addMSEG"), juce::var (4));
    // One log line per addition, naming the kind and the id it received.
    EXPECT_EQ (
        session->takeLogs(),
        (juce::StringArray { "Added modulator with id: 1", "Added envelope follower with id: 2",
                             "Added step sequencer with id: 3", "Added MSEG with id: 4" }));

    const auto list = call ("getModulators");
    ASSERT_EQ (list.size(), 4);
    // The LFO's defaults, compared with the JSON text as a whole.
    EXPECT_TRUE (test::answers (
        list[0],
        R"({"id": 1, "type": 0, "bipolar": true, "rate": 1.0, "rateMode": 0, )"
        R"("syncedNoteValue": 3, "barCount": 1, "transportSync": true, "phaseOffset": 0.0, )"
        R"("waveform": 0, "enabled": true, "targets": []})"));

    const auto follower = list[1];
    // The follower's fields are checked one key at a time, and the key is streamed into the
    // failure so it names the field that differs.
    const struct
    {
        const char* key;
        juce::var expected;
    } followerFields[] = {
        { "id", 2 },
        { "type", 1 },
        { "bipolar", false },
        { "attackMs", 10.0 },
        { "releaseMs", 100.0 },
        { "sensitivity", 1.0 },
        { "detectionMode", 0 },
        { "enabled", true },
        { "audioSource", 0 },
        { "filterEnabled", false },
        { "filterType", 0 },
        { "filterFrequency", 100.0 },
    };
    for (const auto& field : followerFields)
        EXPECT_TRUE (test::sameJson (follower[field.key], field.expected)) << field.key;

    // Types run 0 to 3 in the order LFO, follower, sequencer, MSEG.
    EXPECT_EQ (list[2]["type"], juce::var (2));
    EXPECT_EQ (list[3]["type"], juce::var (3));
    // A new MSEG holds the two-point ramp from (0, 0) to (1, 1), which the value getter test
    // relies on.
    EXPECT_TRUE (test::answers (
        list[3]["points"], R"([{"time": 0.0, "value": 0.0, "curveType": 0, "curveTension": 0.0}, )"
                           R"({"time": 1.0, "value": 1.0, "curveType": 0, "curveTension": 0.0}])"));
}

TEST_F (ModulationFunctions, ConfigurationsAreListedAsGivenAndRunClamped)
{
    addOneOfEach();

    // rate 25 runs at 20 Hz: one tick of 1/30 s moves the phase by 2/3, not by 5/6.
    EXPECT_EQ (call ("setModulatorConfig", { 1, 25, 0, 3, 1, false, 0, 0, true }),
               juce::var (true));
    // The listed rate is the requested 25, although the LFO runs at 20 Hz.
    EXPECT_EQ (entry (0)["rate"], juce::var (25.0));
    runTicks (1);
    // 20 Hz times 1/30 s gives 0.667; an unclamped 25 Hz would have given 25/30 = 0.833.
    EXPECT_NEAR ((double) call ("getModulatorLfoValue", { 1 })["phase"], 2.0 / 3.0, 1.0e-3);

    EXPECT_EQ (call ("setModulatorConfig", { 1, 50, 0, 3, 1, false, 0, 0, true }),
               juce::var (true));
    // 50 is also listed unchanged even though it lies further out of range.
    EXPECT_EQ (entry (0)["rate"], juce::var (50.0)) << "stored as given";

    // Step count 40 and glide 2.5 appear in the list exactly as passed.
    EXPECT_EQ (call ("setStepSequencerConfig", { 3, 40, 2.5, 9, true, false }), juce::var (true));
    EXPECT_EQ (entry (2)["stepCount"], juce::var (40));
    EXPECT_EQ (entry (2)["glide"], juce::var (2.5));
    EXPECT_EQ (entry (2)["enabled"], juce::var (false));

    EXPECT_EQ (call ("setMSEGConfig", { 4, 5, 2, false, false, 0, true }), juce::var (true));
    EXPECT_EQ (entry (3)["durationMs"], juce::var (5.0));
    EXPECT_EQ (entry (3)["loopMode"], juce::var (0));

    // A follower that listened to the side-chain through a filter returns to the main input,
    // unfiltered, when the optional arguments are left out.
    EXPECT_EQ (call ("setEnvelopeFollowerConfig", { 2, 5, 50, 1.5, 1, true, 1, true, 1, 2000 }),
               juce::var (true));
    // The ten-argument form sets the side-chain source and turns its filter on.
    EXPECT_EQ (entry (1)["audioSource"], juce::var (1));
    EXPECT_EQ (entry (1)["filterEnabled"], juce::var (true));
    // The six-argument form resets the source and every filter field to the defaults seen in the
    // first test.
    EXPECT_EQ (call ("setEnvelopeFollowerConfig", { 2, 5, 50, 1.5, 1, true }), juce::var (true));
    EXPECT_TRUE (test::answers (
        entry (1),
        R"({"id": 2, "type": 1, "bipolar": false, "attackMs": 5.0, "releaseMs": 50.0, )"
        R"("sensitivity": 1.5, "detectionMode": 1, "enabled": true, "audioSource": 0, )"
        R"("filterEnabled": false, "filterType": 0, "filterFrequency": 100.0, "targets": []})"));

    // Id 99 names no modulator, yet the answer is still true.
    EXPECT_EQ (call ("setModulatorConfig", { 99, 2, 0, 3, 1, true, 0, 0, true }), juce::var (true))
        << "an unknown id answers true";
    // None of the configuration calls above wrote a log line.
    EXPECT_TRUE (session->takeLogs().isEmpty()) << "configuration changes are not logged";
}

TEST_F (ModulationFunctions, TargetsAreAddedOnceReweightedAndRemovedWithTheirLogLines)
{
    addOneOfEach();

    // Without a depth argument, the LFO target starts at 0.5.
    EXPECT_EQ (call ("addModulatorTarget", { 1, "morph" }), juce::var (true));
    // Adding the same target again changes no depth but is logged a second time.
    EXPECT_EQ (call ("addModulatorTarget", { 1, "morph", 0.9 }), juce::var (true));
    EXPECT_TRUE (test::answers (entry (0)["targets"], R"([{"targetId": "morph", "depth": 0.5}])"))
        << "an existing target keeps its depth";
    EXPECT_EQ (call ("setModulatorTargetDepth", { 1, "morph", 0.9 }), juce::var (true));
    EXPECT_NEAR ((double) entry (0)["targets"][0]["depth"], 0.9, 1.0e-6);
    // With no argument, hasModulatorsFor asks about "morph".
    EXPECT_EQ (call ("hasModulatorsFor"), juce::var (true));
    EXPECT_EQ (call ("hasModulatorsFor", { "gain" }), juce::var (false));
    EXPECT_EQ (session->takeLogs(), (juce::StringArray { "Added target morph to modulator 1",
                                                         "Added target morph to modulator 1" }));

    // Unlike the LFO form, the sequencer form refuses a call without a depth and adds nothing.
    EXPECT_EQ (call ("addStepSequencerTarget", { 3, "gain" }), juce::var (false));
    EXPECT_EQ (json (entry (2)["targets"]), "[]") << "a sequencer target needs a depth";

    // One row per kind whose target functions all take a depth; listIndex is the position in the
    // list (id - 1 here), and an empty logged means that kind writes no lines.
    const struct
    {
        const char* add;
        const char* remove;
        const char* depth;
        int id;
        int listIndex;
        juce::StringArray logged;
    } kinds[] = {
        { "addEnvelopeFollowerTarget",
          "removeEnvelopeFollowerTarget",
          "setEnvelopeFollowerTargetDepth",
          2,
          1,
          { "Added envelope follower target: q to id: 2",
            "Removed envelope follower target: q from id: 2" } },
        { "addStepSequencerTarget",
          "removeStepSequencerTarget",
          "setStepSequencerTargetDepth",
          3,
          2,
          {} },
        { "addMSEGTarget", "removeMSEGTarget", "setMSEGTargetDepth", 4, 3, {} },
    };

    for (const auto& kind : kinds)
    {
        // Two adds followed by a depth of 3.0 must end with one target at 3.0, so the second add
        // makes no duplicate and no depth is clamped to 1.
        EXPECT_EQ (call (kind.add, { kind.id, "q", -0.25 }), juce::var (true)) << kind.add;
        EXPECT_EQ (call (kind.add, { kind.id, "q", 0.75 }), juce::var (true)) << kind.add;
        EXPECT_EQ (call (kind.depth, { kind.id, "q", 3.0 }), juce::var (true)) << kind.depth;
        EXPECT_TRUE (test::answers (entry (kind.listIndex)["targets"],
                                    R"([{"targetId": "q", "depth": 3.0}])"))
            << kind.add << ": depths are never clamped";
        EXPECT_EQ (call (kind.remove, { kind.id, "q" }), juce::var (true)) << kind.remove;
        EXPECT_EQ (json (entry (kind.listIndex)["targets"]), "[]") << kind.remove;

        // The expected lines become add, add, remove, because both adds are logged; kinds that log
        // nothing are left empty.
        auto logged = kind.logged;
        if (! logged.isEmpty())
            logged.insert (1, logged[0]); // the second add is logged too
        EXPECT_EQ (session->takeLogs(), logged) << kind.add;
    }

    // Once morph's only target is gone, hasModulatorsFor answers false for it.
    EXPECT_EQ (call ("removeModulatorTarget", { 1, "morph" }), juce::var (true));
    EXPECT_EQ (call ("hasModulatorsFor", { "morph" }), juce::var (false));
    // Id 77 is unknown, yet the add answers true and is logged.
    EXPECT_EQ (call ("addEnvelopeFollowerTarget", { 77, "gain", 1 }), juce::var (true));
    EXPECT_EQ (session->takeLogs(),
               (juce::StringArray { "Removed target morph from modulator 1",
                                    "Added envelope follower target: gain to id: 77" }))
        << "lines are written for unknown ids too";
}

TEST_F (ModulationFunctions, RemovalsAnswerTrueAndLogForAnyId)
{
    addOneOfEach();

    // The rows run in order, and remaining is the list's size after each removal.
    const struct
    {
        const char* name;
        int id;
        const char* logged;
        int remaining;
    } cases[] = {
        { "removeModulator", 42, "Removed modulator with id: 42", 4 },
        { "removeModulator", 2, "Removed modulator with id: 2", 4 }, // 2 is a follower
        { "removeModulator", 1, "Removed modulator with id: 1", 3 },
        { "removeEnvelopeFollower", 2, "Removed envelope follower with id: 2", 2 },
        { "removeStepSequencer", 3, "Removed step sequencer with id: 3", 1 },
        { "removeMSEG", 4, "Removed MSEG with id: 4", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (call (c.name, { c.id }), juce::var (true)) << c.name;
        EXPECT_EQ (session->takeLogs(), juce::StringArray { c.logged });
        EXPECT_EQ (call ("getModulators").size(), c.remaining) << c.logged;
    }

    // After ids 1 to 4 are gone, the counter still moves on to 5.
    EXPECT_EQ (call ("addModulator"), juce::var (5)) << "ids are never reused";
}

TEST_F (ModulationFunctions, StepValuesStayWithinTheirThirtyTwoSlots)
{
    addOneOfEach();
    // Snapshot of the listed sequencer before any step changes.
    const auto before = json (entry (2));

    // Slot 31 is the last of the 32 slots but lies beyond the default 16 counted steps.
    EXPECT_EQ (call ("setStepSequencerStepValue", { 3, 31, 0.25 }), juce::var (true));
    EXPECT_EQ (call ("getStepSequencerStepValue", { 3, 31 }), juce::var (0.25))
        << "indices at or above the step count are stored";
    // The list shows only counted steps, so the change to slot 31 is invisible there.
    EXPECT_EQ (json (entry (2)), before) << "the list shows the 16 counted steps only";

    // Indices outside 0 to 31 answer true, but reading them back gives the default 0.5, so nothing
    // was stored.
    for (const auto index : { 32, -1, 1000 })
    {
        EXPECT_EQ (call ("setStepSequencerStepValue", { 3, index, 0.9 }), juce::var (true));
        EXPECT_EQ (call ("getStepSequencerStepValue", { 3, index }), juce::var (0.5)) << index;
    }

    // Values are clamped into 0 to 1: 1.5 reads back as 1.0 and -2 as 0.0.
    EXPECT_EQ (call ("setStepSequencerStepValue", { 3, 2, 1.5 }), juce::var (true));
    EXPECT_EQ (call ("getStepSequencerStepValue", { 3, 2 }), juce::var (1.0));
    EXPECT_EQ (call ("setStepSequencerStepValue", { 3, 3, -2 }), juce::var (true));
    EXPECT_EQ (call ("getStepSequencerStepValue", { 3, 3 }), juce::var (0.0));
    EXPECT_EQ (entry (2)["stepValues"][2], juce::var (1.0));
    // An unknown id reads the default 0.5 rather than failing.
    EXPECT_EQ (call ("getStepSequencerStepValue", { 9, 2 }), juce::var (0.5)) << "unknown id";
}

TEST_F (ModulationFunctions, MsegPointEditsAnswerTrueEvenWhenRefused)
{
    addOneOfEach();

    // Five elements: a full object, the number 7, the text "x", an object with only a time, and
    // one without a curve.
    const auto points = juce::JSON::parse (
        R"([{"time": 0, "value": 0.25, "curveType": 1, "curveTension": 0.5}, 7, "x",)"
        R"( {"time": 0.5}, {"time": 1, "value": 0.75}])");
    // Three points remain: the two non-objects are dropped, and absent keys become 0.
    EXPECT_EQ (call ("setMSEGPoints", { 4, points }), juce::var (true));
    EXPECT_TRUE (
        test::answers (entry (3)["points"],
                       R"([{"time": 0.0, "value": 0.25, "curveType": 1, "curveTension": 0.5}, )"
                       R"({"time": 0.5, "value": 0.0, "curveType": 0, "curveTension": 0.0}, )"
                       R"({"time": 1.0, "value": 0.75, "curveType": 0, "curveTension": 0.0}])"))
        << "elements that are not objects are skipped, missing keys read 0";

    // The list grows from 3 to 4 points.
    EXPECT_EQ (call ("addMSEGPoint", { 4, 0.25, 0.6, 2, -0.5 }), juce::var (true));
    EXPECT_EQ (entry (3)["points"].size(), 4);
    // The update's fourth argument becomes the value of point 1.
    EXPECT_EQ (call ("updateMSEGPoint", { 4, 1, 0.3, 0.7, 3, 0 }), juce::var (true));
    EXPECT_NEAR ((double) entry (3)["points"][1]["value"], 0.7, 1.0e-6);
    // Removing index 1 brings the list back to 3 points.
    EXPECT_EQ (call ("removeMSEGPoint", { 4, 1 }), juce::var (true));
    EXPECT_EQ (entry (3)["points"].size(), 3);

    // Snapshot used to show that the three refused edits below change nothing.
    const auto settled = json (entry (3));
    // Index 17 and index -1 are out of range, and id 55 is unknown; each still answers true.
    EXPECT_EQ (call ("removeMSEGPoint", { 4, 17 }), juce::var (true));
    EXPECT_EQ (call ("updateMSEGPoint", { 4, -1, 0.3, 0.7, 3, 0 }), juce::var (true));
    EXPECT_EQ (call ("addMSEGPoint", { 55, 0.5, 0.5, 0, 0 }), juce::var (true));
    EXPECT_EQ (json (entry (3)), settled) << "refused edits change nothing";

    // A non-array clears the points rather than being refused.
    EXPECT_EQ (call ("setMSEGPoints", { 4, "not an array" }), juce::var (true));
    EXPECT_EQ (entry (3)["points"].size(), 0) << "an empty list, which plays as the ramp";
    // With no points, the current segment reads 0.
    EXPECT_EQ (call ("getMSEGValue", { 4 })["currentSegment"], juce::var (0));
}

TEST_F (ModulationFunctions, ValueGettersReportTheRunningModulators)
{
    addOneOfEach();
    // Rate 1 Hz, so three ticks of 1/30 s move the phase by 0.1.
    ASSERT_EQ (call ("setModulatorConfig", { 1, 1, 0, 3, 1, false, 0, 1, true }), juce::var (true));
    // Duration 1000 ms, so three ticks (100 ms) bring the phase to 0.1 as well.
    ASSERT_EQ (call ("setMSEGConfig", { 4, 1000, 5, false, false, 1, true }), juce::var (true));
    runTicks (3);

    const auto lfo = call ("getModulatorLfoValue", { 1 });
    EXPECT_NEAR ((double) lfo["phase"], 0.1, 1.0e-3);
    // The reported value must equal LFO::shape with waveform 1, the index set above, at the
    // reported phase.
    EXPECT_NEAR ((double) lfo["value"], LFO::shape (1, (float) (double) lfo["phase"]), 1.0e-6)
        << "the triangle's value at that phase";

    const auto mseg = call ("getMSEGValue", { 4 });
    EXPECT_NEAR ((double) mseg["phase"], 0.1, 1.0e-3);
    // On the default ramp from (0, 0) to (1, 1), the value equals the phase: 0.1.
    EXPECT_NEAR ((double) mseg["value"], 0.1, 1.0e-3);
    EXPECT_EQ (mseg["currentSegment"], juce::var (0));

    const auto sequencer = call ("getStepSequencerValue", { 3 });
    EXPECT_TRUE (sequencer["currentStep"].isInt());
    // No step was set, so the sequencer reads the 0.5 that every step starts with.
    EXPECT_NEAR ((double) sequencer["value"], 0.5, 1.0e-6) << "every step holds 0.5";

    ASSERT_EQ (call ("setStepSequencerConfig", { 3, 16, 0.2, 1, false, false }), juce::var (true));
    runTicks (1); // the audio thread picks the change up at its next block
    EXPECT_EQ ((double) call ("getStepSequencerValue", { 3 })["value"], 0.0)
        << "a disabled sequencer shows 0";
    // The follower hears only silence, so both its value and its envelope stay at zero.
    EXPECT_TRUE (test::answers (call ("getEnvelopeFollowerValue", { 2 }),
                                R"({"value": 0.0, "envelope": 0.0})"));

    // For an unknown id each getter answers its own keys, all set to zero.
    const struct
    {
        const char* name;
        const char* zeros;
    } unknown[] = {
        { "getModulatorLfoValue", R"({"value": 0.0, "phase": 0.0})" },
        { "getEnvelopeFollowerValue", R"({"value": 0.0, "envelope": 0.0})" },
        { "getStepSequencerValue", R"({"value": 0.0, "currentStep": 0, "stepPhase": 0.0})" },
        { "getMSEGValue", R"({"value": 0.0, "phase": 0.0, "currentSegment": 0})" },
    };
    for (const auto& c : unknown)
        EXPECT_TRUE (test::answers (call (c.name, { 1234 }), c.zeros)) << c.name;
}

TEST_F (ModulationFunctions, OffsetsFollowTheRoutingAndSidechainFollowsTheLayout)
{
    addOneOfEach();
    // A single step, set to 1.0 below, so the sequencer's output is 1.0 whatever its position.
    ASSERT_EQ (call ("setStepSequencerConfig", { 3, 1, 0, 1, false, true }), juce::var (true));
    ASSERT_EQ (call ("setStepSequencerStepValue", { 3, 0, 1.0 }), juce::var (true));
    // The LFO goes, so only the sequencer can feed an offset.
    ASSERT_EQ (call ("removeModulator", { 1 }), juce::var (true));
    runTicks (4);
    ASSERT_EQ (call ("addStepSequencerTarget", { 3, "gain", 0.5 }), juce::var (true));

    const auto offsets = call ("getModulationOffsets");
    // Step value 1.0 times depth 0.5 gives 0.5, without any further ticks after the target was
    // added.
    EXPECT_NEAR ((double) offsets["gain"], 0.5, 1.0e-3) << "the routing shows at once";
    // Morph has no target left, so its offset is zero.
    EXPECT_EQ (offsets["morph"], juce::var (0.0));

    // The side-chain reads disconnected with the layout as prepared.
    EXPECT_TRUE (test::answers (call ("getSidechainStatus"), R"({"connected": false})"));
    auto layout = session->processor->getBusesLayout();
    // Giving input bus 1 a mono channel set is enough to make the side-chain read connected.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (session->processor->setBusesLayout (layout));
    EXPECT_TRUE (test::answers (call ("getSidechainStatus"), R"({"connected": true})"));
}

// Too few arguments change nothing and give each function's fixed answer; wrong kinds are
// converted as values are (a text that is no number reads 0, a whole number from a fraction).
TEST_F (ModulationFunctions, ArgumentCountAndKindRules)
{
    addOneOfEach();
    // A morph target at 0.25, which the conversion case below overwrites.
    ASSERT_EQ (call ("addModulatorTarget", { 1, "morph", 0.25 }), juce::var (true));
    const auto before = json (call ("getModulators"));
    (void) session->takeLogs();

    // A void answer, for the getters that answer nothing when given too few arguments.
    const juce::var nothing;
    // For each function: the argument count it needs and the fixed answer it gives below that
    // count.
    const struct
    {
        const char* name;
        int minimum;
        juce::var whenTooFew;
    } counts[] = {
        { "removeModulator", 1, false },
        { "setModulatorConfig", 9, false },
        { "addModulatorTarget", 2, false },
        { "removeModulatorTarget", 2, false },
        { "setModulatorTargetDepth", 3, false },
        { "getModulatorLfoValue", 1, nothing },
        { "removeEnvelopeFollower", 1, false },
        { "setEnvelopeFollowerConfig", 6, false },
        { "addEnvelopeFollowerTarget", 3, false },
        { "removeEnvelopeFollowerTarget", 2, false },
        { "setEnvelopeFollowerTargetDepth", 3, false },
        { "getEnvelopeFollowerValue", 1, nothing },
        { "removeStepSequencer", 1, false },
        { "setStepSequencerConfig", 6, false },
        { "setStepSequencerStepValue", 3, false },
        { "getStepSequencerStepValue", 2, 0.5 },
        { "addStepSequencerTarget", 3, false },
        { "removeStepSequencerTarget", 2, false },
        { "setStepSequencerTargetDepth", 3, false },
        { "getStepSequencerValue", 1, nothing },
        { "removeMSEG", 1, false },
        { "setMSEGConfig", 7, false },
        { "setMSEGPoints", 2, false },
        { "addMSEGPoint", 5, false },
        { "removeMSEGPoint", 2, false },
        { "updateMSEGPoint", 6, false },
        { "addMSEGTarget", 3, false },
        { "removeMSEGTarget", 2, false },
        { "setMSEGTargetDepth", 3, false },
        { "getMSEGValue", 1, nothing },
    };

    // Arguments that would change something if the function acted on them.
    const std::vector<juce::var> acting { 1, "morph", 0.9, 1, 1, true, 0.5, 1, false, 200 };

    for (const auto& c : counts)
    {
        // Every prefix of acting shorter than the minimum, from no arguments up to minimum - 1;
        // acting has 10 values, more than any minimum.
        for (int count = 0; count < c.minimum; ++count)
        {
            const std::vector<juce::var> args (acting.begin(), acting.begin() + count);
            const auto answer = call (c.name, args);
            // The JSON texts are compared alongside isVoid so a void answer cannot pass for a
            // non-void one with the same text.
            EXPECT_EQ (json (answer), json (c.whenTooFew)) << c.name << " with " << count;
            EXPECT_EQ (answer.isVoid(), c.whenTooFew.isVoid()) << c.name << " with " << count;
        }
    }

    // The list matches the snapshot, so no short call acted.
    EXPECT_EQ (json (call ("getModulators")), before);
    EXPECT_TRUE (session->takeLogs().isEmpty()) << "nothing is logged for too few arguments";

    // Each row passes arguments of the wrong kind; check and checkArgs name a second call that
    // shows the effect, or are null when the answer alone shows it.
    const struct
    {
        const char* name;
        std::vector<juce::var> args;
        juce::var answer;
        const char* check; // function whose answer shows the effect
        std::vector<juce::var> checkArgs;
        juce::var shows;
    } kinds[] = {
        { "setStepSequencerStepValue",
          { "3", 4.9, "0.75" },
          true,
          "getStepSequencerStepValue",
          { 3, 4 },
          0.75 },
        { "setStepSequencerStepValue",
          { 3.7, "five", 0.25 },
          true,
          "getStepSequencerStepValue",
          { 3, 0 },
          0.25 },
        { "setModulatorTargetDepth", { "1", "morph", "not a number" }, true, nullptr, {}, {} },
        { "getStepSequencerStepValue", { juce::Array<juce::var> { 3 }, 0 }, 0.5, nullptr, {}, {} },
        { "hasModulatorsFor", { 7 }, false, nullptr, {}, {} },
        { "addModulatorTarget", { true, 12, 0.5 }, true, "hasModulatorsFor", { "12" }, true },
        { "getModulatorLfoValue",
          { "x" },
          web::test::makeObject ({ { "value", 0.0 }, { "phase", 0.0 } }),
          nullptr,
          {},
          {} },
    };

    // Row 1 turns "3" into 3, 4.9 into slot 4 and "0.75" into 0.75; row 2 turns 3.7 into 3 and
    // "five" into slot 0; "not a number" sets the morph depth to 0.
    for (const auto& c : kinds)
    {
        EXPECT_TRUE (test::sameJson (call (c.name, c.args), c.answer)) << c.name;
        if (c.check != nullptr)
        {
            EXPECT_TRUE (test::sameJson (call (c.check, c.checkArgs), c.shows)) << c.name;
        }
    }

    // Morph now sits at depth 0 from the text depth, and the id 12 has become the target "12",
    // added to LFO 1 through true read as 1.
    EXPECT_TRUE (test::answers (entry (0)["targets"], R"([{"targetId": "morph", "depth": 0.0}, )"
                                                      R"({"targetId": "12", "depth": 0.5}])"));
}

TEST_F (ModulationFunctions, OffsetsReadZeroWhileEditingSuspendsModulation)
{
    // Without addOneOfEach, the sequencer is the first modulator and gets id 1.
    ASSERT_EQ (call ("addStepSequencer"), juce::var (1));
    ASSERT_EQ (call ("addStepSequencerTarget", { 1, "q", 1.0 }), juce::var (true));
    // Every step holds 0.5, so depth 1.0 gives an offset of 0.5 before any block has run.
    EXPECT_NEAR ((double) call ("getModulationOffsets")["q"], 0.5, 1.0e-3);

    // While the new preset is being edited, every target, including q, reads zero.
    ASSERT_TRUE (call ("createNewPreset", { "Pad", 4 }).isString());
    EXPECT_TRUE (test::answers (call ("getModulationOffsets"),
                                R"({"morph": 0.0, "gain": 0.0, "q": 0.0, "drive": 0.0})"));

    // Saving ends the suspension, and q's offset returns to 0.5.
    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    EXPECT_NEAR ((double) call ("getModulationOffsets")["q"], 0.5, 1.0e-3)
        << "a save lets modulation reach the EQ again";
}

} // namespace
} // namespace Ovlo
