/*
 * Implements the cascaded 2x polyphase-IIR oversampler, packing the processed signal and an
 * optional dry signal into vector lanes. prepare() designs an up and a down stage for each cascade
 * level, sizes the per-level buffers and derives the Thiran delay and the latency. processUp()
 * runs the stages from the base rate upward, each writing buffers[n], which feeds the next.
 * processDown() runs them from the top back down into the buffers below, then stage 0 into the
 * caller's output, then the Thiran allpass. States `wet` and `dry` persist between calls, so each
 * block needs processUp before processDown with the same dry choice. If frameworkInstead was set
 * at prepare, every call forwards to juce::dsp::Oversampling instead.
 */
#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Ovlo
{
namespace
{
using vec::Float2;
using vec::Float4;
using vec::Int4;

using Framework = juce::dsp::Oversampling<float>;

// A pass runs the processed signal in lanes 0..3 and, with a dry signal, the dry one in lanes
// 4..7: the same arithmetic lane by lane, twice the independent work for one recursion latency.
// The eight lanes are two native 4-lane vectors, so that no instruction set is assumed.
struct Float4x2
{
    // processed holds lanes 0..3 and dry holds lanes 4..7; widen and narrow copy bytes in this
    // order.
    Float4 processed, dry;
};

OVLO_FORCE_INLINE Float4x2 operator+ (Float4x2 a, Float4x2 b) noexcept
{
    return { a.processed + b.processed, a.dry + b.dry };
}

OVLO_FORCE_INLINE Float4x2 operator- (Float4x2 a, Float4x2 b) noexcept
{
    return { a.processed - b.processed, a.dry - b.dry };
}

OVLO_FORCE_INLINE Float4x2 operator* (Float4x2 a, Float4x2 b) noexcept
{
    return { a.processed * b.processed, a.dry * b.dry };
}

// A mask lane that is set takes `a`, a clear one takes `b`, as flushTiny relies on. The overloads
// let runRows use one name for both vector kinds.
OVLO_FORCE_INLINE Float4 pick (Int4 mask, Float4 a, Float4 b) noexcept
{
    return vec::select (mask, a, b);
}

OVLO_FORCE_INLINE Float4x2 pick (Int4 mask, Float4x2 a, Float4x2 b) noexcept
{
    return { vec::select (mask, a.processed, b.processed), vec::select (mask, a.dry, b.dry) };
}

template <int Lane>
OVLO_FORCE_INLINE float lane (const Float4& v) noexcept
{
    return v[Lane];
}

template <int Lane>
OVLO_FORCE_INLINE float lane (const Float4x2& v) noexcept
{
    // Lane is a compile-time constant, so the condition folds and only one member is read.
    return Lane < 4 ? v.processed[Lane % 4] : v.dry[Lane % 4];
}

// Without a dry signal, Vector is a single Float4 and Pair holds one value per channel. With one,
// Pair holds processed channels 0 and 1, then dry channels 0 and 1.
template <bool WithDry>
struct Lanes
{
    using Vector = Float4;
    using Pair = Float2; // one sample of each channel
};

template <>
struct Lanes<true>
{
    using Vector = Float4x2;
    using Pair = Float4;
};

// With equal sizes (no dry signal), the processed value is returned and `dry` is ignored.
// Otherwise the byte copies put `processed` in the first half and `dry` in the second, matching
// Float4x2's member order and Pair's lanes 0..1 and 2..3.
template <typename Wide, typename Narrow>
OVLO_FORCE_INLINE Wide widen (const Narrow& processed, const Narrow& dry) noexcept
{
    if constexpr (sizeof (Wide) == sizeof (Narrow))
    {
        return processed;
    }
    else
    {
        Wide wide;
        std::memcpy (&wide, &processed, sizeof (Narrow));
        std::memcpy (reinterpret_cast<char*> (&wide) + sizeof (Narrow), &dry, sizeof (Narrow));
        return wide;
    }
}

// The dry half is written back only when Wide has one, so without a dry signal `dry` keeps its
// value.
template <typename Wide, typename Narrow>
OVLO_FORCE_INLINE void narrow (const Wide& wide, Narrow& processed, Narrow& dry) noexcept
{
    std::memcpy (&processed, &wide, sizeof (Narrow));
    if constexpr (sizeof (Wide) > sizeof (Narrow))
        std::memcpy (&dry, reinterpret_cast<const char*> (&wide) + sizeof (Narrow),
                     sizeof (Narrow));
}

// The framework flushes every allpass state below 1e-8 to zero after each call; so does this.
OVLO_FORCE_INLINE Float4 flushTiny (Float4 v) noexcept
{
    // Values from -1e-8 to 1e-8 inclusive fail both tests and become 0.
    const Int4 keep = (v < -1.0e-8f) | (v > 1.0e-8f);
    return vec::select (keep, v, Float4 {});
}

OVLO_FORCE_INLINE Float4x2 flushTiny (Float4x2 v) noexcept
{
    return { flushTiny (v.processed), flushTiny (v.dry) };
}

// One sample through the rows of a stage: lanes 0/1 the direct branch, 2/3 the delayed one (and
// 4..7 the same for the dry signal). Each row is the allpass y = a x + s, s' = x - a y, rounded
// as the framework rounds it: no fused multiply-adds, whose different rounding the saturation
// stages after the up pass can amplify to far above -100 dB of the output on loud input.
template <int Rows, typename V>
OVLO_FORCE_INLINE V runRows (V x, const V* alpha, V* state, Int4 skipLastRow)
{
    for (int r = 0; r < Rows; ++r)
    {
        const V y = alpha[r] * x + state[r];
        state[r] = x - alpha[r] * y;
        // On the last row, lanes whose mask is set keep the row's input and discard y. Their alpha
        // is 0, so they pass through while the direct lanes take one more section.
        x = r == Rows - 1 ? pick (skipLastRow, x, y) : y;
    }

    return x;
}

// One stage as seen by a pass: its coefficients and mask, plus pointers to the wet and dry state
// rows of that stage. dryState is read only with a dry signal and written only when the register
// vector has a dry half.
struct StageView
{
    const Float4* alpha;
    Int4 skipLastRow;
    Float4* state;
    Float4* dryState;
};

template <int Rows, bool WithDry>
struct Registers
{
    using V = typename Lanes<WithDry>::Vector;
    V alpha[(size_t) Rows], state[(size_t) Rows];
    Int4 skipLastRow;

    // Copies coefficients and states into locals once per call so the sample loop keeps them in
    // registers. alpha is duplicated into both halves because the dry lanes use the same filter.
    explicit Registers (const StageView& stage) noexcept
        : skipLastRow (stage.skipLastRow)
    {
        for (int r = 0; r < Rows; ++r)
        {
            alpha[r] = widen<V> (stage.alpha[r], stage.alpha[r]);
            state[r] = widen<V> (stage.state[r], WithDry ? stage.dryState[r] : Float4 {});
        }
    }

    // Tiny states are flushed once per call rather than per sample, as the framework does.
    void storeTo (const StageView& stage) const noexcept
    {
        for (int r = 0; r < Rows; ++r)
            narrow (flushTiny (state[r]), stage.state[r], stage.dryState[r]);
    }
};

// Mono blocks pass the same pointer for both channels: channel 1's lanes are computed and
// stored first, then channel 0's overwrite them.
template <int Rows, bool WithDry>
void upsample (const StageView& stage, const float* const* in, float* const* out,
               int numSamples) noexcept
{
    // Every input sample goes into both branches as {ch0, ch1, ch0, ch1}. The direct branch yields
    // the even output sample and the delayed branch the odd one. For example, input sample 3
    // becomes output samples 6 and 7.
    Registers<Rows, WithDry> regs (stage);

    for (int i = 0; i < numSamples; ++i)
    {
        typename Lanes<WithDry>::Vector x;
        if constexpr (WithDry)
            x = Float4x2 { Float4 { in[0][i], in[1][i], in[0][i], in[1][i] },
                           Float4 { in[2][i], in[3][i], in[2][i], in[3][i] } };
        else
            x = Float4 { in[0][i], in[1][i], in[0][i], in[1][i] };

        const auto y = runRows<Rows> (x, regs.alpha, regs.state, regs.skipLastRow);

        if constexpr (WithDry)
        {
            out[3][2 * i] = lane<5> (y);
            out[3][2 * i + 1] = lane<7> (y);
            out[2][2 * i] = lane<4> (y);
            out[2][2 * i + 1] = lane<6> (y);
        }
        out[1][2 * i] = lane<1> (y);
        out[1][2 * i + 1] = lane<3> (y);
        out[0][2 * i] = lane<0> (y);
        out[0][2 * i + 1] = lane<2> (y);
    }

    regs.storeTo (stage);
}

template <int Rows, bool WithDry>
void downsample (const StageView& stage, Float2& delay, Float2& dryDelay, const float* const* in,
                 float* const* out, int numSamples) noexcept
{
    using Pair = typename Lanes<WithDry>::Pair;
    // The input is taken in pairs: sample 2i goes to the direct lanes and sample 2i+1 to the
    // delayed lanes. The delayed branch's output is held back one base-rate sample in `delayed`,
    // which carries across calls in delay and dryDelay.
    Registers<Rows, WithDry> regs (stage);
    Pair delayed = widen<Pair> (delay, dryDelay);

    for (int i = 0; i < numSamples; ++i)
    {
        typename Lanes<WithDry>::Vector x;
        if constexpr (WithDry)
            x = Float4x2 {
                Float4 { in[0][2 * i], in[1][2 * i], in[0][2 * i + 1], in[1][2 * i + 1] },
                Float4 { in[2][2 * i], in[3][2 * i], in[2][2 * i + 1], in[3][2 * i + 1] }
            };
        else
            x = Float4 { in[0][2 * i], in[1][2 * i], in[0][2 * i + 1], in[1][2 * i + 1] };

        const auto y = runRows<Rows> (x, regs.alpha, regs.state, regs.skipLastRow);
        Pair direct, next;
        if constexpr (WithDry)
        {
            direct = Pair { lane<0> (y), lane<1> (y), lane<4> (y), lane<5> (y) };
            next = Pair { lane<2> (y), lane<3> (y), lane<6> (y), lane<7> (y) };
        }
        else
        {
            direct = Pair { lane<0> (y), lane<1> (y) };
            next = Pair { lane<2> (y), lane<3> (y) };
        }

        // The half-band lowpass is the mean of the direct output and the previous delayed-branch
        // output.
        const Pair result = (delayed + direct) * 0.5f;
        if constexpr (WithDry)
        {
            out[3][i] = result[3];
            out[2][i] = result[2];
        }
        out[1][i] = result[1];
        out[0][i] = result[0];
        delayed = next;
    }

    narrow (delayed, delay, dryDelay);
    regs.storeTo (stage);
}

// Turns the runtime row count into a compile-time constant so runRows can unroll. Any value other
// than 1..3 runs four rows.
template <typename Function>
void withRows (int rows, Function&& function) noexcept
{
    switch (rows)
    {
        case 1:
            function (std::integral_constant<int, 1>());
            break;
        case 2:
            function (std::integral_constant<int, 2>());
            break;
        case 3:
            function (std::integral_constant<int, 3>());
            break;
        default:
            function (std::integral_constant<int, 4>());
            break;
    }
}

} // namespace

//==============================================================================
std::atomic<bool> HalfBandOversampler::frameworkInstead { false };

// Defined here, where juce::dsp::Oversampling is complete, because the header only declares it and
// the unique_ptr members need the complete type to destroy it.
HalfBandOversampler::HalfBandOversampler() = default;
HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::setFrameworkInstead (bool shouldUseFramework) noexcept
{
    // The flag is static and read only in prepare(), so a change reaches each instance at its next
    // prepare().
    frameworkInstead.store (shouldUseFramework);
}

// delayedPath's first element is a pure delay and is skipped. Row r takes direct section r for
// lanes 0/1 and delayed section r+1 for lanes 2/3. For example, 3 direct sections and a
// delayedPath of size 3 give two full rows plus a third row used by the direct lanes only.
void HalfBandOversampler::designStage (Stage& stage, float transitionWidth, float stopbandDb)
{
    const auto design =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
            transitionWidth, stopbandDb);
    const int direct = design.directPath.size();
    const int delayed = design.delayedPath.size() - 1; // its first element is the pure delay
    jassert (direct <= maxRows && (direct == delayed || direct == delayed + 1));

    // Clears the rows and mask left by an earlier prepare that may have had more sections.
    stage = {};
    stage.rows = direct;

    for (int r = 0; r < direct; ++r)
    {
        const float a = design.directPath.getObjectPointer (r)->coefficients[0];
        const float b =
            r < delayed ? design.delayedPath.getObjectPointer (r + 1)->coefficients[0] : 0.0f;
        stage.alpha[(size_t) r] = Float4 { a, a, b, b };
    }

    if (delayed < direct)
        stage.skipLastRow = Int4 { 0, 0, -1, -1 };
}

