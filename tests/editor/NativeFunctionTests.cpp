/*
 * Tests the native functions that withNativeFunctions registers on the web browser options, each
 * called by name with a var argument list and a completion callback, as the page's bridge calls
 * them. The fixture builds a processor of a chosen edition and its options once per test. call()
 * finds a handler by name, checks that it completes exactly once before returning and returns the
 * completed value. The covered functions include logs, sidebar and view settings kept in project
 * state, URL opening, script error logging, presets with undo, the user presets folder and
 * sidechain status.
 */
#include "editor/EditorTestSupport.h"
#include "editor/NativeFunctions.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
/** The page's native functions of one processor, called as the bridge calls them. */
class NativeFunctions : public ::testing::Test
{
protected:
    // processor is declared before options, so it exists when withNativeFunctions is given
    // *processor.
    explicit NativeFunctions (Edition edition = Edition::pro)
        : processor (test::makeProcessor (edition))
        , options (withNativeFunctions (web::WebBrowserOptions(), *processor))
    {
    }

    // Scans the registered functions on every call. A handler must complete synchronously for the
    // result to be set when it returns. An unknown name fails the test and answers a void var.
    juce::var call (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        for (const auto& [functionName, handler] : options.getNativeFunctions())
        {
            if (functionName.toString() != name)
                continue;

            auto answers = 0;
            juce::var result;
            handler (args,
                     [&] (juce::var value)
                     {
                         ++answers;
                         result = value;
                     });
            EXPECT_EQ (answers, 1) << name << " answers exactly once, before it returns";
            return result;
        }

        ADD_FAILURE() << "no native function " << name;
        return {};
    }

    juce::StringArray functionNames() const
    {
        juce::StringArray names;

        for (const auto& [name, handler] : options.getNativeFunctions())
            names.add (name.toString());

        return names;
    }

    std::unique_ptr<OvloAudioProcessorWrapper> processor;
    web::WebBrowserOptions options;
};

TEST_F (NativeFunctions, SayHelloAnswersHelloAndTheArgumentAsText)
{
    // A number argument is turned to text. With no argument the answer is "Hello " with its
    // trailing space.
    EXPECT_EQ (call ("sayHello", { 5 }).toString(), "Hello 5");
    EXPECT_EQ (call ("sayHello", { "page" }).toString(), "Hello page");
    EXPECT_EQ (call ("sayHello").toString(), "Hello ");
}

TEST_F (NativeFunctions, BackendLogsAreHandedOutOnce)
{
    (void) processor->getAndClearLogs();
    processor->backendLog ("first");
    processor->backendLog ("second");

    // The buffered lines come back as an array and the buffer is emptied, so the second call
    // answers [].
    EXPECT_EQ (juce::JSON::toString (call ("getBackendLogs"), true), R"(["first", "second"])");
    EXPECT_EQ (juce::JSON::toString (call ("getBackendLogs"), true), "[]");
}

TEST_F (NativeFunctions, SidebarFlagIsSetOnlyWithAnArgumentAndSurvivesTheHostProject)
{
    // The sidebar starts collapsed, and the setter answers nothing.
    EXPECT_EQ (call ("getModulationSidebarCollapsed"), juce::var (true));

    EXPECT_TRUE (call ("setModulationSidebarCollapsed", { false }).isVoid());
    EXPECT_EQ (call ("getModulationSidebarCollapsed"), juce::var (false));

    EXPECT_TRUE (call ("setModulationSidebarCollapsed").isVoid());
    EXPECT_EQ (call ("getModulationSidebarCollapsed"), juce::var (false))
        << "no argument changes nothing";

    // A fresh processor loaded from the saved state reports the flag as set, so it travels with
    // the project.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto reloaded = test::makeProcessor();
    reloaded->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (reloaded->isModulationSidebarCollapsed());
}

