/*
 * Drives a WebBridge over loopback connections, playing the page, to check its wire protocol. It
 * covers native function calls and their completion messages, page events delivered to registered
 * listeners, and events emitted to every connected page. It also checks the generated bridge
 * script with its initialisation data, and that malformed input is tolerated. The
 * WebBridgeProtocol fixture builds one bridge whose native functions and listeners record what
 * reached them and on which thread. Each test opens one or more WebSocketClient pages against its
 * BridgeAddress and pumps the message loop until the expected messages arrive. Two standalone
 * tests cover a bridge without native integration and the JSON writer.
 */
#include "web/LoopbackTestClients.h"

#include "editor/web/WebBridge.h"
#include "editor/web/WebJson.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Ovlo::web
{
namespace
{
using namespace test;

// Maps a kind name to a sample result, one for each JSON shape the bridge must serialise. A name
// with no branch, such as "void", falls through to the empty var at the end.
juce::var resultOfKind (const juce::String& kind)
{
    if (kind == "bool")
        return false;

    if (kind == "integer")
        return 42;

    // 2^40 is 1099511627776, more than 32 bits hold, so the answer must carry the 64-bit integer
    // intact.
    if (kind == "large integer")
        return (juce::int64) 1 << 40;

    if (kind == "number")
        return -0.1;

    // Combines quotes, a backslash, a newline, a bell and non-ASCII text. The completion message
    // must escape or carry each of them so that the page parses the string back unchanged.
    if (kind == "string")
        return juce::String::fromUTF8 (
            "quotes \" backslash \\ line\nbreak bell\a caf\xc3\xa9 \xe2\x80\xa8");

    if (kind == "array")
        return juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { true } };

    if (kind == "object")
        return makeObject ({ { "name", "Basic" }, { "points", juce::Array<juce::var> { 4, 8 } } });

    // This string only looks like JSON. It must arrive as a string and must not be parsed into an
    // object.
    if (kind == "error text")
        return "{\"error\": \"No preset name provided\"}";

    if (kind == "failure object")
        return makeObject ({ { "success", false }, { "error", "Disk full" } });

    // Undefined and NaN have no JSON form. The cases in the first test expect both to reach the
    // page as null.
    if (kind == "undefined")
        return juce::var::undefined();

    if (kind == "not a number")
        return std::numeric_limits<double>::quiet_NaN();

    return {};
}

// Compares two values by their single-line JSON text. Arrays and objects therefore compare by
// content, and different var kinds that serialise alike count as equal.
bool sameJson (const juce::var& a, const juce::var& b)
{
    return juce::JSON::toString (a, true) == juce::JSON::toString (b, true);
}

/** A bridge with the native functions and listeners the protocol tests call. */
class WebBridgeProtocol : public ::testing::Test
{
protected:
    // Registers four native functions and two listeners for the same event id. The callbacks
    // capture this, and the counters they touch are declared before the bridge, so they are built
    // before it and destroyed after it.
    WebBrowserOptions createOptions()
    {
        // pluginVersion is given twice, and the bridge script test expects both values kept in
        // order in one list. Slider and toggle names are passed as plain initialisation data and
        // reappear under the same keys. answerFromAnotherThread completes from a newly launched
        // thread, after its callback has returned. The second pageEvent listener lets a test check
        // that every listener of an event id is called.
        return WebBrowserOptions()
            .withNativeIntegrationEnabled()
            .withInitialisationData ("pluginVersion", "0.2.0")
            .withInitialisationData ("companyName", "Vellicor Studios")
            .withInitialisationData ("isDebug", "false")
            .withInitialisationData ("pluginVersion", "second value")
            .withInitialisationData ("__juce__sliders", "morphSlider")
            .withInitialisationData ("__juce__toggles", "bypassToggle")
            .withNativeFunction ("resultOfKind",
                                 [] (const juce::Array<juce::var>& args, auto complete)
                                 { complete (resultOfKind (args[0].toString())); })
            .withNativeFunction (
                "echo",
                [this] (const juce::Array<juce::var>& args, auto complete)
                {
                    // Counts calls that arrive off the message thread; the ordering test requires
                    // this count to stay zero.
                    callsOffMessageThread +=
                        juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
                    complete (args);
                })
            .withNativeFunction (
                "answerFromAnotherThread", [] (const juce::Array<juce::var>& args, auto complete)
                { juce::Thread::launch ([complete, value = args[0]] { complete (value); }); })
            .withNativeFunction ("answerTwice",
                                 [] (const juce::Array<juce::var>&, auto complete)
                                 {
                                     // Completing twice lets a test check that only the first
                                     // answer reaches the page.
                                     complete ("first");
                                     complete ("second");
                                 })
            .withEventListener (
                "pageEvent",
                [this] (juce::var payload)
                {
                    callsOffMessageThread +=
                        juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
                    pageEvents.add (payload);
                })
            .withEventListener ("pageEvent", [this] (juce::var) { ++secondListenerCalls; });
    }

    int callsOffMessageThread = 0;
    juce::Array<juce::var> pageEvents;
    int secondListenerCalls = 0;
    // Declared after the recorders its callbacks write to, and before address, which is built from
    // its root.
    WebBridge bridge { createOptions() };
    BridgeAddress address { bridge.getResourceProviderRoot() };
};

TEST_F (WebBridgeProtocol, NativeFunctionsAnswerEveryResultKind)
{
    WebSocketClient page (address);
    ASSERT_TRUE (page.isAccepted());

    // Each kind is paired with the value the page should decode. "void", "undefined" and "not a
    // number" all arrive as null.
    const struct
    {
        const char* kind;
        juce::var expected;
    } cases[] = {
        { "void", juce::var() },
        { "bool", false },
        { "integer", 42 },
        { "large integer", (juce::int64) 1 << 40 },
        { "number", -0.1 },
        { "string", resultOfKind ("string") },
        { "array", resultOfKind ("array") },
        { "object", resultOfKind ("object") },
        { "error text", "{\"error\": \"No preset name provided\"}" },
        { "failure object", resultOfKind ("failure object") },
        { "undefined", juce::var() },
        { "not a number", juce::var() },
    };

    // Every call is sent before any answer is awaited, using ids 100 to 111, so each answer has to
    // be matched by its id.
    auto resultId = 100;

    for (const auto& c : cases)
        page.invoke ("resultOfKind", { c.kind }, resultId++);

    resultId = 100;

    for (const auto& c : cases)
    {
        const auto result = page.waitForResult (resultId++);
        EXPECT_TRUE (sameJson (result, c.expected))
            << c.kind << ": got " << juce::JSON::toString (result, true) << ", expected "
            << juce::JSON::toString (c.expected, true);
    }

    const auto messages = page.getMessages();
    // Twelve cases must yield exactly twelve messages, with no extra answers and no other traffic.
    ASSERT_EQ (messages.size(), std::size (cases)) << "one answer per call, nothing else";

    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        EXPECT_EQ (messages[i]["eventId"], juce::var ("__juce__complete"));
        // Message i must carry promiseId 100 + i, which shows that answers come back in call
        // order.
        EXPECT_EQ (messages[i]["payload"]["promiseId"], juce::var ((int) (100 + i)))
            << "answers keep the page's result id and the call order";
    }
}

