#include "plugin/ProcessorWrapper.h"
#include "support/LargeModulation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// Saving and restoring a project, and saving and loading a user preset, against the size of the
// modulation: N envelopes of 1 024 points each (argument). Every figure should grow linearly
// with N. "old form" restores a state as earlier versions wrote it (the modulation JSON over
// many lines, each line break a character reference); "framework parser" reads that form with
// the framework's XML reader alone, which is what restores did before and grows with the square.
namespace
{
juce::MemoryBlock stateWithEnvelopes (int count)
{
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    Ovlo::test::addEnvelopes (processor.getModulationEngine(), count);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void report (benchmark::State& state, const juce::MemoryBlock& blob)
{
    state.counters["MB"] = (double) blob.getSize() / (1024.0 * 1024.0);
}

void saveState (benchmark::State& state)
{
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    Ovlo::test::addEnvelopes (processor.getModulationEngine(), (int) state.range (0));
    juce::MemoryBlock blob;
    for (auto _ : state)
        processor.getStateInformation (blob);
    report (state, blob);
}
BENCHMARK (saveState)->Arg (8)->Arg (15)->Arg (30)->Arg (60)->Unit (benchmark::kMillisecond);

void restoreState (benchmark::State& state)
{
    const auto blob = stateWithEnvelopes ((int) state.range (0));
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    report (state, blob);
}
BENCHMARK (restoreState)->Arg (8)->Arg (15)->Arg (30)->Arg (60)->Unit (benchmark::kMillisecond);

void restoreStateOldForm (benchmark::State& state)
{
    const auto blob = Ovlo::test::writtenTheOldWay (stateWithEnvelopes ((int) state.range (0)));
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    report (state, blob);
}
BENCHMARK (restoreStateOldForm)
    ->Arg (8)
    ->Arg (15)
    ->Arg (30)
    ->Arg (60)
    ->Unit (benchmark::kMillisecond);

void frameworkParserOldForm (benchmark::State& state)
{
    const auto blob = Ovlo::test::writtenTheOldWay (stateWithEnvelopes ((int) state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (
            juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()));
    report (state, blob);
}
BENCHMARK (frameworkParserOldForm)
    ->Arg (1)
    ->Arg (2)
    ->Arg (4)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

/** The user presets folder of a temporary home, for the preset benchmarks. */
struct PresetFolder
{
    PresetFolder()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~PresetFolder() { home.deleteRecursively(); }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("ovlo-bench-home", "");
};

/** A 16-point working preset that carries `envelopes` full envelopes as its modulation. */
Ovlo::PresetManager& presetWithEnvelopes (Ovlo::OvloAudioProcessorWrapper& processor, int envelopes)
{
    Ovlo::test::addEnvelopes (processor.getModulationEngine(), envelopes);
    auto& presets = processor.getPresetManager();
    presets.createWorkingPreset ("Bench", 16);
    presets.getWorkingPreset().setModulation (processor.getModulationEngine().toVar());
    return presets;
}

void saveUserPreset (benchmark::State& state)
{
    const PresetFolder folder;
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    auto& presets = presetWithEnvelopes (processor, (int) state.range (0));
    juce::File written;
    for (auto _ : state)
        if (presets.saveWorkingPresetToFile ("Bench", &written).failed())
            state.SkipWithError ("save failed");
    state.counters["MB"] = (double) written.getSize() / (1024.0 * 1024.0);
}
BENCHMARK (saveUserPreset)->Arg (8)->Arg (15)->Arg (30)->Arg (60)->Unit (benchmark::kMillisecond);

void loadUserPreset (benchmark::State& state)
{
    const PresetFolder folder;
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    auto& presets = presetWithEnvelopes (processor, (int) state.range (0));
    juce::File written;
    if (presets.saveWorkingPresetToFile ("Bench", &written).failed())
        state.SkipWithError ("save failed");
    for (auto _ : state)
    {
        juce::String error;
        benchmark::DoNotOptimize (Ovlo::PresetManager::readUserPreset (written, error));
    }
    state.counters["MB"] = (double) written.getSize() / (1024.0 * 1024.0);
}
BENCHMARK (loadUserPreset)->Arg (8)->Arg (15)->Arg (30)->Arg (60)->Unit (benchmark::kMillisecond);
} // namespace
