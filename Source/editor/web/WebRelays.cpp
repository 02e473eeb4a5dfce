/*
 * Native ends of page controls. Each relay adds a listener for its own event id to the browser
 * options, lists its name in the initialisation data, and registers for web view lifetime, so
 * emitEvent reaches a bridge only while one exists. Incoming events are sorted by their
 * "eventType" and turned into listener calls; a value of the wrong type is dropped. The index
 * receiver only records the last parameter index it was sent.
 */
#include "WebRelays.h"

#include "WebBridge.h"

namespace Ovlo::web
{
namespace
{
// The payload shape both relays send: {"eventType": "valueChanged", "value": value}.
juce::var makeValueChangedEvent (const juce::var& value)
{
    auto event = juce::DynamicObject::Ptr (new juce::DynamicObject());
    event->setProperty ("eventType", "valueChanged");
    event->setProperty ("value", value);
    return juce::var (event.get());
}

bool isNumber (const juce::var& value)
{
    // Bools, strings and every other var type are not numbers here.
    return value.isInt() || value.isInt64() || value.isDouble();
}
} // namespace

//==============================================================================
WebRelayEndpoint::WebRelayEndpoint (juce::StringRef nameIn, const char* eventPrefix,
                                    const char* listKeyIn)
    : name (nameIn)
    , eventId (eventPrefix + name)
    , listKey (listKeyIn)
{
}

void WebRelayEndpoint::emitEvent (const juce::var& payload)
{
    // With no bridge the payload is dropped, not queued.
    if (bridge != nullptr)
        bridge->emitEventIfBrowserIsVisible (eventId, payload);
}

WebBrowserOptions WebRelayEndpoint::buildOptions (const WebBrowserOptions& initialOptions)
{
    // The listener captures this, so the relay must outlive the bridge built from these options.
    return initialOptions
        .withEventListener (eventId, [this] (juce::var event) { handleEvent (event); })
        .withInitialisationData (listKey, name)
        .withWebViewLifetimeListener (this);
}

//==============================================================================
WebSliderRelay::WebSliderRelay (juce::StringRef relayName)
    : WebRelayEndpoint (relayName, "__juce__slider", "__juce__sliders")
{
}

void WebSliderRelay::setValue (float newValue)
{
    // The value is stored before it is sent, so getValue matches what the page was told. Listeners
    // are not called, so a value that came from the parameter does not go back to it.
    value = newValue;
    emitEvent (makeValueChangedEvent (newValue));
}

void WebSliderRelay::handleEvent (const juce::var& event)
{
    // An event with no eventType gives an empty string and matches no branch, so it is ignored.
    const auto eventType = event["eventType"].toString();

    if (eventType == "valueChanged")
    {
        const auto& newValue = event["value"];

        // A value sent as text, such as "0.5", is dropped.
        if (! isNumber (newValue))
            return;

        // Going through double accepts int, int64 and double alike before narrowing to float.
        value = static_cast<float> (static_cast<double> (newValue));
        listeners.call ([this] (Listener& l) { l.sliderValueChanged (this); });
    }
    else if (eventType == "sliderDragStarted")
    {
        listeners.call ([this] (Listener& l) { l.sliderDragStarted (this); });
    }
    else if (eventType == "sliderDragEnded")
    {
        listeners.call ([this] (Listener& l) { l.sliderDragEnded (this); });
    }
    else if (eventType == "requestInitialUpdate")
    {
        listeners.call ([this] (Listener& l) { l.initialUpdateRequested (this); });
    }
}

//==============================================================================
WebToggleButtonRelay::WebToggleButtonRelay (juce::StringRef relayName)
    : WebRelayEndpoint (relayName, "__juce__toggle", "__juce__toggles")
{
}

void WebToggleButtonRelay::setToggleState (bool newState)
{
    emitEvent (makeValueChangedEvent (newState));
}

void WebToggleButtonRelay::handleEvent (const juce::var& event)
{
    const auto eventType = event["eventType"].toString();

    if (eventType == "valueChanged")
    {
        const auto& newState = event["value"];

        // Accepts true and false or any number; strings are dropped.
        if (! newState.isBool() && ! isNumber (newState))
            return;

        // Any non-zero number counts as on: 0 is false, while 2 and 0.2 are both true.
        const auto state = static_cast<bool> (newState);
        listeners.call ([state] (Listener& l) { l.toggleStateChanged (state); });
    }
    else if (eventType == "requestInitialUpdate")
    {
        listeners.call ([] (Listener& l) { l.initialUpdateRequested(); });
    }
}

//==============================================================================
WebBrowserOptions
WebControlParameterIndexReceiver::buildOptions (const WebBrowserOptions& initialOptions)
{
    // One fixed event id, shared by the whole page rather than set per relay.
    return initialOptions.withEventListener ("__juce__controlParameterIndexChanged",
                                             [this] (juce::var event) { handleEvent (event); });
}

void WebControlParameterIndexReceiver::handleEvent (const juce::var& event)
{
    // The page library reads the index from an HTML attribute, so it may arrive as text.
    if (isNumber (event))
    {
        // A double is truncated, so 3.7 is read as 3.
        controlParameterIndex = static_cast<int> (event);
    }
    else if (event.isString())
    {
        const auto text = event.toString().trim();

        // The text is kept only if it reads back unchanged: "12" and " 12 " give 12, while
        // "12abc", "007" and "abc" all fail the check and leave the index as it was.
        if (juce::String (text.getIntValue()) == text)
            controlParameterIndex = text.getIntValue();
    }
}

} // namespace Ovlo::web
