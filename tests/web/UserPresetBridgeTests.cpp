/*
 * Drives the page's user-preset functions through a test page session under a temporary home. It
 * covers saving the working preset as a CR LF JSON file in a category folder, replacing the file
 * on rename, and refusing hostile categories and names. It also covers listing and loading the
 * files after a restart, reopening a project that played one, and the free edition's shorter
 * function list. Each test calls functions by the names the page uses, then checks both the
 * answers and the files left under the home. Several checks rely on a save after a rename deleting
 * the file that held the old name, and on that deletion happening only once the new file is
 * written.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace Ovlo
{
namespace
{
using test::json;

// Adds folder helpers to PageFunctionsTest, which supplies home, session and call(); every test
// here reads the results back from disk through these helpers.
class UserPresets : public test::PageFunctionsTest
{
protected:
    // The exact folder that getUserPresetsPath reports and that every save path below is built
    // from; no save creates anything outside it.
    juce::File folder() const
    {
        return home.getFolder().getChildFile (".config/Ovlo/User Presets");
    }

    /** Every file below the temporary home, as paths relative to it. */
    juce::StringArray filesInHome() const
    {
        juce::StringArray paths;
        // Walks recursively, lists files only and does not follow symlinks, so directories and
        // link targets outside the home never appear in the result.
        for (const auto& entry :
             juce::RangedDirectoryIterator (home.getFolder(), true, "*", juce::File::findFiles,
                                            juce::File::FollowSymlinks::no))
            paths.add (entry.getFile().getRelativePathFrom (home.getFolder()));
        // Sorts case-sensitively, so comparing with the literal arrays below does not depend on
        // the directory iterator's order.
        paths.sort (false);
        return paths;
    }

    static juce::var readDocument (const juce::String& path)
    {
        return juce::JSON::parse (juce::File (path).loadFileAsString());
    }
};

TEST_F (UserPresets, SavingWithoutAWorkingPresetOrNameFails)
{
    // With no working preset the save is refused before any name or category is looked at.
    EXPECT_TRUE (test::answers (call ("saveUserPreset"),
                                R"({"success": false, "error": "No working preset to save"})"));

    // Creates a working preset from a name and a point count; the answer is a string.
    ASSERT_TRUE (call ("createNewPreset", { "Named", 4 }).isString());
    // An empty name is accepted by the rename; the save is what refuses it.
    ASSERT_EQ (call ("renameWorkingPreset", { "" }), juce::var (true));
    EXPECT_TRUE (test::answers (call ("saveUserPreset"),
                                R"({"success": false, "error": "Preset name cannot be empty"})"));
    // Neither refused save leaves the modulation engine suspended.
    EXPECT_FALSE (session->processor->isModulationSuspended()) << "cleared by every save";
    // The refused saves created not even the folder.
    EXPECT_TRUE (filesInHome().isEmpty());
}

