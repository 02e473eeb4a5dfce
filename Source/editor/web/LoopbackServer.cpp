// The only translation unit that includes Boost: the rest of the code sees LoopbackServer.h.

#include "LoopbackServer.h"
#include "HexDigit.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>

namespace Ovlo::web
{
namespace
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr auto httpTimeout = 30s;
constexpr auto requestHeadTimeout = 5s;
constexpr auto handshakeTimeout = 10s;
constexpr auto lingerTimeout = 2s;
constexpr auto webSocketIdleTimeout = 60s;
constexpr std::size_t maxHeaderBytes = 16 * 1024;
constexpr std::size_t keptReadBufferBytes = 64 * 1024;
constexpr std::string_view reservedPrefix = "__juce__/";
constexpr std::string_view bridgeScriptPath = "__juce__/bridge.js";
constexpr std::string_view webSocketPath = "__juce__/ws";
constexpr std::string_view bridgeScriptTag = "<script src=\"__juce__/bridge.js\"></script>";

std::optional<std::string> makeToken()
{
    std::array<unsigned char, 16> bytes {};
    std::size_t filled = 0;

    while (filled < bytes.size())
    {
        const auto got = ::getrandom (bytes.data() + filled, bytes.size() - filled, 0);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        filled += static_cast<std::size_t> (got);
    }

    if (filled < bytes.size())
    {
        std::ifstream urandom ("/dev/urandom", std::ios::binary);

        if (! urandom.read (reinterpret_cast<char*> (bytes.data()),
                            static_cast<std::streamsize> (bytes.size())))
            return std::nullopt;
    }

    static constexpr char digits[] = "0123456789abcdef";
    std::string token;

    for (auto byte : bytes)
    {
        token += digits[byte >> 4];
        token += digits[byte & 0x0f];
    }

    return token;
}

// Sockets must not leak into processes forked later (the web view's helper, for example).
void setCloseOnExec (int fd)
{
    if (const auto flags = ::fcntl (fd, F_GETFD); flags >= 0)
        ::fcntl (fd, F_SETFD, flags | FD_CLOEXEC);
}

bool equalInConstantTime (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;

    unsigned char difference = 0;

    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char> (a[i] ^ b[i]);

    return difference == 0;
}

/** False for anything that could step outside the root once some layer decodes or normalises
    it: "." and ".." segments, backslashes, control characters, malformed escapes and escaped
    dots, slashes, backslashes or NULs. */
bool isSafeRelativePath (std::string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (path[i]);

        if (c < 0x20 || c == 0x7f || c == '\\')
            return false;

        if (c == '%')
        {
            if (i + 2 >= path.size())
                return false;

            const auto high = hexDigitValue (path[i + 1]);
            const auto low = hexDigitValue (path[i + 2]);

            if (high < 0 || low < 0)
                return false;

            const auto decoded = static_cast<char> (high * 16 + low);

            if (decoded == '.' || decoded == '/' || decoded == '\\' || decoded == '\0')
                return false;
        }
    }

    std::size_t start = 0;

    while (start <= path.size())
    {
        const auto end = std::min (path.find ('/', start), path.size());
        const auto segment = path.substr (start, end - start);

        if (segment == "." || segment == "..")
            return false;

        start = end + 1;
    }

    return true;
}

std::string toLowerAscii (std::string_view text)
{
    std::string lower (text);

    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

    return lower;
}

/** Puts the bridge script tag right after the document's <head> start tag, so it runs before
    anything else in the page; without a <head> the tag goes after <html> or the doctype, where
    the HTML parser opens the head for it. */
