/*
 * Builds the bridge options as immutable values. Each with... function copies *this, changes one
 * field and returns the copy, so calls chain and earlier values stay unchanged. Native functions
 * are unique by name. Event listeners, initialisation data and lifetime listeners accumulate,
 * duplicates included.
 */
#include "WebBrowserOptions.h"

namespace Ovlo::web
{

WebBrowserOptions WebBrowserOptions::withNativeIntegrationEnabled (bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegration = enabled;
    return copy;
}

WebBrowserOptions WebBrowserOptions::withNativeFunction (const juce::Identifier& name,
                                                         NativeFunction handler) const
{
    auto copy = *this;
    // Searches linearly by name. A replaced handler keeps its first position, so the page's
    // function list follows the order of first registration.
    auto existing = std::find_if (copy.nativeFunctions.begin(), copy.nativeFunctions.end(),
                                  [&name] (const auto& entry) { return entry.first == name; });

    if (existing != copy.nativeFunctions.end())
        existing->second = std::move (handler);
    else
        copy.nativeFunctions.emplace_back (name, std::move (handler));

    return copy;
}

WebBrowserOptions WebBrowserOptions::withEventListener (const juce::Identifier& eventId,
                                                        NativeEventListener listener) const
{
    auto copy = *this;
    // Nothing is deduplicated, so adding the same listener twice makes it run twice per event.
    copy.eventListeners.emplace_back (eventId, std::move (listener));
    return copy;
}

WebBrowserOptions WebBrowserOptions::withInitialisationData (juce::StringRef name,
                                                             const juce::var& value) const
{
    auto copy = *this;
    // Stored as a list of pairs rather than a map, so repeated names are kept in the order added.
    copy.initialisationData.emplace_back (juce::String (name), value);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withResourceProvider (ResourceProvider provider,
                                                           std::optional<juce::String> origin) const
{
    auto copy = *this;
    copy.resourceProvider = std::move (provider);

    if (origin.has_value())
        origin = origin->trimCharactersAtEnd ("/");

    copy.allowedOrigin = std::move (origin);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withRefusedMessageLogger (
    std::function<void (const juce::String& line)> logger) const
{
    auto copy = *this;
    copy.refusedMessageLogger = std::move (logger);
    return copy;
}

WebBrowserOptions
WebBrowserOptions::withWebViewLifetimeListener (WebViewLifetimeListener* listener) const
{
    auto copy = *this;
    // The pointer is stored, not owned. Adding the same listener twice makes it be told twice.
    copy.lifetimeListeners.push_back (listener);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withOptionsFrom (OptionsBuilder& builder) const
{
    return builder.buildOptions (*this);
}

} // namespace Ovlo::web
