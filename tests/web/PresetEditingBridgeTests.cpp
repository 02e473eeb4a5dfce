/*
 * Exercises the working preset functions through the page bridge: creating a preset, entering and
 * leaving edit mode, editing points and states, and how edits, loads and modulation reach what the
 * EQ plays. The PresetEditing fixture adds two views of the result: workingPreset() parses the
 * JSON text that getWorkingPreset answers, and playedPoints() copies the points the last morph
 * update published. Most tests call a bridge function, then check both the document and the played
 * points.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using test::json;

class PresetEditing : public test::PageFunctionsTest
{
protected:
    // getWorkingPreset answers text; the text null parses to a void var, which is how tests see
    // that no working preset exists.
    juce::var workingPreset() { return juce::JSON::parse (call ("getWorkingPreset").toString()); }

    /** The points the last morph update published, that is what the EQ plays. */
    juce::Array<EQPoint> playedPoints()
    {
        juce::Array<EQPoint> points;
        // A failed copy records a test failure here but the helper still returns, with an empty
        // array when nothing was published.
        EXPECT_TRUE (session->processor->tryCopyInterpolatedState (points));
        return points;
    }
};

TEST_F (PresetEditing, NewPresetsSpreadTheirPointsFrom50HzTo12kHz)
{
    EXPECT_EQ (call ("getWorkingPreset"), juce::var ("null")) << "the text null, not a null";

    const auto answer = call ("createNewPreset", { "Bright", 4 });
    ASSERT_TRUE (answer.isString());
    const auto document = juce::JSON::parse (answer.toString());
    const auto& preset = document["preset"];

    juce::StringArray keys;
    for (const auto& property : preset.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    // Key order is checked because sameJson and answers() compare object keys in order.
    EXPECT_EQ (keys, (juce::StringArray { "name", "numPoints", "categoryPath", "states" }));

    EXPECT_EQ (preset["name"], juce::var ("Bright"));
    EXPECT_TRUE (test::answers (preset["categoryPath"], R"(["User"])"));
    EXPECT_EQ (preset["numPoints"], juce::var (4));
    ASSERT_EQ (preset["states"].size(), 2);
    // A new preset starts with two identical states.
    EXPECT_EQ (json (preset["states"][0]), json (preset["states"][1]));

    // The points are evenly spaced on a log scale: 12000 / 50 = 240, whose cube root is about
    // 6.2145, giving 50, 310.7, 1931.1 and 12000; the tolerance is 0.01 percent of each value.
    const double expectedFreqs[] { 50.0, 310.723, 1931.06, 12000.0 };
    for (int j = 0; j < 4; ++j)
    {
        const auto& point = preset["states"][0][j];
        EXPECT_NEAR ((double) point["freq"], expectedFreqs[j], expectedFreqs[j] * 1.0e-4) << j;
        EXPECT_EQ ((double) point["q"], 1.0);
        EXPECT_EQ ((double) point["gain"], 0.0);
        EXPECT_EQ ((double) point["drive"], 0.0);
        EXPECT_EQ (point["satType"], juce::var ("none"));
    }

    EXPECT_EQ (call ("getWorkingPreset").toString(), answer.toString());
    // Creating a preset suspends modulation even though edit mode stays off.
    EXPECT_TRUE (session->processor->isModulationSuspended());
    EXPECT_FALSE (session->processor->getEditMode().isActive())
        << "creating does not enter edit mode";
}

TEST_F (PresetEditing, CreationRefusesMissingOrOutOfRangePointCounts)
{
    // Missing arguments and out-of-range counts each answer an error object as JSON text; a count
    // that is not a number and one too large for an int both fall into the range error, not the
    // missing-argument one.
    const struct
    {
        std::vector<juce::var> args;
        const char* answer;
    } cases[] = {
        { {}, R"({"error": "Name and numPoints required"})" },
        { { "Bright" }, R"({"error": "Name and numPoints required"})" },
        { { "Bright", 17 }, R"({"error": "numPoints must be between 2 and 16"})" },
        { { "Bright", 1 }, R"({"error": "numPoints must be between 2 and 16"})" },
        { { "Bright", -4 }, R"({"error": "numPoints must be between 2 and 16"})" },
        { { "Bright", "many" }, R"({"error": "numPoints must be between 2 and 16"})" },
        { { "Bright", 1.0e12 }, R"({"error": "numPoints must be between 2 and 16"})" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (call ("createNewPreset", c.args), juce::var (c.answer)) << c.answer;

    // After the refusals no working preset exists and modulation stays live.
    EXPECT_EQ (call ("getWorkingPreset"), juce::var ("null")) << "nothing was created";
    EXPECT_FALSE (session->processor->isModulationSuspended());

    // Other kinds convert: a number as the name, a text holding the count, a fraction.
    EXPECT_EQ (workingPreset().isVoid(), true);
    ASSERT_TRUE (call ("createNewPreset", { 5, "3" }).isString());
    EXPECT_EQ (workingPreset()["preset"]["name"], juce::var ("5"));
    EXPECT_EQ (workingPreset()["preset"]["numPoints"], juce::var (3));
    // An empty name is accepted, and 16.9 is accepted as 16, so the fraction is dropped rather
    // than rounded up to 17, which would be refused.
    ASSERT_TRUE (call ("createNewPreset", { "", 16.9 }).isString());
    EXPECT_EQ (workingPreset()["preset"]["name"], juce::var (""));
    EXPECT_EQ (workingPreset()["preset"]["numPoints"], juce::var (16));
}

TEST_F (PresetEditing, EnteringEditModeCopiesALibraryPresetAndPlaysIt)
{
    // With no working preset and no name, entering answers void and edit mode stays off.
    EXPECT_TRUE (call ("enterEditMode").isVoid()) << "nothing to edit yet";
    EXPECT_TRUE (test::answers (call ("getEditModeStatus"), R"({"isEditing": false})"));

    (void) session->takeLogs();
    // A library name is copied under that name with " (edited)" appended, and the answer is the
    // bare preset object; the working preset document gives the copy the User category.
    const auto edited = call ("enterEditMode", { "Tilt EQ" });
    EXPECT_EQ (edited["name"], juce::var ("Tilt EQ (edited)"));
    EXPECT_EQ (edited["numPoints"], juce::var (10));
    EXPECT_EQ (edited["states"].size(), 7);
    EXPECT_FALSE (edited.hasProperty ("categoryPath")) << "an object without the wrapper";
    EXPECT_TRUE (test::answers (
        call ("getEditModeStatus"),
        R"j({"isEditing": true, "presetName": "Tilt EQ (edited)", "stateIndex": 0})j"));
    EXPECT_EQ (session->takeLogs(),
               juce::StringArray { "Entered edit mode with live preview for: Tilt EQ (edited)" });
    EXPECT_EQ (playedPoints().size(), 10) << "the working preset plays";
    EXPECT_TRUE (test::answers (workingPreset()["preset"]["categoryPath"], R"(["User"])"));

    // Again, with a name that is no library preset: the working preset stays, the index resets.
    ASSERT_EQ (call ("setEditStateIndex", { 4 }), juce::var (true));
    // An unknown name keeps the existing working preset but still resets the state index from 4 to
    // 0.
    EXPECT_EQ (call ("enterEditMode", { "No Such Preset" })["name"],
               juce::var ("Tilt EQ (edited)"));
    EXPECT_EQ (call ("getEditModeStatus")["stateIndex"], juce::var (0));
}

TEST_F (PresetEditing, PointEditsAreHeardAtOnceWhileEditing)
{
    // The default preset has four points with point 1 at 500 Hz, so the edits below show in what
    // plays.
    ASSERT_EQ (call ("enterEditMode", { kDefaultPresetName })["numPoints"], juce::var (4));
    ASSERT_NEAR (playedPoints()[1].freq, 500.0f, 0.01f);

    // State 0 point 1 becomes a driven tube point; leaving out drive and type resets both.
    EXPECT_EQ (call ("updateEQPoint", { 0, 1, 640, 2, 3, 0.5, "TUBE" }), juce::var (true));
    // The type text "TUBE" is stored lowercased.
    auto point = workingPreset()["preset"]["states"][0][1];
    EXPECT_TRUE (test::answers (
        point, R"({"freq": 640.0, "q": 2.0, "gain": 3.0, "drive": 0.5, "satType": "tube"})"));
    EXPECT_NEAR (playedPoints()[1].freq, 640.0f, 0.01f) << "live preview";

    EXPECT_EQ (call ("updateEQPoint", { 0, 1, 100, 1, 6 }), juce::var (true));
    point = workingPreset()["preset"]["states"][0][1];
    EXPECT_TRUE (test::answers (
        point, R"({"freq": 100.0, "q": 1.0, "gain": 6.0, "drive": 0.0, "satType": "none"})"));

    // Each call below is refused: with five states, state 5 and point 4 lie past the ends, the
    // negative indices lie below them, and the last call lacks a gain.
    const auto before = json (workingPreset());
    for (const auto& args : std::vector<std::vector<juce::var>> {
             { 5, 0, 100, 1, 0 }, // state index equal to the number of states
             { 0, 4, 100, 1, 0 },
             { -1, 0, 100, 1, 0 },
             { 0, -1, 100, 1, 0 },
             { 0, 0, 100, 1 } })
        (void) call ("updateEQPoint", args);
    EXPECT_EQ (json (workingPreset()), before) << "out-of-range indices change nothing";
    // The answer does not report the refusal: an out-of-range index still answers true, while a
    // missing gain answers false.
    EXPECT_EQ (call ("updateEQPoint", { 5, 0, 100, 1, 0 }), juce::var (true));
    EXPECT_EQ (call ("updateEQPoint", { 0, 0, 100, 1 }), juce::var (false));

    // Values the EQ cannot play are kept within its reach.
    EXPECT_EQ (call ("updateEQPoint", { "0", "2", "1e30", -5, 1.0e6, -3, 7 }), juce::var (true));
    // The index texts convert to numbers; the frequency is capped at 20000, q raised to 0.1 (held
    // as a float, hence the widened decimal), gain capped at 48, drive raised to 0, and the
    // unknown type 7 becomes none.
    EXPECT_TRUE (
        test::answers (workingPreset()["preset"]["states"][0][2],
                       R"({"freq": 20000.0, "q": 0.1000000014901161, "gain": 48.0, "drive": 0.0, )"
                       R"("satType": "none"})"));
}

TEST_F (PresetEditing, StatesAreAddedRemovedAndReordered)
{
    ASSERT_TRUE (call ("createNewPreset", { "Order", 2 }).isString());
    EXPECT_EQ (call ("addState"), juce::var (2)) << "nothing published yet: the first state";

    // Point 0 of the three states gets 100, 200 and 300 Hz, which order() maps back to the letters
    // A, B and C.
    for (int state = 0; state < 3; ++state)
        ASSERT_EQ (call ("updateEQPoint", { state, 0, 100 * (state + 1), 1, 0 }), juce::var (true));

    // Maps each state's first frequency to a letter: 300 / 100 = 3, and 'A' - 1 + 3 is 'C'.
    const auto order = [this]
    {
        const auto states = workingPreset()["preset"]["states"];
        juce::String letters;
        for (const auto& state : *states.getArray())
            letters << juce::String::charToString ((juce::juce_wchar) (
                'A' - 1 + juce::roundToInt ((double) state[0]["freq"] / 100.0)));
        return letters;
    };
    ASSERT_EQ (order(), "ABC");

    // Moving index 0 to 2 takes A out and puts it last, giving BCA; moving 2 to 0 restores ABC,
    // and moving 1 to 1 changes nothing yet answers true.
    EXPECT_EQ (call ("reorderState", { 0, 2 }), juce::var (true));
    EXPECT_EQ (order(), "BCA");
    EXPECT_EQ (call ("reorderState", { 2, 0 }), juce::var (true));
    EXPECT_EQ (order(), "ABC");
    EXPECT_EQ (call ("reorderState", { 1, 1 }), juce::var (true));

    const struct
    {
        const char* name;
        std::vector<juce::var> args;
        juce::var answer;
    } refused[] = {
        { "reorderState", { 0, 3 }, false }, { "reorderState", { -1, 0 }, false },
        { "reorderState", { 0 }, false },    { "reorderState", {}, false },
        { "removeState", { 3 }, false },     { "removeState", { -1 }, false },
        { "removeState", {}, false },
    };
    // Out-of-range or missing indices answer false and leave the order as it was.
    for (const auto& c : refused)
        EXPECT_EQ (call (c.name, c.args), c.answer) << c.name;
    EXPECT_EQ (order(), "ABC");

    // The index may be text; removing B leaves AC.
    EXPECT_EQ (call ("removeState", { "1" }), juce::var (true));
    EXPECT_EQ (order(), "AC");
    EXPECT_EQ (call ("removeState", { 0 }), juce::var (false)) << "two states always remain";
    EXPECT_EQ (order(), "AC");
}

TEST_F (PresetEditing, AddedStatesCaptureWhatIsHeard)
{
    session->processor->prepareToPlay (48000.0, 512); // the default preset plays: 4 points
    ASSERT_TRUE (call ("createNewPreset", { "Two", 2 }).isString());
    // addState copies the points the EQ plays, and four default-preset points cannot fill a state
    // of a two-point preset.
    EXPECT_EQ (call ("addState"), juce::var (-1)) << "the heard list has another point count";

    ASSERT_EQ (call ("enterEditMode", { kDefaultPresetName })["states"].size(), 5);
    test::setParameter (*session->processor, ID::morph, 127.0f * 0.125f); // between states 0, 1
    const auto heard = playedPoints();
    // The answer is the new state's index, placed after the five copied states.
    EXPECT_EQ (call ("addState"), juce::var (5));

    const auto added = workingPreset()["preset"]["states"][5];
    ASSERT_EQ (added.size(), 4);
    // The new state holds the interpolated points that were heard, not a copy of either stored
    // state.
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR ((double) added[j]["freq"], heard[j].freq, 0.01) << j;
    EXPECT_GT ((double) added[0]["freq"], 100.0);
    EXPECT_LT ((double) added[0]["freq"], 120.0) << "a blend of the two states";
}

TEST_F (PresetEditing, LoadingWhileEditingWaitsForTheEndOfEditMode)
{
    session->processor->prepareToPlay (48000.0, 512);
    ASSERT_FALSE (call ("enterEditMode", { kDefaultPresetName }).isVoid());

    // A load during edit mode answers its document and becomes the current preset at once, but the
    // working preset keeps playing.
    const auto document = juce::JSON::parse (call ("loadPreset", { "Tilt EQ" }).toString());
    EXPECT_EQ (document["preset"]["name"], juce::var ("Tilt EQ"));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Tilt EQ"));
    EXPECT_EQ (playedPoints().size(), 4) << "the working preset keeps playing";

    (void) session->takeLogs();
    // Leaving edit mode plays the loaded preset, drops the working preset and lets modulation run
    // again.
    EXPECT_EQ (call ("exitEditMode"), juce::var (true));
    EXPECT_EQ (session->takeLogs(),
               juce::StringArray { "Exited edit mode, restored original preset" });
    EXPECT_EQ (playedPoints().size(), 10) << "the loaded preset plays";
    EXPECT_EQ (call ("getWorkingPreset"), juce::var ("null"));
    EXPECT_TRUE (test::answers (call ("getEditModeStatus"), R"({"isEditing": false})"));
    EXPECT_FALSE (session->processor->isModulationSuspended());

    EXPECT_EQ (call ("exitEditMode"), juce::var (true)) << "also when not editing";
    EXPECT_EQ (session->takeLogs(),
               juce::StringArray { "Exited edit mode, restored original preset" });
}

TEST_F (PresetEditing, StatusIndexPreviewAndRename)
{
    // These cases run with no working preset: the state index takes any integer, negatives
    // included, and 2.9 is cut to 2, while a call missing its argument answers false and logs
    // nothing.
    const struct
    {
        const char* name;
        std::vector<juce::var> args;
        juce::var answer;
        const char* logged;
    } cases[] = {
        { "setEditStateIndex", { -3 }, true, "Edit state index set to: -3" },
        { "setEditStateIndex", { "7" }, true, "Edit state index set to: 7" },
        { "setEditStateIndex", { 2.9 }, true, "Edit state index set to: 2" },
        { "setEditStateIndex", {}, false, nullptr },
        { "setEditMorphPreview", { true }, true, "Morph preview enabled" },
        { "setEditMorphPreview", { 0 }, true, "Morph preview disabled" },
        { "setEditMorphPreview", {}, false, nullptr },
        { "renameWorkingPreset", { "Nobody" }, true, nullptr }, // no working preset: still true
        { "renameWorkingPreset", { 3 }, false, nullptr },
        { "renameWorkingPreset", {}, false, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (call (c.name, c.args), c.answer) << c.name;
        // Each call must log exactly its expected line, or nothing at all.
        EXPECT_EQ (session->takeLogs(),
                   c.logged != nullptr ? juce::StringArray { c.logged } : juce::StringArray())
            << c.name;
    }

    // 2 is left by the last accepted index; the later call without an argument did not change it.
    EXPECT_EQ (session->processor->getEditMode().getStateIndex(), 2);
    EXPECT_EQ (call ("getWorkingPreset"), juce::var ("null"));

    ASSERT_TRUE (call ("createNewPreset", { "Draft", 3 }).isString());
    ASSERT_FALSE (call ("enterEditMode").isVoid()) << "editing what createNewPreset made";
    ASSERT_EQ (call ("setEditStateIndex", { -3 }), juce::var (true));
    // renameWorkingPreset refuses a number, unlike createNewPreset, which converts one to a name;
    // the rename shows in the status next to the negative index set just before.
    EXPECT_EQ (call ("renameWorkingPreset", { "Final (edited)" }), juce::var (true));
    EXPECT_TRUE (test::answers (
        call ("getEditModeStatus"),
        R"j({"isEditing": true, "presetName": "Final (edited)", "stateIndex": -3})j"));
}

TEST_F (PresetEditing, ModulationDoesNotReachTheEqUntilSaveOrExit)
{
    session->processor->prepareToPlay (48000.0, 512);
    ASSERT_EQ (call ("addStepSequencer"), juce::var (1)); // every step 0.5
    ASSERT_EQ (call ("addStepSequencerTarget", { 1, "gain", 1.0 }), juce::var (true));
    // With every step at 0.5 and an amount of 1.0, the gain offset reads 0.5.
    ASSERT_NEAR ((double) call ("getModulationOffsets")["gain"], 0.5, 1.0e-6);

    ASSERT_TRUE (call ("enterEditMode", { kDefaultPresetName }).isObject());
    // Entering edit mode suspends modulation, so point 1's stored gain of 4 plays unchanged.
    EXPECT_FLOAT_EQ (playedPoints()[1].gain, 4.0f) << "state 0 as stored, not scaled";

    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    // Point 0 is edited only to publish a new morph update; point 1 is then checked, with its gain
    // scaled to 10 by the offset.
    ASSERT_EQ (call ("updateEQPoint", { 0, 0, 100, 1, 0 }), juce::var (true));
    EXPECT_FLOAT_EQ (playedPoints()[1].gain, 4.0f * 2.5f) << "after a save the offsets apply";
    EXPECT_TRUE (session->processor->getEditMode().isActive()) << "a save does not leave edit mode";

    // Entering again without a name resumes editing the same preset and suspends modulation once
    // more; exiting lets the offsets apply again.
    ASSERT_TRUE (call ("enterEditMode").isObject());
    EXPECT_FLOAT_EQ (playedPoints()[1].gain, 4.0f);
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));
    EXPECT_FLOAT_EQ (playedPoints()[1].gain, 4.0f * 2.5f);
}

} // namespace
} // namespace Ovlo
