#include "dsp/PeakingCoefficients.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Ovlo
{
namespace
{
std::array<float, 2049> makeGainLUT()
{
    std::array<float, 2049> table {};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (float) std::pow (10.0, (((double) i - 1024.0) * 0.1) / 20.0);
    return table;
}
} // namespace

const std::array<float, 2049> gainLUT = makeGainLUT();

int gainLUTIndex (float gainDb) noexcept
{
    // Limited before the conversion: a float beyond the int range does not convert.
    const auto scaled = (gainDb + 102.4f) * 10.0f;
    if (! (scaled > 0.0f)) // also catches NaN
        return 0;
    return (int) std::min (scaled, 2048.0f);
}

void designPeaking (PeakingDesignBatch& batch, double sampleRate) noexcept
{
    const auto count = std::clamp (batch.count, 0, PeakingDesignBatch::capacity);
    const auto nyquistLimit = (float) (0.49 * sampleRate);
    constexpr auto capacity = (size_t) PeakingDesignBatch::capacity;
    alignas (32) float s[capacity], c[capacity], A[capacity], q[capacity];

    // The libm calls and the look-ups, band by band ...
    for (int i = 0; i < count; ++i)
    {
        const auto freq = batch.freq[(size_t) i];
        const auto finiteFreq = std::isfinite (freq) ? freq : 1000.0f;
        const auto f = std::max (std::min (std::max (finiteFreq, 20.0f), nyquistLimit), 2.0f);
        const auto w = (float) (2.0 * M_PI * (double) f / sampleRate);
        s[(size_t) i] = std::sin (w);
        c[(size_t) i] = std::cos (w);
        A[(size_t) i] = std::sqrt (
            std::max (gainLUT[(size_t) gainLUTIndex (batch.gainDb[(size_t) i])], 1.0e-15f));
        const auto bandQ = batch.q[(size_t) i];
        q[(size_t) i] = std::max (std::isfinite (bandQ) ? bandQ : 1.0f, 0.1f);
    }

    // Whole vectors of up to eight floats: the slots after the last band get harmless inputs.
    const auto padded = ((size_t) count + 7) & ~(size_t) 7;
    for (auto i = (size_t) count; i < padded; ++i)
    {
        s[i] = 0.0f;
        c[i] = A[i] = q[i] = 1.0f;
    }

    // ... then the divisions across the slots in vector registers. Every operation is the same
    // IEEE operation as band by band, so the results are identical.
    for (size_t i = 0; i < padded; ++i)
    {
        const auto alpha = s[i] / (2.0f * q[i]);
        const auto a0 = 1.0f + alpha / A[i];
        batch.b0[i] = (1.0f + alpha * A[i]) / a0;
        batch.b1[i] = (-2.0f * c[i]) / a0;
        batch.b2[i] = (1.0f - alpha * A[i]) / a0;
        batch.a1[i] = batch.b1[i];
        batch.a2[i] = (1.0f - alpha / A[i]) / a0;
    }
}

BiquadCoefficients designPeaking (float freq, float q, float gainDb, double sampleRate) noexcept
{
    PeakingDesignBatch batch;
    batch.count = 1;
    batch.freq[0] = freq;
    batch.q[0] = q;
    batch.gainDb[0] = gainDb;
    designPeaking (batch, sampleRate);
    return { batch.b0[0], batch.b1[0], batch.b2[0], batch.a1[0], batch.a2[0] };
}

double magnitudeAt (const BiquadCoefficients& c, double freq, double sampleRate) noexcept
{
    const auto w = 2.0 * M_PI * freq / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const auto numerator = (double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2;
    const auto denominator = 1.0 + (double) c.a1 * z1 + (double) c.a2 * z2;
    return std::abs (numerator / denominator);
}

} // namespace Ovlo
