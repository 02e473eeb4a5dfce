// Raw HTTP and WebSocket clients for the bridge tests; the only test file that includes Boost.

#include "LoopbackTestClients.h"

#include <juce_events/juce_events.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (what runDispatchLoopUntil repeats when modal loops
// are compiled in, which they are not here).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Ovlo::web::test
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Handles this thread's JUCE messages one at a time, sleeping 1 ms whenever the queue is empty,
// until the condition holds. Messages posted to this thread can therefore run while a test waits.
// Past the deadline it returns one final check of the condition rather than false.
bool pumpMessagesUntil (const std::function<bool()>& condition, int deadlineMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

//==============================================================================
BridgeAddress::BridgeAddress (const juce::String& rootUrl)
{
    const auto afterScheme = rootUrl.fromFirstOccurrenceOf ("http://127.0.0.1:", false, false);
    port = afterScheme.upToFirstOccurrenceOf ("/", false, false).getIntValue();
    token = afterScheme.fromFirstOccurrenceOf ("/", false, false)
                .trimCharactersAtEnd ("/")
                .toStdString();
    host = "127.0.0.1:" + std::to_string (port);
    origin = "http://" + host;
    root = "/" + token + "/";
}

std::string HttpReply::header (const std::string& name) const
{
    // Gives an empty string for an absent header; names must be lower case, because parseReply
    // stores them that way.
    const auto found = headers.find (name);
    return found == headers.end() ? std::string() : found->second;
}

namespace
{
/** True once the header is in and, unless the connection was upgraded, as much body as its
    Content-Length announces (replies without one end when the server closes). */
bool isCompleteReply (const std::string& reply)
{
    const auto headerEnd = reply.find ("\r\n\r\n");

    if (headerEnd == std::string::npos)
        return false;

    // A 101 upgrade carries no body, so it is complete at the end of the header.
    if (reply.rfind ("HTTP/1.1 101", 0) == 0)
        return true;

    const auto header = juce::String (reply.substr (0, headerEnd)).toLowerCase();
    // Searching with the leading CRLF matches only a header line, never the status line.
    const auto lengthAt = header.indexOf ("\r\ncontent-length:");

    if (lengthAt < 0)
        return false;

    // 17 is the length of "\r\ncontent-length:", two line-end bytes plus fifteen. The body is what
    // follows the header and its four terminating bytes: a header ending at offset 100 in a
    // 150-byte reply leaves 46 body bytes.
    const auto length = header.substring (lengthAt + 17).getLargeIntValue();
    return (juce::int64) (reply.size() - headerEnd - 4) >= length;
}

// Runs on a worker thread and blocks. It answers an empty string when the socket cannot be made or
// the connection fails, and otherwise whatever arrived before completion, close, error or timeout.
std::string exchangeBlocking (int port, std::string bytes)
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return {};

    // The 10-second timeouts bound every send and recv, so a silent server ends the exchange
    // instead of hanging it.
    timeval timeout { 10, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    std::string reply;

    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
    {
        // The loop resends the unsent remainder whenever the socket takes only part of the
        // request.
        for (std::size_t sent = 0; sent < bytes.size();)
        {
            // MSG_NOSIGNAL makes a write to a closed peer fail with an error rather than raise
            // SIGPIPE.
            const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                break;

            sent += static_cast<std::size_t> (n);
        }

        char buffer[4096];

        while (! isCompleteReply (reply))
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
                break;

            reply.append (buffer, static_cast<std::size_t> (n));
        }
    }

    ::close (fd);
    return reply;
}

HttpReply parseReply (const std::string& text)
{
    HttpReply reply;
    const auto headerEnd = text.find ("\r\n\r\n");

    // Anything that is not an HTTP/1.x reply with a full header yields a default-constructed
    // HttpReply.
    if (text.rfind ("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return reply;

    // The status code starts after "HTTP/1.1 ", which is nine characters.
    reply.status = std::atoi (text.c_str() + 9);
    reply.body = text.substr (headerEnd + 4);

    // Skips the status line, so the loop sees only header lines.
    auto lineStart = text.find ("\r\n") + 2;

    while (lineStart < headerEnd)
    {
        const auto lineEnd = text.find ("\r\n", lineStart);
        const auto line = juce::String (text.substr (lineStart, lineEnd - lineStart));
        // Names are trimmed and lower-cased, and a repeated header keeps the last value.
        reply.headers
            [line.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase().toStdString()] =
            line.fromFirstOccurrenceOf (":", false, false).trim().toStdString();
        lineStart = lineEnd + 2;
    }

    return reply;
}
} // namespace

HttpReply exchangeRaw (int port, const std::string& requestBytes)
{
    // The blocking exchange runs on another thread while this thread pumps its messages for up to
    // 20 seconds, so a server that answers through the message loop can still answer. If the pump
    // gives up, get() still waits for the exchange, which the socket timeouts bound.
    auto reply = std::async (std::launch::async, exchangeBlocking, port, requestBytes);
    pumpMessagesUntil (
        [&reply] { return reply.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
        20000);
    return parseReply (reply.get());
}

int upgradeStatus (int port, const std::string& target, const std::optional<std::string>& origin,
                   const std::string& host)
{
    // The handshake is written by hand, so a test can send it with or without Origin and with any
    // Host. Only the status is returned, and it is 0 when no reply could be parsed.
    return exchangeRaw (port,
                        "GET " + target + " HTTP/1.1\r\nHost: " + host
                            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "Sec-WebSocket-Version: 13\r\n"
                            + (origin.has_value() ? "Origin: " + *origin + "\r\n" : std::string())
                            + "\r\n")
        .status;
}

HttpReply request (const BridgeAddress& address, const std::string& target,
                   const std::string& method)
{
    // Connection: close lets a reply without Content-Length end when the server closes.
    return exchangeRaw (address.port, method + " " + target + " HTTP/1.1\r\nHost: " + address.host
                                          + "\r\nConnection: close\r\n\r\n");
}

//==============================================================================
struct WebSocketClient::Impl
{
    // Connects and does the handshake synchronously on the calling thread. A TCP failure leaves
    // both accepted and closed false, while a handshake failure sets closed. The io thread starts
    // only after success, and the work guard keeps run() from returning while no operation is
    // pending.
    void connect (int port, const std::string& target, const std::optional<std::string>& origin,
                  const std::string& host)
    {
        beast::error_code ec;
        ws.next_layer().connect (
            { net::ip::address_v4::loopback(), static_cast<unsigned short> (port) }, ec);

        if (ec)
            return;

        ws.set_option (websocket::stream_base::decorator (
            [origin] (websocket::request_type& upgrade)
            {
                if (origin.has_value())
                    upgrade.set (http::field::origin, *origin);
            }));
        // Allows incoming messages of up to 64 MiB.
        ws.read_message_max (64 * 1024 * 1024);

        ws.handshake (host, target, ec);

        if (ec)
        {
            closed = true;
            return;
        }

        accepted = true;

        workGuard.emplace (net::make_work_guard (ioc));
        thread = std::thread ([this] { ioc.run(); });
    }

    // The guard is dropped and the context stopped, then the thread is joined, before the members
    // that handlers capture through this are destroyed.
    ~Impl()
    {
        workGuard.reset();
        ioc.stop();

        if (thread.joinable())
            thread.join();
    }

    // Keeps exactly one read pending and chains the next from each completion. On any error it
    // records the close reason's code and marks the client closed.
    void readNext()
    {
        ws.async_read (readBuffer,
                       [this] (beast::error_code ec, std::size_t)
                       {
                           if (ec)
                           {
                               closeCode = static_cast<int> (ws.reason().code);
                               closed = true;
                               return;
                           }

                           {
                               // The test thread reads messages, so the io thread appends under
                               // the lock.
                               const std::scoped_lock lock (messagesLock);
                               messages.push_back (beast::buffers_to_string (readBuffer.data()));
                           }

                           // Clearing the buffer keeps the next message from being appended to
                           // this one.
                           readBuffer.consume (readBuffer.size());
                           readNext();
                       });
    }

    // Runs only on the io thread and writes the front of the outbox. Its completion pops that
    // entry and starts the next, and the chain stops after an error.
    void writeNext()
    {
        ws.text (true);
        ws.async_write (net::buffer (*outbox.front()),
                        [this] (beast::error_code ec, std::size_t)
                        {
                            outbox.pop_front();

                            if (! ec && ! outbox.empty())
                                writeNext();
                        });
    }

    net::io_context ioc;
    websocket::stream<tcp::socket> ws { ioc };
    // Engaged only after a successful handshake; reset first in the destructor.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> workGuard;
    std::thread thread;
    bool accepted = false;
    beast::flat_buffer readBuffer;
    // Touched only inside handlers posted to the io thread, so it needs no lock; the shared
    // pointers keep each text alive until its write completes.
    std::deque<std::shared_ptr<const std::string>> outbox;

    mutable std::mutex messagesLock;
    std::vector<std::string> messages;
    // Atomic because the io thread sets them while the test thread reads them.
    std::atomic<bool> closed { false };
    std::atomic<int> closeCode { 0 };
};

WebSocketClient::WebSocketClient (int port, const std::string& target,
                                  std::optional<std::string> origin, const std::string& host,
                                  bool reading)
    : impl (std::make_unique<Impl>())
{
    // With reading false a test can connect first and start reading later through startReading.
    impl->connect (port, target, origin, host);

    if (reading)
        startReading();
}

// Targets the bridge's WebSocket path under the token root, presenting the page's own origin and
// host.
WebSocketClient::WebSocketClient (const BridgeAddress& address, bool reading)
    : WebSocketClient (address.port, address.root + "__juce__/ws", address.origin, address.host,
                       reading)
{
}

WebSocketClient::~WebSocketClient() = default;

bool WebSocketClient::isAccepted() const { return impl->accepted; }

void WebSocketClient::startReading()
{
    // Without an accepted connection no thread runs the context, so nothing is posted.
    if (impl->accepted)
        net::post (impl->ioc, [this] { impl->readNext(); });
}

void WebSocketClient::send (std::string text)
{
    // The text is handed to the io thread. Writing starts only when the outbox was empty, because
    // otherwise a write is in flight and its completion continues the chain.
    net::post (impl->ioc,
               [this, message = std::make_shared<const std::string> (std::move (text))]
               {
                   impl->outbox.push_back (message);

                   if (impl->outbox.size() == 1)
                       impl->writeNext();
               });
}

void WebSocketClient::sendEvent (const juce::String& eventId, const juce::var& payload)
{
    // Sends one JSON object holding eventId and payload as a single text frame.
    send (
        juce::JSON::toString (makeObject ({ { "eventId", eventId }, { "payload", payload } }), true)
            .toStdString());
}

void WebSocketClient::invoke (const juce::String& name, const juce::Array<juce::var>& params,
                              int resultId)
{
    // The answer arrives as a __juce__complete event whose promiseId equals resultId; see
    // waitForCompletion.
    sendEvent ("__juce__invoke",
               makeObject ({ { "name", name }, { "params", params }, { "resultId", resultId } }));
}

std::size_t WebSocketClient::getMessageCount() const
{
    const std::scoped_lock lock (impl->messagesLock);
    return impl->messages.size();
}

std::vector<std::string> WebSocketClient::getRawMessages() const
{
    const std::scoped_lock lock (impl->messagesLock);
    return impl->messages;
}

void WebSocketClient::forgetMessages()
{
    const std::scoped_lock lock (impl->messagesLock);
    impl->messages.clear();
}

std::vector<juce::var> WebSocketClient::getMessages() const
{
    std::vector<std::string> texts;

    {
        const std::scoped_lock lock (impl->messagesLock);
        // Copies under the lock and parses outside it, so the io thread is held up only briefly.
        texts = impl->messages;
    }

    std::vector<juce::var> parsed;

    for (const auto& text : texts)
        parsed.push_back (
            juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size())));

    return parsed;
}

// Rescans every stored message on each pump step and returns the first match in arrival order.
// Nothing is removed, so a later wait can match the same message again; when the wait runs out, it
// returns a void var.
juce::var WebSocketClient::waitForMessage (const std::function<bool (const juce::var&)>& matches)
{
    juce::var found;
    pumpMessagesUntil (
        [&]
        {
            for (const auto& message : getMessages())
            {
                if (matches (message))
                {
                    found = message;
                    return true;
                }
            }

            return false;
        });
    return found;
}

juce::var WebSocketClient::waitForResult (int resultId)
{
    return waitForCompletion (resultId)["result"];
}

// waitForResult takes the "result" field of this payload.
juce::var WebSocketClient::waitForCompletion (int resultId)
{
    const auto message = waitForMessage (
        [resultId] (const juce::var& m)
        {
            return m["eventId"] == juce::var ("__juce__complete")
                   && m["payload"]["promiseId"] == juce::var (resultId);
        });

    return message["payload"];
}

bool WebSocketClient::waitUntilClosed()
{
    // Answers whether the closing was seen before the pump's deadline.
    return pumpMessagesUntil ([this] { return isClosed(); });
}

bool WebSocketClient::isClosed() const { return impl->closed; }
int WebSocketClient::getCloseCode() const { return impl->closeCode; }

//==============================================================================
RawConnection::RawConnection (int port)
{
    // fd stays -1 when the socket or the connection fails, so send does nothing and
    // isClosedByServer reports closed.
    fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

RawConnection::~RawConnection()
{
    if (fd >= 0)
        ::close (fd);
}

void RawConnection::send (const std::string& bytes)
{
    // Makes one non-blocking attempt and does not retry whatever the socket does not take at once.
    if (fd >= 0)
        ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Drains and discards any waiting bytes without blocking. A zero read means the server closed,
// EAGAIN or EWOULDBLOCK means the connection is open with nothing waiting, and any other error
// counts as closed.
bool RawConnection::isClosedByServer()
{
    if (fd < 0)
        return true;

    char buffer[4096];

    for (;;)
    {
        const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (n > 0)
            continue;

        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

} // namespace Ovlo::web::test
