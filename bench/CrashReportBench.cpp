#include "crash/CrashReporter.h"
#include "crash/PreparedCrashReport.h"

#include <benchmark/benchmark.h>

namespace
{
Ovlo::PreparedCrashReport::Fields fieldsWithBreadcrumbs()
{
    Ovlo::PreparedCrashReport::Fields fields {
        "0.2.0", "Dec 14 2026", "Linux", "", "VST3", "", {}
    };

    for (int i = 0; i < Ovlo::CrashReporter::maxBreadcrumbs; ++i)
        fields.breadcrumbs.add ("Preset loaded: Preset with \"quotes\" number " + juce::String (i));

    return fields;
}

// What every preset load pays: the fixed parts of the report formatted again, 50 breadcrumbs.
void formatTheFixedParts (benchmark::State& state)
{
    const auto fields = fieldsWithBreadcrumbs();
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("ovlo-bench/crash_report.json");
    Ovlo::PreparedCrashReport report;

    for (auto _ : state)
        report.prepare (fields, file);
}
BENCHMARK (formatTheFixedParts);

// Finding the next change of the local offset: once at start and then at most hourly.
void findTheOffsetChanges (benchmark::State& state)
{
    const auto now = juce::Time::currentTimeMillis();

    for (auto _ : state)
        benchmark::DoNotOptimize (Ovlo::LocalTimeOffsets::find (now));
}
BENCHMARK (findTheOffsetChanges)->Unit (benchmark::kMicrosecond);

// What the signal handler does: capture the stack, write the file and rename it into place.
void writeAtTheCrash (benchmark::State& state)
{
    const auto fields = fieldsWithBreadcrumbs();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("ovlo-bench-crash");
    const auto file = folder.getChildFile ("crash_report.json");

    for (auto _ : state)
    {
        state.PauseTiming();
        auto report = std::make_unique<Ovlo::PreparedCrashReport>();
        report->prepare (fields, file);
        state.ResumeTiming();

        benchmark::DoNotOptimize (report->write ("SIGSEGV"));
    }

    state.counters["bytes"] = (double) file.getSize();
    folder.deleteRecursively();
}
BENCHMARK (writeAtTheCrash)->Unit (benchmark::kMicrosecond);
} // namespace
