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

BiquadCoefficients designPeaking (float freq, float q, float gainDb, double sampleRate) noexcept
{
    const auto nyquistLimit = (float) (0.49 * sampleRate);
    const auto finiteFreq = std::isfinite (freq) ? freq : 1000.0f;
    const auto f = std::max (std::min (std::max (finiteFreq, 20.0f), nyquistLimit), 2.0f);

    const auto w = (float) (2.0 * M_PI * (double) f / sampleRate);
    const auto s = std::sin (w);
    const auto c = std::cos (w);
    const auto A = std::sqrt (std::max (gainLUT[(size_t) gainLUTIndex (gainDb)], 1.0e-15f));
    const auto alpha = s / (2.0f * std::max (std::isfinite (q) ? q : 1.0f, 0.1f));

    const auto a0 = 1.0f + alpha / A;
    return { (1.0f + alpha * A) / a0, (-2.0f * c) / a0, (1.0f - alpha * A) / a0, (-2.0f * c) / a0,
             (1.0f - alpha / A) / a0 };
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
