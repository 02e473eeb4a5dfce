/*
 * Stress-tests the EQ with one audio thread processing while two threads post random band updates.
 * Afterwards it checks that the output stayed finite and that a final immediate update alone
 * decides what sounds. sendRandomUpdate independently draws the number of bands sent, their
 * values, the active band count, the drive scale and whether the change jumps or ramps. On about
 * one call in fifty it also switches the oversampling choice. The atomics stop, finite and blocks
 * coordinate the threads: both writers run until the audio thread has done audioBlocks blocks, and
 * only then is the audio thread told to stop.
 */
#include "dsp/EqTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Ovlo;
using namespace Ovlo::test;

namespace
{
void sendRandomUpdate (MultiBandEQ& eq, juce::Random& random)
{
    std::array<BandValues, MultiBandEQ::maxBands> values;
    // From 0 to maxBands inclusive, so empty updates are sent too.
    const int count = random.nextInt (MultiBandEQ::maxBands + 1);

    for (int i = 0; i < count; ++i)
        values[(size_t) i] = makeBand (
            20.0f * std::pow (1000.0f, random.nextFloat()), 0.1f + 9.9f * random.nextFloat(),
            -12.0f + 24.0f * random.nextFloat(), 2.0f * random.nextFloat(), random.nextFloat(),
            random.nextInt (SaturationType::count), random.nextInt (SaturationType::count));

    // The active band count is drawn apart from count, so it can exceed the number of bands given
    // in this call.
    eq.updateBands (values.data(), count, random.nextInt (MultiBandEQ::maxBands + 1),
                    random.nextFloat(), random.nextBool());

    // About 2% of calls also change the oversampling choice.
    if (random.nextInt (50) == 0)
        eq.setOversamplingChoice (random.nextInt (MultiBandEQ::numOversamplingChoices));
}
} // namespace

// The audio thread plays on while two other threads update the bands as fast as they can; the
// test thread also reads the targets back. Every output sample stays finite, and the last update
// is the one that sounds.
TEST (EqConcurrency, UpdatesFromTwoThreadsWhileAudioRuns)
{
    constexpr int blockSize = 128, audioBlocks = 8000;
    MultiBandEQ eq;
    eq.prepare ({ 48000.0, (juce::uint32) blockSize, (juce::uint32) 2 });
    eq.setOversamplingChoice (1);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            const auto noise = makeNoise (2, 48000, 0.5f);
            juce::AudioBuffer<float> work (2, blockSize);

            // start wraps modulo 47872, so start + blockSize never passes 48000. The highest
            // start, 47871, reads up to sample 47998.
            for (int start = 0; ! stop.load(); start = (start + blockSize) % (48000 - blockSize))
            {
                work.copyFrom (0, 0, noise, 0, start, blockSize);
                work.copyFrom (1, 0, noise, 1, start, blockSize);
                eq.process (work.getArrayOfWritePointers(), 2, blockSize);

                // Once cleared, finite is never set back, so a single bad block fails the test.
                if (! allFinite (work))
                    finite.store (false);

                blocks.fetch_add (1);
            }
        });

    std::thread secondWriter (
        [&]
        {
            juce::Random random (2);

            while (blocks.load() < audioBlocks)
                sendRandomUpdate (eq, random);
        });

    juce::Random random (1);

    while (blocks.load() < audioBlocks)
    {
        sendRandomUpdate (eq, random);
        // Reads a random band's targets while both writers may be changing them.
        const auto band = eq.getBandTargets (random.nextInt (MultiBandEQ::maxBands));
        ASSERT_TRUE (std::isfinite (band.freq) && band.freq >= 1.0f);
        ASSERT_LE (eq.getNumBands(), MultiBandEQ::maxBands);
    }

    // Joining the writer before stopping audio matters. The writer's loop ends only when blocks
    // reaches audioBlocks, which needs the audio thread still running.
    secondWriter.join();
    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite.load());

    // the final update wins: a 0 dB "none" band with drive 1 doubles a constant input
    eq.reset();
    eq.setOversamplingChoice (0);
    const auto last = makeBand (1000.0f, 1.0f, 0.0f, 1.0f);
    eq.updateBands (&last, 1, 1, 1.0f, true);

    juce::AudioBuffer<float> constant (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (constant.getWritePointer (ch), 0.5f, blockSize);

    eq.process (constant.getArrayOfWritePointers(), 2, blockSize);

    // A range of exactly (1, 1) means every sample of the block came out as 1.0.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (constant.findMinMax (ch, 0, blockSize), juce::Range<float> (1.0f, 1.0f))
            << "channel " << ch;
}
