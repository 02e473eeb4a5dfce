#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ovlo::web
{

/** The HTTP + WebSocket server behind one page bridge, on its own I/O thread.

    It listens on 127.0.0.1 on a port the system chooses and answers only below its root
    "http://127.0.0.1:PORT/TOKEN/", where TOKEN is 128 bits from the operating system's secure
    generator. A connection must send its request head within 5 seconds. Every request must carry
   the Host "127.0.0.1:PORT" (else 421), use GET or HEAD (else 405), and stay inside the root (else
   404; ".." or encoded separators give 400). Two paths under the root are reserved:
   "__juce__/bridge.js" (the bridge script given in the settings) and "__juce__/ws" (the WebSocket
   endpoint, open to the root's own origin and to one extra origin only, else 403). Every other path
   is asked of the owner through Callbacks::onResourceRequest and answered when the owner calls
   respond().

    The class knows nothing of JUCE; texts are UTF-8 std::strings. All callbacks run on the I/O
    thread and must return quickly. send(), broadcast() and respond() may be called from any
    thread and never block on the network: each connection has a bounded outgoing queue, and a
    client that lets it overflow is disconnected.
*/
class LoopbackServer
{
public:
    using ConnectionId = std::uint64_t;
    using RequestId = std::uint64_t;

    struct Asset
    {
        std::string body;
        std::string mimeType;
    };

    struct Settings
    {
        /** The text served at "<root>__juce__/bridge.js". When nativeIntegration is false the
            script is not served, not inserted into the root document, and the WebSocket
            endpoint answers 404. */
        bool nativeIntegration = true;
        std::string bridgeScript;

        /** A second origin (scheme://host:port, no path) allowed to open the WebSocket, e.g. a
            front-end development server. Empty: only the root's own origin. */
        std::string extraAllowedOrigin;

        /** A longer incoming WebSocket message closes its connection (status 1009). */
        std::size_t maxMessageBytes = 4 * 1024 * 1024;

        /** Bytes waiting to be written to one client; a client that lets more pile up is
            disconnected (and gets a fresh start when it reconnects). */
        std::size_t maxQueuedBytesPerConnection = 16 * 1024 * 1024;

        /** Bytes of messages from one client that the owner has been given and not yet
            reported handled (messageHandled); above this nothing more is read from that client
            until the owner catches up. Each message counts 256 bytes more than its text. */
        std::size_t maxPendingBytesPerConnection = 4 * 1024 * 1024;

        /** The same, for all clients together. */
        std::size_t maxPendingBytes = 16 * 1024 * 1024;

        /** Open HTTP and WebSocket connections together. When the table is full a new
            connection replaces the oldest one that has not yet sent a request with the token;
            when every connection has, the new one is closed at once. */
        std::size_t maxConnections = 64;
    };

    struct Callbacks
    {
        /** A GET or HEAD for a path under the root: "/" for the root itself, otherwise "/" and
            the rest of the request path as sent (query and fragment removed, not decoded).
            Answer with respond() exactly once, from any thread. */
        std::function<void (RequestId, std::string path)> onResourceRequest;

        /** A WebSocket connection completed its handshake. */
        std::function<void (ConnectionId)> onConnectionOpened;

        /** A text message arrived; messages of one connection arrive in order. Report it with
            messageHandled() once done with it. */
        std::function<void (ConnectionId, std::string text)> onMessage;
    };

    /** Binds, creates the token and starts the I/O thread. When any step fails isRunning()
        is false and getError() says why; the other functions then do nothing. */
    LoopbackServer (Settings settings, Callbacks callbacks);

    /** Closes every connection and joins the I/O thread; no callback runs after it returns. */
    ~LoopbackServer();

    [[nodiscard]] bool isRunning() const noexcept;
    [[nodiscard]] const std::string& getError() const noexcept;

    /** "http://127.0.0.1:PORT/TOKEN/", or empty when not running. */
    [[nodiscard]] const std::string& getRootUrl() const noexcept;

    /** Answers a resource request; an empty asset answers 404. Unknown or already answered
        ids, and requests whose client has gone, are ignored. */
    void respond (RequestId request, std::optional<Asset> asset);

    /** Queues a text message for one connection; ignored when it has closed. */
    void send (ConnectionId connection, std::string text);

    /** Tells the server that the owner is done with a message of this many bytes from this
        connection, so that it may read more; see Settings::maxPendingBytesPerConnection. */
    void messageHandled (ConnectionId connection, std::size_t messageBytes);

    /** Queues a text message for every open connection, in call order. */
    void broadcast (std::string text);

    LoopbackServer (const LoopbackServer&) = delete;
    LoopbackServer& operator= (const LoopbackServer&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Ovlo::web
