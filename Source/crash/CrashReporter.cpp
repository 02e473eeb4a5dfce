#include "crash/CrashReporter.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Ovlo
{
namespace
{
constexpr std::array<int, 5> fatalSignals { SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL };
std::array<struct sigaction, fatalSignals.size()> previousActions {};

// The thread handling the first fatal signal (0 before any) and whether its report is written.
std::atomic<pid_t> threadHandlingCrash { 0 };
std::atomic<bool> reportFinished { false };

// A report file this big was not written by this plug-in; it is left alone.
constexpr size_t maxPendingReportBytes = 8 * 1024 * 1024;

int indexOfFatalSignal (int signal) noexcept
{
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        if (fatalSignals[i] == signal)
            return (int) i;

    return -1;
}

/** Hands the signal to whatever was installed before: the host's handler, or the default
    action that ends the process (with its core dump). */
void passToPreviousHandler (int signal, const siginfo_t* info) noexcept
{
    const auto index = indexOfFatalSignal (signal);
    if (index < 0)
        return;

    sigaction (signal, &previousActions[(size_t) index], nullptr);

    // A fault of the processor happens again when this handler returns, so the previous handler
    // sees it with its own details; a signal sent by raise, abort or kill must be sent again.
    if (info == nullptr || info->si_code <= 0)
        raise (signal);
}

void onFatalSignal (int signal, siginfo_t* info, void*)
{
    const auto savedErrno = errno;
    CrashReporter::signalHandler (signal);
    passToPreviousHandler (signal, info);
    errno = savedErrno;
}

/** The handlers stay installed for the life of the process, so the code they run must stay
    loaded even if the host unloads the plug-in. */
void keepThisLibraryLoaded()
{
    Dl_info info {};

    if (dladdr ((void*) &onFatalSignal, &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

juce::String configuredServerUrl()
{
    if (const auto* fromEnvironment = std::getenv ("OVLO_CRASH_REPORT_URL"))
        return juce::String::fromUTF8 (fromEnvironment).trim();

    return OVLO_CRASH_REPORT_URL;
}

/** The distribution's name from os-release (PRETTY_NAME, else NAME and VERSION_ID), empty when
    neither file reads. */
juce::String distributionName()
{
    for (const auto* path : { "/etc/os-release", "/usr/lib/os-release" })
    {
        const auto text = files::readRegularTextFile (juce::File (path), 64 * 1024);
        if (! text.has_value())
            continue;

        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (*text))
            if (line.containsChar ('=') && ! line.trimStart().startsWithChar ('#'))
                values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(),
                            line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted());

        if (values["PRETTY_NAME"].isNotEmpty())
            return values["PRETTY_NAME"];

        return (values["NAME"] + " " + values["VERSION_ID"]).trim();
    }

    return {};
}

/** "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64": what a maker needs to match a crash
    to a system. The kernel release comes from uname, the distribution from os-release. */
juce::String osVersionOfThisSystem()
{
    utsname names {};
    const auto kernel = uname (&names) == 0 ? juce::String (names.release) : juce::String();
    const auto distribution = distributionName();

    if (kernel.isEmpty())
        return distribution;

    return distribution.isEmpty() ? "kernel " + kernel : distribution + ", kernel " + kernel;
}
} // namespace

//==============================================================================
struct CrashReporter::Uploads
{
    std::mutex lock;
    std::condition_variable finished;
    int inFlight = 0, scriptErrorsInFlight = 0;
    std::set<juce::WebInputStream*> streams;
    bool closing = false;

    void finish (bool isScriptError)
    {
        const std::lock_guard<std::mutex> held (lock);
        --inFlight;
        if (isScriptError)
            --scriptErrorsInFlight;
        finished.notify_all();
    }

    /** POSTs the body to the report endpoint and waits for the answer: true for 2xx. */
    bool post (const juce::String& serverUrl, const juce::MemoryBlock& body)
    {
        if (serverUrl.isEmpty())
            return false;

        const auto address = serverUrl.trimCharactersAtEnd ("/") + "/crash-reports";
        juce::WebInputStream stream (juce::URL (address).withPOSTData (body), true);
        stream.withCustomRequestCommand ("POST")
            .withExtraHeaders ("Content-Type: application/json\r\n")
            .withConnectionTimeout (30000);

        {
            const std::lock_guard<std::mutex> held (lock);
            if (closing)
                return false;
            streams.insert (&stream);
        }

        const auto connected = stream.connect (nullptr);
        const auto status = connected ? stream.getStatusCode() : 0;

        if (connected)
        {
            char discarded[4096];
            while (! stream.isExhausted() && stream.read (discarded, sizeof (discarded)) > 0)
            {
            }
        }

        {
            const std::lock_guard<std::mutex> held (lock);
            streams.erase (&stream);
        }

        return connected && status >= 200 && status <= 299;
    }
};

std::atomic<CrashReporter*> CrashReporter::signalHandlerInstance { nullptr };

CrashReporter& CrashReporter::getInstance()
{
    static CrashReporter instance;
    return instance;
}

CrashReporter::CrashReporter()
    : serverUrl (configuredServerUrl())
    , uploads (std::make_shared<Uploads>())
{
}

CrashReporter::~CrashReporter()
{
    // From here on a fatal signal only reaches the previous handlers: the prepared report is
    // about to be freed.
    signalHandlerInstance = nullptr;

    // Uploads still under way are cancelled, so that none runs on while the process ends.
    std::unique_lock<std::mutex> held (uploads->lock);
    uploads->closing = true;

    for (auto* stream : uploads->streams)
        stream->cancel();

    uploads->finished.wait_for (held, std::chrono::seconds (2),
                                [this] { return uploads->inFlight == 0; });
}

void CrashReporter::initialise (const juce::String& version, const juce::String& date)
{
    const juce::ScopedLock once (initialiseLock);

    if (initialised)
        return;

    {
        const juce::ScopedLock held (breadcrumbLock);
        pluginVersion = version;
        buildDate = date;
        osName = juce::SystemStats::getOperatingSystemName();
        osVersion = osVersionOfThisSystem();
        prepareReport();
    }

    signalHandlerInstance = this;
    installSignalHandlers();
    initialised = true;

    checkAndSendPendingReport();
}

void CrashReporter::installSignalHandlers()
{
    keepThisLibraryLoaded();

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction (fatalSignals[i], &action, &previousActions[i]);
}

void CrashReporter::setHostInfo (const juce::String& name, const juce::String& version)
{
    const juce::ScopedLock held (breadcrumbLock);
    hostName = name;
    hostVersion = version;
    prepareReport();
}

void CrashReporter::addBreadcrumb (const juce::String& line)
{
    const juce::ScopedLock held (breadcrumbLock);
    breadcrumbs.add (line.substring (0, maxBreadcrumbLength));

    while (breadcrumbs.size() > maxBreadcrumbs)
        breadcrumbs.remove (0);

    prepareReport();
}

void CrashReporter::prepareReport()
{
    preparedReport.prepare (
        { pluginVersion, buildDate, osName, osVersion, hostName, hostVersion, breadcrumbs },
        getCrashFile());
}

bool CrashReporter::reportJsError (const juce::String& message, const juce::String& stack,
                                   const juce::String& userAgent)
{
    if (! initialised)
        return false;

    const auto hash = message.hashCode64();
    juce::int64 time;

    {
        const juce::ScopedLock held (jsErrorLock);
        time = now();

        const auto known = recentJsErrors.find (hash);
        if (known != recentJsErrors.end()
            && juce::isPositiveAndBelow (time - known->second, jsErrorRepeatMs))
            return false;

        recentJsErrors[hash] = time;

        if (recentJsErrors.size() > maxRememberedJsErrors)
            for (auto entry = recentJsErrors.begin(); entry != recentJsErrors.end();)
                entry = time - entry->second > jsErrorForgetMs ? recentJsErrors.erase (entry)
                                                               : std::next (entry);

        // A flood of distinct messages within a minute: forget the oldest.
        while (recentJsErrors.size() > maxRememberedJsErrors)
            recentJsErrors.erase (std::min_element (recentJsErrors.begin(), recentJsErrors.end(),
                                                    [] (const auto& a, const auto& b)
                                                    { return a.second < b.second; }));
    }

    auto* report = new juce::DynamicObject();
    const juce::var reportVar (report);
    juce::Array<juce::var> recentEvents;

    {
        const juce::ScopedLock held (breadcrumbLock);
        report->setProperty ("pluginVersion", pluginVersion);
        report->setProperty ("buildDate", buildDate);
        report->setProperty ("osName", osName);
        report->setProperty ("osVersion", osVersion);
        report->setProperty ("hostName", hostName);
        report->setProperty ("hostVersion", hostVersion);

        for (const auto& line : breadcrumbs)
            recentEvents.add (line);
    }

    report->setProperty ("exceptionType", "JS_ERROR");
    report->setProperty ("errorMessage", message);
    report->setProperty ("stackTrace", stack);
    if (userAgent.isNotEmpty())
        report->setProperty ("userAgent", userAgent);
    report->setProperty ("breadcrumbs", recentEvents);
    report->setProperty ("crashTimestamp", juce::Time (time).toISO8601 (true));

    const auto json = juce::JSON::toString (reportVar, false);
    launchUpload ([body = juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8())]
                  { return std::optional<juce::MemoryBlock> (body); },
                  true, nullptr);
    return true;
}

void CrashReporter::signalHandler (int signal)
{
    if (auto* instance = signalHandlerInstance.load())
        instance->handleCrash (getSignalName (signal));
}

bool CrashReporter::handleCrash (const char* exceptionType) noexcept
{
    const auto self = (pid_t) syscall (SYS_gettid);
    pid_t first = 0;

    if (! threadHandlingCrash.compare_exchange_strong (first, self))
    {
        // Another thread is writing the report: let it finish before this signal may end the
        // process. A second signal on the writing thread itself must not wait.
        for (int waited = 0; first != self && ! reportFinished && waited < 200; ++waited)
        {
            const timespec tenMilliseconds { 0, 10 * 1000 * 1000 };
            nanosleep (&tenMilliseconds, nullptr);
        }
        return false;
    }

    preparedReport.write (exceptionType);
    reportFinished = true;
    return true;
}

const char* CrashReporter::getSignalName (int signal) noexcept
{
    switch (signal)
    {
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        case SIGFPE:
            return "SIGFPE";
        case SIGBUS:
            return "SIGBUS";
        case SIGSEGV:
            return "SIGSEGV";
        default:
            return "UNKNOWN";
    }
}

juce::File CrashReporter::getCrashFile() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("oVlo")
        .getChildFile ("crash_report.json");
}

