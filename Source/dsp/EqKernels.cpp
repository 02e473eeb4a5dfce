#include "dsp/EqKernels.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace Ovlo::eqkernels
{
void DriveLanes::set (const BandDrive* drives, int numBands) noexcept
{
    for (int band = 0; band < maxBands; ++band)
    {
        const bool active = band < numBands && drives[band].driven;
        const BandDrive undriven;
        const auto& d = active ? drives[band] : undriven;

        for (size_t lane = (size_t) (2 * band); lane < (size_t) (2 * band + maxChannels); ++lane)
        {
            g[lane] = d.params.g;
            outScale[lane] = d.params.outScale;
            blend[lane] = d.params.blend;
            oneMinusBlend[lane] = d.params.oneMinusBlend;
            driven[lane] = active ? -1 : 0;

            for (int type = 0; type < SaturationType::count; ++type)
            {
                fromIs[(size_t) type][lane] = active && d.satTypeFrom == type ? -1 : 0;
                toIs[(size_t) type][lane] = active && d.satTypeTo == type ? -1 : 0;
            }
        }
    }
}

namespace
{
template <typename V>
struct BitsFor;

template <>
struct BitsFor<vec::Float4>
{
    using type = vec::Int4;
    using unsignedType = vec::UInt4;
};

template <>
struct BitsFor<vec::Float8>
{
    using type = vec::Int8;
    using unsignedType = vec::UInt8;
};

template <>
struct BitsFor<vec::Float16>
{
    using type = vec::Int16;
    using unsignedType = vec::UInt16;
};

template <typename V>
using Bits = typename BitsFor<V>::type;

template <typename V>
using UnsignedBits = typename BitsFor<V>::unsignedType;

//==============================================================================
// Wavefront: a vector holds L/2 consecutive bands x two channels, and band b works on sample
// t - b at step t (t - 2b with saturation, see Pass::skew). Within a step no band waits for
// another, so the recursions of all bands in flight overlap. The block is drained at its end, so
// there is no added latency, and every band sees exactly the samples it would see if the bands ran
// one after the other.

// x[i] = below[L - 2 + i] for i < 2, else y[i - 2]: each band takes the output that the band
// before it produced in the previous step.
template <typename V, size_t... I>
OVLO_FORCE_INLINE V shiftInImpl (V below, V y, std::index_sequence<I...>) noexcept
{
    constexpr int L = vec::numLanes<V>;
    return __builtin_shufflevector (below, y, ((int) I < 2 ? L - 2 + (int) I : L + (int) I - 2)...);
}

template <typename V>
OVLO_FORCE_INLINE V shiftIn (V below, V y) noexcept
{
    return shiftInImpl (below, y, std::make_index_sequence<(size_t) vec::numLanes<V>> {});
}

/** Every shape of one lane as one curve with per-lane constants, so that a vector whose lanes use
    different shapes evaluates one curve instead of each shape in turn:
        a = d / 2 on the negative half of "tube", else d;  q = a (a^2 + k27) / (k9 a^2 + kDen)
        core = 2q there, d - q for "softclip", q for "tanh" and "tube", d for the others
        h = hiValue above hiLimit, loValue below loLimit, else core.
    With k27 = 0, k9 = 0, kDen = 3, q is the softclip's cubic term d^3 / 3. Each step is the
    operation the shape itself performs, so every lane gets the bits of shapes::shape. */
template <typename V>
struct LaneShapes
{
    V k27, k9, kDen, hiLimit, hiValue, loLimit, loValue;
    Bits<V> usesQuotient, isSoftclip, isTube;
    bool anyQuotient = false, anySoftclip = false, anyTube = false;
};

struct ShapeConstants
{
    float k27, k9, kDen, hiLimit, hiValue, loLimit, loValue;
};

inline ShapeConstants shapeConstants (int type) noexcept
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    switch (type)
    {
        case SaturationType::tanh:
            return { 27.0f, 9.0f, 27.0f, 4.0f, 1.0f, -4.0f, -1.0f };
        case SaturationType::tube: // 2 R (d / 2) below zero bottoms out at -2 below d = -8
            return { 27.0f, 9.0f, 27.0f, 4.0f, 1.0f, -8.0f, -2.0f };
        case SaturationType::softclip:
            return { 0.0f, 0.0f, 3.0f, 1.0f, 2.0f / 3.0f, -1.0f, -2.0f / 3.0f };
        case SaturationType::hardclip:
            return { 27.0f, 9.0f, 27.0f, 1.0f, 1.0f, -1.0f, -1.0f };
        default:
            return { 27.0f, 9.0f, 27.0f, inf, 0.0f, -inf, 0.0f };
    }
}

/** The lanes' types from one of DriveLanes' fromIs / toIs tables (an undriven lane has none). */
template <typename V>
OVLO_FORCE_INLINE void
loadLaneShapes (LaneShapes<V>& s,
                const std::array<std::array<int, numLanes>, SaturationType::count>& is,
                int lane) noexcept
{
    for (int j = 0; j < vec::numLanes<V>; ++j)
    {
        int type = SaturationType::none;

        for (int t = 0; t < SaturationType::count; ++t)
            type = is[(size_t) t][(size_t) (lane + j)] != 0 ? t : type;

        const auto c = shapeConstants (type);
        s.k27[j] = c.k27;
        s.k9[j] = c.k9;
        s.kDen[j] = c.kDen;
        s.hiLimit[j] = c.hiLimit;
        s.hiValue[j] = c.hiValue;
        s.loLimit[j] = c.loLimit;
        s.loValue[j] = c.loValue;
        const bool quotient = type == SaturationType::tanh || type == SaturationType::tube
                              || type == SaturationType::softclip;
        s.usesQuotient[j] = quotient ? -1 : 0;
        s.isSoftclip[j] = type == SaturationType::softclip ? -1 : 0;
        s.isTube[j] = type == SaturationType::tube ? -1 : 0;
        s.anyQuotient = s.anyQuotient || quotient;
        s.anySoftclip = s.anySoftclip || type == SaturationType::softclip;
        s.anyTube = s.anyTube || type == SaturationType::tube;
    }
}

template <typename V>
OVLO_FORCE_INLINE V shapeLanes (V d, const LaneShapes<V>& s) noexcept
{
    using vec::select;
    using vec::splat;
    V core = d;

    if (s.anyQuotient)
    {
        V a = d;
        Bits<V> halved {};

        if (s.anyTube)
        {
            halved = s.isTube & (d < splat<V> (0.0f));
            a = select (halved, d * splat<V> (0.5f), d);
        }

        const V a2 = a * a;
        V q = a * (a2 + s.k27) / (s.k9 * a2 + s.kDen);

        if (s.anyTube)
            q = select (halved, splat<V> (2.0f) * q, q);

        if (s.anySoftclip)
            q = select (s.isSoftclip, d - q, q);

        core = select (s.usesQuotient, q, d);
    }

    return select (d > s.hiLimit, s.hiValue, select (d < s.loLimit, s.loValue, core));
}

template <typename V>
struct GroupDrive
{
    V g, outScale, blend, oneMinusBlend;
    Bits<V> driven;
    LaneShapes<V> from, to;
    bool anyDriven = false;
    bool sameShapes = true; // every lane's two types are the same
};

template <typename V>
OVLO_FORCE_INLINE void loadGroupDrive (GroupDrive<V>& gd, const DriveLanes& d, int lane) noexcept
{
    gd.g = vec::load<V> (d.g.data() + lane);
    gd.outScale = vec::load<V> (d.outScale.data() + lane);
    gd.blend = vec::load<V> (d.blend.data() + lane);
    gd.oneMinusBlend = vec::load<V> (d.oneMinusBlend.data() + lane);
    gd.driven = vec::loadBits<Bits<V>> (d.driven.data() + lane);
    loadLaneShapes (gd.from, d.fromIs, lane);
    loadLaneShapes (gd.to, d.toIs, lane);
    gd.anyDriven = false;
    gd.sameShapes = true;

    for (int j = lane; j < lane + vec::numLanes<V>; ++j)
    {
        gd.anyDriven = gd.anyDriven || d.driven[(size_t) j] != 0;

        for (size_t type = 0; type < (size_t) SaturationType::count; ++type)
            gd.sameShapes = gd.sameShapes && d.fromIs[type][(size_t) j] == d.toIs[type][(size_t) j];
    }
}

template <typename V>
OVLO_FORCE_INLINE V saturateLanes (V x, const GroupDrive<V>& gd) noexcept
{
    const V d = gd.g * x;
    const V hFrom = shapeLanes (d, gd.from);

    // while no band of the group is between two shapes, the second curve is the first
    const V hTo = gd.sameShapes ? hFrom : shapeLanes (d, gd.to);
    return vec::select (gd.driven, (hFrom * gd.oneMinusBlend + hTo * gd.blend) * gd.outScale, x);
}

template <typename V, int Groups, bool Saturate>
struct Pass
{
    static constexpr auto groups = static_cast<std::size_t> (Groups);

    // Band b works on sample t - skew * b at step t, so it takes the output that band b - 1
    // produced skew steps earlier. With saturation on that path, a skew of more than one step
    // lets the shapes of one step overlap the filters of the next instead of waiting for them.
    static constexpr int skew = Saturate ? 2 : 1;

    V b0[groups], b1[groups], b2[groups], a1[groups], a2[groups], s1[groups], s2[groups];
    V y[(std::size_t) skew][groups];  // y[k]: the outputs of k + 1 steps ago
    UnsignedBits<V> laneBand[groups]; // skew times the band of each lane, counted within the pass
    GroupDrive<V> drive[Saturate ? groups : 1];
};

template <bool Masked, typename V, int Groups, bool Saturate>
OVLO_FORCE_INLINE void step (Pass<V, Groups, Saturate>& p, V input, int t, int n) noexcept
{
    constexpr int oldest = Pass<V, Groups, Saturate>::skew - 1;
    V newest[Pass<V, Groups, Saturate>::groups];

    // unrolled, so that the states and outputs stay in registers from step to step
#pragma GCC unroll 8
    for (int g = 0; g < Groups; ++g)
    {
        if constexpr (Masked)
        {
            // While the pipeline fills and drains, a vector whose bands all lie outside the block
            // is skipped: no band inside the block reads what it would produce.
            constexpr int skew = Pass<V, Groups, Saturate>::skew,
                          bandsPerGroup = vec::numLanes<V> / 2;

            if (t < skew * g * bandsPerGroup || t >= n + skew * ((g + 1) * bandsPerGroup - 1))
            {
                newest[g] = p.y[0][g];
                continue;
            }
        }

        V x = shiftIn (g > 0 ? p.y[oldest][g - 1] : input, p.y[oldest][g]);

        if constexpr (Saturate)
            if (p.drive[g].anyDriven)
                x = saturateLanes (x, p.drive[g]);

        const V out = p.b0[g] * x + p.s1[g];
        const V n1 = (p.b1[g] * x - p.a1[g] * out) + p.s2[g];
        const V n2 = p.b2[g] * x - p.a2[g] * out;

        if constexpr (Masked)
        {
            // a lane advances only while its band has a sample of this block to work on, that is
            // while 0 <= t - skew * band < n (one unsigned comparison)
            const UnsignedBits<V> index = (unsigned) t - p.laneBand[g];
            const Bits<V> valid = index < (unsigned) n;
            p.s1[g] = vec::select (valid, n1, p.s1[g]);
            p.s2[g] = vec::select (valid, n2, p.s2[g]);
        }
        else
        {
            p.s1[g] = n1;
            p.s2[g] = n2;
        }

        newest[g] = out;
    }

    for (int k = oldest; k > 0; --k)
        for (int g = 0; g < Groups; ++g)
            p.y[k][g] = p.y[k - 1][g];

    for (int g = 0; g < Groups; ++g)
        p.y[0][g] = newest[g];
}

template <typename V, bool Stereo>
OVLO_FORCE_INLINE V inputAt (const float* ch0, const float* ch1, int t) noexcept
{
    V in {};
    in[vec::numLanes<V> - 2] = ch0[t];

    if constexpr (Stereo)
        in[vec::numLanes<V> - 1] = ch1[t];

    return in;
}

template <typename V, bool Stereo>
OVLO_FORCE_INLINE void writeOutput (V lastGroup, float* ch0, float* ch1, int i) noexcept
{
    ch0[i] = lastGroup[vec::numLanes<V> - 2];

    if constexpr (Stereo)
        ch1[i] = lastGroup[vec::numLanes<V> - 1];
}

template <typename V, int Groups, bool Stereo, bool Saturate>
OVLO_FORCE_INLINE void runPass (FilterLanes& f, const DriveLanes* drive, int firstLane, float* ch0,
                                float* ch1, int n) noexcept
{
    constexpr int L = vec::numLanes<V>;
    using PassType = Pass<V, Groups, Saturate>;
    constexpr int lastStart = PassType::skew * (Groups * L / 2 - 1); // when the last band starts
    PassType p;

    for (int g = 0; g < Groups; ++g)
    {
        const int lane = firstLane + g * L;
        p.b0[g] = vec::load<V> (f.b0.data() + lane);
        p.b1[g] = vec::load<V> (f.b1.data() + lane);
        p.b2[g] = vec::load<V> (f.b2.data() + lane);
        p.a1[g] = vec::load<V> (f.a1.data() + lane);
        p.a2[g] = vec::load<V> (f.a2.data() + lane);
        p.s1[g] = vec::load<V> (f.s1.data() + lane);
        p.s2[g] = vec::load<V> (f.s2.data() + lane);
        p.laneBand[g] = UnsignedBits<V> {};

        for (int k = 0; k < PassType::skew; ++k)
            p.y[k][g] = V {};

        for (int j = 0; j < L; ++j)
            p.laneBand[g][j] = (unsigned) (PassType::skew * (g * L / 2 + j / 2));

        if constexpr (Saturate)
            loadGroupDrive (p.drive[g], *drive, lane);
    }

    const int fillEnd = std::min (lastStart, n);
    int t = 0;

    for (; t < fillEnd; ++t)
        step<true> (p, inputAt<V, Stereo> (ch0, ch1, t), t, n);

    for (; t < n; ++t)
    {
        step<false> (p, inputAt<V, Stereo> (ch0, ch1, t), t, n);
        writeOutput<V, Stereo> (p.y[0][Groups - 1], ch0, ch1, t - lastStart);
    }

    for (; t < n + lastStart; ++t)
    {
        step<true> (p, V {}, t, n);

        if (t >= lastStart)
            writeOutput<V, Stereo> (p.y[0][Groups - 1], ch0, ch1, t - lastStart);
    }

    for (int g = 0; g < Groups; ++g)
    {
        vec::store (f.s1.data() + firstLane + g * L, p.s1[g]);
        vec::store (f.s2.data() + firstLane + g * L, p.s2[g]);
    }
}

template <typename V, int MaxGroups, bool Stereo, bool Saturate, int Groups = 1>
OVLO_FORCE_INLINE void runPassOf (int groups, FilterLanes& f, const DriveLanes* drive,
                                  int firstLane, float* ch0, float* ch1, int n) noexcept
{
    if constexpr (Groups <= MaxGroups)
    {
        if (groups == Groups)
            runPass<V, Groups, Stereo, Saturate> (f, drive, firstLane, ch0, ch1, n);
        else
            runPassOf<V, MaxGroups, Stereo, Saturate, Groups + 1> (groups, f, drive, firstLane, ch0,
                                                                   ch1, n);
    }
}

/** The bands run in passes of up to PassGroups vectors: enough bands in flight to hide the
    latency of the recursion, few enough that the pass fits the registers and fills and drains
    quickly in short blocks. */
template <typename V, int PassGroups>
OVLO_FORCE_INLINE void runBandsWith (FilterLanes& f, const DriveLanes* drive, int numBands,
                                     float* ch0, float* ch1, int n) noexcept
{
    constexpr int L = vec::numLanes<V>;
    const int totalGroups = (numBands + L / 2 - 1) / (L / 2);

    for (int first = 0; first < totalGroups; first += PassGroups)
    {
        const int groups = std::min (PassGroups, totalGroups - first);
        const int lane = first * L;
        bool saturate = false;

        if (drive != nullptr)
            for (int j = lane; j < lane + groups * L; ++j)
                saturate = saturate || drive->driven[(size_t) j] != 0;

        if (ch1 != nullptr)
        {
            if (saturate)
                runPassOf<V, PassGroups, true, true> (groups, f, drive, lane, ch0, ch1, n);
            else
                runPassOf<V, PassGroups, true, false> (groups, f, drive, lane, ch0, ch1, n);
        }
        else
        {
            if (saturate)
                runPassOf<V, PassGroups, false, true> (groups, f, drive, lane, ch0, ch1, n);
            else
                runPassOf<V, PassGroups, false, false> (groups, f, drive, lane, ch0, ch1, n);
        }
    }
}

//==============================================================================
// Saturation over a buffer: memoryless, so the bands can run one after the other over a tile
// (the same samples as passing each sample through all bands); tiles stay in the first-level
// cache.
template <typename V, int From, int To>
OVLO_FORCE_INLINE void saturateRun (float* data, int n, const shapes::DriveParams& params) noexcept
{
    // A local copy: the stores to data could alias the parameters, which would make the compiler
    // reload and broadcast them for every vector.
    const shapes::DriveParams p = params;
    int i = 0;

    for (; i + vec::numLanes<V> <= n; i += vec::numLanes<V>)
        vec::store (data + i, shapes::saturate<From, To> (vec::load<V> (data + i), p));

    for (; i + 4 <= n; i += 4)
        vec::store (data + i, shapes::saturate<From, To> (vec::load<vec::Float4> (data + i), p));

    for (; i < n; ++i)
        data[i] = shapes::saturate<From, To> (data[i], p);
}

template <typename V, int Code = 0>
OVLO_FORCE_INLINE void saturateBand (int code, float* data, int n,
                                     const shapes::DriveParams& p) noexcept
{
    if constexpr (Code < SaturationType::count * SaturationType::count)
    {
        if (code == Code)
            saturateRun<V, Code / SaturationType::count, Code % SaturationType::count> (data, n, p);
        else
            saturateBand<V, Code + 1> (code, data, n, p);
    }
}

template <typename V>
OVLO_FORCE_INLINE void saturateWith (float* const* channels, int numChannels, int start, int length,
                                     const BandDrive* drives, int numBands) noexcept
{
    constexpr int tileLength = 512;
    const int end = start + length;

    for (int tile = start; tile < end; tile += tileLength)
    {
        const int n = std::min (tileLength, end - tile);

        for (int band = 0; band < numBands; ++band)
        {
            const auto& d = drives[band];

            if (! d.driven)
                continue;

            const int code = d.satTypeFrom * SaturationType::count + d.satTypeTo;

            for (int ch = 0; ch < numChannels; ++ch)
                saturateBand<V> (code, channels[ch] + tile, n, d.params);
        }
    }
}

//==============================================================================
void runBandsSse2 (FilterLanes& f, const DriveLanes* drive, int numBands, float* ch0, float* ch1,
                   int n) noexcept
{
    runBandsWith<vec::Float4, 4> (f, drive, numBands, ch0, ch1, n);
}

void saturateSse2 (float* const* channels, int numChannels, int start, int length,
                   const BandDrive* drives, int numBands) noexcept
{
    saturateWith<vec::Float4> (channels, numChannels, start, length, drives, numBands);
}

const Kernels sse2Kernels { "SSE2", runBandsSse2, saturateSse2 };

#if defined(__x86_64__) || defined(__i386__)
#define OVLO_TARGET_AVX2 __attribute__ ((target ("avx2")))
#define OVLO_TARGET_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx512bw,avx512vl")))

OVLO_TARGET_AVX2 void runBandsAvx2 (FilterLanes& f, const DriveLanes* drive, int numBands,
                                    float* ch0, float* ch1, int n) noexcept
{
    runBandsWith<vec::Float8, 3> (f, drive, numBands, ch0, ch1, n);
}

OVLO_TARGET_AVX2 void saturateAvx2 (float* const* channels, int numChannels, int start, int length,
                                    const BandDrive* drives, int numBands) noexcept
{
    saturateWith<vec::Float8> (channels, numChannels, start, length, drives, numBands);
}

OVLO_TARGET_AVX512 void runBandsAvx512 (FilterLanes& f, const DriveLanes* drive, int numBands,
                                        float* ch0, float* ch1, int n) noexcept
{
    runBandsWith<vec::Float16, 3> (f, drive, numBands, ch0, ch1, n);
}

OVLO_TARGET_AVX512 void saturateAvx512 (float* const* channels, int numChannels, int start,
                                        int length, const BandDrive* drives, int numBands) noexcept
{
    saturateWith<vec::Float16> (channels, numChannels, start, length, drives, numBands);
}

const Kernels avx2Kernels { "AVX2", runBandsAvx2, saturateAvx2 };
const Kernels avx512Kernels { "AVX-512", runBandsAvx512, saturateAvx512 };
#endif

} // namespace

KernelList availableKernels() noexcept
{
    KernelList list;

#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl"))
        list.kernels[(size_t) list.count++] = &avx512Kernels;

    if (__builtin_cpu_supports ("avx2"))
        list.kernels[(size_t) list.count++] = &avx2Kernels;
#endif

    list.kernels[(size_t) list.count++] = &sse2Kernels;
    return list;
}

const Kernels& bestKernels() noexcept
{
    static const Kernels* const best = availableKernels().kernels[0];
    return *best;
}

} // namespace Ovlo::eqkernels
