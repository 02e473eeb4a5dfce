/*
 * Keeps the played breakpoint list in the shape `evaluate` relies on: every point clamped, sorted
 * by time, the first at time 0 and the last at time 1. `setPoints`, `updatePoint` and
 * `removePoint` sort where needed and then restore the endpoints, while `addPoint` only sorts.
 * `tick` moves the play position, either from the host position or by `dt`, according to the loop
 * mode. It then stores the phase and the evaluated value in relaxed atomics for readers on other
 * threads.
 */
#include "modulation/Mseg.h"

#include "modulation/NoteLength.h"

#include <algorithm>
#include <juce_core/juce_core.h>

namespace Ovlo
{
namespace
{
// NaN or infinity becomes the fallback before clamping, because `jlimit` compares and every
// comparison with NaN is false, so NaN would pass straight through it.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// The curve type is kept as it is; `shapeSegment` treats any unknown type as linear.
MSEGPoint clampedPoint (const MSEGPoint& point) noexcept
{
    return { juce::jlimit (0.0f, 1.0f, finiteOr (point.time, 0.0f)),
             juce::jlimit (0.0f, 1.0f, finiteOr (point.value, 0.0f)), point.curveType,
             juce::jlimit (-1.0f, 1.0f, finiteOr (point.curveTension, 0.0f)) };
}
} // namespace

MSEGPoints defaultMSEGPoints() { return { { 0.0f, 0.0f, 0, 0.0f }, { 1.0f, 1.0f, 0, 0.0f } }; }

void MSEG::applyConfig (const MSEGConfig& config) noexcept
{
    durationMs = juce::jlimit (10.0f, 60000.0f, config.durationMs);
    syncedNoteValue = clampNoteIndex (config.syncedNoteValue);
    tempoSync = config.tempoSync;
    transportSync = config.transportSync;
    loopMode = config.loopMode;
    enabled = config.enabled;
    if (loopMode != 0)
        finished = false;
}

void MSEG::setPoints (const MSEGPoints& newPoints)
{
    if (newPoints.empty())
    {
        points = defaultMSEGPoints();
        return;
    }

    points.clear();
    // A list of 2000 points keeps its first 1024 in input order, before any sorting.
    const auto count = std::min (newPoints.size(), maxPoints);
    points.reserve (count);
    for (size_t i = 0; i < count; ++i)
        points.push_back (clampedPoint (newPoints[i]));
    // Sorting has to come first, because `ensureEndpoints` moves whichever points are then at the
    // front and back.
    sortPointsByTime();
    ensureEndpoints();
}

void MSEG::ensureEndpoints()
{
    if (points.empty())
    {
        points = defaultMSEGPoints();
        return;
    }
    // Every time is already clamped to 0..1, so pulling the first to 0 or the last to 1 keeps the
    // list sorted.
    points.front().time = 0.0f;
    if (points.size() >= 2)
        points.back().time = 1.0f;
}

bool MSEG::addPoint (const MSEGPoint& point)
{
    // The limit counts the whole current list, so a list set to more than 64 points refuses every
    // add.
    if (points.size() >= maxAddedPoints)
        return false;
    points.push_back (clampedPoint (point));
    sortPointsByTime();
    return true;
}

bool MSEG::removePoint (int index)
{
    // At least two points must stay so that one segment remains to evaluate.
    if (index < 0 || (size_t) index >= points.size() || points.size() < 3)
        return false;
    points.erase (points.begin() + index);
    ensureEndpoints();
    return true;
}

bool MSEG::updatePoint (int index, const MSEGPoint& point)
{
    if (index < 0 || (size_t) index >= points.size())
        return false;
    points[(size_t) index] = clampedPoint (point);
    sortPointsByTime();
    ensureEndpoints();
    return true;
}

void MSEG::sortPointsByTime()
{
    // A stable sort keeps points with equal times in their current order, so a vertical jump keeps
    // its listed direction.
    std::stable_sort (points.begin(), points.end(),
                      [] (const MSEGPoint& a, const MSEGPoint& b) { return a.time < b.time; });
}

int MSEG::segmentAt (float u) const noexcept
{
    // `last` is the index of the final segment; any `u` not inside an earlier segment, including
    // 1.0, falls to it.
    const auto last = (int) points.size() - 2;
    for (int i = 0; i < last; ++i)
        if (points[(size_t) i].time <= u && u < points[(size_t) i + 1].time)
            return i;
    return last;
}

int MSEG::currentSegment() const noexcept
{
    if (points.empty())
        return -1;
    if (points.size() == 1)
        return 0;
    return segmentAt (phase.load());
}

float MSEG::shapeSegment (int curveType, float tension, float t) noexcept
{
    switch (curveType)
    {
        case 1:
            // The exponent runs from 0 to 4 over tension -1..1; tension 0 at t = 0.5 gives 0.25.
            return std::pow (t, 2.0f + 2.0f * tension);
        case 2:
            // This mirrors the ease-in; tension 0 at t = 0.5 gives 0.75.
            return 1.0f - std::pow (1.0f - t, 2.0f - 2.0f * tension);
        case 3:
        {
            // Steepness runs from 2 to 6 whatever the sign of the tension; dividing by tanh(m)
            // makes t = 0 map to 0 and t = 1 map to 1.
            const auto m = 2.0f + 4.0f * std::abs (tension);
            return 0.5f + 0.5f * std::tanh (m * (2.0f * t - 1.0f)) / std::tanh (m);
        }
        case 4:
            return 0.0f;
        default:
            return t;
    }
}

float MSEG::evaluate (float u) const noexcept
{
    if (points.empty())
        return 0.5f;
    if (points.size() == 1)
        return points.front().value;

    u = juce::jlimit (0.0f, 1.0f, u);
    const auto i = (size_t) segmentAt (u);
    const auto& a = points[i];
    const auto& b = points[i + 1];
    const auto span = b.time - a.time;
    // Points sharing a time would make the division below divide by zero.
    if (span <= 0.0f)
        return a.value;

    const auto t = (u - a.time) / span;
    // For example, a = (0.2, 0.1), b = (0.6, 0.5) and u = 0.4 give t = 0.5, and a linear curve
    // returns 0.3.
    return a.value + shapeSegment (a.curveType, a.curveTension, t) * (b.value - a.value);
}

void MSEG::tick (const TickInputs& inputs) noexcept
{
    if (! enabled)
    {
        value = 0.0f;
        return;
    }
    if (finished && loopMode == 0)
    {
        value = evaluate (1.0f);
        return;
    }

    const auto beats = noteLengthFor (syncedNoteValue);
    // Index 5 is 4 beats, which at 120 bpm makes a 2 s cycle.
    auto cycleSeconds = tempoSync ? beats * 60.0 / inputs.bpm : durationMs / 1000.0;
    // This catches zero, negative and NaN cycle lengths.
    if (! (cycleSeconds > 0.0))
        cycleSeconds = 1.0;

    auto position = phase.load();
    if (inputs.followsTransport (transportSync))
    {
        // With ppq 10 and 4 beats, u = 2.5, so the position is 0.5.
        const auto u = tempoSync ? (double) ((float) inputs.ppq / (float) beats)
                                 : inputs.seconds() / cycleSeconds;
        position = (float) (u - std::trunc (u));
        if (loopMode == 2)
        {
            // The cycle is folded so that it runs forward and then back: a position of 0.75 gives
            // w = 1.5, which plays at 0.5.
            const auto w = 2.0f * position;
            position = w <= 1.0f ? w : 2.0f - w;
        }
    }
    else
    {
        const auto step = (float) (inputs.dt / cycleSeconds);
        if (loopMode == 2)
        {
            // `pingPongReverse` carries the direction between ticks; the position stops exactly at
            // each end before turning.
            if (! pingPongReverse)
            {
                position += step;
                if (position >= 1.0f)
                {
                    position = 1.0f;
                    pingPongReverse = true;
                }
            }
            else
            {
                position -= step;
                if (position <= 0.0f)
                {
                    position = 0.0f;
                    pingPongReverse = false;
                }
            }
        }
        else if (loopMode == 0)
        {
            position += step;
            if (position >= 1.0f)
            {
                position = 1.0f;
                // `finished` makes the next ticks hold the end value until the loop mode changes.
                finished = true;
            }
        }
        else
        {
            position += step;
            // A step that overshoots by several cycles still wraps into range: 2.3 becomes 0.3.
            if (position >= 1.0f)
                position -= std::floor (position);
        }
    }

    phase = position;
    value = evaluate (position);
}

} // namespace Ovlo
