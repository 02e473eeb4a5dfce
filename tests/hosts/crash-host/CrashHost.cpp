// A plain LV2 host with a crash handler of its own, as DAWs have: it loads a plug-in through
// lilv, runs it, unloads it, and then crashes.
// Usage: ovlo-lv2-crash-host BUNDLE URI MARKER
// The host's SIGSEGV handler writes "host handler" to MARKER and exits with 42.

#include "hosts/Lv2Host.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
int markerFile = -1;

void hostCrashHandler (int)
{
    static constexpr char line[] = "host handler\n";
    if (markerFile >= 0) [[maybe_unused]]
        const auto written = write (markerFile, line, sizeof (line) - 1);
    _exit (42);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);

    markerFile = open (argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct sigaction action
    {
    };
    action.sa_handler = hostCrashHandler;
    sigemptyset (&action.sa_mask);
    sigaction (SIGSEGV, &action, nullptr);

    {
        Ovlo::test::Lv2Host host (argv[1], argv[2], 48000.0, 256);
        if (! host.isLoaded())
            return 3;

        std::vector<std::vector<float>> audio (4, std::vector<float> (256, 0.0f));
        std::vector<const float*> inputs;
        for (int i = 0; i < host.getNumAudioInputs(); ++i)
            inputs.push_back (audio[(size_t) i % 2].data());
        std::vector<float*> outputs { audio[2].data(), audio[3].data() };
        host.run (inputs.data(), outputs.data(), 256);
    } // the plug-in is unloaded here

    raise (SIGSEGV);
    return 4;
}