void CrashReporter::checkAndSendPendingReport()
{
    // Without an address nothing leaves the machine: the report waits for a process that has one.
    if (getServerUrl().isEmpty())
        return;

    // Nothing of the file is touched here: this runs while the host constructs the plug-in, and
    // the file is whatever sits at that path (a FIFO, a link to a device, a hung network mount),
    // so it is read on the upload's own thread, as a regular file only and within the bound.
    launchUpload (
        [file = getCrashFile()]() -> std::optional<juce::MemoryBlock>
        {
            auto content = files::readRegularFile (file, maxPendingReportBytes);
            if (content && content->isEmpty())
                file.deleteFile();
            if (! content || content->isEmpty())
                return std::nullopt;
            return content;
        },
        false,
        [file = getCrashFile()] (const juce::MemoryBlock& sent, bool accepted)
        {
            // The file is deleted only while it still holds what was sent: a crash during the
            // upload may have replaced it with a newer report.
            if (accepted && files::readRegularFile (file, maxPendingReportBytes) == sent)
                file.deleteFile();
        });
}

bool CrashReporter::sendCrashReport (const juce::String& json)
{
    return uploads->post (getServerUrl(),
                          juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()));
}

bool CrashReporter::launchUpload (std::function<std::optional<juce::MemoryBlock>()> readBody,
                                  bool isScriptError,
                                  std::function<void (const juce::MemoryBlock&, bool)> onAnswer)
{
    const auto address = getServerUrl();
    if (address.isEmpty())
        return false;

    auto shared = uploads;
    {
        const std::lock_guard<std::mutex> held (shared->lock);

        if (shared->closing
            || (isScriptError && shared->scriptErrorsInFlight >= maxScriptErrorUploads))
            return false;

        ++shared->inFlight;
        if (isScriptError)
            ++shared->scriptErrorsInFlight;
    }

    const auto launched = juce::Thread::launch (
        [shared, address, readBody, isScriptError, onAnswer]
        {
            if (const auto body = readBody())
            {
                const auto accepted = shared->post (address, *body);

                if (onAnswer != nullptr)
                    onAnswer (*body, accepted);
            }

            shared->finish (isScriptError);
        });

    if (! launched)
        shared->finish (isScriptError);

    return launched;
}

juce::String CrashReporter::escapeJson (const juce::String& text)
{
    std::string escaped;
    appendEscapedJson (escaped, text);
    return juce::String::fromUTF8 (escaped.data(), (int) escaped.size());
}

void CrashReporter::setServerUrl (const juce::String& address)
{
    const juce::ScopedLock held (breadcrumbLock);
    serverUrl = address;
}

juce::String CrashReporter::getServerUrl() const
{
    const juce::ScopedLock held (breadcrumbLock);
    return serverUrl;
}

void CrashReporter::setClock (Clock newClock)
{
    const juce::ScopedLock held (jsErrorLock);
    clock = std::move (newClock);
}

size_t CrashReporter::getRememberedJsErrorCount() const
{
    const juce::ScopedLock held (jsErrorLock);
    return recentJsErrors.size();
}

bool CrashReporter::waitForUploads (int timeoutMs)
{
    std::unique_lock<std::mutex> held (uploads->lock);
    return uploads->finished.wait_for (held, std::chrono::milliseconds (timeoutMs),
                                       [this] { return uploads->inFlight == 0; });
}

juce::int64 CrashReporter::now() const
{
    return clock != nullptr ? clock() : juce::Time::currentTimeMillis();
}

} // namespace Ovlo
