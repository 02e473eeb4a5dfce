// The web view helper's reading of the addresses it is given, through the real program: it reads
// its options first and, started by another process than the host it was told, leaves with 0
// before it opens any window; an address it refuses ends it with the usage status 2.
#include "crash/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
int runHelper (const std::string& option, const std::string& address)
{
    const juce::TemporaryFile log ("log");
    std::vector<std::string> arguments { "--fd", "3", "--host-pid", std::to_string (getppid()) };
    if (option == "--allow")
        arguments.insert (arguments.end(), { "--url", "http://127.0.0.1:5555/page/" });
    arguments.insert (arguments.end(), { option, address });

    Ovlo::test::ChildProcess helper (OVLO_WEBVIEW_HELPER, arguments,
                                     { { "DISPLAY", std::nullopt } }, log.getFile());
    const auto ending = helper.wait (60000);
    return ending.exited ? ending.exitCode : -1;
}

TEST (WebViewHelperAddresses, OnlyExactLoopbackOriginsAreAccepted)
{
    const char* const accepted[] {
        "http://127.0.0.1:5555/",
        "http://127.0.0.1:65535/0123456789abcdef/",
        "http://127.0.0.1:4200/",
        "http://localhost:8080/a/b.html?x=1&y=2#top",
        "http://[::1]:1/",
        "http://127.0.0.1:5555/user@example.com", // an @ in the path names no host
    };

    const char* const refused[] {
        // User info in front of the real host.
        "http://127.0.0.1:1@192.0.2.2:5555/",
        "http://[::1]:@192.0.2.2/",
        "http://localhost:80@192.0.2.2/",
        "http://127.0.0.1@192.0.2.2:5555/",
        // Other hosts that start like loopback ones.
        "http://127.0.0.1.example.com:5555/",
        "http://localhost.example.com:5555/",
        "http://127.0.0.10:5555/",
        "http://[::1]x:5555/",
        "http://[::ffff:127.0.0.1]:5555/",
        // Ports that are not one plain decimal number.
        "http://127.0.0.1/",
        "http://127.0.0.1:/",
        "http://127.0.0.1:0/",
        "http://127.0.0.1:05555/",
        "http://127.0.0.1:65536/",
        "http://127.0.0.1:123456/",
        "http://127.0.0.1:+80/",
        "http://127.0.0.1:5555",
        "http://127.0.0.1:5555?x",
        "http://127.0.0.1:5555#x",
        // Separators browsers read as slashes, and other schemes or spellings.
        "http://127.0.0.1:5555\\@192.0.2.2/",
        "http://127.0.0.1:5555/\\\\192.0.2.2/",
        "https://127.0.0.1:5555/",
        "HTTP://127.0.0.1:5555/",
        "http:/127.0.0.1:5555/",
        "ws://127.0.0.1:5555/",
        "http://127.0.0.1:5555/\"quoted\"",
        "http://127.0.0.1:5555/<tag>",
        "",
    };

    for (const auto* option : { "--url", "--allow" })
    {
        for (const auto* address : accepted)
            EXPECT_EQ (runHelper (option, address), 0) << option << " " << address;

        for (const auto* address : refused)
            EXPECT_EQ (runHelper (option, address), 2) << option << " " << address;
    }
}
} // namespace
