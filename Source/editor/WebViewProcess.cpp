#include "editor/WebViewProcess.h"

#include "editor/ResourceProvider.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Ovlo
{
namespace
{
constexpr auto kHelperName = "ovlo-webview";
constexpr int kHelperSocket = 3; // the descriptor the helper reads its commands from
constexpr size_t kMaxLineLength = 4096;

/** The helper leads a process group of its own, which WebKit's processes join. */
void killHelper (pid_t pid)
{
    kill (-pid, SIGKILL);
    kill (pid, SIGKILL);
}

/** Collects ended helpers on a thread of its own, so that closing a window never waits for a
    process to go. A helper still running two seconds after it was told to quit is killed. */
class HelperReaper : private juce::Thread, private juce::DeletedAtShutdown
{
public:
    HelperReaper()
        : juce::Thread ("ovlo-webview reaper")
    {
    }

    ~HelperReaper() override
    {
        signalThreadShouldExit();
        wakeUp.signal();
        // The loop ends as soon as it runs again; on a loaded machine that can take longer than
        // any fixed timeout, and a thread killed by force aborts the host.
        stopThread (-1);

        // The last ones, at unload: killed, and waited for a moment at most.
        const juce::ScopedLock lock (pendingLock);

        for (const auto& helper : pending)
            killHelper (helper.pid);

        for (int attempt = 0; attempt < 100 && collectEnded(); ++attempt)
            juce::Thread::sleep (2);

        clearSingletonInstance();
    }

    void collect (pid_t pid)
    {
        {
            const juce::ScopedLock lock (pendingLock);
            pending.push_back ({ pid, juce::Time::getMillisecondCounter() });
        }

        if (! isThreadRunning())
            startThread();

        wakeUp.signal();
    }

    JUCE_DECLARE_SINGLETON (HelperReaper, false)

private:
    struct Pending
    {
        pid_t pid;
        juce::uint32 since;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            bool waiting;
            {
                const juce::ScopedLock lock (pendingLock);
                const auto now = juce::Time::getMillisecondCounter();

                for (const auto& helper : pending)
                    if (now - helper.since > 2000)
                        killHelper (helper.pid);

                waiting = collectEnded();
            }

            wakeUp.wait (waiting ? 5 : -1);
        }
    }

    /** Collects every pending helper that has ended; true while some remain. */
    bool collectEnded()
    {
        pending.erase (
            std::remove_if (pending.begin(), pending.end(),
                            [] (const Pending& helper)
                            {
                                int status = 0;
                                const auto result = waitpid (helper.pid, &status, WNOHANG);
                                // ECHILD: the host collects its children itself.
                                return result == helper.pid || (result < 0 && errno != EINTR);
                            }),
            pending.end());
        return ! pending.empty();
    }

    juce::CriticalSection pendingLock;
    std::vector<Pending> pending;
    juce::WaitableEvent wakeUp;
};

JUCE_IMPLEMENT_SINGLETON (HelperReaper)

/** The host's environment for the helper, less what would load the host's own libraries or
    toolkit modules into it. */
std::vector<std::string> helperEnvironment()
{
    static const char* const dropped[] = { "LD_PRELOAD=",  "LD_LIBRARY_PATH=", "GTK_PATH=",
                                           "GTK_MODULES=", "GTK3_MODULES=",    "GDK_BACKEND=" };
    std::vector<std::string> result;

    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const auto isDropped =
            std::any_of (std::begin (dropped), std::end (dropped),
                         [entry] (const char* prefix)
                         { return std::strncmp (*entry, prefix, std::strlen (prefix)) == 0; });

        if (! isDropped)
            result.emplace_back (*entry);
    }

    return result;
}

std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& text : strings)
        pointers.push_back (text.data());

    pointers.push_back (nullptr);
    return pointers;
}

/** The helper's command line: its socket, this process, the page and the window. */
std::vector<std::string> helperArguments (const juce::File& helper,
                                          const WebViewProcess::Settings& settings)
{
    std::vector<std::string> arguments {
        helper.getFullPathName().toStdString(),
        "--fd",
        std::to_string (kHelperSocket),
        "--host-pid",
        std::to_string (getpid()),
        "--url",
        settings.address.toStdString(),
        "--size",
        std::to_string (juce::jlimit (1, 16384, settings.width)) + "x"
            + std::to_string (juce::jlimit (1, 16384, settings.height)),
        "--background",
        settings.background.toDisplayString (false).toLowerCase().toStdString(),
    };

    for (const auto& address : settings.allowedAddresses)
        if (address != settings.address)
            arguments.insert (arguments.end(), { "--allow", address.toStdString() });

    if (settings.parentWindow != 0)
        arguments.insert (arguments.end(), { "--parent", std::to_string (settings.parentWindow) });

    return arguments;
}

/** Starts the helper with `helperEnd` as its socket; the result of posix_spawn. Nothing of the
    host but standard error and the socket; default signal handling and no blocked signals,
    whatever the host's thread had; a process group of its own. */
