/*
 * Checks that the processor computes its 64-point input and output spectra only while a viewer is
 * registered or a request has been noted. Before that, copySpectra gives -90 at every point. Once
 * computed, the spectra must equal those of a standalone SpectrumAnalyzer fed the same samples in
 * the same 800-sample pushes.
 */
#include "support/ProcessorFixture.h"

using namespace Ovlo;

namespace
{
// Builds a two-channel sine at half amplitude for a 48 kHz rate; 9600 samples make twelve
// 800-sample blocks.
juce::AudioBuffer<float> sineBlock (float frequency, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i,
                              0.5f * (float) std::sin (2.0 * M_PI * frequency * i / 48000.0));
    return buffer;
}
} // namespace

TEST (SpectrumFeed, SpectraAreComputedOnlyWhileSomeoneLooks)
{
    const auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 800);
    std::vector<float> input, output;

    ASSERT_TRUE (processor->copySpectra (input, output, true));
    EXPECT_EQ (input, std::vector<float> (64, -90.0f));
    EXPECT_EQ (output, std::vector<float> (64, -90.0f));

    test::render (*processor, sineBlock (1000.0f, 9600), 800);
    processor->copySpectra (input, output, true);
    EXPECT_EQ (input, std::vector<float> (64, -90.0f)) << "nobody looked, nothing was computed";

    processor->addSpectrumViewer();
    test::render (*processor, sineBlock (1000.0f, 9600), 800);
    processor->copySpectra (input, output, false);
    const auto loudest = std::max_element (input.begin(), input.end()) - input.begin();
    // The formula treats the 64 points as log-spaced over three decades from 20 Hz, so point k is
    // 20·1000^(k/63) Hz. A 1 kHz tone should peak near k = 63·log10(50)/3 ≈ 35.7. Point 36 maps to
    // about 1036 Hz, inside the 150 Hz tolerance.
    EXPECT_NEAR (20.0 * std::pow (1000.0, loudest / 63.0), 1000.0, 150.0) << "point " << loudest;
    processor->removeSpectrumViewer();
}

TEST (SpectrumFeed, ARequestComputesTheSameValuesAsTheAnalyser)
{
    const auto processor = test::makeProcessor();
    processor->setStateInformation (nullptr, 0);                   // no preset and no oversampling:
    test::setParameter (*processor, ID::oversamplingFactor, 0.0f); // output equals input
    processor->prepareToPlay (48000.0, 800);
    processor->noteSpectrumRequest();

    const auto signal = test::makeNoise (2, 8000, 0.3f, 5);
    test::render (*processor, signal, 800);

    SpectrumAnalyzer reference;
    reference.prepare ({ 48000.0, 512, 1 });
    for (int start = 0; start < signal.getNumSamples(); start += 800) // the same ring layout
        reference.pushSamples (signal.getReadPointer (0, start), 800);
    std::vector<float> expected (64);
    reference.compute (expected.data(), 64);

    std::vector<float> input, output;
    ASSERT_TRUE (processor->copySpectra (input, output, true));
    EXPECT_EQ (input, expected);
    EXPECT_EQ (output, expected);
}
