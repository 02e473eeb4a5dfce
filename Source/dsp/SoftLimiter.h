#pragma once

namespace Ovlo
{
/** Soft limiter with a tanh knee above `threshold`: the output approaches 1.0 and never exceeds
    it. */
struct SoftLimiter
{
    static constexpr float threshold = 0.966f;
    static constexpr float knee = 1.0f - threshold;

    /** Limits the first `numChannels` channels in place and returns the block's peak |x| measured
        before limiting (0 for an empty block). */
    static float process (float* const* channels, int numChannels, int numSamples) noexcept;
};

} // namespace Ovlo
