#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Ovlo
{
namespace
{
using vec::Float2;
using vec::Float4;
using vec::Int4;

using Framework = juce::dsp::Oversampling<float>;

// The framework flushes every allpass state below 1e-8 to zero after each call; so does this.
OVLO_FORCE_INLINE Float4 flushTiny (Float4 v) noexcept
{
    const Int4 keep = (v < -1.0e-8f) | (v > 1.0e-8f);
    return vec::select (keep, v, Float4 {});
}

// One sample through the rows of a stage: lanes 0/1 the direct branch, 2/3 the delayed one.
// Each row is the allpass y = a x + s, s' = x - a y, rounded as the framework rounds it: no fused
// multiply-adds, whose different rounding the saturation stages after the up pass can amplify
// to far above -100 dB of the output on loud input.
template <int Rows>
OVLO_FORCE_INLINE Float4 runRows (Float4 x, const Float4* alpha, Float4* state, Int4 skipLastRow)
{
    for (int r = 0; r < Rows; ++r)
    {
        const Float4 y = alpha[r] * x + state[r];
        state[r] = x - alpha[r] * y;
        x = r == Rows - 1 ? vec::select (skipLastRow, x, y) : y;
    }

    return x;
}

struct StageView
{
    const Float4* alpha;
    Float4* state;
    Int4 skipLastRow;
};

// Mono blocks pass the same pointer for both channels: channel 1's lanes are computed and
// stored first, then channel 0's overwrite them.
template <int Rows>
void upsample (const StageView& stage, const float* in0, const float* in1, float* out0, float* out1,
               int numSamples) noexcept
{
    Float4 alpha[(size_t) Rows], state[(size_t) Rows];
    std::copy (stage.alpha, stage.alpha + Rows, alpha);
    std::copy (stage.state, stage.state + Rows, state);

    for (int i = 0; i < numSamples; ++i)
    {
        const Float4 y = runRows<Rows> (Float4 { in0[i], in1[i], in0[i], in1[i] }, alpha, state,
                                        stage.skipLastRow);
        out1[2 * i] = y[1];
        out1[2 * i + 1] = y[3];
        out0[2 * i] = y[0];
        out0[2 * i + 1] = y[2];
    }

    for (int r = 0; r < Rows; ++r)
        stage.state[r] = flushTiny (state[r]);
}

template <int Rows>
void downsample (const StageView& stage, Float2& delay, const float* in0, const float* in1,
                 float* out0, float* out1, int numSamples) noexcept
{
    Float4 alpha[(size_t) Rows], state[(size_t) Rows];
    std::copy (stage.alpha, stage.alpha + Rows, alpha);
    std::copy (stage.state, stage.state + Rows, state);
    Float2 delayed = delay;

    for (int i = 0; i < numSamples; ++i)
    {
        const Float4 y =
            runRows<Rows> (Float4 { in0[2 * i], in1[2 * i], in0[2 * i + 1], in1[2 * i + 1] }, alpha,
                           state, stage.skipLastRow);
        const Float2 out = (delayed + Float2 { y[0], y[1] }) * 0.5f;
        out1[i] = out[1];
        out0[i] = out[0];
        delayed = Float2 { y[2], y[3] };
    }

    delay = delayed;

    for (int r = 0; r < Rows; ++r)
        stage.state[r] = flushTiny (state[r]);
}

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

HalfBandOversampler::HalfBandOversampler() = default;
HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::setFrameworkInstead (bool shouldUseFramework) noexcept
{
    frameworkInstead.store (shouldUseFramework);
}

void HalfBandOversampler::designStage (Stage& stage, float transitionWidth, float stopbandDb)
{
    const auto design =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
            transitionWidth, stopbandDb);
    const int direct = design.directPath.size();
    const int delayed = design.delayedPath.size() - 1; // its first element is the pure delay
    jassert (direct <= maxRows && (direct == delayed || direct == delayed + 1));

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
    numStages = std::clamp (newNumStages, 1, maxStages);
    maximumBlockSize = std::max (1, maximumBlockSize);

    // The framework's choices for a cascade at maximum quality: the first stage, at the lowest
    // rate, has half the transition width; each later stage 10 dB more stopband attenuation.
    for (int n = 0; n < numStages; ++n)
    {
        const float widthScale = n == 0 ? 0.5f : 1.0f;
        designStage (upStages[(size_t) n], 0.10f * widthScale, -90.0f + 10.0f * (float) n);
        designStage (downStages[(size_t) n], 0.12f * widthScale, -75.0f + 10.0f * (float) n);

        for (auto& buffer : buffers[(size_t) n])
            buffer.assign ((size_t) maximumBlockSize << (n + 1), 0.0f);
    }

    // The latency the cascade has by itself (the framework's own figure) and the Thiran delay
    // that the framework adds to make it whole, with the same float arithmetic.
    const float cascadeLatency =
        Framework (1, (size_t) numStages, Framework::filterHalfBandPolyphaseIIR, true, false)
            .getLatencyInSamples();
    float fractionalDelay = 1.0f - (cascadeLatency - std::floor (cascadeLatency));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    // The framework's delay line keeps a delay in [0.618, 1.618) as a pure Thiran allpass.
    const float delayFrac = fractionalDelay - std::floor (fractionalDelay) < 0.618f
                                ? fractionalDelay - std::floor (fractionalDelay) + 1.0f
                                : fractionalDelay - std::floor (fractionalDelay);
    thiranActive = fractionalDelay > 0.0f;
    thiranAlpha = (1.0f - delayFrac) / (1.0f + delayFrac);
    latency = cascadeLatency + fractionalDelay;

    framework.reset();
    if (frameworkInstead.load())
    {
        framework = std::make_unique<Framework> ((size_t) maxChannels, (size_t) numStages,
                                                 Framework::filterHalfBandPolyphaseIIR, true, true);
        framework->initProcessing ((size_t) maximumBlockSize);
        latency = framework->getLatencyInSamples();
    }

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    if (framework != nullptr)
        framework->reset();

    for (int n = 0; n < maxStages; ++n)
    {
        upStages[(size_t) n].state = {};
        downStages[(size_t) n].state = {};
    }

    downDelay.fill (Float2 {});
    thiranInput = Float2 {};
    thiranOutput = Float2 {};
}

//==============================================================================
void HalfBandOversampler::processUp (const float* const* input, int numChannels,
                                     int numSamples) noexcept
{
    if (framework != nullptr)
    {
        const auto up = framework->processSamplesUp (
            juce::dsp::AudioBlock<const float> (input, (size_t) numChannels, (size_t) numSamples));
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            frameworkUpsampled[ch] = up.getChannelPointer (ch);
        return;
    }

    const bool mono = numChannels < 2;
    const auto saved = mono ? saveStates() : StageStates {};
    const float* in0 = input[0];
    const float* in1 = mono ? in0 : input[1];

    for (int n = 0; n < numStages; ++n)
    {
        runUp (n, in0, in1, numChannels, numSamples << n);
        in0 = buffers[(size_t) n][0].data();
        in1 = buffers[(size_t) n][mono ? 0 : 1].data();
    }

    if (mono)
        restoreSecondChannel (saved);
}

void HalfBandOversampler::runUp (int n, const float* in0, const float* in1, int numChannels,
                                 int numSamples) noexcept
{
    auto& stage = upStages[(size_t) n];
    const StageView view { stage.alpha.data(), stage.state.data(), stage.skipLastRow };
    float* out0 = buffers[(size_t) n][0].data();
    float* out1 = buffers[(size_t) n][numChannels < 2 ? 0 : 1].data();

    withRows (stage.rows, [&] (auto rows)
              { upsample<decltype (rows)::value> (view, in0, in1, out0, out1, numSamples); });
}

void HalfBandOversampler::processDown (float* const* output, int numChannels,
                                       int numSamples) noexcept
{
    if (framework != nullptr)
    {
        juce::dsp::AudioBlock<float> block (output, (size_t) numChannels, (size_t) numSamples);
        framework->processSamplesDown (block);
        return;
    }

    const bool mono = numChannels < 2;
    const auto saved = mono ? saveStates() : StageStates {};

    for (int n = numStages - 1; n > 0; --n)
        runDown (n, buffers[(size_t) n - 1][0].data(), buffers[(size_t) n - 1][mono ? 0 : 1].data(),
                 numChannels, numSamples << n);

    float* out0 = output[0];
    float* out1 = mono ? out0 : output[1];
    runDown (0, out0, out1, numChannels, numSamples);

    if (thiranActive)
        applyThiran (out0, out1, numSamples);

    if (mono)
        restoreSecondChannel (saved);
}

void HalfBandOversampler::runDown (int n, float* out0, float* out1, int numChannels,
                                   int numSamples) noexcept
{
    auto& stage = downStages[(size_t) n];
    const StageView view { stage.alpha.data(), stage.state.data(), stage.skipLastRow };
    const float* in0 = buffers[(size_t) n][0].data();
    const float* in1 = buffers[(size_t) n][numChannels < 2 ? 0 : 1].data();
    auto& delay = downDelay[(size_t) n];

    withRows (
        stage.rows, [&] (auto rows)
        { downsample<decltype (rows)::value> (view, delay, in0, in1, out0, out1, numSamples); });
}

// The framework's Thiran delay line: y[n] = x[n - 1] + alpha (x[n] - y[n - 1]).
void HalfBandOversampler::applyThiran (float* out0, float* out1, int numSamples) noexcept
{
    Float2 previousInput = thiranInput, previousOutput = thiranOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const Float2 x { out0[i], out1[i] };
        previousOutput = previousInput + thiranAlpha * (x - previousOutput);
        previousInput = x;
        out1[i] = previousOutput[1];
        out0[i] = previousOutput[0];
    }

    thiranInput = previousInput;
    thiranOutput = previousOutput;
}

