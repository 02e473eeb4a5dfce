#pragma once

#include "modulation/ModulatorTarget.h"
#include "modulation/RelaxedAtomic.h"
#include "modulation/TickInputs.h"

#include <vector>

namespace Ovlo
{
/** One breakpoint; its curve type and tension shape the segment that starts at it. */
struct MSEGPoint
{
    float time = 0.0f; ///< position in the envelope, 0..1
    float value = 0.0f;
    int curveType = 0; ///< 0 linear, 1 power ease-in, 2 power ease-out, 3 S-curve, 4 hold
    float curveTension = 0.0f;

    bool operator== (const MSEGPoint& other) const
    {
        return time == other.time && value == other.value && curveType == other.curveType
               && curveTension == other.curveTension;
    }
};

using MSEGPoints = std::vector<MSEGPoint>;

/** The ramp (0, 0) to (1, 1) that stands in for an empty point list. */
[[nodiscard]] MSEGPoints defaultMSEGPoints();

/** MSEG configuration as received; `points` is what the page reads back and what is saved. */
struct MSEGConfig
{
    int id = 0;
    MSEGPoints points = defaultMSEGPoints();
    float durationMs = 1000.0f;
    int syncedNoteValue = 5;
    bool tempoSync = true;
    bool transportSync = true;
    int loopMode = 1; ///< 0 one-shot, 1 loop, 2 ping-pong; anything else loops
    bool enabled = true;
    ModulatorTargets targets;
};

/** A running multi-segment envelope: the played point list (sorted, from time 0 to time 1,
    times and values within 0..1, tensions within -1..1), clamped settings and the play position. */
struct MSEG
{
    /** Most points a list may hold; longer lists keep their first ones. Adding points one at a
        time stops at `maxAddedPoints`. */
    static constexpr size_t maxPoints = 1024;
    static constexpr size_t maxAddedPoints = 64;

    MSEGPoints points = defaultMSEGPoints();
    float durationMs = 1000.0f; ///< 10..60000
    int syncedNoteValue = 5;    ///< 0..7
    bool tempoSync = true;
    bool transportSync = true;
    int loopMode = 1;
    bool enabled = true;
    RelaxedAtomic<float> phase { 0.0f };
    RelaxedAtomic<float> value { 0.0f };
    bool pingPongReverse = false;
    bool finished = false;

    /** Takes the clamped settings of `config` (not its points); the position stays, and a finished
        one-shot starts again when the loop mode is no longer 0. */
    void applyConfig (const MSEGConfig& config) noexcept;

    /** Replaces the played list: the ramp for an empty list, otherwise a sorted copy with its
        outer points moved to time 0 and 1. */
    void setPoints (const MSEGPoints& newPoints);

    /** Moves the first point to time 0 and (with two or more points) the last to time 1; an empty
        list becomes the ramp. */
    void ensureEndpoints();

    /** Appends a clamped point and sorts, while the list holds fewer than 64 points; false when
        refused. The endpoints are left as they are. */
    bool addPoint (const MSEGPoint& point);

    /** Erases a point when the list holds three or more, then restores the endpoints; false when
        refused. */
    bool removePoint (int index);

    /** Replaces a point with the clamped values, sorts and restores the endpoints; false when the
        index is outside the list. */
    bool updatePoint (int index, const MSEGPoint& point);

    /** Segment holding the stored phase: -1 for an empty list, 0 for a single point. */
    [[nodiscard]] int currentSegment() const noexcept;

    /** Envelope value at position u (clamped to 0..1). */
    [[nodiscard]] float evaluate (float u) const noexcept;

    /** Shaped position within a segment for a curve type and tension. */
    [[nodiscard]] static float shapeSegment (int curveType, float tension, float t) noexcept;

    void tick (const TickInputs& inputs) noexcept;

private:
    [[nodiscard]] int segmentAt (float u) const noexcept;
    void sortPointsByTime();
};

} // namespace Ovlo
