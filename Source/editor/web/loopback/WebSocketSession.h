// Private to LoopbackServer.cpp: one page's WebSocket connection.
#pragma once

#include "ServerCore.h"

#include <deque>

namespace Ovlo::web::loopback
{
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

} // namespace Ovlo::web::loopback
