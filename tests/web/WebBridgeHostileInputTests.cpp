// What a hostile or broken page, and a crowd of idle or reconnecting clients, can do to the
// bridge: never crash or lock out the page, always answer in valid UTF-8.

#include "web/LoopbackTestClients.h"

#include "editor/web/LoopbackServer.h"
#include "editor/web/PageMessageHandler.h"
#include "editor/web/WebBridge.h"
#include "editor/web/WebJson.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Ovlo::web
{
namespace
{
using namespace test;

const std::string replacement = "\xef\xbf\xbd"; // U+FFFD

/** Checks UTF-8 the way a browser's WebSocket does: no overlong forms, no surrogates, nothing
    above U+10FFFF, no stray continuation bytes. */
bool isValidUtf8 (const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        // The lead byte's high bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. A continuation byte (10xxxxxx) or 0xF8 and above yields
        // 0 and fails.
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;

        // A sequence cut off by the end of the text is refused.
        if (length == 0 || i + (std::size_t) length > text.size())
            return false;

        // Keeps only the lead byte's payload bits. The mask 0x7f >> length is 0x1f for two bytes,
        // 0x0f for three and 0x07 for four.
        auto codePoint = length == 1 ? lead : lead & (0x7f >> length);

        for (int k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + (std::size_t) k]);

            // Every byte after the lead must have the form 10xxxxxx.
            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        // These are the smallest code points that need each length. For example, 0xC1 0x81 decodes
        // to 0x41, which is below 0x80, so it is an overlong form and is refused.
        const int minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };

        if (codePoint < minimum[length] || codePoint > 0x10ffff
            || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += (std::size_t) length;
    }

    return true;
}

// For example, nested (2) gives "[[0]]" and nested (0) gives just the inner text.
std::string nested (std::size_t levels, const std::string& inner = "0")
{
    return std::string (levels, '[') + inner + std::string (levels, ']');
}

/** A call of "echo" as the page library writes it: resultId last. */
std::string callText (const std::string& params, int resultId)
{
    // With params before resultId, a syntax fault inside params stops the reading before the id is
    // seen. Such a call can only go unanswered.
    return R"({"eventId":"__juce__invoke","payload":{"name":"echo","params":)" + params
           + R"(,"resultId":)" + std::to_string (resultId) + "}}";
}

/** A call whose resultId comes before its arguments, so that it is known before any fault. */
std::string callTextIdFirst (const std::string& params, int resultId)
{
    // Putting resultId first lets a call refused for bad syntax still be answered with an error
    // for its id.
    return R"({"eventId":"__juce__invoke","payload":{"resultId":)" + std::to_string (resultId)
           + R"(,"name":"echo","params":)" + params + "}}";
}

// The lambdas hold refusedLines and events by reference, so both must outlive these options and
// the bridge built from them.
WebBrowserOptions makeOptions (juce::StringArray& refusedLines, juce::Array<juce::var>& events)
{
    return WebBrowserOptions()
        .withNativeIntegrationEnabled()
        .withNativeFunction ("echo", [] (const juce::Array<juce::var>& args, auto complete)
                             { complete (args); })
        .withNativeFunction ("unpairedSurrogate",
                             [] (const juce::Array<juce::var>&, auto complete)
                             {
                                 // An unpaired high surrogate between 'a' and 'b', ended by 0. It
                                 // is backend text that has no valid UTF-8 form.
                                 const juce::juce_wchar codePoints[] = { 'a', 0xd83d, 'b', 0 };
                                 complete (juce::String (juce::CharPointer_UTF32 (codePoints)));
                             })
        .withEventListener ("pageEvent", [&events] (juce::var payload) { events.add (payload); })
        .withRefusedMessageLogger ([&refusedLines] (const juce::String& line)
                                   { refusedLines.add (line); });
}

class HostileMessages : public ::testing::Test
{
protected:
    juce::StringArray refusedLines;
    juce::Array<juce::var> events;
    // Members initialise in declaration order, so refusedLines and events exist before the bridge
    // takes references to them. The address comes after the bridge it reads.
    WebBridge bridge { makeOptions (refusedLines, events) };
    BridgeAddress address { bridge.getResourceProviderRoot() };
};

