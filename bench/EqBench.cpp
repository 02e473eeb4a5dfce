/*
 * Measures what the multi-band EQ costs per stereo sample. runEq builds a MultiBandEQ from 24
 * random bands with a fixed seed and feeds it the same noise block on every iteration. In the
 * moving cases it swaps in new bands about 30 times a second. eqBlockTypes sets all bells against
 * mixed filter types, plainFilterLoop times the same bells as separate JUCE IIR filters as a
 * baseline, and kernelBands calls each available kernel's band loop directly on lane arrays. Every
 * benchmark ends with the same counter, so the figures can be compared.
 */
#include "dsp/EqKernels.h"
#include "dsp/MultiBandEQ.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Cost of the EQ in nanoseconds per stereo sample at 48 kHz ("ns_per_sample"), for 24 bands.
// Arguments: drive on all bands (0/1), oversampling choice (0 off, 1 = 2x .. 4 = 16x), block size,
// moving (0: targets still; 1: a new glide every 1/30 s, so the ramps never rest).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numBands = Ovlo::MultiBandEQ::maxBands;

void reportPerStereoSample (benchmark::State& state, int blockSize)
{
    // The block size counted as an iteration-invariant rate gives samples per second, and kInvert
    // turns that into time per sample. For example, 256 samples in 2.56 µs reads as 10 ns.
    state.counters["ns_per_sample"] =
        benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                    | benchmark::Counter::kInvert);
}

juce::AudioBuffer<float> noise (juce::Random& random, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

// Every block starts from the same noise, so the cost does not depend on what earlier blocks did.
void copyInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source)
{
    for (int ch = 0; ch < 2; ++ch)
        destination.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
}

/** With mixedTypes, the bands take the six filter types in turn; otherwise all are bells. */
std::array<Ovlo::BandValues, numBands> makeBands (juce::Random& random, bool driven,
                                                  bool mixedTypes = false)
{
    std::array<Ovlo::BandValues, numBands> bands;

    for (auto& b : bands)
        b = { 30.0f * std::pow (600.0f, random.nextFloat()),
              0.5f + 4.0f * random.nextFloat(),
              -9.0f + 18.0f * random.nextFloat(),
              driven ? 0.2f + 0.8f * random.nextFloat() : 0.0f,
              random.nextFloat(),
              random.nextInt (5),
              random.nextInt (5) };

    // band % 6 cycles the types 0 to 5, so with 24 bands each type appears four times.
    for (size_t band = 0; mixedTypes && band < bands.size(); ++band)
        bands[band].filterType = (Ovlo::dsp::FilterType) (band % 6);

    return bands;
}

void runEq (benchmark::State& state, bool driven, int choice, int blockSize, bool moving,
            bool mixedTypes)
{
    // Seed 3 gives every run and every argument set the same bands and noise.
    juce::Random random (3);
    Ovlo::MultiBandEQ eq;
    eq.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) 2 });
    eq.setOversamplingChoice (choice);
    auto bands = makeBands (random, driven, mixedTypes);
    eq.updateBands (bands.data(), numBands, numBands, 1.0f, true);

    const auto input = noise (random, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // 48000 / 30 gives 1600 samples. With 256-sample blocks that is 6 blocks per update, with 32
    // it is 50, and with 1024 it is 1. The max keeps it at least 1 so the modulo never divides by
    // zero.
    const int blocksPerUpdate = std::max (1, (int) (sampleRate / 30.0) / blockSize);
    int block = 0;

    const juce::ScopedNoDenormals noDenormals; // as the processor's block does
    for (auto _ : state)
    {
        // The counter only advances when moving, because of the short-circuit.
        if (moving && ++block % blocksPerUpdate == 0)
        {
            bands = makeBands (random, driven, mixedTypes);
            eq.updateBands (bands.data(), numBands, numBands, 1.0f, false);
        }

        copyInto (buffer, input);
        // process works in place, which is why the input is copied back first.
        eq.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        // Both calls keep the compiler from dropping the output as unused.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerStereoSample (state, blockSize);
}

void eqBlock (benchmark::State& state)
{
    // The ranges map to drive, oversampling, block and moving, in the order given by ArgNames.
    runEq (state, state.range (0) != 0, (int) state.range (1), (int) state.range (2),
           state.range (3) != 0, false);
}

// 24 bands of all six types against 24 bells, drive 0, oversampling off, block 256.
void eqBlockTypes (benchmark::State& state)
{
    // Here range 0 is mixedTypes and range 1 is moving.
    runEq (state, false, 0, 256, state.range (1) != 0, state.range (0) != 0);
}

// For comparison: the same 24 bands as a plain loop of juce::dsp::IIR::Filter objects.
void plainFilterLoop (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::Random random (3);
    const auto bands = makeBands (random, false);
    // Each band keeps one filter per channel, because each IIR::Filter holds its own state.
    std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, numBands> filters;

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        const auto c = Ovlo::designPeaking (bands[b].freq, bands[b].q, bands[b].gain, sampleRate);

        for (auto& f : filters[b])
            f.coefficients =
                new juce::dsp::IIR::Coefficients<float> (c.b0, c.b1, c.b2, 1.0f, c.a1, c.a2);
    }

    const auto input = noise (random, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const juce::ScopedNoDenormals noDenormals; // as the processor's block does
    for (auto _ : state)
    {
        copyInto (buffer, input);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);

            // Each band runs over the whole block before the next band starts, a plain serial
            // cascade.
            for (auto& band : filters)
                for (int i = 0; i < blockSize; ++i)
                    data[i] = band[(size_t) ch].processSample (data[i]);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerStereoSample (state, blockSize);
}
} // namespace

