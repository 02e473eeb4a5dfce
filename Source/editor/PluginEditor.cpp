#include "editor/PluginEditor.h"

#include "crash/CrashReporter.h"
#include "editor/NativeFunctions.h"
#include "processor/PluginProcessor.h"

#include <dlfcn.h>

namespace Ovlo
{
namespace
{
/** JUCE's web view loads GTK and WebKit2GTK by these names and unloads them when JUCE shuts down
    in the process, while threads those libraries started are still running in them: the host
    then crashes after the plug-in closes. Loading them once more, never to be unloaded, keeps
    their code in place for the life of the process. */
juce::WebBrowserComponent::Options keepWebViewLibrariesLoaded()
{
    [[maybe_unused]] static const auto loaded = []
    {
        for (const auto* name : { "libgtk-3.so", "libwebkit2gtk-4.0.so" })
            dlopen (name, RTLD_LAZY | RTLD_NODELETE);

        return true;
    }();

    return {};
}
} // namespace

SinglePageBrowser::SinglePageBrowser (const juce::WebBrowserComponent::Options& options)
    : juce::WebBrowserComponent (options)
{
}

bool SinglePageBrowser::pageAboutToLoad (const juce::String& newURL)
{
    return newURL == localDevServerAddress ||
           (resourceProviderRoot.isNotEmpty() && newURL == resourceProviderRoot);
}

void SinglePageBrowser::pageFinishedLoading (const juce::String&)
{
    if (onPageLoaded != nullptr)
        onPageLoaded();
}

//==============================================================================
OvloAudioProcessorEditor::OvloAudioProcessorEditor (OvloAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processor (processorToEdit)
    , webComponent (keepWebViewLibrariesLoaded())
    , bridge (processorToEdit)
{
    const auto root = bridge.getResourceProviderRoot();
    webComponent.setResourceProviderRoot (root);
    addAndMakeVisible (webComponent);

    if (!bridge.isRunning())
        statusLabel.setText ("The page could not be served: " + bridge.getErrorMessage(),
                             juce::dontSendNotification);
    else if (!webComponent.isShowingWebView())
        statusLabel.setText ("This window cannot show the page: the system web view (WebKitGTK) "
                             "did not start here. Use \"Open in browser\" to work in your "
                             "default browser instead.",
                             juce::dontSendNotification);
    else
        webComponent.goToURL (root);

    webComponent.setVisible (webComponent.isShowingWebView());
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (statusLabel);

    openInBrowserButton.setEnabled (bridge.isRunning());
    openInBrowserButton.onClick = [this] { openInBrowser(); };
    addAndMakeVisible (openInBrowserButton);

    setResizable (true, false);
    setSize (processor.getEditorWidth(), processor.getEditorHeight());
    setResizeLimits (500, 300, 4096, 4096);

    CrashReporter::getInstance().setHostInfo (
        juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType), {});

    startTimer (33);
}

OvloAudioProcessorEditor::~OvloAudioProcessorEditor() = default;

void OvloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OvloAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromBottom (stripHeight);
    openInBrowserButton.setBounds (strip.removeFromRight (140).reduced (3));

    webComponent.setBounds (area);
    statusLabel.setBounds (webComponent.isVisible() ? strip : area.reduced (20));

    processor.setEditorSize (getWidth(), getHeight());
}

int OvloAudioProcessorEditor::getControlParameterIndex (juce::Component&)
{
    return bridge.getControlParameterIndex();
}

void OvloAudioProcessorEditor::timerCallback()
{
    bridge.sendEventFeed();
}

void OvloAudioProcessorEditor::openInBrowser()
{
    const auto root = bridge.getResourceProviderRoot();

    if (root.isNotEmpty())
        getDesktopActions().openInBrowser (juce::URL (root));
}

} // namespace Ovlo
