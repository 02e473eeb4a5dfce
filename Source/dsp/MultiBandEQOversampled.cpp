/*
 * Runs the EQ bank over a buffer either at the base rate or through one of the half-band
 * oversamplers. runPath chooses the path: choice 0 filters in place with processPlain, and choice
 * n runs processOversampled with oversamplers[n - 1] on pieces of at most maxBlockSize samples.
 * processOversampled upsamples the channels (and the dry copy, when given), saturates at the high
 * rate, downsamples back into the channels, then runs the filters at the base rate.
 */
#include "dsp/MultiBandEQ.h"

#include <algorithm>
#include <limits>

namespace Ovlo
{
void MultiBandEQ::runPath (FilterBank& bank, int choice, float* const* channels, float* const* dry,
                           int numChannelsToProcess, int numSamples) noexcept
{
    // Choice 0 is the base-rate path; the second channel pointer is null for a single channel.
    if (choice == 0)
    {
        processPlain (bank, channels[0], numChannelsToProcess > 1 ? channels[1] : nullptr,
                      numSamples);
        return;
    }

    // For example, with a maxBlockSize of 512, 1000 samples run as 512 then 488.
    for (int start = 0; start < numSamples; start += maxBlockSize)
        processOversampled (bank, oversamplers[(size_t) choice - 1], channels, dry,
                            numChannelsToProcess, start,
                            std::min (maxBlockSize, numSamples - start));
}

// All saturation runs at the high rate before all filters run at the base rate. While ramps move,
// the saturation pass advances the drive and blend ramps sub-block by sub-block and the filter
// pass advances frequency, Q and gain over the same sub-blocks, so each filter sub-block uses the
// coefficients of its own moment.
void MultiBandEQ::processOversampled (FilterBank& bank, HalfBandOversampler& oversampler,
                                      float* const* channels, float* const* dry,
                                      int numChannelsToProcess, int startSample,
                                      int numSamples) noexcept
{
    float* ch0 = channels[0] + startSample;
    float* ch1 = numChannelsToProcess > 1 ? channels[1] + startSample : nullptr;
    float* const base[maxChannels] = { ch0, ch1 };
    // The dry pointers take the same offset; the second stays null when there is no second
    // channel, even if a dry buffer exists.
    float* const dryBase[maxChannels] = { dry != nullptr ? dry[0] + startSample : nullptr,
                                          dry != nullptr && ch1 != nullptr ? dry[1] + startSample
                                                                           : nullptr };
    float* const* dryPass = dry != nullptr ? dryBase : nullptr;
    oversampler.processUp (base, numChannelsToProcess, numSamples, dryPass);
    const int factor = oversampler.getFactor();
    // Decided once, before any ramp advances here, so the saturation and filter passes take the
    // same branch.
    const bool moving = isMoving (bank) || scaleRamp.isSmoothing();
    float* upChannels[maxChannels] = { oversampler.getUpsampled (0),
                                       ch1 != nullptr ? oversampler.getUpsampled (1) : nullptr };

    if (! moving)
    {
        // Saturation covers all numSamples x factor high-rate samples, and only when settle
        // returns true.
        if (settle (bank, scaleRamp.getCurrentValue()))
            kernels.saturate (upChannels, numChannelsToProcess, 0, numSamples * factor,
                              drives.data(), numBands);
    }
    else
    {
        bank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN(); // the scratch is rewritten

        for (int start = 0; start < numSamples; start += subBlockLength)
        {
            const int length = std::min (subBlockLength, numSamples - start);

            for (int i = 0; i < numBands; ++i)
            {
                bank.bands[(size_t) i].drive.skip (length);
                bank.bands[(size_t) i].blend.skip (length);
                bank.bands[(size_t) i].driveOn.skip (length);
            }

            // Base-rate offsets scale by factor: with factor 4, a sub-block at 64 of length 64
            // saturates high-rate samples 256 to 511.
            if (updateDriveParams (bank, advanceScale (length)))
                kernels.saturate (upChannels, numChannelsToProcess, start * factor, length * factor,
                                  drives.data(), numBands);
        }
    }

    // Must come before the filters, which run on the downsampled channels.
    oversampler.processDown (base, numChannelsToProcess, numSamples, dryPass);

    if (! moving)
    {
        kernels.runBands (bank.filters, nullptr, numBands, ch0, ch1, numSamples);
        return;
    }

    for (int start = 0; start < numSamples; start += subBlockLength)
    {
        const int length = std::min (subBlockLength, numSamples - start);

        // Ramps advance first, so refreshCoefficients designs from the values at the end of this
        // sub-block's advance.
        skipRamps (bank, length, false);
        refreshCoefficients (bank);

        runSubBlock (bank, ch0, ch1, start, start + length, false);
    }
}

} // namespace Ovlo