void HalfBandOversampler::prepare (int newNumStages, int maximumBlockSize)
{
    // Each level's buffer holds maximumBlockSize << (n+1) samples. For example, a block of 512 at
    // level 2 (8x) holds 4096.
    numStages = std::clamp (newNumStages, 1, maxStages);
    maximumBlockSize = std::max (1, maximumBlockSize);

    // The framework's choices for a cascade at maximum quality: the first stage, at the lowest
    // rate, has half the transition width; each later stage 10 dB more stopband attenuation.
    for (int n = 0; n < numStages; ++n)
    {
        // Up stages get a width of 0.05 at level 0 and 0.10 above, with -90, -80, -70, -60 dB.
        // Down stages get 0.06 and 0.12, with -75, -65, -55, -45 dB.
        const float widthScale = n == 0 ? 0.5f : 1.0f;
        designStage (upStages[(size_t) n], 0.10f * widthScale, -90.0f + 10.0f * (float) n);
        designStage (downStages[(size_t) n], 0.12f * widthScale, -75.0f + 10.0f * (float) n);

        for (auto* set : { &buffers, &dryBuffers })
            for (auto& buffer : (*set)[(size_t) n])
                buffer.assign ((size_t) maximumBlockSize << (n + 1), 0.0f);
    }

    // The latency the cascade has by itself (the framework's own figure) and the Thiran delay
    // that the framework adds to make it whole, with the same float arithmetic.
    const float cascadeLatency =
        Framework (1, (size_t) numStages, Framework::filterHalfBandPolyphaseIIR, true, false)
            .getLatencyInSamples();
    // Tops the fractional part up to a whole sample. For 3.3, the added delay is 0.7 and the
    // latency 4.0. For 3.8, 0.2 is below 0.618 and becomes 1.2, giving 5.0. A whole latency yields
    // 1.0, which is set to 0.
    float fractionalDelay = 1.0f - (cascadeLatency - std::floor (cascadeLatency));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    // The framework's delay line keeps a delay in [0.618, 1.618) as a pure Thiran allpass.
    const float delayFrac = fractionalDelay - std::floor (fractionalDelay) < 0.618f
                                ? fractionalDelay - std::floor (fractionalDelay) + 1.0f
                                : fractionalDelay - std::floor (fractionalDelay);
    // For 0.7, alpha = 0.3 / 1.7 ≈ 0.176. For 1.2, alpha = -0.2 / 2.2 ≈ -0.091. No Thiran runs
    // when no delay was added.
    thiranActive = fractionalDelay > 0.0f;
    thiranAlpha = (1.0f - delayFrac) / (1.0f + delayFrac);
    latency = cascadeLatency + fractionalDelay;

    framework.reset();
    frameworkDry.reset();
    // Both instances use channel count maxChannels and are prepared for the same block size. The
    // reported latency then becomes the framework's own.
    if (frameworkInstead.load())
    {
        for (auto* instance : { &framework, &frameworkDry })
        {
            *instance =
                std::make_unique<Framework> ((size_t) maxChannels, (size_t) numStages,
                                             Framework::filterHalfBandPolyphaseIIR, true, true);
            (*instance)->initProcessing ((size_t) maximumBlockSize);
        }
        latency = framework->getLatencyInSamples();
    }

    // Every state starts from silence, so the first block after prepare() never sees stale
    // history.
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    if (framework != nullptr)
        framework->reset();

    wet = {};
    resetDry();
}

