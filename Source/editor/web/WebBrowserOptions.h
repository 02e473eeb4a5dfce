#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Ovlo::web
{

class WebBridge;
class WebBrowserOptions;

/** A file of the page: its bytes and MIME type (an empty MIME type is served as
    application/octet-stream). */
struct Resource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};

/** Told when a bridge built from options that name it starts and stops; relays use it to reach
    the bridge that carries their events. */
class WebViewLifetimeListener
{
public:
    virtual ~WebViewLifetimeListener() = default;

    /** Called at the end of the bridge's constructor, on the message thread. */
    virtual void webViewConstructed (WebBridge*) = 0;

    /** Called at the start of the bridge's destructor, on the message thread. */
    virtual void webViewDestructed (WebBridge*) = 0;
};

/** Something that adds its own options, such as a relay; see WebBrowserOptions::withOptionsFrom. */
class OptionsBuilder
{
public:
    virtual ~OptionsBuilder() = default;

    /** Returns initialOptions with this object's own additions. */
    virtual WebBrowserOptions buildOptions (const WebBrowserOptions& initialOptions) = 0;
};

/** Everything a bridge needs to know about its page, as an immutable value: every with...
    function returns a modified copy and leaves the original as it was.
*/
class WebBrowserOptions
{
public:
    using Resource = web::Resource;
    using NativeFunctionCompletion = std::function<void (juce::var)>;
    using NativeFunction =
        std::function<void (const juce::Array<juce::var>&, NativeFunctionCompletion)>;
    using NativeEventListener = std::function<void (juce::var)>;
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String&)>;

    /** With integration disabled (the default) the page gets no window.__JUCE__, and native
        functions, events and relays do not reach it; the resource provider still serves it. */
    [[nodiscard]] WebBrowserOptions withNativeIntegrationEnabled (bool enabled = true) const;

    /** Makes a function the page can call by name. The handler runs on the message thread and
        must call the completion exactly once; later calls are ignored. Registering a name again
        replaces the earlier handler. */
    [[nodiscard]] WebBrowserOptions withNativeFunction (const juce::Identifier& name,
                                                        NativeFunction handler) const;

    /** Calls the listener on the message thread for every event the page emits under eventId,
        with the event's payload. Several listeners may share one id; they run in the order
        they were added. */
    [[nodiscard]] WebBrowserOptions withEventListener (const juce::Identifier& eventId,
                                                       NativeEventListener listener) const;

    /** Adds a value under a key of window.__JUCE__.initialisationData. Each key holds the list
        of every value added under it, in the order added. */
    [[nodiscard]] WebBrowserOptions withInitialisationData (juce::StringRef name,
                                                            const juce::var& value) const;

    /** Serves the page and its files. The provider gets "/" for the root and "/" followed by
        the path below the root otherwise, runs on the message thread, and returns nothing for
        "not found". allowedOrigin (scheme://host:port, a trailing "/" is ignored) may also
        open the page's WebSocket, for a front-end development server. */
    [[nodiscard]] WebBrowserOptions
    withResourceProvider (ResourceProvider provider,
                          std::optional<juce::String> allowedOrigin = std::nullopt) const;

    /** Told, on the message thread, of every message from the page that is refused (invalid
        JSON, too deep, a NUL character, not a bridge message), with a line that says why.
        Without one the lines go to juce::Logger. */
    [[nodiscard]] WebBrowserOptions
    withRefusedMessageLogger (std::function<void (const juce::String& line)> logger) const;

    /** The listener must outlive every bridge built from these options. */
    [[nodiscard]] WebBrowserOptions
    withWebViewLifetimeListener (WebViewLifetimeListener* listener) const;

    /** Returns builder.buildOptions (*this). The builder must outlive every bridge built from
        the result. */
    [[nodiscard]] WebBrowserOptions withOptionsFrom (OptionsBuilder& builder) const;

    [[nodiscard]] bool getNativeIntegrationsEnabled() const noexcept { return nativeIntegration; }

    [[nodiscard]] const std::vector<std::pair<juce::Identifier, NativeFunction>>&
    getNativeFunctions() const noexcept
    {
        return nativeFunctions;
    }

    [[nodiscard]] const std::vector<std::pair<juce::Identifier, NativeEventListener>>&
    getEventListeners() const noexcept
    {
        return eventListeners;
    }

    [[nodiscard]] const std::vector<std::pair<juce::String, juce::var>>&
    getInitialisationData() const noexcept
    {
        return initialisationData;
    }

    [[nodiscard]] const ResourceProvider& getResourceProvider() const noexcept
    {
        return resourceProvider;
    }

    [[nodiscard]] const std::optional<juce::String>& getAllowedOrigin() const noexcept
    {
        return allowedOrigin;
    }

    [[nodiscard]] const std::function<void (const juce::String&)>&
    getRefusedMessageLogger() const noexcept
    {
        return refusedMessageLogger;
    }

    [[nodiscard]] const std::vector<WebViewLifetimeListener*>& getLifetimeListeners() const noexcept
    {
        return lifetimeListeners;
    }

private:
    bool nativeIntegration = false;
    std::vector<std::pair<juce::Identifier, NativeFunction>> nativeFunctions;
    std::vector<std::pair<juce::Identifier, NativeEventListener>> eventListeners;
    std::vector<std::pair<juce::String, juce::var>> initialisationData;
    ResourceProvider resourceProvider;
    std::optional<juce::String> allowedOrigin;
    std::function<void (const juce::String&)> refusedMessageLogger;
    std::vector<WebViewLifetimeListener*> lifetimeListeners;
};

} // namespace Ovlo::web
