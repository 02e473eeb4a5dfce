#pragma once

namespace Ovlo
{
/** Second-order high-pass or low-pass (Q 0.707, bilinear transform) for the envelope follower's
    detector. Coefficients are computed in place, so retuning never allocates. */
class PreFilter
{
public:
    /** Retunes for a cutoff already limited to 20 Hz .. 0.49 x sample rate. */
    void setCoefficients (bool highPass, float cutoff, double sampleRate) noexcept;

    /** Filters in place; a history that has gone non-finite is cleared first. */
    void process (float* samples, int numSamples) noexcept;

    void reset() noexcept { s1 = s2 = 0.0f; }

    [[nodiscard]] float b0() const noexcept { return b[0]; }
    [[nodiscard]] float b1() const noexcept { return b[1]; }
    [[nodiscard]] float b2() const noexcept { return b[2]; }
    [[nodiscard]] float a1() const noexcept { return a[0]; }
    [[nodiscard]] float a2() const noexcept { return a[1]; }

private:
    float b[3] { 1.0f, 0.0f, 0.0f };
    float a[2] { 0.0f, 0.0f };
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace Ovlo