void HalfBandOversampler::resetDry() noexcept
{
    if (frameworkDry != nullptr)
        frameworkDry->reset();

    dry = {};
}

//==============================================================================
void HalfBandOversampler::processUp (const float* const* input, int numChannels, int numSamples,
                                     float* const* dryIn) noexcept
{
    const bool withDry = dryIn != nullptr;

    // getUpsampled() reads the pointers kept here. The dry signal goes up and straight down within
    // this call and is written back into dryIn, so processDown's framework path never touches it.
    if (framework != nullptr)
    {
        const auto up = framework->processSamplesUp (
            juce::dsp::AudioBlock<const float> (input, (size_t) numChannels, (size_t) numSamples));
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            frameworkUpsampled[ch] = up.getChannelPointer (ch);

        // Nothing happens to the dry signal at the high rate: it goes straight down again.
        if (withDry)
        {
            juce::dsp::AudioBlock<float> block (dryIn, (size_t) numChannels, (size_t) numSamples);
            frameworkDry->processSamplesUp (block);
            frameworkDry->processSamplesDown (block);
        }
        return;
    }

    // For mono, both channel slots read channel 0, so lanes 1 and 3 run channel 0 again and
    // overwrite channel 1's states. The copies let those lanes be restored afterward, leaving
    // channel 1's history intact for a later stereo block.
    const bool mono = numChannels < 2;
    const auto savedWet = mono ? wet : States {};
    const auto savedDry = mono ? dry : States {};
    const float* in[] = { input[0], input[mono ? 0 : 1], withDry ? dryIn[0] : nullptr,
                          withDry ? dryIn[mono ? 0 : 1] : nullptr };

    // Often the dry signal is the processed one's input itself (no input gain): with the same
    // samples into the same states, the up pass would give the same bits, so they are copied.
    const bool dryIsInput = withDry && isSameSignal (input, dryIn, numChannels, numSamples);

    for (int n = 0; n < numStages; ++n)
    {
        // Stage n reads numSamples << n samples and writes twice as many. For example, 64 base
        // samples become 256 into stage 2 and 512 out. The pointers then move to this stage's
        // output, and the dry ones are read only with a dry signal.
        runUp (n, in, withDry && ! dryIsInput, numChannels, numSamples << n);
        in[0] = buffers[(size_t) n][0].data();
        in[1] = buffers[(size_t) n][mono ? 0 : 1].data();
        in[2] = dryBuffers[(size_t) n][0].data();
        in[3] = dryBuffers[(size_t) n][mono ? 0 : 1].data();
    }

    // Only the top buffer is needed, because processDown writes each lower buffer before reading
    // it. The up states are copied too, so the dry signal's next up pass continues from matching
    // history.
    if (dryIsInput)
    {
        const auto top = (size_t) numStages - 1;
        for (size_t ch = 0; ch < (size_t) (mono ? 1 : 2); ++ch)
            std::copy_n (buffers[top][ch].data(), (size_t) numSamples << numStages,
                         dryBuffers[top][ch].data());
        dry.up = wet.up;
    }

    if (mono)
    {
        restoreSecondChannel (wet, savedWet);
        restoreSecondChannel (dry, savedDry);
    }
}

