/*
 * Checks the rules a WebBridge applies before any request reaches its resource provider or its
 * WebSocket endpoint. The fixture serves a small page through a provider that records every path
 * it is asked for, so tests can show that refused requests never got that far. The bridge also
 * accepts one extra WebSocket origin and has a native function and a listener for the connection
 * tests. The tests cover the random path token, injection of the bridge script into the root
 * document and its headers, and status codes for requests that break the rules. They also cover
 * the Origin and Host checks on the upgrade, the 4 MiB message limit, and disconnecting a page
 * that stops reading.
 */
#include "web/LoopbackTestClients.h"

#include "editor/web/WebBridge.h"

#include <gtest/gtest.h>

namespace Ovlo::web
{
namespace
{
using namespace test;

// Given to the resource provider with a trailing slash. The upgrade test shows the bridge then
// accepts exactly this text, without the slash, as an Origin.
const std::string devServerOrigin = "http://127.0.0.1:5173";
const std::string rootDocument =
    "<!doctype html><html><head><title>Page</title></head><body></body></html>";

// Wraps text as a Resource whose bytes run from the first character to the last, with no
// terminator.
Resource makeResource (const std::string& text, const juce::String& mimeType)
{
    const auto* bytes = reinterpret_cast<const std::byte*> (text.data());
    return { { bytes, bytes + text.size() }, mimeType };
}

/** A bridge with a small page: "/" and "/index.html" are the root document, "/other.html" a
    second page, "/app.js" a script; every request that reaches the provider is counted. */
class WebBridgeSecurity : public ::testing::Test
{
protected:
    // Records the path before deciding, so paths that end in 404 also appear in requestedPaths.
    std::optional<Resource> provide (const juce::String& path)
    {
        requestedPaths.add (path);

        if (path == "/" || path == "/index.html" || path == "/other.html")
            return makeResource (rootDocument, "text/html");

        if (path == "/app.js")
            return makeResource ("console.log ('app');", "text/javascript");

        return std::nullopt;
    }

    // Builds a request carrying the bridge's own Host and Connection: close. Each extra header
    // must end with CRLF, and the caller appends any body after the blank line.
    std::string rawRequest (const std::string& method, const std::string& target,
                            const std::string& extraHeaders = {}) const
    {
        return method + " " + target + " HTTP/1.1\r\nHost: " + address.host + "\r\n" + extraHeaders
               + "Connection: close\r\n\r\n";
    }

    juce::StringArray requestedPaths;
    // Holds the length of each bulk payload string. The oversized-message test counts entries to
    // see which messages were delivered.
    std::vector<std::size_t> receivedBulkSizes;

