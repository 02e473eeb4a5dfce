#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace Ovlo
{
/** Turns the most recent 5120 samples of one signal into 64 levels in dB (-90..0) on a
    logarithmic axis from 20 Hz to 20 kHz, for the spectrum display.

    The levels average four fixed, half-overlapping 2048-point frames of the sample ring (no
    window), average the magnitudes of all bins of each point, and tilt the result by +4.5 dB per
    octave around 1 kHz. Successive computations are independent. Nothing allocates after
    construction, so the samples can be pushed on the audio thread; compute() runs eight
    transforms and belongs on a thread that can afford them (see SpectrumTap). */
class SpectrumAnalyzer
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr int historySize = 5120;
    static constexpr int numPoints = 64;
    static constexpr int numDetailPoints = 512;
    static constexpr float minimumDb = -90.0f;

    SpectrumAnalyzer();

    /** Builds the point frequencies (20 Hz x 1000^(i/63)) and their first bins for the setup's
        sample rate (a rate of 0 or less counts as 44100). The sample ring and its write position
        are kept. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Writes the last min (numSamples, 5120) samples of data into the ring. */
    void pushSamples (const float* data, int numSamples) noexcept;

    /** Takes over the sample ring and write position of `other` (a copy of 5120 samples), so that
        the spectrum can be computed away from the thread that feeds `other`. */
    void copyHistoryFrom (const SpectrumAnalyzer& other) noexcept;

    /** Fills out[0 .. min (numOut, 64) - 1] with the levels in dB, each within -90..0. A point
        whose bin range is empty reads -90. */
    void compute (float* out, int numOut) noexcept;

    /** The same levels (same frames, scale and tilt) at 512 points from 20 Hz to 20 kHz, for a
        display wider than 64 points look good on: a point whose range (halfway to each
        neighbour) holds bin centres averages those bins, a narrower one interpolates between the
        two bins around it. Uses the frames of the
        last compute(), so it runs after it. Fills out[0 .. min (numOut, 512) - 1]. */
    void computeDetail (float* out, int numOut) const noexcept;

    [[nodiscard]] float getPointFrequency (int point) const noexcept;
    [[nodiscard]] int getPointFirstBin (int point) const noexcept;
    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 44100.0;
    std::array<float, numPoints> bandFrequencies {};
    std::array<int, numPoints> bandBins {};
    juce::dsp::FFT fft { fftOrder };
    juce::HeapBlock<char> fftStorage, historyStorage;
    juce::dsp::AudioBlock<float> fftData, history;
    size_t writePosition = 0;
    std::array<float, numBins> accumulator {};

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyzer)
};

} // namespace Ovlo