TEST_F (NativeFunctions, OpenUrlInBrowserOpensOnlyWebAndMailAddresses)
{
    struct Case
    {
        juce::var argument;
        std::optional<const char*> opened;
    };

    // http and https in any case are opened, and so is mailto. A bare mail address gets mailto: in
    // front, and surrounding spaces are trimmed. $, space, backtick, double quote and backslash
    // are percent-encoded. Other schemes, bare host names, paths, empty text and non-strings are
    // refused and open nothing.
    const Case cases[] {
        { "https://example.com/manual", "https://example.com/manual" },
        { "http://127.0.0.1:8080/x?y=1", "http://127.0.0.1:8080/x?y=1" },
        { "HTTPS://example.com", "HTTPS://example.com" },
        { "mailto:support@example.com", "mailto:support@example.com" },
        { "support@example.com", "mailto:support@example.com" },
        { "  https://example.com  ", "https://example.com" },
        { "https://example.com/$(touch x)`id`\"q\\",
          "https://example.com/%24(touch%20x)%60id%60%22q%5C" },
        { "javascript:alert(1)", std::nullopt },
        { "javascript:x", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
        { "ftp://example.com", std::nullopt },
        { "example.com", std::nullopt },
        { "/usr/bin/xterm", std::nullopt },
        { "", std::nullopt },
        { 5, std::nullopt },
        { juce::var(), std::nullopt },
    };

    for (const auto& c : cases)
    {
        // A fresh recorder per case, so each case sees only its own opening.
        test::RecordedDesktopActions desktop;
        const auto answer = call ("openUrlInBrowser", { c.argument });

        // The answer is true exactly when an address was opened.
        EXPECT_EQ (answer, juce::var (c.opened.has_value())) << c.argument.toString();
        EXPECT_EQ (desktop.openedAddresses,
                   c.opened.has_value() ? juce::StringArray { *c.opened } : juce::StringArray())
            << c.argument.toString();
    }

    test::RecordedDesktopActions desktop;
    EXPECT_EQ (call ("openUrlInBrowser"), juce::var (false));
    EXPECT_TRUE (desktop.openedAddresses.isEmpty());
}

TEST_F (NativeFunctions, ScriptErrorsAreLoggedWithTheirLocation)
{
    // Builds a report object from name and value pairs, in the shape the page sends.
    const auto error = [] (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

        for (const auto& [name, value] : members)
            object->setProperty (name, value);

        return juce::var (object.get());
    };

    struct Case
    {
        juce::var report;
        const char* logged;
    };

    const Case cases[] {
        { error ({ { "message", "x is undefined" },
                   { "source", "app.js" },
                   { "line", 12 },
                   { "column", 5 },
                   { "stack", "at f" },
                   { "userAgent", "test" } }),
          "JS error: x is undefined\n  at app.js:12:5" },
        { error ({ { "message", "only a message" } }), "JS error: only a message" },
        { error ({ { "source", "lib.js" } }), "JS error: \n  at lib.js:0:0" },
        { error ({ { "message", "m" }, { "source", "a.js" }, { "line", 7.9 }, { "column", "3" } }),
          "JS error: m\n  at a.js:7:3" },
    };

    for (const auto& c : cases)
    {
        (void) processor->getAndClearLogs();
        EXPECT_EQ (call ("reportJsError", { c.report }), juce::var (true));
        EXPECT_EQ (processor->getAndClearLogs(), juce::StringArray { c.logged });
    }

    // A report that is not an object answers false and logs nothing, as does a call without an
    // argument.
    for (const auto& notAnObject :
         { juce::var ("text"), juce::var (3), juce::var (juce::Array<juce::var>()) })
    {
        EXPECT_EQ (call ("reportJsError", { notAnObject }), juce::var (false));
        EXPECT_TRUE (processor->getAndClearLogs().isEmpty()) << "nothing is reported";
    }

    EXPECT_EQ (call ("reportJsError"), juce::var (false));
}

TEST_F (NativeFunctions, PresetsLoadAsUndoStepsAndAnswerTheirDocuments)
{
    // A fresh processor has no undo history, so undo answers false.
    EXPECT_EQ (juce::JSON::toString (call ("getUndoRedoState"), true),
               R"({"canUndo": false, "canRedo": false})");
    EXPECT_EQ (call ("undo"), juce::var (false));

    const auto presetNames = call ("getPresetNames");
    // The names come as objects with a category path.
    ASSERT_EQ (presetNames.size(), 121);
    EXPECT_EQ (juce::JSON::toString (presetNames[0], true),
               R"({"name": "808 Character", "categoryPath": ["Bass"]})");

    // A missing name answers an error object as text and adds no undo step.
    EXPECT_EQ (call ("loadPreset").toString(), R"({"error": "No preset name provided"})");
    EXPECT_FALSE (processor->getUndoManager().canUndo()) << "no undo step without a name";

    // The answer is a JSON document as text, with the preset under "preset": Tilt EQ has 10 points
    // and 7 states.
    const auto document = juce::JSON::parse (call ("loadPreset", { "Tilt EQ" }).toString());
    EXPECT_EQ (document["preset"]["name"].toString(), "Tilt EQ");
    EXPECT_EQ (document["preset"]["numPoints"], juce::var (10));
    EXPECT_EQ (document["preset"]["states"].size(), 7);
    EXPECT_EQ (call ("getCurrentPresetName").toString(), "Tilt EQ");
    EXPECT_EQ (call ("getCurrentPresetData"),
               juce::var (processor->getPresetManager().presetToJson (
                   *processor->getPresetManager().findPresetByName ("Tilt EQ"))));

    // An unknown name answers "{}" but still becomes the current name and adds an undo step.
    EXPECT_EQ (call ("loadPreset", { "No Such Preset" }).toString(), "{}");
    EXPECT_EQ (call ("getCurrentPresetName").toString(), "No Such Preset");
    EXPECT_EQ (call ("getCurrentPresetData").toString(), "{}");

    EXPECT_EQ (juce::JSON::toString (call ("getUndoRedoState"), true),
               R"({"canUndo": true, "canRedo": false})");
    // Undo goes back to Tilt EQ and redo forward again. A second redo finds nothing and answers
    // false.
    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName").toString(), "Tilt EQ");
    EXPECT_EQ (call ("redo"), juce::var (true));
    EXPECT_EQ (call ("getCurrentPresetName").toString(), "No Such Preset");
    EXPECT_EQ (call ("redo"), juce::var (false));

    // With the empty name, loadPreset still answers "{}", but getCurrentPresetData answers void,
    // unlike the unknown name above.
    EXPECT_EQ (call ("loadPreset", { "" }).toString(), "{}");
    EXPECT_TRUE (call ("getCurrentPresetData").isVoid()) << "no name selected answers nothing";

    (void) processor->getAndClearLogs();
    // A rescan answers the same list as getPresetNames and logs that it ran.
    EXPECT_EQ (juce::JSON::toString (call ("rescanPresets")), juce::JSON::toString (presetNames));
    EXPECT_TRUE (processor->getAndClearLogs().contains ("Presets rescanned"));
}

TEST_F (NativeFunctions, RevealUserPresetsFolderCreatesItFirst)
{
    const test::TemporaryHome home;
    test::RecordedDesktopActions desktop;
    // The folder is expected under the temporary home. Revealing creates it, hands it to the
    // desktop once and reports its path afterwards.
    const auto folder = home.getFolder().getChildFile (".config/Ovlo/User Presets");

    EXPECT_EQ (call ("revealUserPresetsFolder"), juce::var (true));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (desktop.revealedFolders, juce::Array<juce::File> { folder });
    EXPECT_EQ (call ("getUserPresetsPath").toString(), folder.getFullPathName());
}

TEST_F (NativeFunctions, SidechainStatusFollowsTheHostsLayout)
{
    auto layout = processor->getBusesLayout();
    // Giving the second input bus a stereo layout is what the status reports as connected.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor->setBusesLayout (layout));

    EXPECT_EQ (call ("getSidechainStatus")["connected"], juce::var (true));
}

TEST_F (NativeFunctions, ViewSettingsKeepOnlyTheirChoicesAndTravelWithTheProject)
{
    const auto json = [] (const juce::var& value) { return juce::JSON::toString (value, true); };
    // The defaults, as a fresh processor answers them.
    EXPECT_EQ (json (call ("getViewSettings")),
               R"({"gainRange": 24, "spectrum": "both", "speed": "medium", "zoom": 1.0})");

    // "x" is no speed choice, so speed falls back to medium, and "other" is dropped. The setter
    // answers the settings as stored.
    auto changed = juce::JSON::parse (R"({"gainRange": 6, "spectrum": "post", "speed": "x",
                                          "zoom": 1.5, "other": 1})");
    EXPECT_EQ (json (call ("setViewSettings", { changed })),
               R"({"gainRange": 6, "spectrum": "post", "speed": "medium", "zoom": 1.5})")
        << "a choice that is none of its own falls back to its default";

    juce::MemoryBlock state;
    // The settings reload on a fresh processor from the saved state, so they travel with the
    // project.
    processor->getStateInformation (state);
    auto reloaded = test::makeProcessor();
    reloaded->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (json (reloaded->getViewSettings().toVar()), json (call ("getViewSettings")));

    // Back at the defaults, a project carries no view attribute, as before the settings existed.
    reloaded->setViewSettings ({});
    reloaded->getStateInformation (state);
    EXPECT_FALSE (reloaded->getXmlFromBinary (state.getData(), (int) state.getSize())
                      ->hasAttribute ("viewSettings"));

    // Called without an argument, the setter answers the default settings.
    EXPECT_EQ (json (call ("setViewSettings")), json (ViewSettings {}.toVar()));
}

} // namespace
} // namespace Ovlo
