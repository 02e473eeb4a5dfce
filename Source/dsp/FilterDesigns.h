#pragma once

#include "dsp/FilterType.h"
#include "dsp/PeakingCoefficients.h"

namespace Ovlo
{
/** The biquad of one EQ point of any type, from the audio-EQ-cookbook formulas in single
    precision. A bell is designPeaking itself. Every type limits its inputs as the bell does: the
    frequency to 20 Hz .. 0.49 x sampleRate (and then to at least 2 Hz), a Q below 0.1 (or not
    finite) to 0.1 (1), and the gain through gainLUT (0.1 dB steps). Shelves use the gain with Q as
    their slope control; cuts (second order, Q as resonance) and the notch ignore the gain. */
[[nodiscard]] BiquadCoefficients designFilter (dsp::FilterType type, float freq, float q,
                                               float gainDb, double sampleRate) noexcept;

} // namespace Ovlo