TEST_F (WebBridgeProtocol, CallsAndEventsRunOnTheMessageThreadInOrder)
{
    WebSocketClient page (address);
    constexpr int calls = 20;

    for (int i = 0; i < calls; ++i)
    {
        // Echo returns its arguments, so the answer for id i must equal [i, "text", {"nested":
        // i}].
        page.invoke ("echo", { i, "text", makeObject ({ { "nested", i } }) }, i);
        page.sendEvent ("pageEvent", i);
    }

    // Only the last answer is awaited. Because answers arrive in order, the earlier ones are
    // already present when it does.
    ASSERT_TRUE (sameJson (
        page.waitForResult (calls - 1),
        juce::Array<juce::var> { calls - 1, "text", makeObject ({ { "nested", calls - 1 } }) }))
        << "arguments arrive as sent";

    const auto messages = page.getMessages();
    // Events sent by the page get no reply, so only the 20 answers are on the wire.
    ASSERT_EQ ((int) messages.size(), calls);

    for (int i = 0; i < calls; ++i)
        EXPECT_EQ (messages[(size_t) i]["payload"]["promiseId"], juce::var (i)) << "answer " << i;

    ASSERT_EQ (pageEvents.size(), calls);

    for (int i = 0; i < calls; ++i)
        EXPECT_EQ (pageEvents[i], juce::var (i)) << "event " << i;

    EXPECT_EQ (secondListenerCalls, calls) << "every listener of an event id is called";
    // Both echo and the first pageEvent listener add to this count when called off the message
    // thread.
    EXPECT_EQ (callsOffMessageThread, 0);
}