TEST_F (UserPresets, SavesWriteOneDocumentPerNameInTheCategoryFolder)
{
    // The path is answered even before the folder exists; the first save creates it.
    EXPECT_EQ (call ("getUserPresetsPath"), juce::var (folder().getFullPathName()));
    ASSERT_FALSE (folder().exists());

    // With no category argument the save goes to "User", and the space in the name becomes "-":
    // "My Pad" gives User/My-Pad.json.
    ASSERT_TRUE (call ("createNewPreset", { "My Pad", 4 }).isString());
    auto answer = call ("saveUserPreset");
    const auto padFile = folder().getChildFile ("User/My-Pad.json");
    EXPECT_EQ (json (answer), json (web::test::makeObject (
                                  { { "success", true }, { "path", padFile.getFullPathName() } })));

    const auto text = padFile.loadFileAsString();
    // Checks every line break in the file: at least one CR LF appears, and once all CR LF pairs
    // are removed no bare LF is left.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line break is CR LF";
    const auto document = juce::JSON::parse (text);
    // The stored category path mirrors the folder segments, here the single default "User".
    EXPECT_TRUE (test::answers (document["preset"]["categoryPath"], R"(["User"])"));
    EXPECT_TRUE (document["preset"]["modulation"].isObject());
    EXPECT_EQ (call ("getUserPresetsPath"), juce::var (folder().getFullPathName()));

    // Twice: the same file, nothing deleted. A number is no category.
    EXPECT_EQ (call ("saveUserPreset", { 3 })["path"], juce::var (padFile.getFullPathName()));
    // A numeric argument falls back to the default category, so both saves rewrite the same User
    // file in place.
    EXPECT_EQ (call ("saveUserPreset", { "User" })["path"], juce::var (padFile.getFullPathName()));

    // A slash splits the category into nested folders, and the document records each segment in
    // order.
    answer = call ("saveUserPreset", { "Bass/Sub" });
    const auto subFile = folder().getChildFile ("Bass/Sub/My-Pad.json");
    EXPECT_EQ (answer["path"], juce::var (subFile.getFullPathName()));
    EXPECT_TRUE (test::answers (readDocument (subFile.getFullPathName())["preset"]["categoryPath"],
                                R"(["Bass", "Sub"])"));
    // A backslash separates segments just as a slash does: "Keys\\Soft" is saved to Keys/Soft.
    EXPECT_EQ (call ("saveUserPreset", { "Keys\\Soft" })["path"],
               juce::var (folder().getChildFile ("Keys/Soft/My-Pad.json").getFullPathName()));
    // The saved document's category path is the empty array.
    EXPECT_EQ (call ("saveUserPreset", { "" })["path"],
               juce::var (folder().getChildFile ("My-Pad.json").getFullPathName()))
        << "an empty category saves into the folder itself";
    EXPECT_EQ (
        json (readDocument (
            folder().getChildFile ("My-Pad.json").getFullPathName())["preset"]["categoryPath"]),
        "[]");

    // Each category keeps its own copy; saving the same name elsewhere deletes none of the earlier
    // files.
    EXPECT_EQ (filesInHome(),
               (juce::StringArray { ".config/Ovlo/User Presets/Bass/Sub/My-Pad.json",
                                    ".config/Ovlo/User Presets/Keys/Soft/My-Pad.json",
                                    ".config/Ovlo/User Presets/My-Pad.json",
                                    ".config/Ovlo/User Presets/User/My-Pad.json" }));
}

TEST_F (UserPresets, ARenamedPresetReplacesItsFileAndLibraryEntry)
{
    // A, then renamed to B: the save writes User/B.json and deletes User/A.json, as the file list
    // shows.
    ASSERT_TRUE (call ("createNewPreset", { "A", 2 }).isString());
    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    ASSERT_EQ (call ("renameWorkingPreset", { "B" }), juce::var (true));
    EXPECT_EQ (call ("saveUserPreset")["path"],
               juce::var (folder().getChildFile ("User/B.json").getFullPathName()));
    EXPECT_EQ (filesInHome(), juce::StringArray { ".config/Ovlo/User Presets/User/B.json" });

    // A name whose file name is the same as the old one's keeps the file just written.
    ASSERT_EQ (call ("renameWorkingPreset", { "B?" }), juce::var (true));
    ASSERT_EQ (call ("renameWorkingPreset", { "B " }), juce::var (true));
    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    // "B:" also maps to B-.json, so the save overwrites that file and deletes nothing.
    ASSERT_EQ (call ("renameWorkingPreset", { "B:" }), juce::var (true));
    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    EXPECT_EQ (filesInHome(), juce::StringArray { ".config/Ovlo/User Presets/User/B-.json" });

    // The size of the library list as every fixture session starts it.
    ASSERT_EQ (call ("getPresetNames").size(), 121);
    // Entering edit mode with a library name starts a working copy; its save is named "Tilt EQ
    // (edited)", and parentheses survive in the file name.
    ASSERT_FALSE (call ("enterEditMode", { "Tilt EQ" }).isVoid());
    EXPECT_EQ (call ("saveUserPreset")["path"],
               juce::var (folder().getChildFile ("User/Tilt-EQ-(edited).json").getFullPathName()));

    // After that save the library lists one preset fewer and none named "Tilt EQ"; loading that
    // name answers "{}".
    const auto names = call ("getPresetNames");
    EXPECT_EQ (names.size(), 120);
    for (const auto& entry : *names.getArray())
        EXPECT_NE (entry["name"], juce::var ("Tilt EQ"));
    EXPECT_EQ (call ("loadPreset", { "Tilt EQ" }), juce::var ("{}"));
    // A rescan gives the same list, so the user file is not added to the library's names.
    EXPECT_EQ (json (call ("rescanPresets")), json (names)) << "the user file is not listed";

    // Each of ':', ' ', '/' and '?' becomes '-': "Lead" ":" " " "Bright" "/" "Wide" "?" gives
    // Lead--Bright-Wide-.json.
    ASSERT_EQ (call ("renameWorkingPreset", { "Lead: Bright/Wide?" }), juce::var (true));
    EXPECT_EQ (
        call ("saveUserPreset")["path"],
        juce::var (folder().getChildFile ("User/Lead--Bright-Wide-.json").getFullPathName()));
    // The rename removed the edited copy's file.
    EXPECT_FALSE (folder().getChildFile ("User/Tilt-EQ-(edited).json").exists());
}

