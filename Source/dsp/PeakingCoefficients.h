#pragma once

#include <array>

namespace Ovlo
{
/** Linear gain for -102.4 dB to +102.4 dB in 0.1 dB steps: entry i is 10^(((i - 1024) * 0.1) / 20).
 */
extern const std::array<float, 2049> gainLUT;

/** Index into gainLUT for a gain in dB: truncated toward zero, limited to 0..2048, so gains are
    quantised down to 0.1 dB steps (2.37 dB is looked up as 2.3 dB). */
[[nodiscard]] int gainLUTIndex (float gainDb) noexcept;

/** Biquad coefficients normalised by a0 (the a0 term is 1 and not stored). */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** Constant-Q peaking filter of the audio-EQ-cookbook kind, designed in single precision.
    The frequency is limited to 20 Hz .. 0.49 x sampleRate (and then to at least 2 Hz), a Q
    below 0.1 is designed as 0.1, and the gain goes through gainLUT (0.1 dB steps). */
[[nodiscard]] BiquadCoefficients designPeaking (float freq, float q, float gainDb,
                                                double sampleRate) noexcept;

/** Several peaking designs at once: the inputs of `count` bands in, their coefficients out. */
struct PeakingDesignBatch
{
    static constexpr int capacity = 32;
    int count = 0;
    // Only the first `count` entries are read or meaningful; left uninitialised, since batches are
    // made on the audio thread for every few samples.
    std::array<float, capacity> freq, q, gainDb;
    std::array<float, capacity> b0, b1, b2, a1, a2;
};

/** designPeaking for every band of the batch, with the same results as one call per band and
    about a third of the time for a full batch. */
void designPeaking (PeakingDesignBatch& batch, double sampleRate) noexcept;

/** Magnitude of a biquad at a frequency, in linear units (for displays and tests). */
[[nodiscard]] double magnitudeAt (const BiquadCoefficients& c, double freq,
                                  double sampleRate) noexcept;

} // namespace Ovlo
