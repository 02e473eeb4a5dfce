#pragma once

#include "dsp/SpectrumAnalyzer.h"

#include <atomic>
#include <vector>

namespace Ovlo
{
/** The input and output spectra for the display: the render path pushes the signals, readers
    take 64-level spectra.

    Eight 2048-point transforms per spectrum are too costly for the audio thread, so it only hands
    the recent signal over (a copy of the samples written since the last hand-over), while someone
    looks and at most once per 1/60 s of audio; the reader that finds a new hand-over runs the
    transforms on its own thread. The audio thread only ever tries the hand-over lock. */
class SpectrumTap
{
public:
    SpectrumTap();

    /** Sets the sample rate of all four analysers. Audio stopped. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Audio thread: the signal entering the EQ. */
    void pushInput (const float* samples, int numSamples) noexcept;

    /** Audio thread: the signal leaving the render path; hands both signals over when due. */
    void pushOutput (const float* samples, int numSamples) noexcept;

    /** The spectra (64 levels in dB each), copied under the spectrum lock. With `wait` false the
        copy is skipped (returning false) while another reader holds the lock. When the audio
        thread has left a newer hand-over, the spectra are computed from it first, here on the
        reader's thread. */
    bool copySpectra (std::vector<float>& input, std::vector<float>& output, bool wait);

    /** The finer spectra (SpectrumAnalyzer::computeDetail, 512 levels each) that the last
        copySpectra() computed along with the 64-level ones; skipped (false) while another
        reader holds the spectrum lock. */
    bool copyDetailSpectra (std::vector<float>& input, std::vector<float>& output);

    /** Spectra are computed only while something consumes them: an open editor (counted by
        these two calls) or a spectrum request within the last second. */
    void addViewer() noexcept { ++viewers; }
    void removeViewer() noexcept { --viewers; }
    void noteRequest() noexcept;

private:
    [[nodiscard]] bool isConsumed() const noexcept;

    double sampleRate = 44100.0;
    SpectrumAnalyzer inputAnalyzer, outputAnalyzer;
    int samplesSinceHandOver = 0;

    // The signals as the audio thread last left them for the readers.
    juce::SpinLock handOverLock;
    SpectrumAnalyzer inputHandOver, outputHandOver;
    std::atomic<bool> handOverIsNew { false };

    juce::SpinLock spectrumLock;
    std::vector<float> inputSpectrum, outputSpectrum;
    std::vector<float> inputDetail, outputDetail;

    std::atomic<int> viewers { 0 };
    std::atomic<juce::uint32> lastRequestMs { 0 };
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (SpectrumTap)
};

} // namespace Ovlo
