// The editor's web view in real hosts, on a virtual display of the test's own (Xvfb): the built
// VST3 bundles through JUCE's hosting and the built LV2 bundles with their X11 UI through lilv,
// both driven by ovlo-editor-host (tests/hosts/editor-host). Every host runs with a marker in
// its environment, which the web view helper and WebKit's processes inherit, so that the tests
// find every process a host left behind, and kill them when a test fails.

#include "crash/ReportServer.h"
#include "editor/WebViewProcess.h"
#include "editor/web/WebBridge.h"
#include "hosts/Lv2Host.h"
#include "plugin/ProcessorWrapper.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace juce
{
// JUCE's own message loop step, which its headers do not declare.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct Product
{
    const char* vst3Binary;
    const char* lv2Bundle;
    const char* lv2Uri;
};

const Product pro { OVLO_PRO_VST3_BINARY, OVLO_PRO_LV2_BUNDLE,
                    "https://ovlo.audio/plugins/ovlo-pro" };

juce::File vst3Bundle (const char* binary)
{
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File artefact (const juce::String& name)
{
    return juce::File (OVLO_TEST_ARTEFACTS).getChildFile (name);
}

/** Starts a program with extra environment entries; its standard output comes back through a
    pipe. */
pid_t spawn (const std::vector<std::string>& arguments,
             const std::vector<std::string>& extraEnvironment, int* outputPipe)
{
    std::vector<std::string> environment (extraEnvironment);

    for (auto** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back (*entry);

    std::vector<char*> argv, envp;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    int ends[2] = { -1, -1 };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);

    if (outputPipe != nullptr)
    {
        EXPECT_EQ (pipe2 (ends, O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    }

    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t pid = -1;
    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (outputPipe != nullptr)
    {
        close (ends[1]);
        *outputPipe = ends[0];
    }

    return result == 0 ? pid : -1;
}

/** An Xvfb server of this test process. It never takes display 0: the framework connects any
    process without DISPLAY to ":0.0", so a display there would capture other tests' processes,
    which then die with it. */
class VirtualDisplay
{
public:
    /** The display the tests share. */
    static const std::string& getName()
    {
        static VirtualDisplay display;
        return display.name;
    }

    /** A display of its own, for a host whose window must not lie under another's. */
    VirtualDisplay()
    {
        // Xvfb exits at once when the display is taken; the next number is tried then.
        for (int number = 100; number < 200 && name.empty(); ++number)
            start (std::string (":").append (std::to_string (number)));

        if (name.empty())
            throw std::runtime_error ("Xvfb did not start (scripts/setup.sh installs xvfb)");
    }

    void start (const std::string& display)
    {
        int numberPipe = -1;
        pid = spawn ({ "Xvfb", display, "-displayfd", "1", "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp" },
                     {}, &numberPipe);

        if (pid <= 0)
            return;

        std::string number;
        pollfd poller { numberPipe, POLLIN, 0 };

        while (number.find ('\n') == std::string::npos && poll (&poller, 1, 20000) > 0)
        {
            char buffer[16];
            const auto received = read (numberPipe, buffer, sizeof (buffer));

            if (received <= 0)
                break;

            number.append (buffer, (size_t) received);
        }

        close (numberPipe);

        if (number.find ('\n') == std::string::npos)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
            pid = -1;
            return;
        }

        name = std::string (":").append (number, 0, number.find ('\n'));
    }

public:
    ~VirtualDisplay()
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }

    const std::string& getDisplayName() const noexcept { return name; }

private:
    pid_t pid = -1;
    std::string name;

    JUCE_DECLARE_NON_COPYABLE (VirtualDisplay)
};

/** A mapped top-level window on the virtual display, as a host gives its plug-in UIs; the window
    and the connection close with it. */
struct HostWindow
{
    HostWindow (int width, int height)
    {
        setenv ("DISPLAY", VirtualDisplay::getName().c_str(), 1);
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                      (unsigned int) width, (unsigned int) height, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    Display* display = nullptr;
    Window window = 0;
};

struct ProcessInfo
{
    pid_t pid;
    std::string name;
    char state;
};

/** Every process but this one whose environment holds `marker`. */
std::vector<ProcessInfo> processesWithMarker (const std::string& marker)
{
    std::vector<ProcessInfo> found;
    const auto entry = "OVLO_TEST_MARKER=" + marker;

    for (const auto& folder :
         juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = folder.getFileName().getIntValue();

        if (pid <= 0 || pid == getpid())
            continue;

        const auto read = [&folder] (const char* name)
        {
            std::ifstream stream (folder.getChildFile (name).getFullPathName().toStdString(),
                                  std::ios::binary);
            return std::string (std::istreambuf_iterator<char> (stream), {});
        };

        const auto text = read ("environ");
        const juce::String stat (read ("stat"));
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trim();

        // A zombie has no environment left to read, so a process that ended is never counted.
        const auto entries = std::string (1, '\0') + text + std::string (1, '\0');

        if (entries.find (std::string (1, '\0') + entry + std::string (1, '\0'))
            != std::string::npos)
            found.push_back ({ pid,
                               stat.fromFirstOccurrenceOf ("(", false, false)
                                   .upToLastOccurrenceOf (")", false, false)
                                   .toStdString(),
                               state.isEmpty() ? '?' : (char) state[0] });
    }

    return found;
}

std::string describe (const std::vector<ProcessInfo>& processes)
{
    std::string text;

    for (const auto& process : processes)
        text += std::to_string (process.pid) + " " + process.name + " (" + process.state + ") ";

    return text;
}

/** Waits until no process carries `marker` (an ended one may wait a while for init to collect
    it); what still runs after `timeoutMs`, described, or "". */
std::string processesLeftWithMarker (const std::string& marker, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const auto left = describe (processesWithMarker (marker));

        if (left.empty() || juce::Time::getMillisecondCounter() > deadline)
            return left;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

/** One run of a test host (ovlo-editor-host unless told) with a marker of its own. Whatever
    happens, the host and every process carrying its marker are gone when this object is. */
class EditorHostRun
{
public:
    explicit EditorHostRun (std::vector<std::string> options,
                            const std::string& program = OVLO_EDITOR_HOST,
                            const std::string& display = VirtualDisplay::getName())
        : marker (juce::Uuid().toString().toStdString())
    {
        std::vector<std::string> arguments { program };
        arguments.insert (arguments.end(), options.begin(), options.end());
        pid = spawn (arguments, { "DISPLAY=" + display, "OVLO_TEST_MARKER=" + marker }, &output);
    }

    ~EditorHostRun()
    {
        if (pid > 0)
            killHost();

        for (const auto& process : processesWithMarker (marker))
            kill (process.pid, SIGKILL);

        close (output);
    }

    /** Reads the host's report until `name` appears or the host ends; false after `timeoutMs`. */
    bool waitFor (const std::string& name, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (values.count (name) == 0)
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline || ended)
                return values.count (name) > 0;

            pollfd poller { output, POLLIN, 0 };

            if (poll (&poller, 1, (int) (deadline - now)) <= 0)
                continue;

            char buffer[1024];
            const auto received = read (output, buffer, sizeof (buffer));

            if (received <= 0)
            {
                ended = true;
                continue;
            }

            pending.append (buffer, (size_t) received);

            for (auto end = pending.find ('\n'); end != std::string::npos;
                 end = pending.find ('\n'))
            {
                const auto line = pending.substr (0, end);
                pending.erase (0, end + 1);
                log += line + "\n";
                const auto space = line.find (' ');
                values[line.substr (0, space)] =
                    space == std::string::npos ? "" : line.substr (space + 1);
            }
        }

        return true;
    }

    /** Waits for the host to end by itself; its exit status, or -1 when it had to be killed. */
    int waitForExit (int timeoutMs)
    {
        waitFor ("done", timeoutMs);
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        for (;;)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }

            if (juce::Time::getMillisecondCounter() > deadline)
            {
                killHost();
                return -1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void killHost()
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    int value (const std::string& name) const
    {
        const auto found = values.find (name);
        return found != values.end() ? std::stoi (found->second) : -1;
    }

    const std::string marker;
    std::map<std::string, std::string> values;
    std::string log;

private:
    pid_t pid = -1;
    int output = -1;
    bool ended = false;
    std::string pending;
};

std::vector<std::string> hostOptions (const std::string& format, const Product& product)
{
    if (format == "vst3")
        return { "--format", "vst3", "--plugin",
                 vst3Bundle (product.vst3Binary).getFullPathName().toStdString() };

    return { "--format", "lv2", "--plugin", product.lv2Bundle, "--uri", product.lv2Uri };
}

std::vector<std::string> operator+ (std::vector<std::string> left,
                                    const std::vector<std::string>& right)
{
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

//==============================================================================
TEST (EditorInRealHosts, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    for (const std::string format : { "vst3", "lv2" })
    {
        SCOPED_TRACE (format);
        const auto screenshot = artefact ("editor-" + juce::String (format) + ".png");
        EditorHostRun host (
            hostOptions (format, pro)
            + std::vector<std::string> { "--cycles", "50", "--screenshot",
                                         screenshot.getFullPathName().toStdString() });

        ASSERT_EQ (host.waitForExit (480000), 0) << host.log;
        EXPECT_EQ (host.value ("cycles"), 50);
        EXPECT_EQ (host.value ("toolkit-libraries"), 0) << "no GTK or WebKit in the host";
        EXPECT_EQ (host.value ("child-processes"), 0) << "every helper was collected";
        EXPECT_GT (host.value ("audio-blocks"), 0);
        // Hang guards only, loose enough for a machine at a load of 10 and more; the figures
        // themselves are in the log.
        EXPECT_LT (host.value ("longest-open-ms"), 10000) << host.log;
        EXPECT_LT (host.value ("longest-close-ms"), 10000) << host.log;
        EXPECT_TRUE (screenshot.existsAsFile());
        std::cout << format << ":\n" << host.log;
        EXPECT_EQ (processesLeftWithMarker (host.marker), "");
    }
}

TEST (EditorInRealHosts, NoHelperOutlivesAHostKilledWithTheEditorOpen)
{
    for (const std::string format : { "vst3", "lv2" })
    {
        SCOPED_TRACE (format);
        EditorHostRun host (hostOptions (format, pro)
                            + std::vector<std::string> { "--cycles", "0", "--hold" });
        ASSERT_TRUE (host.waitFor ("holding", 60000)) << host.log;

        const auto whileOpen = processesWithMarker (host.marker);
        EXPECT_TRUE (std::any_of (whileOpen.begin(), whileOpen.end(),
                                  [] (const ProcessInfo& process)
                                  { return process.name == "ovlo-webview"; }))
            << describe (whileOpen);

        host.killHost();
        EXPECT_EQ (processesLeftWithMarker (host.marker), "") << "left behind";
    }
}

/** A copy of oVlo Pro's bundle in a folder of its own, whose web view helper is replaced by a
    script (or missing); the folder goes with this object. */
struct BundleWithOtherHelper
{
    explicit BundleWithOtherHelper (const std::string& formatToUse)
        : format (formatToUse)
    {
        const auto isVst3 = format == "vst3";
        bundle = folder.getFile().getChildFile (isVst3 ? "oVlo Pro.vst3" : "oVlo Pro.lv2");
        helper =
            bundle.getChildFile (isVst3 ? "Contents/x86_64-linux/ovlo-webview" : "ovlo-webview");
        copied = (isVst3 ? vst3Bundle (pro.vst3Binary) : juce::File (pro.lv2Bundle))
                     .copyDirectoryTo (bundle)
                 && helper.deleteFile();
    }

    ~BundleWithOtherHelper() { folder.getFile().deleteRecursively(); }

    /** The helper becomes `script`; without one there is no helper. */
    bool setHelper (const juce::String& script) const
    {
        return copied
               && (script.isEmpty()
                   || (helper.replaceWithText (script, false, false, "\n")
                       && helper.setExecutePermission (true)));
    }

    std::vector<std::string> optionsForHost() const
    {
        auto options = hostOptions (format, pro);
        options[3] = bundle.getFullPathName().toStdString();
        return options;
    }

    const std::string format;
    const juce::TemporaryFile folder;
    juce::File bundle, helper;
    bool copied = false;
};

TEST (EditorInRealHosts, ShowsTheFallbackWhenTheHelperCannotRun)
{
    struct Case
    {
        const char* name;
        const char* helperScript; // empty: no helper at all
        int minMs, boundMs;
    };

    // A helper that fails or exits is given up on at once; one that lives but never answers is
    // given the editor's 30 seconds, which a busy machine may need to start the web view.
    const Case cases[] {
        { "never answers", "#!/bin/sh\nexec sleep 60\n", 29900, 34000 },
        { "missing", "", 0, 2000 },
        { "exits at once", "#!/bin/sh\nexit 1\n", 0, 2000 },
        { "crashes", "#!/bin/sh\nkill -SEGV $$\n", 0, 2000 },
    };

    struct Run
    {
        /** With `displayOfItsOwn`, the host's window is alone on a display, where the
            screenshots of hosts running beside it cannot cover it. */
        Run (const std::string& format, const Case& c, bool displayOfItsOwn = false)
            : name (format + ": " + c.name)
            , bundle (format)
            , testCase (c)
            , display (displayOfItsOwn ? std::make_unique<VirtualDisplay>() : nullptr)
        {
            const auto screenshot =
                artefact ("editor-fallback-" + juce::String (format) + "-" + c.name + ".png")
                    .getFullPathName()
                    .replaceCharacter (' ', '-')
                    .toStdString();
            if (bundle.setHelper (c.helperScript))
                host = std::make_unique<EditorHostRun> (
                    bundle.optionsForHost()
                        + std::vector<std::string> { "--cycles", "2", "--expect", "fallback",
                                                     "--screenshot", screenshot },
                    OVLO_EDITOR_HOST,
                    display != nullptr ? display->getDisplayName() : VirtualDisplay::getName());
        }

        void check() const
        {
            SCOPED_TRACE (name);
            ASSERT_NE (host, nullptr) << "the bundle could not be copied";
            ASSERT_EQ (host->waitForExit (120000), 0) << host->log;
            EXPECT_LT (host->value ("longest-to-fallback-ms"), testCase.boundMs) << host->log;
            EXPECT_GE (host->value ("longest-to-fallback-ms"), testCase.minMs) << host->log;
            EXPECT_EQ (host->value ("toolkit-libraries"), 0);
            EXPECT_EQ (host->value ("child-processes"), 0) << host->log;
            EXPECT_EQ (describe (processesWithMarker (host->marker)), "");
            std::cout << name << ": fallback after " << host->value ("longest-to-fallback-ms")
                      << " ms at most\n";
        }

        const std::string name;
        const BundleWithOtherHelper bundle;
        const Case& testCase;
        const std::unique_ptr<VirtualDisplay> display;
        std::unique_ptr<EditorHostRun> host;
    };

    // The runs whose helper never answers wait the editor's full time: they run side by side,
    // each on a display of its own, and beside the others, each of which runs alone.
    std::vector<std::unique_ptr<Run>> waiting;
    for (const std::string format : { "vst3", "lv2" })
        waiting.push_back (std::make_unique<Run> (format, cases[0], true));

    for (const std::string format : { "vst3", "lv2" })
        for (const auto& c : cases)
            if (&c != &cases[0])
                Run (format, c).check();

    for (const auto& run : waiting)
        run->check();
}

// "Retry" in the fallback starts the helper again: a helper that exits at once counts its runs.
TEST (EditorInRealHosts, RetryInTheFallbackStartsTheHelperAgain)
{
    for (const std::string format : { "vst3", "lv2" })
    {
        SCOPED_TRACE (format);
        const BundleWithOtherHelper bundle (format);
        const auto runs = bundle.folder.getFile().getChildFile ("runs");
        ASSERT_TRUE (
            bundle.setHelper ("#!/bin/sh\necho run >> '" + runs.getFullPathName() + "'\nexit 1\n"));

        EditorHostRun host (bundle.optionsForHost()
                            + std::vector<std::string> { "--cycles", "2", "--expect", "fallback",
                                                         "--show-every-cycle", "--retry" });
        ASSERT_EQ (host.waitForExit (120000), 0) << host.log;
        EXPECT_EQ (juce::StringArray::fromLines (runs.loadFileAsString().trim()).size(), 4)
            << "one helper per open and one per retry\n"
            << host.log;
        EXPECT_EQ (host.value ("child-processes"), 0) << host.log;
    }
}

// Busy loops on every core, twice over: the web view helper is slow to start, and the editor
// waits for it as long as it lives rather than falling back.
TEST (EditorInRealHosts, ShowsThePageInEveryOpenOnABusyMachine)
{
    struct BusyLoops
    {
        BusyLoops()
        {
            for (unsigned int i = 0; i < 2 * juce::jmax (1u, std::thread::hardware_concurrency());
                 ++i)
                pids.push_back (spawn ({ "sh", "-c", "while :; do :; done" }, {}, nullptr));
        }

        ~BusyLoops()
        {
            for (const auto pid : pids)
                if (pid > 0)
                {
                    kill (pid, SIGKILL);
                    waitpid (pid, nullptr, 0);
                }
        }

        std::vector<pid_t> pids;
    } load;

    for (const std::string format : { "vst3", "lv2" })
    {
        SCOPED_TRACE (format);
        EditorHostRun host (hostOptions (format, pro)
                            + std::vector<std::string> { "--cycles", "10", "--show-every-cycle" });
        ASSERT_EQ (host.waitForExit (600000), 0) << host.log;
        EXPECT_EQ (host.value ("shown"), 10);
        std::cout << format << ":\n" << host.log;
    }
}

// With the page focused, keys it has no use for reach the host's window (its shortcuts: quit,
// play and stop); what is typed into the page's search field stays there.
TEST (EditorInRealHosts, KeysThePageDoesNotUseGoOnToTheHostWindow)
{
    for (const std::string format : { "vst3", "lv2" })
    {
        SCOPED_TRACE (format);
        EditorHostRun host (hostOptions (format, pro)
                            + std::vector<std::string> { "--cycles", "1", "--keys" });
        ASSERT_EQ (host.waitForExit (240000), 0) << host.log;
        EXPECT_EQ (host.values["host-keys"], "ctrl+q,space") << host.log;
    }
}

// A host built on the framework's own LV2 hosting deletes the UI 0 to 300 ms after creating it,
// while the web view helper starts and the UI settles its size, a hundred times over.
TEST (EditorInRealHosts, Lv2UiClosedSoonAfterOpeningInAFrameworkHost)
{
    EditorHostRun host ({ "--bundle", pro.lv2Bundle, "--uri", pro.lv2Uri, "--cycles", "100" },
                        OVLO_LV2_FRAMEWORK_HOST);
    ASSERT_EQ (host.waitForExit (600000), 0) << host.log;
    EXPECT_EQ (host.value ("cycles"), 100);
    EXPECT_EQ (host.value ("child-processes"), 0) << host.log;
    EXPECT_EQ (describe (processesWithMarker (host.marker)), "");
}

TEST (EditorInRealHosts, ShowsThePageInAHostThatLoadedGtk2)
{
    EditorHostRun host (hostOptions ("vst3", pro)
                        + std::vector<std::string> {
                            "--preload-gtk2", "--cycles", "1", "--screenshot",
                            artefact ("editor-gtk2-host.png").getFullPathName().toStdString() });

    ASSERT_EQ (host.waitForExit (120000), 0) << host.log;
    EXPECT_EQ (host.value ("toolkit-libraries"), 0) << "nothing but GTK 2 itself";
    std::cout << host.log;
}

//==============================================================================
int runHelper (const std::vector<std::string>& options)
{
    std::vector<std::string> arguments { OVLO_WEBVIEW_HELPER };
    arguments.insert (arguments.end(), options.begin(), options.end());
    // No display at all: whatever the helper decides about its options comes before it opens one.
    const auto pid = spawn (arguments, { "DISPLAY=" }, nullptr);
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

TEST (WebViewHelper, RefusesArgumentsItWasNotMadeFor)
{
    const auto host = std::to_string (getpid());
    const std::string page = "http://127.0.0.1:5555/0123/";
    const std::vector<std::vector<std::string>> cases {
        {},
        { "--fd", "3", "--host-pid", host },
        { "--fd", "3", "--host-pid", host, "--url", "file:///etc/passwd" },
        { "--fd", "3", "--host-pid", host, "--url", "javascript:alert(1)" },
        { "--fd", "3", "--host-pid", host, "--url", "https://example.com/" },
        { "--fd", "3", "--host-pid", host, "--url", "http://127.0.0.1:5555/a b" },
        { "--fd", "3", "--host-pid", host, "--url",
          "http://127.0.0.1:5555/" + std::string (3000, 'a') },
        { "--fd", "2", "--host-pid", host, "--url", page },
        { "--fd", "3x", "--host-pid", host, "--url", page },
        { "--fd", "3", "--host-pid", "0", "--url", page },
        { "--fd", "3", "--host-pid", host, "--url", page, "--size", "0x100" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--size", "99999x100" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--size", "100x100x" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--parent", "0" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--parent", "0x40000000" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--background", "15171" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--background", "zz171f" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--unknown", "1" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--size" },
        { "--fd", "3", "--host-pid", host, "--url", page, "--allow", "1", "--allow", "2" },
        // Well formed, but descriptor 3 is not open in the helper.
        { "--fd", "3", "--host-pid", host, "--url", page },
    };

    for (const auto& options : cases)
    {
        std::string text;
        for (const auto& option : options)
            text += option + " ";

        EXPECT_EQ (runHelper (options), 2) << text;
    }

    // Started by another process than the one it was told: it leaves at once.
    EXPECT_EQ (runHelper ({ "--fd", "3", "--host-pid", std::to_string (getppid()), "--url", page }),
               0);
}

/** Pumps the message loop until `condition` holds or `timeoutMs` passes. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

// A state restored into the plug-in alone (as a preset or a host's project may carry no port
// values) changes the parameters without the host; the open UI tells the host, so its controls
// show the values that play. Closing the UI ends the web view helper it started.
TEST (EditorInRealHosts, Lv2UiMovesTheHostsPortsToParameterChangesTheHostDidNotMake)
{
    const HostWindow hostWindow (1024, 768);
    ASSERT_NE (hostWindow.display, nullptr);
    const auto parent = hostWindow.window;

    juce::MemoryBlock blob;
    {
        Ovlo::OvloAudioProcessorWrapper source (Ovlo::Edition::pro);

        for (const auto& [id, value] : { std::pair { "outputGain", -7.0f }, { "morph", 90.0f } })
        {
            auto* parameter = source.getParameterTree().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        source.getStateInformation (blob);
    }

    const std::string uri = pro.lv2Uri;
    const auto state = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
                       "<urn:ovlo:state> a pset:Preset ; lv2:appliesTo <"
                       + uri + "> ; state:state [ <" + uri + ":state> \""
                       + juce::Base64::toBase64 (blob.getData(), blob.getSize()).toStdString()
                       + "\"^^xsd:base64Binary ] .\n";

    pid_t helper = -1;
    {
        Ovlo::test::Lv2Host host (pro.lv2Bundle, pro.lv2Uri, 48000.0, 256);
        ASSERT_TRUE (host.isLoaded());
        std::vector<std::vector<float>> audio (4, std::vector<float> (256));
        std::vector<const float*> inputs { audio[0].data(), audio[1].data(), nullptr, nullptr };
        std::vector<float*> outputs { audio[2].data(), audio[3].data() };
        host.run (inputs.data(), outputs.data(), 256);

        std::pair<int, int> requestedSize;
        ASSERT_TRUE (host.openUi (parent, [&] (int w, int h) { requestedSize = { w, h }; }));
        EXPECT_EQ (requestedSize, std::make_pair (1024, 768));

        ASSERT_TRUE (host.restoreState (state));
        EXPECT_FLOAT_EQ (host.getControlPort ("outputGain"), 0.0f) << "no port values came";

        const auto settled = pumpUntil (
            [&]
            {
                host.idleUi();
                host.run (inputs.data(), outputs.data(), 256);
                return host.getControlPort ("outputGain") == -7.0f
                       && host.getControlPort ("morph") == 90.0f;
            },
            5000);
        EXPECT_TRUE (settled) << host.getControlPort ("outputGain") << " "
                              << host.getControlPort ("morph");
        EXPECT_FLOAT_EQ (host.getControlPort ("mix"), 100.0f) << "unchanged ones stay";

        // The helper the UI started is this process's child while the UI is open.
        pumpUntil (
            [&]
            {
                host.idleUi();

                for (const auto& entry :
                     juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
                {
                    if (! entry.getFileName().containsOnly ("0123456789"))
                        continue;

                    std::ifstream stream (
                        entry.getChildFile ("stat").getFullPathName().toStdString());
                    const std::string stat (std::istreambuf_iterator<char> (stream), {});
                    const auto nameEnd = stat.rfind (')');
                    char processState = 0;
                    int parentPid = 0;

                    if (stat.find ("(ovlo-webview)") != std::string::npos
                        && nameEnd != std::string::npos
                        && std::sscanf (stat.c_str() + nameEnd + 1, " %c %d", &processState,
                                        &parentPid)
                               == 2
                        && parentPid == getpid() && processState != 'Z')
                        helper = entry.getFileName().getIntValue();
                }

                return helper > 0;
            },
            5000);
        EXPECT_GT (helper, 0) << "the UI started its web view helper";
        host.closeUi();
    }

    EXPECT_TRUE (pumpUntil ([helper] { return helper <= 0 || kill (helper, 0) != 0; }, 4000))
        << "the helper quits and is collected";
}

// A host may hand the UI a parent window that is already gone. The UI's X errors must not reach
// the host's handler (Xlib's default one ends the process): the UI fails to open, the host's
// handler is back in place, and the next UI opens normally.
TEST (EditorInRealHosts, Lv2UiWithAParentThatIsGoneFailsAndTheHostCarriesOn)
{
    const HostWindow hostWindow (1024, 768);
    ASSERT_NE (hostWindow.display, nullptr);
    auto* display = hostWindow.display;
    const auto parent = hostWindow.window;
    const auto gone =
        XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    XDestroyWindow (display, gone);
    XSync (display, False);

    static std::atomic<int> hostErrors { 0 };
    const auto hostHandler = +[] (Display*, XErrorEvent*)
    {
        ++hostErrors;
        return 0;
    };
    const auto handlerBefore = XSetErrorHandler (hostHandler);

    {
        Ovlo::test::Lv2Host host (pro.lv2Bundle, pro.lv2Uri, 48000.0, 256);
        ASSERT_TRUE (host.isLoaded());

        for (const auto bogus : { (unsigned long) gone, 0x7ffffffful })
        {
            SCOPED_TRACE (bogus);
            EXPECT_FALSE (host.openUi (bogus, {}));
            EXPECT_EQ (hostErrors.load(), 0) << "the UI's errors reached the host";
            EXPECT_EQ (XSetErrorHandler (hostHandler), hostHandler) << "the host's handler is back";
        }

        std::vector<std::vector<float>> audio (4, std::vector<float> (256));
        std::vector<const float*> inputs { audio[0].data(), audio[1].data(), nullptr, nullptr };
        std::vector<float*> outputs { audio[2].data(), audio[3].data() };
        host.run (inputs.data(), outputs.data(), 256);

        EXPECT_TRUE (host.openUi (parent, {})) << "a parent that exists still works";
        host.idleUi();
        host.closeUi();
        EXPECT_EQ (hostErrors.load(), 0);
    }

    XSetErrorHandler (handlerBefore);
}

TEST (WebViewHelper, GoesIntoAForeignParentWindowAndStaysOnItsPage)
{
    // The bridge allows no inline script.
    const std::map<juce::String, std::string> files {
        { "/", "<!doctype html><html><body style='background:#15171f'>"
               "<script src='away.js'></script></body></html>" },
        { "/away.js", "window.addEventListener('load', () => { location.href = 'elsewhere'; });" },
    };

    Ovlo::web::WebBridge bridge (Ovlo::web::WebBrowserOptions().withResourceProvider (
        [&files] (const juce::String& path) -> std::optional<Ovlo::web::Resource>
        {
            const auto found = files.find (path);

            if (found == files.end())
                return std::nullopt;

            Ovlo::web::Resource resource;
            const auto* bytes = reinterpret_cast<const std::byte*> (found->second.data());
            resource.data.assign (bytes, bytes + found->second.size());
            resource.mimeType = path == "/" ? "text/html" : "text/javascript";
            return resource;
        }));
    ASSERT_TRUE (bridge.isRunning());
    const auto root = bridge.getResourceProviderRoot();

    const HostWindow hostWindow (400, 300);
    ASSERT_NE (hostWindow.display, nullptr);
    auto* display = hostWindow.display;
    const auto parent = hostWindow.window;
    pid_t helperPid = -1;

    {
        Ovlo::WebViewProcess::Settings settings;
        settings.address = root;
        settings.width = 400;
        settings.height = 300;
        settings.parentWindow = parent;
        Ovlo::WebViewProcess helper (juce::File (OVLO_WEBVIEW_HELPER), settings);

        unsigned long window = 0;
        juce::StringArray loaded, refused, failures;

        ASSERT_TRUE (pumpUntil (
            [&]
            {
                for (const auto& message : helper.readMessages())
                {
                    using Kind = Ovlo::WebViewProcess::Message::Kind;

                    if (message.kind == Kind::window)
                        window = (unsigned long) message.text.getLargeIntValue();
                    else if (message.kind == Kind::loaded)
                        loaded.add (message.text);
                    else if (message.kind == Kind::refused)
                        refused.add (message.text);
                    else
                        failures.add (message.text);
                }

                return ! refused.isEmpty() || ! failures.isEmpty();
            },
            30000))
            << "loaded: " << loaded.joinIntoString (" ")
            << " refused: " << refused.joinIntoString (" ");

        EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString (" ");
        EXPECT_EQ (loaded, juce::StringArray { root });
        EXPECT_TRUE (refused.contains (root + "elsewhere")) << refused.joinIntoString (" ");

        Window rootWindow = 0, windowParent = 0, *children = nullptr;
        unsigned int count = 0;
        ASSERT_NE (window, 0ul);
        ASSERT_NE (XQueryTree (display, window, &rootWindow, &windowParent, &children, &count), 0);
        EXPECT_EQ (windowParent, parent) << "the helper's window sits in the given parent";

        if (children != nullptr)
            XFree (children);

        // Size changes come over the connection in this mode.
        helper.sendSize (320, 200);
        XWindowAttributes attributes {};
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                XGetWindowAttributes (display, window, &attributes);
                return attributes.width == 320 && attributes.height == 200;
            },
            5000))
            << attributes.width << "x" << attributes.height;

        helperPid = helper.getProcessId();
        EXPECT_EQ (kill (helperPid, 0), 0);
    }

    EXPECT_TRUE (pumpUntil ([helperPid] { return kill (helperPid, 0) != 0; }, 2000))
        << "the helper quits and is collected";
}

// The page may reach its own origin only. The page here comes from a plain server of the test's
// (no Content-Security-Policy, which the editor's own server adds) and tries a second server on
// another loopback port in every way a page loads things; that server must never see a
// connection. The page reports what happened to its own origin, which shows it ran.
TEST (WebViewHelper, RefusesEveryRequestOfThePageToAnotherOrigin)
{
    Ovlo::test::ReportServer other (200);
    Ovlo::test::ReportServer page (200);
    const auto elsewhere = other.getAddress().toStdString();
    const auto elsewhereSocket = "ws" + elsewhere.substr (4);

    page.setAnswer ("text/html", R"(<!doctype html><html><body><script>
const settle = (element, name, attach) => new Promise ((resolve) => {
    element.onload = () => resolve (name + " reached");
    element.onerror = () => resolve (name + " blocked");
    attach (element);
});
const tries = [
    fetch (")" + elsewhere + R"(/fetch").then (() => "fetch reached", () => "fetch blocked"),
    settle (new Image(), "image", (image) => { image.src = ")"
                                     + elsewhere + R"(/image.png"; }),
    settle (document.createElement ("script"), "script", (script) => {
        script.src = ")" + elsewhere + R"(/script.js";
        document.body.appendChild (script);
    }),
    new Promise ((resolve) => {
        const socket = new WebSocket (")"
                                     + elsewhereSocket + R"(/socket");
        socket.onopen = () => resolve ("socket reached");
        socket.onerror = () => resolve ("socket blocked");
    }),
];
Promise.all (tries).then ((results) => fetch ("/done?" + encodeURIComponent (results.join (","))));
</script></body></html>)");

    const HostWindow hostWindow (400, 300);
    ASSERT_NE (hostWindow.display, nullptr);
    const auto parent = hostWindow.window;

    {
        Ovlo::WebViewProcess::Settings settings;
        settings.address = page.getAddress() + "/page/";
        settings.width = 400;
        settings.height = 300;
        settings.parentWindow = parent;
        Ovlo::WebViewProcess helper (juce::File (OVLO_WEBVIEW_HELPER), settings);

        const auto findReport = [&page]() -> std::optional<std::string>
        {
            for (const auto& request : page.getRequests())
                if (request.target.rfind ("/done?", 0) == 0)
                    return juce::URL::removeEscapeChars (request.target.substr (6)).toStdString();
            return std::nullopt;
        };

        juce::StringArray failures;
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                for (const auto& message : helper.readMessages())
                    if (message.kind == Ovlo::WebViewProcess::Message::Kind::failed)
                        failures.add (message.text);

                return findReport().has_value() || ! failures.isEmpty();
            },
            60000))
            << "the page never reported";

        EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString (" ");
        EXPECT_EQ (findReport().value_or ("no report"),
                   "fetch blocked,image blocked,script blocked,socket blocked");
    }

    EXPECT_EQ (other.getConnectionCount(), 0u) << "the other server was contacted";
}

} // namespace
