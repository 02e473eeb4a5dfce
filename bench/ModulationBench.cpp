#include "modulation/ControlRateClock.h"
#include "modulation/ModulationEngine.h"
#include "support/BenchModulators.h"

#include <benchmark/benchmark.h>

// The modulators' own cost per block, in nanoseconds per stereo sample at 48 kHz
// ("ns_per_sample"), for two LFOs (on morph and gain), one envelope follower and one MSEG: the
// followers on every block, the control-rate tick whenever 1/30 s has passed, as the render path
// runs them. Compare with EqBench's moving 24-band figure for the share of a modulated render.
// Arguments: block size, pre-filter on the follower (0/1).
namespace
{
constexpr double sampleRate = 48000.0;

void modulatorsPerBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Ovlo::ModulationEngine engine;
    engine.prepare (sampleRate, blockSize);

    Ovlo::bench::addBenchModulators (engine, state.range (1) != 0);

    juce::Random random (3);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        right[i] = 0.25f * (2.0f * random.nextFloat() - 1.0f);
    }
    const float* channels[] { left.data(), right.data() };
    Ovlo::ControlRateClock clock;

    for (auto _ : state)
    {
        engine.processEnvelopeFollowers (channels, 2, nullptr, 0, blockSize);
        if (const auto dt = clock.advance (blockSize, sampleRate))
        {
            engine.tick (*dt);
            benchmark::DoNotOptimize (engine.hasSoundTargets());
        }
        benchmark::DoNotOptimize (engine.getOffsets());
    }

    state.counters["ns_per_sample"] =
        benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                    | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (modulatorsPerBlock)->ArgsProduct ({ { 64, 256, 1024 }, { 0, 1 } });
