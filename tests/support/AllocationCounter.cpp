/*
 * Replaces every global operator new and delete and, when the build has no sanitizer, the C
 * allocation functions. Each allocation then adds one to a counter that belongs to the calling
 * thread, and frees are never counted. Counting entry points call a raw allocator. That is the C
 * library's __libc_* functions when malloc and its kin are replaced, because calling the replaced
 * functions would count twice. Under a sanitizer it is malloc or posix_memalign, which the
 * sanitizer's runtime intercepts.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define OVLO_COUNT_C_ALLOCATIONS 0
#else
#define OVLO_COUNT_C_ALLOCATIONS 1
#endif

namespace
{
// Because the counter is thread_local, only its own thread touches it, so it needs no atomic and
// other threads never move it.
thread_local long long allocationCount = 0;

inline void noteAllocation() noexcept { ++allocationCount; }

#if OVLO_COUNT_C_ALLOCATIONS
extern "C"
{
    // Declared by hand because no header declares them. They reach the allocator underneath the
    // replacements that follow.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

inline void* rawAllocate (size_t size) noexcept { return __libc_malloc (size); }
inline void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    return __libc_memalign (alignment, size);
}
inline void rawFree (void* p) noexcept { __libc_free (p); }
#else
// The sanitizer runtimes intercept the C functions themselves; only operator new is replaced.
inline void* rawAllocate (size_t size) noexcept { return std::malloc (size); }
inline void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
}
inline void rawFree (void* p) noexcept { std::free (p); }
#endif

void* allocate (size_t size) noexcept
{
    noteAllocation();
    // A zero-byte request asks for one byte, so new still gets a non-null block and doesn't throw
    // bad_alloc where malloc(0) might return null.
    return rawAllocate (size == 0 ? 1 : size);
}

void* allocateAligned (size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    // posix_memalign rejects alignments below pointer size, so on 64-bit an alignment of 4 becomes
    // 8.
    const auto align = std::max ((size_t) alignment, sizeof (void*));
    return rawAllocateAligned (size == 0 ? 1 : size, align);
}

void* allocateOrThrow (size_t size)
{
    if (void* p = allocate (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace Ovlo::test
{
long long allocationsOnThisThread() noexcept { return allocationCount; }

bool countsCAllocations() noexcept { return OVLO_COUNT_C_ALLOCATIONS != 0; }
} // namespace Ovlo::test

// clang-format off
void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}

// Every delete form goes to rawFree: blocks from both raw allocators are released by the matching
// free, whatever size or alignment is passed.
void operator delete (void* p) noexcept { rawFree (p); }
void operator delete[] (void* p) noexcept { rawFree (p); }
void operator delete (void* p, size_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t) noexcept { rawFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
// clang-format on

#if OVLO_COUNT_C_ALLOCATIONS
// The C allocation functions of this executable take precedence over the C library's for every
// library loaded into it, so JUCE's HeapBlock and AudioBuffer storage are counted as well.
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // A zero size is left uncounted, as realloc then acts as a release.
        if (size != 0)
            noteAllocation();

        return __libc_realloc (p, size);
    }

    // Free is replaced too, so blocks from __libc_malloc return to that same allocator.
    void free (void* p) noexcept { __libc_free (p); }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();

        // Alignment must be a power of two and a multiple of pointer size. For 24: 24 & 23 is 16,
        // so it is refused. The call is counted even then.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return 12; // ENOMEM

        *result = p;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        noteAllocation();
        // A fixed 4096 is used as the page size.
        return __libc_memalign (4096, size);
    }
}
#endif
