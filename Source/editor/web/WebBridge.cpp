/*
 * Connects the loopback server to the page handling and the options. Two helpers turn the options
 * into window.__JUCE__.initialisationData and put it, as JSON, into the bridge script the server
 * serves. Impl owns the server and the listeners for each event id. The server's callbacks arrive
 * on its I/O thread and are posted to the message thread. Each posted call holds only a weak_ptr
 * to Impl, so work queued after the bridge is gone does nothing. Page messages go through
 * PageMessageHandler, answers come back through makeAnswerSender, and each new connection makes
 * every relay resend its state.
 */
#include "WebBridge.h"

#include "BridgeScript.h"
#include "LoopbackServer.h"
#include "PageMessageHandler.h"
#include "WebJson.h"

#include <juce_events/juce_events.h>

#include <map>

namespace Ovlo::web
{
namespace
{
// The list keys every page library expects, and the event-id prefix of each kind of relay.
const std::pair<const char*, const char*> relayLists[] {
    { "__juce__sliders", "__juce__slider" },
    { "__juce__toggles", "__juce__toggle" },
    { "__juce__comboBoxes", "__juce__comboBox" },
};

/** The page's window.__JUCE__.initialisationData: the options' keys in the order first used,
    each holding the list of its values, plus the framework's own lists. */
juce::var makeInitialisationData (const WebBrowserOptions& options)
{
    auto data = juce::DynamicObject::Ptr (new juce::DynamicObject());

    // Creates the list the first time a key is used, so values added under the same key collect in
    // one list. For example, two sliders named in the options give one "__juce__sliders" list
    // holding both names.
    const auto append = [&data] (const juce::String& key, const juce::var& value)
    {
        if (! data->hasProperty (key))
            data->setProperty (key, juce::Array<juce::var>());

        data->getProperty (key).getArray()->add (value);
    };

    for (const auto& [key, value] : options.getInitialisationData())
        append (key, value);

    // Each relay list key is present even when no relay of that kind was registered, holding an
    // empty array.
    for (const auto& [listKey, prefix] : relayLists)
        if (! data->hasProperty (listKey))
            data->setProperty (listKey, juce::Array<juce::var>());

    // The loopback server is this project's Linux transport.
    append ("__juce__platform", "linux");

    // The functions list exists as an empty array when there are no native functions.
    if (! data->hasProperty ("__juce__functions"))
        data->setProperty ("__juce__functions", juce::Array<juce::var>());

    for (const auto& [name, handler] : options.getNativeFunctions())
        append ("__juce__functions", name.toString());

    // Several listeners may share one id, but the page gets each id once, in the order first
    // registered.
    juce::StringArray eventIds;

    for (const auto& [eventId, listener] : options.getEventListeners())
        eventIds.addIfNotAlreadyThere (eventId.toString());

    // setProperty replaces anything the options put under this key, so the list holds only
    // listener ids.
    data->setProperty ("__juce__registeredGlobalEventIds", juce::Array<juce::var>());

    for (const auto& eventId : eventIds)
        append ("__juce__registeredGlobalEventIds", eventId);

    return juce::var (data.get());
}

/** The script served at <root>__juce__/bridge.js, with the page's initialisation data. */
std::string makeBridgeScript (const juce::var& initialisationData)
{
    auto script = std::string (bridgeScriptTemplate);
    const auto at = script.find (bridgeScriptDataPlaceholder);
    jassert (at != std::string::npos); // the build checks that the script names it once

    // Only the first occurrence of the placeholder is replaced. writeString escapes U+2028 and
    // U+2029, so the JSON can sit inside script source.
    script.replace (at, bridgeScriptDataPlaceholder.size(), toJsonText (initialisationData));
    return script;
}
} // namespace

//==============================================================================
struct WebBridge::Impl
{
    explicit Impl (const WebBrowserOptions& optionsIn)
        : options (optionsIn)
        , messageHandler (optionsIn)
    {
        // Groups the listeners by id in the order they were added. dispatchEvent calls them in
        // that order.
        for (const auto& [eventId, listener] : options.getEventListeners())
            listeners[eventId.toString()].push_back (listener);

        // Each relay's event id is its kind's prefix followed by the name given in the
        // initialisation data. For example, "__juce__sliders" with "gain" gives
        // "__juce__slidergain".
        for (const auto& [key, value] : options.getInitialisationData())
            for (const auto& [listKey, prefix] : relayLists)
                if (key == listKey)
                    relayEventIds.addIfNotAlreadyThere (prefix + value.toString());
    }

    // Must be called once, with the shared_ptr that owns this Impl. weakSelf is what
    // makeAnswerSender captures later.
    void start (const std::weak_ptr<Impl>& self)
    {
        weakSelf = self;

        LoopbackServer::Settings settings;
        settings.nativeIntegration = options.getNativeIntegrationsEnabled();
        settings.bridgeScript = makeBridgeScript (makeInitialisationData (options));
        // An absent origin is passed as an empty string.
        settings.extraAllowedOrigin = options.getAllowedOrigin().value_or ("").toStdString();
        settings.maxMessageBytes = PageMessageHandler::maxMessageBytes;

        // The server calls these on its I/O thread; the work happens on the message thread,
        // and only while the bridge exists.
        LoopbackServer::Callbacks callbacks;

        callbacks.onResourceRequest = [self] (LoopbackServer::RequestId request, std::string path)
        {
            juce::MessageManager::callAsync (
                [self, request, path = std::move (path)]
                {
                    if (auto impl = self.lock())
                        impl->serveResource (request, path);
                });
        };

        callbacks.onConnectionOpened = [self] (LoopbackServer::ConnectionId)
        {
            juce::MessageManager::callAsync (
                [self]
                {
                    if (auto impl = self.lock())
                        impl->requestInitialUpdates();
                });
        };

        callbacks.onMessage = [self] (LoopbackServer::ConnectionId connection, std::string text)
        {
            juce::MessageManager::callAsync (
                [self, connection, text = std::move (text)]
                {
                    if (auto impl = self.lock())
                        impl->handleMessage (connection, text);
                });
        };

        // The server is created last. Its callbacks only post work to the message thread, and this
        // runs there, so none of that work runs before start returns.
        server = std::make_unique<LoopbackServer> (std::move (settings), std::move (callbacks));
    }

