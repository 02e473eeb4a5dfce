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

    web::WebSliderRelay morphRelay { "morphSlider" };
    web::WebSliderRelay gainScaleRelay { "gainScaleSlider" };
    web::WebSliderRelay qScaleRelay { "qScaleSlider" };
    web::WebSliderRelay driveScaleRelay { "driveScaleSlider" };
    web::WebSliderRelay inputGainRelay { "inputGainSlider" };
    web::WebSliderRelay outputGainRelay { "outputGainSlider" };
    web::WebSliderRelay mixRelay { "mixSlider" };
    web::WebSliderRelay oversamplingRelay { "oversamplingFactor" };
    web::WebSliderRelay highpassFreqRelay { "highpassFreqSlider" };
    web::WebSliderRelay lowpassFreqRelay { "lowpassFreqSlider" };
    web::WebSliderRelay highpassSlopeRelay { "highpassSlopeSlider" };
    web::WebSliderRelay lowpassSlopeRelay { "lowpassSlopeSlider" };
    web::WebToggleButtonRelay bypassRelay { "bypassToggle" };
    web::WebToggleButtonRelay deltaRelay { "deltaToggle" };
    web::WebToggleButtonRelay highpassEnabledRelay { "highpassEnabledToggle" };
    web::WebToggleButtonRelay lowpassEnabledRelay { "lowpassEnabledToggle" };
    web::WebSliderRelay scaleKeyRelay { "scaleKeySlider" };
    web::WebSliderRelay scaleTypeRelay { "scaleTypeSlider" };
    web::WebControlParameterIndexReceiver controlParameterIndexReceiver;

    std::unique_ptr<web::WebBridge> bridge;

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
