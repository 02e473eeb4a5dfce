/*
 * Measures the peak magnitude across all given channels and, only when that peak passes the
 * threshold, bends each sample above it onto a tanh knee; the peak is returned from the
 * measurement taken before any change.
 */
#include "dsp/SoftLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace Ovlo
{
float SoftLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], numSamples);
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    }

    // At or below the threshold the samples are left untouched.
    if (peak <= threshold)
        return peak;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (data[i]);
            // Example: |x| = 1.5 gives 0.966 + 0.034 tanh (0.534 / 0.034), about 1.0 in float, and
            // copysign restores the sign.
            if (magnitude > threshold)
                data[i] = std::copysign (
                    threshold + knee * std::tanh ((magnitude - threshold) / knee), data[i]);
        }
    }
    return peak;
}

} // namespace Ovlo