// The acceptance round trip: everything the page can change reaches the file.
TEST_F (UserPresets, TheSavedFileHoldsTheEditedPresetAndTheModulation)
{
    ASSERT_TRUE (call ("createNewPreset", { "Round Trip", 3 }).isString());
    // With no argument, edit mode works on the preset just created and answers an object.
    ASSERT_TRUE (call ("enterEditMode").isObject());
    // Arguments: state 1, point 2, frequency 4321, three further values and a saturation name.
    ASSERT_EQ (call ("updateEQPoint", { 1, 2, 4321, 2.5, -7.5, 1.25, "hardclip" }),
               juce::var (true));
    // The new state gets index 2, so the preset now has three states of three points.
    ASSERT_EQ (call ("addState"), juce::var (2));
    ASSERT_EQ (call ("updateEQPoint", { 2, 0, 80, 0.75, 3, 0, "tanh" }), juce::var (true));
    // Moves state 2 to the front: the order becomes old 2, old 0, old 1. The saved states[0] is
    // therefore the tanh state and states[2] the hardclip one.
    ASSERT_EQ (call ("reorderState", { 2, 0 }), juce::var (true));
    ASSERT_EQ (call ("renameWorkingPreset", { "Round Trip 2" }), juce::var (true));

    // Modulators of every kind share one numbering: the LFO is 1, the MSEG 2 and the step
    // sequencer 3.
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    ASSERT_EQ (call ("addModulatorTarget", { 1, "morph", 0.3 }), juce::var (true));
    ASSERT_EQ (call ("addMSEG"), juce::var (2));
    // Adds one point to the new MSEG; the check on the saved document shows it then holds three.
    ASSERT_EQ (call ("addMSEGPoint", { 2, 0.5, 0.25, 3, 0.5 }), juce::var (true));
    ASSERT_EQ (call ("addStepSequencer"), juce::var (3));
    ASSERT_EQ (call ("setStepSequencerStepValue", { 3, 5, 0.75 }), juce::var (true));

    // Snapshots the page's view of the working preset before the save, so the stored states are
    // compared with what the page showed.
    const auto working = juce::JSON::parse (call ("getWorkingPreset").toString())["preset"];
    const auto answer = call ("saveUserPreset", { "Keys/Drafts" });
    ASSERT_EQ (answer["success"], juce::var (true)) << json (answer);

    // parsePresetDocument yields an optional; a document it cannot read gives no value.
    const auto saved =
        parsePresetDocument (juce::File (answer["path"].toString()).loadFileAsString());
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->name, "Round Trip 2");
    EXPECT_EQ (saved->numPoints, 3);
    ASSERT_EQ (saved->states.size(), 3);
    EXPECT_EQ (json (pointsToVar (saved->states[0])), json (working["states"][0]));
    EXPECT_EQ (json (pointsToVar (saved->states[2])), json (working["states"][2]));
    // These two checks trace the reorder: states[0][0] holds tanh, stored as 1, and states[2][2]
    // holds hardclip, stored as 3.
    EXPECT_EQ (saved->states[0][0].satType, 1);
    EXPECT_EQ (saved->states[2][2].satType, 3);
    // The file carries the engine's whole modulation as it stands at the save.
    EXPECT_EQ (json (saved->modulation), json (session->processor->getModulationEngine().toVar()));
    EXPECT_EQ (saved->modulation["msegs"][0]["points"].size(), 3);
    EXPECT_TRUE (test::answers (readDocument (answer["path"].toString())["preset"]["categoryPath"],
                                R"(["Keys", "Drafts"])"));
}

