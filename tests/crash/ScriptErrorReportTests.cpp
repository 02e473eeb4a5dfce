/*
 * Tests how script errors that the editor page reports through the bridge's "reportJsError" call
 * reach a crash-report server. Each fixture owns a ReportServer answering 201, points the
 * CrashReporter singleton at it, and gives it a clock the test sets by hand. Tests send error
 * objects, wait for the reporter's uploads, and inspect the bodies and headers the server
 * recorded. Cases cover the JSON fields and message format, dropping repeats within five seconds,
 * the time-limited and bounded memory of recent messages, the cap on uploads under way, and the
 * plugin format named as host.
 */
#include "crash/ReportServer.h"
#include "editor/EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "web/LoopbackTestClients.h"

#include "crash/CrashReporter.h"
#include "editor/EditorBridge.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using web::test::makeObject;

// Decodes the raw body bytes as UTF-8 with their exact count before parsing them as JSON.
juce::var parseBody (const test::ReportServer::Request& request)
{
    return juce::JSON::parse (
        juce::String::fromUTF8 (request.body.data(), (int) request.body.size()));
}

// Names come in the object's stored order, so comparing them to a list also checks field order; a
// var that is not an object gives an empty list.
juce::StringArray keysOf (juce::var object)
{
    juce::StringArray keys;
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            keys.add (property.name.toString());
    return keys;
}

/** The page's script errors as the page reports them: through the bridge's WebSocket to
    "reportJsError", uploaded to a real server on 127.0.0.1. Time is the test's own clock. */
class ScriptErrorReports : public ::testing::Test
{
protected:
    ScriptErrorReports()
    {
        // The repeat memory is the process's: each test starts a day after the one before.
        static juce::int64 nextStart = juce::Time::currentTimeMillis() + 86400000;
        // So the first test starts one day past the real time, the second two days past, and so
        // on.
        clockMs = nextStart;
        nextStart += 86400000;

        reporter.setServerUrl (server.getAddress());
        // The clock reads an atomic, so the reporter's upload threads see values the test thread
        // writes.
        reporter.setClock ([this] { return clockMs.load(); });
    }

    ~ScriptErrorReports() override
    {
        // Waiting before clearing the clock and URL means no upload still under way runs with the
        // reset values.
        EXPECT_TRUE (reporter.waitForUploads (20000));
        reporter.setClock (nullptr);
        reporter.setServerUrl (savedServerUrl);
    }

    /** Calls "reportJsError" through the page's connection and returns its answer. */
    juce::var report (web::test::WebSocketClient& client, const juce::var& error)
    {
        // A fresh id for each call lets waitForResult match this answer and not an earlier one.
        client.invoke ("reportJsError", { error }, ++resultId);
        return client.waitForResult (resultId);
    }

    juce::var report (const juce::var& error) { return report (page, error); }

    /** The bodies the server received, parsed, once every upload has finished. */
    juce::Array<juce::var> receivedReports()
    {
        // Waiting first makes the server's list hold every upload started so far.
        EXPECT_TRUE (reporter.waitForUploads (20000));
        juce::Array<juce::var> reports;
        for (const auto& request : server.getRequests())
            reports.add (parseBody (request));
        return reports;
    }

    test::TemporaryHome home;
    test::ReportServer server { 201 };
    CrashReporter& reporter = CrashReporter::getInstance();
    // Read during member initialisation, before the constructor body points the reporter at the
    // test server, so the destructor can put it back.
    const juce::String savedServerUrl = reporter.getServerUrl();
    std::atomic<juce::int64> clockMs { 0 };
    std::unique_ptr<OvloAudioProcessorWrapper> processor = test::makeProcessor();
    EditorBridge bridge { *processor };
    web::test::BridgeAddress address { bridge.getResourceProviderRoot() };
    web::test::WebSocketClient page { address };
    int resultId = 0;
};

