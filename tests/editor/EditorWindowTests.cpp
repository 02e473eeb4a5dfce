/*
 * Tests the plugin editor's window. The opening size comes from the processor's stored size, is
 * held within limits and is written back. A size set while the editor is open is kept for the next
 * editor and for the saved project. The page's loopback address can be opened in the system
 * browser through a button, and SinglePageBrowser admits only exact addresses. Stored sizes reach
 * a fresh processor by a round trip through getStateInformation and setStateInformation, the path
 * a host takes when it reloads a project.
 */
#include "editor/EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "web/LoopbackTestClients.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
// createEditorIfNeeded returns the base editor type, so the cast gives the concrete editor. The
// unique_ptr deletes the editor when it leaves scope, which lets each test choose when the window
// closes. A failed cast gives null, which the size test asserts against.
std::unique_ptr<OvloAudioProcessorEditor> openEditor (OvloAudioProcessor& processor)
{
    return std::unique_ptr<OvloAudioProcessorEditor> (
        dynamic_cast<OvloAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

TEST (EditorWindow, OpensAtTheStoredSizeWithinTheLimits)
{
    // One row per case: the size saved in the state, if any, and the size the editor must open at.
    struct Case
    {
        std::optional<std::pair<int, int>> stored;
        int width, height;
    };

    // With no stored size the editor opens at 1024 by 768, and 1200 by 800 is inside the limits so
    // it stays. The too-small 300 by 200 is raised to 500 by 300. The too-large 5000 by 5000 is
    // cut to 4096 by 4096.
    const Case cases[] {
        { std::nullopt, 1024, 768 },
        { std::pair { 1200, 800 }, 1200, 800 },
        { std::pair { 300, 200 }, 500, 300 },
        { std::pair { 5000, 5000 }, 4096, 4096 },
    };

    for (const auto& c : cases)
    {
        auto processor = test::makeProcessor();

        if (c.stored.has_value())
        {
            // The size is set on a second processor and carried over as saved state, so the editor
            // reads it the way it would after a project reload.
            auto source = test::makeProcessor();
            source->setEditorSize (c.stored->first, c.stored->second);
            juce::MemoryBlock state;
            source->getStateInformation (state);
            processor->setStateInformation (state.getData(), (int) state.getSize());
        }

        {
            // The enclosing block closes the editor before the processor's stored size is read
            // below, so the check sees what was kept after the window went away.
            const auto editor = openEditor (*processor);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
        }

        // A corrected size replaces the stored one, so the next save writes 4096 rather than 5000.
        EXPECT_EQ (processor->getEditorWidth(), c.width) << "the corrected size is kept";
        EXPECT_EQ (processor->getEditorHeight(), c.height);
    }
}

TEST (EditorWindow, TheHostsResizeIsKeptForTheNextEditorAndTheProject)
{
    auto processor = test::makeProcessor();

    {
        // The first editor is resized as a host would, then destroyed at the end of the block. The
        // second editor must open at 1200 by 800, which shows the size was handed to the processor
        // and not kept only in the window.
        const auto editor = openEditor (*processor);
        editor->setSize (1200, 800);
    }

    const auto editor = openEditor (*processor);
    EXPECT_EQ (editor->getBounds().getWidth(), 1200);
    EXPECT_EQ (editor->getBounds().getHeight(), 800);

    // The state is read back with getXmlFromBinary. The size appears as the editorWidth and
    // editorHeight attributes of the root element.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("editorWidth"), 1200);
    EXPECT_EQ (xml->getIntAttribute ("editorHeight"), 800);
}

TEST (EditorWindow, OffersThePageInTheBrowserWhateverTheWebViewDoes)
{
    auto processor = test::makeProcessor();
    const auto editor = openEditor (*processor);
    // Records the addresses handed to the desktop while it lives, so the test can read what the
    // button opened. It must exist before the click.
    test::RecordedDesktopActions desktop;

    // -1 is JUCE's answer for a component that controls no parameter.
    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);
    EXPECT_TRUE (editor->getPageAddress().startsWith ("http://127.0.0.1:"));

    // Not on screen the web view waits to be shown, and the strip says so.
    EXPECT_FALSE (editor->isShowingWebView());
    // The status text is empty exactly when the web view shows, so while it is hidden a message
    // must be present.
    EXPECT_EQ (editor->getStatusText().isEmpty(), editor->isShowingWebView());

    juce::TextButton* openButton = nullptr;

    // The button is found by its label among the editor's direct children. A different label
    // leaves openButton null, and the assertion below fails.
    for (auto* child : editor->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Open in browser")
            openButton = button;

    ASSERT_NE (openButton, nullptr);
    EXPECT_TRUE (openButton->isVisible());
    EXPECT_TRUE (editor->getLocalBounds().contains (openButton->getBounds()));

    openButton->triggerClick();
    // The click may complete through the message loop, so messages are pumped until an address is
    // recorded, with 2000 as the helper's limit.
    web::test::pumpMessagesUntil ([&desktop] { return ! desktop.openedAddresses.isEmpty(); }, 2000);
    EXPECT_EQ (desktop.openedAddresses, juce::StringArray { editor->getPageAddress() });
}

TEST (EditorWindow, TheWebViewStaysOnItsPage)
{
    const juce::String root = "http://127.0.0.1:5555/0123456789abcdef0123456789abcdef/";

    // With an empty page, only the port 4200 address is allowed and the root is refused. The state
    // is failed because there is nothing to show.
    const SinglePageBrowser withoutPage { "" };
    EXPECT_TRUE (withoutPage.pageAboutToLoad ("http://127.0.0.1:4200/"));
    EXPECT_FALSE (withoutPage.pageAboutToLoad (root));
    EXPECT_EQ (withoutPage.getState(), SinglePageBrowser::State::failed) << "nothing to show";

    SinglePageBrowser browser { root };
    EXPECT_EQ (browser.getAllowedAddresses(),
               (juce::StringArray { "http://127.0.0.1:4200/", root }))
        << "what the web view helper is told it may show";

    const std::pair<juce::String, bool> cases[] {
        { root, true },
        { "http://127.0.0.1:4200/", true },
        { "http://127.0.0.1:4200", false },
        { "http://localhost:4200/", false },
        { root + "index.html", false },
        { root.toUpperCase(), false },
        { "https://example.com/", false },
        { "about:blank", false },
    };

    for (const auto& [address, allowed] : cases)
        EXPECT_EQ (browser.pageAboutToLoad (address), allowed) << address;

    auto loaded = 0;
    browser.onPageLoaded = [&loaded] { ++loaded; };
    // Finishing the load of the root fires onPageLoaded once.
    browser.pageFinishedLoading (root);
    EXPECT_EQ (loaded, 1);

    // Not on screen: no helper is started for it.
    EXPECT_EQ (browser.getState(), SinglePageBrowser::State::waitingToBeShown);
    EXPECT_EQ (browser.getHelperProcessId(), -1);
}

} // namespace
} // namespace Ovlo
