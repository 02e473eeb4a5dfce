#pragma once

#include <cstring>
#include <type_traits>

// Small helpers over the GCC/Clang vector extensions, so that one template serves a float, a
// stereo pair (one lane per channel) and vectors of 4, 8 or 16 lanes. Every lane is plain IEEE
// single-precision arithmetic: a vector result is bit-identical to the same expression on floats.
// The helpers are forced inline so that a caller compiled for a wider instruction set gets them
// in its own instructions.
#define OVLO_FORCE_INLINE [[gnu::always_inline]] inline

namespace Ovlo::vec
{
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Float16 = float __attribute__ ((vector_size (64)));
using Int2 = int __attribute__ ((vector_size (8)));
using Int4 = int __attribute__ ((vector_size (16)));
using Int8 = int __attribute__ ((vector_size (32)));
using Int16 = int __attribute__ ((vector_size (64)));
using UInt4 = unsigned __attribute__ ((vector_size (16)));
using UInt8 = unsigned __attribute__ ((vector_size (32)));
using UInt16 = unsigned __attribute__ ((vector_size (64)));

template <typename V>
constexpr int numLanes = (int) (sizeof (V) / sizeof (float));

template <typename T>
OVLO_FORCE_INLINE T splat (float value) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return T {} + value;
}

OVLO_FORCE_INLINE float select (bool mask, float a, float b) noexcept { return mask ? a : b; }

/** Lane-wise mask ? a : b, for masks as vector comparisons produce them (all bits set or clear). */
template <typename V, typename M>
OVLO_FORCE_INLINE V select (M mask, V a, V b) noexcept
{
    static_assert (sizeof (V) == sizeof (M));
    return (V) (((M) a & mask) | ((M) b & ~mask));
}

template <typename V>
OVLO_FORCE_INLINE V load (const float* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof (V));
    return v;
}

template <typename V>
OVLO_FORCE_INLINE V loadBits (const int* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof (V));
    return v;
}

template <typename V>
OVLO_FORCE_INLINE void store (float* destination, V v) noexcept
{
    std::memcpy (destination, &v, sizeof (V));
}

} // namespace Ovlo::vec
