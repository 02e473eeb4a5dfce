#pragma once

#include <optional>

namespace Ovlo
{
/** Counts rendered audio and says when the control-rate modulators are due: on the first block
    that completes 1/30 s since the previous tick, with the time actually elapsed. */
class ControlRateClock
{
public:
    static constexpr double interval = 1.0 / 30.0;

    /** Adds a block; answers the tick's elapsed seconds when one is due. */
    [[nodiscard]] std::optional<float> advance (int numSamples, double sampleRate) noexcept
    {
        if (sampleRate > 0.0 && numSamples > 0)
            elapsed += numSamples / sampleRate;
        if (elapsed < interval)
            return std::nullopt;
        const auto dt = (float) elapsed;
        elapsed = 0.0;
        return dt;
    }

    [[nodiscard]] double pendingSeconds() const noexcept { return elapsed; }

private:
    double elapsed = 0.0;
};

} // namespace Ovlo
