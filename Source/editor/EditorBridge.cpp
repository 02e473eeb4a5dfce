#include "editor/EditorBridge.h"

#include "editor/NativeFunctions.h"
#include "processor/PluginProcessor.h"

namespace Ovlo
{
const juce::String localDevServerAddress { "http://127.0.0.1:4200/" };

namespace
{
/** Scheme, host and port of an address, without its path. */
juce::String originOf (const juce::URL& url)
{
    auto origin = url.getScheme() + "://" + url.getDomain();

    if (url.getPort() > 0)
        origin << ":" << url.getPort();

    return origin;
}

/** The page's options: initialisation data ("pluginVersion", "companyName", "companyWebsite",
    "manualUrl", "isDebug", all strings), refused page messages logged in the processor's log,
    the eighteen relays and the control-parameter-index receiver, every native function of the
    edition, and the resource provider, which the development server's origin may also use. The
    relays and the receiver must outlive every bridge built from the result. */
web::WebBrowserOptions createWebBrowserOptions (
    OvloAudioProcessor& processor, web::WebSliderRelay& morphRelay,
    web::WebSliderRelay& gainScaleRelay, web::WebSliderRelay& qScaleRelay,
    web::WebSliderRelay& driveScaleRelay, web::WebSliderRelay& inputGainRelay,
    web::WebSliderRelay& outputGainRelay, web::WebSliderRelay& mixRelay,
    web::WebSliderRelay& oversamplingRelay, web::WebSliderRelay& highpassFreqRelay,
    web::WebSliderRelay& lowpassFreqRelay, web::WebSliderRelay& highpassSlopeRelay,
    web::WebSliderRelay& lowpassSlopeRelay, web::WebToggleButtonRelay& bypassRelay,
    web::WebToggleButtonRelay& deltaRelay, web::WebToggleButtonRelay& highpassEnabledRelay,
    web::WebToggleButtonRelay& lowpassEnabledRelay, web::WebSliderRelay& scaleKeyRelay,
    web::WebSliderRelay& scaleTypeRelay,
    web::WebControlParameterIndexReceiver& controlParameterIndexReceiver,
    web::WebBrowserOptions::ResourceProvider resourceProvider)
{
    // The web view on Linux has no back-end or data-folder settings to make.
    auto options = web::WebBrowserOptions()
                       .withNativeIntegrationEnabled()
                       .withInitialisationData ("pluginVersion", OVLO_VERSION_STRING)
                       .withInitialisationData ("companyName", "Vellicor Studios")
                       .withInitialisationData ("companyWebsite", OVLO_COMPANY_WEBSITE)
                       .withInitialisationData ("manualUrl", OVLO_MANUAL_URL)
                       .withInitialisationData ("isDebug", "false")
                       .withRefusedMessageLogger ([&processor] (const juce::String& line)
                                                  { processor.backendLog (line); });

    for (auto* relay :
         { &morphRelay, &gainScaleRelay, &qScaleRelay, &driveScaleRelay, &inputGainRelay,
           &outputGainRelay, &mixRelay, &oversamplingRelay, &highpassFreqRelay, &lowpassFreqRelay,
           &highpassSlopeRelay, &lowpassSlopeRelay })
        options = options.withOptionsFrom (*relay);

    for (auto* relay : { &bypassRelay, &deltaRelay, &highpassEnabledRelay, &lowpassEnabledRelay })
        options = options.withOptionsFrom (*relay);

    options = options.withOptionsFrom (scaleKeyRelay)
                  .withOptionsFrom (scaleTypeRelay)
                  .withOptionsFrom (controlParameterIndexReceiver);

    return withNativeFunctions (options, processor)
        .withResourceProvider (std::move (resourceProvider),
                               originOf (juce::URL (localDevServerAddress)));
}
} // namespace

//==============================================================================
EditorBridge::EditorBridge (OvloAudioProcessor& processorToUse)
    : processor (processorToUse)
    , eventFeed (processorToUse)
{
    bridge = std::make_unique<web::WebBridge> (createWebBrowserOptions (
        processor, morphRelay, gainScaleRelay, qScaleRelay, driveScaleRelay, inputGainRelay,
        outputGainRelay, mixRelay, oversamplingRelay, highpassFreqRelay, lowpassFreqRelay,
        highpassSlopeRelay, lowpassSlopeRelay, bypassRelay, deltaRelay, highpassEnabledRelay,
        lowpassEnabledRelay, scaleKeyRelay, scaleTypeRelay, controlParameterIndexReceiver,
        [&processor = processor] (const juce::String& url)
        { return serveResource (processor, url); }));

    auto& tree = processor.getParameterTree();
    auto* undoManager = &processor.getUndoManager();

    const auto attachSlider = [&] (web::WebSliderRelay& relay, const juce::ParameterID& id)
    {
        sliderAttachments.push_back (std::make_unique<web::WebSliderParameterAttachment> (
            *tree.getParameter (id.getParamID()), relay, undoManager));
    };

    const auto attachToggle = [&] (web::WebToggleButtonRelay& relay, const juce::ParameterID& id)
    {
        toggleAttachments.push_back (std::make_unique<web::WebToggleButtonParameterAttachment> (
            *tree.getParameter (id.getParamID()), relay, undoManager));
    };

    attachSlider (morphRelay, ID::morph);
    attachSlider (gainScaleRelay, ID::gainScale);
    attachSlider (qScaleRelay, ID::qScale);
    attachSlider (driveScaleRelay, ID::driveScale);
    attachSlider (inputGainRelay, ID::inputGain);
    attachSlider (outputGainRelay, ID::outputGain);
    attachSlider (mixRelay, ID::mix);
    attachSlider (oversamplingRelay, ID::oversamplingFactor);
    attachSlider (highpassFreqRelay, ID::highpassFreq);
    attachSlider (lowpassFreqRelay, ID::lowpassFreq);
    attachSlider (highpassSlopeRelay, ID::highpassSlope);
    attachSlider (lowpassSlopeRelay, ID::lowpassSlope);
    attachToggle (bypassRelay, ID::bypass);
    attachToggle (deltaRelay, ID::delta);
    attachToggle (highpassEnabledRelay, ID::highpassEnabled);
    attachToggle (lowpassEnabledRelay, ID::lowpassEnabled);
    attachSlider (scaleKeyRelay, ID::scaleKey);
    attachSlider (scaleTypeRelay, ID::scaleType);

    morphRelay.addListener (&pageOpeningListener);
    processor.addSpectrumViewer();
}

void EditorBridge::PageOpeningListener::initialUpdateRequested (web::WebSliderRelay*)
{
    processor.republishInterpolatedState();
}

EditorBridge::~EditorBridge()
{
    processor.removeSpectrumViewer();
    morphRelay.removeListener (&pageOpeningListener);

    // Attachments first, then the bridge; the relays go last, with the members.
    toggleAttachments.clear();
    sliderAttachments.clear();
    bridge.reset();
}

void EditorBridge::sendEventFeed()
{
    eventFeed.tick ([this] (const juce::Identifier& eventId, const juce::var& payload)
                    { bridge->emitEventIfBrowserIsVisible (eventId, payload); });
}

} // namespace Ovlo
