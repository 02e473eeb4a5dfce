#include "dsp/OutputFilter.h"

#include <cmath>

namespace Ovlo
{
OutputFilter::OutputFilter (Type filterType)
    : type (filterType)
{
    // Every stage always holds a second-order coefficient set (a first-order design fills it with
    // b2 = a2 = 0), so changing the slope never resizes anything on the audio thread.
    for (auto& stage : stages)
        stage.state = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

void OutputFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numPreparedChannels = (int) spec.numChannels;

    for (auto& stage : stages)
        stage.prepare (spec);

    frequencyRamp.reset ((int) std::floor (0.05 * sampleRate)); // rests at its target
    designedSlope = -1; // the first block designs for the new rate
    reset();
}

void OutputFilter::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
}

int OutputFilter::sectionsForSlope (int slopeIndex) noexcept
{
    static constexpr std::array<int, numSlopes> sections { 1, 1, 2, 4 };
    return sections[(size_t) juce::jlimit (0, numSlopes - 1, slopeIndex)];
}

std::array<float, 5> OutputFilter::designSection (Type type, bool firstOrder, float frequency,
                                                  double rate) noexcept
{
    const auto f = juce::jlimit (20.0f, (float) (0.49 * rate), frequency);
    const auto n = std::tan (juce::MathConstants<float>::pi * f / (float) rate);

    if (firstOrder)
    {
        const auto a0 = n + 1.0f;
        if (type == Type::highpass)
            return { 1.0f / a0, -1.0f / a0, 0.0f, (n - 1.0f) / a0, 0.0f };
        return { n / a0, n / a0, 0.0f, (n - 1.0f) / a0, 0.0f };
    }

    const auto root2 = juce::MathConstants<float>::sqrt2;
    if (type == Type::highpass)
    {
        const auto c = 1.0f / (1.0f + root2 * n + n * n);
        return { c, -2.0f * c, c, 2.0f * c * (n * n - 1.0f), c * (1.0f - root2 * n + n * n) };
    }

    const auto m = 1.0f / n;
    const auto c = 1.0f / (1.0f + root2 * m + m * m);
    return { c, 2.0f * c, c, 2.0f * c * (1.0f - m * m), c * (1.0f - root2 * m + m * m) };
}

void OutputFilter::installCoefficients (int slopeIndex) noexcept
{
    // A design depends only on the frequency and the slope: a still ramp keeps its coefficients.
    if (frequencyRamp.getCurrentValue() == designedFrequency && slopeIndex == designedSlope)
        return;
    designedFrequency = frequencyRamp.getCurrentValue();
    designedSlope = slopeIndex;

    const auto section =
        designSection (type, slopeIndex == 0, frequencyRamp.getCurrentValue(), sampleRate);
    for (int s = 0; s < sectionsForSlope (slopeIndex); ++s)
        std::copy (section.begin(), section.end(), stages[(size_t) s].state->getRawCoefficients());
}

void OutputFilter::process (float* const* channels, int numChannels, int numSamples, int slopeIndex,
                            bool enabled) noexcept
{
    frequencyRamp.skip (numSamples);
    installCoefficients (slopeIndex);

    if (! enabled || numSamples == 0)
        return;

    const auto channelsToRun = juce::jmin (numChannels, numPreparedChannels);
    juce::dsp::AudioBlock<float> block (channels, (size_t) channelsToRun, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    for (int s = 0; s < sectionsForSlope (slopeIndex); ++s)
        stages[(size_t) s].process (context);

    // A section whose state went non-finite would output non-finite values forever; its state
    // shows in the block's last output sample.
    for (int ch = 0; ch < channelsToRun; ++ch)
        if (! std::isfinite (channels[ch][numSamples - 1]))
            reset();
}

} // namespace Ovlo