int spawnHelper (pid_t& pid, std::vector<std::string> arguments, int helperEnd)
{
    auto environment = helperEnvironment();
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, helperEnd, kHelperSocket);
    posix_spawn_file_actions_addclosefrom_np (&actions, kHelperSocket + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t signals;
    sigemptyset (&signals);
    posix_spawnattr_setsigmask (&attributes, &signals);
    sigfillset (&signals);
    posix_spawnattr_setsigdefault (&attributes, &signals);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                               | POSIX_SPAWN_SETPGROUP);

    const auto result =
        posix_spawn (&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return result;
}
} // namespace

//==============================================================================
juce::File WebViewProcess::findHelper()
{
    const auto folder = getOwnBinaryFile().getParentDirectory();

    for (const auto& candidate : { folder.getChildFile (kHelperName),
                                   folder.getSiblingFile ("Resources").getChildFile (kHelperName),
                                   folder.getSiblingFile ("lib/ovlo").getChildFile (kHelperName) })
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;

    return folder.getChildFile (kHelperName);
}

WebViewProcess::WebViewProcess (const juce::File& helper, const Settings& settings)
{
    if (! helper.existsAsFile())
    {
        startError = "its web view helper (" + juce::String (kHelperName)
                     + ") is missing from the plug-in's folder";
        return;
    }

    int ends[2];

    if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
    {
        startError =
            "no connection to its web view helper (" + juce::String (strerror (errno)) + ")";
        return;
    }

    socket = ends[0];

    // The helper's end must not already sit on the descriptor it is moved to: a dup2 onto
    // itself would keep the close-on-exec flag.
    auto helperEnd = ends[1];

    if (helperEnd == kHelperSocket)
    {
        helperEnd = fcntl (ends[1], F_DUPFD_CLOEXEC, kHelperSocket + 1);
        close (ends[1]);
    }

    const auto result = spawnHelper (pid, helperArguments (helper, settings), helperEnd);
    close (helperEnd);

    if (result != 0)
    {
        pid = -1;
        startError =
            "its web view helper could not start (" + juce::String (strerror (result)) + ")";
    }
}

WebViewProcess::~WebViewProcess()
{
    if (socket >= 0)
    {
        send ("quit");
        close (socket);
    }

    if (pid > 0)
        HelperReaper::getInstance()->collect (pid);
}

std::vector<WebViewProcess::Message> WebViewProcess::readMessages()
{
    std::vector<Message> messages;

    if (failed)
        return messages;

    if (pid <= 0)
    {
        markFailed (messages, startError);
        return messages;
    }

    for (;;)
    {
        char buffer[1024];
        const auto received = recv (socket, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (received < 0 && errno == EINTR)
            continue;

        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;

        if (received <= 0)
        {
            markFailed (messages, describeExit());
            return messages;
        }

        pending.append (buffer, (size_t) received);

        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            const auto line = juce::String::fromUTF8 (pending.data(), (int) end);
            pending.erase (0, end + 1);

            const auto kind = line.upToFirstOccurrenceOf (" ", false, false);
            const auto text = line.fromFirstOccurrenceOf (" ", false, false);

            if (kind == "window" && text.containsOnly ("0123456789") && text.isNotEmpty())
                messages.push_back ({ Message::Kind::window, text });
            else if (kind == "loaded")
                messages.push_back ({ Message::Kind::loaded, text });
            else if (kind == "refused")
                messages.push_back ({ Message::Kind::refused, text });
            else if (kind == "error")
                helperError = text;
        }

        if (pending.size() > kMaxLineLength)
        {
            markFailed (messages, "its web view helper sent what it should not");
            return messages;
        }
    }

    return messages;
}

void WebViewProcess::sendSize (int width, int height)
{
    send ("size " + juce::String (juce::jlimit (1, 16384, width)) + " "
          + juce::String (juce::jlimit (1, 16384, height)));
}

void WebViewProcess::sendFocus() { send ("focus"); }

void WebViewProcess::terminate()
{
    if (pid > 0)
        killHelper (pid);
}

void WebViewProcess::send (const juce::String& line)
{
    if (socket < 0 || failed)
        return;

    // A helper that does not read loses the message rather than stalling the window; a gone
    // one must not raise SIGPIPE in the host.
    const auto text = line + "\n";
    ::send (socket, text.toRawUTF8(), text.getNumBytesAsUTF8(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void WebViewProcess::markFailed (std::vector<Message>& messages, const juce::String& reason)
{
    failed = true;
    messages.push_back ({ Message::Kind::failed, reason });
}

juce::String WebViewProcess::describeExit()
{
    if (helperError.isNotEmpty())
        return "the system web view (WebKitGTK) did not start here (" + helperError + ")";

    int status = 0;

    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        pid = -1;

        if (WIFSIGNALED (status))
            return "its web view helper stopped (signal " + juce::String (WTERMSIG (status)) + ")";

        return "its web view helper exited (status " + juce::String (WEXITSTATUS (status)) + ")";
    }

    return "its web view helper closed its connection";
}

} // namespace Ovlo