std::string insertBridgeScript (std::string html)
{
    const auto lower = toLowerAscii (html);

    const auto endOfStartTag = [&lower] (std::string_view name) -> std::size_t
    {
        for (auto pos = lower.find (name); pos != std::string::npos;
             pos = lower.find (name, pos + 1))
        {
            const auto after = pos + name.size();

            if (after >= lower.size())
                break;

            const auto next = lower[after];

            if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r'
                || next == '\f' || next == '/')
            {
                const auto close = lower.find ('>', after);
                return close == std::string::npos ? std::string::npos : close + 1;
            }
        }

        return std::string::npos;
    };

    for (auto name :
         { std::string_view ("<head"), std::string_view ("<html"), std::string_view ("<!doctype") })
    {
        if (const auto at = endOfStartTag (name); at != std::string::npos)
        {
            html.insert (at, bridgeScriptTag);
            return html;
        }
    }

    const auto afterByteOrderMark = html.rfind ("\xef\xbb\xbf", 0) == 0 ? std::size_t { 3 } : 0;
    html.insert (afterByteOrderMark, bridgeScriptTag);
    return html;
}

std::string contentTypeFor (const std::string& mimeType)
{
    if (mimeType.empty())
        return "application/octet-stream";

    const auto lower = toLowerAscii (mimeType);

    if (lower.find ("charset") == std::string::npos
        && (lower.rfind ("text/", 0) == 0 || lower == "application/json"))
        return mimeType + "; charset=utf-8";

    return mimeType;
}

bool isHtml (const std::string& mimeType)
{
    return toLowerAscii (mimeType).rfind ("text/html", 0) == 0;
}

class HttpSession;
class WebSocketSession;

using ConnectionId = LoopbackServer::ConnectionId;
using RequestId = LoopbackServer::RequestId;
using Settings = LoopbackServer::Settings;
using Callbacks = LoopbackServer::Callbacks;

//==============================================================================
struct ServerCore
{
    ServerCore (Settings, Callbacks);
    ~ServerCore();

    void doAccept();
    void broadcast (std::shared_ptr<const std::string> message);
    void messageHandled (ConnectionId connection, std::size_t bytes);

    /** Closes the connection that has waited longest without showing the token; false when
        every open connection has shown it. */
    bool dropOldestUnauthenticated();

    /** What a message costs while it waits for the owner: its text and its bookkeeping. */
    static std::size_t pendingCost (std::size_t messageBytes) { return messageBytes + 256; }

    bool mayReadMore (std::size_t connectionPendingBytes) const
    {
        return connectionPendingBytes < settings.maxPendingBytesPerConnection
               && pendingBytes < settings.maxPendingBytes;
    }

    Settings settings;
    Callbacks callbacks;

    bool running = false;
    std::string error;
    int port = 0;
    std::string token;
    std::string hostHeader;
    std::string origin;
    std::string rootUrl;
    std::string contentSecurityPolicy;

    std::unique_ptr<net::io_context> ioc;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> workGuard;
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::steady_timer> acceptRetryTimer;
    std::thread ioThread;

    // Touched only on the I/O thread (and by the destructor after it has joined).
    std::unordered_map<ConnectionId, std::weak_ptr<WebSocketSession>> connections;
    std::unordered_map<RequestId, std::shared_ptr<HttpSession>> pendingRequests;
    std::map<std::uint64_t, std::weak_ptr<HttpSession>> unauthenticated; // oldest first
    std::size_t openSessions = 0;
    std::size_t pendingBytes = 0; // messages handed to the owner and not yet handled
    std::uint64_t nextId = 1;
};

