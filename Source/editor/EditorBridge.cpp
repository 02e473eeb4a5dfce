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

bool isToggle (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

juce::RangedAudioParameter& rangedParameter (juce::AudioProcessorParameter* parameter)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    jassert (ranged != nullptr);
    return *ranged;
}

/** The page's options: initialisation data ("pluginVersion", "companyName", "companyWebsite",
    "manualUrl", "isDebug", "edition", all strings; "parameters" and "modulatorFunctions", the
    page's contract), refused page messages logged in the processor's log, the relays, every
    native function of the edition, and the resource provider, which the development server's
    origin may also use. */
web::WebBrowserOptions createWebBrowserOptions (OvloAudioProcessor& processor)
{
    // The web view on Linux has no back-end or data-folder settings to make.
    return web::WebBrowserOptions()
        .withNativeIntegrationEnabled()
        .withInitialisationData ("pluginVersion", OVLO_VERSION_STRING)
        .withInitialisationData ("companyName", "Vellicor Studios")
        .withInitialisationData ("companyWebsite", OVLO_COMPANY_WEBSITE)
        .withInitialisationData ("manualUrl", OVLO_MANUAL_URL)
        .withInitialisationData ("isDebug", "false")
        .withInitialisationData ("edition", processor.getEdition() == Edition::pro ? "Pro" : "Free")
        .withInitialisationData ("parameters", describeParametersForPage (processor))
        .withInitialisationData ("modulatorFunctions", describeModulatorFunctions())
        .withRefusedMessageLogger ([&processor] (const juce::String& line)
                                   { processor.backendLog (line); });
}
} // namespace

juce::String relayNameFor (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();

    if (isToggle (parameter))
        return id + "Toggle";

    return id == ID::oversamplingFactor.getParamID() ? id : id + "Slider";
}

juce::var describeParametersForPage (const juce::AudioProcessor& processor)
{
    auto list = describeParameters (processor);
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (auto* entry = list[i].getDynamicObject())
            entry->setProperty ("relay", relayNameFor (rangedParameter (parameters[i])));

    return list;
}

//==============================================================================
EditorBridge::EditorBridge (OvloAudioProcessor& processorToUse)
    : processor (processorToUse)
    , eventFeed (processorToUse)
{
    auto options = createWebBrowserOptions (processor);
    auto* undoManager = &processor.getUndoManager();

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = rangedParameter (parameter);

        if (isToggle (ranged))
        {
            auto& relay = *toggleRelays.emplace_back (
                std::make_unique<web::WebToggleButtonRelay> (relayNameFor (ranged)));
            options = options.withOptionsFrom (relay);
        }
        else
        {
            auto& relay = *sliderRelays.emplace_back (
                std::make_unique<web::WebSliderRelay> (relayNameFor (ranged)));
            options = options.withOptionsFrom (relay);
        }
    }

    options =
        withNativeFunctions (options.withOptionsFrom (controlParameterIndexReceiver), processor)
            .withResourceProvider ([&processor = processor] (const juce::String& url)
                                   { return serveResource (processor, url); },
                                   originOf (juce::URL (localDevServerAddress)));
    bridge = std::make_unique<web::WebBridge> (options);

    auto toggles = toggleRelays.begin();
    auto sliders = sliderRelays.begin();

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = rangedParameter (parameter);

        if (isToggle (ranged))
            toggleAttachments.push_back (std::make_unique<web::WebToggleButtonParameterAttachment> (
                ranged, **toggles++, undoManager));
        else
            sliderAttachments.push_back (std::make_unique<web::WebSliderParameterAttachment> (
                ranged, **sliders++, undoManager));
    }

    morphRelay().addListener (&pageOpeningListener);
    processor.addSpectrumViewer();
    // The standalone app opens its window before (without an audio device: instead of)
    // preparing; its page opens on the default preset as a host's does after preparing.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        processor.selectDefaultPresetIfNothingPlays();
}

web::WebSliderRelay& EditorBridge::morphRelay()
{
    // The morph parameter is the first of the host's list.
    return *sliderRelays.front();
}

void EditorBridge::PageOpeningListener::initialUpdateRequested (web::WebSliderRelay*)
{
    processor.republishInterpolatedState();
    processor.setSoloedPoint (-1); // a page that opens anew listens to everything
}

EditorBridge::~EditorBridge()
{
    processor.removeSpectrumViewer();
    processor.setSoloedPoint (-1); // nobody is left to end the solo
    morphRelay().removeListener (&pageOpeningListener);

    // Attachments first, then the bridge, then the relays.
    toggleAttachments.clear();
    sliderAttachments.clear();
    bridge.reset();
    toggleRelays.clear();
    sliderRelays.clear();
}

void EditorBridge::sendEventFeed()
{
    eventFeed.tick ([this] (const juce::Identifier& eventId, const juce::var& payload)
                    { bridge->emitEventIfBrowserIsVisible (eventId, payload); });
}

} // namespace Ovlo
