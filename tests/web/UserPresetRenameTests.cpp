/*
 * Tests the rename and delete page functions for user presets through a test page session that
 * calls functions by name. The fixture creates and saves two presets, then leaves edit mode, so
 * each test starts with two files on disk. Each test then checks three things: the answer object,
 * the files under the temporary home, and the names that getUserPresets lists. The hostile-input
 * test snapshots every file before and after, so any refused call that still touched the disk
 * fails. The free edition must not register these functions at all.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using test::json;

/** Two saved user presets, "Warm Pad" and "Bright Keys", in the category "User". */
class UserPresetChanges : public test::PageFunctionsTest
{
protected:
    // Each preset is created and then saved before the next one is made, and edit mode is left at
    // the end, so both files exist before any test body runs.
    UserPresetChanges()
    {
        for (const auto* name : { "Warm Pad", "Bright Keys" })
        {
            EXPECT_TRUE (call ("createNewPreset", { name, 3 }).isString());
            EXPECT_EQ (call ("saveUserPreset")["success"], juce::var (true));
        }
        EXPECT_EQ (call ("exitEditMode"), juce::var (true));
    }

    juce::File folder() const
    {
        // Saved presets sit in one subfolder per category below this folder, as pad() shows for
        // the category "User".
        return home.getFolder().getChildFile (".config/Ovlo/User Presets");
    }
    juce::String pad() const
    {
        // "Warm Pad" is saved with its space turned into a hyphen, giving "Warm-Pad.json".
        return folder().getChildFile ("User/Warm-Pad.json").getFullPathName();
    }

    /** Every file below the temporary home with its content, to see that nothing changed. */
    juce::StringArray snapshot() const
    {
        juce::StringArray entries;
        // Recursive and files only. Symlinks are not followed, so a link is recorded as itself and
        // is not entered.
        for (const auto& entry :
             juce::RangedDirectoryIterator (home.getFolder(), true, "*", juce::File::findFiles,
                                            juce::File::FollowSymlinks::no))
            entries.add (entry.getFile().getRelativePathFrom (home.getFolder()) + "="
                         + (entry.getFile().isSymbolicLink() ? juce::String ("link")
                                                             : entry.getFile().loadFileAsString()));
        // Sorting makes the comparison independent of the directory iteration order.
        entries.sort (false);
        return entries;
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        // The answer is an array of objects, each with a "name". Names are kept in listed order,
        // so comparisons also check that order.
        const auto listed = call ("getUserPresets");
        for (const auto& entry : *listed.getArray())
            names.add (entry["name"].toString());
        return names;
    }
};

TEST_F (UserPresetChanges, RenameRewritesTheDocumentUnderItsNewFileName)
{
    // The surrounding blanks are trimmed, so the new name is "Soft Pad" and the new file is
    // "Soft-Pad.json". The answer carries the new full path.
    const auto answer = call ("renameUserPreset", { pad(), "  Soft Pad  " });
    const auto renamed = folder().getChildFile ("User/Soft-Pad.json");
    EXPECT_TRUE (test::answers (
        answer, "{\"success\": true, \"path\": " + json (renamed.getFullPathName()) + "}"));
    EXPECT_FALSE (juce::File (pad()).exists());

    const auto text = renamed.loadFileAsString();
    // After each CR LF pair is removed, no bare LF may remain. That means every line break in the
    // file is CR LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "CR LF, as a save writes";
    const auto document = juce::JSON::parse (text);
    EXPECT_EQ (document["preset"]["name"], juce::var ("Soft Pad"));
    // The rewritten document keeps its states and modulation; only the name inside it and the file
    // name change.
    EXPECT_EQ (document["preset"]["states"].size(), 2);
    EXPECT_TRUE (document["preset"]["modulation"].isObject()) << "the modulation goes along";
    EXPECT_EQ (listedNames(), (juce::StringArray { "Bright Keys", "Soft Pad" }));

    // A name whose file holds another preset takes the next free file name instead.
    const auto keys = folder().getChildFile ("User/Bright-Keys.json");
    const auto keysText = keys.loadFileAsString();
    const auto answerForBrightKeys =
        call ("renameUserPreset", { renamed.getFullPathName(), "Bright:Keys" });
    EXPECT_EQ (answerForBrightKeys["path"].toString(),
               folder().getChildFile ("User/Bright-Keys-2.json").getFullPathName())
        << json (answerForBrightKeys);
    // The preset already holding that file name stays byte for byte unchanged.
    EXPECT_EQ (keys.loadFileAsString(), keysText);
    // "Bright-Keys-2.json" sorts before "Bright-Keys.json" because '-' comes before '.', so the
    // renamed preset is listed first.
    EXPECT_EQ (listedNames(), (juce::StringArray { "Bright:Keys", "Bright Keys" })) << "path order";
}