bool HalfBandOversampler::isSameSignal (const float* const* input, const float* const* dryIn,
                                        int numChannels, int numSamples) const noexcept
{
    // The comparison is bitwise, so states that differ only in the sign of a zero count as
    // different and the full dry pass runs.
    if (std::memcmp (&wet.up, &dry.up, sizeof (wet.up)) != 0)
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
        if (std::memcmp (input[ch], dryIn[ch], (size_t) numSamples * sizeof (float)) != 0)
            return false;

    return true;
}

void HalfBandOversampler::runUp (int n, const float* const* in, bool withDry, int numChannels,
                                 int numSamples) noexcept
{
    auto& stage = upStages[(size_t) n];
    const StageView view { stage.alpha.data(), stage.skipLastRow, wet.up[(size_t) n].data(),
                           dry.up[(size_t) n].data() };
    // For mono, both output slots point to channel 0's buffer; runUp writes the second slot first,
    // so channel 0's samples win.
    const size_t second = numChannels < 2 ? 0 : 1;
    float* const out[] = { buffers[(size_t) n][0].data(), buffers[(size_t) n][second].data(),
                           dryBuffers[(size_t) n][0].data(),
                           dryBuffers[(size_t) n][second].data() };

    withRows (stage.rows,
              [&] (auto rows)
              {
                  constexpr int r = decltype (rows)::value;
                  if (withDry)
                      upsample<r, true> (view, in, out, numSamples);
                  else
                      upsample<r, false> (view, in, out, numSamples);
              });
}

