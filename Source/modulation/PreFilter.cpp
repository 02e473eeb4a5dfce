#include "modulation/PreFilter.h"

#include <cmath>
#include <juce_core/juce_core.h>

namespace Ovlo
{
void PreFilter::setCoefficients (bool highPass, float cutoff, double sampleRate) noexcept
{
    constexpr float inverseQ = 1.4144272f;
    const auto k = std::tan (juce::MathConstants<float>::pi * cutoff / (float) sampleRate);
    const auto n = highPass ? k : 1.0f / k;
    const auto c1 = 1.0f / (1.0f + inverseQ * n + n * n);
    b[0] = c1;
    b[1] = highPass ? -2.0f * c1 : 2.0f * c1;
    b[2] = c1;
    a[0] = highPass ? 2.0f * c1 * (n * n - 1.0f) : 2.0f * c1 * (1.0f - n * n);
    a[1] = c1 * (1.0f - inverseQ * n + n * n);
}

void PreFilter::process (float* samples, int numSamples) noexcept
{
    if (! std::isfinite (s1) || ! std::isfinite (s2))
        reset();

    // The history is advanced from the previous state directly (b1 - a1 b0, b2 - a2 b0), which
    // keeps one multiply and one add on the sample-to-sample path; locals keep it in registers.
    const auto b0 = b[0], a1 = a[0], a2 = a[1];
    const auto c1 = b[1] - a1 * b0, c2 = b[2] - a2 * b0;
    auto z1 = s1, z2 = s2;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto y = b0 * x + z1;
        const auto next1 = (c1 * x + z2) - a1 * z1;
        z2 = c2 * x - a2 * z1;
        z1 = next1;
        samples[i] = y;
    }
    s1 = z1;
    s2 = z2;
}

} // namespace Ovlo
