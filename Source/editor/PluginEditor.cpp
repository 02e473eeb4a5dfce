/*
 * Shows the page in the window of a separate helper process and wraps it in the plug-in editor.
 * SinglePageBrowser is a timer-driven state machine: it waits until it is on screen, starts a
 * WebViewProcess, polls the helper's messages, and embeds the window the helper hands over. It
 * fails on a helper error or a timeout, and retry() starts again from waiting. The editor owns the
 * EditorBridge and builds the browser from the bridge's root. It lays out a status strip with
 * "Open in browser" and "Retry", refreshes that strip on each state change, and drives the
 * bridge's event feed from a 33 ms timer.
 */
#include "editor/PluginEditor.h"

#include "crash/CrashReporter.h"
#include "editor/NativeFunctions.h"
#include "editor/WebViewProcess.h"
#include "processor/PluginProcessor.h"

namespace Ovlo
{
/** The helper's window inside the editor; tells the helper when it gets the keyboard focus. */
class SinglePageBrowser::EmbeddedWindow : public juce::XEmbedComponent
{
public:
    // The arguments ask for keyboard focus and keep the foreign window from resizing this
    // component.
    EmbeddedWindow (unsigned long windowId, std::function<void()> focusCallback)
        : juce::XEmbedComponent (windowId, true, false)
        , onFocus (std::move (focusCallback))
    {
    }

    void focusGained (FocusChangeType cause) override
    {
        // The base class runs first so that focus moves into the embedded window; only then is the
        // helper told.
        juce::XEmbedComponent::focusGained (cause);
        onFocus();
    }

private:
    std::function<void()> onFocus;
};

//==============================================================================
SinglePageBrowser::SinglePageBrowser (const juce::String& root)
    : resourceProviderRoot (root)
{
    setOpaque (true);

    // With an empty root no timer starts and retry() refuses, so the component stays failed and
    // shows nothing.
    if (root.isEmpty())
        state = State::failed;
    else
        startTimer (50); // until the component is on screen
}

SinglePageBrowser::~SinglePageBrowser()
{
    // The window goes back to the helper before the helper is told to quit.
    embedded.reset();
    process.reset();
}

juce::StringArray SinglePageBrowser::getAllowedAddresses() const
{
    juce::StringArray addresses { localDevServerAddress };

    if (resourceProviderRoot.isNotEmpty())
        addresses.add (resourceProviderRoot);

    return addresses;
}

bool SinglePageBrowser::pageAboutToLoad (const juce::String& newURL) const
{
    // The second argument makes this an exact, case-sensitive match on the whole string, so a root
    // with a query or fragment added is refused.
    return getAllowedAddresses().contains (newURL, false);
}

void SinglePageBrowser::pageFinishedLoading (const juce::String&)
{
    if (onPageLoaded != nullptr)
        onPageLoaded();
}

int SinglePageBrowser::getHelperProcessId() const
{
    return process != nullptr && ! process->hasFailed() ? (int) process->getProcessId() : -1;
}

void SinglePageBrowser::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SinglePageBrowser::resized()
{
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());

    // The helper's own window is told the new size as well, since it lives in another process.
    if (process != nullptr)
        process->sendSize (getWidth(), getHeight());
}

void SinglePageBrowser::timerCallback()
{
    // While waiting, the 50 ms timer only checks whether the component is showing and has a peer,
    // because the helper needs a window to embed into.
    if (state == State::waitingToBeShown)
    {
        if (isShowing() && getPeer() != nullptr)
            start();

        return;
    }

    // Past the waiting state the timer runs only while a helper exists: start() creates it before
    // the 10 ms timer starts, and fail() stops the timer before dropping it.
    for (const auto& message : process->readMessages())
    {
        switch (message.kind)
        {
            case WebViewProcess::Message::Kind::window:
                // A window id is taken only while starting, so a second one arriving after the
                // embed is ignored.
                if (state == State::starting)
                    embed ((unsigned long) message.text.getLargeIntValue());
                break;

            case WebViewProcess::Message::Kind::loaded:
                pageFinishedLoading (message.text);
                break;

            case WebViewProcess::Message::Kind::refused:
                break;

            case WebViewProcess::Message::Kind::failed:
                fail (state == State::showing ? "the web view stopped (" + message.text + ")"
                                              : message.text);
                // fail() has dropped the helper, so neither the remaining messages nor the timeout
                // check below may touch it.
                return;
        }
    }

    // The counter is an unsigned 32-bit value, so the difference stays correct across wrap-around.
    // For example, startTime 100 and now 30101 give 30001, which is greater than 30000 and fails.
    if (state == State::starting
        && juce::Time::getMillisecondCounter() - startTime > startTimeoutMs)
    {
        // The helper is stopped before fail() releases it, so a hung helper is not left running.
        process->terminate();
        fail ("the system web view (WebKitGTK) did not start within "
              + juce::String (startTimeoutMs / 1000) + " seconds");
    }
}

void SinglePageBrowser::retry()
{
    // Retrying only makes sense after a failure and with a root to load.
    if (state != State::failed || resourceProviderRoot.isEmpty())
        return;

    failureReason.clear();
    setState (State::waitingToBeShown);
    startTimer (50);
}

void SinglePageBrowser::start()
{
    WebViewProcess::Settings settings;
    settings.address = resourceProviderRoot;
    settings.allowedAddresses = getAllowedAddresses();
    settings.width = getWidth();
    settings.height = getHeight();
    // The helper opens at the component's current size and background colour, so it matches before
    // the first resize arrives.
    settings.background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    startTime = juce::Time::getMillisecondCounter();
    process = std::make_unique<WebViewProcess> (WebViewProcess::findHelper(), settings);
    setState (State::starting);
    startTimer (10); // the window is embedded as soon as it arrives
}

