#pragma once

#include "editor/EditorBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace Ovlo
{
class OvloAudioProcessor;

/** A web view that stays on one page: it may navigate only to the page's root and to the
    development server, both compared as whole strings. Links inside the page cannot replace
    it; the page opens outside addresses through "openUrlInBrowser". */
class SinglePageBrowser : public juce::WebBrowserComponent
{
public:
    explicit SinglePageBrowser (const juce::WebBrowserComponent::Options& options);

    /** The root the page is served from; until it is set only the development server is
        allowed. */
    void setResourceProviderRoot (const juce::String& root) { resourceProviderRoot = root; }
    [[nodiscard]] const juce::String& getResourceProviderRoot() const noexcept
    {
        return resourceProviderRoot;
    }

    /** True when the system web view started: its libraries were found and its process
        showed a window. */
    [[nodiscard]] bool isShowingWebView() const { return getNumChildComponents() > 0; }

    bool pageAboutToLoad (const juce::String& newURL) override;
    void pageFinishedLoading (const juce::String& url) override;

    /** Called when a page has finished loading, when set. */
    std::function<void()> onPageLoaded;

private:
    juce::String resourceProviderRoot;
};

/** The plug-in window: the page in a web view, and below it a small strip with a button that
    opens the same page in the user's default browser (for hosts that cannot show the web
    view). When the web view cannot start, the strip explains why.

    The window keeps its size in the processor (500 x 300 to 4096 x 4096); a 33 ms timer sends
    the event feed to the page. */
class OvloAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit OvloAudioProcessorEditor (OvloAudioProcessor& processor);
    ~OvloAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The parameter the page reports under the mouse, -1 before it reports one. */
    int getControlParameterIndex (juce::Component&) override;

    /** The page's address, or empty when its server could not start. */
    [[nodiscard]] juce::String getPageAddress() const { return bridge.getResourceProviderRoot(); }

    /** True when the page is shown inside the window. */
    [[nodiscard]] bool isShowingWebView() const { return webComponent.isShowingWebView(); }

    /** The explanation shown when the page cannot be shown in the window (empty otherwise). */
    [[nodiscard]] juce::String getStatusText() const { return statusLabel.getText(); }

    /** Height of the strip below the web view. */
    static constexpr int stripHeight = 28;

private:
    void timerCallback() override;
    void openInBrowser();

    OvloAudioProcessor& processor;

    // The web view forks a process of its own; it is made before the bridge so that the child
    // does not inherit the bridge's sockets.
    SinglePageBrowser webComponent;
    EditorBridge bridge;

    juce::Label statusLabel;
    juce::TextButton openInBrowserButton {"Open in browser"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvloAudioProcessorEditor)
};

} // namespace Ovlo
