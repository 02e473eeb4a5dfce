// The only translation unit that includes Boost: the rest of the code sees LoopbackServer.h.
// The sessions live in loopback/, in headers private to this file.

#include "LoopbackServer.h"
#include "loopback/HttpSession.h"
#include "loopback/HttpText.h"
#include "loopback/ServerCore.h"
#include "loopback/WebSocketSession.h"

#include <system_error>

namespace Ovlo::web
{
namespace loopback
{
//==============================================================================
ServerCore::ServerCore (Settings settingsIn, Callbacks callbacksIn)
    : settings (std::move (settingsIn))
    , callbacks (std::move (callbacksIn))
    , ioc (std::make_unique<net::io_context> (1))
{
    // The token comes first. Without a secure random source the constructor stops here with error
    // set, running still false, and no socket opened.
    const auto newToken = makeToken();

    if (! newToken.has_value())
    {
        error = "The system's secure random generator is not available";
        return;
    }

    token = *newToken;

    beast::error_code ec;
    // Port 0 on the loopback address lets the system choose a free port, which is read back below
    // through local_endpoint.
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
    // The work guard keeps run() from returning while no handler is pending. The timer, the guard
    // and the first accept all exist before the thread starts.
    workGuard.emplace (net::make_work_guard (*ioc));
    doAccept();

    try
    {
        // If the thread cannot be created, error is set and running stays false even though an
        // accept is already queued. The destructor still tears everything down.
        ioThread = std::thread ([this] { ioc->run(); });
    }
    catch (const std::system_error& e)
    {
        error = std::string ("Cannot start the server's thread: ") + e.what();
        return;
    }

    // running is set only after every step succeeded, so the LoopbackServer functions do nothing
    // after any failure above.
    running = true;
}

// Releasing the guard and stopping the context lets run() return, so the join cannot hang. Only
// after the join are sessions touched from this thread.
ServerCore::~ServerCore()
{
    workGuard.reset();
    ioc->stop();

    if (ioThread.joinable())
        ioThread.join();

    // Everything that holds a socket goes before the I/O context; destroying the context then
    // releases the sessions still owned by its unfinished handlers.
    for (auto& session : liveSessions())
        session->abandon();

    pendingRequests.clear();
    acceptRetryTimer.reset();
    acceptor.reset();
    ioc.reset();
}

// Every completion except operation_aborted queues the next accept, directly or through the retry
// timer, so one accept stays outstanding until the acceptor closes or the context stops.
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

            // At the limit the oldest unauthenticated session is dropped to make room. The new
            // socket is closed only when none can be dropped, and accepting continues either way.
            if (openSessions >= settings.maxConnections && ! dropOldestUnauthenticated())
            {
                socket.close (ec);
            }
            else
            {
                // A failure to disable Nagle is ignored, because ec is not checked before the
                // session starts.
                socket.set_option (tcp::no_delay (true), ec);
                std::make_shared<HttpSession> (*this, std::move (socket))->start();
            }

            doAccept();
        });
}

// Entries are taken and erased in the map's key order. An entry whose session has already gone is
// simply discarded and the next is tried. The result is true after one live session has been
// dropped, and false once the map is empty.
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
    // The bytes are credited only to their own connection, and only if it is still in the table
    // and alive.
    if (const auto found = connections.find (connection); found != connections.end())
        if (auto session = found->second.lock())
            session->messageHandled (bytes);

    // Any page held back by the shared limit may go on now, not only this one.
    for (auto& session : liveSessions())
        session->resumeReadingIfAllowed();
}

void ServerCore::broadcast (std::shared_ptr<const std::string> message)
{
    for (auto& session : liveSessions())
        session->queue (message);
}

// Expired entries are skipped but not erased here. The returned shared_ptrs keep each session
// alive while the caller loops over them.
std::vector<std::shared_ptr<WebSocketSession>> ServerCore::liveSessions() const
{
    std::vector<std::shared_ptr<WebSocketSession>> sessions;

    for (const auto& entry : connections)
        if (auto session = entry.second.lock())
            sessions.push_back (std::move (session));

    return sessions;
}

} // namespace loopback

namespace net = loopback::net;

struct LoopbackServer::Impl : loopback::ServerCore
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

    // Work is posted to the I/O thread, so the maps are only used there. The raw Impl pointer
    // stays valid for any handler that runs, because the destructor stops and joins that thread
    // before Impl is destroyed.
    net::post (*impl->ioc,
               [server = impl.get(), request, asset = std::move (asset)]() mutable
               {
                   const auto found = server->pendingRequests.find (request);

                   if (found == server->pendingRequests.end())
                       return;

                   // The entry is removed before answering, so a second respond() with the same id
                   // finds nothing and is ignored.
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

                   // A session that has already ended leaves only an expired weak pointer, and the
                   // message is dropped.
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

    // Every session queues the same shared string, and posting keeps broadcasts in call order on
    // the single I/O thread.
    net::post (*impl->ioc, [server = impl.get(),
                            message = std::make_shared<const std::string> (std::move (text))]
               { server->broadcast (message); });
}

} // namespace Ovlo::web
