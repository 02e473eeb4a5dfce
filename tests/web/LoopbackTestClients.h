#pragma once

#include "editor/web/WebJson.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ovlo::web::test
{

/** Runs the JUCE message loop on the calling (message) thread until the condition holds or
    the deadline passes; returns the condition's last value. The deadline only keeps a broken
    build from hanging. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int deadlineMs = 10000);

/** Where a bridge serves: "http://127.0.0.1:PORT/TOKEN/" split into its parts. */
struct BridgeAddress
{
    explicit BridgeAddress (const juce::String& root);

    int port = 0;
    std::string token;
    std::string origin; // "http://127.0.0.1:PORT"
    std::string host;   // "127.0.0.1:PORT"
    std::string root;   // "/TOKEN/"
};

struct HttpReply
{
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    [[nodiscard]] bool hasHeader (const std::string& name) const
    {
        return headers.count (name) > 0;
    }
    [[nodiscard]] std::string header (const std::string& name) const;
};

/** Sends exactly these bytes to 127.0.0.1:port and reads the reply until the server closes,
    pumping the message loop meanwhile (the bridge answers resource requests there). */
HttpReply exchangeRaw (int port, const std::string& requestBytes);

/** Sends a WebSocket upgrade request as a browser would and returns the HTTP status of the
    answer (101 when accepted). */
int upgradeStatus (int port, const std::string& target, const std::optional<std::string>& origin,
                   const std::string& host);

/** A GET (or another method) with the right Host and "Connection: close". */
HttpReply request (const BridgeAddress& address, const std::string& target,
                   const std::string& method = "GET");

/** A WebSocket client on its own I/O thread, as a page would be. */
class WebSocketClient
{
public:
    /** Connects and runs the handshake; isAccepted() tells the outcome. A client made
        with startReading false reads nothing until startReading() is called, like a page that
        has stopped taking its messages. */
    WebSocketClient (int port, const std::string& target, std::optional<std::string> origin,
                     const std::string& host, bool startReading = true);

    /** The usual client: own origin, right Host, the bridge's WebSocket path. */
    explicit WebSocketClient (const BridgeAddress& address, bool startReading = true);

    ~WebSocketClient();

    /** True when the server accepted the upgrade. */
    [[nodiscard]] bool isAccepted() const;

    void startReading();
    void send (std::string text);

    /** Sends {"eventId": eventId, "payload": payload}. */
    void sendEvent (const juce::String& eventId, const juce::var& payload);

    /** Sends a native function call as the page library does. */
    void invoke (const juce::String& name, const juce::Array<juce::var>& params, int resultId);

    [[nodiscard]] std::size_t getMessageCount() const;

    /** Every message received so far as it came, in order of arrival. */
    [[nodiscard]] std::vector<std::string> getRawMessages() const;

    /** Drops every message received so far (each wait reads them all again). */
    void forgetMessages();

    /** Every message received so far, parsed, in order of arrival. */
    [[nodiscard]] std::vector<juce::var> getMessages() const;

    /** Pumps the message loop until a message matches; returns it (void when none came). */
    juce::var waitForMessage (const std::function<bool (const juce::var&)>& matches);

    /** Pumps until a completion for this result id arrives; returns its "result". */
    juce::var waitForResult (int resultId);

    /** Pumps until a completion for this result id arrives; returns its whole payload
        ({promiseId, result} or {promiseId, error}). */
    juce::var waitForCompletion (int resultId);

    /** Pumps until the server has closed the connection. */
    bool waitUntilClosed();
    [[nodiscard]] bool isClosed() const;

    /** The status code of the server's close frame, or 0 when the connection simply ended. */
    [[nodiscard]] int getCloseCode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** A plain TCP connection to the server that sends only what it is told to, as an idle or
    hostile client would. Closed on destruction. */
class RawConnection
{
public:
    explicit RawConnection (int port);
    ~RawConnection();

    [[nodiscard]] bool isConnected() const { return fd >= 0; }
    void send (const std::string& bytes);

    /** True once the server has closed the connection (or reset it); reads and drops anything
        it sent. Does not wait. */
    [[nodiscard]] bool isClosedByServer();

    RawConnection (const RawConnection&) = delete;
    RawConnection& operator= (const RawConnection&) = delete;

private:
    int fd = -1;
};

using web::makeObject;

} // namespace Ovlo::web::test