// No category may lead out of the user presets folder; names only ever name a file inside it.
TEST_F (UserPresets, HostileCategoriesAreRefusedAndNamesStayInsideTheFolder)
{
    // A file in the home, one level above the config folder, that a traversal category could
    // reach.
    const auto victim = home.getFolder().getChildFile ("victim.json");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    // A path that does not exist yet, used as an absolute category; the check after the loop
    // proves nothing created it.
    const auto outsideTmp = juce::File ("/tmp").getNonexistentChildFile ("ovlo-escape", "");
    ASSERT_TRUE (call ("createNewPreset", { "victim", 2 }).isString());

    // Covers parent and current-directory segments with either separator, absolute paths, tilde
    // forms, empty segments from doubled or trailing slashes, control characters and a
    // 300-character segment. Every one must be refused.
    const juce::String hostileCategories[] {
        "..",
        "../..",
        "../../..",
        "User/../../..",
        "a/../../b",
        "..\\..\\..",
        ".",
        "./User",
        "User/.",
        "/",
        outsideTmp.getFullPathName(),
        "/etc",
        "\\etc",
        "~",
        "~root",
        "~/escape",
        "a//b",
        "User/",
        "line\nbreak",
        "tab\there",
        juce::String::repeatedString ("x", 300),
    };

    for (const auto& category : hostileCategories)
    {
        const auto answer = call ("saveUserPreset", { category });
        EXPECT_EQ (answer["success"], juce::var (false)) << category;
        EXPECT_TRUE (answer["error"].toString().startsWith ("Category is not valid")) << category;
    }

    // The refusals wrote nothing anywhere: the victim is intact and the folder was never created.
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (outsideTmp.exists());
    EXPECT_EQ (filesInHome(), juce::StringArray { "victim.json" }) << "nothing was written";

    struct NameCase
    {
        juce::String name;
        juce::String fileName; // empty: refused as too long
    };
    const auto longest = juce::String::repeatedString ("n", 250); // 255 bytes with ".json"
    // A leading "." becomes "-" too (a hidden file is never listed); "/" then finds "-.json"
    // holding the preset ".", so it takes the next file name.
    const NameCase names[] {
        { "../../../victim", "-.-..-..-victim.json" },
        { "..", "-..json" },
        { ".", "-.json" },
        { "???", "---.json" },
        { "/", "--2.json" },
        { "\"<>|*", "-----.json" },
        { "a\nb\tc\x7f", "a-b-c-.json" },
        { "~root", "~root.json" },
        { longest, longest + ".json" },
        { longest + "n", {} },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 126), {} },
    };

    for (const auto& c : names)
    {
        ASSERT_TRUE (call ("createNewPreset", { c.name, 2 }).isString());
        const auto answer = call ("saveUserPreset", { "Hostile" });

        // An empty expected file name marks a name that must be refused.
        if (c.fileName.isEmpty())
        {
            EXPECT_TRUE (test::answers (
                answer, R"({"success": false, "error": "Preset name is too long"})"));
            continue;
        }

        // Built literally: the framework's child-file rule reads "~root.json" as a home folder.
        const juce::File expected (folder().getFullPathName() + "/Hostile/" + c.fileName);
        EXPECT_EQ (answer["path"], juce::var (expected.getFullPathName())) << json (answer);
        EXPECT_TRUE (expected.existsAsFile()) << c.name;
        // The document keeps the name as given, not its file-name form.
        EXPECT_EQ (parsePresetDocument (expected.loadFileAsString())->name, c.name);
    }

    // Renaming after a save deletes only the old file inside the folder.
    ASSERT_TRUE (call ("createNewPreset", { "../../../victim", 2 }).isString());
    ASSERT_EQ (call ("saveUserPreset", { "" })["success"], juce::var (true));
    ASSERT_EQ (call ("renameWorkingPreset", { "renamed" }), juce::var (true));
    ASSERT_EQ (call ("saveUserPreset", { "" })["success"], juce::var (true));
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (folder().getChildFile ("-.-..-..-victim.json").exists());

    // A link inside the folder does not carry a save out of it.
    const auto elsewhere = home.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder().getChildFile ("Escape"), true));
    for (const auto* category : { "Escape", "Escape/deeper" })
        EXPECT_TRUE (call ("saveUserPreset", { category })["error"].toString().startsWith (
            "Category is not valid"))
            << category;
    // The link target stayed empty.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Apart from the victim, every file in the home lies under the user presets folder.
    for (const auto& path : filesInHome())
        EXPECT_TRUE (path == "victim.json" || path.startsWith (".config/Ovlo/User Presets/"))
            << path;
}