    // Declared after the two recorders its callbacks write to, so they exist for the bridge's
    // whole lifetime.
    WebBridge bridge {
        WebBrowserOptions()
            .withNativeIntegrationEnabled()
            .withNativeFunction ("sayHello", [] (const juce::Array<juce::var>& args, auto complete)
                                 { complete ("Hello " + args[0].toString()); })
            .withEventListener (
                "bulk", [this] (juce::var payload)
                { receivedBulkSizes.push_back ((std::size_t) payload.toString().length()); })
            .withResourceProvider ([this] (const juce::String& path) { return provide (path); },
                                   devServerOrigin + "/")
    };
    BridgeAddress address { bridge.getResourceProviderRoot() };
};

TEST_F (WebBridgeSecurity, ServesUnderATokenRootOnLoopback)
{
    ASSERT_TRUE (bridge.isRunning()) << bridge.getErrorMessage();
    EXPECT_TRUE (bridge.getResourceProviderRoot().startsWith ("http://127.0.0.1:"));
    EXPECT_GT (address.port, 0);
    // 32 lowercase hex characters at 4 bits each make 128 bits.
    EXPECT_EQ (address.token.size(), 32u) << "128 bits as hex";
    EXPECT_TRUE (juce::String (address.token).containsOnly ("0123456789abcdef"));

    // Even a bridge with default options gets its own token, different from the fixture's.
    WebBridge second { WebBrowserOptions() };
    EXPECT_NE (BridgeAddress (second.getResourceProviderRoot()).token, address.token)
        << "every bridge makes its own token";
}

TEST_F (WebBridgeSecurity, RootDocumentGetsTheBridgeScriptFirstInItsHead)
{
    // The script tag is placed directly after the opening head tag, ahead of the page's own title.
    const auto expectedBody =
        "<!doctype html><html><head><script src=\"__juce__/bridge.js\"></script>"
        "<title>Page</title></head><body></body></html>";

    // The empty target and index.html both name the root document, and both must get the same
    // injected body and headers.
    for (const auto* target : { "", "index.html" })
    {
        const auto reply = request (address, address.root + target);
        SCOPED_TRACE (std::string ("root document at '") + target + "'");

        EXPECT_EQ (reply.status, 200);
        EXPECT_EQ (reply.body, expectedBody);
        EXPECT_EQ (reply.header ("content-type"), "text/html; charset=utf-8");

        const auto policy = reply.header ("content-security-policy");
        EXPECT_NE (policy.find ("script-src 'self';"), std::string::npos) << policy;
        // WebSocket connections from the page are allowed only to this exact host and port.
        EXPECT_NE (policy.find ("connect-src 'self' ws://" + address.host + ";"), std::string::npos)
            << policy;
        EXPECT_NE (policy.find ("frame-ancestors 'none'"), std::string::npos) << policy;
        EXPECT_EQ (reply.header ("referrer-policy"), "no-referrer")
            << "the token must not leak to links";
        EXPECT_FALSE (reply.hasHeader ("access-control-allow-origin"));
    }

    const auto otherPage = request (address, address.root + "other.html");
    // other.html is served as the provider returned it, without the script tag.
    EXPECT_EQ (otherPage.body, rootDocument) << "only the root document gets the script";

    // Query and fragment are stripped before the provider is asked. Scripts get a charset on their
    // type and no content security policy.
    const auto script = request (address, address.root + "app.js?version=3#top");
    EXPECT_EQ (script.status, 200);
    EXPECT_EQ (script.body, "console.log ('app');");
    EXPECT_EQ (script.header ("content-type"), "text/javascript; charset=utf-8");
    EXPECT_FALSE (script.hasHeader ("content-security-policy"));
    // Each served target reaches the provider once, in request order.
    EXPECT_EQ (requestedPaths.joinIntoString (" "), "/ /index.html /other.html /app.js")
        << "the provider sees the path below the root without query or fragment";
}

TEST_F (WebBridgeSecurity, BridgeScriptIsServedAtItsReservedPath)
{
    const auto reply = request (address, address.root + "__juce__/bridge.js");
    EXPECT_EQ (reply.status, 200);
    EXPECT_EQ (reply.header ("content-type"), "text/javascript; charset=utf-8");
    EXPECT_NE (reply.body.find ("window.__JUCE__ = {"), std::string::npos);

    // HEAD reports the same length as GET but sends no body.
    const auto head = request (address, address.root + "__juce__/bridge.js", "HEAD");
    EXPECT_EQ (head.status, 200);
    EXPECT_EQ (head.header ("content-length"), std::to_string (reply.body.size()));
    EXPECT_TRUE (head.body.empty());
    // The bridge builds its script itself, so the provider is never asked for it.
    EXPECT_TRUE (requestedPaths.isEmpty());
}

TEST_F (WebBridgeSecurity, RequestsOutsideTheRulesAreRefusedBeforeTheProvider)
{
    auto wrongToken = address.token;
    // Replacing the first character with a different hex digit gives a token that differs from the
    // real one in exactly one place.
    wrongToken[0] = wrongToken[0] == 'a' ? 'b' : 'a';
    const auto& root = address.root;

    // Each entry is raw bytes sent over a fresh connection. The statuses are 404 for a bad token
    // or unknown reserved path, 421 for a Host that is not exactly this address, 405 for methods
    // other than GET and HEAD, and 413 for a GET with a body. They are also 400 for dot segments
    // and bad escapes, 426 for the socket path without an upgrade, and 431 for an oversized
    // header.
    const struct
    {
        // Token cases include the first 31 of 32 characters and an absolute-form target naming the
        // right origin. Host cases are built by hand and must match the numeric host and port
        // exactly: a name, a missing port, another port, a suffix, two Host lines, and an HTTP/1.0
        // request with none are all refused.
        const char* rule;
        // Path cases refuse dot segments whether written plainly, percent-encoded in either case
        // or half-encoded. This applies even to a single dot that stays below the root. Encoded
        // slashes and backslashes, raw backslashes, an encoded NUL and a percent sign followed by
        // one hex digit are refused too.
        std::string bytes;
        // A GET declaring a Content-Length of only 5 is still refused with 413. A header line of
        // 20000 filler characters must give 431.
        int expectedStatus;
    } cases[] = {
        { "no token", rawRequest ("GET", "/"), 404 },
        { "another token", rawRequest ("GET", "/" + wrongToken + "/"), 404 },
        { "token without its slash", rawRequest ("GET", "/" + address.token), 404 },
        { "part of the token",
          rawRequest ("GET", std::string ("/") + address.token.substr (0, 31) + "/"), 404 },
        { "absolute target", rawRequest ("GET", address.origin + root), 404 },
        { "unknown reserved path", rawRequest ("GET", root + "__juce__/other.js"), 404 },
        { "Host by name",
          "GET " + root + " HTTP/1.1\r\nHost: localhost:" + std::to_string (address.port)
              + "\r\n\r\n",
          421 },
        { "Host without port", "GET " + root + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421 },
        { "Host with another port", "GET " + root + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421 },
        { "Host with a suffix",
          "GET " + root + " HTTP/1.1\r\nHost: " + address.host + ".example.com\r\n\r\n", 421 },
        { "no Host", "GET " + root + " HTTP/1.0\r\n\r\n", 421 },
        { "two Hosts",
          "GET " + root + " HTTP/1.1\r\nHost: " + address.host + "\r\nHost: " + address.host
              + "\r\n\r\n",
          421 },
        { "POST",
          rawRequest ("POST", root, "Content-Type: text/plain\r\nContent-Length: 5\r\n") + "hello",
          405 },
        { "PUT", rawRequest ("PUT", root + "index.html", "Content-Length: 0\r\n"), 405 },
        { "DELETE", rawRequest ("DELETE", root + "index.html"), 405 },
        { "CORS preflight",
          rawRequest ("OPTIONS", root,
                      "Origin: http://example.com\r\nAccess-Control-Request-Method: GET\r\n"),
          405 },
        { "GET with a body", rawRequest ("GET", root, "Content-Length: 5\r\n") + "hello", 413 },
        { "dot-dot", rawRequest ("GET", root + "../" + address.token + "/index.html"), 400 },
        { "dot-dot below a folder", rawRequest ("GET", root + "assets/../../index.html"), 400 },
        { "single dot", rawRequest ("GET", root + "./index.html"), 400 },
        { "encoded dot-dot", rawRequest ("GET", root + "%2e%2e/index.html"), 400 },
        { "encoded dot-dot, upper case", rawRequest ("GET", root + "%2E%2E/index.html"), 400 },
        { "half-encoded dot-dot", rawRequest ("GET", root + ".%2e/index.html"), 400 },
        { "encoded slash", rawRequest ("GET", root + "..%2findex.html"), 400 },
        { "backslash", rawRequest ("GET", root + "..\\index.html"), 400 },
        { "encoded backslash", rawRequest ("GET", root + "..%5cindex.html"), 400 },
        { "encoded NUL", rawRequest ("GET", root + "index.html%00.js"), 400 },
        { "broken escape", rawRequest ("GET", root + "index%2"), 400 },
        { "WebSocket path without upgrade", rawRequest ("GET", root + "__juce__/ws"), 426 },
        { "huge header", rawRequest ("GET", root, "X-Filler: " + std::string (20000, 'x') + "\r\n"),
          431 },
    };

    for (const auto& c : cases)
    {
        const auto reply = exchangeRaw (address.port, c.bytes);
        EXPECT_EQ (reply.status, c.expectedStatus) << c.rule;
        EXPECT_FALSE (reply.hasHeader ("access-control-allow-origin")) << c.rule;

        // Every 405 reply must also list the allowed methods.
        if (c.expectedStatus == 405)
        {
            EXPECT_EQ (reply.header ("allow"), "GET, HEAD") << c.rule;
        }
    }

    // None of the requests above may reach the provider.
    EXPECT_TRUE (requestedPaths.isEmpty())
        << "the provider was asked for " << requestedPaths.joinIntoString (", ");

    // A well-formed request for an unknown file does reach the provider, which returns nothing,
    // giving 404.
    EXPECT_EQ (request (address, root + "missing.js").status, 404);
    EXPECT_EQ (requestedPaths.joinIntoString (" "), "/missing.js");
}

TEST_F (WebBridgeSecurity, WebSocketOpensOnlyForTheRootOriginAndTheDevServer)
{
    const auto wsPath = address.root + "__juce__/ws";

    // Each case sends an upgrade with the given Origin, or none, and the given Host. Only the
    // page's own origin and the exact development server text get 101. Any other Origin or a
    // missing one gets 403, including the server with a trailing slash, localhost on the same
    // port, and https.
    const struct
    {
        // A Host with a different name gets 421 even when Origin matches, and a well-formed but
        // different token gets 404.
        const char* who;
        std::optional<std::string> origin;
        std::string host;
        std::string target;
        int expectedStatus;
    } cases[] = {
        { "the page itself", address.origin, address.host, wsPath, 101 },
        { "the development server", devServerOrigin, address.host, wsPath, 101 },
        { "the development server with a path", devServerOrigin + "/", address.host, wsPath, 403 },
        { "another loopback port", std::string ("http://127.0.0.1:1"), address.host, wsPath, 403 },
        { "the same port by name", "http://localhost:" + std::to_string (address.port),
          address.host, wsPath, 403 },
        { "https on the same port", "https://" + address.host, address.host, wsPath, 403 },
        { "an opaque origin", std::string ("null"), address.host, wsPath, 403 },
        { "a web site", std::string ("https://example.com"), address.host, wsPath, 403 },
        { "no Origin at all", std::nullopt, address.host, wsPath, 403 },
        { "a rebound host name", address.origin,
          "attacker.example:" + std::to_string (address.port), wsPath, 421 },
        { "another token", address.origin, address.host,
          "/00000000000000000000000000000000/__juce__/ws", 404 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (upgradeStatus (address.port, c.target, c.origin, c.host), c.expectedStatus)
            << c.who;

    // Unlike upgradeStatus, a full client completes the handshake and stays connected.
    WebSocketClient page (address);
    EXPECT_TRUE (page.isAccepted()) << "a full WebSocket client gets through as the page";
}

TEST_F (WebBridgeSecurity, OversizedMessageClosesOnlyItsOwnConnection)
{
    // 4 MiB is 4194304 bytes.
    constexpr std::size_t limit = 4 * 1024 * 1024;
    // Builds a bulk event whose whole text is exactly size bytes. The envelope takes 31
    // characters, so the payload gets size - 31 x's, for example 4194273 at the limit.
    const auto messageOfSize = [] (std::size_t size)
    {
        const std::string envelope = R"({"eventId":"bulk","payload":""})";
        return R"({"eventId":"bulk","payload":")" + std::string (size - envelope.size(), 'x')
               + R"("})";
    };

