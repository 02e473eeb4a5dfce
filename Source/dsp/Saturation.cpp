/*
 * Scalar entry points to the saturation templates: each turns its runtime type codes into
 * compile-time shapes through withShapes, then runs the same template code the EQ's block loops
 * use on a single sample.
 */
#include "dsp/Saturation.h"

#include "dsp/SaturationShapes.h"

namespace Ovlo
{
float saturationShape (int type, float d) noexcept
{
    float result = d;
    shapes::withShapes (
        type, type, [&] (auto from, auto) { result = shapes::shape<decltype (from)::value> (d); });
    return result;
}

float saturateSample (float x, float drive, float blend, int satTypeFrom, int satTypeTo) noexcept
{
    // The comparison is negated so that a NaN drive also returns x unchanged, as does any drive
    // below 0.001.
    if (! (drive >= 0.001f))
        return x;

    const auto params = shapes::makeDriveParams (drive, blend);
    float result = x;
    shapes::withShapes (satTypeFrom, satTypeTo,
                        [&] (auto from, auto to)
                        {
                            constexpr int f = decltype (from)::value, t = decltype (to)::value;
                            result = shapes::saturate<f, t> (x, params);
                        });
    return result;
}

} // namespace Ovlo