//==============================================================================
HalfBandOversampler::StageStates HalfBandOversampler::saveStates() const noexcept
{
    StageStates saved;

    for (size_t n = 0; n < (size_t) maxStages; ++n)
    {
        saved.up[n] = upStages[n].state;
        saved.down[n] = downStages[n].state;
    }

    saved.downDelay = downDelay;
    saved.thiranInput = thiranInput;
    saved.thiranOutput = thiranOutput;
    return saved;
}

// A mono block leaves channel 1's states (lanes 1 and 3) as they were.
void HalfBandOversampler::restoreSecondChannel (const StageStates& saved) noexcept
{
    const Int4 secondChannel { 0, -1, 0, -1 };

    for (size_t n = 0; n < (size_t) maxStages; ++n)
        for (size_t r = 0; r < (size_t) maxRows; ++r)
        {
            auto& up = upStages[n].state[r];
            auto& down = downStages[n].state[r];
            up = vec::select (secondChannel, saved.up[n][r], up);
            down = vec::select (secondChannel, saved.down[n][r], down);
        }

    for (size_t n = 0; n < (size_t) maxStages; ++n)
        downDelay[n][1] = saved.downDelay[n][1];

    thiranInput[1] = saved.thiranInput[1];
    thiranOutput[1] = saved.thiranOutput[1];
}

} // namespace Ovlo
