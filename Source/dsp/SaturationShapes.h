#pragma once

#include "dsp/Saturation.h"
#include "dsp/VectorMath.h"

// The saturation shapes as templates over float and the vector types of VectorMath.h, shared by
// the scalar reference functions and the EQ's block loops so both compute the same bits.
namespace Ovlo::shapes
{
/** d(d^2 + 27) / (9d^2 + 27), limited to +-1 beyond |d| = 4. */
template <typename T>
OVLO_FORCE_INLINE T rationalTanh (T d) noexcept
{
    using vec::select;
    using vec::splat;
    const T d2 = d * d;
    const T r = d * (d2 + splat<T> (27.0f)) / (splat<T> (9.0f) * d2 + splat<T> (27.0f));
    return select (d > splat<T> (4.0f), splat<T> (1.0f),
                   select (d < splat<T> (-4.0f), splat<T> (-1.0f), r));
}

template <typename T>
OVLO_FORCE_INLINE T softclip (T d) noexcept
{
    using vec::select;
    using vec::splat;
    const T cubic = d - d * d * d / splat<T> (3.0f);
    return select (d > splat<T> (1.0f), splat<T> (2.0f / 3.0f),
                   select (d < splat<T> (-1.0f), splat<T> (-2.0f / 3.0f), cubic));
}

template <typename T>
OVLO_FORCE_INLINE T hardclip (T d) noexcept
{
    using vec::select;
    using vec::splat;
    return select (d > splat<T> (1.0f), splat<T> (1.0f),
                   select (d < splat<T> (-1.0f), splat<T> (-1.0f), d));
}

/** Below zero the tube curve is 2 R (d / 2); as R (h) is -1 for h < -4, it bottoms out at -2.
    r must be rationalTanh of tubeArgument (d). */
template <typename T>
OVLO_FORCE_INLINE T tubeArgument (T d) noexcept
{
    return vec::select (d >= vec::splat<T> (0.0f), d, d * vec::splat<T> (0.5f));
}

template <typename T>
OVLO_FORCE_INLINE T tubeFromRational (T d, T r) noexcept
{
    return vec::select (d >= vec::splat<T> (0.0f), r, vec::splat<T> (2.0f) * r);
}

template <int Type, typename T>
OVLO_FORCE_INLINE T shape (T d) noexcept
{
    if constexpr (Type == SaturationType::tanh)
        return rationalTanh (d);
    else if constexpr (Type == SaturationType::softclip)
        return softclip (d);
    else if constexpr (Type == SaturationType::hardclip)
        return hardclip (d);
    else if constexpr (Type == SaturationType::tube)
        return tubeFromRational (d, rationalTanh (tubeArgument (d)));
    else
        return d;
}

/** Per-band constants of the saturation stage for one stretch of samples. */
struct DriveParams
{
    float g = 1.0f;        // 1 + 5 drive
    float outScale = 1.0f; // (1 + drive) / g
    float blend = 0.0f;
    float oneMinusBlend = 1.0f;
};

/** drive is the band's drive already multiplied by the drive scale. */
inline DriveParams makeDriveParams (float drive, float blend) noexcept
{
    const float g = 1.0f + 5.0f * drive;
    return { g, (1.0f + drive) / g, blend, 1.0f - blend };
}

template <int From, int To, typename T>
OVLO_FORCE_INLINE T saturate (T x, const DriveParams& p) noexcept
{
    using vec::splat;
    const T d = splat<T> (p.g) * x;
    const T mixed =
        shape<From> (d) * splat<T> (p.oneMinusBlend) + shape<To> (d) * splat<T> (p.blend);
    return mixed * splat<T> (p.outScale);
}

/** Calls fn (std::integral_constant<int, From>, std::integral_constant<int, To>) for the two
    type codes, so the shapes are chosen once per stretch of samples, not per sample. */
template <typename Fn>
inline void withShapes (int from, int to, Fn&& fn)
{
    using None = std::integral_constant<int, SaturationType::none>;
    using Tanh = std::integral_constant<int, SaturationType::tanh>;
    using Softclip = std::integral_constant<int, SaturationType::softclip>;
    using Hardclip = std::integral_constant<int, SaturationType::hardclip>;
    using Tube = std::integral_constant<int, SaturationType::tube>;

    auto withTo = [&] (auto fromConstant)
    {
        switch (to)
        {
            case SaturationType::tanh:
                fn (fromConstant, Tanh {});
                break;
            case SaturationType::softclip:
                fn (fromConstant, Softclip {});
                break;
            case SaturationType::hardclip:
                fn (fromConstant, Hardclip {});
                break;
            case SaturationType::tube:
                fn (fromConstant, Tube {});
                break;
            default:
                fn (fromConstant, None {});
                break;
        }
    };

    switch (from)
    {
        case SaturationType::tanh:
            withTo (Tanh {});
            break;
        case SaturationType::softclip:
            withTo (Softclip {});
            break;
        case SaturationType::hardclip:
            withTo (Hardclip {});
            break;
        case SaturationType::tube:
            withTo (Tube {});
            break;
        default:
            withTo (None {});
            break;
    }
}

} // namespace Ovlo::shapes