TEST_F (ScriptErrorReports, TheMessageGainsALocationLineOnlyWhenThePageNamesASource)
{
    // The preset load gives each report a breadcrumb, which the checks below expect as the last
    // entry.
    page.invoke ("loadPreset", { "Basic 4-Band Morph" }, ++resultId);
    page.waitForResult (resultId);

    struct Case
    {
        juce::var error;
        const char* errorMessage;
        const char* stackTrace;
        const char* userAgent; // nullptr: the field is absent
    };

    // The first case names a source, line and column, so its message gains "\n  at app.js:12:5".
    // The second has only a message, so it gets no location line, an empty stack trace and no
    // userAgent key.
    const Case cases[] {
        { makeObject ({ { "message", "x is undefined" },
                        { "source", "app.js" },
                        { "line", 12 },
                        { "column", 5 },
                        { "stack", "at f (app.js:12:5)\nat g (app.js:3:1)" },
                        { "userAgent", "Chromium \"test\"" } }),
          "x is undefined\n  at app.js:12:5", "at f (app.js:12:5)\nat g (app.js:3:1)",
          "Chromium \"test\"" },
        { makeObject ({ { "message", "only a message" } }), "only a message", "", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (report (c.error), juce::var (true));

    const auto reports = receivedReports();
    ASSERT_EQ (reports.size(), (int) std::size (cases));

    for (const auto& request : server.getRequests())
    {
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.target, "/crash-reports");
        EXPECT_EQ (request.countHeaders ("Content-Type"), 1);
        EXPECT_EQ (request.header ("Content-Type").value_or (""), "application/json");
        EXPECT_EQ (request.countHeaders ("Authorization") + request.countHeaders ("Cookie"), 0);
    }

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // Uploads run on their own threads; match each case by its message.
        const auto* found = std::find_if (
            reports.begin(), reports.end(),
            [&] (const juce::var& r) { return r["errorMessage"].toString() == c.errorMessage; });
        ASSERT_NE (found, reports.end()) << c.errorMessage;
        const auto& body = *found;

        // The expected keys in order; userAgent sits between stackTrace and breadcrumbs only when
        // the page sent one.
        juce::StringArray keys { "pluginVersion", "buildDate",    "osName",
                                 "osVersion",     "hostName",     "hostVersion",
                                 "exceptionType", "errorMessage", "stackTrace" };
        if (c.userAgent != nullptr)
            keys.add ("userAgent");
        keys.addArray ({ "breadcrumbs", "crashTimestamp" });

        EXPECT_EQ (keysOf (body), keys);
        EXPECT_EQ (body["pluginVersion"].toString(), "0.2.0");
        EXPECT_EQ (body["osName"].toString(), "Linux");
        EXPECT_EQ (body["exceptionType"].toString(), "JS_ERROR");
        EXPECT_EQ (body["stackTrace"].toString(), c.stackTrace);
        if (c.userAgent != nullptr)
        {
            EXPECT_EQ (body["userAgent"].toString(), c.userAgent);
        }
        EXPECT_EQ (body["breadcrumbs"].getArray()->getLast().toString(),
                   "Preset loaded: Basic 4-Band Morph");
        // The clock never moves in this test, so every report carries the fixture's start time.
        EXPECT_EQ (body["crashTimestamp"].toString(), juce::Time (clockMs).toISO8601 (true));
    }
}

TEST_F (ScriptErrorReports, TheSameMessageWithinFiveSecondsIsDropped)
{
    // No column is given, so the expected location below reads "loop.js:1:0".
    const auto error =
        makeObject ({ { "message", "repeated" }, { "source", "loop.js" }, { "line", 1 } });
    const auto start = clockMs.load();

    // Sent at 0 s, dropped at 3 s and at 4.999 s, sent again at 6 s; another message at 3 s is
    // not held back by the first.
    for (const auto offset : { 0, 3000, 4999, 6000 })
    {
        clockMs = start + offset;
        EXPECT_EQ (report (error), juce::var (true)) << "the page's call always answers true";
        // Each step waits for uploads so the next one starts only after the previous send has
        // finished.
        EXPECT_TRUE (reporter.waitForUploads (20000));

        if (offset == 3000)
        {
            EXPECT_EQ (report (makeObject ({ { "message", "another" } })), juce::var (true));
        }
    }

    int repeated = 0, another = 0;
    for (const auto& body : receivedReports())
    {
        repeated += body["errorMessage"] == juce::var ("repeated\n  at loop.js:1:0") ? 1 : 0;
        another += body["errorMessage"] == juce::var ("another") ? 1 : 0;
    }
    // Only the sends at 0 s and 6 s count; 3 s and 4.999 s are both under five seconds after 0 s.
    EXPECT_EQ (repeated, 2);
    EXPECT_EQ (another, 1);
}