//==============================================================================
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession>
{
public:
    WebSocketSession (ServerCore& serverIn, tcp::socket&& socket)
        : server (serverIn)
        , ws (std::move (socket))
        , id (serverIn.nextId++)
    {
        ++server.openSessions;
    }

    ~WebSocketSession() { --server.openSessions; }

    void start (const http::request<http::empty_body>& upgradeRequest)
    {
        // The WebSocket layer runs its own handshake and idle timers.
        beast::get_lowest_layer (ws).expires_never();

        websocket::stream_base::timeout timeouts;
        timeouts.handshake_timeout = handshakeTimeout;
        timeouts.idle_timeout = webSocketIdleTimeout;
        timeouts.keep_alive_pings = true;
        ws.set_option (timeouts);
        ws.read_message_max (server.settings.maxMessageBytes);

        // Registered before the handshake answer goes out, so that every event emitted after
        // the page sees its connection open reaches it; writing waits for the handshake.
        server.connections[id] = weak_from_this();

        ws.async_accept (upgradeRequest, beast::bind_front_handler (&WebSocketSession::onAccept,
                                                                    shared_from_this()));
    }

    void queue (const std::shared_ptr<const std::string>& message)
    {
        if (finished)
            return;

        if (queuedBytes + message->size() > server.settings.maxQueuedBytesPerConnection)
        {
            // Dropping single messages would leave the page silently out of step; closing
            // makes it reconnect and ask for a fresh initial state.
            finish();
            return;
        }

        outbox.push_back (message);
        queuedBytes += message->size();

        if (accepted && outbox.size() == 1)
            writeNext();
    }

private:
    void onAccept (beast::error_code ec)
    {
        if (ec)
        {
            finish();
            return;
        }

        accepted = true;

        if (server.callbacks.onConnectionOpened)
            server.callbacks.onConnectionOpened (id);

        if (! outbox.empty())
            writeNext();

        readNext();
    }

    void readNext()
    {
        ws.async_read (readBuffer,
                       beast::bind_front_handler (&WebSocketSession::onRead, shared_from_this()));
    }

    void onRead (beast::error_code ec, std::size_t)
    {
        if (ec)
        {
            finish();
            return;
        }

        if (ws.got_text() && server.callbacks.onMessage)
        {
            const auto cost = ServerCore::pendingCost (readBuffer.size());
            pendingBytes += cost;
            server.pendingBytes += cost;
            server.callbacks.onMessage (id, beast::buffers_to_string (readBuffer.data()));
        }

        readBuffer.consume (readBuffer.size());

        if (readBuffer.capacity() > keptReadBufferBytes)
            readBuffer.shrink_to_fit();

        // Back-pressure: while too much from this page (or from all pages) waits for the owner,
        // nothing more is read and the page's sends back up in its own socket.
        if (server.mayReadMore (pendingBytes))
        {
            readNext();
        }
        else
        {
            // No read is pending now, so nothing else would keep this session alive.
            pausedSelf = shared_from_this();
        }
    }

public:
    /** The owner has handled a message of this size. */
    void messageHandled (std::size_t messageBytes)
    {
        const auto cost = std::min (ServerCore::pendingCost (messageBytes), pendingBytes);
        pendingBytes -= cost;
        server.pendingBytes -= std::min (cost, server.pendingBytes);
    }

    /** Lets go of the session if it only holds itself (the server is going away). */
    void abandon() { const auto self = std::move (pausedSelf); }

    void resumeReadingIfAllowed()
    {
        if (pausedSelf != nullptr && ! finished && server.mayReadMore (pendingBytes))
        {
            const auto self = std::move (pausedSelf);
            readNext();
        }
    }

private:
    void writeNext()
    {
        ws.text (true);
        ws.async_write (net::buffer (*outbox.front()),
                        beast::bind_front_handler (&WebSocketSession::onWrite, shared_from_this()));
    }

    void onWrite (beast::error_code ec, std::size_t)
    {
        if (ec || finished)
        {
            finish();
            return;
        }

        queuedBytes -= outbox.front()->size();
        outbox.pop_front();

        if (! outbox.empty())
            writeNext();
    }

    void finish()
    {
        if (finished)
            return;

        const auto self = std::move (pausedSelf);
        finished = true;
        server.connections.erase (id);

        // Messages still on their way to the owner no longer hold up other pages.
        server.pendingBytes -= std::min (pendingBytes, server.pendingBytes);
        pendingBytes = 0;

        // Aborts whatever is still pending, so the session is released promptly. The outbox
        // stays: a write in progress still refers to its front message.
        beast::error_code ignored;
        beast::get_lowest_layer (ws).socket().close (ignored);
    }

    ServerCore& server;
    websocket::stream<beast::tcp_stream> ws;
    const ConnectionId id;
    beast::flat_buffer readBuffer;
    std::deque<std::shared_ptr<const std::string>> outbox;
    std::size_t queuedBytes = 0;
    std::size_t pendingBytes = 0;
    bool accepted = false;
    bool finished = false;
    std::shared_ptr<WebSocketSession> pausedSelf; // set while reading waits for the owner
};