TEST_F (UserPresetChanges, DeleteRemovesOnlyThatPreset)
{
    EXPECT_TRUE (test::answers (call ("deleteUserPreset", { pad() }), R"({"success": true})"));
    EXPECT_FALSE (juce::File (pad()).exists());
    EXPECT_EQ (listedNames(), juce::StringArray { "Bright Keys" });
    // A second delete of the same path answers failure, because the file is already gone.
    EXPECT_EQ (call ("deleteUserPreset", { pad() })["success"], juce::var (false))
        << "already gone";
}

TEST_F (UserPresetChanges, HostileNamesAndPathsChangeNothing)
{
    // Files a hostile path may name: outside the folder, not a preset, a link in the folder.
    const auto outside = home.getFolder().getChildFile ("outside.json");
    // A copy of a real preset, so refusing it can only be because of its location.
    ASSERT_TRUE (outside.replaceWithText (juce::File (pad()).loadFileAsString()));
    const auto notAPreset = folder().getChildFile ("User/notes.json");
    // Valid JSON, but not a preset document.
    ASSERT_TRUE (notAPreset.replaceWithText ("{\"not\": \"a preset\"}"));
    const auto link = folder().getChildFile ("User/Link.json");
    // A symlink inside the preset folder that points to the file outside it.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    // Taken after all setup; every refused call below must leave this snapshot exactly as it is.
    const auto before = snapshot();

    // The names tried are empty, blanks only, the two dot names, one with a line break, and one of
    // 300 characters. Each must be refused with a non-empty error.
    for (const auto& name :
         { juce::String(), juce::String ("   "), juce::String ("."), juce::String (".."),
           juce::String ("a\nb"), juce::String ("x").paddedRight ('x', 300) })
    {
        const auto answer = call ("renameUserPreset", { pad(), name });
        EXPECT_EQ (answer["success"], juce::var (false)) << name;
        EXPECT_TRUE (answer["error"].toString().isNotEmpty()) << name;
    }

    const juce::String folderPath = folder().getFullPathName();
    // The paths tried are: no value, a number, empty text, a relative path, a tilde path, a path
    // that climbs out with "..", a file outside the folder, the link, a non-preset file, the
    // folder itself and a category folder.
    for (const auto& path :
         { juce::var(), juce::var (3), juce::var (""), juce::var ("User/Warm-Pad.json"),
           juce::var ("~/.config/Ovlo/User Presets/User/Warm-Pad.json"),
           juce::var (folderPath + "/../User Presets/../../../outside.json"),
           juce::var (outside.getFullPathName()), juce::var (link.getFullPathName()),
           juce::var (notAPreset.getFullPathName()), juce::var (folderPath),
           juce::var (folderPath + "/User") })
    {
        EXPECT_EQ (call ("renameUserPreset", { path, "Fine Name" })["success"], juce::var (false))
            << json (path);
        EXPECT_EQ (call ("deleteUserPreset", { path })["success"], juce::var (false))
            << json (path);
    }

    // Any write, move or delete by the refused calls would make this comparison fail.
    EXPECT_EQ (snapshot(), before);
}

TEST (UserPresetChangesFree, TheFreeEditionHasNoSuchFunctions)
{
    // Declared before the session, so it outlives the session.
    test::TemporaryHome home;
    test::PageSession session (Edition::free);
    EXPECT_FALSE (session.registeredFunctions().contains ("renameUserPreset"));
    EXPECT_FALSE (session.registeredFunctions().contains ("deleteUserPreset"));
}

} // namespace
} // namespace Ovlo
