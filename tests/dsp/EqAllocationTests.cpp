/*
 * Checks with a scoped allocation counter that the multiband EQ allocates nothing once it is
 * prepared. The first test makes sure the counter itself registers plain, array, over-aligned and
 * nothrow forms of new. When countsCAllocations() reports it, the test also makes sure the counter
 * sees the malloc-based allocations of JUCE containers. The second test builds a fresh EQ for each
 * combination of oversampling choice, channel count, update activity and block size. It counts
 * only what happens after prepare and the first immediate update.
 */
#include "dsp/EqTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace Ovlo;
using namespace Ovlo::test;

namespace
{
// Keeps the optimiser from removing an allocation whose memory is never used.
template <typename T>
void escape (T* pointer)
{
    // The empty asm takes the pointer as an input and clobbers memory, so the compiler must assume
    // the allocation is read and cannot drop it.
    asm volatile("" : : "g"(pointer) : "memory");
}
} // namespace

TEST (EqAllocation, CounterSeesEveryKindOfAllocation)
{
    // Counting starts here, so every allocation below is seen.
    ScopedAllocationCounter counter;
    auto plain = std::make_unique<int> (1);
    auto array = std::make_unique<float[]> (64);

    struct alignas (64) Wide
    {
        float data[16];
    };

    // The 64-byte alignment is above the usual default, so this allocation goes through the
    // aligned form of operator new.
    auto aligned = std::make_unique<Wide>();
    std::unique_ptr<int> nothrow (new (std::nothrow) int (2));
    escape (plain.get());
    escape (array.get());
    escape (aligned.get());
    escape (nothrow.get());
    // One allocation each for plain, array, aligned and nothrow; the escape calls add none.
    EXPECT_EQ (counter.count(), 4);

    // The two container allocations reach the counter only when it hooks malloc. That moves the
    // total from 4 to 6.
    if (countsCAllocations())
    {
        juce::HeapBlock<float> block (128); // JUCE's containers allocate through malloc
        juce::Array<int> values;
        values.add (1);
        escape (block.get());
        escape (values.data());
        EXPECT_EQ (counter.count(), 6);
    }
}

// Once prepared, neither the audio thread's processing nor an update allocates, whatever the
// oversampling, channel count, block size, filter types, ramp activity or bands switching.
TEST (EqAllocation, ProcessAndUpdatesNeverAllocate)
{
    // A fixed seed makes the band set the same on every run.
    juce::Random random (7);
    std::array<BandValues, MultiBandEQ::maxBands> values;

    // Frequencies are spread logarithmically from 20 Hz to 20 kHz (a draw of 0.5 gives about 632
    // Hz). Q runs from 0.5 to 4.5 and gain from -12 to +12 dB.
    for (auto& v : values)
        v = makeBand (
            20.0f * std::pow (1000.0f, random.nextFloat()), 0.5f + 4.0f * random.nextFloat(),
            -12.0f + 24.0f * random.nextFloat(), random.nextFloat(), random.nextFloat(),
            random.nextInt (SaturationType::count), random.nextInt (SaturationType::count));

    // Cycling band % 6 puts all six filter types into the band set.
    for (size_t band = 0; band < values.size(); ++band)
        values[band].filterType = (dsp::FilterType) (band % 6);

    for (int choice = 0; choice < MultiBandEQ::numOversamplingChoices; ++choice)
        for (const int numChannels : { 1, 2 })
            for (const bool moving : { false, true })
                for (const int blockSize : { 1, 7, 64, 512, 4096 })
                {
                    MultiBandEQ eq;
                    // The maximum block of 4096 covers the largest block size tried.
                    eq.prepare ({ 48000.0, (juce::uint32) 4096, (juce::uint32) numChannels });
                    eq.setOversamplingChoice (choice);
                    constexpr int all = MultiBandEQ::maxBands;
                    // An immediate update of every band before the counter starts, so whatever the
                    // first setup needs is not counted.
                    eq.updateBands (values.data(), all, all, 1.0f, true);

                    auto buffer = makeNoise (numChannels, 4096, 0.5f);
                    // With one channel both entries point at channel 0, so the array never names a
                    // channel the buffer lacks.
                    std::array<float*, 2> pointers { buffer.getWritePointer (0),
                                                     buffer.getWritePointer (numChannels - 1) };

                    ScopedAllocationCounter counter;

                    for (int round = 0; round < 3; ++round)
                    {
                        if (moving)
                        {
                            for (auto& v : values)
                            {
                                v.freq = 20.0f * std::pow (1000.0f, random.nextFloat());
                                v.enabled = random.nextBool(); // bands fading out and in
                            }

                            // Only round 1 jumps; rounds 0 and 2 ramp, so both update paths run
                            // under the counter.
                            eq.updateBands (values.data(), all, all, 1.0f, round == 1);
                        }

                        // At most eight blocks per round and never past 4096 samples. Blocks of
                        // 512 cover the whole buffer, blocks of 4096 give one call, and blocks of
                        // 1 give eight calls.
                        for (int start = 0; start + blockSize <= 4096 && start < 8 * blockSize;
                             start += blockSize)
                        {
                            std::array<float*, 2> block { pointers[0] + start,
                                                          pointers[1] + start };
                            eq.process (block.data(), numChannels, blockSize);
                        }
                    }

                    EXPECT_EQ (counter.count(), 0)
                        << "oversampling choice " << choice << ", " << numChannels << " channels, "
                        << (moving ? "moving" : "still") << ", blocks of " << blockSize;
                }
}
