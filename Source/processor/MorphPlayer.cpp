/*
 * Holds the preset to play and turns it into EQ band targets. A preset is swapped in under
 * audioThreadPresetLock, and an update reads it under that same lock. The update writes the
 * interpolated points for the page under interpolatedStateLock, and copies frequency, Q and type
 * into per-point atomics for readers that cannot wait. Only after both locks are released does it
 * hand the bands to the EQ. An update that finds a lock busy sets updatePending, and
 * applyPendingUpdate reruns it at the next block.
 */
#include "processor/MorphPlayer.h"

#include "dsp/HeldSpinLock.h"
#include "processor/MorphInterpolation.h"

#include <cmath>
#include <utility>

namespace Ovlo
{
MorphPlayer::MorphPlayer (MultiBandEQ& eqToPlay, const ModulationEngine& modulationToApply)
    : eq (eqToPlay)
    , modulation (modulationToApply)
{
}

void MorphPlayer::play (std::shared_ptr<const Preset> preset)
{
    if (preset == nullptr)
        return; // the EQ keeps playing its last states

    // A null preset never reaches swapIn, so the audio thread keeps the last one; playEditPreset
    // does pass null through, which empties the edit slot.
    swapIn (audioThreadPreset, std::move (preset));
}

void MorphPlayer::playEditPreset (std::shared_ptr<const Preset> preset)
{
    swapIn (editPreset, std::move (preset));
}

void MorphPlayer::swapIn (std::shared_ptr<const Preset>& slot, std::shared_ptr<const Preset> preset)
{
    // Room for every interpolatedState point, reserved here so that publishing never allocates.
    if (preset != nullptr)
    {
        const juce::SpinLock::ScopedLockType lock (interpolatedStateLock);
        // Capacity only grows here, so an update holding this lock can add numPoints entries
        // without allocating.
        interpolatedState.ensureStorageAllocated (preset->numPoints);
    }

    std::shared_ptr<const Preset> previous;
    {
        const juce::SpinLock::ScopedLockType lock (audioThreadPresetLock);
        previous = std::exchange (slot, std::move (preset));
    }
    previous.reset(); // freed here, after the swap, never by a reader
}

void MorphPlayer::setDriveScale (float scale) noexcept
{
    driveScaleValue = scale;
    eq.setDriveScale (scale);
}

ModulationOffsets MorphPlayer::appliedOffsets() const noexcept
{
    return modulationSuspended ? ModulationOffsets {} : modulation.getOffsets();
}

float MorphPlayer::effectiveMorph() const noexcept
{
    return juce::jlimit (0.0f, 127.0f, morphValue.load() + 127.0f * appliedOffsets().morph);
}

void MorphPlayer::applyPendingUpdate()
{
    if (updatePending.exchange (false))
        updateEQFromMorph (effectiveMorph(), false, MayWait::no);
}

void MorphPlayer::updateEQFromMorph (float morph, bool immediate, MayWait mayWait)
{
    // Read before any lock is taken; while modulation is suspended these are all zero.
    const auto offsets = appliedOffsets();
    std::array<BandValues, MultiBandEQ::maxBands> bands;
    auto numPlayed = 0;
    {
        const HeldSpinLock presetHeld (audioThreadPresetLock, mayWait == MayWait::yes);
        if (! presetHeld.isHeld())
        {
            // The EQ keeps its previous targets until applyPendingUpdate repeats the whole update
            // with the effective morph.
            updatePending = true;
            return;
        }

        const auto* preset = editPreset != nullptr ? editPreset.get() : audioThreadPreset.get();
        if (preset == nullptr || ! preset->isUsable())
            return;

        const auto position = morphPosition (morph, preset->states.size());
        const auto key = scaleKeyValue.load();
        const auto scale = scaleTypeValue.load();
        const auto gainScale =
            juce::jlimit (0.0f, 3.0f, gainScaleValue.load() + 3.0f * offsets.gain);
        // Example: Sharpness 0 with a Q offset of 0.25 gives exponent 1.5 and a Q factor of about
        // 2.83. Intensity 1 with a gain offset of 0.5 gives 2.5.
        const auto qExponent = juce::jlimit (-3.0f, 3.0f, qScaleValue.load() + 6.0f * offsets.q);
        const MorphScalers scalers { gainScale, std::pow (2.0f, qExponent) };
        // Points past maxBands are still interpolated and published for the page, but never sent
        // to the EQ.
        numPlayed = juce::jmin (preset->numPoints, MultiBandEQ::maxBands);

        // Taken while the preset lock is held, in the documented order; swapIn takes the two one
        // after the other and never nests them.
        const HeldSpinLock publishedHeld (interpolatedStateLock, mayWait == MayWait::yes);
        if (publishedHeld.isHeld())
            interpolatedState.clearQuick();
        else
            updatePending = true; // the page is copying the points: publish them next block

        for (int point = 0; point < preset->numPoints; ++point)
        {
            const auto band = interpolatePoint (*preset, point, position, key, scale, scalers);
            if (point < numPlayed)
                bands[(size_t) point] = band;
            if (publishedHeld.isHeld()) // within the capacity reserved by play()
                interpolatedState.add (
                    { band.freq, band.q, band.gain, band.drive, band.satTypeFrom });
        }
        if (publishedHeld.isHeld())
            interpolatedStateChanged = true;
    }

    for (int point = 0; point < numPlayed; ++point)
    {
        playedFreq[(size_t) point].store (bands[(size_t) point].freq, std::memory_order_relaxed);
        playedQ[(size_t) point].store (bands[(size_t) point].q, std::memory_order_relaxed);
        playedType[(size_t) point].store (bands[(size_t) point].filterType,
                                          std::memory_order_relaxed);
    }
    // Stored after the per-point values, because playedPoint reads this count first.
    numPlayedPoints = numPlayed;

    const auto driveScale =
        juce::jlimit (0.0f, 3.0f, driveScaleValue.load() + 3.0f * offsets.drive);
    // Called after both locks are released, so the EQ's own work never holds up play() or the
    // page.
    eq.updateBands (bands.data(), numPlayed, numPlayed, driveScale, immediate);
}

std::optional<BandValues> MorphPlayer::playedPoint (int point) const noexcept
{
    if (! juce::isPositiveAndBelow (point, numPlayedPoints.load()))
        return std::nullopt;

    BandValues values;
    values.freq = playedFreq[(size_t) point].load (std::memory_order_relaxed);
    values.q = playedQ[(size_t) point].load (std::memory_order_relaxed);
    values.filterType = playedType[(size_t) point].load (std::memory_order_relaxed);
    return values;
}

bool MorphPlayer::takeInterpolatedStateIfChanged (juce::Array<EQPoint>& destination)
{
    if (! interpolatedStateChanged.load())
        return false;

    const juce::SpinLock::ScopedTryLockType lock (interpolatedStateLock);
    if (! lock.isLocked())
        return false;

    // The flag is cleared under the lock, before the copy. When the lock is busy the flag stays
    // set, so the next call tries again.
    interpolatedStateChanged = false;
    destination = interpolatedState;
    return true;
}

bool MorphPlayer::tryCopyInterpolatedState (juce::Array<EQPoint>& destination)
{
    const juce::SpinLock::ScopedTryLockType lock (interpolatedStateLock);
    if (! lock.isLocked())
        return false;

    destination = interpolatedState;
    return true;
}

} // namespace Ovlo
