#pragma once

#include "crash/PreparedCrashReport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Ovlo
{
/** Records fatal signals and the page's script errors, and sends them to the report server.

    One per process, shared by every plug-in instance. A fatal signal writes the report file
    "oVlo/crash_report.json" in the user application-data folder; the next process that
    initialises the reporter uploads it and deletes it once the server accepts it. Script errors
    are uploaded at once, each message at most once every five seconds.

    The server address comes from the build setting OVLO_CRASH_REPORT_URL, which the environment
    variable of the same name overrides (an empty value turns uploads off). With no address,
    reports stay on disk and nothing leaves the machine.

    The handlers are chained: after the report is written the handler that was installed before
    runs (the host's own, or the default action with its core dump). */
class CrashReporter
{
public:
    /** Milliseconds since 1970, as juce::Time::currentTimeMillis gives them. */
    using Clock = std::function<juce::int64()>;

    static CrashReporter& getInstance();

    /** Installs the signal handlers and starts the upload of a report left by an earlier
        process. Acts once per process; later calls do nothing. */
    void initialise (const juce::String& version, const juce::String& buildDate);

    /** The plug-in format ("LV2", "VST3", "Standalone") and the host's version, which every
        later report carries. */
    void setHostInfo (const juce::String& hostName, const juce::String& hostVersion);

    /** Remembers a recent event; the last 50 go into every report. A line longer than 512
        characters is cut to that length. */
    void addBreadcrumb (const juce::String& line);

    /** Uploads a script error of the page on a thread of its own. Returns false, sending
        nothing, before initialise, for a message already reported within the last five seconds,
        or while too many uploads are under way. */
    bool reportJsError (const juce::String& message, const juce::String& stack,
                        const juce::String& userAgent);

    /** Writes the report for a signal, as the installed handler does (names outside the five
        fatal signals read "UNKNOWN"), without passing the signal on. Async-signal-safe. */
    static void signalHandler (int signal);

    /** Writes the crash report file, once per process: true when this call wrote it. A second
        fatal signal writes nothing; on another thread it waits (up to two seconds) for the
        first report to be finished. Async-signal-safe. */
    bool handleCrash (const char* exceptionType) noexcept;

    /** The name a report gives a signal: "SIGSEGV", "SIGABRT", "SIGFPE", "SIGBUS", "SIGILL",
        otherwise "UNKNOWN". */
    static const char* getSignalName (int signal) noexcept;

    /** "oVlo/crash_report.json" in the user application-data folder. */
    [[nodiscard]] juce::File getCrashFile() const;

    /** Uploads the report file an earlier process left, and deletes it once the server
        accepted it. The file is read on a thread of its own, never by the caller, and only
        when it is a regular file of at most 8 MiB (checked on the opened descriptor, so a FIFO
        or a link to a device is left alone at once). An empty file is deleted unsent. */
    void checkAndSendPendingReport();

    /** Posts a report to the server and waits for the answer: true for a 2xx status. */
    bool sendCrashReport (const juce::String& json);

    /** Escapes text for a JSON string: quote, backslash, line feed, carriage return and tab
        as two-character escapes, other control characters as \u00XX. */
    static juce::String escapeJson (const juce::String& text);

    /** The base address ("http://host:port") that "/crash-reports" is appended to; empty
        keeps every report on disk. */
    void setServerUrl (const juce::String& address);
    [[nodiscard]] juce::String getServerUrl() const;

    /** The clock the repeat memory of script errors reads; null restores the system clock. */
    void setClock (Clock newClock);

    /** How many script-error messages the repeat memory holds (never more than 100). */
    [[nodiscard]] size_t getRememberedJsErrorCount() const;

    /** Waits until no upload is under way; false when the time ran out first. */
    bool waitForUploads (int timeoutMs);

    static constexpr int maxBreadcrumbs = 50;
    static constexpr int maxBreadcrumbLength = 512;
    static constexpr size_t maxRememberedJsErrors = 100;
    static constexpr juce::int64 jsErrorRepeatMs = 5000;
    static constexpr juce::int64 jsErrorForgetMs = 60000;
    static constexpr int maxScriptErrorUploads = 4;

    CrashReporter (const CrashReporter&) = delete;
    CrashReporter& operator= (const CrashReporter&) = delete;

private:
    CrashReporter();
    ~CrashReporter();

    struct Uploads;

    void prepareReport();
    void installSignalHandlers();
    /** Reads the body and posts it on a thread of its own; nothing is sent when the reader
        gives nothing or no address is set. onAnswer gets the body and whether the server
        accepted it. */
    bool launchUpload (std::function<std::optional<juce::MemoryBlock>()> readBody,
                       bool isScriptError,
                       std::function<void (const juce::MemoryBlock& sent, bool accepted)> onAnswer);
    [[nodiscard]] juce::int64 now() const;

    std::atomic<bool> initialised { false };
    juce::String pluginVersion, buildDate, osName, osVersion, hostName, hostVersion;
    juce::String serverUrl;
    juce::StringArray breadcrumbs;
    // Guards the report fields above, the breadcrumbs, the server address and the prepared
    // report; the signal handler reads only the prepared report.
    mutable juce::CriticalSection breadcrumbLock;
    std::map<juce::int64, juce::int64> recentJsErrors;
    mutable juce::CriticalSection jsErrorLock; // guards recentJsErrors and the clock
    Clock clock;

    juce::CriticalSection initialiseLock;
    PreparedCrashReport preparedReport;
    std::shared_ptr<Uploads> uploads;

    static std::atomic<CrashReporter*> signalHandlerInstance;
};

} // namespace Ovlo
