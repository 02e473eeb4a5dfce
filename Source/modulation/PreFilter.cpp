#include "modulation/PreFilter.h"

#include <cmath>
#include <juce_core/juce_core.h>

namespace Ovlo
{
void PreFilter::setCoefficients (bool highPass, float cutoff, double sampleRate) noexcept
{
    constexpr float inverseQ = 1.4144272f;
    const auto k = std::tan (juce::MathConstants<float>::pi * cutoff / (float)sampleRate);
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
    if (!std::isfinite (s1) || !std::isfinite (s2))
        reset();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto y = b[0] * x + s1;
        s1 = b[1] * x - a[0] * y + s2;
        s2 = b[2] * x - a[1] * y;
        samples[i] = y;
    }
}

} // namespace Ovlo