TEST_F (UserPresets, AFailedWriteKeepsThePreviousFile)
{
    ASSERT_TRUE (call ("createNewPreset", { "Keep", 2 }).isString());
    ASSERT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    const auto file = folder().getChildFile ("User/Keep.json");
    const auto before = file.loadFileAsString();

    // Changes the preset so a successful save would alter the file's contents.
    ASSERT_EQ (call ("updateEQPoint", { 0, 0, 1234, 1, 5 }), juce::var (true));

    // A file-size limit makes the write fail part-way, even for a privileged user.
    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    const auto answer = call ("saveUserPreset");
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (
        test::answers (answer, R"({"success": false, "error": "Failed to write preset file"})"));
    EXPECT_EQ (file.loadFileAsString(), before) << "the earlier save is intact";
    EXPECT_EQ (filesInHome(), juce::StringArray { ".config/Ovlo/User Presets/User/Keep.json" })
        << "no temporary file is left behind";

    // A renamed preset whose write fails keeps the file of the old name too.
    ASSERT_EQ (call ("renameWorkingPreset", { "Kept" }), juce::var (true));
    ASSERT_TRUE (
        folder().getChildFile ("User/Kept.json").createDirectory()); // not writable as a file
    EXPECT_EQ (call ("saveUserPreset")["error"], juce::var ("Failed to write preset file"));
    EXPECT_EQ (file.loadFileAsString(), before);
    // The failed save left the library list's size unchanged.
    EXPECT_EQ (call ("getPresetNames").size(), 121);

    ASSERT_TRUE (folder().getChildFile ("User/Kept.json").deleteRecursively());
    EXPECT_EQ (call ("saveUserPreset")["success"], juce::var (true));
    EXPECT_FALSE (file.exists()) << "the old name's file goes once the new one is written";
}

