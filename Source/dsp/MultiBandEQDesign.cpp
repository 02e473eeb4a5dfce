#include "dsp/MultiBandEQ.h"

namespace Ovlo
{
void MultiBandEQ::setBandCoefficients (FilterBank& bank, int band,
                                       const BiquadCoefficients& c) noexcept
{
    for (int lane = 2 * band; lane < 2 * band + maxChannels; ++lane)
    {
        bank.filters.b0[(size_t) lane] = c.b0;
        bank.filters.b1[(size_t) lane] = c.b1;
        bank.filters.b2[(size_t) lane] = c.b2;
        bank.filters.a1[(size_t) lane] = c.a1;
        bank.filters.a2[(size_t) lane] = c.a2;
    }
}

namespace
{
// A band fading in or out: its coefficients moved towards the pass-through (1, 0, 0, 0, 0).
// Scaling a1 and a2 by the same amount keeps the poles inside the unit circle.
BiquadCoefficients playedFor (const BiquadCoefficients& c, float on) noexcept
{
    if (on >= 1.0f)
        return c;

    return { 1.0f + on * (c.b0 - 1.0f), on * c.b1, on * c.b2, on * c.a1, on * c.a2 };
}

template <typename DesignBatch>
BiquadCoefficients designAt (const DesignBatch& batch, size_t k) noexcept
{
    return { batch.b0[k], batch.b1[k], batch.b2[k], batch.a1[k], batch.a2[k] };
}
} // namespace

// Designs every band from its current (not target) values. A design is a pure function of those
// values, so a band whose values are the ones its coefficients came from is skipped. The others
// are designed in two batches, the bells and the rest (while ramps run, this is most of the EQ's
// work).
void MultiBandEQ::refreshCoefficients (FilterBank& bank) noexcept
{
    PeakingDesignBatch bells;
    FilterDesignBatch others;
    std::array<int, maxBands> bellBands {}, otherBands {};

    for (int band = 0; band < numBands; ++band)
    {
        const auto& b = bank.bands[(size_t) band];
        auto& key = bank.designedFor[(size_t) band];
        const DesignKey current { b.freq.getCurrentValue(),
                                  b.q.getCurrentValue(),
                                  b.gain.getCurrentValue(),
                                  b.filterOn.getCurrentValue(),
                                  b.type,
                                  true };

        if (key.valid && key.freq == current.freq && key.q == current.q && key.gain == current.gain
            && key.on == current.on && key.type == current.type)
            continue;

        key = current;

        if (current.type == dsp::FilterType::bell)
        {
            const auto k = (size_t) bells.count++;
            bellBands[k] = band;
            bells.freq[k] = current.freq;
            bells.q[k] = current.q;
            bells.gainDb[k] = current.gain;
        }
        else
        {
            const auto k = (size_t) others.count++;
            otherBands[k] = band;
            others.type[k] = current.type;
            others.freq[k] = current.freq;
            others.q[k] = current.q;
            others.gainDb[k] = current.gain;
        }
    }

    if (bells.count > 0)
        designPeaking (bells, sampleRate);

    if (others.count > 0)
        designFilters (others, sampleRate);

    for (size_t k = 0; k < (size_t) bells.count; ++k)
        setBandCoefficients (
            bank, bellBands[k],
            playedFor (designAt (bells, k), bank.designedFor[(size_t) bellBands[k]].on));

    for (size_t k = 0; k < (size_t) others.count; ++k)
        setBandCoefficients (
            bank, otherBands[k],
            playedFor (designAt (others, k), bank.designedFor[(size_t) otherBands[k]].on));
}

} // namespace Ovlo
