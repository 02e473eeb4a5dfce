/*
 * Converts per-point filter types and on/off flags between a Preset and its document object, using
 * a fixed text table indexed by filter type. Writing emits both lists only when some point differs
 * from an enabled bell; reading fills the preset's lists from whichever members are present,
 * capped by the preset's point and state sizes, so it must run after the states are read.
 */
#include "presets/PointSettings.h"

#include "presets/Preset.h"

#include <array>

namespace Ovlo
{
namespace
{
// Index is the FilterType value.
const std::array<const char*, 6> filterTypeTexts { "bell",   "lowShelf", "highShelf",
                                                   "lowCut", "highCut",  "notch" };

const juce::Identifier pointTypesId ("pointTypes"), pointEnabledId ("pointEnabled");

// Caps the entries read at the larger of numPoints and every state's size: numPoints 4, states of
// 4 and 6 points and 10 entries give 6.
int pointsToRead (const Preset& preset, const juce::Array<juce::var>& entries)
{
    auto largestState = preset.numPoints;
    for (const auto& state : preset.states)
        largestState = std::max (largestState, state.size());
    return std::min (entries.size(), largestState);
}
} // namespace

juce::String filterTypeToText (dsp::FilterType type)
{
    const auto index = (size_t) type;
    // A type outside the table writes as "bell".
    return index < filterTypeTexts.size() ? filterTypeTexts[index] : filterTypeTexts[0];
}

std::optional<dsp::FilterType> filterTypeFromText (const juce::String& text)
{
    for (size_t index = 0; index < filterTypeTexts.size(); ++index)
        if (text == filterTypeTexts[index])
            return (dsp::FilterType) index;

    return std::nullopt;
}

void writePointSettings (juce::DynamicObject& object, const Preset& preset)
{
    bool anyTyped = false, anyOff = false;
    for (int point = 0; point < preset.numPoints; ++point)
    {
        anyTyped = anyTyped || preset.typeOfPoint (point) != dsp::FilterType::bell;
        anyOff = anyOff || ! preset.isPointEnabled (point);
    }

    if (! anyTyped && ! anyOff)
        return;

    juce::Array<juce::var> types, enabled;
    for (int point = 0; point < preset.numPoints; ++point)
    {
        types.add (filterTypeToText (preset.typeOfPoint (point)));
        enabled.add (preset.isPointEnabled (point));
    }

    object.setProperty (pointTypesId, types);
    object.setProperty (pointEnabledId, enabled);
}

void readPointSettings (const juce::DynamicObject& object, Preset& preset)
{
    // Cleared first, so a member that is missing leaves an empty list, which typeOfPoint and
    // isPointEnabled read as bells that are on.
    preset.pointTypes.clearQuick();
    preset.pointEnabled.clearQuick();

    if (const auto* types = object.getProperty (pointTypesId).getArray())
    {
        auto unknown = 0;
        for (int point = 0; point < pointsToRead (preset, *types); ++point)
        {
            const auto type = filterTypeFromText (types->getReference (point).toString());
            unknown += type.has_value() ? 0 : 1;
            preset.pointTypes.add (type.value_or (dsp::FilterType::bell));
        }

        if (unknown > 0)
            juce::Logger::writeToLog ("Preset \"" + preset.name + "\": " + juce::String (unknown)
                                      + " point(s) of an unknown filter type, read as bells");
    }

    if (const auto* enabled = object.getProperty (pointEnabledId).getArray())
        for (int point = 0; point < pointsToRead (preset, *enabled); ++point)
        {
            const auto& entry = enabled->getReference (point);
            // Any entry that is not a boolean reads as on.
            preset.pointEnabled.add (entry.isBool() ? (bool) entry : true);
        }
}

} // namespace Ovlo
