#pragma once

#include "WebBrowserOptions.h"

#include <memory>
#include <string>

namespace Ovlo::web
{

/** Connects a page to the plug-in as its options describe, through a loopback HTTP + WebSocket
    server that it owns (see LoopbackServer).

    The page and its files come from the options' resource provider under
    getResourceProviderRoot(). With native integration enabled, the root document also gets
    window.__JUCE__ (initialisation data, postMessage, backend) before its own scripts run, and
    the page reaches native functions, event listeners and relays over the WebSocket.

    Everything the page sends is handled on the message thread, in the order it was sent:
    resource requests, native function calls and events (see PageMessageHandler for what is
    refused); a page's messages are read only as fast as the message thread handles them.
    Answers and events go out in the order they are made. No call here waits for the network,
    so a slow or vanished page never holds up the message thread; a page that cannot keep up is
    disconnected, reconnects by itself and is then sent a fresh state of every relay.

    Create, use and destroy it on the message thread. Relays and other lifetime listeners named
    in the options must outlive it.
*/
class WebBridge
{
public:
    /** Starts serving at once, then tells the options' lifetime listeners. */
    explicit WebBridge (const WebBrowserOptions& options);

    /** Tells the lifetime listeners, then closes every connection. */
    ~WebBridge();

    /** False when the server could not start; getErrorMessage() then says why and nothing is
        served. */
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] juce::String getErrorMessage() const;

    /** "http://127.0.0.1:PORT/TOKEN/", different for every bridge; empty when not running. */
    [[nodiscard]] juce::String getResourceProviderRoot() const;

    /** Sends an event to every connected page: the JSON of {"eventId", "payload"}. Pages that
        are not connected at that moment never see it. Message thread only. */
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload);

    WebBridge (const WebBridge&) = delete;
    WebBridge& operator= (const WebBridge&) = delete;

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

} // namespace Ovlo::web