BENCHMARK (eqBlock)
    ->ArgNames ({ "drive", "oversampling", "block", "moving" })
    ->Args ({ 0, 0, 32, 0 })
    ->Args ({ 0, 0, 256, 0 })
    ->Args ({ 1, 1, 32, 0 })
    ->Args ({ 1, 1, 256, 0 })
    ->Args ({ 1, 4, 32, 0 })
    ->Args ({ 1, 4, 256, 0 })
    ->Args ({ 1, 0, 256, 0 })
    ->Args ({ 0, 0, 256, 1 })
    ->Args ({ 1, 1, 256, 1 })
    ->Args ({ 0, 1, 256, 0 })
    ->Args ({ 0, 4, 256, 0 })
    ->Args ({ 0, 0, 64, 0 })
    ->Args ({ 0, 0, 1024, 0 });

BENCHMARK (eqBlockTypes)
    ->ArgNames ({ "mixedTypes", "moving" })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 });
BENCHMARK (plainFilterLoop)->ArgNames ({ "block" })->Arg (32)->Arg (256);

// The band loop of each instruction-set version on its own (24 still bands, stereo).
namespace
{
void kernelBands (benchmark::State& state)
{
    // Indices at or beyond count are not available on this machine and are reported as skipped.
    const auto list = Ovlo::eqkernels::availableKernels();
    const int index = (int) state.range (0);

    if (index >= list.count)
    {
        state.SkipWithError ("not supported here");
        return;
    }

    const auto& kernels = *list.kernels[(size_t) index];
    state.SetLabel (kernels.name);
    const int blockSize = (int) state.range (1);
    const bool driven = state.range (2) != 0;

    juce::Random random (3);
    const auto bands = makeBands (random, driven);
    Ovlo::eqkernels::FilterLanes filters;
    std::array<Ovlo::eqkernels::BandDrive, numBands> drives;
    Ovlo::eqkernels::DriveLanes driveLanes;

    for (int b = 0; b < numBands; ++b)
    {
        const auto c = Ovlo::designPeaking (bands[(size_t) b].freq, bands[(size_t) b].q,
                                            bands[(size_t) b].gain, sampleRate);

        // Band b takes two adjacent lanes with the same coefficients, one per channel. Band 3, for
        // example, fills lanes 6 and 7.
        for (size_t lane = (size_t) (2 * b); lane < (size_t) (2 * b + 2); ++lane)
        {
            filters.b0[lane] = c.b0;
            filters.b1[lane] = c.b1;
            filters.b2[lane] = c.b2;
            filters.a1[lane] = c.a1;
            filters.a2[lane] = c.a2;
        }

        const auto& v = bands[(size_t) b];
        drives[(size_t) b] = { Ovlo::shapes::makeDriveParams (v.drive, v.blend), v.satTypeFrom,
                               v.satTypeTo, driven };
    }

    driveLanes.set (drives.data(), numBands);
    const auto input = noise (random, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const juce::ScopedNoDenormals noDenormals; // as the processor's block does
    for (auto _ : state)
    {
        copyInto (buffer, input);
        // Drive lanes are always filled, but they are handed over only when driven, and nullptr
        // otherwise.
        kernels.runBands (filters, driven ? &driveLanes : nullptr, numBands,
                          buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportPerStereoSample (state, blockSize);
}
} // namespace

BENCHMARK (kernelBands)
    ->ArgNames ({ "version", "block", "drive" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 32, 256 }, { 0, 1 } });
