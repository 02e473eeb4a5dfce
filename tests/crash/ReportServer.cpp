#include "crash/ReportServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Ovlo::test
{
namespace
{
// The cast through unsigned char keeps bytes above 127 from reaching std::tolower as negative
// values; header names and the Expect value are compared through this.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// Strips spaces and tabs at both ends, so "  json " gives "json"; an empty or all-blank string
// gives an empty string.
std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// Loops because send may write fewer bytes than asked, and gives up on the first error or
// zero-byte send. MSG_NOSIGNAL makes a closed peer return an error rather than raise SIGPIPE in
// the test process.
bool sendAll (int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size())
    {
        const auto n = ::send (fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

// Reason phrase for the status line; codes not listed get the placeholder "Status".
const char* reasonFor (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}
} // namespace

// Names compare without case, so "content-type" and "Content-Type" count together; tests use this
// to check that a header came exactly once.
int ReportServer::Request::countHeaders (const std::string& name) const
{
    return (int) std::count_if (headers.begin(), headers.end(),
                                [&] (const auto& header)
                                { return lowerCase (header.first) == lowerCase (name); });
}

// Gives the first matching header in received order; later duplicates are not seen.
std::optional<std::string> ReportServer::Request::header (const std::string& name) const
{
    for (const auto& [headerName, value] : headers)
        if (lowerCase (headerName) == lowerCase (name))
            return value;

    return std::nullopt;
}

// Port 0 lets the system choose a free port, which getsockname reads back for getAddress. A
// failure of socket, bind or listen throws before the accept thread exists.
ReportServer::ReportServer (int answerStatus)
    : status (answerStatus)
{
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;

    if (listener < 0 || ::bind (listener, (sockaddr*) &address, sizeof (address)) != 0
        || ::listen (listener, 64) != 0)
        throw std::runtime_error ("the report server could not listen");

    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*) &address, &length);
    port = ntohs (address.sin_port);

    // Started last, so acceptConnections only ever sees a listening socket with the port already
    // known.
    acceptThread = std::thread ([this] { acceptConnections(); });
}

ReportServer::~ReportServer()
{
    // Order matters: stopping ends the accept loop, and lifting the hold wakes serve calls blocked
    // in their wait, so every thread below can be joined.
    stopping = true;
    holdAnswers (false);
    // Joined before the list is taken, so no connection thread can be added after the swap.
    acceptThread.join();

    // Swapped out under the lock and joined without it, because each serve thread still needs the
    // lock to record its request.
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> guard (lock);
        threads.swap (connectionThreads);
    }
    for (auto& thread : threads)
        thread.join();

    ::close (listener);
}

juce::String ReportServer::getAddress() const { return "http://127.0.0.1:" + juce::String (port); }

void ReportServer::setStatus (int newStatus)
{
    const std::lock_guard<std::mutex> guard (lock);
    status = newStatus;
}

void ReportServer::setAnswer (const std::string& contentType, const std::string& body)
{
    const std::lock_guard<std::mutex> guard (lock);
    answerType = contentType;
    answerBody = body;
}

void ReportServer::holdAnswers (bool hold)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        held = hold;
    }
    // Releasing a hold lets every waiting serve call answer with the status and body in effect at
    // that moment.
    changed.notify_all();
}

std::vector<ReportServer::Request> ReportServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

size_t ReportServer::getRequestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests.size();
}

bool ReportServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // Returns false if the timeout passes first; serve notifies after each recorded request, and
    // the predicate covers spurious wakeups.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                             [&] { return requests.size() >= count; });
}

void ReportServer::acceptConnections()
{
    while (! stopping)
    {
        pollfd waiting { listener, POLLIN, 0 };
        // A 20 ms poll lets the loop notice stopping within that time instead of blocking in
        // accept.
        if (::poll (&waiting, 1, 20) <= 0)
            continue;

        const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;

        ++connectionCount;

        // A 10 s receive timeout makes a silent client's recv fail, so its thread ends and the
        // destructor's join can finish.
        timeval timeout { 10, 0 };
        ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

        // Threads are added under the lock because the destructor swaps this list out under the
        // same lock.
        const std::lock_guard<std::mutex> guard (lock);
        connectionThreads.emplace_back ([this, connection] { serve (connection); });
    }
}

void ReportServer::serve (int connection)
{
    std::string received;
    char buffer[8192];

    const auto readMore = [&]
    {
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return false;
        received.append (buffer, (size_t) n);
        return true;
    };

    auto headerEnd = std::string::npos;
    // If the peer closes or times out before the blank line, the connection is closed and no
    // request is recorded.
    while ((headerEnd = received.find ("\r\n\r\n")) == std::string::npos)
        if (! readMore())
        {
            ::close (connection);
            return;
        }

    Request request;
    const auto head = received.substr (0, headerEnd);
    size_t lineStart = 0;
    for (auto lineNumber = 0;; ++lineNumber)
    {
        const auto lineEnd = head.find ("\r\n", lineStart);
        const auto line = head.substr (
            lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        if (lineNumber == 0)
        {
            const auto firstSpace = line.find (' ');
            const auto secondSpace = line.find (' ', firstSpace + 1);
            request.method = line.substr (0, firstSpace);
            request.target = line.substr (firstSpace + 1, secondSpace - firstSpace - 1);
            request.version = line.substr (secondSpace + 1);
        }
        else if (const auto colon = line.find (':'); colon != std::string::npos)
        {
            request.headers.emplace_back (line.substr (0, colon), trim (line.substr (colon + 1)));
        }

        if (lineEnd == std::string::npos)
            break;
        lineStart = lineEnd + 2;
    }

    // Sends the interim answer before reading the body, since a client that asked for it may wait
    // for it before sending the body.
    if (lowerCase (request.header ("expect").value_or ("")) == "100-continue")
        sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n");

    // A missing Content-Length reads as "0", so no body is awaited.
    const auto length = (size_t) std::stoul (request.header ("content-length").value_or ("0"));
    // Bytes after the head's four-byte terminator count toward the body; if the peer stops early,
    // the body is whatever arrived.
    while (received.size() - (headerEnd + 4) < length)
        if (! readMore())
            break;

    // substr takes at most length bytes, so bytes read past the body are dropped.
    request.body = received.substr (headerEnd + 4, length);

    int answer;
    std::string type, body;
    {
        std::unique_lock<std::mutex> guard (lock);
        // Recorded and announced before the hold wait, so waitForRequests sees held requests; the
        // answer is copied after the wait, so changes made during a hold apply.
        requests.push_back (request);
        changed.notify_all();
        changed.wait (guard, [this] { return ! held || stopping; });
        answer = status;
        type = answerType;
        body = answerBody;
    }

    sendAll (connection, "HTTP/1.1 " + std::to_string (answer) + " " + reasonFor (answer)
                             + "\r\nContent-Type: " + type
                             + "\r\nContent-Length: " + std::to_string (body.size())
                             + "\r\nConnection: close\r\n\r\n" + body);
    ::shutdown (connection, SHUT_WR);
    // After the half-close, drains until the peer closes or the receive timeout ends it, and only
    // then closes.
    while (::recv (connection, buffer, sizeof (buffer), 0) > 0)
    {
    }
    ::close (connection);
}

} // namespace Ovlo::test
