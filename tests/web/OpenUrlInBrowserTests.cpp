// "openUrlInBrowser" from a page over the real bridge, down to the process it starts: a stand-in
// xdg-open on PATH records the arguments it was given.

#include "web/LoopbackTestClients.h"

#include "editor/NativeFunctions.h"
#include "editor/SystemOpener.h"
#include "editor/web/WebBridge.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Ovlo
{
namespace
{
using namespace web::test;

/** A folder whose xdg-open appends "argc=N" and then each argument on a line of its own to a
    record file; PATH starts with it for the fixture's lifetime. */
class StandInOpener
{
public:
    StandInOpener()
    {
        folder.getFile().createDirectory();
        const auto script = folder.getFile().getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do "
                                "printf '%s\\n' \"$a\"; done; } >> '"
                                    + record.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        savedPath = std::getenv ("PATH");
        setPath (folder.getFile().getFullPathName() + ":" + savedPath);
    }

    ~StandInOpener()
    {
        setPath (savedPath);
        folder.getFile().deleteRecursively();
    }

    void setPath (const juce::String& path) { setenv ("PATH", path.toRawUTF8(), 1); }

    juce::File getFolder() const { return folder.getFile(); }

    /** The record so far. */
    juce::String recorded() const { return record.loadFileAsString(); }

private:
    juce::TemporaryFile folder;
    juce::File record { folder.getFile().getChildFile ("record.txt") };
    juce::String savedPath;
};

class OpenUrlInBrowser : public ::testing::Test
{
protected:
    StandInOpener opener;
    std::unique_ptr<OvloAudioProcessorWrapper> processor = test::makeProcessor();
    web::WebBridge bridge { withNativeFunctions (
        web::WebBrowserOptions().withNativeIntegrationEnabled(), *processor) };
    BridgeAddress address { bridge.getResourceProviderRoot() };
    WebSocketClient page { address };
    int nextResultId = 0;

    juce::var call (const juce::var& argument)
    {
        page.invoke ("openUrlInBrowser", { argument }, ++nextResultId);
        return page.waitForResult (nextResultId);
    }
};

TEST_F (OpenUrlInBrowser, OpensOnlyWebAndMailAddressesAsOneArgumentOfTheOpener)
{
    const struct
    {
        juce::var argument;
        std::optional<std::string> opened; // the one argument xdg-open gets
    } cases[] = {
        { "https://example.com/manual", "https://example.com/manual" },
        { "http://127.0.0.1:8080/x?y=1#top", "http://127.0.0.1:8080/x?y=1#top" },
        { "https://user@example.com", "https://user@example.com" },
        { "https://[::1]:8080/", "https://[::1]:8080/" },
        { "support@example.com", "mailto:support@example.com" },
        { "https://example.com/a b;$(reboot)", "https://example.com/a%20b;%24(reboot)" },
        { "https:", std::nullopt },
        { "https:example.com", std::nullopt },
        { "https:/example.com", std::nullopt },
        { "https://", std::nullopt },
        { "https:///etc/passwd", std::nullopt },
        { "https://:443/", std::nullopt },
        { "https://user@/", std::nullopt },
        { "https://example.com:/", std::nullopt },
        { "https://example.com:port/", std::nullopt },
        { "https://exa mple.com/", std::nullopt },
        { "https://[]/", std::nullopt },
        { "file:///usr/bin/xterm", std::nullopt },
        { "/usr/bin/xterm", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "https://example.com/" + juce::String::repeatedString ("a", (int) maxOpenerAddressBytes),
          std::nullopt },
        { 5, std::nullopt },
    };

    juce::String expectedRecord;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument.toString().substring (0, 80));
        EXPECT_EQ (call (c.argument), juce::var (c.opened.has_value()));

        if (c.opened.has_value())
        {
            expectedRecord << "argc=1\n" << juce::String (*c.opened) << "\n";

            // The opener runs detached: wait for its record before the next case.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return opener.recorded() == expectedRecord; }))
                << opener.recorded();
        }
    }

    // A last launch shows that none of the refused addresses started anything meanwhile.
    EXPECT_EQ (call ("https://example.com/end"), juce::var (true));
    expectedRecord << "argc=1\nhttps://example.com/end\n";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return opener.recorded() == expectedRecord; }));
    EXPECT_EQ (opener.recorded(), expectedRecord);
}

TEST_F (OpenUrlInBrowser, AnswersFalseWhenThereIsNoOpener)
{
    opener.setPath (opener.getFolder().getChildFile ("empty").getFullPathName());
    EXPECT_EQ (call ("https://example.com"), juce::var (false));
    EXPECT_TRUE (opener.recorded().isEmpty());
}

} // namespace
} // namespace Ovlo