TEST_F (HostileMessages, RefusedMessagesFailTheirCallAndKeepTheConnection)
{
    enum Outcome
    {
        answered,  // the function ran and answered {promiseId, result}
        rejected,  // refused, answered {promiseId, error}
        unanswered // refused before its resultId could be read
    };

    // Each case's resultId is its position plus one, and the check loop relies on this by counting
    // up. Cases whose text has no resultId still use up a number. The first case counts the outer
    // object, the payload object and 62 arrays, which is 64 levels and is accepted; one more level
    // is refused.
    const struct
    {
        const char* what;
        std::string text;
        Outcome outcome;
        const char* reason;
    } cases[] = {
        { "64 levels in all", callText ("[" + nested (61) + "]", 1), answered, "" },
        { "65 levels", callText ("[" + nested (62) + "]", 2), rejected, "nested deeper than 64" },
        { "100000 levels", callText ("[" + nested (100000) + "]", 3), rejected,
          "nested deeper than 64" },
        { "brackets inside a string are text",
          callText ("[\"" + std::string (100000, '[') + "\"]", 4), answered, "" },
        { "brackets hidden in a single-quoted string",
          callTextIdFirst ("['" + std::string (100000, '[') + "']", 5), rejected,
          "not valid JSON" },
        { "escaped NUL in an argument", callText (R"(["a\u0000b"])", 6), rejected, "NUL" },
        { "escaped NUL in a member name", callText (R"([{"a\u0000":1}])", 7), rejected, "NUL" },
        { "raw NUL", callTextIdFirst (std::string ("[\"a\0b\"]", 7), 8), rejected,
          "not valid JSON" },
        { "comment", callTextIdFirst ("[] /* note */", 9), rejected, "not valid JSON" },
        { "trailing comma", callTextIdFirst ("[1,]", 10), rejected, "not valid JSON" },
        { "NaN", callTextIdFirst ("[NaN]", 11), rejected, "not valid JSON" },
        { "leading zero", callTextIdFirst ("[01]", 12), rejected, "not valid JSON" },
        { "number beyond a double", callTextIdFirst ("[1e999]", 13), rejected, "number overflow" },
        { "a second value after the message", callText ("[]", 14) + " {}", rejected,
          "not valid JSON" },
        { "fault before the resultId", callText ("[x]", 15), unanswered, "not valid JSON" },
        { "not an object", "[1,2]", unanswered, "not an object" },
        { "call without an object", R"({"eventId":"__juce__invoke","payload":"echo"})", unanswered,
          "native call" },
    };

    WebSocketClient page (address);
    ASSERT_TRUE (page.isAccepted());

    // All cases are sent back to back on one connection, without waiting for answers.
    for (const auto& c : cases)
        page.send (c.text);

    // Answers come in order: once this one is in, every earlier one is too.
    page.invoke ("echo", { "still here" }, 99);
    ASSERT_EQ (page.waitForResult (99), juce::var (juce::Array<juce::var> { "still here" }));
    EXPECT_FALSE (page.isClosed());

    int resultId = 0;
    juce::StringArray expectedRefusals;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Counting up in step with the cases gives each case the resultId it was sent with.
        ++resultId;
        juce::var completion;

        for (const auto& message : page.getMessages())
            if (message["payload"]["promiseId"] == juce::var (resultId))
                completion = message["payload"];

        switch (c.outcome)
        {
            case answered:
                EXPECT_TRUE (completion.hasProperty ("result"));
                EXPECT_FALSE (completion.hasProperty ("error"));
                break;

            case rejected:
                EXPECT_FALSE (completion.hasProperty ("result"));
                EXPECT_TRUE (completion["error"].toString().contains (c.reason))
                    << completion["error"].toString();
                expectedRefusals.add (c.reason);
                break;

            case unanswered:
                EXPECT_TRUE (completion.isVoid());
                expectedRefusals.add (c.reason);
                break;
        }
    }

    // Each rejected or unanswered case logs one line, in send order, so line i pairs with
    // expectedRefusals[i]. Answered cases log nothing.
    ASSERT_EQ (refusedLines.size(), expectedRefusals.size()) << refusedLines.joinIntoString ("\n");

    for (int i = 0; i < refusedLines.size(); ++i)
    {
        EXPECT_TRUE (refusedLines[i].startsWith ("Page message refused (")) << refusedLines[i];
        EXPECT_TRUE (refusedLines[i].contains (expectedRefusals[i])) << refusedLines[i];
        // The 100000-bracket messages would go far past this bound if a log line quoted them.
        EXPECT_LT (refusedLines[i].length(), 300) << "a log line never quotes the message";
    }

    // None of the texts is a pageEvent, so the listener must not have fired even for refused
    // calls.
    EXPECT_TRUE (events.isEmpty());
}