//==============================================================================
class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession (ServerCore& serverIn, tcp::socket&& socket)
        : server (serverIn)
        , stream (std::move (socket))
        , acceptOrder (serverIn.nextId++)
    {
        ++server.openSessions;
    }

    ~HttpSession()
    {
        server.unauthenticated.erase (acceptOrder);
        releaseSlot();
    }

    void start()
    {
        server.unauthenticated[acceptOrder] = weak_from_this();
        readHeader();
    }

    /** Closes a connection that has not shown the token yet, to make room for a new one. */
    void drop()
    {
        server.unauthenticated.erase (acceptOrder);
        releaseSlot();
        beast::error_code ignored;
        stream.socket().close (ignored);
    }

    void answer (std::optional<LoopbackServer::Asset> asset)
    {
        if (! asset.has_value())
        {
            sendStatus (http::status::not_found, false);
            return;
        }

        const auto html = isHtml (asset->mimeType);
        auto body = std::move (asset->body);

        if (html && servingRootDocument && server.settings.nativeIntegration)
            body = insertBridgeScript (std::move (body));

        http::response<http::string_body> response { http::status::ok, 11 };
        response.set (http::field::content_type, contentTypeFor (asset->mimeType));

        if (html)
            response.set ("Content-Security-Policy", server.contentSecurityPolicy);

        response.body() = std::move (body);
        send (std::move (response), false);
    }

