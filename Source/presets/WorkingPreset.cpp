/*
 * Keeps the preset editor's own copy of a preset and applies checked edits to it. The index-taking
 * edit methods refuse (false or -1) while nothing is open or an index is out of range; create and
 * open set the open flag and clear drops it. Adding or removing a point touches every state at
 * once, so all states keep one length. Per-point types and switches live in side lists that may be
 * shorter than numPoints and are padded only when a value is set. toJson and toVar share one
 * serializer that differs only in the wrapper and the category path.
 */
#include "presets/WorkingPreset.h"

#include "presets/PointSettings.h"

#include <cmath>

namespace Ovlo
{
void WorkingPreset::create (const juce::String& name, int numPoints)
{
    jassert (numPoints >= minPoints && numPoints <= maxPoints);

    juce::Array<EQPoint> state;
    for (int j = 0; j < numPoints; ++j)
    {
        EQPoint point;
        // Frequencies grow geometrically from 50 Hz (j = 0) to 50 * 240 = 12000 Hz (last point).
        // With 4 points the step is 240^(1/3) ≈ 6.21, giving about 50, 311, 1931 and 12000 Hz. The
        // assertion asks for at least 2 points, so the divisor numPoints - 1 is at least 1.
        point.freq = 50.0f * std::pow (240.0f, (float) j / (float) (numPoints - 1));
        state.add (point);
    }

    working.name = name;
    working.categoryPath = { "User" };
    working.numPoints = numPoints;
    working.states = { state, state };
    // Clearing drops types and switches left from an earlier preset, which would otherwise be read
    // by index for the new points.
    working.pointTypes.clear();
    working.pointEnabled.clear();
    isOpenFlag = true;
    previousName = name;
}

void WorkingPreset::open (const Preset& source)
{
    // The copy brings along the source's types, switches and modulation; previousName keeps the
    // name without the suffix.
    working = source;
    isOpenFlag = true;
    previousName = source.name;

    // The guard keeps the suffix single, so reopening "Warm (edited)" leaves it as is rather than
    // adding a second " (edited)".
    if (! working.name.endsWith (" (edited)"))
        working.name << " (edited)";

    working.categoryPath = { "User" };
}

void WorkingPreset::clear()
{
    // A default Preset also drops the modulation, which create leaves in place.
    working = Preset();
    previousName.clear();
    isOpenFlag = false;
}

bool WorkingPreset::updatePoint (int stateIndex, int pointIndex, const EQPoint& point)
{
    if (! isOpenFlag || ! juce::isPositiveAndBelow (stateIndex, working.states.size()))
        return false;

    auto& state = working.states.getReference (stateIndex);
    if (! juce::isPositiveAndBelow (pointIndex, state.size()))
        return false;

    state.set (pointIndex, playablePoint (point));
    return true;
}

bool WorkingPreset::setPointType (int pointIndex, dsp::FilterType type)
{
    if (! isOpenFlag || ! juce::isPositiveAndBelow (pointIndex, working.numPoints))
        return false;

    // juce::Array::set appends when the index lies past the end. Padding with bells makes the type
    // land at pointIndex: with 5 points and an empty list, setting point 3 would otherwise land at
    // index 0.
    while (working.pointTypes.size() < working.numPoints)
        working.pointTypes.add (dsp::FilterType::bell);

    working.pointTypes.set (pointIndex, type);
    return true;
}

bool WorkingPreset::setPointEnabled (int pointIndex, bool enabled)
{
    if (! isOpenFlag || ! juce::isPositiveAndBelow (pointIndex, working.numPoints))
        return false;

    while (working.pointEnabled.size() < working.numPoints)
        working.pointEnabled.add (true);

    working.pointEnabled.set (pointIndex, enabled);
    return true;
}

int WorkingPreset::addPoint (const EQPoint& point)
{
    // The limit is maxPlayedPoints (24), not maxPoints (16). The answer is the old count, so with
    // 5 points the new one is index 5 and numPoints becomes 6.
    if (! isOpenFlag || working.numPoints >= maxPlayedPoints)
        return -1;

    // The side lists are not extended, so the new point takes the default type and switch until
    // setPointType or setPointEnabled pads them.
    for (auto& state : working.states)
        state.add (playablePoint (point));
    return working.numPoints++;
}

bool WorkingPreset::removePoint (int index)
{
    // The index is checked against numPoints rather than each state's size; the two agree because
    // every change of point count goes through all states.
    if (! isOpenFlag || working.numPoints <= minPoints
        || ! juce::isPositiveAndBelow (index, working.numPoints))
        return false;

    for (auto& state : working.states)
        state.remove (index);
    // A point's type and switch go with it; a shorter list reads as bells that play.
    if (index < working.pointTypes.size())
        working.pointTypes.remove (index);
    if (index < working.pointEnabled.size())
        working.pointEnabled.remove (index);
    --working.numPoints;
    return true;
}

int WorkingPreset::addState (const juce::Array<EQPoint>& points)
{
    // Requiring exactly numPoints keeps every state the same length, which the per-point methods
    // rely on when they index all states.
    if (! isOpenFlag || points.size() != working.numPoints)
        return -1;

    juce::Array<EQPoint> state;
    for (const auto& point : points)
        state.add (playablePoint (point));

    working.states.add (std::move (state));
    return working.states.size() - 1;
}

bool WorkingPreset::removeState (int index)
{
    // At least 3 states must exist, so at least 2 remain after the removal.
    if (! isOpenFlag || ! juce::isPositiveAndBelow (index, working.states.size())
        || working.states.size() < 3)
        return false;

    working.states.remove (index);
    return true;
}

bool WorkingPreset::reorderState (int from, int to)
{
    const auto count = working.states.size();
    if (! isOpenFlag || ! juce::isPositiveAndBelow (from, count)
        || ! juce::isPositiveAndBelow (to, count))
        return false;

    // juce::Array::move leaves the array unchanged when from equals to, and true is still
    // answered.
    working.states.move (from, to);
    return true;
}

juce::String WorkingPreset::toJson() const
{
    // The var takes ownership of the DynamicObject; false asks JSON::toString for multi-line
    // output.
    auto* document = new juce::DynamicObject();
    document->setProperty ("preset", toObject (true));
    return juce::JSON::toString (juce::var (document), false);
}

juce::var WorkingPreset::toVar() const { return toObject (false); }

juce::var WorkingPreset::toObject (bool withCategoryPath) const
{
    juce::Array<juce::var> states;
    for (const auto& state : working.states)
        states.add (pointsToVar (state));

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", working.name);
    object->setProperty ("numPoints", working.numPoints);
    if (withCategoryPath)
        object->setProperty ("categoryPath", juce::var (working.categoryPath));
    object->setProperty ("states", states);
    writePointSettings (*object, working);
    return juce::var (object);
}

} // namespace Ovlo
