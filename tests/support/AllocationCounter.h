#pragma once

namespace Ovlo::test
{
/** Heap allocations made so far by the calling thread. The test binary replaces every form of
    the global operator new (plain, array, nothrow, aligned) and, in builds without a sanitizer,
    also the C allocation functions (malloc, calloc, realloc, posix_memalign, aligned_alloc,
    memalign, valloc) that JUCE's containers use. Other threads never change this count. */
[[nodiscard]] long long allocationsOnThisThread() noexcept;

/** True when the C allocation functions are counted too (builds without a sanitizer). */
[[nodiscard]] bool countsCAllocations() noexcept;

/** Counts the allocations of the calling thread from construction on:
        Ovlo::test::ScopedAllocationCounter counter;
        ...
        EXPECT_EQ (counter.count(), 0); */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept
        : start (allocationsOnThisThread())
    {
    }

    [[nodiscard]] long long count() const noexcept { return allocationsOnThisThread() - start; }

private:
    long long start;
};

} // namespace Ovlo::test
