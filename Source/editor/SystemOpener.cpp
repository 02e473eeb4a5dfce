#include "editor/SystemOpener.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Ovlo
{
namespace
{
/** The first executable regular file of this name in the directories of PATH. */
std::string findOnPath (const std::string& name)
{
    const auto* pathVariable = std::getenv ("PATH");
    const std::string path = pathVariable != nullptr ? pathVariable : "/usr/bin:/bin";

    for (std::size_t start = 0; start <= path.size();)
    {
        const auto end = std::min (path.find (':', start), path.size());
        const auto directory = path.substr (start, end - start);
        start = end + 1;

        // An empty entry would mean the current directory: never look there.
        if (directory.empty() || directory[0] != '/')
            continue;

        const auto candidate = directory + "/" + name;
        struct stat info
        {
        };

        if (::stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode)
            && ::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    return {};
}

/** Runs the program with exactly these arguments, with no descriptor of this process beyond
    the standard three and with default signal handling, and waits for it. */
bool runAndWait (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    // Hosts block signals in their threads and install handlers; the child must not inherit them.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t child = 0;
    const auto result =
        ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    if (result != 0)
        return false;

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
    {
        // A host that ignores SIGCHLD has its children reaped by the system: it started.
        if (errno == ECHILD)
            return true;

        if (errno != EINTR)
            return false;
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
const juce::String shellSensitiveCharacters { "\"$`\\ " };

/** True for the part of a web address between "//" and the path: an optional "user@", a host
    name or an IP address in brackets, and an optional port. */
bool isValidAuthority (const juce::String& authority)
{
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    auto host = hostAndPort;
    juce::String port;

    if (hostAndPort.startsWithChar ('['))
    {
        const auto close = hostAndPort.indexOfChar (']');

        if (close < 2)
            return false;

        host = hostAndPort.substring (1, close);

        if (! host.containsOnly ("0123456789abcdefABCDEF:."))
            return false;

        const auto afterHost = hostAndPort.substring (close + 1);

        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return false;

        port = afterHost.substring (1);

        if (afterHost.isNotEmpty() && port.isEmpty())
            return false;
    }
    else
    {
        if (hostAndPort.containsChar (':'))
        {
            host = hostAndPort.upToLastOccurrenceOf (":", false, false);
            port = hostAndPort.fromLastOccurrenceOf (":", false, false);

            if (port.isEmpty())
                return false;
        }

        if (host.isEmpty())
            return false;

        for (const auto character : host)
            if (character < 0x80 && ! juce::CharacterFunctions::isLetterOrDigit (character)
                && ! juce::String ("-._~%").containsChar (character))
                return false;
    }

    return port.length() <= 5 && port.containsOnly ("0123456789");
}
} // namespace

bool openWithSystemOpener (const juce::String& address)
{
    const auto utf8 = address.toStdString();

    if (utf8.empty() || utf8.size() > maxOpenerAddressBytes)
        return false;

    const auto opener = findOnPath ("xdg-open");
    const auto newSession = findOnPath ("setsid");

    if (opener.empty() || newSession.empty())
        return false;

    // setsid forks the opener into a session of its own and returns at once, so waiting for it
    // takes no time and leaves no child behind.
    return runAndWait ({ newSession, "--fork", opener, utf8 });
}

std::optional<juce::String> makeBrowsableAddress (const juce::String& text)
{
    auto address = text.trim();

    if (address.containsChar ('@') && ! address.containsChar (':'))
        address = "mailto:" + address;

    if (! address.containsChar (':'))
        return std::nullopt;

    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return std::nullopt;

    if (scheme != "mailto")
    {
        const auto rest = address.fromFirstOccurrenceOf (":", false, false);

        if (! rest.startsWith ("//"))
            return std::nullopt;

        const auto authority = rest.substring (2);
        const auto end = authority.indexOfAnyOf ("/?#");

        if (! isValidAuthority (end < 0 ? authority : authority.substring (0, end)))
            return std::nullopt;
    }

    juce::String safe;

    for (const auto character : address)
    {
        if (character < 0x20 || character == 0x7f
            || shellSensitiveCharacters.containsChar (character))
            safe << "%"
                 << juce::String::toHexString ((int) character).paddedLeft ('0', 2).toUpperCase();
        else
            safe << juce::String::charToString (character);
    }

    return safe;
}

} // namespace Ovlo