TEST_F (UserPresets, SavedPresetsAreListedAndLoadedAfterARestart)
{
    // The modulator exists before the preset is created, so the Warm Keys file stores it.
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    ASSERT_EQ (call ("addModulatorTarget", { 1, "gain", 0.25 }), juce::var (true));
    ASSERT_TRUE (call ("createNewPreset", { "Warm Keys", 3 }).isString());
    ASSERT_EQ (call ("updateEQPoint", { 1, 0, 222, 2, 4 }), juce::var (true));
    const auto warmPath = call ("saveUserPreset", { "Keys" })["path"].toString();
    const auto savedModulation = json (session->processor->getModulationEngine().toVar());

    // Removing the LFO and adding a step sequencer gives Air a different modulation from Warm
    // Keys.
    ASSERT_EQ (call ("removeModulator", { 1 }), juce::var (true));
    ASSERT_EQ (call ("addStepSequencer"), juce::var (2));
    ASSERT_TRUE (call ("createNewPreset", { "Air", 2 }).isString());
    const auto airPath = call ("saveUserPreset", { "" })["path"].toString();

    // Files the list must skip, each with a log line, and files it never reads.
    const auto write = [this] (const char* relative, const juce::String& text)
    {
        const auto file = folder().getChildFile (relative);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    };
    // Four files that are read and rejected (truncated JSON, a top-level array, a preset with one
    // point, and 5000 nested brackets) each log one line. The hidden file and the .txt file are
    // not listed and log nothing.
    write ("Broken.json", "{\"preset\": {\"name\": \"Broken\", \"states\": [[");
    write ("Keys/NotAPreset.json", "[1, 2, 3]");
    write ("Keys/Unplayable.json", R"({"preset": {"name": "One State", "numPoints": 1, )"
                                   R"("states": [[{"freq": 100}]]}})");
    write ("Deep.json", juce::String::repeatedString ("[", 5000));
    write (".hidden.json", juce::File (airPath).loadFileAsString());
    write ("Notes.txt", "not a preset");

    const auto outside = home.getFolder().getChildFile ("Outside.json");
    ASSERT_TRUE (outside.replaceWithText (juce::File (airPath).loadFileAsString()));
    // A link inside the folder to a valid preset outside it; the list leaves it out.
    ASSERT_TRUE (outside.createSymbolicLink (folder().getChildFile ("Linked.json"), true));

    // The old session is destroyed before the new one is made; the startup logs are discarded so
    // only the listing's lines remain.
    session.reset(); // a new instance, as after restarting the host
    session = std::make_unique<test::PageSession>();
    session->processor->prepareToPlay (48000.0, 512);
    (void) session->takeLogs();

    // Only the two saved presets are listed; Air.json at the folder root sorts before Keys/.
    const auto list = call ("getUserPresets");
    EXPECT_TRUE (test::sameJson (
        list,
        juce::Array<juce::var> {
            web::test::makeObject ({ { "name", "Air" },
                                     { "categoryPath", juce::Array<juce::var>() },
                                     { "filePath", airPath } }),
            web::test::makeObject ({ { "name", "Warm Keys" },
                                     { "categoryPath", juce::Array<juce::var> { "Keys" } },
                                     { "filePath", warmPath } }) }))
        << "ordered by path: " << json (list);

    juce::StringArray expectedLogs;
    for (const auto* relative :
         { "Broken.json", "Deep.json", "Keys/NotAPreset.json", "Keys/Unplayable.json" })
        expectedLogs.add ("Skipped unreadable user preset: "
                          + folder().getChildFile (relative).getFullPathName());
    // Both sides are sorted, so the order in which skipped files are logged does not matter.
    expectedLogs.sort (false);
    auto logs = session->takeLogs();
    logs.sort (false);
    EXPECT_EQ (logs, expectedLogs);

    // Loading plays the preset with its modulation, as one undo step.
    EXPECT_EQ (call ("getModulators").size(), 0);
    const auto document = juce::JSON::parse (call ("loadUserPreset", { warmPath }).toString());
    EXPECT_EQ (document["preset"]["name"], juce::var ("Warm Keys"));
    EXPECT_TRUE (test::answers (document["preset"]["categoryPath"], R"(["Keys"])"));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Warm Keys"));
    EXPECT_EQ (juce::JSON::parse (call ("getCurrentPresetData").toString())["preset"]["name"],
               juce::var ("Warm Keys"));
    EXPECT_EQ (json (session->processor->getModulationEngine().toVar()), savedModulation);
    EXPECT_TRUE (session->takeLogs().contains ("Preset loaded: Warm Keys"));

    // The audio side plays the loaded preset: the interpolated state has the three points of Warm
    // Keys.
    juce::Array<EQPoint> played;
    ASSERT_TRUE (session->processor->tryCopyInterpolatedState (played));
    EXPECT_EQ (played.size(), 3);

    // One undo restores both the default preset and the empty modulation; redo reapplies both.
    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var (kDefaultPresetName));
    EXPECT_EQ (call ("getModulators").size(), 0) << "the modulation from before returns";
    EXPECT_EQ (call ("redo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Warm Keys"));
    EXPECT_EQ (json (session->processor->getModulationEngine().toVar()), savedModulation);
    EXPECT_TRUE (
        test::answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": false})"));
}