    void serveResource (LoopbackServer::RequestId request, const std::string& path)
    {
        if (server == nullptr)
            return;

        // The asset stays empty when there is no provider or the provider returns nothing. The
        // empty answer is still passed to respond, so the request gets an answer either way.
        std::optional<LoopbackServer::Asset> asset;

        if (const auto& provider = options.getResourceProvider())
        {
            if (auto resource = provider (juce::String::fromUTF8 (path.data(), (int) path.size())))
            {
                // The resource's bytes are copied into the body string with their exact size, so
                // NUL bytes are kept.
                const auto* bytes = reinterpret_cast<const char*> (resource->data.data());
                asset = LoopbackServer::Asset { std::string (bytes, resource->data.size()),
                                                resource->mimeType.toStdString() };
            }
        }

        if (server != nullptr)
            server->respond (request, std::move (asset));
    }

    // A page that (re)connects may have missed changes, and the page library asks only once
    // when a relay's state is created: resend every relay's properties and value.
    void requestInitialUpdates()
    {
        // One request object is built and sent to every relay.
        const auto request = makeObject ({ { "eventType", "requestInitialUpdate" } });

        for (const auto& eventId : relayEventIds)
            dispatchEvent (eventId, request);
    }

    void handleMessage (LoopbackServer::ConnectionId connection, const std::string& text)
    {
        messageHandler.handleMessage (text, makeAnswerSender (connection));

        // Only now may the server read more from this page: what a page can have waiting for
        // the message thread stays bounded.
        if (server != nullptr)
            server->messageHandled (connection, text.size());
    }

    // An id with no listeners is ignored.
    void dispatchEvent (const juce::String& eventId, const juce::var& payload)
    {
        const auto found = listeners.find (eventId);

        if (found == listeners.end())
            return;

        for (const auto& listener : found->second)
            listener (payload);
    }

    // A native function may complete on any thread. On the message thread the answer goes out at
    // once, so answers given during handleMessage are sent in order. Any other thread posts it.
    // Answers for a bridge that is gone are dropped.
    PageMessageHandler::AnswerSender makeAnswerSender (LoopbackServer::ConnectionId connection)
    {
        return [self = weakSelf, connection] (std::string text)
        {
            auto sendText = [self, connection, text = std::move (text)]() mutable
            {
                if (auto impl = self.lock(); impl != nullptr && impl->server != nullptr)
                    impl->server->send (connection, std::move (text));
            };

            if (juce::MessageManager::existsAndIsCurrentThread())
                sendText();
            else
                juce::MessageManager::callAsync (std::move (sendText));
        };
    }

    WebBrowserOptions options;
    PageMessageHandler messageHandler;
    std::map<juce::String, std::vector<WebBrowserOptions::NativeEventListener>> listeners;
    juce::StringArray relayEventIds;
    std::weak_ptr<Impl> weakSelf;
    std::unique_ptr<LoopbackServer> server;
};

//==============================================================================
WebBridge::WebBridge (const WebBrowserOptions& options)
    : impl (std::make_shared<Impl> (options))
{
    // The server starts before the lifetime listeners are told, so they can already read isRunning
    // and getResourceProviderRoot.
    JUCE_ASSERT_MESSAGE_THREAD
    impl->start (impl);

    for (auto* listener : options.getLifetimeListeners())
        listener->webViewConstructed (this);
}

WebBridge::~WebBridge()
{
    // Listeners are told while the server still exists, so they can still emit events.
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* listener : impl->options.getLifetimeListeners())
        listener->webViewDestructed (this);

    // Joins the I/O thread: nothing from the page reaches this bridge afterwards.
    impl->server.reset();
}

// Not running also covers a server that failed to start.
bool WebBridge::isRunning() const { return impl->server != nullptr && impl->server->isRunning(); }

juce::String WebBridge::getErrorMessage() const
{
    return impl->server != nullptr ? juce::String (impl->server->getError()) : juce::String();
}

juce::String WebBridge::getResourceProviderRoot() const
{
    return impl->server != nullptr ? juce::String (impl->server->getRootUrl()) : juce::String();
}

void WebBridge::emitEventIfBrowserIsVisible (const juce::Identifier& eventId,
                                             const juce::var& payload)
{
    // Dropped when integration is disabled or the server is not running. Otherwise every connected
    // page gets the same text.
    JUCE_ASSERT_MESSAGE_THREAD

    if (impl->server != nullptr && impl->server->isRunning()
        && impl->options.getNativeIntegrationsEnabled())
        impl->server->broadcast (toBridgeMessage (eventId.toString(), payload));
}

} // namespace Ovlo::web
