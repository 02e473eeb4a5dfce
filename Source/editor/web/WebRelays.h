#pragma once

#include "WebBrowserOptions.h"

namespace Ovlo::web
{

/** What every relay shares: its name on the page, the event id it talks on, and the bridge built
    from options that hold it, while there is one. */
class WebRelayEndpoint : public OptionsBuilder, private WebViewLifetimeListener
{
public:
    /** Sends a payload to the page's control of this name; nothing happens while no bridge is
        built from options that hold this relay. */
    void emitEvent (const juce::var& payload);

    WebBrowserOptions buildOptions (const WebBrowserOptions& initialOptions) override;

protected:
    /** `eventPrefix` and the name make the event id; the name is listed in the initialisation
        data under `listKey`. */
    WebRelayEndpoint (juce::StringRef name, const char* eventPrefix, const char* listKey);

    virtual void handleEvent (const juce::var& event) = 0;

private:
    void webViewConstructed (WebBridge* newBridge) override { bridge = newBridge; }
    void webViewDestructed (WebBridge*) override { bridge = nullptr; }

    const juce::String name;
    const juce::Identifier eventId;
    const char* const listKey;
    WebBridge* bridge = nullptr;
};

/** The native end of a slider on the page, found there by name (getSliderState (name) in the
    page library). Values travel in the parameter's real units.

    Pass it to WebBrowserOptions::withOptionsFrom, and keep it alive until the bridge built from
    those options is gone. Usually a WebSliderParameterAttachment ties it to a parameter.
*/
class WebSliderRelay : public WebRelayEndpoint
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** The page moved the slider; the new value is getValue(). */
        virtual void sliderValueChanged (WebSliderRelay*) = 0;
        virtual void sliderDragStarted (WebSliderRelay*) {}
        virtual void sliderDragEnded (WebSliderRelay*) {}

        /** The page wants the slider's properties and value (it just connected or created
            its slider state). */
        virtual void initialUpdateRequested (WebSliderRelay*) = 0;
    };

    explicit WebSliderRelay (juce::StringRef name);

    /** Stores the value and sends it to the page as a "valueChanged" event; listeners are not
        called. */
    void setValue (float newValue);

    /** The last value set here or by the page. */
    [[nodiscard]] float getValue() const noexcept { return value; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleEvent (const juce::var& event) override;

    float value = 0.0f;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebSliderRelay)
};

/** The native end of an on/off control on the page (getToggleState (name) in the page
    library); the state travels as a boolean. Lifetime rules as for WebSliderRelay. */
class WebToggleButtonRelay : public WebRelayEndpoint
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void toggleStateChanged (bool newState) = 0;
        virtual void initialUpdateRequested() = 0;
    };

    explicit WebToggleButtonRelay (juce::StringRef name);

    /** Sends the state to the page as a "valueChanged" event; listeners are not called. */
    void setToggleState (bool newState);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleEvent (const juce::var& event) override;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebToggleButtonRelay)
};

/** Remembers which host parameter the page reports under the mouse (the page library's
    ControlParameterIndexUpdater), for the editor's getControlParameterIndex. */
class WebControlParameterIndexReceiver : public OptionsBuilder
{
public:
    /** The last index the page reported, or -1 before the first report. */
    [[nodiscard]] int getControlParameterIndex() const noexcept { return controlParameterIndex; }

    WebBrowserOptions buildOptions (const WebBrowserOptions& initialOptions) override;

private:
    void handleEvent (const juce::var& event);

    int controlParameterIndex = -1;
};

} // namespace Ovlo::web
