#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace Ovlo::test
{
/** Deterministic white noise, uniform within ±peak, a different sequence per seed. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float peak,
                                           juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * peak);
    return buffer;
}

/** A sine at `freq`, each channel 0.7 rad later than the one before. */
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double freq,
                                          double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (
                ch, i,
                amplitude
                    * (float) std::sin (juce::MathConstants<double>::twoPi * freq * i / sampleRate
                                        + 0.7 * ch));
    return buffer;
}

} // namespace Ovlo::test
