#include "dsp/MultiBandEQ.h"

#include <algorithm>
#include <limits>

namespace Ovlo
{
void MultiBandEQ::runPath (FilterBank& bank, int choice, float* const* channels,
                           int numChannelsToProcess, int numSamples) noexcept
{
    if (choice == 0)
    {
        processPlain (bank, channels[0], numChannelsToProcess > 1 ? channels[1] : nullptr,
                      numSamples);
        return;
    }

    for (int start = 0; start < numSamples; start += maxBlockSize)
        processOversampled (bank, oversamplers[(size_t) choice - 1], channels, numChannelsToProcess,
                            start, std::min (maxBlockSize, numSamples - start));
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
                                 int numChannelsToProcess, int numSamples) noexcept
{
    int start = 0;
    float* current[maxChannels] {};
    float* old[maxChannels] {};

    for (; start < numSamples && fadeRemaining > 0; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);

        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
        {
            current[ch] = channels[ch] + start;
            old[ch] = fadeInput[ch].data();
            std::copy (current[ch], current[ch] + length, old[ch]);
        }

        // Both paths see the same drive scale; the banks share the saturation scratch.
        const auto scaleAtStart = scaleRamp;
        fadeBank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN();
        runPath (fadeBank, fadeFromChoice, old, numChannelsToProcess, length);
        scaleRamp = scaleAtStart;
        bank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN();
        runPath (bank, choice, current, numChannelsToProcess, length);

        const int faded = std::min (length, fadeRemaining);
        const float step = 1.0f / (float) (fadeLength + 1);
        const float first = (float) (fadeLength - fadeRemaining + 1) * step;

        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
            for (int i = 0; i < faded; ++i)
                current[ch][i] =
                    old[ch][i] + (first + (float) i * step) * (current[ch][i] - old[ch][i]);

        fadeRemaining -= faded;
    }

    if (start < numSamples)
    {
        for (size_t ch = 0; ch < (size_t) numChannelsToProcess; ++ch)
            current[ch] = channels[ch] + start;

        runPath (bank, choice, current, numChannelsToProcess, numSamples - start);
    }
}

} // namespace Ovlo
