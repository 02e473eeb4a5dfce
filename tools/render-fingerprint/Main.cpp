// ovlo-render-fingerprint: renders every factory preset at three morph positions, with
// oversampling off and 2x, under two render settings, and prints a hash of every output sample.
// Two builds that print the same lines produce bit-identical audio.

#include "plugin/ProcessorWrapper.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 94 blocks of 512 samples give 48128 samples, about 1.003 s at 48 kHz.
constexpr int numBlocks = 94; // about one second

// Values are given in each parameter's own units. They are applied in list order after morph and
// oversampling.
struct RenderSettings
{
    const char* name;
    std::vector<std::pair<const juce::ParameterID*, float>> values;
};

/** A reproducible test signal: two sines and a noise floor, slightly different per channel. */
void fillInput (juce::AudioBuffer<float>& buffer, int blockIndex, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Time counts from the start of the render, so the sines continue across blocks. The
            // second tone is 3000 Hz on channel 0 and 3500 Hz on channel 1.
            const auto t = (double) (blockIndex * blockSize + i) / sampleRate;
            const auto tone =
                0.4 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                + 0.2 * std::sin (juce::MathConstants<double>::twoPi * (3000.0 + 500.0 * ch) * t);
            // Noise is drawn channel by channel, then sample by sample, from one generator per
            // render. The input therefore depends on this loop order as well as on the seed.
            buffer.setSample (ch, i, (float) tone + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        }
}

std::uint64_t fnv1a (std::uint64_t hash, const float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        // The float's bits are hashed as stored, low byte first. Values that compare equal but
        // differ in bits, such as 0.0 and -0.0, hash differently.
        std::memcpy (&bits, data + i, sizeof (bits));
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

void setParameter (Ovlo::OvloAudioProcessor& processor, const juce::ParameterID& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id.getParamID());
    // convertTo0to1 turns the plain value into the normalised value the parameter is set with.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::uint64_t render (int presetIndex, float morph, int oversampling,
                      const RenderSettings& settings)
{
    // A new processor for each render, so no filter or smoothing state carries over between lines.
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    setParameter (processor, Ovlo::ID::morph, morph);
    setParameter (processor, Ovlo::ID::oversamplingFactor, (float) oversampling);
    for (const auto& [id, value] : settings.values)
        setParameter (processor, *id, value);

    // The order of these steps and the seed shape every output sample. Changing either can change
    // every printed hash.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    const auto* preset = processor.getPresetManager().getPreset (presetIndex);
    processor.loadPresetByName (preset->name);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1234);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int block = 0; block < numBlocks; ++block)
    {
        fillInput (buffer, block, random);
        processor.processBlock (buffer, midi);
        // Channel 0, then channel 1, of each block, in block order.
        for (int ch = 0; ch < 2; ++ch)
            hash = fnv1a (hash, buffer.getReadPointer (ch), blockSize);
    }
    return hash;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const std::vector<RenderSettings> settings {
        { "plain", {} },
        { "chain",
          { { &Ovlo::ID::mix, 60.0f },
            { &Ovlo::ID::inputGain, 6.0f },
            { &Ovlo::ID::outputGain, -3.0f },
            { &Ovlo::ID::highpassEnabled, 1.0f },
            { &Ovlo::ID::highpassFreq, 120.0f },
            { &Ovlo::ID::highpassSlope, 2.0f },
            { &Ovlo::ID::lowpassEnabled, 1.0f },
            { &Ovlo::ID::lowpassFreq, 9000.0f },
            { &Ovlo::ID::gainScale, 1.5f },
            { &Ovlo::ID::scaleType, 1.0f } } },
        { "delta", { { &Ovlo::ID::delta, 1.0f }, { &Ovlo::ID::qScale, 1.0f } } },
    };

    // Used only to count the presets; each render builds its own processor.
    Ovlo::OvloAudioProcessorWrapper library (Ovlo::Edition::pro);
    const auto numPresets = library.getPresetManager().getNumPresets();

    std::uint64_t total = 0xcbf29ce484222325ull;
    // Three morphs, two oversampling values and three settings give 18 lines per preset, so 10
    // presets print 180 lines before the total.
    for (int preset = 0; preset < numPresets; ++preset)
        for (const auto morph : { 0.0f, 63.5f, 127.0f })
            for (const auto oversampling : { 0, 1 })
                for (const auto& setting : settings)
                {
                    const auto hash = render (preset, morph, oversampling, setting);
                    std::cout << preset << ' ' << morph << ' ' << oversampling << ' '
                              << setting.name << ' ' << std::hex << hash << std::dec << '\n';
                    // One FNV step per 64-bit hash, not per byte, so the total depends on the
                    // order of the lines.
                    total = (total ^ hash) * 0x100000001b3ull;
                }
    std::cout << "total " << std::hex << total << std::dec << '\n';
    return 0;
}