TEST_F (UserPresets, AProjectThatPlayedAUserPresetReopensWithIt)
{
    ASSERT_TRUE (call ("createNewPreset", { "Warm Keys", 3 }).isString());
    ASSERT_EQ (call ("updateEQPoint", { 1, 0, 222, 2, 4 }), juce::var (true));
    const auto warmPath = call ("saveUserPreset", { "Keys" })["path"].toString();
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));

    // A same-named file later in path order and a factory name saved as a user preset.
    ASSERT_TRUE (call ("createNewPreset", { "Warm Keys", 5 }).isString());
    ASSERT_TRUE (call ("saveUserPreset", { "Zzz" })["success"]);
    // A user preset named like a library preset, saved at the folder root.
    ASSERT_TRUE (call ("createNewPreset", { "Tilt EQ", 2 }).isString());
    const auto tiltPath = call ("saveUserPreset", { "" })["path"].toString();
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));

    // Replaces the session, loads the given user file and returns the project state together with
    // the points then played.
    const auto savedProject = [this] (const juce::String& userPresetPath)
    {
        session = std::make_unique<test::PageSession>();
        session->processor->prepareToPlay (48000.0, 512);
        call ("loadUserPreset", { userPresetPath });
        juce::MemoryBlock state;
        session->processor->getStateInformation (state);
        juce::Array<EQPoint> played;
        EXPECT_TRUE (session->processor->tryCopyInterpolatedState (played));
        return std::pair { state, played };
    };
    // Makes a session of the given edition and restores the state before prepareToPlay, as a host
    // does when reopening a project.
    const auto reopen = [this] (const juce::MemoryBlock& state, Edition edition)
    {
        session = std::make_unique<test::PageSession> (edition);
        session->processor->setStateInformation (state.getData(), (int) state.getSize());
        session->processor->prepareToPlay (48000.0, 512);
        juce::Array<EQPoint> played;
        EXPECT_TRUE (session->processor->tryCopyInterpolatedState (played));
        return played;
    };

    const auto [warmProject, warmPlayed] = savedProject (warmPath);
    ASSERT_EQ (warmPlayed.size(), 3);
    // Pro reopens with exactly the three points the project played, from the state alone.
    EXPECT_EQ (reopen (warmProject, Edition::pro), warmPlayed);
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Warm Keys"));
    EXPECT_TRUE (session->takeLogs().contains ("Restored user preset: Warm Keys"))
        << "kept in the project: the folder is not read";

    // Names select the library first, as every lookup by name does.
    const auto [tiltProject, tiltPlayed] = savedProject (tiltPath);
    ASSERT_EQ (tiltPlayed.size(), 2);
    const auto reopenedTilt = reopen (tiltProject, Edition::pro);
    EXPECT_NE (reopenedTilt, tiltPlayed);
    EXPECT_TRUE (session->takeLogs().contains ("Restored preset: Tilt EQ"));

    // The free edition never reads the folder: the name stays, nothing is selected.
    reopen (warmProject, Edition::free);
    EXPECT_EQ (session->processor->getCurrentPresetName(), "Warm Keys");
    EXPECT_EQ (session->processor->getCurrentPreset(), nullptr);
}

