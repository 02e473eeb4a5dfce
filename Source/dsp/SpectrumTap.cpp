/*
 * Carries spectra from the audio thread to a display. pushInput and pushOutput feed two live
 * analysers. At most about 60 times a second, and only while something consumes the spectra,
 * pushOutput copies their rings into two hand-over analysers under a try-lock. copySpectra runs
 * the transforms on the hand-over copies only when a new hand-over has arrived, and caches the 64-
 * and 512-point results. copyDetailSpectra returns those cached detail values without recomputing
 * them.
 */
#include "dsp/SpectrumTap.h"

#include "dsp/HeldSpinLock.h"

namespace Ovlo
{
SpectrumTap::SpectrumTap()
    : inputSpectrum ((size_t) SpectrumAnalyzer::numPoints, SpectrumAnalyzer::minimumDb)
    , outputSpectrum ((size_t) SpectrumAnalyzer::numPoints, SpectrumAnalyzer::minimumDb)
    , inputDetail ((size_t) SpectrumAnalyzer::numDetailPoints, SpectrumAnalyzer::minimumDb)
    , outputDetail ((size_t) SpectrumAnalyzer::numDetailPoints, SpectrumAnalyzer::minimumDb)
{
}

void SpectrumTap::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    for (auto* analyzer : { &inputAnalyzer, &outputAnalyzer, &inputHandOver, &outputHandOver })
        analyzer->prepare (spec);
    samplesSinceHandOver = 0;
}

void SpectrumTap::pushInput (const float* samples, int numSamples) noexcept
{
    inputAnalyzer.pushSamples (samples, numSamples);
}

void SpectrumTap::pushOutput (const float* samples, int numSamples) noexcept
{
    outputAnalyzer.pushSamples (samples, numSamples);

    // No display refreshes faster than 60 times a second.
    samplesSinceHandOver += numSamples;
    // At 48 kHz the interval is 800 samples; with no viewer and no request in the last second, no
    // copy is made.
    if (samplesSinceHandOver < (int) (sampleRate / 60.0) || ! isConsumed())
        return;

    // A try-lock, so the audio thread never waits while a reader computes; when the lock is busy
    // the counter is kept, and a later block tries again.
    const juce::SpinLock::ScopedTryLockType lock (handOverLock);
    if (! lock.isLocked())
        return;

    inputHandOver.copyHistoryFrom (inputAnalyzer);
    outputHandOver.copyHistoryFrom (outputAnalyzer);
    handOverIsNew = true;
    samplesSinceHandOver = 0;
}

void SpectrumTap::noteRequest() noexcept
{
    lastRequestMs = juce::Time::getMillisecondCounter();
    requested = true;
}

bool SpectrumTap::isConsumed() const noexcept
{
    if (viewers.load() > 0)
        return true;
    // A request keeps the spectra consumed for one second after noteRequest().
    return requested.load() && juce::Time::getMillisecondCounter() - lastRequestMs.load() < 1000;
}

bool SpectrumTap::copySpectra (std::vector<float>& input, std::vector<float>& output, bool wait)
{
    const HeldSpinLock lock (spectrumLock, wait);
    if (! lock.isHeld())
        return false;

    // exchange clears the flag in the same step, so each hand-over is computed once; holding
    // handOverLock stops pushOutput from copying into the analysers during the transforms.
    if (handOverIsNew.exchange (false))
    {
        const juce::SpinLock::ScopedLockType handOver (handOverLock);
        inputHandOver.compute (inputSpectrum.data(), (int) inputSpectrum.size());
        outputHandOver.compute (outputSpectrum.data(), (int) outputSpectrum.size());
        inputHandOver.computeDetail (inputDetail.data(), (int) inputDetail.size());
        outputHandOver.computeDetail (outputDetail.data(), (int) outputDetail.size());
    }

    input = inputSpectrum;
    output = outputSpectrum;
    return true;
}

bool SpectrumTap::copyDetailSpectra (std::vector<float>& input, std::vector<float>& output)
{
    // Never waits, and returns the detail values of the last copySpectra computation.
    const HeldSpinLock lock (spectrumLock, false);
    if (! lock.isHeld())
        return false;

    input = inputDetail;
    output = outputDetail;
    return true;
}

} // namespace Ovlo
