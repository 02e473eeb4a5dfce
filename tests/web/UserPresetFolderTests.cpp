/*
 * Pushes the user presets folder through the page's functions at its limits. The cases are the
 * largest accepted preset with 60 envelopes, special and oversize files among many one-megabyte
 * presets, file-name collisions, deep categories, the listing cap and the per-kind modulator limit
 * that a restore keeps. timedCall measures each page round trip against deadlineSeconds, and
 * peakResidentKilobytes bounds memory growth across the heaviest test. The fixture's presetText
 * writes small valid documents straight into the folder, so the listing and loading paths run
 * without a save.
 */
#include "modulation/ModulationState.h"
#include "support/LargeModulation.h"
#include "support/ProcessorTestAccess.h"
#include "web/PageSession.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// The user presets folder as a careless user or another program leaves it, and presets as large
// as the product accepts, through the page's functions over the loopback WebSocket: nothing
// stalls, nothing is replaced, everything saved is listed, and what is saved loads back.
namespace Ovlo
{
namespace
{
using test::json;

/** Far above what a linear save, load or listing takes on a loaded machine. */
constexpr double deadlineSeconds = 30.0;

// ru_maxrss is the process's peak resident size, which only grows, so the difference between two
// readings measures how far the peak rose between them.
long peakResidentKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Adds timing, list and document helpers on top of PageFunctionsTest.
class UserPresetFolder : public test::PageFunctionsTest
{
protected:
    juce::File folder() const
    {
        return home.getFolder().getChildFile (".config/Ovlo/User Presets");
    }

    /** call(), timed from the call until its answer has arrived whole (the test client's own
        reading of the answer is not counted). */
    juce::var timedCall (const juce::String& name, const std::vector<juce::var>& args,
                         double& seconds)
    {
        // Old messages are dropped first, so a completion left over from an earlier call cannot be
        // taken as this call's answer.
        auto& page = *session->page;
        page.forgetMessages();
        // Takes the next id from the same counter that call() uses, so the ids of both kinds of
        // call never collide.
        const auto id = ++session->resultId;
        std::string answer;
        seconds = test::secondsFor (
            [&]
            {
                page.invoke (name, juce::Array<juce::var> (args.data(), (int) args.size()), id);
                // Pumps messages until a completion arrives, waiting at most 30 000 ms; the timing
                // covers the invoke and this wait.
                web::test::pumpMessagesUntil (
                    [&]
                    {
                        // Keeps the last raw message that carries the completion marker.
                        for (const auto& message : page.getRawMessages())
                            if (message.find ("\"__juce__complete\"") != std::string::npos)
                                answer = message;
                        return ! answer.empty();
                    },
                    (int) deadlineSeconds * 1000);
            });
        page.forgetMessages();
        const auto completion =
            juce::JSON::parse (juce::String::fromUTF8 (answer.data(), (int) answer.size()));
        // The completion must carry this call's id, which ties the answer to this invoke.
        EXPECT_EQ (completion["payload"]["promiseId"], juce::var (id)) << name;
        return completion["payload"]["result"];
    }

    /** The names the page's list shows, in its order. */
    juce::StringArray listedNames()
    {
        juce::StringArray names;
        // An answer that is not an array gives an empty list.
        const auto answer = call ("getUserPresets");
        if (const auto* list = answer.getArray())
            for (const auto& entry : *list)
                names.add (entry["name"].toString());
        return names;
    }