TEST_F (WebBridgeProtocol, AnswersReachOnlyTheCallingPage)
{
    WebSocketClient caller (address);
    WebSocketClient other (address);

    // The completion runs on another thread, yet the answer still reaches the page with the
    // argument's value.
    caller.invoke ("answerFromAnotherThread", { "late" }, 1);
    EXPECT_EQ (caller.waitForResult (1), juce::var ("late"))
        << "a completion may come from any thread";

    caller.invoke ("answerTwice", {}, 2);
    // answerTwice completes with "first" and then "second"; only "first" is delivered.
    EXPECT_EQ (caller.waitForResult (2), juce::var ("first"));

    caller.invoke ("noSuchFunction", { 1 }, 3);
    // A name with no registered function still gets a completion, carrying a void result.
    EXPECT_TRUE (caller.waitForResult (3).isVoid()) << "an unknown function still answers";

    // The sentinel is emitted after all the calls and goes to every page. Waiting for it on both
    // pages lets the counts below include any answer that went astray.
    bridge.emitEventIfBrowserIsVisible ("sentinel", true);
    caller.waitForMessage ([] (const juce::var& m)
                           { return m["eventId"] == juce::var ("sentinel"); });
    other.waitForMessage ([] (const juce::var& m)
                          { return m["eventId"] == juce::var ("sentinel"); });

    auto answersToCaller = 0;

    for (const auto& message : caller.getMessages())
        answersToCaller += message["eventId"] == juce::var ("__juce__complete") ? 1 : 0;

    // Three calls give three answers; the second completion of answerTwice adds none.
    EXPECT_EQ (answersToCaller, 3) << "the second answer of a function is dropped";
    // The other page must have received the sentinel and nothing else.
    ASSERT_EQ (other.getMessages().size(), 1u) << "the other page sees no answers";
}

TEST_F (WebBridgeProtocol, EventsReachEveryConnectedPageInOrder)
{
    WebSocketClient first (address);
    WebSocketClient second (address);
    constexpr int events = 50;

    // All 50 events are emitted before either page is polled, so each page's connection must queue
    // them and keep their order.
    for (int i = 0; i < events; ++i)
        bridge.emitEventIfBrowserIsVisible ("tick", makeObject ({ { "index", i } }));

    for (auto* page : { &first, &second })
    {
        // Waits until exactly 50 messages have arrived on this page, then checks each one's index
        // against its position.
        ASSERT_TRUE (
            pumpMessagesUntil ([&] { return page->getMessageCount() == (size_t) events; }));
        const auto messages = page->getMessages();

        for (int i = 0; i < events; ++i)
        {
            EXPECT_EQ (messages[(size_t) i]["eventId"], juce::var ("tick"));
            EXPECT_EQ (messages[(size_t) i]["payload"]["index"], juce::var (i));
        }
    }
}