TEST_F (HostileMessages, UnpairedSurrogatesBecomeReplacementCharactersBothWays)
{
    WebSocketClient page (address);
    ASSERT_TRUE (page.isAccepted());

    // As JSON.stringify writes strings cut in half.
    page.send (
        callText (R"(["\ud83d","a\udc00b","\ud83d\ude00","\ud83d\u0041","\udbff\udfff"])", 1));
    // Both payload fields carry lone surrogates, and the listener must receive replacement
    // characters in their place.
    page.send (R"({"eventId":"pageEvent","payload":{"message":"x \ud83d","stack":"\udfff"}})");
    // The backend function itself produces text with a lone surrogate.
    page.invoke ("unpairedSurrogate", {}, 2);

    const juce::juce_wchar codePoints[] = { 'n', 0xdc00, 0 };
    // Text from the backend with a lone low surrogate, sent as an event; this covers the direction
    // from native code to page.
    bridge.emitEventIfBrowserIsVisible ("backendLog",
                                        juce::String (juce::CharPointer_UTF32 (codePoints)));

    const auto echoed = page.waitForResult (1);
    const auto produced = page.waitForResult (2);
    const auto logLine =
        page.waitForMessage ([] (const juce::var& m) { return m["eventId"] == "backendLog"; });

    const std::string expected[] = { replacement, "a" + replacement + "b", "\xf0\x9f\x98\x80",
                                     replacement + "A", "\xf4\x8f\xbf\xbf" };
    ASSERT_EQ (echoed.size(), (int) std::size (expected));

    for (int i = 0; i < echoed.size(); ++i)
        EXPECT_EQ (echoed[i].toString().toStdString(), expected[i]) << "argument " << i;

    EXPECT_EQ (produced.toString().toStdString(), "a" + replacement + "b");
    EXPECT_EQ (logLine["payload"].toString().toStdString(), "n" + replacement);

    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (events[0]["message"].toString().toStdString(), "x " + replacement);
    EXPECT_EQ (events[0]["stack"].toString().toStdString(), replacement);

    // Every frame the bridge sent, in both answers and events, must pass the browser-strict check
    // above.
    for (const auto& text : page.getRawMessages())
        EXPECT_TRUE (isValidUtf8 (text)) << text;

    EXPECT_FALSE (page.isClosed()) << "a browser closes a socket that sends invalid UTF-8";
}

TEST (PageMessageHandler, AnswersWithoutATransport)
{
    juce::StringArray refusedLines;
    juce::Array<juce::var> events;
    // The handler works without any server. answersTo returns the texts it would send back for one
    // message.
    const PageMessageHandler handler (makeOptions (refusedLines, events));

    const auto answers = handler.answersTo (callText (R"(["hi"])", 5));
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0],
               R"({"eventId":"__juce__complete","payload":{"promiseId":5,"result":["hi"]}})");

    // A million levels deep. Like the 100000-level case above, this depth refusal still answers
    // with promiseId 6, even though the id follows the arguments.
    const auto refused =
        handler.answersTo (callText (std::string ("[") + nested (1000000) + "]", 6));
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_NE (refused[0].find (R"("promiseId":6,"error":)"), std::string::npos) << refused[0];

    // A page event produces no answer text but does reach the listener. The single refused line
    // comes from the deep call.
    EXPECT_TRUE (handler.answersTo (R"({"eventId":"pageEvent","payload":1})").empty());
    EXPECT_EQ (events.size(), 1);
    EXPECT_EQ (refusedLines.size(), 1);
}

