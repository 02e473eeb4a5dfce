#pragma once

#include "dsp/LevelTap.h"

#include <array>

namespace Ovlo
{
/** One level meter as the page shows it, in dBFS: the peak (instant rise, falling at 20 dB/s),
    the peak hold (the highest peak for 1.5 s), the RMS over the last 300 ms and a clip lamp that
    stays lit for 3 s after a sample reached full scale. It is fed the readings of a LevelTap,
    away from the audio thread (the editor's feed, once per tick). */
class LevelMeter
{
public:
    static constexpr float floorDb = -90.0f;
    static constexpr double peakFallDbPerSecond = 20.0;
    static constexpr double holdSeconds = 1.5;
    static constexpr double rmsWindowSeconds = 0.3;
    static constexpr double clipLampSeconds = 3.0;

    struct Levels
    {
        float peakDb = floorDb, holdDb = floorDb, rmsDb = floorDb;
        bool clipped = false;
    };

    /** Takes in what the audio thread collected since the previous update, at `nowSeconds` on a
        steady clock. */
    void update (const LevelTap::Reading& reading, double nowSeconds) noexcept;

    [[nodiscard]] const Levels& getLevels() const noexcept { return levels; }

    /** {"peak", "hold", "rms"} in dBFS to a hundredth, and "clip", for the page. */
    [[nodiscard]] juce::var toVar() const;

    /** 20 log10 of a linear level, never below floorDb; NaN reads floorDb. */
    [[nodiscard]] static float toDecibels (double linear) noexcept;

private:
    struct Slice
    {
        double time = -1.0e9;
        double sumOfSquares = 0.0;
        juce::int64 samples = 0;
    };

    [[nodiscard]] float windowRmsDb (double nowSeconds) const noexcept;

    std::array<Slice, 64> slices {}; // more than a 300 ms window of 33 ms ticks ever needs
    size_t nextSlice = 0;
    double lastUpdate = -1.0, holdSince = 0.0, clipUntil = -1.0e9;
    Levels levels;
};

} // namespace Ovlo
