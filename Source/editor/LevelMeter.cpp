/*
 * Turns LevelTap readings into the levels the meter shows. Each update lets the previous peak fall
 * by the time elapsed since the last call and moves the hold and clip deadlines. It also stores
 * the reading in a 64-slot ring, from which the window RMS is recomputed.
 */
#include "editor/LevelMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Ovlo
{
float LevelMeter::toDecibels (double linear) noexcept
{
    return (float) juce::Decibels::gainToDecibels (linear, (double) floorDb); // NaN gives the floor
}

void LevelMeter::update (const LevelTap::Reading& reading, double nowSeconds) noexcept
{
    // On the first update, or if the clock ran backwards, nothing has elapsed, so the peak does
    // not fall.
    const auto elapsed = lastUpdate < 0.0 ? 0.0 : juce::jmax (0.0, nowSeconds - lastUpdate);
    lastUpdate = nowSeconds;

    const auto readingPeakDb = toDecibels ((double) reading.peak);
    // For example, a -6 dB peak one 33 ms tick later has fallen to about -6.66 dB, unless the new
    // reading is higher.
    const auto fallen = (float) ((double) levels.peakDb - peakFallDbPerSecond * elapsed);
    levels.peakDb = juce::jmax (readingPeakDb, fallen, floorDb);

    // With >=, an equal peak also restarts the hold timer.
    if (readingPeakDb >= levels.holdDb)
    {
        levels.holdDb = readingPeakDb;
        holdSince = nowSeconds;
    }
    else if (nowSeconds - holdSince >= holdSeconds)
    {
        // After 1.5 s without a new high, the hold drops to the current falling peak rather than
        // to the floor.
        levels.holdDb = levels.peakDb;
        holdSince = nowSeconds;
    }

    // A linear 1.0 is 0 dBFS; each such sample moves the lamp's end 3 s later.
    if (reading.peak >= 1.0f)
        clipUntil = nowSeconds + clipLampSeconds;
    levels.clipped = nowSeconds < clipUntil;

    slices[nextSlice] = { nowSeconds, reading.sumOfSquares, reading.samples };
    nextSlice = (nextSlice + 1) % slices.size();
    levels.rmsDb = windowRmsDb (nowSeconds);
}

float LevelMeter::windowRmsDb (double nowSeconds) const noexcept
{
    double sum = 0.0;
    juce::int64 count = 0;

    for (const auto& slice : slices)
    {
        // Unused slots, stamped -1e9, never fall inside the window, and neither do slots stamped
        // later than now.
        if (slice.time > nowSeconds - rmsWindowSeconds && slice.time <= nowSeconds)
        {
            sum += slice.sumOfSquares;
            count += slice.samples;
        }
    }

    return count > 0 ? toDecibels (std::sqrt (juce::jmax (0.0, sum) / (double) count)) : floorDb;
}

juce::var LevelMeter::toVar() const
{
    const auto hundredths = [] (float db) { return std::round ((double) db * 100.0) / 100.0; };

    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("peak", hundredths (levels.peakDb));
    object->setProperty ("hold", hundredths (levels.holdDb));
    object->setProperty ("rms", hundredths (levels.rmsDb));
    object->setProperty ("clip", levels.clipped);
    return juce::var (object.get());
}

} // namespace Ovlo
