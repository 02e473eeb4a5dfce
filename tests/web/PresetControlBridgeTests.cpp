/*
 * Drives the preset browsing functions through a PageSession the way the editor's page calls them,
 * and checks their answers, logs and side effects. Each test gets a fresh Pro processor in a
 * temporary home from PageFunctionsTest, so preset selection, undo history and the user presets
 * folder start empty. Documents come back as JSON text and are parsed before their fields are
 * read.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using test::answers;

using PresetControl = test::PageFunctionsTest;

TEST_F (PresetControl, TheListNamesEveryLibraryPresetWithItsCategory)
{
    const auto names = call ("getPresetNames");
    // The library lists 121 entries, and the three sampled indices pin their order: a Bass entry
    // first, a General one at 8 and a Mix and Master one at 74.
    ASSERT_EQ (names.size(), 121);
    EXPECT_TRUE (answers (names[0], R"({"name": "808 Character", "categoryPath": ["Bass"]})"));
    EXPECT_TRUE (answers (names[8], R"({"name": "808 Bass Shaper", "categoryPath": ["General"]})"));
    EXPECT_TRUE (
        answers (names[74], R"({"name": "Air & Presence", "categoryPath": ["Mix and Master"]})"));

    (void) session->takeLogs();
    // Earlier logs are cleared first so the rescan's single line is all that remains; the rescan
    // answers the same list that getPresetNames gave.
    EXPECT_TRUE (test::sameJson (call ("rescanPresets"), names));
    EXPECT_EQ (session->takeLogs(), juce::StringArray { "Presets rescanned" });
}

TEST_F (PresetControl, LoadsSelectByNameAndAnswerTheirDocuments)
{
    // Before any load the current name is the empty text and the data answer is void rather than a
    // JSON string.
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var (""));
    EXPECT_TRUE (call ("getCurrentPresetData").isVoid()) << "no preset selected: nothing";

    // The error arrives as JSON text inside a string, so it is compared as a string and not with
    // answers().
    EXPECT_EQ (call ("loadPreset"), juce::var (R"({"error": "No preset name provided"})"));
    EXPECT_TRUE (answers (call ("getUndoRedoState"), R"({"canUndo": false, "canRedo": false})"))
        << "no step recorded";

    const auto document = juce::JSON::parse (call ("loadPreset", { "Tilt EQ" }).toString());
    EXPECT_EQ (document["preset"]["name"], juce::var ("Tilt EQ"));
    EXPECT_TRUE (answers (document["preset"]["categoryPath"], R"(["Mix and Master"])"));
    EXPECT_EQ (document["preset"]["numPoints"], juce::var (10));
    EXPECT_EQ (document["preset"]["states"].size(), 7);
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Tilt EQ"));
    EXPECT_EQ (juce::JSON::parse (call ("getCurrentPresetData").toString())["preset"]["name"],
               juce::var ("Tilt EQ"));

    // An unknown name still becomes the current name, so a lowercase spelling of a library name
    // selects nothing playable.
    EXPECT_EQ (call ("loadPreset", { "filter sweep" }), juce::var ("{}")) << "names match exactly";
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("filter sweep"));
    EXPECT_EQ (call ("getCurrentPresetData"), juce::var ("{}"));

    const auto filterSweep = juce::JSON::parse (call ("loadPreset", { "Filter Sweep" }).toString());
    EXPECT_EQ (filterSweep["preset"]["numPoints"], juce::var (8)) << "the first of that name";
}

TEST_F (PresetControl, UndoAndRedoWalkThePresetLoads)
{
    session->processor->prepareToPlay (48000.0, 512); // selects the default preset, no step
    EXPECT_EQ (call ("undo"), juce::var (false));
    EXPECT_EQ (call ("redo"), juce::var (false));

    // The history is now default, Tilt EQ, Glue Bus: two undos from Glue Bus reach the default,
    // and a third answers false because selecting the default recorded no step.
    ASSERT_EQ (call ("loadPreset", { "Tilt EQ" }).toString().isNotEmpty(), true);
    ASSERT_EQ (call ("loadPreset", { "Glue Bus" }).toString().isNotEmpty(), true);
    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Tilt EQ"));
    EXPECT_TRUE (answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": true})"));
    EXPECT_EQ (call ("redo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Glue Bus"));
    EXPECT_TRUE (answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": false})"));

    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var (kDefaultPresetName));
    EXPECT_EQ (call ("undo"), juce::var (false));

    // Creating and entering a working preset record no steps; its point edits and modulator
    // edits do, and drop the redo steps (tests/web/EditUndoTests.cpp).
    ASSERT_TRUE (call ("createNewPreset", { "Draft", 4 }).isString());
    ASSERT_TRUE (call ("enterEditMode").isObject());
    // After the undos above the history is at its start, so redo stays available until an edit
    // records a step.
    EXPECT_TRUE (answers (call ("getUndoRedoState"), R"({"canUndo": false, "canRedo": true})"));
    ASSERT_EQ (call ("updateEQPoint", { 0, 0, 90, 1, 0 }), juce::var (true));
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));
    EXPECT_TRUE (answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": false})"));
}

TEST_F (PresetControl, TheUserPresetsFolderIsShownAndNamed)
{
    test::RecordedDesktopActions desktop;
    const auto folder = home.getFolder().getChildFile (".config/Ovlo/User Presets");

    EXPECT_EQ (call ("getUserPresetsPath"), juce::var (folder.getFullPathName()));
    EXPECT_FALSE (folder.exists()) << "naming the folder does not create it";

    // desktop records each reveal, so the test can check which folder was shown; revealing also
    // creates the folder.
    EXPECT_EQ (call ("revealUserPresetsFolder"), juce::var (true));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (desktop.revealedFolders, juce::Array<juce::File> { folder });
    EXPECT_EQ (call ("getUserPresetsPath"), juce::var (folder.getFullPathName()));
}

} // namespace
} // namespace Ovlo
