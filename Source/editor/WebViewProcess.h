#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>
#include <vector>

namespace Ovlo
{
/** One run of the web view helper, ovlo-webview: a program of its own that shows a page in
    WebKitGTK and hands back an X11 window, so that the host never loads GTK or WebKit.

    The helper is started with posix_spawn (no copy of the host), gets nothing of the host but
    its environment and one socket, and exits when told to, when the socket closes and when the
    host dies. Nothing here ever waits for it: messages are read without blocking and an ended
    helper is collected on a thread of its own.

    Message thread only. */
class WebViewProcess
{
public:
    struct Settings
    {
        juce::String address;               ///< the page shown first
        juce::StringArray allowedAddresses; ///< further pages it may navigate to
        int width = 800, height = 600;
        unsigned long parentWindow = 0; ///< 0: embed by XEmbed; else an X11 window to go into
        juce::Colour background;        ///< shown until the page paints
    };

    struct Message
    {
        enum class Kind
        {
            window,  ///< text: the helper's X11 window id
            loaded,  ///< text: the address of a page that finished loading
            refused, ///< text: the address of a refused navigation
            failed   ///< text: why the helper stopped; nothing follows
        };

        Kind kind;
        juce::String text;
    };

    /** The helper beside the module holding this code (the plug-in binary or the app), in a
        VST3 bundle's Resources, or in ../lib/ovlo of an installed app; a non-existent file when
        none is found. */
    static juce::File findHelper();

    /** Starts the helper. When it cannot start, the first readMessages() reports why. */
    WebViewProcess (const juce::File& helper, const Settings& settings);

    /** Tells the helper to quit and closes the connection; the ended helper is collected in
        the background. */
    ~WebViewProcess();

    /** Everything the helper said since the last call, without waiting. When the helper has
        failed, exited or closed the connection, the last message is `failed`. */
    std::vector<Message> readMessages();

    [[nodiscard]] bool hasFailed() const noexcept { return failed; }
    [[nodiscard]] pid_t getProcessId() const noexcept { return pid; }

    void sendSize (int width, int height);
    void sendFocus();

    /** Kills a helper that does not answer, rather than asking it to quit. */
    void terminate();

    WebViewProcess (const WebViewProcess&) = delete;
    WebViewProcess& operator= (const WebViewProcess&) = delete;

private:
    void send (const juce::String& line);
    void markFailed (std::vector<Message>& messages, const juce::String& reason);
    juce::String describeExit();

    pid_t pid = -1;
    int socket = -1;
    bool failed = false;
    juce::String startError;
    juce::String helperError;
    std::string pending;
};

} // namespace Ovlo
