#pragma once

#include "dsp/BandSolo.h"
#include "dsp/MultiBandEQ.h"
#include "dsp/OutputFilter.h"
#include "dsp/SpectrumTap.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace Ovlo
{
/** The parameters as the render path reads them at the start of a block, in their own units. */
struct RenderSettings
{
    float inputGainDb = 0.0f, outputGainDb = 0.0f; // -100 dB or below is silence
    float mixPercent = 100.0f;
    float highpassFrequency = 80.0f, lowpassFrequency = 10000.0f;
    int highpassSlope = 1, lowpassSlope = 1; // OutputFilter slope choices, 0 to 3
    bool highpassEnabled = false, lowpassEnabled = false;
    bool bypass = false, delta = false;
};

/** The whole audio chain of a block: non-finite input scrubbed, input gain, the morphing EQ with
    saturation, high-pass and low-pass filters, soft limiter, output gain, then dry/wet mix or
    the level-matched delta against the dry signal. With oversampling on, the dry signal passes
    through the EQ's oversampler alongside the processed one, so that both paths have the same
    latency and phase and a flat EQ mixes without any comb filtering. Feeds the input and output
    spectra to a SpectrumTap. Nothing non-finite leaves process(): such output is silenced and
    every recursive state cleared, so the next block is clean again.

    Gains, mix and filter frequencies glide over 0.05 s towards the targets of their setters, which
    any thread may call; the switches, slopes and the choice between mix and a pure wet signal
    come from the settings of each block. With bypass the input passes unchanged but delayed by
    the latency reported to the host, and no ramp, filter or analyser advances. Every change of
    bypass crossfades between the processed and the delayed input over bypassFadeSeconds, so
    that switching never clicks; the first block after prepare() or reset() starts at the
    setting without a fade. */
class RenderPath
{
public:
    explicit RenderPath (SpectrumTap& tapToFeed);

    /** Sizes every buffer for the processing setup (hosts may still send longer blocks: they
        are processed in pieces), prepares the EQ and the filters, and resets with every ramp
        resting at the value of `settings`. Audio stopped. */
    void prepare (const juce::dsp::ProcessSpec& spec, const RenderSettings& settings);

    /** Clears the EQ, filter and dry-delay states; ramps keep their values. */
    void reset() noexcept;

    /** Processes `buffer` in place: its first `numOutputChannels` channels are the output, the
        channels from `numInputChannels` to `numOutputChannels` start silent. Does nothing before
        prepare(). */
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels,
                  const RenderSettings& settings) noexcept;

    /** Ramp targets. Any thread. */
    void setInputGain (float decibels) noexcept { inputGainTarget = decibelsToGain (decibels); }
    void setOutputGain (float decibels) noexcept { outputGainTarget = decibelsToGain (decibels); }
    void setMix (float percent) noexcept { mixTarget = percent / 100.0f; }
    void setHighpassFrequency (float hertz) noexcept { highpassFrequencyTarget = hertz; }
    void setLowpassFrequency (float hertz) noexcept { lowpassFrequencyTarget = hertz; }

    /** Chooses the oversampling of the saturation (0 off, 1..4 for 2x..16x). Returns its latency
        in whole samples. Any thread. */
    int setOversamplingChoice (int choice) noexcept;

    /** The latency of the current oversampling choice, a whole number of samples: the wet path,
        the dry path and a bypassed block all carry exactly this delay. Any thread. */
    [[nodiscard]] float getOversamplingLatency() const noexcept;
    [[nodiscard]] int getLatencySamples() const noexcept
    {
        return juce::roundToInt (getOversamplingLatency());
    }

    /** Whether the limiter reduced the last processed piece (a bypassed block leaves it). */
    [[nodiscard]] bool isLimiting() const noexcept
    {
        return limiting.load (std::memory_order_relaxed);
    }

    [[nodiscard]] MultiBandEQ& getEQ() noexcept { return eq; }
    [[nodiscard]] const MultiBandEQ& getEQ() const noexcept { return eq; }
    /** Plays one band's region after the EQ while the page listens to it. */
    [[nodiscard]] BandSolo& getSolo() noexcept { return solo; }

    /** 10^(dB / 20) above -100 dB, otherwise 0. */
    [[nodiscard]] static float decibelsToGain (float decibels) noexcept;

private:
    static constexpr double bypassFadeSeconds = 0.015;
    static constexpr int maxBufferChannels = 8;
    static constexpr int historyLength = 64; // longer than any oversampler's latency

    void processPiece (float* const* channels, int numChannels, int numOutputs, int numSamples,
                       const RenderSettings& settings) noexcept;
    void processActive (float* const* channels, int numOutputs, int numSamples,
                        const RenderSettings& settings) noexcept;
    void crossfadeWithBypass (float* const* channels, int numOutputs, int numSamples,
                              const RenderSettings& settings) noexcept;
    void applyDryPath (float* const* channels, int numChannels, int numSamples,
                       bool delta) noexcept;
    void delayByLatency (float* const* channels, int numChannels, int numSamples,
                         int delay) noexcept;
    void silenceNonFiniteOutput (float* const* channels, int numChannels, int numSamples) noexcept;
    /** Clears the EQ's (its oversamplers included) and the output filters' states. */
    void clearFilterStates() noexcept;
    static void applyRamp (juce::SmoothedValue<float>& ramp, float* const* channels,
                           int numChannels, int numSamples) noexcept;

    SpectrumTap& tap;
    MultiBandEQ eq;
    BandSolo solo;
    OutputFilter highpassFilter { OutputFilter::Type::highpass };
    OutputFilter lowpassFilter { OutputFilter::Type::lowpass };

    int preparedBlockSize = 0;
    int preparedChannels = 0;

    juce::SmoothedValue<float> inputGainSmoothed { 1.0f }, outputGainSmoothed { 1.0f },
        mixSmoothed { 1.0f };
    std::atomic<float> inputGainTarget { 1.0f }, outputGainTarget { 1.0f }, mixTarget { 1.0f },
        highpassFrequencyTarget { 80.0f }, lowpassFrequencyTarget { 10000.0f };

    // 1 plays the processed signal, 0 the delayed input; it glides on every bypass change.
    juce::SmoothedValue<float> processedAmount { 1.0f };
    bool bypassFadeArmed = false;  // audio thread: false until a block ran since the reset
    bool wasFullyBypassed = false; // audio thread: the last piece played the delayed input only
    juce::AudioBuffer<float> bypassBuffer;

    juce::AudioBuffer<float> dryBuffer;

    // The last input samples of every channel, oldest first: a bypassed block plays them first.
    std::array<std::array<float, historyLength>, maxBufferChannels> inputHistory {};

    std::atomic<bool> limiting { false };

    JUCE_DECLARE_NON_COPYABLE (RenderPath)
};

} // namespace Ovlo
