#include "dsp/MultiBandEQ.h"

#include <algorithm>
#include <limits>

namespace Ovlo
{
namespace
{
// Glides `to` in place from `from`: sample i takes first + i x step of the way.
void crossfade (const float* from, float* to, int numSamples, float first, float step) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        to[i] = from[i] + (first + (float) i * step) * (to[i] - from[i]);
}
} // namespace

void MultiBandEQ::followChoice (const FilterBank& bank, int choice, bool withDry) noexcept
{
    if (choice != lastOversamplingChoice)
    {
        if (lastOversamplingChoice >= 0 && fadeLength > 0)
            beginSwitchFade (bank, lastOversamplingChoice);

        // It last ran long ago: its stale state must not leak in.
        if (choice > 0)
            oversamplers[(size_t) choice - 1].reset();

        lastOversamplingChoice = choice;
    }

    // Likewise a dry signal that resumes, in whichever oversampler it meets.
    if (withDry && ! dryRunning)
        for (auto& oversampler : oversamplers)
            oversampler.resetDry();

    dryRunning = withDry;
}

// The path left behind keeps running, with a copy of the bank as it was at the switch and its
// oversampler still warm, so that the output can glide from it to the new path (whose
// oversampler starts from silence, and whose latency differs) instead of jumping.
void MultiBandEQ::beginSwitchFade (const FilterBank& bank, int fromChoice) noexcept
{
    fadeBank = bank;
    fadeFromChoice = fromChoice;
    fadeRemaining = fadeLength;
}

void MultiBandEQ::runSwitchFade (FilterBank& bank, int choice, float* const* channels,
                                 float* const* dry, int numChannelsToProcess,
                                 int numSamples) noexcept
{
    int start = 0;
    float* current[maxChannels] {};
    float* old[maxChannels] {};
    float* currentDry[maxChannels] {};
    float* oldDry[maxChannels] {};
    const bool withDry = dry != nullptr;

    for (; start < numSamples && fadeRemaining > 0; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);

        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
        {
            current[ch] = channels[ch] + start;
            old[ch] = fadeInput[ch].data();
            std::copy (current[ch], current[ch] + length, old[ch]);

            if (withDry)
            {
                currentDry[ch] = dry[ch] + start;
                oldDry[ch] = fadeDry[ch].data();
                std::copy (currentDry[ch], currentDry[ch] + length, oldDry[ch]);
            }
        }

        // Both paths see the same drive scale; the banks share the saturation scratch.
        const auto scaleAtStart = scaleRamp;
        fadeBank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN();
        runPath (fadeBank, fadeFromChoice, old, withDry ? oldDry : nullptr, numChannelsToProcess,
                 length);
        scaleRamp = scaleAtStart;
        bank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN();
        runPath (bank, choice, current, withDry ? currentDry : nullptr, numChannelsToProcess,
                 length);

        const int faded = std::min (length, fadeRemaining);
        const float step = 1.0f / (float) (fadeLength + 1);
        const float first = (float) (fadeLength - fadeRemaining + 1) * step;

        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
        {
            crossfade (old[ch], current[ch], faded, first, step);
            if (withDry)
                crossfade (oldDry[ch], currentDry[ch], faded, first, step);
        }

        fadeRemaining -= faded;
    }

    if (start < numSamples)
    {
        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
        {
            current[ch] = channels[ch] + start;
            currentDry[ch] = withDry ? dry[ch] + start : nullptr;
        }

        runPath (bank, choice, current, withDry ? currentDry : nullptr, numChannelsToProcess,
                 numSamples - start);
    }
}

} // namespace Ovlo
