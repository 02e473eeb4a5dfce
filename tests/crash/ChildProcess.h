#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Ovlo::test
{
/** A program started with its own environment in a process group of its own. The group is
    killed when the object goes, so nothing it started outlives the test. */
class ChildProcess
{
public:
    /** Starts `program` with `arguments`. The environment is this process's, with each entry of
        `environment` set (or removed, for nullopt). Output goes to `outputFile`. */
    ChildProcess (const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::optional<std::string>>& environment,
                  const juce::File& outputFile);
    ~ChildProcess();

    struct Ending
    {
        bool exited = false;   // ended by exit
        int exitCode = -1;     // when exited
        int signal = 0;        // the signal that ended it, otherwise
        bool timedOut = false; // killed because it took too long
    };

    /** Waits for the process to end; kills it after `timeoutMs`. */
    Ending wait (int timeoutMs = 60000);

    [[nodiscard]] juce::String getOutput() const { return outputFile.loadFileAsString(); }

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

private:
    pid_t pid = -1;
    std::optional<Ending> ending;
    juce::File outputFile;
};

/** Describes how a child ended, for failure messages. */
std::string describe (const ChildProcess::Ending& ending);

} // namespace Ovlo::test
