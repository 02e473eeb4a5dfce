#include "dsp/FilterDesigns.h"

#include <algorithm>
#include <cmath>

namespace Ovlo
{
namespace
{
struct DesignInputs
{
    float cosW, sinW, alpha, A;
    float oneMinusCos; // 1 - cos w, formed as 2 sin^2 (w / 2) so low frequencies keep their digits
};

DesignInputs designInputs (float freq, float q, float gainDb, double sampleRate) noexcept
{
    const auto nyquistLimit = (float) (0.49 * sampleRate);
    const auto finiteFreq = std::isfinite (freq) ? freq : 1000.0f;
    const auto f = std::max (std::min (std::max (finiteFreq, 20.0f), nyquistLimit), 2.0f);
    const auto w = (float) (2.0 * M_PI * (double) f / sampleRate);
    const auto limitedQ = std::max (std::isfinite (q) ? q : 1.0f, 0.1f);
    const auto sinHalf = std::sin (0.5f * w);
    const auto sinW = std::sin (w);
    return { std::cos (w), sinW, sinW / (2.0f * limitedQ),
             std::sqrt (std::max (gainLUT[(size_t) gainLUTIndex (gainDb)], 1.0e-15f)),
             2.0f * sinHalf * sinHalf };
}

BiquadCoefficients normalised (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

BiquadCoefficients designShelf (const DesignInputs& in, bool high) noexcept
{
    const auto A = in.A;
    const auto sign = high ? -1.0f : 1.0f; // the high shelf is the low one with cos w negated
    const auto c = sign * in.cosW;
    const auto twoRootAAlpha = 2.0f * std::sqrt (A) * in.alpha;
    const auto b0 = A * ((A + 1.0f) - (A - 1.0f) * c + twoRootAAlpha);
    const auto b1 = sign * 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
    const auto b2 = A * ((A + 1.0f) - (A - 1.0f) * c - twoRootAAlpha);
    const auto a0 = (A + 1.0f) + (A - 1.0f) * c + twoRootAAlpha;
    const auto a1 = sign * -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
    const auto a2 = (A + 1.0f) + (A - 1.0f) * c - twoRootAAlpha;
    return normalised (b0, b1, b2, a0, a1, a2);
}
} // namespace

BiquadCoefficients designFilter (dsp::FilterType type, float freq, float q, float gainDb,
                                 double sampleRate) noexcept
{
    using dsp::FilterType;
    const auto in = designInputs (freq, q, gainDb, sampleRate);
    const auto a0 = 1.0f + in.alpha;
    const auto a1 = -2.0f * in.cosW;
    const auto a2 = 1.0f - in.alpha;

    switch (type)
    {
        case FilterType::lowShelf:
            return designShelf (in, false);
        case FilterType::highShelf:
            return designShelf (in, true);
        case FilterType::lowCut:
        {
            const auto onePlusCos = 2.0f - in.oneMinusCos;
            return normalised (0.5f * onePlusCos, -onePlusCos, 0.5f * onePlusCos, a0, a1, a2);
        }
        case FilterType::highCut:
            return normalised (0.5f * in.oneMinusCos, in.oneMinusCos, 0.5f * in.oneMinusCos, a0, a1,
                               a2);
        case FilterType::notch:
            return normalised (1.0f, a1, 1.0f, a0, a1, a2);
        case FilterType::bell:
            break;
    }

    return designPeaking (freq, q, gainDb, sampleRate);
}

} // namespace Ovlo
