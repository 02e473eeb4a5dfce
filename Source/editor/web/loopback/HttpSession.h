// Private to LoopbackServer.cpp: one HTTP connection, until it ends or becomes a WebSocket.
#pragma once

#include "HttpText.h"
#include "ServerCore.h"
#include "WebSocketSession.h"

namespace Ovlo::web::loopback
{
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
            sendStatus (http::status::method_not_allowed, true,
                        { http::field::allow, "GET, HEAD" });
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
            sendStatus (http::status::upgrade_required, true,
                        { http::field::upgrade, "websocket" });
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

    /** A plain-text answer that is the status's reason, with one more header field if given. */
    void sendStatus (http::status status, bool closeAfter,
                     std::pair<std::optional<http::field>, beast::string_view> extraField = {})
    {
        http::response<http::string_body> response { status, 11 };

        if (extraField.first.has_value())
            response.set (*extraField.first, extraField.second);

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

} // namespace Ovlo::web::loopback
