#include "dsp/FilterDesigns.h"

#include <algorithm>
#include <cmath>

namespace Ovlo
{
namespace
{
struct DesignInputs
{
    float cosW, sinW, alpha;
    float gainDb;

    /** 1 - cos w; below a quarter of the sample rate formed as sin^2 w / (1 + cos w), so that
        low frequencies keep their digits. */
    [[nodiscard]] float oneMinusCos() const noexcept
    {
        return cosW > 0.0f ? sinW * sinW / (1.0f + cosW) : 1.0f - cosW;
    }

    /** The shelves' A: the square root of the gain table's linear gain. */
    [[nodiscard]] float amplitude() const noexcept
    {
        return std::sqrt (std::max (gainLUT[(size_t) gainLUTIndex (gainDb)], 1.0e-15f));
    }
};

DesignInputs designInputs (float freq, float q, float gainDb, double sampleRate) noexcept
{
    const auto nyquistLimit = (float) (0.49 * sampleRate);
    const auto finiteFreq = std::isfinite (freq) ? freq : 1000.0f;
    const auto f = std::max (std::min (std::max (finiteFreq, 20.0f), nyquistLimit), 2.0f);
    const auto w = (float) (2.0 * M_PI * (double) f / sampleRate);
    const auto limitedQ = std::max (std::isfinite (q) ? q : 1.0f, 0.1f);
    const auto sinW = std::sin (w);
    return { std::cos (w), sinW, sinW / (2.0f * limitedQ), gainDb };
}

BiquadCoefficients normalised (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
{
    const auto scale = 1.0f / a0;
    return { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };
}

BiquadCoefficients designShelf (const DesignInputs& in, bool high) noexcept
{
    const auto A = in.amplitude();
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
            const auto onePlusCos = 2.0f - in.oneMinusCos();
            return normalised (0.5f * onePlusCos, -onePlusCos, 0.5f * onePlusCos, a0, a1, a2);
        }
        case FilterType::highCut:
        {
            const auto b1 = in.oneMinusCos();
            return normalised (0.5f * b1, b1, 0.5f * b1, a0, a1, a2);
        }
        case FilterType::notch:
            return normalised (1.0f, a1, 1.0f, a0, a1, a2);
        case FilterType::bell:
            break;
    }

    return designPeaking (freq, q, gainDb, sampleRate);
}

} // namespace Ovlo
