#include "dsp/HalfBandOversampler.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <utility>

using namespace Ovlo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Longer than the 0.05 s glide of a morph change, so each piece has moving and resting blocks.
constexpr int pieceLength = 11 * blockSize;

/** Noise with bursts of 40 times full scale: the saturation's kinks and the oversampler's
    headroom far outside ±1. */
juce::AudioBuffer<float> makeHostileInput()
{
    auto input = test::makeNoise (2, pieceLength, 0.8f, 23);
    for (int start = 300; start < pieceLength; start += 700)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + 16; ++i)
                input.setSample (ch, i, 40.0f * input.getSample (ch, i));
    return input;
}

std::unique_ptr<OvloAudioProcessorWrapper> makePreparedProcessor (bool frameworkOversampler)
{
    HalfBandOversampler::setFrameworkInstead (frameworkOversampler);
    auto processor = test::makeProcessor();
    processor->prepareToPlay (sampleRate, blockSize);
    HalfBandOversampler::setFrameworkInstead (false);
    return processor;
}

/** RMS of the difference over RMS of `reference`, in dB. */
double relativeDifferenceDb (const juce::AudioBuffer<float>& output,
                             const juce::AudioBuffer<float>& reference)
{
    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const double d =
                (double) output.getSample (ch, i) - (double) reference.getSample (ch, i);
            difference += d * d;
            level += (double) reference.getSample (ch, i) * (double) reference.getSample (ch, i);
        }
    if (difference == 0.0)
        return -400.0;
    return level > 0.0 ? 10.0 * std::log10 (difference / level) : 400.0;
}
} // namespace

// The processor's own oversampler replaces the framework's juce::dsp::Oversampling and must not
// change the sound: every factory preset at three morph positions (and half wet), every factor
// and two drive scales, played by two processors that receive the same parameter moves, one of them
// running the framework's oversampler. The pieces hold resting and moving blocks and bursts far
// above full scale, which the driven presets' saturation chains turn into steep kinks: there even a
// different rounding in the oversampler (fused multiply-adds) shows at about -70 dB.
TEST (OversampledSound, EveryFactoryPresetSoundsAsWithTheFrameworkOversampler)
{
    auto ours = makePreparedProcessor (false);
    auto reference = makePreparedProcessor (true);
    const auto input = makeHostileInput();
    auto& library = ours->getPresetManager();
    ASSERT_GT (library.getNumPresets(), 0);
    // Morph positions and mix: below 100 % the dry signal rides through the same oversampler.
    const std::pair<float, float> cases[] = {
        { 0.0f, 100.0f }, { 64.0f, 100.0f }, { 127.0f, 100.0f }, { 64.0f, 50.0f }
    };

    for (int index = 0; index < library.getNumPresets(); ++index)
    {
        const auto name = library.getPreset (index)->name;
        ours->loadPresetByName (name);
        reference->loadPresetByName (name);

        for (const auto choice : { 1, 2, 3, 4 })
            for (const auto driveScale : { 1.0f, 3.0f })
                for (const auto& [morph, mix] : cases)
                {
                    for (auto* processor : { ours.get(), reference.get() })
                    {
                        test::setParameter (*processor, ID::oversamplingFactor, (float) choice);
                        test::setParameter (*processor, ID::driveScale, driveScale);
                        test::setParameter (*processor, ID::morph, morph);
                        test::setParameter (*processor, ID::mix, mix);
                    }
                    ASSERT_EQ (ours->getLatencySamples(), reference->getLatencySamples())
                        << "choice " << choice;

                    const auto difference =
                        relativeDifferenceDb (test::render (*ours, input, blockSize),
                                              test::render (*reference, input, blockSize));
                    EXPECT_LE (difference, -100.0)
                        << name << ", choice " << choice << ", drive scale " << driveScale
                        << ", morph " << morph << ", mix " << mix;
                }
    }
}
