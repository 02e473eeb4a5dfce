#pragma once

#include "crash/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Ovlo::test
{
/** A home folder for child processes: their crash report lands in .config/oVlo below it. */
class ChildHome
{
public:
    ChildHome();
    ~ChildHome();

    [[nodiscard]] juce::File getFolder() const { return folder.getFile(); }
    [[nodiscard]] juce::File getCrashFile() const;
    [[nodiscard]] juce::File getMarkerFile() const { return getFolder().getChildFile ("marker"); }

    /** The crash report file's bytes ("" when it does not exist). */
    [[nodiscard]] std::string readCrashFile() const;
    void writeCrashFile (const std::string& bytes) const;

    struct Run
    {
        ChildProcess::Ending ending;
        juce::String output;
        juce::int64 startMs = 0, endMs = 0;
    };

    /** Runs `program` with HOME here, no XDG_CONFIG_HOME, the report server address given
        (empty: none) and the time zone given. */
    Run runProgram (const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& serverAddress = {},
                    const std::string& timeZone = "UTC") const;

#ifdef OVLO_CRASH_CHILD_BINARY
    /** Runs the crash child (tests/crash/child). */
    Run runChild (const std::vector<std::string>& arguments, const std::string& serverAddress = {},
                  const std::string& timeZone = "UTC") const
    {
        return runProgram (OVLO_CRASH_CHILD_BINARY, arguments, serverAddress, timeZone);
    }
#endif

private:
    juce::TemporaryFile folder;
};

/** The fields of a crash report file that a test knows in advance. */
struct ExpectedCrashReport
{
    std::string exceptionType;
    std::string hostName;
    juce::StringArray breadcrumbs;
    std::string traceContains = "ovlo-crash-child"; // a frame of the crashing code
};

/** Checks the report file byte by byte: thirteen lines, each ended by CR LF, the fixed texts,
    the values escaped, a stack trace through the crashing code, a timestamp between `startMs` and
   `endMs` in the framework's ISO 8601 form. */
void expectCrashReportLayout (const std::string& text, const ExpectedCrashReport& expected,
                              juce::int64 startMs, juce::int64 endMs);

} // namespace Ovlo::test
