#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Ovlo
{
/** The output high-pass or low-pass filter: 6, 12, 24 or 48 dB/oct (one first-order section, or
    one, two or four identical second-order Butterworth sections), with a multiplicative
    frequency ramp. The coefficients follow the ramp once per block, whether the filter is
    enabled or not, so that switching it on starts from the current frequency. */
class OutputFilter
{
public:
    enum class Type
    {
        highpass,
        lowpass
    };

    static constexpr int numSlopes = 4;
    static constexpr int maxSections = 4;

    explicit OutputFilter (Type filterType);

    /** Sizes every stage for the processing setup, jumps the frequency ramp to its target and
        clears the states. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the filter states; the frequency ramp carries on. */
    void reset() noexcept;

    void setTargetFrequency (float frequency) noexcept { frequencyRamp.setTargetValue (frequency); }

    /** Advances the ramp by `numSamples`, redesigns the sections for the slope (0 to 3) and, when
        enabled, filters the first `numChannels` channels in place. */
    void process (float* const* channels, int numChannels, int numSamples, int slopeIndex,
                  bool enabled) noexcept;

    [[nodiscard]] float getCurrentFrequency() const noexcept
    {
        return frequencyRamp.getCurrentValue();
    }

    /** Number of sections a slope choice runs: 1, 1, 2, 4. */
    [[nodiscard]] static int sectionsForSlope (int slopeIndex) noexcept;

    /** Coefficients (b0, b1, b2, a1, a2, normalised) of one section; a first-order design has
        b2 = a2 = 0. The frequency is limited to 20 Hz .. 0.49 x sampleRate. */
    [[nodiscard]] static std::array<float, 5>
    designSection (Type type, bool firstOrder, float frequency, double sampleRate) noexcept;

private:
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                 juce::dsp::IIR::Coefficients<float>>;

    void installCoefficients (int slopeIndex) noexcept;

    Type type;
    double sampleRate = 44100.0;
    float designedFrequency = -1.0f; // what the installed coefficients were designed for
    int designedSlope = -1;
    int numPreparedChannels = 0;
    std::array<Stage, maxSections> stages;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> frequencyRamp;
};

} // namespace Ovlo
