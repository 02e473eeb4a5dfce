#pragma once

#include "dsp/FilterType.h"
#include "dsp/PeakingCoefficients.h"

#include <array>

namespace Ovlo
{
/** The biquad of one EQ point of any type, from the audio-EQ-cookbook formulas in single
    precision. A bell is designPeaking itself. Every type limits its inputs as the bell does: the
    frequency to 20 Hz .. 0.49 x sampleRate (and then to at least 2 Hz), a Q below 0.1 (or not
    finite) to 0.1 (1), and the gain through gainLUT (0.1 dB steps). Shelves use the gain with Q as
    their slope control; cuts (second order, Q as resonance) and the notch ignore the gain. */
[[nodiscard]] BiquadCoefficients designFilter (dsp::FilterType type, float freq, float q,
                                               float gainDb, double sampleRate) noexcept;

/** Several designs of any types at once: the inputs of `count` bands in, their coefficients out.
    Made for shelves, cuts and notches; bells have their faster PeakingDesignBatch. */
struct FilterDesignBatch
{
    static constexpr int capacity = 32;
    int count = 0;
    // Only the first `count` entries are read or meaningful; left uninitialised, since batches are
    // made on the audio thread for every few samples.
    std::array<dsp::FilterType, capacity> type;
    std::array<float, capacity> freq, q, gainDb;
    std::array<float, capacity> b0, b1, b2, a1, a2;
};

/** designFilter for every band of the batch, bit for bit the same coefficients as one call per
    band: the sines, cosines and square roots band by band, the divisions and the rest of the
    formulas across the bands in vector registers. */
void designFilters (FilterDesignBatch& batch, double sampleRate) noexcept;

} // namespace Ovlo