    /** A small preset document of this name, as a save writes it. */
    static juce::String presetText (const juce::String& name)
    {
        // The name is quoted and escaped as JSON; the document has two states of two points each.
        return R"({"preset": {"name": )" + juce::JSON::toString (name)
               + R"(, "numPoints": 2, "states": [[{"freq": 100}, {"freq": 1000}],)"
                 R"( [{"freq": 200}, {"freq": 2000}]]}})";
    }
};
} // namespace

TEST_F (UserPresetFolder, TheLargestAcceptedPresetWithSixtyFullEnvelopesSavesAndLoads)
{
    auto& engine = session->processor->getModulationEngine();
    test::addEnvelopes (engine, 60);
    ASSERT_TRUE (call ("createNewPreset", { "Big", 16 }).isString());
    auto& presets = session->processor->getPresetManager();
    // Copies the first state until the working preset reaches maxUserPresetStates; each add
    // answers the new index, which must not be negative.
    while (presets.getWorkingPreset().preset().states.size() < PresetManager::maxUserPresetStates)
        ASSERT_GE (presets.addWorkingState (presets.getWorkingPreset().preset().states.getFirst()),
                   0);
    const auto modulation = json (engine.toVar());

    double saveSeconds = 0.0, loadSeconds = 0.0;
    const auto saved = timedCall ("saveUserPreset", { "Large" }, saveSeconds);
    ASSERT_EQ (saved["success"], juce::var (true)) << json (saved);
    EXPECT_LT (saveSeconds, deadlineSeconds);

    const juce::File file (saved["path"].toString());
    // The file is over 8 MiB yet within the size that loading accepts.
    EXPECT_GT (file.getSize(), 8 * 1024 * 1024);
    EXPECT_LE (file.getSize(), (juce::int64) PresetManager::maxUserPresetFileBytes);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* text = static_cast<const char*> (bytes.getData());
    size_t lineBreaks = 0;
    // Scans the raw bytes; a line feed at offset 0 or after any byte other than CR fails the
    // check.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (text[i] == '\n')
        {
            ++lineBreaks;
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "every line break is CR LF, at " << i;
        }
    EXPECT_GT (lineBreaks, 300000u);

    // Removing MSEG 1 changes the engine, so the comparison after the load proves the load brought
    // the modulation back.
    ASSERT_EQ (call ("removeMSEG", { 1 }), juce::var (true));
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));
    const auto loaded = timedCall ("loadUserPreset", { file.getFullPathName() }, loadSeconds);
    EXPECT_LT (loadSeconds, deadlineSeconds);
    const auto document = juce::JSON::parse (loaded.toString());
    EXPECT_EQ (document["preset"]["name"], juce::var ("Big"));
    EXPECT_EQ (document["preset"]["states"].size(), PresetManager::maxUserPresetStates);
    EXPECT_TRUE (json (engine.toVar()) == modulation) << "the 60 envelopes came back";
    std::cout << "[ figures  ] largest accepted preset (" << file.getSize()
              << " bytes) through the page: save " << saveSeconds << " s, load " << loadSeconds
              << " s\n";

    // One more envelope would make a file that no load accepts: the save says so and keeps
    // the file there.
    test::addEnvelopes (engine, 20);
    ASSERT_TRUE (call ("createNewPreset", { "Big", 16 }).isString());
    while (presets.getWorkingPreset().preset().states.size() < PresetManager::maxUserPresetStates)
        ASSERT_GE (presets.addWorkingState (presets.getWorkingPreset().preset().states.getFirst()),
                   0);
    const auto refused = call ("saveUserPreset", { "Large" });
    EXPECT_EQ (refused["success"], juce::var (false));
    EXPECT_TRUE (refused["error"].toString().startsWith ("The preset is too large"))
        << json (refused);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == bytes);
}

