// The whole processor on a 24-band preset ("Resonator", 2x oversampling, the default), still and
// with the modulators of BenchModulators.h running, in ns per stereo sample at 48 kHz. With the
// modulators on, the EQ is re-interpolated on every control tick and its ramps are always moving.
// ModulationBench gives the modulators' own share of the modulated figure.
// Arguments: block size, modulators (0/1).

#include "plugin/ProcessorWrapper.h"
#include "support/BenchModulators.h"
#include "support/BenchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;

void BM_ProcessorOn24BandPreset (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    processor.loadPresetByName ("Resonator");
    processor.prepareToPlay (sampleRate, blockSize);
    auto* morph = processor.getParameterTree().getParameter ("morph");
    morph->setValueNotifyingHost (morph->convertTo0to1 (64.0f));
    if (state.range (1) != 0)
        Ovlo::bench::addBenchModulators (processor.getModulationEngine(), false);

    Ovlo::bench::PinkNoise noise (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto renderBlock = [&]
    {
        const auto* const* input = noise.next();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input[ch], blockSize);
        processor.processBlock (buffer, midi);
    };
    for (int warmUp = 0; warmUp < 200; ++warmUp)
        renderBlock();

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    Ovlo::bench::reportPerStereoSample (state, blockSize);
}
} // namespace

BENCHMARK (BM_ProcessorOn24BandPreset)
    ->ArgsProduct ({ { 64, 256, 1024 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