private:
    void readHeader()
    {
        headRequest = false;
        keepAlive = false;
        parser.emplace();
        parser->header_limit (maxHeaderBytes);

        // A client that has connected must say what it wants at once: an idle or trickling
        // connection would otherwise hold a place in the connection table.
        stream.expires_after (requestHeadTimeout);
        http::async_read_header (
            stream, readBuffer, *parser,
            beast::bind_front_handler (&HttpSession::onHeader, shared_from_this()));
    }

    void onHeader (beast::error_code ec, std::size_t)
    {
        if (ec == http::error::header_limit)
        {
            sendStatus (http::status::request_header_fields_too_large, true);
            return;
        }

        if (ec == http::error::end_of_stream || ec == beast::error::timeout
            || ec == net::error::operation_aborted || ec == net::error::connection_reset)
        {
            shutdown();
            return;
        }

        if (ec)
        {
            sendStatus (http::status::bad_request, true);
            return;
        }

        const auto& request = parser->get();
        headRequest = request.method() == http::verb::head;
        keepAlive = request.keep_alive();

        // Only the exact Host of the root is served: this is what defeats DNS rebinding.
        if (request.count (http::field::host) != 1
            || request[http::field::host] != server.hostHeader)
        {
            sendStatus (http::status::misdirected_request, true);
            return;
        }

        const auto target = request.target();
        const auto relative = pathUnderRoot ({ target.data(), target.size() });

        if (! relative.has_value())
        {
            sendStatus (http::status::not_found, true);
            return;
        }

        // The client knows the token: it is the page (or a tool the user gave the root to).
        server.unauthenticated.erase (acceptOrder);

        if (request.method() != http::verb::get && ! headRequest)
        {
            http::response<http::string_body> response { http::status::method_not_allowed, 11 };
            response.set (http::field::allow, "GET, HEAD");
            response.set (http::field::content_type, "text/plain; charset=utf-8");
            response.body() = "Method Not Allowed";
            send (std::move (response), true);
            return;
        }

        if (! parser->is_done())
        {
            sendStatus (http::status::payload_too_large, true);
            return;
        }

        if (! isSafeRelativePath (*relative))
        {
            sendStatus (http::status::bad_request, true);
            return;
        }

        if (relative->rfind (reservedPrefix, 0) == 0)
            serveReserved (*relative);
        else
            askOwner (*relative);
    }

    /** The request path below the root with query and fragment removed, or nothing when the
        target lies outside the root. */
    std::optional<std::string> pathUnderRoot (std::string_view target) const
    {
        const auto tokenLength = server.token.size();

        if (target.size() < tokenLength + 2 || target[0] != '/' || target[tokenLength + 1] != '/')
            return std::nullopt;

        if (! equalInConstantTime (target.substr (1, tokenLength), server.token))
            return std::nullopt;

        auto rest = target.substr (tokenLength + 2);
        rest = rest.substr (0, rest.find_first_of ("?#"));
        return std::string (rest);
    }

    void serveReserved (const std::string& relative)
    {
        if (! server.settings.nativeIntegration)
        {
            sendStatus (http::status::not_found, false);
            return;
        }

        if (relative == bridgeScriptPath)
        {
            http::response<http::string_body> response { http::status::ok, 11 };
            response.set (http::field::content_type, "text/javascript; charset=utf-8");
            response.body() = server.settings.bridgeScript;
            send (std::move (response), false);
            return;
        }

        if (relative != webSocketPath)
        {
            sendStatus (http::status::not_found, false);
            return;
        }

        const auto& request = parser->get();

        if (! websocket::is_upgrade (request))
        {
            http::response<http::string_body> response { http::status::upgrade_required, 11 };
            response.set (http::field::upgrade, "websocket");
            response.set (http::field::content_type, "text/plain; charset=utf-8");
            response.body() = "Upgrade Required";
            send (std::move (response), true);
            return;
        }

        // Browsers always send Origin on a WebSocket handshake; a page of any other origin
        // (another local server, a web site) must not reach the bridge.
        const auto originHeader = request.find (http::field::origin);
        const auto originAllowed =
            originHeader != request.end()
            && (originHeader->value() == server.origin
                || (! server.settings.extraAllowedOrigin.empty()
                    && originHeader->value() == server.settings.extraAllowedOrigin));

        if (! originAllowed)
        {
            sendStatus (http::status::forbidden, true);
            return;
        }

        auto upgradeRequest = parser->release();
        std::make_shared<WebSocketSession> (server, stream.release_socket())
            ->start (upgradeRequest);
    }

    void askOwner (const std::string& relative)
    {
        servingRootDocument = relative.empty() || relative == "index.html";

        if (! server.callbacks.onResourceRequest)
        {
            sendStatus (http::status::not_found, false);
            return;
        }

        const auto requestId = server.nextId++;
        server.pendingRequests[requestId] = shared_from_this();
        server.callbacks.onResourceRequest (requestId, "/" + relative);
    }

    void sendStatus (http::status status, bool closeAfter)
    {
        http::response<http::string_body> response { status, 11 };
        response.set (http::field::content_type, "text/plain; charset=utf-8");
        response.body() = std::string (http::obsolete_reason (status));
        send (std::move (response), closeAfter);
    }

    void send (http::response<http::string_body> response, bool closeAfter)
    {
        closeAfter = closeAfter || ! keepAlive;

        response.keep_alive (! closeAfter);
        response.set (http::field::cache_control, "no-store");
        response.set ("X-Content-Type-Options", "nosniff");
        response.set ("Referrer-Policy", "no-referrer");

        if (headRequest)
        {
            const auto size = response.body().size();
            response.body().clear();
            response.content_length (size);
        }
        else
        {
            response.prepare_payload();
        }

        auto shared = std::make_shared<http::response<http::string_body>> (std::move (response));
        stream.expires_after (httpTimeout);
        http::async_write (
            stream, *shared,
            [self = shared_from_this(), shared, closeAfter] (beast::error_code ec, std::size_t)
            {
                if (ec || closeAfter)
                    self->shutdown();
                else
                    self->readHeader();
            });
    }

    /** Ends the connection after the reply. Whatever the client still sends (the rest of a
        refused request, say) is read and dropped for a moment, since closing a socket with
        unread data resets it and could destroy the reply before the client reads it. */
    void shutdown()
    {
        beast::error_code ignored;
        stream.socket().shutdown (tcp::socket::shutdown_send, ignored);
        stream.expires_after (lingerTimeout);
        discardUntilClosed();
    }

    void discardUntilClosed()
    {
        stream.async_read_some (net::buffer (discardBuffer),
                                [self = shared_from_this()] (beast::error_code ec, std::size_t)
                                {
                                    if (! ec)
                                        self->discardUntilClosed();
                                });
    }

    void releaseSlot()
    {
        if (holdsSlot)
        {
            holdsSlot = false;
            --server.openSessions;
        }
    }

    ServerCore& server;
    beast::tcp_stream stream;
    const std::uint64_t acceptOrder;
    bool holdsSlot = true;
    beast::flat_buffer readBuffer;
    std::optional<http::request_parser<http::empty_body>> parser;
    bool headRequest = false;
    bool keepAlive = false;
    bool servingRootDocument = false;
    std::array<char, 4096> discardBuffer {};
};

