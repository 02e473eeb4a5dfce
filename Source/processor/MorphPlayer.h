#pragma once

#include "dsp/MultiBandEQ.h"
#include "modulation/ModulationEngine.h"
#include "presets/Preset.h"
#include "realtime/MayWait.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace Ovlo
{
/** Plays a preset on the EQ: turns the morph position, the Intensity / Sharpness / Drive scalers,
    the modulation offsets and the scale into band targets, and publishes the interpolated points
    for the page.

    Threads: the setters and updateEQFromMorph() may run on any thread. A caller that may wait for
    the player's locks says so; every other caller, the audio thread among them, only tries them
    and leaves the update for the start of the next block (applyPendingUpdate()). */
class MorphPlayer
{
public:
    MorphPlayer (MultiBandEQ& eqToPlay, const ModulationEngine& modulationToApply);

    /** Plays `preset` from the next update on; null keeps the EQ on its last states. The
        previous preset is freed here, never by a thread that reads it. Message thread. */
    void play (std::shared_ptr<const Preset> preset);

    /** Plays `preset` instead of the one given to play() while it is set (the working preset of
        the preset editor, as an immutable copy); null returns to the played preset. Like play(),
        the replaced copy is freed here. Message thread. */
    void playEditPreset (std::shared_ptr<const Preset> preset);

    /** While set, the modulation offsets do not reach the EQ: effectiveMorph() is the plain
        "morph" value and the scalers are not moved. */
    void setModulationSuspended (bool suspended) noexcept { modulationSuspended = suspended; }
    [[nodiscard]] bool isModulationSuspended() const noexcept { return modulationSuspended.load(); }

    void setMorph (float morph) noexcept { morphValue = morph; }
    void setGainScale (float scale) noexcept { gainScaleValue = scale; }
    void setQScale (float exponent) noexcept { qScaleValue = exponent; }
    /** Also reaches the EQ at once: the drive scale needs no morph update. */
    void setDriveScale (float scale) noexcept;
    void setScaleKey (int key) noexcept { scaleKeyValue = key; }
    void setScaleType (int type) noexcept { scaleTypeValue = type; }

    /** The last "morph" value. */
    [[nodiscard]] float getMorph() const noexcept { return morphValue.load(); }

    /** The morph position the EQ plays: the last "morph" value moved by 127 x the morph offset,
        limited to 0 to 127. */
    [[nodiscard]] float effectiveMorph() const noexcept;

    /** Recomputes the EQ for a morph position (0 to 127) from the playing preset, the scalers
        moved by the gain, Q and drive offsets, and the scale, and publishes the interpolated
        points. With `immediate` the EQ jumps, otherwise it glides over 50 ms. Does nothing while
        the playing preset is unusable. Never allocates; with MayWait::no it never waits and a
        busy lock leaves the update for the next block. */
    void updateEQFromMorph (float morph, bool immediate, MayWait mayWait);

    /** Audio thread, at the start of a block: runs an update that earlier found a lock busy. */
    void applyPendingUpdate();

    /** Copies the interpolated points if they changed since the last copy and the lock is free
        (message thread; never waits). */
    [[nodiscard]] bool takeInterpolatedStateIfChanged (juce::Array<EQPoint>& destination);

    /** The next takeInterpolatedStateIfChanged copies the points even if they did not change
        (for a page that has just opened). */
    void republishInterpolatedState() noexcept { interpolatedStateChanged = true; }

    /** The frequency, Q and filter type the last update gave a point, or nothing when that update
       played fewer points. Any thread; never waits. */
    [[nodiscard]] std::optional<BandValues> playedPoint (int point) const noexcept;

    /** Copies the interpolated points when the lock is free, changed or not, without taking the
        change from the page's feed; false when the lock was busy (message thread; never waits). */
    [[nodiscard]] bool tryCopyInterpolatedState (juce::Array<EQPoint>& destination);

private:
    MultiBandEQ& eq;
    const ModulationEngine& modulation;

    // Replaced only on the message thread under the lock; every reader holds the lock while it
    // reads, so a replaced preset is never read after it is freed.
    // Lock order: audioThreadPresetLock, then interpolatedStateLock.
    juce::SpinLock audioThreadPresetLock;
    std::shared_ptr<const Preset> audioThreadPreset;
    std::shared_ptr<const Preset> editPreset; // takes precedence over audioThreadPreset
    std::atomic<bool> modulationSuspended { false };
    std::atomic<bool> updatePending { false };

    juce::SpinLock interpolatedStateLock;
    juce::Array<EQPoint> interpolatedState;
    std::atomic<bool> interpolatedStateChanged { false };

    // What the last update played, point by point, for readers that must not wait (band solo).
    std::array<std::atomic<float>, MultiBandEQ::maxBands> playedFreq {}, playedQ {};
    std::array<std::atomic<dsp::FilterType>, MultiBandEQ::maxBands> playedType {};
    std::atomic<int> numPlayedPoints { 0 };

    std::atomic<float> morphValue { 0.0f };
    std::atomic<float> gainScaleValue { 1.0f }, qScaleValue { 0.0f }, driveScaleValue { 0.1f };
    std::atomic<int> scaleKeyValue { 0 }, scaleTypeValue { 0 };

    void swapIn (std::shared_ptr<const Preset>& slot, std::shared_ptr<const Preset> preset);
    [[nodiscard]] ModulationOffsets appliedOffsets() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (MorphPlayer)
};

} // namespace Ovlo