// On the framework path, the down pass reads the framework's own upsampled buffers, not `output`.
void HalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples,
                                       float* const* dryOut) noexcept
{
    if (framework != nullptr)
    {
        juce::dsp::AudioBlock<float> block (output, (size_t) numChannels, (size_t) numSamples);
        framework->processSamplesDown (block);
        return;
    }

    const bool mono = numChannels < 2, withDry = dryOut != nullptr;
    const auto savedWet = mono ? wet : States {};
    const auto savedDry = mono ? dry : States {};
    const size_t second = mono ? 0 : 1;

    // Runs from the top level down to level 1, each stage halving the length into the buffer of
    // the level below. Level n writes numSamples << n samples.
    for (int n = numStages - 1; n > 0; --n)
    {
        const auto below = (size_t) n - 1;
        float* const out[] = { buffers[below][0].data(), buffers[below][second].data(),
                               dryBuffers[below][0].data(), dryBuffers[below][second].data() };
        runDown (n, out, withDry, numChannels, numSamples << n);
    }

    float* const out[] = { output[0], output[second], withDry ? dryOut[0] : nullptr,
                           withDry ? dryOut[second] : nullptr };
    // Stage 0 writes the base-rate result straight into the caller's output and dryOut.
    runDown (0, out, withDry, numChannels, numSamples);

    // The Thiran runs at the base rate after the cascade, separately on the wet and dry states, so
    // both get the same total latency.
    if (thiranActive)
    {
        applyThiran (wet, out[0], out[1], numSamples);
        if (withDry)
            applyThiran (dry, out[2], out[3], numSamples);
    }

    if (mono)
    {
        restoreSecondChannel (wet, savedWet);
        restoreSecondChannel (dry, savedDry);
    }
}

