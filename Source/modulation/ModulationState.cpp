/*
 * Converts modulation settings to and from juce::var JSON values. The readers accept numbers given
 * as strings, turn NaN and infinities into 0 and clamp into the range of the target type, so any
 * parsed input yields finite values. The writers build DynamicObject-backed objects, and arrays of
 * targets and MSEG points. listEntryFrom merges a saved object into a page list entry, and parse
 * reads text through parseBoundedJson with this namespace's length and nesting limits.
 */
#include "modulation/ModulationState.h"

#include "presets/BoundedJson.h"

#include <limits>

namespace Ovlo::ModulationState
{
namespace
{
double toFiniteDouble (const juce::var& value) noexcept
{
    // Strings are read through their text, so "2.5" gives 2.5, and a non-finite result becomes 0.
    const auto number = value.isString() ? value.toString().getDoubleValue() : (double) value;
    return std::isfinite (number) ? number : 0.0;
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* result = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        result->setProperty (name, value);
    return juce::var (result);
}
} // namespace

int toInt (const juce::var& value) noexcept
{
    // Ints pass straight through. Anything else is truncated toward zero and clamped, so 3.9 gives
    // 3 and 1e12 gives the largest int.
    if (value.isInt())
        return (int) value;
    const auto number = toFiniteDouble (value);
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, std::trunc (number));
}

float toFloat (const juce::var& value) noexcept
{
    // Clamping to the float range makes a huge double such as 1e300 the largest finite float
    // instead of infinity.
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, toFiniteDouble (value));
}

juce::var write (const ModulatorTarget& target)
{
    return object (
        { { "targetId", juce::String (target.targetId) }, { "depth", (double) target.depth } });
}

juce::var write (const MSEGPoint& point)
{
    return object ({ { "time", (double) point.time },
                     { "value", (double) point.value },
                     { "curveType", point.curveType },
                     { "curveTension", (double) point.curveTension } });
}

juce::var writeTargets (const ModulatorTargets& targets)
{
    juce::Array<juce::var> array;
    for (const auto& target : targets)
        array.add (write (target));
    return array;
}

juce::var writePoints (const MSEGPoints& points)
{
    juce::Array<juce::var> array;
    for (const auto& point : points)
        array.add (write (point));
    return array;
}

juce::var listEntryFrom (int type, bool bipolar, const juce::var& saved)
{
    // `saved` must be an object, since its DynamicObject is dereferenced below. Every saved
    // property except id is copied after these three, so a saved "type" or "bipolar" replaces the
    // given one.
    auto entry = object ({ { "id", saved["id"] }, { "type", type }, { "bipolar", bipolar } });
    for (const auto& property : saved.getDynamicObject()->getProperties())
        if (property.name.toString() != "id")
            entry.getDynamicObject()->setProperty (property.name, property.value);
    return entry;
}

ModulatorTargets readTargets (const juce::var& object)
{
    ModulatorTargets targets;
    if (const auto* array = object["targets"].getArray())
    {
        for (const auto& element : *array)
        {
            // Reading stops at maxTargetsPerModulator. Elements that are not objects are skipped
            // and do not count toward the limit.
            if ((int) targets.size() == maxTargetsPerModulator)
                break;
            if (isJsonObject (element))
                targets.push_back (
                    { element["targetId"].toString().toStdString(), toFloat (element["depth"]) });
        }
    }
    else if (const auto single = object["targetId"].toString(); single.isNotEmpty())
    {
        // Without a targets array, one targetId/depth pair on the object itself becomes the only
        // target. An empty targetId gives none.
        targets.push_back ({ single.toStdString(), toFloat (object["depth"]) });
    }
    return targets;
}

MSEGPoints readPoints (const juce::var& array)
{
    MSEGPoints points;
    if (const auto* elements = array.getArray())
        for (const auto& element : *elements)
        {
            // Points are capped at MSEG::maxPoints the same way, and non-object elements are
            // skipped.
            if (points.size() == MSEG::maxPoints)
                break;
            if (isJsonObject (element))
                points.push_back ({ toFloat (element["time"]), toFloat (element["value"]),
                                    toInt (element["curveType"]),
                                    toFloat (element["curveTension"]) });
        }
    return points;
}

juce::var parse (const juce::String& text)
{
    return parseBoundedJson (text, maxStateTextLength, maxStateNesting);
}

} // namespace Ovlo::ModulationState