TEST_F (UserPresetFolder, AFifoADeviceAndHugeFilesNeverStallTheListTheLoadOrTheRestore)
{
    ASSERT_TRUE (call ("createNewPreset", { "Real", 3 }).isString());
    const auto realPath = call ("saveUserPreset", { "User" })["path"].toString();
    ASSERT_TRUE (call ("exitEditMode").isBool());

    // A project that played it, saved before projects kept their user preset.
    ASSERT_FALSE (call ("loadUserPreset", { realPath }).toString().contains ("error"));
    juce::MemoryBlock project;
    session->processor->getStateInformation (project);
    ASSERT_TRUE (test::blobText (project).contains ("userPreset="));
    const auto oldProject = test::writtenTheOldWay (project);

    const auto user = folder().getChildFile ("User");
    const auto fifo = user.getChildFile ("Fifo.json");
    // A FIFO with no writer, which a blocking read would wait on.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto zeroLink = user.getChildFile ("Zero.json");
    // A link to a device that never runs out of data.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));
    const auto device = user.getChildFile ("Device.json");
    // Creating a character device may be refused, for example without privileges; haveDevice gates
    // every check on it.
    const auto haveDevice =
        mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0644, makedev (1, 5)) == 0;
    const auto huge = user.getChildFile ("Huge.json");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
    }
    // Truncate makes the file one byte over the limit without writing its contents.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(),
                         (off_t) PresetManager::maxUserPresetFileBytes + 1),
               0);

    // Many presets of about a megabyte in folders before the one the project names.
    const auto filler = presetText ("Filler") + juce::String::repeatedString (" ", 1000000);
    ASSERT_TRUE (folder().getChildFile ("Aaa").createDirectory());
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE (
            folder()
                .getChildFile ("Aaa/Filler " + juce::String (i).paddedLeft ('0', 3) + ".json")
                .replaceWithText (filler));

    const auto peakBefore = peakResidentKilobytes();
    (void) session->takeLogs();
    double seconds = 0.0;
    const auto list = timedCall ("getUserPresets", {}, seconds);
    EXPECT_LT (seconds, deadlineSeconds);
    // 40 fillers plus Real: the FIFO, the link, the device and the oversize file are all left out,
    // and Real is last in path order.
    ASSERT_EQ (list.size(), 41);
    EXPECT_EQ (list[40]["name"], juce::var ("Real"));
    auto logs = session->takeLogs();
    EXPECT_TRUE (logs.contains ("Skipped unreadable user preset: " + fifo.getFullPathName()));
    EXPECT_TRUE (logs.contains ("Skipped unreadable user preset: " + huge.getFullPathName()));
    if (haveDevice)
    {
        EXPECT_TRUE (logs.contains ("Skipped unreadable user preset: " + device.getFullPathName()));
    }

    // Listed again, only what changed is read again.
    const auto changed = folder().getChildFile ("Aaa/Filler 000.json");
    // Rewriting one filler with a different name must show up on the next listing.
    ASSERT_TRUE (changed.replaceWithText (presetText ("Changed")));
    double again = 0.0;
    const auto relisted = timedCall ("getUserPresets", {}, again);
    ASSERT_EQ (relisted.size(), 41);
    // The changed file, Filler 000, is first in path order and now carries its new name.
    EXPECT_EQ (relisted[0]["name"], juce::var ("Changed"));
    EXPECT_EQ (relisted[1]["name"], juce::var ("Filler"));
    std::cout << "[ figures  ] listing 40 presets of 1 MB and a FIFO, a device and a huge file: "
              << seconds << " s, again with one changed: " << again << " s\n";

    // Special files are refused as not a user preset; the oversize regular file gets its own size
    // error.
    const struct
    {
        juce::File file;
        const char* error;
    } refusals[] = {
        { fifo, "The file is not a preset in the user presets folder" },
        { zeroLink, "The file is not a preset in the user presets folder" },
        { device, "The file is not a preset in the user presets folder" },
        { huge, "The preset file is too large" },
    };
    for (const auto& refusal : refusals)
    {
        if (refusal.file == device && ! haveDevice)
            continue;
        const auto answer =
            timedCall ("loadUserPreset", { refusal.file.getFullPathName() }, seconds);
        EXPECT_LT (seconds, deadlineSeconds);
        EXPECT_EQ (answer,
                   juce::var (json (web::test::makeObject ({ { "error", refusal.error } }))))
            << refusal.file.getFullPathName();
    }

    // The restore returns without reading the folder; the preset arrives once found.
    const auto reopened = test::makeProcessor();
    seconds = test::secondsFor (
        [&] { reopened->setStateInformation (oldProject.getData(), (int) oldProject.getSize()); });
    EXPECT_LT (seconds, 1.0) << "the folder is not read inside the host's restore";
    EXPECT_EQ (reopened->getCurrentPresetName(), "Real");
    EXPECT_TRUE (web::test::pumpMessagesUntil (
        [&] { return reopened->getCurrentPreset() != nullptr; }, (int) deadlineSeconds * 1000));
    EXPECT_EQ (reopened->getCurrentPreset()->numPoints, 3);
    // Once the preset is found, the processor has finished looking it up.
    EXPECT_FALSE (ProcessorTestAccess::isLookingUpUserPreset (*reopened));

    // A project the product writes now keeps its user preset: no folder at all.
    ASSERT_TRUE (folder().deleteRecursively());
    const auto current = test::makeProcessor();
    current->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_NE (current->getCurrentPreset(), nullptr);
    EXPECT_EQ (current->getCurrentPreset()->numPoints, 3);
    EXPECT_FALSE (ProcessorTestAccess::isLookingUpUserPreset (*current));

    // 512 × 1024 KB is a bound of 512 MiB on the rise in peak memory.
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 512 * 1024) << "memory stays bounded";
}

