// Private to LoopbackServer.cpp, the one translation unit that includes Boost: the server's
// shared state, which the HTTP and WebSocket sessions reach back into on the I/O thread.
#pragma once

#include "../LoopbackServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Ovlo::web::loopback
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

    /** The WebSocket sessions still alive, collected first: acting on one may close it, which
        edits the connection table. */
    std::vector<std::shared_ptr<WebSocketSession>> liveSessions() const;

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

} // namespace Ovlo::web::loopback