//==============================================================================
ServerCore::ServerCore (Settings settingsIn, Callbacks callbacksIn)
    : settings (std::move (settingsIn))
    , callbacks (std::move (callbacksIn))
    , ioc (std::make_unique<net::io_context> (1))
{
    const auto newToken = makeToken();

    if (! newToken.has_value())
    {
        error = "The system's secure random generator is not available";
        return;
    }

    token = *newToken;

    beast::error_code ec;
    const tcp::endpoint endpoint { net::ip::address_v4::loopback(), 0 };
    acceptor.emplace (*ioc);
    acceptor->open (endpoint.protocol(), ec);

    if (! ec)
    {
        setCloseOnExec (acceptor->native_handle());
        acceptor->bind (endpoint, ec);
    }

    if (! ec)
        acceptor->listen (net::socket_base::max_listen_connections, ec);

    if (! ec)
        port = acceptor->local_endpoint (ec).port();

    if (ec)
    {
        error = "Cannot listen on 127.0.0.1: " + ec.message();
        return;
    }

    hostHeader = "127.0.0.1:" + std::to_string (port);
    origin = "http://" + hostHeader;
    rootUrl = origin + "/" + token + "/";
    contentSecurityPolicy = "default-src 'self'; script-src 'self'; "
                            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                            "font-src 'self' data:; media-src 'self' blob:; "
                            "connect-src 'self' ws://"
                            + hostHeader
                            + "; object-src 'none'; base-uri 'self'; form-action 'none'; "
                              "frame-ancestors 'none'";

    acceptRetryTimer.emplace (*ioc);
    workGuard.emplace (net::make_work_guard (*ioc));
    doAccept();

    try
    {
        ioThread = std::thread ([this] { ioc->run(); });
    }
    catch (const std::system_error& e)
    {
        error = std::string ("Cannot start the server's thread: ") + e.what();
        return;
    }

    running = true;
}

ServerCore::~ServerCore()
{
    workGuard.reset();
    ioc->stop();

    if (ioThread.joinable())
        ioThread.join();

    // Everything that holds a socket goes before the I/O context; destroying the context then
    // releases the sessions still owned by its unfinished handlers.
    std::vector<std::shared_ptr<WebSocketSession>> sessions;

    for (auto& entry : connections)
        if (auto session = entry.second.lock())
            sessions.push_back (std::move (session));

    for (auto& session : sessions)
        session->abandon();

    sessions.clear();
    pendingRequests.clear();
    acceptRetryTimer.reset();
    acceptor.reset();
    ioc.reset();
}

