/*
 * Starts a test program with posix_spawn and tracks it until it ends. The child gets the current
 * environment with the given overrides, writes stdout and stderr to one file, and leads a new
 * process group with default signal actions and no blocked signals. wait polls for the end, kills
 * the group on timeout and caches the result. The destructor kills the whole group and reaps the
 * child if wait has not already done so.
 */
#include "crash/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Ovlo::test
{
ChildProcess::ChildProcess (const std::string& program, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& environment,
                            const juce::File& output)
    : outputFile (output)
{
    std::vector<std::string> environmentEntries;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        // An entry is dropped when its name is a key of `environment`, whether the override sets
        // or removes it. For example, "TZ=Europe/Berlin" is dropped when `environment` holds "TZ";
        // the loop below then adds the new value, or nothing for nullopt.
        if (environment.count (text.substr (0, text.find ('='))) == 0)
            environmentEntries.push_back (text);
    }
    for (const auto& [name, value] : environment)
        if (value.has_value())
            environmentEntries.push_back (name + "=" + *value);

    std::vector<char*> argv { const_cast<char*> (program.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    // envp points into environmentEntries' strings, so that vector must not change until
    // posix_spawn has run.
    std::vector<char*> envp;
    for (auto& entry : environmentEntries)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto outputPath = outputFile.getFullPathName().toStdString();
    // The child's fd 1 is opened on the output file, truncating any earlier run's text. The dup2
    // below then copies it to fd 2, so it must come after this open.
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // With process group 0 the child leads a new group whose id is its pid, which is what
    // kill(-pid) relies on. Every signal is set back to its default action and none is blocked, so
    // the test runner's own signal setup does not reach the child.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF
                                               | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup (&attributes, 0);
    sigset_t all, none;
    sigfillset (&all);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setsigmask (&attributes, &none);

    // On failure pid is -1: wait then returns a default Ending and the destructor does nothing.
    if (posix_spawn (&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
}

ChildProcess::~ChildProcess()
{
    // The group is killed even after the child has ended, so anything it started goes too.
    if (pid > 0)
        ::kill (-pid, SIGKILL);

    // Reaps the child here only when wait has not done so already.
    if (pid > 0 && ! ending.has_value())
        waitpid (pid, nullptr, 0);
}

ChildProcess::Ending ChildProcess::wait (int timeoutMs)
{
    if (ending.has_value())
        return *ending;

    Ending result;
    if (pid <= 0)
        return result;

    // Polls with WNOHANG every 5 ms until the child ends or the millisecond counter passes the
    // deadline.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;

    for (;;)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            break;

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            result.timedOut = true;
            ::kill (-pid, SIGKILL);
            waitpid (pid, &status, 0);
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    result.exited = WIFEXITED (status);
    result.exitCode = result.exited ? WEXITSTATUS (status) : -1;
    result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    // The ending is cached, because a child can be reaped only once; later calls return the same
    // value.
    ending = result;
    return result;
}

std::string describe (const ChildProcess::Ending& ending)
{
    // timedOut is checked first because a timed-out run also carries the kill signal.
    if (ending.timedOut)
        return "timed out";
    if (ending.exited)
        return "exited with " + std::to_string (ending.exitCode);
    return "ended by signal " + std::to_string (ending.signal);
}

} // namespace Ovlo::test
