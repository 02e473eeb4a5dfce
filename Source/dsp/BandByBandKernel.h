#pragma once

#include "dsp/SaturationShapes.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cstddef>

namespace Ovlo
{
/** The filter coefficients and states of every band, two lanes (the channels) per band. */
struct LanePointers
{
    const float* b0;
    const float* b1;
    const float* b2;
    const float* a1;
    const float* a2;
    float* s1;
    float* s2;
};

// Bands in series over one sub-block of at most MaxLength samples (used while ramps move; the
// wavefront of EqKernels needs longer stretches with constant coefficients). Both channels of a
// band are the two lanes of a pair, and each sample passes each band's saturation and then its
// filter, exactly as written. The loop runs band by band over the whole sub-block rather than
// sample by sample through all bands: the arithmetic is the same, but a band's next sample no
// longer waits for the previous sample to leave the last band, so the processor overlaps
// neighbouring bands.
template <int MaxLength, bool Stereo, bool Saturate, typename DriveArray>
void runSubBlockBandByBand (const LanePointers& f, const DriveArray& drives, int numBands,
                            float* ch0, float* ch1, int start, int end) noexcept
{
    using vec::Float2;
    const int length = std::min (end - start, MaxLength);
    Float2 v[static_cast<std::size_t> (MaxLength)];

    for (int i = 0; i < length; ++i)
        v[i] = Float2 { ch0[start + i], Stereo ? ch1[start + i] : 0.0f };

    for (int band = 0; band < numBands; ++band)
    {
        if constexpr (Saturate)
        {
            const auto& drive = drives[(size_t) band];

            if (drive.driven)
                shapes::withShapes (drive.satTypeFrom, drive.satTypeTo,
                                    [&] (auto from, auto to)
                                    {
                                        constexpr int fromType = decltype (from)::value;
                                        constexpr int toType = decltype (to)::value;

                                        for (int i = 0; i < length; ++i)
                                            v[i] = shapes::saturate<fromType, toType> (
                                                v[i], drive.params);
                                    });
        }

        const int lane = 2 * band;
        const auto b0 = vec::load<Float2> (f.b0 + lane), b1 = vec::load<Float2> (f.b1 + lane),
                   b2 = vec::load<Float2> (f.b2 + lane), a1 = vec::load<Float2> (f.a1 + lane),
                   a2 = vec::load<Float2> (f.a2 + lane);
        auto s1 = vec::load<Float2> (f.s1 + lane), s2 = vec::load<Float2> (f.s2 + lane);

        for (int i = 0; i < length; ++i)
        {
            const Float2 x = v[i];
            const Float2 out = b0 * x + s1;
            s1 = (b1 * x - a1 * out) + s2;
            s2 = b2 * x - a2 * out;
            v[i] = out;
        }

        vec::store (f.s1 + lane, s1);
        vec::store (f.s2 + lane, s2);
    }

    for (int i = 0; i < length; ++i)
    {
        ch0[start + i] = v[i][0];

        if constexpr (Stereo)
            ch1[start + i] = v[i][1];
    }
}
} // namespace Ovlo
