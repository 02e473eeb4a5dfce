#pragma once

#include "editor/EditorBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace Ovlo
{
class OvloAudioProcessor;

class WebViewProcess;

/** The page in a web view that stays on it. The web view runs in a helper program of its own
    (WebViewProcess), started once the component is on screen, and its window is embedded here;
    the host process never loads GTK or WebKit. The helper may navigate only to the page's root
    and to the development server, both compared as whole strings: links inside the page cannot
    replace it, and the page opens outside addresses through "openUrlInBrowser".

    A busy machine may take many seconds to start the helper: the component waits as long as the
    helper lives, up to startTimeoutMs. When the helper cannot be found, fails, exits or has not
    handed over its window by then, the component gives up, says why, and calls
    onStateChanged; retry() starts a new helper. */
class SinglePageBrowser : public juce::Component, private juce::Timer
{
public:
    enum class State
    {
        waitingToBeShown, ///< not on screen yet: the helper is started when it is
        starting,         ///< the helper runs; its window has not arrived yet
        showing,          ///< the helper's window is embedded
        failed            ///< the page cannot be shown here; getFailureReason() says why
    };

    /** `root` is the page's address; with an empty one only the development server is
        allowed and nothing is shown. */
    explicit SinglePageBrowser (const juce::String& root);
    ~SinglePageBrowser() override;

    [[nodiscard]] const juce::String& getResourceProviderRoot() const noexcept
    {
        return resourceProviderRoot;
    }

    /** The addresses the web view may show: the development server and the root. */
    [[nodiscard]] juce::StringArray getAllowedAddresses() const;
    [[nodiscard]] bool pageAboutToLoad (const juce::String& newURL) const;
    void pageFinishedLoading (const juce::String& url);

    [[nodiscard]] State getState() const noexcept { return state; }
    [[nodiscard]] bool isShowingWebView() const noexcept { return state == State::showing; }
    [[nodiscard]] juce::String getFailureReason() const { return failureReason; }

    /** The helper's process id while it runs, else -1. */
    [[nodiscard]] int getHelperProcessId() const;

    /** Called when a page has finished loading, when set. */
    std::function<void()> onPageLoaded;
    /** Called when the state changes, when set. */
    std::function<void()> onStateChanged;

    /** After a failure, starts a new helper (as when first shown). */
    void retry();

    /** How long a helper that lives may take to hand over its window. */
    static constexpr int startTimeoutMs = 30000;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class EmbeddedWindow;

    void timerCallback() override;
    void start();
    void embed (unsigned long windowId);
    void fail (const juce::String& reason);
    void setState (State newState);

    juce::String resourceProviderRoot;
    State state = State::waitingToBeShown;
    juce::String failureReason;
    juce::uint32 startTime = 0;
    std::unique_ptr<WebViewProcess> process;
    std::unique_ptr<EmbeddedWindow> embedded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SinglePageBrowser)
};

/** The plug-in window: the page in a web view, over the whole window once it shows (the page
    offers "Open in browser" itself). While the web view starts, a strip at the bottom says so
    and has a button that opens the same page in the user's default browser; when it cannot
    start, the window explains why and offers that button and "Retry".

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

    /** The web view inside the window. */
    [[nodiscard]] const SinglePageBrowser& getWebView() const noexcept { return webComponent; }

    /** The explanation shown when the page cannot be shown in the window (empty otherwise). */
    [[nodiscard]] juce::String getStatusText() const { return statusLabel.getText(); }

    /** Height of the strip below the web view while it is not showing. */
    static constexpr int stripHeight = 28;

private:
    void timerCallback() override;
    void openInBrowser();
    void updateStatus();
    void retry();

    OvloAudioProcessor& processor;

    EditorBridge bridge;
    SinglePageBrowser webComponent;

    juce::Label statusLabel;
    juce::TextButton openInBrowserButton { "Open in browser" };
    juce::TextButton retryButton { "Retry" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvloAudioProcessorEditor)
};

} // namespace Ovlo
