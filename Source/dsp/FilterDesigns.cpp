#include "dsp/FilterDesigns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Ovlo
{
namespace
{
/** whenSet where the mask's bits are set, otherwise elsewhere: a select without a branch, so that
    the compiler can compute both sides across a whole vector of bands. */
float pick (std::uint32_t mask, float whenSet, float otherwise) noexcept
{
    return std::bit_cast<float> ((std::bit_cast<std::uint32_t> (whenSet) & mask)
                                 | (std::bit_cast<std::uint32_t> (otherwise) & ~mask));
}

std::uint32_t maskOf (bool condition) noexcept { return condition ? ~0u : 0u; }

/** The angle of a design's frequency, limited to 20 Hz .. 0.49 x sampleRate (and at least 2 Hz).
    The limits are selects without branches, so that a loop of these vectorises. */
float designAngle (float freq, double sampleRate) noexcept
{
    const auto nyquistLimit = (float) (0.49 * sampleRate);
    const auto finiteFreq = pick (maskOf (std::isfinite (freq)), freq, 1000.0f);
    const auto atLeast20 = pick (maskOf (finiteFreq < 20.0f), 20.0f, finiteFreq);
    const auto belowNyquist = pick (maskOf (nyquistLimit < atLeast20), nyquistLimit, atLeast20);
    const auto f = pick (maskOf (belowNyquist < 2.0f), 2.0f, belowNyquist);
    return (float) (2.0 * M_PI * (double) f / sampleRate);
}

float limitedQ (float q) noexcept
{
    const auto finiteQ = pick (maskOf (std::isfinite (q)), q, 1.0f);
    return pick (maskOf (finiteQ < 0.1f), 0.1f, finiteQ);
}

/** The shelves' A: the square root of the gain table's linear gain. */
float shelfAmplitude (float gainDb) noexcept
{
    return std::sqrt (std::max (gainLUT[(size_t) gainLUTIndex (gainDb)], 1.0e-15f));
}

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
};

DesignInputs designInputs (float freq, float q, float gainDb, double sampleRate) noexcept
{
    const auto w = designAngle (freq, sampleRate);
    const auto sinW = std::sin (w);
    return { std::cos (w), sinW, sinW / (2.0f * limitedQ (q)), gainDb };
}

BiquadCoefficients normalised (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
{
    const auto scale = 1.0f / a0;
    return { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };
}

BiquadCoefficients designShelf (const DesignInputs& in, bool high) noexcept
{
    const auto A = shelfAmplitude (in.gainDb);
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

namespace
{
constexpr auto batchCapacity = (size_t) FilterDesignBatch::capacity;

/** A batch's inputs as designFilter prepares them, one array per quantity, and the types as
    masks (all bits set or none), so that the formulas can run across the bands in vectors. */
struct BatchInputs
{
    alignas (32) float sinW[batchCapacity], cosW[batchCapacity], q[batchCapacity];
    alignas (32) float A[batchCapacity], rootA[batchCapacity], sign[batchCapacity];
    alignas (32) std::uint32_t shelf[batchCapacity], notch[batchCapacity], lowCut[batchCapacity];
};

bool isBatchedType (dsp::FilterType type) noexcept
{
    using dsp::FilterType;
    return type == FilterType::lowShelf || type == FilterType::highShelf
           || type == FilterType::lowCut || type == FilterType::highCut
           || type == FilterType::notch;
}

/** The library calls and the look-ups, band by band; slots from `count` to `padded` get inputs
    whose designs are harmless (no division by zero). Answers whether some band is a bell. */
bool prepareBatch (const FilterDesignBatch& batch, size_t count, size_t padded, double sampleRate,
                   BatchInputs& in) noexcept
{
    using dsp::FilterType;
    bool anyBell = false;

    // The angles and limits first, in a loop of their own that the compiler vectorises ...
    alignas (32) float w[batchCapacity];
    for (size_t i = 0; i < count; ++i)
    {
        w[i] = designAngle (batch.freq[i], sampleRate);
        in.q[i] = limitedQ (batch.q[i]);
    }

    // ... then the library calls.
    for (size_t i = 0; i < count; ++i)
    {
        const auto type = batch.type[i];
        const bool shelf = type == FilterType::lowShelf || type == FilterType::highShelf;
        in.sinW[i] = std::sin (w[i]);
        in.cosW[i] = std::cos (w[i]);
        in.A[i] = shelf ? shelfAmplitude (batch.gainDb[i]) : 1.0f;
        in.rootA[i] = shelf ? std::sqrt (in.A[i]) : 1.0f;
        in.sign[i] = type == FilterType::highShelf ? -1.0f : 1.0f;
        in.shelf[i] = maskOf (shelf);
        in.notch[i] = maskOf (type == FilterType::notch);
        in.lowCut[i] = maskOf (type == FilterType::lowCut);
        anyBell = anyBell || ! isBatchedType (type);
    }

    for (auto i = count; i < padded; ++i)
    {
        in.sinW[i] = 0.0f;
        in.cosW[i] = in.q[i] = in.A[i] = in.rootA[i] = in.sign[i] = 1.0f;
        in.shelf[i] = in.notch[i] = in.lowCut[i] = 0;
    }

    return anyBell;
}

/** designFilter's formulas, written out alike for every slot: both families are formed and the
    type masks pick one, so that the loop has no branches and the compiler vectorises it. */
void designSlots (const BatchInputs& in, size_t padded, FilterDesignBatch& out) noexcept
{
    for (size_t i = 0; i < padded; ++i)
    {
        const auto alpha = in.sinW[i] / (2.0f * in.q[i]);

        // The shelves (the high shelf is the low one with cos w negated) ...
        const auto A = in.A[i], sign = in.sign[i];
        const auto c = sign * in.cosW[i];
        const auto twoRootAAlpha = 2.0f * in.rootA[i] * alpha;
        const auto shelfB0 = A * ((A + 1.0f) - (A - 1.0f) * c + twoRootAAlpha);
        const auto shelfB1 = sign * 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
        const auto shelfB2 = A * ((A + 1.0f) - (A - 1.0f) * c - twoRootAAlpha);
        const auto shelfA0 = (A + 1.0f) + (A - 1.0f) * c + twoRootAAlpha;
        const auto shelfA1 = sign * -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
        const auto shelfA2 = (A + 1.0f) + (A - 1.0f) * c - twoRootAAlpha;

        // ... and the cuts and the notch, which share their poles.
        const auto viaSine = in.sinW[i] * in.sinW[i] / (1.0f + in.cosW[i]);
        const auto direct = 1.0f - in.cosW[i];
        const auto oneMinusCos = pick (maskOf (in.cosW[i] > 0.0f), viaSine, direct);
        const auto onePlusCos = 2.0f - oneMinusCos;
        const auto poleA1 = -2.0f * in.cosW[i];
        const auto cutB0 = 0.5f * pick (in.lowCut[i], onePlusCos, oneMinusCos);
        const auto cutB1 = pick (in.lowCut[i], -onePlusCos, oneMinusCos);

        const auto shelf = in.shelf[i], notch = in.notch[i];
        const auto b0 = pick (shelf, shelfB0, pick (notch, 1.0f, cutB0));
        const auto b1 = pick (shelf, shelfB1, pick (notch, poleA1, cutB1));
        const auto b2 = pick (shelf, shelfB2, pick (notch, 1.0f, cutB0));
        const auto a0 = pick (shelf, shelfA0, 1.0f + alpha);
        const auto a1 = pick (shelf, shelfA1, poleA1);
        const auto a2 = pick (shelf, shelfA2, 1.0f - alpha);

        const auto scale = 1.0f / a0;
        out.b0[i] = b0 * scale;
        out.b1[i] = b1 * scale;
        out.b2[i] = b2 * scale;
        out.a1[i] = a1 * scale;
        out.a2[i] = a2 * scale;
    }
}
} // namespace

void designFilters (FilterDesignBatch& batch, double sampleRate) noexcept
{
    const auto count = (size_t) std::clamp (batch.count, 0, FilterDesignBatch::capacity);
    const auto padded = (count + 7) & ~(size_t) 7; // whole vectors, up to eight floats wide
    BatchInputs in;
    const bool anyBell = prepareBatch (batch, count, padded, sampleRate, in);
    designSlots (in, padded, batch);

    for (size_t i = 0; anyBell && i < count; ++i)
    {
        if (isBatchedType (batch.type[i]))
            continue;

        const auto c = designPeaking (batch.freq[i], batch.q[i], batch.gainDb[i], sampleRate);
        batch.b0[i] = c.b0;
        batch.b1[i] = c.b1;
        batch.b2[i] = c.b2;
        batch.a1[i] = c.a1;
        batch.a2[i] = c.a2;
    }
}

} // namespace Ovlo