TEST_F (WebBridgeProtocol, BridgeScriptCarriesTheInitialisationData)
{
    // Fetches the bridge script and cuts out the JSON object literal that follows the marker, up
    // to the next semicolon and newline.
    const auto script = request (address, address.root + "__juce__/bridge.js").body;
    const std::string marker = "const initialisationData = ";
    const auto start = script.find (marker);
    ASSERT_NE (start, std::string::npos);
    const auto end = script.find (";\n", start);
    // The substring starts just after the marker, and its length is the distance from there to
    // end.
    const auto data =
        juce::JSON::parse (script.substr (start + marker.size(), end - start - marker.size()));
    ASSERT_TRUE (data.isObject());

    // Every initialisation value is a list. Keys given once hold one element, and comboBoxes,
    // which was never given, holds an empty list. Functions appear in registration order, and
    // pageEvent appears once although it has two listeners. The platform entry is expected to be
    // "linux", which ties this check to that platform.
    const struct
    {
        const char* key;
        const char* expectedList;
    } cases[] = {
        { "pluginVersion", R"(["0.2.0","second value"])" },
        { "companyName", R"(["Vellicor Studios"])" },
        { "isDebug", R"(["false"])" },
        { "__juce__platform", R"(["linux"])" },
        { "__juce__functions",
          R"(["resultOfKind","echo","answerFromAnotherThread","answerTwice"])" },
        { "__juce__registeredGlobalEventIds", R"(["pageEvent"])" },
        { "__juce__sliders", R"(["morphSlider"])" },
        { "__juce__toggles", R"(["bypassToggle"])" },
        { "__juce__comboBoxes", R"([])" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameJson (data[c.key], juce::JSON::parse (c.expectedList)))
            << c.key << ": " << juce::JSON::toString (data[c.key], true);

    // Exactly nine keys, so the script carries nothing beyond the cases above.
    EXPECT_EQ (data.getDynamicObject()->getProperties().size(), (int) std::size (cases));
}

TEST_F (WebBridgeProtocol, MalformedMessagesAreIgnored)
{
    WebSocketClient page (address);

    // Five malformed texts: one that is not JSON, a JSON array, a numeric eventId, an invoke whose
    // payload is a bare string, and 200000 opening brackets nested very deep.
    for (const auto& text :
         { std::string ("not json"), std::string ("[1,2]"), std::string ("{\"eventId\":5}"),
           std::string (R"({"eventId":"__juce__invoke","payload":"echo"})"),
           std::string (200000, '[') })
        page.send (text);

    // The same connection must still answer a valid call afterwards, and none of the texts may
    // reach the pageEvent listener.
    page.invoke ("echo", { "still here" }, 9);
    EXPECT_TRUE (sameJson (page.waitForResult (9), juce::Array<juce::var> { "still here" }));
    EXPECT_TRUE (pageEvents.isEmpty());
}

TEST (WebBridgeWithoutNativeIntegration, ServesThePageButNoBridge)
{
    const std::string document = "<html><head></head><body>plain</body></html>";
    // No native integration here, and the provider returns the same document for every path.
    WebBridge bridge { WebBrowserOptions().withResourceProvider (
        [&document] (const juce::String&) -> std::optional<Resource>
        {
            const auto* bytes = reinterpret_cast<const std::byte*> (document.data());
            return Resource { { bytes, bytes + document.size() }, "text/html" };
        }) };
    const BridgeAddress address { bridge.getResourceProviderRoot() };

    EXPECT_EQ (request (address, address.root).body, document);
    // Without native integration the reserved script path gives 404, and so does the WebSocket
    // upgrade at __juce__/ws.
    EXPECT_EQ (request (address, address.root + "__juce__/bridge.js").status, 404);

    EXPECT_EQ (
        upgradeStatus (address.port, address.root + "__juce__/ws", address.origin, address.host),
        404);
}

// Each case pairs a value with the exact text toJsonText must produce. Values with no JSON form,
// such as void, undefined and infinity, become null.
TEST (WebJson, WritesTextThatEveryJsonReaderAccepts)
{
    // (double) 0.3f is not 0.3, and the shortest text that reads back as the same double takes 17
    // significant digits. 2^53 is 9007199254740992, so -9007199254740993 is not exactly
    // representable as a double and must be written from its integer value. Control characters use
    // the short escape where one exists and a u escape otherwise.
    const struct
    {
        const char* what;
        juce::var value;
        std::string expected;
    } cases[] = {
        { "void", juce::var(), "null" },
        { "undefined", juce::var::undefined(), "null" },
        { "infinity", std::numeric_limits<double>::infinity(), "null" },
        { "shortest double", 0.1, "0.1" },
        { "float widened", (double) 0.3f, "0.30000001192092896" },
        { "int64", (juce::int64) -9007199254740993LL, "-9007199254740993" },
        { "control characters", juce::String ("\a\b\t\n\x1f"), R"("\u0007\b\t\n\u001f")" },
        { "line separators",
          juce::String::fromUTF8 ("a\xe2\x80\xa8"
                                  "b\xe2\x80\xa9"),
          R"("a\u2028b\u2029")" },
        { "non-ASCII stays UTF-8", juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x8e\xb5"),
          "\"\xc3\xa9\xf0\x9f\x8e\xb5\"" },
        { "nested", makeObject ({ { "a", juce::Array<juce::var> { juce::var(), true } } }),
          R"({"a":[null,true]})" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toJsonText (c.value), c.expected) << c.what;

    // Bridge messages are compact, with eventId written before payload.
    EXPECT_EQ (toBridgeMessage ("tick", 1), R"({"eventId":"tick","payload":1})");
}

} // namespace
} // namespace Ovlo::web