TEST_F (UserPresetFolder, NamesThatShareAFileNameDotNamesAndDeepCategoriesAreAllKeptAndListed)
{
    const auto save = [this] (const juce::String& name, const juce::String& category)
    {
        EXPECT_TRUE (call ("createNewPreset", { name, 2 }).isString());
        return call ("saveUserPreset", { category });
    };

    // Not a preset, but someone's file: never replaced.
    const auto notes = folder().getChildFile ("Shared/x.json");
    ASSERT_TRUE (notes.getParentDirectory().createDirectory());
    ASSERT_TRUE (notes.replaceWithText ("my notes"));

    const struct
    {
        const char* name;
        const char* fileName;
    } saves[] = {
        { "a/b", "a-b.json" },
        { "a\\b", "a-b-2.json" },
        { "Lead 1", "Lead-1.json" },
        { "Lead-1", "Lead-1-2.json" },
        { "a/b", "a-b.json" }, // the same name again: its own file
        { "x", "x-2.json" },
        { ".hidden", "-hidden.json" },
        { "-hidden", "-hidden-2.json" },
    };
    for (const auto& s : saves)
    {
        const auto answer = save (s.name, "Shared");
        ASSERT_EQ (answer["success"], juce::var (true)) << json (answer);
        EXPECT_EQ (answer["path"], juce::var (folder().getChildFile ("Shared").getFullPathName()
                                              + "/" + s.fileName))
            << s.name;
    }
    EXPECT_EQ (notes.loadFileAsString(), "my notes");

    // Renaming deletes the file that held the old name, not the one that shares its file name.
    ASSERT_TRUE (call ("createNewPreset", { "a\\b", 2 }).isString());
    ASSERT_EQ (call ("renameWorkingPreset", { "renamed" }), juce::var (true));
    ASSERT_TRUE (call ("saveUserPreset", { "Shared" })["success"]);
    EXPECT_TRUE (folder().getChildFile ("Shared/a-b.json").existsAsFile());
    EXPECT_FALSE (folder().getChildFile ("Shared/a-b-2.json").exists());

    // Eight nested folders are accepted; a ninth is refused before any folder is created.
    const juce::String deepest = "1/2/3/4/5/6/7/8";
    EXPECT_EQ (save ("Deep", deepest)["success"], juce::var (true));
    const auto tooDeep = save ("Deeper", deepest + "/9");
    EXPECT_TRUE (test::answers (
        tooDeep, R"({"success": false, "error": "Category is too deep: at most 8 folders"})"));
    EXPECT_FALSE (folder().getChildFile (deepest + "/9").exists());

    // In path order: "-hidden-2.json" comes before "-hidden.json".
    juce::StringArray expected { "Deep",   "-hidden", ".hidden", "Lead-1",
                                 "Lead 1", "a/b",     "renamed", "x" };
    EXPECT_EQ (listedNames(), expected);
}

TEST_F (UserPresetFolder, BeyondTheListingCapTheFirstInPathOrderAreListed)
{
    // Written in reverse order, so the folder's own order is not path order.
    constexpr int count = PresetManager::maxListedUserPresets + 150;
    ASSERT_TRUE (folder().createDirectory());
    // Writes from count - 1 down to 0, so creation order runs opposite to path order.
    for (int i = count; --i >= 0;)
    {
        // Padding to five digits makes path order match numeric order.
        const auto name = "P" + juce::String (i).paddedLeft ('0', 5);
        ASSERT_TRUE (folder().getChildFile (name + ".json").replaceWithText (presetText (name)));
    }

    const auto names = listedNames();
    // Only the first maxListedUserPresets files in path order are listed, from P00000 up to the
    // cap minus one.
    ASSERT_EQ (names.size(), PresetManager::maxListedUserPresets);
    EXPECT_EQ (names[0], "P00000");
    EXPECT_EQ (names[names.size() - 1],
               "P" + juce::String (PresetManager::maxListedUserPresets - 1).paddedLeft ('0', 5));
}

TEST_F (UserPresetFolder, AnAddBeyondWhatARestoreKeepsIsRefusedAndTheCountSurvives)
{
    const struct
    {
        const char* add;
        const char* kindName;
        ModulatorKind kind;
    } kinds[] = {
        { "addModulator", "LFOs", ModulatorKind::lfo },
        { "addEnvelopeFollower", "envelope followers", ModulatorKind::envelopeFollower },
        { "addStepSequencer", "step sequencers", ModulatorKind::stepSequencer },
        { "addMSEG", "MSEGs", ModulatorKind::mseg },
    };

    for (const auto& k : kinds)
    {
        // Fills one kind to maxModulatorsPerKind; each add answers the new modulator's integer id.
        for (int i = 0; i < ModulationState::maxModulatorsPerKind; ++i)
            ASSERT_TRUE (call (k.add).isInt()) << k.add << " " << i;

        (void) session->takeLogs();
        // The next add answers an error as JSON text naming the kind and the limit of 256.
        EXPECT_EQ (call (k.add),
                   juce::var (json (web::test::makeObject (
                       { { "error", juce::String ("No more ") + k.kindName
                                        + " can be added: a project keeps at most 256" } }))))
            << k.add;
        EXPECT_TRUE (session->takeLogs().isEmpty()) << "nothing was added";
        // Drops the page's collected messages before the next kind's adds.
        session->page->forgetMessages();
    }

    // The full state restored into a fresh processor keeps every kind at its maximum count.
    juce::MemoryBlock state;
    session->processor->getStateInformation (state);
    const auto reopened = test::makeProcessor();
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& k : kinds)
        EXPECT_EQ (reopened->getModulationEngine().getNumModulators (k.kind),
                   ModulationState::maxModulatorsPerKind)
            << k.add;
}

} // namespace Ovlo
