/*
 * Runs the crash child in a fresh home folder for each case and checks the report it leaves. The
 * cases cover each fatal signal across time zones, a signal number outside the installed set, the
 * newest fifty preset loads as breadcrumbs, handing the signal on to a handler installed earlier,
 * and a second signal that writes nothing. Each check goes through expectCrashReportLayout, which
 * compares the report line by line against what the case expects.
 */
#include "crash/CrashChild.h"
#include "crash/CrashTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace Ovlo::test
{
namespace
{
TEST (CrashReportFile, EachFatalSignalLeavesItsReportAndThenEndsTheProcessAsBefore)
{
    // Each case holds the child's arguments, the exceptionType the report must name, the signal
    // that must end the child after the report, the TZ value, and the expected hostName ("" unless
    // --host-info is given).
    struct Case
    {
        std::vector<std::string> arguments;
        const char* exceptionType;
        int endingSignal;
        const char* timeZone;
        std::string hostName;
    };

    // Raised signals, real faults, and time zones with odd offsets and daylight saving.
    const Case cases[] {
        { { "raise:SIGILL" }, "SIGILL", SIGILL, "UTC", "" },
        { { "raise:SIGABRT" }, "SIGABRT", SIGABRT, "Europe/Berlin", "" },
        { { "raise:SIGFPE" }, "SIGFPE", SIGFPE, "America/St_Johns", "" },
        { { "raise:SIGBUS" }, "SIGBUS", SIGBUS, "Asia/Kathmandu", "" },
        { { "raise:SIGSEGV" }, "SIGSEGV", SIGSEGV, "Australia/Lord_Howe", "" },
        { { "fault" }, "SIGSEGV", SIGSEGV, "America/Los_Angeles", "" },
        { { "abort" }, "SIGABRT", SIGABRT, "UTC", "" },
        { { "--host-info", "VST3", "raise:SIGSEGV" }, "SIGSEGV", SIGSEGV, "UTC", "VST3" },
    };

    for (const auto& c : cases)
    {
        // The last argument is always the step, so the trace names it even when options come
        // first.
        SCOPED_TRACE (c.arguments.back() + " in " + c.timeZone);
        // A new ChildHome for each case, so every report is written into an empty folder.
        const ChildHome home;
        const auto run = home.runChild (c.arguments, {}, c.timeZone);

        // The child must still die from the same signal: the reporter writes first, and then the
        // default action ends the process.
        EXPECT_EQ (run.ending.signal, c.endingSignal)
            << "the default action runs after the report: " << describe (run.ending) << "\n"
            << run.output;
        expectCrashReportLayout (home.readCrashFile(), { c.exceptionType, c.hostName, {} },
                                 run.startMs, run.endMs);
        // Exactly one entry in the report's folder, the report itself; a leftover temporary file
        // would make the count 2.
        EXPECT_EQ (home.getCrashFile().getParentDirectory().getNumberOfChildFiles (
                       juce::File::findFilesAndDirectories),
                   1)
            << "no temporary file is left beside the report";
    }
}

TEST (CrashReportFile, ASignalOutsideTheFatalFiveIsNamedUnknown)
{
    const ChildHome home;
    // The direct step calls the handler with SIGUSR1, which was never installed. The report is
    // written with "UNKNOWN", and then the child carries on to print "survived" and exit with 0.
    const auto run = home.runChild ({ "direct:" + std::to_string (SIGUSR1) });

    EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 0)
        << "a signal that was never installed is not passed on: " << describe (run.ending);
    expectCrashReportLayout (home.readCrashFile(), { "UNKNOWN", "", {} }, run.startMs, run.endMs);
}

TEST (CrashReportFile, BreadcrumbsHoldTheLastFiftyPresetLoadsOldestFirstAndEscaped)
{
    const ChildHome home;
    home.writeCrashFile ("{\"an older report\": true}");
    // Loads 0 to 59 run before the crash; only the last fifty, indices 10 to 59, stay in the
    // report. The older report written above must be replaced by the new one.
    const auto run = home.runChild ({ "--loads", "60", "raise:SIGSEGV" });

    juce::StringArray expected;
    for (int i = 10; i < 60; ++i)
        expected.add ("Preset loaded: " + breadcrumbPresetName (i));

    ASSERT_EQ (run.ending.signal, SIGSEGV) << describe (run.ending) << "\n" << run.output;
    const auto report = home.readCrashFile();
    expectCrashReportLayout (report, { "SIGSEGV", "", expected }, run.startMs, run.endMs);
    // Index 13 gives 13 % 4 = 1, the name with quotes. This checks the raw bytes, where each quote
    // must have a backslash before it.
    EXPECT_NE (report.find (R"("Preset loaded: Name with \"quotes\" #13")"), std::string::npos)
        << "a quote in a breadcrumb has a backslash before it";
    EXPECT_EQ (report.find ("older report"), std::string::npos) << "the new report replaces it";
}

TEST (CrashReportFile, TheHandlerInstalledBeforeStillRunsWithTheSignal)
{
    // previousHandlerSaw is the exact marker text, "previous SIGNAL CODE" followed by a line feed,
    // written by the child's earlier handler.
    struct Case
    {
        std::vector<std::string> arguments;
        const char* exceptionType;
        const char* previousHandlerSaw;
    };

    // A raised signal is raised again for the previous handler; a real fault happens again and
    // reaches it with the fault's own code (SEGV_MAPERR), not as a sent signal.
    const Case cases[] {
        { { "--previous", "SIGSEGV:exit", "raise:SIGSEGV" }, "SIGSEGV", "previous 11 -6\n" },
        { { "--previous", "SIGSEGV:exit", "fault" }, "SIGSEGV", "previous 11 1\n" },
        { { "--previous", "SIGABRT:exit", "abort" }, "SIGABRT", "previous 6 -6\n" },
        { { "--previous", "SIGFPE:exit", "raise:SIGFPE" }, "SIGFPE", "previous 8 -6\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.back());
        const ChildHome home;
        auto arguments = c.arguments;
        // --marker is put first so the marker path comes before the steps.
        arguments.insert (arguments.begin(),
                          { "--marker", home.getMarkerFile().getFullPathName().toStdString() });
        const auto run = home.runChild (arguments);

        // The earlier handler exits with previousHandlerExitCode, so that code, and no signal,
        // shows that the handler ran after the report.
        EXPECT_TRUE (run.ending.exited && run.ending.exitCode == previousHandlerExitCode)
            << describe (run.ending) << "\n"
            << run.output;
        EXPECT_EQ (home.getMarkerFile().loadFileAsString(), c.previousHandlerSaw);
        expectCrashReportLayout (home.readCrashFile(), { c.exceptionType, "", {} }, run.startMs,
                                 run.endMs);
    }
}

TEST (CrashReportFile, ASecondSignalWritesNothingAndEndsTheProcess)
{
    // The host's abort handler returns; the process goes on and then faults.
    const ChildHome home;
    // The earlier handler for SIGABRT returns, so raise returns and the child goes on to raise
    // SIGSEGV. The report must still be the one for SIGABRT, with its one breadcrumb, and the
    // marker shows the first signal only.
    const auto run = home.runChild (
        { "--marker", home.getMarkerFile().getFullPathName().toStdString(), "--previous",
          "SIGABRT:return", "--loads", "1", "raise:SIGABRT", "raise:SIGSEGV" });

    EXPECT_EQ (run.ending.signal, SIGSEGV) << describe (run.ending) << "\n" << run.output;
    EXPECT_EQ (home.getMarkerFile().loadFileAsString(), "previous 6 -6\n");
    expectCrashReportLayout (home.readCrashFile(),
                             { "SIGABRT", "", { "Preset loaded: " + breadcrumbPresetName (0) } },
                             run.startMs, run.endMs);
}

} // namespace
} // namespace Ovlo::test