void HalfBandOversampler::runDown (int n, float* const* out, bool withDry, int numChannels,
                                   int numSamples) noexcept
{
    auto& stage = downStages[(size_t) n];
    const StageView view { stage.alpha.data(), stage.skipLastRow, wet.down[(size_t) n].data(),
                           dry.down[(size_t) n].data() };
    const size_t second = numChannels < 2 ? 0 : 1;
    const float* const in[] = { buffers[(size_t) n][0].data(), buffers[(size_t) n][second].data(),
                                dryBuffers[(size_t) n][0].data(),
                                dryBuffers[(size_t) n][second].data() };
    // Each level keeps its own held delayed-branch output per signal, carried between calls.
    auto& delay = wet.downDelay[(size_t) n];
    auto& dryDelay = dry.downDelay[(size_t) n];

    withRows (stage.rows,
              [&] (auto rows)
              {
                  constexpr int r = decltype (rows)::value;
                  if (withDry)
                      downsample<r, true> (view, delay, dryDelay, in, out, numSamples);
                  else
                      downsample<r, false> (view, delay, dryDelay, in, out, numSamples);
              });
}

// The framework's Thiran delay line: y[n] = x[n - 1] + alpha (x[n] - y[n - 1]).
void HalfBandOversampler::applyThiran (States& states, float* out0, float* out1,
                                       int numSamples) noexcept
{
    // The two channels run as the two lanes of a Float2. For mono, out0 and out1 alias, so out1 is
    // written before out0 and channel 0's result is the one that stays.
    Float2 previousInput = states.thiranInput, previousOutput = states.thiranOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const Float2 x { out0[i], out1[i] };
        previousOutput = previousInput + thiranAlpha * (x - previousOutput);
        previousInput = x;
        out1[i] = previousOutput[1];
        out0[i] = previousOutput[0];
    }

    states.thiranInput = previousInput;
    states.thiranOutput = previousOutput;
}

//==============================================================================
// A mono block leaves channel 1's states (lanes 1 and 3) as they were.
void HalfBandOversampler::restoreSecondChannel (States& states, const States& saved) noexcept
{
    // Lanes 1 and 3 take the saved values: channel 1 of the direct and delayed branches.
    const Int4 secondChannel { 0, -1, 0, -1 };

    // Every stage and row is restored, including unused ones; those are never read before the next
    // prepare().
    for (size_t n = 0; n < (size_t) maxStages; ++n)
        for (size_t r = 0; r < (size_t) maxRows; ++r)
        {
            auto& up = states.up[n][r];
            auto& down = states.down[n][r];
            up = vec::select (secondChannel, saved.up[n][r], up);
            down = vec::select (secondChannel, saved.down[n][r], down);
        }

    for (size_t n = 0; n < (size_t) maxStages; ++n)
        states.downDelay[n][1] = saved.downDelay[n][1];

    states.thiranInput[1] = saved.thiranInput[1];
    states.thiranOutput[1] = saved.thiranOutput[1];
}

} // namespace Ovlo