    WebSocketClient sender (address);
    WebSocketClient bystander (address);
    ASSERT_TRUE (sender.isAccepted());
    ASSERT_TRUE (bystander.isAccepted());

    // A message of exactly the limit is delivered to the listener and leaves the sender open.
    sender.send (messageOfSize (limit));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return receivedBulkSizes.size() == 1; }))
        << "a message of exactly 4 MiB is accepted";
    EXPECT_FALSE (sender.isClosed());

    // One byte more closes the sender with code 1009 and delivers nothing, so the recorded count
    // stays at one.
    sender.send (messageOfSize (limit + 1));
    ASSERT_TRUE (sender.waitUntilClosed()) << "a message over 4 MiB closes its connection";
    EXPECT_EQ (sender.getCloseCode(), 1009) << "closed as 'message too big'";
    EXPECT_EQ (receivedBulkSizes.size(), 1u);

    // The bystander on the same bridge still gets answers and stays open.
    bystander.invoke ("sayHello", { "bystander" }, 7);
    EXPECT_EQ (bystander.waitForResult (7), juce::var ("Hello bystander"));
    EXPECT_FALSE (bystander.isClosed());
}

TEST_F (WebBridgeSecurity, ClientThatStopsReadingIsDisconnectedWithoutHoldingUpOthers)
{
    constexpr int events = 48;
    // 1048576 characters per event, so 48 events would queue 48 MiB for a page that does not read.
    const juce::String megabyte (std::string (1024 * 1024, 'x'));

    // Opened with false and only told to startReading after all events are sent, this page is the
    // one that falls behind.
    WebSocketClient stalled (address, false);
    WebSocketClient reader (address);
    ASSERT_TRUE (stalled.isAccepted());

    // Paced by the reading page, so that only the stalled one falls behind.
    for (int i = 0; i < events; ++i)
    {
        const auto before = reader.getMessageCount();
        bridge.emitEventIfBrowserIsVisible ("big", megabyte);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reader.getMessageCount() > before; }))
            << "event " << i << " reached the reading page";
    }

    stalled.startReading();
    // Once reading starts, the page must find its connection closed.
    ASSERT_TRUE (stalled.waitUntilClosed()) << "a page that cannot keep up is disconnected";
    // Fewer than 48 events reached it, so the bridge dropped it instead of queueing all of them.
    EXPECT_LT (stalled.getMessageCount(), (std::size_t) events)
        << "it was cut off instead of buffering without end";

    // The reading page still answers calls after the other page was cut off.
    reader.invoke ("sayHello", { "reader" }, 1);
    EXPECT_EQ (reader.waitForResult (1), juce::var ("Hello reader"));
}

} // namespace
} // namespace Ovlo::web