void SinglePageBrowser::embed (unsigned long windowId)
{
    // The focus callback checks process because the window can be asked for focus while no helper
    // is held.
    embedded = std::make_unique<EmbeddedWindow> (windowId,
                                                 [this]
                                                 {
                                                     if (process != nullptr)
                                                         process->sendFocus();
                                                 });
    addAndMakeVisible (*embedded);
    embedded->setBounds (getLocalBounds());
    // Pushes the bounds to the foreign window at once, rather than waiting for the next layout.
    embedded->updateEmbeddedBounds();
    setState (State::showing);
    startTimer (50); // to hear of loaded pages and a stopped helper
}

void SinglePageBrowser::fail (const juce::String& reason)
{
    // The timer stops first so that no callback runs on the dropped helper. The window is released
    // before the helper, in the same order as the destructor.
    stopTimer();
    embedded.reset();
    process.reset();
    failureReason = reason;
    setState (State::failed);
}

void SinglePageBrowser::setState (State newState)
{
    // The new state is stored before the callback runs, so the callback reads the state it is told
    // about.
    state = newState;

    if (onStateChanged != nullptr)
        onStateChanged();
}

//==============================================================================
OvloAudioProcessorEditor::OvloAudioProcessorEditor (OvloAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processor (processorToEdit)
    , bridge (processorToEdit)
    , webComponent (bridge.getResourceProviderRoot())
{
    // bridge is declared before webComponent, so the bridge's root exists when the browser is
    // constructed from it.
    addAndMakeVisible (webComponent);
    webComponent.onStateChanged = [this]
    {
        updateStatus();
        resized();
    };

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (statusLabel);
    updateStatus();

    // Set once here; a page server that failed at construction leaves the button disabled.
    openInBrowserButton.setEnabled (bridge.isRunning());
    openInBrowserButton.onClick = [this] { openInBrowser(); };
    addAndMakeVisible (openInBrowserButton);
    retryButton.onClick = [this] { retry(); };
    // Added hidden; resized() shows it only after a failure while the server runs.
    addChildComponent (retryButton);

    setResizable (true, false);
    // The processor remembers the last size; resized() writes it back on every change.
    setSize (processor.getEditorWidth(), processor.getEditorHeight());
    setResizeLimits (500, 300, 4096, 4096);

    CrashReporter::getInstance().setHostInfo (
        juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType), {});

    // 33 ms gives about 30 event-feed sends per second.
    startTimer (33);
}

OvloAudioProcessorEditor::~OvloAudioProcessorEditor() = default;

void OvloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OvloAudioProcessorEditor::resized()
{
    // The page offers "Open in browser" itself and has the whole window. Until it shows, the
    // strip lies over the bottom of it. The web view never changes size with its state: a
    // resize of the embedded window just after it arrives queues work in the framework's
    // XEmbedComponent that a quickly closed editor would not outlive.
    const auto showing = webComponent.isShowingWebView();
    const auto failed = webComponent.getState() == SinglePageBrowser::State::failed;
    auto area = getLocalBounds();
    // area keeps everything above the strip. In an 800 x 600 window the strip spans y 572 to 600.
    auto strip = area.removeFromBottom (stripHeight);

    webComponent.setVisible (! failed);
    // The browser keeps the whole window in every state; only its visibility changes.
    webComponent.setBounds (getLocalBounds());

    openInBrowserButton.setVisible (! showing);
    // In that strip, "Open in browser" takes the right 140 pixels and "Retry" the 80 to its left,
    // each inset by 3.
    openInBrowserButton.setBounds (strip.removeFromRight (140).reduced (3));
    retryButton.setVisible (failed && bridge.isRunning());
    retryButton.setBounds (strip.removeFromRight (80).reduced (3));
    statusLabel.setVisible (! showing);
    // After a failure the explanation fills the area above the strip, less a 20-pixel margin;
    // otherwise it sits in the strip.
    statusLabel.setBounds (failed ? area.reduced (20) : strip);

    processor.setEditorSize (getWidth(), getHeight());
}

void OvloAudioProcessorEditor::updateStatus()
{
    juce::String text;

    // A server failure takes priority over a browser failure; once the web view shows, the text
    // becomes empty.
    if (! bridge.isRunning())
        text = "The page could not be served: " + bridge.getErrorMessage();
    else if (webComponent.getState() == SinglePageBrowser::State::failed)
        text = "This window cannot show the page: " + webComponent.getFailureReason()
               + ". Use \"Retry\", or \"Open in browser\" to work in your default browser.";
    else if (! webComponent.isShowingWebView())
        text = juce::String::fromUTF8 ("Starting the page\u2026");

    statusLabel.setText (text, juce::dontSendNotification);
}

int OvloAudioProcessorEditor::getControlParameterIndex (juce::Component&)
{
    return bridge.getControlParameterIndex();
}

void OvloAudioProcessorEditor::timerCallback() { bridge.sendEventFeed(); }

void OvloAudioProcessorEditor::retry()
{
    webComponent.retry();
    updateStatus();
    resized();
}

void OvloAudioProcessorEditor::openInBrowser()
{
    const auto root = bridge.getResourceProviderRoot();

    // With no page server there is no address, so nothing is opened.
    if (root.isNotEmpty())
        getDesktopActions().openInBrowser (juce::URL (root));
}

} // namespace Ovlo
