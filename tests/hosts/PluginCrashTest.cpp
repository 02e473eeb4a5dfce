#include "crash/CrashTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

// A host with its own crash handler loads the built LV2 bundle, unloads it, then crashes: the
// plug-in's report is written and the host's handler still runs, because the plug-in chains to
// it and keeps its handler's code loaded after the host let the library go.
TEST (RealHosts, AHostCrashAfterTheLv2PluginWasUnloadedIsReportedAndReachesTheHostsHandler)
{
    const Ovlo::test::ChildHome home;
    const auto run = home.runProgram (OVLO_LV2_CRASH_HOST_BINARY,
                                      { OVLO_PRO_LV2_BUNDLE, "https://ovlo.audio/plugins/ovlo-pro",
                                        home.getMarkerFile().getFullPathName().toStdString() });

    EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 42)
        << Ovlo::test::describe (run.ending) << "\n"
        << run.output;
    EXPECT_EQ (home.getMarkerFile().loadFileAsString(), "host handler\n");

    Ovlo::test::ExpectedCrashReport expected { "SIGSEGV", "", {} };
    expected.traceContains = "oVlo Pro.lv2/";
    Ovlo::test::expectCrashReportLayout (home.readCrashFile(), expected, run.startMs, run.endMs);
}
