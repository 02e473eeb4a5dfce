// The process the crash tests start: it constructs the processor, then crashes as it is told.
// Usage: see tests/crash/CrashChild.h.

#include "crash/CrashChild.h"

#include "crash/CrashReporter.h"
#include "plugin/ProcessorWrapper.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Descriptor for the --marker file, or -1 when none was given; the previous handler appends a line
// to it so that its running can be seen from outside.
int markerFile = -1;
// For each signal, whether the previous handler ends the process instead of returning.
bool previousHandlerExits[NSIG] {};

// Runs as a signal handler, so it formats into a stack buffer and uses only write and _exit. The
// line reads "previous <signal> <si_code>", with 0 as the code when no info is passed.
void previousHandler (int signal, siginfo_t* info, void*)
{
    char line[64];
    const auto length = snprintf (line, sizeof (line), "previous %d %d\n", signal,
                                  info != nullptr ? info->si_code : 0);
    if (markerFile >= 0 && length > 0) [[maybe_unused]]
        const auto written = write (markerFile, line, (size_t) length);

    if (previousHandlerExits[signal])
        _exit (Ovlo::test::previousHandlerExitCode);
}

// Maps a name, as CrashReporter::getSignalName spells it, back to one of the five signals listed;
// any other name exits with status 2.
int signalNamed (const juce::String& name)
{
    for (const auto signal : { SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV })
        if (name == Ovlo::CrashReporter::getSignalName (signal))
            return signal;

    std::cerr << "unknown signal " << name << std::endl;
    std::exit (2);
}

void installPreviousHandler (const juce::String& description)
{
    // The description is "NAME" or "NAME:exit": the part before the first colon picks the signal,
    // and the ":exit" suffix makes the handler end the process.
    const auto signal = signalNamed (description.upToFirstOccurrenceOf (":", false, false));
    previousHandlerExits[signal] = description.endsWith (":exit");

    struct sigaction action
    {
    };
    action.sa_sigaction = previousHandler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    // Installed while arguments are read, so before the processor is constructed.
    sigaction (signal, &action, nullptr);
}

// "direct:N" calls the reporter's handler with number N without any real fault. "upload" returns 3
// if uploads are not done within 60 s, and an unknown step returns 2.
int runStep (const juce::String& step)
{
    if (step.startsWith ("raise:"))
        raise (signalNamed (step.fromFirstOccurrenceOf (":", false, false)));
    else if (step == "fault")
        *static_cast<volatile int*> (nullptr) = 1;
    else if (step == "abort")
        std::abort();
    else if (step.startsWith ("direct:"))
        Ovlo::CrashReporter::signalHandler (
            step.fromFirstOccurrenceOf (":", false, false).getIntValue());
    else if (step == "upload")
        return Ovlo::CrashReporter::getInstance().waitForUploads (60000) ? 0 : 3;
    else
        return 2;

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Crashing is the point here: no core files.
    const rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);

    juce::ScopedJuceInitialiser_GUI juce;

    int loads = 0;
    juce::String hostInfo;
    juce::StringArray steps;

    // Options that take a value consume the next argument; anything else, including an option
    // given last without its value, becomes a step.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (argument == "--loads" && hasValue)
            loads = juce::String (argv[++i]).getIntValue();
        else if (argument == "--host-info" && hasValue)
            hostInfo = argv[++i];
        else if (argument == "--previous" && hasValue)
            installPreviousHandler (argv[++i]);
        else if (argument == "--marker" && hasValue)
            markerFile = open (argv[++i], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        else
            steps.add (argument);
    }

    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);

    if (hostInfo.isNotEmpty())
        Ovlo::CrashReporter::getInstance().setHostInfo (hostInfo, {});

    // Loads presets by index in order before any step runs.
    for (int i = 0; i < loads; ++i)
        processor.loadPresetByName (Ovlo::test::breadcrumbPresetName (i));

    // Steps run in command-line order, and the first nonzero result becomes the exit status.
    for (const auto& step : steps)
        if (const auto failed = runStep (step))
            return failed;

    // Printed only when every step returned 0, so a run that survived can be told from one that
    // crashed.
    std::cout << "survived" << std::endl;
    return 0;
}
