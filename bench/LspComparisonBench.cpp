// oVlo against LSP Parametric Equalizer x32 Stereo (Debian lsp-plugins-lv2), both in this
// process: LSP through lilv, oVlo through its processor. Same 48 kHz stereo pink noise, 256-frame
// blocks (32, 64 and 1024 for the block-size cases), 24 active peaking bands. Each benchmark
// reports ns_per_stereo_sample.

#include "hosts/Lv2Host.h"
#include "plugin/ProcessorWrapper.h"
#include "support/BenchSignals.h"
#include "support/PresetLibraryAccess.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
// lilv looks up the plug-in by this URI inside the bundle below.
const char* const lspUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

void BM_Lsp24Bells (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Ovlo::test::Lv2Host host ("/usr/lib/lv2/lsp-plugins.lv2", lspUri, sampleRate, blockSize);
    // When the bundle or plug-in cannot be loaded, the case is skipped rather than failed.
    if (! host.isLoaded())
    {
        state.SkipWithError (
            "LSP Parametric Equalizer x32 Stereo is not installed (lsp-plugins-lv2)");
        return;
    }

    host.setControlPort ("mode", 0.0f); // IIR
    host.setControlPort ("fft", 0.0f);
    // The LSP plug-in has 32 bands, so every band past bench::numBands is switched off so that it
    // costs nothing.
    for (int band = 0; band < 32; ++band)
    {
        const auto index = std::to_string (band);
        const auto active = band < Ovlo::bench::numBands;
        host.setControlPort ("ft_" + index, active ? 1.0f : 0.0f); // Bell or Off
        if (! active)
            continue;
        const auto values = Ovlo::bench::bandValues (band);
        host.setControlPort ("fm_" + index, 0.0f); // RLC, bilinear transform
        host.setControlPort ("f_" + index, values.freq);
        // LSP takes gain as a linear factor, so the decibels are converted: 6 dB becomes about
        // 1.995.
        host.setControlPort ("g_" + index, std::pow (10.0f, values.gain / 20.0f));
        host.setControlPort ("q_" + index, values.q);
    }

    Ovlo::bench::PinkNoise noise (blockSize);
    std::vector<float> outLeft ((size_t) blockSize), outRight ((size_t) blockSize);
    float* outputs[] = { outLeft.data(), outRight.data() };
    // 100 untimed blocks come first, so start-up cost stays out of the measured loop.
    for (int warmUp = 0; warmUp < 100; ++warmUp)
        host.run (noise.next(), outputs, blockSize);

    for (auto _ : state)
    {
        host.run (noise.next(), outputs, blockSize);
        benchmark::DoNotOptimize (outLeft.data());
    }
    Ovlo::bench::reportPerStereoSample (state, blockSize);
}
} // namespace

// 256 is the main case, and the others are the block-size comparisons.
BENCHMARK (BM_Lsp24Bells)
    ->Arg (256)
    ->Arg (32)
    ->Arg (64)
    ->Arg (1024)
    ->Unit (benchmark::kMicrosecond);

namespace
{
/** oVlo's whole render path with the shared 24 bands as a two-state preset. Arguments: drive on
    every band (0/1), oversampling choice, block size, spectra consumed (0/1), mix in per cent. */
void BM_Ovlo24Bands (benchmark::State& state)
{
    const auto driven = state.range (0) != 0;
    const auto choice = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto spectra = state.range (3) != 0;
    // Mix is given in per cent and passed to the parameter unchanged.
    const auto mix = (float) state.range (4);

    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    auto& tree = processor.getParameterTree();
    // set takes a plain value and converts it to the parameter's 0 to 1 range before notifying.
    const auto set = [&tree] (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("oversamplingFactor", (float) choice);
    set ("driveScale", driven ? 1.0f : 0.0f);
    set ("mix", mix);

    Ovlo::Preset preset;
    preset.name = "bench";
    preset.numPoints = Ovlo::bench::numBands;
    juce::Array<Ovlo::EQPoint> points;
    for (int band = 0; band < Ovlo::bench::numBands; ++band)
    {
        const auto values = Ovlo::bench::bandValues (band);
        // When driven, every band gets 0.5 and a type of 1 + band % 4, which cycles 1 to 4: band 5
        // gets 2.
        points.add ({ values.freq, values.q, values.gain, driven ? 0.5f : 0.0f,
                      driven ? 1 + band % 4 : 0 });
    }
    // The two states are the same list of points.
    preset.states.add (points, points);
    Ovlo::PresetLibraryAccess::presetsOf (processor.getPresetManager()).add (preset);

    processor.prepareToPlay (sampleRate, blockSize);
    processor.loadPresetByName ("bench");
    // Only with this viewer does the render path also produce spectra.
    if (spectra)
        processor.addSpectrumViewer();

    Ovlo::bench::PinkNoise noise (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto runBlock = [&]
    {
        const auto* const* input = noise.next();
        // Fresh noise is copied in on every block, because processBlock overwrites the buffer.
        buffer.copyFrom (0, 0, input[0], blockSize);
        buffer.copyFrom (1, 0, input[1], blockSize);
        processor.processBlock (buffer, midi);
    };
    for (int warmUp = 0; warmUp < 100; ++warmUp)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    Ovlo::bench::reportPerStereoSample (state, blockSize);
}
} // namespace

BENCHMARK (BM_Ovlo24Bands)
    ->ArgNames ({ "drive", "oversampling", "block", "spectra", "mix" })
    ->Args ({ 0, 0, 256, 0, 100 })
    ->Args ({ 1, 0, 256, 0, 100 })
    ->Args ({ 1, 1, 256, 0, 100 })
    ->Args ({ 1, 1, 256, 1, 100 })
    ->ArgsProduct ({ { 1 }, { 1, 2, 3, 4 }, { 256 }, { 0 }, { 50 } })
    ->ArgsProduct ({ { 1 }, { 2, 3, 4 }, { 256 }, { 0 }, { 100 } })
    ->ArgsProduct ({ { 0 }, { 0 }, { 32, 64, 1024 }, { 0 }, { 100 } })
    ->Unit (benchmark::kMicrosecond);
