#pragma once

#include "dsp/MultiBandEQ.h"
#include "presets/Preset.h"

namespace Ovlo
{
/** Semitone offsets from the key for "scaleType" choices 1 to 6 (row 0 is "Major"), each list
    ended by -1. */
extern const int kScaleIntervals[6][12];

/** Snaps `freq` (Hz, above 0) to the nearest equal-tempered note of the scale `scaleType` (1 to
    6) in `key` (0 = C .. 11 = B). Ties keep the lower note. */
[[nodiscard]] float snapToScale (float freq, int key, int scaleType) noexcept;

/** A point with its values limited to what the EQ can play and the interpolation can scale
    without overflow: frequency -100 kHz .. 100 kHz (below 0 it glides linearly), Q 0 .. 1000, gain
   -1000 .. 1000 dB, drive -100 .. 100. Values from documents and the page enter the EQ only through
   this. */
[[nodiscard]] EQPoint limitToPlayable (const EQPoint& point) noexcept;

/** Where a morph position falls between two states. */
struct MorphPosition
{
    int lower = 0, upper = 0;
    float fraction = 0.0f;
};

/** Position of `morph` (0 to 127) among `numStates` states: at 127 both indices are the last
    state and the fraction is 0. */
[[nodiscard]] MorphPosition morphPosition (float morph, int numStates) noexcept;

/** The scalers applied to every interpolated point. */
struct MorphScalers
{
    float gainScale = 1.0f; // multiplies the gain in dB
    float qFactor = 1.0f;   // multiplies Q (2 to the power of the Sharpness exponent)
};

/** Interpolates point `index` of a usable preset (frequency geometrically when both are above 0,
    everything else linearly, saturation as a crossfade from the lower to the upper state's
    type) after limitToPlayable, snaps the frequency when a scale is set, and applies the scalers.
    The point's filter type and on/off are the preset's, the same in every state. No allocation.
 */
[[nodiscard]] BandValues interpolatePoint (const Preset& preset, int index,
                                           const MorphPosition& position, int scaleKey,
                                           int scaleType, const MorphScalers& scalers) noexcept;

} // namespace Ovlo