TEST_F (ScriptErrorReports, TheRepeatMemoryForgetsAfterAMinuteAndNeverHoldsMoreThanAHundred)
{
    const auto start = clockMs.load();
    const auto message = [] (int i) {
        return makeObject ({ { "message", "flood " + juce::String (i) } });
    };

    // No uploads while flooding: the memory alone is under test.
    reporter.setServerUrl ({});

    for (int i = 0; i < 100; ++i)
        report (message (i));
    EXPECT_EQ (reporter.getRememberedJsErrorCount(), 100u);

    // One more, a minute and a millisecond later: everything older than a minute goes.
    clockMs = start + 60001;
    // At start+60001 all hundred are more than a minute old, so only this message stays.
    report (makeObject ({ { "message", "after a minute" } }));
    EXPECT_EQ (reporter.getRememberedJsErrorCount(), 1u);

    // 150 distinct messages within a minute: the memory keeps the newest hundred.
    for (int i = 0; i < 150; ++i)
    {
        // Times run from start+70000 to start+70149, all within a minute, so flood 1000 to flood
        // 1049 are the fifty pushed out.
        clockMs = start + 70000 + i;
        report (message (1000 + i));
    }
    EXPECT_EQ (reporter.getRememberedJsErrorCount(), 100u);

    reporter.setServerUrl (server.getAddress());
    // flood 1149 was seen at start+70149, 1 ms before this time.
    clockMs = start + 70150;
    report (message (1149)); // remembered: dropped
    report (message (1000)); // forgotten: sent
    const auto reports = receivedReports();
    // Exactly one upload, since only the pushed-out message is sent.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0]["errorMessage"].toString(), "flood 1000");
}

TEST_F (ScriptErrorReports, AFloodOfDistinctErrorsRunsOnlyAFewUploadsAtOnce)
{
    // Held answers keep each upload open, so the number under way can be counted.
    server.holdAnswers (true);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (report (makeObject ({ { "message", "burst " + juce::String (i) } })),
                   juce::var (true));

    EXPECT_TRUE (server.waitForRequests ((size_t) CrashReporter::maxScriptErrorUploads));
    // With answers held, the reporter must still report uploads in progress after 200 ms.
    EXPECT_FALSE (reporter.waitForUploads (200)) << "the held uploads are still under way";
    server.holdAnswers (false);

    // The twenty reports were all sent while the capped uploads were held, so only the cap's worth
    // arrive.
    EXPECT_EQ (receivedReports().size(), CrashReporter::maxScriptErrorUploads)
        << "errors beyond the uploads under way are not sent";
}

TEST_F (ScriptErrorReports, TheEditorNamesThePluginFormatInEveryReport)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> formats[] {
        { juce::AudioProcessor::wrapperType_LV2, "LV2" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
    };

    for (const auto& [wrapperType, name] : formats)
    {
        SCOPED_TRACE (name);
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
        const auto plugin = test::makeProcessor();
        // Reset straight away so that processors made later in the test run get the default type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        auto* ovloEditor = dynamic_cast<OvloAudioProcessorEditor*> (editor.get());
        ASSERT_NE (ovloEditor, nullptr);

        // Connects to this editor's own page, so the report carries this plugin's format rather
        // than the fixture processor's.
        web::test::WebSocketClient editorPage (
            web::test::BridgeAddress (ovloEditor->getPageAddress()));
        // Counted first, so the check below needs exactly one new upload.
        const auto before = server.getRequestCount();
        EXPECT_EQ (report (editorPage, makeObject ({ { "message", juce::String ("in ") + name } })),
                   juce::var (true));

        const auto reports = receivedReports();
        ASSERT_EQ ((size_t) reports.size(), before + 1);
        EXPECT_EQ (reports.getLast()["hostName"].toString(), name);
        EXPECT_EQ (reports.getLast()["hostVersion"].toString(), "");
    }
}

} // namespace
} // namespace Ovlo
