#pragma once

#include "editor/EventFeed.h"
#include "editor/ResourceProvider.h"
#include "editor/web/WebBridge.h"
#include "editor/web/WebParameterAttachments.h"
#include "editor/web/WebRelays.h"

#include <memory>
#include <vector>

namespace Ovlo
{
class OvloAudioProcessor;

/** The address of a local front-end development server; the web view may navigate to it and
    its origin may open the page's connection. */
extern const juce::String localDevServerAddress;

/** The name of the page's relay for a host parameter: the id and "Toggle" for an on/off
    parameter, the id and "Slider" for the others, except "oversamplingFactor", which keeps its
    id. */
juce::String relayNameFor (const juce::RangedAudioParameter& parameter);

/** The host parameters as the page reads them from the initialisation value "parameters":
    describeParameters' entries, each with the name of its relay as "relay". */
juce::var describeParametersForPage (const juce::AudioProcessor& processor);

/** Everything of the editor except its window: the relays bound to the processor's parameters
    (each change from the page is an undo step in the processor's history), the page bridge
    with its loopback server, and the event feed. The plug-in editor shows its page in a web
    view; a headless host (ovlo-ui) serves it to a browser.

    While it exists the processor computes its spectra. Message thread only; the processor
    must outlive it. */
class EditorBridge
{
public:
    /** Builds the relays, starts the bridge and binds the relays to the parameters. */
    explicit EditorBridge (OvloAudioProcessor& processor);
    ~EditorBridge();

    /** False when the loopback server could not start; getErrorMessage() says why. */
    [[nodiscard]] bool isRunning() const { return bridge->isRunning(); }
    [[nodiscard]] juce::String getErrorMessage() const { return bridge->getErrorMessage(); }

    /** "http://127.0.0.1:PORT/TOKEN/", or empty when not running. */
    [[nodiscard]] juce::String getResourceProviderRoot() const
    {
        return bridge->getResourceProviderRoot();
    }

    /** The host parameter index the page last reported under the mouse, -1 before any. */
    [[nodiscard]] int getControlParameterIndex() const noexcept
    {
        return controlParameterIndexReceiver.getControlParameterIndex();
    }

    /** One tick of the event feed, sent to every connected page. */
    void sendEventFeed();

    EditorBridge (const EditorBridge&) = delete;
    EditorBridge& operator= (const EditorBridge&) = delete;

private:
    OvloAudioProcessor& processor;

    // One relay per host parameter, named by relayNameFor; built before the bridge, which
    // must not outlive them.
    std::vector<std::unique_ptr<web::WebSliderRelay>> sliderRelays;
    std::vector<std::unique_ptr<web::WebToggleButtonRelay>> toggleRelays;
    web::WebControlParameterIndexReceiver controlParameterIndexReceiver;

    std::unique_ptr<web::WebBridge> bridge;

    web::WebSliderRelay& morphRelay();

    /** A page that opens asks for its relays' values; it is sent the EQ points on the next tick
        too, so that its curve shows at once rather than after the next change. */
    struct PageOpeningListener final : web::WebSliderRelay::Listener
    {
        explicit PageOpeningListener (OvloAudioProcessor& p)
            : processor (p)
        {
        }
        void sliderValueChanged (web::WebSliderRelay*) override {}
        void initialUpdateRequested (web::WebSliderRelay*) override;
        OvloAudioProcessor& processor;
    };
    PageOpeningListener pageOpeningListener { processor };

    std::vector<std::unique_ptr<web::WebSliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<web::WebToggleButtonParameterAttachment>> toggleAttachments;

    EventFeed eventFeed;
};

} // namespace Ovlo