void ServerCore::doAccept()
{
    acceptor->async_accept (
        [this] (beast::error_code ec, tcp::socket socket)
        {
            if (ec == net::error::operation_aborted)
                return;

            if (ec)
            {
                // Out of descriptors, for example: try again shortly instead of spinning.
                acceptRetryTimer->expires_after (100ms);
                acceptRetryTimer->async_wait (
                    [this] (beast::error_code timerError)
                    {
                        if (! timerError)
                            doAccept();
                    });
                return;
            }

            setCloseOnExec (socket.native_handle());

            if (openSessions >= settings.maxConnections && ! dropOldestUnauthenticated())
            {
                socket.close (ec);
            }
            else
            {
                socket.set_option (tcp::no_delay (true), ec);
                std::make_shared<HttpSession> (*this, std::move (socket))->start();
            }

            doAccept();
        });
}

bool ServerCore::dropOldestUnauthenticated()
{
    while (! unauthenticated.empty())
    {
        auto session = unauthenticated.begin()->second.lock();
        unauthenticated.erase (unauthenticated.begin());

        if (session != nullptr)
        {
            session->drop();
            return true;
        }
    }

    return false;
}

void ServerCore::messageHandled (ConnectionId connection, std::size_t bytes)
{
    if (const auto found = connections.find (connection); found != connections.end())
        if (auto session = found->second.lock())
            session->messageHandled (bytes);

    // Any page held back by the shared limit may go on now, not only this one.
    std::vector<std::shared_ptr<WebSocketSession>> sessions;

    for (auto& entry : connections)
        if (auto session = entry.second.lock())
            sessions.push_back (std::move (session));

    for (auto& session : sessions)
        session->resumeReadingIfAllowed();
}

void ServerCore::broadcast (std::shared_ptr<const std::string> message)
{
    // Queueing may close a connection, which edits the map: collect first.
    std::vector<std::shared_ptr<WebSocketSession>> sessions;

    for (auto& entry : connections)
        if (auto session = entry.second.lock())
            sessions.push_back (std::move (session));

    for (auto& session : sessions)
        session->queue (message);
}

} // namespace

struct LoopbackServer::Impl : ServerCore
{
    using ServerCore::ServerCore;
};

//==============================================================================
LoopbackServer::LoopbackServer (Settings settings, Callbacks callbacks)
    : impl (std::make_unique<Impl> (std::move (settings), std::move (callbacks)))
{
}

LoopbackServer::~LoopbackServer() = default;

bool LoopbackServer::isRunning() const noexcept { return impl->running; }
const std::string& LoopbackServer::getError() const noexcept { return impl->error; }
const std::string& LoopbackServer::getRootUrl() const noexcept { return impl->rootUrl; }

void LoopbackServer::respond (RequestId request, std::optional<Asset> asset)
{
    if (! impl->running)
        return;

    net::post (*impl->ioc,
               [server = impl.get(), request, asset = std::move (asset)]() mutable
               {
                   const auto found = server->pendingRequests.find (request);

                   if (found == server->pendingRequests.end())
                       return;

                   auto session = std::move (found->second);
                   server->pendingRequests.erase (found);
                   session->answer (std::move (asset));
               });
}

void LoopbackServer::send (ConnectionId connection, std::string text)
{
    if (! impl->running)
        return;

    net::post (*impl->ioc,
               [server = impl.get(), connection,
                message = std::make_shared<const std::string> (std::move (text))]
               {
                   const auto found = server->connections.find (connection);

                   if (found == server->connections.end())
                       return;

                   if (auto session = found->second.lock())
                       session->queue (message);
               });
}

void LoopbackServer::messageHandled (ConnectionId connection, std::size_t bytes)
{
    if (! impl->running)
        return;

    net::post (*impl->ioc, [server = impl.get(), connection, bytes]
               { server->messageHandled (connection, bytes); });
}

void LoopbackServer::broadcast (std::string text)
{
    if (! impl->running)
        return;

    net::post (*impl->ioc, [server = impl.get(),
                            message = std::make_shared<const std::string> (std::move (text))]
               { server->broadcast (message); });
}

} // namespace Ovlo::web