TEST_F (UserPresets, LoadingRefusesPathsOutsideTheFolderAndDamagedFiles)
{
    ASSERT_TRUE (call ("createNewPreset", { "Inside", 2 }).isString());
    const auto inside = call ("saveUserPreset")["path"].toString();
    const auto text = juce::File (inside).loadFileAsString();

    // A copy of the valid document outside the folder, a link to it inside, and a file cut to half
    // its length.
    const auto outside = home.getFolder().getChildFile ("Outside.json");
    ASSERT_TRUE (outside.replaceWithText (text));
    const auto link = folder().getChildFile ("User/Link.json");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto damaged = folder().getChildFile ("User/Damaged.json");
    ASSERT_TRUE (damaged.replaceWithText (text.substring (0, text.length() / 2)));

    session->processor->prepareToPlay (48000.0, 512);
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    // History is cleared after the add, so an undo answering false proves that no load recorded a
    // step.
    session->processor->getUndoManager().clearUndoHistory(); // the add is a step of its own
    const auto modulationBefore = json (session->processor->getModulationEngine().toVar());
    (void) session->takeLogs();

    // A non-string, an empty string, a relative path or a "~" path count as no file. Absolute
    // paths that resolve outside the folder, go through a link, name the folder itself or name a
    // missing file are all refused as not a user preset.
    const struct
    {
        juce::var argument;
        const char* error;
    } cases[] = {
        { juce::var(), "No preset file provided" },
        { 5, "No preset file provided" },
        { "", "No preset file provided" },
        { "User/Inside.json", "No preset file provided" },
        { "~/.config/Ovlo/User Presets/User/Inside.json", "No preset file provided" },
        { outside.getFullPathName(), "The file is not a preset in the user presets folder" },
        { folder().getFullPathName() + "/../../../Outside.json",
          "The file is not a preset in the user presets folder" },
        { link.getFullPathName(), "The file is not a preset in the user presets folder" },
        { "/etc/passwd", "The file is not a preset in the user presets folder" },
        { folder().getFullPathName(), "The file is not a preset in the user presets folder" },
        { folder().getChildFile ("User/Missing.json").getFullPathName(),
          "The file is not a preset in the user presets folder" },
        { damaged.getFullPathName(), "The preset file is damaged or holds no playable preset" },
    };

    for (const auto& c : cases)
    {
        const auto answer = call ("loadUserPreset", { c.argument });
        // The error comes back as JSON text, not as an object.
        EXPECT_EQ (answer, juce::var (json (web::test::makeObject ({ { "error", c.error } }))))
            << c.argument.toString();
    }

    EXPECT_EQ (call ("loadUserPreset"), juce::var (R"({"error": "No preset file provided"})"));
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var (kDefaultPresetName)) << "nothing changed";
    EXPECT_EQ (json (session->processor->getModulationEngine().toVar()), modulationBefore);
    EXPECT_EQ (call ("undo"), juce::var (false)) << "no undo step was recorded";
    EXPECT_TRUE (session->takeLogs().isEmpty());

    // After all the refusals, the valid path still loads.
    EXPECT_TRUE (call ("loadUserPreset", { inside }).toString().contains ("\"Inside\""));
}

TEST (NativeFunctionEditions, FreeLeavesOutEditingSavingAndUserPresets)
{
    // Gives both sessions a temporary home.
    const test::TemporaryHome home;
    test::PageSession pro (Edition::pro);
    test::PageSession free (Edition::free);

    // The lists themselves are held to tests/web/page-contract.json (PageContract): Free's is
    // Pro's up to and including "reportJsError", then the listening functions both end with.
    const auto proNames = pro.registeredFunctions();
    juce::StringArray expectedFree;
    // Free keeps Pro's names from the first up to and including "reportJsError", then Pro's from
    // "setSoloPoint" to the end.
    expectedFree.addArray (proNames, 0, proNames.indexOf ("reportJsError") + 1);
    expectedFree.addArray (proNames, proNames.indexOf ("setSoloPoint"));
    EXPECT_EQ (free.registeredFunctions(), expectedFree);

    // What the page reaches in Free: everything before row 54 answers, the rest does not exist.
    EXPECT_EQ (free.call ("addModulator"), juce::var (1));
    EXPECT_EQ (free.call ("getPresetNames").size(), 121);
    // In Free each of these names answers void, whatever the arguments.
    for (const auto& name : { "createNewPreset", "saveUserPreset", "getUserPresets",
                              "loadUserPreset", "enterEditMode" })
        EXPECT_TRUE (free.call (name, std::vector<juce::var> { "Pad", 4 }).isVoid()) << name;
    // The refused calls neither created a working preset nor suspended modulation.
    EXPECT_FALSE (free.processor->getPresetManager().hasWorkingPreset());
    EXPECT_FALSE (free.processor->isModulationSuspended());
}

} // namespace
} // namespace Ovlo
