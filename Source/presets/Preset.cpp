/*
 * Reads preset documents into Preset values and writes point lists back to document form.
 * parsePresetDocument parses the text through the bounded parser, then reads name, point count,
 * states of points, point settings and the modulation object, substituting defaults for missing or
 * non-finite values; playablePoint and isUsable are the later checks that make a parsed preset fit
 * to play. Saturation types map to and from a five-entry text table whose index is the code.
 */
#include "presets/Preset.h"

#include "presets/BoundedJson.h"
#include "presets/PointSettings.h"

#include <array>
#include <cmath>
#include <limits>

namespace Ovlo
{
namespace
{
// Index is the saturation type code.
const std::array<const char*, 5> saturationTypeTexts { "none", "tanh", "softclip", "hardclip",
                                                       "tube" };

/** A whole number from any value, limited to the int range; 0 when not finite. */
int wholeNumber (const juce::var& value)
{
    // Ints pass through; any other value is read as a double, truncated toward zero and clamped to
    // the int range: 3.9 gives 3, -2.5 gives -2, 1e12 gives the int maximum.
    if (value.isInt())
        return (int) value;
    const auto number = (double) value;
    if (! std::isfinite (number))
        return 0;
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, std::trunc (number));
}

EQPoint readPoint (const juce::var& element)
{
    EQPoint point;
    auto* object = element.getDynamicObject();

    // An element that is not an object reads as a default point.
    if (object == nullptr)
        return point;

    // A number that is not finite reads as the key's default; one beyond the float range is
    // limited to it (the player limits values further to what the EQ can play).
    const auto number = [object] (const char* key, float fallback)
    {
        const juce::Identifier id (key);
        if (! object->hasProperty (id))
            return fallback;
        const auto value = (double) object->getProperty (id);
        if (! std::isfinite (value))
            return fallback;
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, value);
    };

    point.freq = number ("freq", 1000.0f);
    point.q = number ("q", 1.0f);
    point.gain = number ("gain", 0.0f);
    point.drive = number ("drive", 0.0f);

    const juce::Identifier satTypeId ("satType");
    // A missing satType reads 0, and so does text outside the table.
    point.satType = object->hasProperty (satTypeId)
                        ? saturationTypeFromText (object->getProperty (satTypeId).toString())
                        : 0;
    return point;
}
} // namespace

EQPoint playablePoint (const EQPoint& point) noexcept
{
    const auto finiteWithin = [] (float value, float fallback, float lowest, float highest)
    { return std::isfinite (value) ? juce::jlimit (lowest, highest, value) : fallback; };
    // Each value is clamped into its range, or replaced when not finite: freq 5 gives 20, a NaN q
    // gives 1, satType 7 gives 0.
    return { finiteWithin (point.freq, 1000.0f, 20.0f, 20000.0f),
             finiteWithin (point.q, 1.0f, 0.1f, 40.0f),
             finiteWithin (point.gain, 0.0f, -48.0f, 48.0f),
             finiteWithin (point.drive, 0.0f, 0.0f, 10.0f),
             juce::isPositiveAndBelow (point.satType, 5) ? point.satType : 0 };
}

bool Preset::isUsable() const noexcept
{
    if (states.size() < 2 || numPoints < 1)
        return false;

    for (const auto& state : states)
        if (state.size() != numPoints)
            return false;

    return true;
}

juce::String saturationTypeToText (int code)
{
    // Code 0 and every code outside the table both give "none".
    if (code < 1 || code >= (int) saturationTypeTexts.size())
        return saturationTypeTexts[0];

    return saturationTypeTexts[(size_t) code];
}

int saturationTypeFromText (const juce::String& text)
{
    // The search starts at 1, so the text "none" and unknown text both give 0.
    for (size_t code = 1; code < saturationTypeTexts.size(); ++code)
        if (text.equalsIgnoreCase (saturationTypeTexts[code]))
            return (int) code;

    return 0;
}

juce::var pointsToVar (const juce::Array<EQPoint>& points)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (points.size());

    for (const auto& point : points)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("freq", (double) point.freq);
        object->setProperty ("q", (double) point.q);
        object->setProperty ("gain", (double) point.gain);
        object->setProperty ("drive", (double) point.drive);
        object->setProperty ("satType", saturationTypeToText (point.satType));
        array.add (object);
    }

    return array;
}

std::optional<Preset> parsePresetDocument (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    const auto document =
        parseBoundedJson (text, kMaxPresetDocumentLength, kMaxPresetDocumentNesting);
    auto* root = document.getDynamicObject();

    if (root == nullptr)
        return std::nullopt;

    const auto presetValue = root->getProperty ("preset");
    auto* object = presetValue.getDynamicObject();

    if (object == nullptr)
        return std::nullopt;

    Preset preset;
    preset.name = object->hasProperty ("name") ? object->getProperty ("name").toString()
                                               : juce::String ("Unnamed");
    // A missing count reads 0, which isUsable rejects; nothing here compares it with the states.
    preset.numPoints =
        object->hasProperty ("numPoints") ? wholeNumber (object->getProperty ("numPoints")) : 0;

    if (auto* states = object->getProperty ("states").getArray())
    {
        for (const auto& stateValue : *states)
        {
            juce::Array<EQPoint> state;

            // A state that is not an array is still added, empty, so later states keep their
            // index.
            if (auto* points = stateValue.getArray())
                for (const auto& pointValue : *points)
                    state.add (readPoint (pointValue));

            preset.states.add (std::move (state));
        }
    }

    // Runs after the states are filled, since the number of entries it reads depends on their
    // sizes.
    readPointSettings (*object, preset);
    // Kept as the parsed value without any check; void when the member is missing.
    preset.modulation = object->getProperty ("modulation");
    return preset;
}

} // namespace Ovlo