TEST (ReadJson, IsAsStrictAsABrowserAndBounded)
{
    // Every case goes through readJson with a depth limit of 64 and a length limit of 1000, as the
    // last three cases show. 9007199254740993 is 2^53 + 1, which no double holds, so reading it
    // back unchanged shows integers stay exact. 18446744073709551615 is 2^64 - 1, past int64, so
    // it is read as a double.
    const struct
    {
        const char* what;
        std::string text;
        std::optional<std::string> readsAs; // the value written back, or nothing when refused
    } cases[] = {
        { "object", R"( {"a":[1,-2.5,true,null,"x"]} )", R"({"a":[1,-2.5,true,null,"x"]})" },
        { "large integer", "[9007199254740993,-9223372036854775808]",
          "[9007199254740993,-9223372036854775808]" },
        { "beyond int64", "18446744073709551615", toJsonText (18446744073709551615.0) },
        { "repeated name: the last wins", R"({"a":1,"a":2})", R"({"a":2})" },
        { "empty name is dropped", R"({"":1,"b":2})", R"({"b":2})" },
        { "paired surrogates", R"("\ud83c\udfb5")", "\"\xf0\x9f\x8e\xb5\"" },
        { "unpaired surrogates", R"("\udfb5\ud83c")", "\"" + replacement + replacement + "\"" },
        { "escaped backslash before u", R"("\\ud83c")", R"("\\ud83c")" },
        { "single quotes", "['a']", std::nullopt },
        { "comment", "[1] // x", std::nullopt },
        { "trailing comma", R"({"a":1,})", std::nullopt },
        { "Infinity", "[Infinity]", std::nullopt },
        { "hex number", "[0x10]", std::nullopt },
        { "plus sign", "[+1]", std::nullopt },
        { "control character in a string", "[\"a\tb\"]", std::nullopt },
        { "invalid UTF-8", "[\"\xc3\x28\"]", std::nullopt },
        { "overlong UTF-8", "[\"\xc0\xaf\"]", std::nullopt },
        { "encoded surrogate", "[\"\xed\xa0\xbd\"]", std::nullopt },
        { "empty text", "", std::nullopt },
        { "unclosed", "[[1]", std::nullopt },
        { "too deep", nested (65), std::nullopt },
        { "just deep enough", nested (64), nested (64) },
        { "too long", "[\"" + std::string (1000, 'x') + "\"]", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto reading = readJson (c.text, 64, 1000);
        EXPECT_EQ (reading.wasRead(), c.readsAs.has_value()) << c.what << ": " << reading.error;

        // The value is compared only when a read was both expected and done, so a refused reading
        // is never written out.
        if (c.readsAs.has_value() && reading.wasRead())
        {
            EXPECT_EQ (toJsonText (reading.value), *c.readsAs) << c.what;
        }
    }
}

//==============================================================================
/** A bridge with a root document, for the tests of many clients at once. */
class CrowdedServer : public ::testing::Test
{
protected:
    // Every path answers the same small HTML page, so a request for the root returns 200.
    WebBridge bridge {
        WebBrowserOptions()
            .withNativeIntegrationEnabled()
            .withNativeFunction ("sayHello", [] (const juce::Array<juce::var>& args, auto complete)
                                 { complete ("Hello " + args[0].toString()); })
            .withResourceProvider (
                [] (const juce::String&) -> std::optional<Resource>
                {
                    const std::string page = "<html><head></head><body>page</body></html>";
                    const auto* bytes = reinterpret_cast<const std::byte*> (page.data());
                    return Resource { { bytes, bytes + page.size() }, "text/html" };
                })
    };
    BridgeAddress address { bridge.getResourceProviderRoot() };

    /** The page loads its document and opens its connection, and a call answers. */
    void expectThePageWorks (int resultId)
    {
        // Loading the document, opening the socket and a round-trip call must all still work.
        EXPECT_EQ (request (address, address.root).status, 200);
        WebSocketClient page (address);
        ASSERT_TRUE (page.isAccepted());
        page.invoke ("sayHello", { "page" }, resultId);
        EXPECT_EQ (page.waitForResult (resultId), juce::var ("Hello page"));
    }
};

TEST_F (CrowdedServer, IdleConnectionsNeitherLockOutThePageNorStay)
{
    std::vector<std::unique_ptr<RawConnection>> idle;

    // Of 64 connections, the even ones send nothing. The odd ones send a request line and a Host
    // header but never the blank line that ends a head, so no request is ever complete.
    for (int i = 0; i < 64; ++i)
    {
        idle.push_back (std::make_unique<RawConnection> (address.port));
        ASSERT_TRUE (idle.back()->isConnected());

        // Half of them start a request and never finish it.
        if (i % 2 == 1)
            idle.back()->send ("GET " + address.root + " HTTP/1.1\r\nHost: " + address.host);
    }

    expectThePageWorks (1);

    EXPECT_TRUE (idle.front()->isClosedByServer())
        << "the oldest connection without the token made room for the page";

    // Both kinds, silent and half-sent, must in the end be closed by the server.
    EXPECT_TRUE (pumpMessagesUntil (
        [&idle]
        {
            for (auto& connection : idle)
                if (! connection->isClosedByServer())
                    return false;

            return true;
        }))
        << "a connection that does not send its request head in time is closed";
}

TEST_F (CrowdedServer, ClientThatKeepsReconnectingDoesNotLockOutThePage)
{
    std::atomic<bool> stop { false };
    std::atomic<int> reconnections { 0 };

    // Keeps more connections open than the server takes, replacing each one it closes.
    std::thread crowd (
        [&]
        {
            // The 100 slots start null, so the first pass opens and counts 100. Passing 300 thus
            // means at least 200 replacements of closed connections.
            std::vector<std::unique_ptr<RawConnection>> connections (100);

            while (! stop)
            {
                for (auto& connection : connections)
                {
                    if (connection == nullptr || connection->isClosedByServer())
                    {
                        connection = std::make_unique<RawConnection> (address.port);
                        ++reconnections;
                    }
                }

                // A short pause between passes over the slots.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // The result is not checked here; the count is checked after the join instead.
    pumpMessagesUntil ([&reconnections] { return reconnections > 300; });

    // Ten page loads in a row, each with its own resultId from 0 to 9, while the crowd is still
    // reconnecting.
    for (int i = 0; i < 10; ++i)
        expectThePageWorks (i);

    stop = true;
    // The thread uses stop, reconnections and address by reference, so it must end before these go
    // out of scope.
    crowd.join();
    EXPECT_GT (reconnections.load(), 300);
}

TEST (LoopbackServerBackPressure, AFloodingClientIsReadOnlyAsFastAsTheOwnerHandles)
{
    constexpr std::size_t megabyte = 1024 * 1024;
    constexpr int messagesPerClient = 24;

    // Each message is one megabyte. In the first case, the single client is bounded by its own 4
    // MB limit before the 16 MB total matters, so exactly 4 are read. In the second case, the
    // shared 6 MB limit is below the 12 MB the three per-connection limits would allow, and
    // between 6 and 9 messages may be read before any is handled.
    const struct
    {
        const char* what;
        std::size_t perConnection;
        std::size_t total;
        int clients;
        int minimumRead;
        int maximumRead; // before the owner has handled anything
    } cases[] = {
        { "one client, its own limit", 4 * megabyte, 16 * megabyte, 1, 4, 4 },
        { "three clients, the shared limit", 4 * megabyte, 6 * megabyte, 3, 6, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        std::mutex lock;
        // The onMessage callback and the test both use this list, so every access holds the lock.
        std::vector<std::pair<LoopbackServer::ConnectionId, std::size_t>> received;

        LoopbackServer::Settings settings;
        settings.maxPendingBytesPerConnection = c.perConnection;
        settings.maxPendingBytes = c.total;

        LoopbackServer::Callbacks callbacks;
        callbacks.onMessage = [&] (LoopbackServer::ConnectionId connection, std::string text)
        {
            const std::scoped_lock guard (lock);
            received.emplace_back (connection, text.size());
        };

        LoopbackServer server (settings, callbacks);
        ASSERT_TRUE (server.isRunning());
        const BridgeAddress address { juce::String (server.getRootUrl()) };

        std::vector<std::unique_ptr<WebSocketClient>> clients;

        for (int i = 0; i < c.clients; ++i)
        {
            clients.push_back (std::make_unique<WebSocketClient> (address));
            ASSERT_TRUE (clients.back()->isAccepted());

            // 24 one-megabyte messages per client, far more than either limit lets the server hold
            // before they are handled.
            for (int m = 0; m < messagesPerClient; ++m)
                clients.back()->send (std::string (megabyte, 'x'));
        }

        const auto receivedCount = [&]
        {
            const std::scoped_lock guard (lock);
            return (int) received.size();
        };

        // Settles once the server has stopped reading.
        auto settled = 0;

        // Samples every 50 ms and stops after 10 samples in a row without change, about half a
        // second. For example, counts 2, 4, 4 restart the run at the 4.
        for (auto stableFor = 0; stableFor < 10;)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            const auto now = receivedCount();
            stableFor = now == settled ? stableFor + 1 : 0;
            settled = now;
        }

        EXPECT_GE (settled, c.minimumRead);
        EXPECT_LE (settled, c.maximumRead);

        // As the owner catches up, everything arrives.
        std::size_t handled = 0;
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
                const std::scoped_lock guard (lock);

                // Reports each new message as handled, with its size, so the server may read more.
                // handled keeps its position across calls, so each message is reported once.
                for (; handled < received.size(); ++handled)
                    server.messageHandled (received[handled].first, received[handled].second);

                // Done once all 24 messages per client have arrived: 24 in the first case, 72 in
                // the second.
                return received.size() == (std::size_t) (messagesPerClient * c.clients);
            },
            60000));
    }
}

} // namespace
} // namespace Ovlo::web
