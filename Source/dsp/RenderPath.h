#pragma once

#include "dsp/MultiBandEQ.h"
#include "dsp/OutputFilter.h"
#include "dsp/SpectrumTap.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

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
    the level-matched delta against the dry signal delayed by the EQ's latency. Feeds the input
    and output spectra to a SpectrumTap.

    Gains, mix and filter frequencies glide over 0.05 s towards the targets of their setters, which
    any thread may call; the switches, slopes and the choice between mix and a pure wet signal
    come from the settings of each block. With bypass the buffer is left untouched and nothing
    advances. */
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

    /** Chooses the oversampling of the saturation (0 off, 1..4 for 2x..16x) and moves the dry
        path by its latency. Returns that latency in whole samples. Any thread. */
    int setOversamplingChoice (int choice) noexcept;

    /** The latency of the current oversampling choice: exact, and in whole samples as the dry
        path and the host use it. Any thread. */
    [[nodiscard]] float getOversamplingLatency() const noexcept;
    [[nodiscard]] int getLatencySamples() const noexcept { return (int) getOversamplingLatency(); }

    /** Whether the limiter reduced the last processed piece (a bypassed block leaves it). */
    [[nodiscard]] bool isLimiting() const noexcept { return limiting.load(); }

    [[nodiscard]] MultiBandEQ& getEQ() noexcept { return eq; }
    [[nodiscard]] const MultiBandEQ& getEQ() const noexcept { return eq; }

    /** 10^(dB / 20) above -100 dB, otherwise 0. */
    [[nodiscard]] static float decibelsToGain (float decibels) noexcept;

private:
    static constexpr int maxBufferChannels = 8;
    static constexpr int maxDryDelay = 512;

    void processPiece (float* const* channels, int numChannels, int numOutputs, int numSamples,
                       const RenderSettings& settings) noexcept;
    void applyDryPath (float* const* channels, int numChannels, int numSamples,
                       bool delta) noexcept;
    static void applyRamp (juce::SmoothedValue<float>& ramp, float* const* channels,
                           int numChannels, int numSamples) noexcept;

    SpectrumTap& tap;
    MultiBandEQ eq;
    OutputFilter highpassFilter { OutputFilter::Type::highpass };
    OutputFilter lowpassFilter { OutputFilter::Type::lowpass };

    int preparedBlockSize = 0;
    int preparedChannels = 0;

    juce::SmoothedValue<float> inputGainSmoothed { 1.0f }, outputGainSmoothed { 1.0f },
        mixSmoothed { 1.0f };
    std::atomic<float> inputGainTarget { 1.0f }, outputGainTarget { 1.0f }, mixTarget { 1.0f },
        highpassFrequencyTarget { 80.0f }, lowpassFrequencyTarget { 10000.0f };

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> dryDelay { maxDryDelay
                                                                                         + 1 };
    std::atomic<int> dryDelaySamples { 0 };
    juce::AudioBuffer<float> dryBuffer, delayedDryBuffer;

    std::atomic<bool> limiting { false };

    JUCE_DECLARE_NON_COPYABLE (RenderPath)
};

} // namespace Ovlo
