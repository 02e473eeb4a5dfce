/*
 * Converts the page's view choices to and from JSON. Reading goes through parse, which bounds the
 * text before parsing, and then through fromVar. fromVar checks each member on its own against the
 * fixed tables in ViewSettings.h, so a bad member falls back to its default without resetting the
 * others. toVar writes the indices of spectrum and speed back out as their choice strings, so
 * saved text always holds words, not numbers.
 */
#include "processor/ViewSettings.h"

#include "presets/BoundedJson.h"

#include <algorithm>

namespace Ovlo
{
namespace
{
/** The index of `text` in `choices`, or `fallback`. */
template <size_t size>
int indexOfChoice (const std::array<const char*, size>& choices, const juce::var& text,
                   int fallback)
{
    // A number is not accepted as an index: {"spectrum": 2} keeps the fallback, and only the text
    // "post" gives 2.
    if (! text.isString())
        return fallback;

    const auto found =
        std::find_if (choices.begin(), choices.end(),
                      [&text] (const char* choice) { return text.toString() == choice; });
    // The position in the table is the index, so "medium" among speedChoices gives 1.
    return found != choices.end() ? (int) (found - choices.begin()) : fallback;
}

/** A number member that equals one of `allowed` exactly, or `fallback`. */
template <typename Number, size_t size>
Number allowedNumber (const std::array<Number, size>& allowed, const juce::var& value,
                      Number fallback)
{
    // Text such as "24" is refused even though it reads as a number.
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return fallback;

    // Comparing as doubles lets a saved 24.0 match the int 24, while 24.5 or 23 match nothing.
    // Zoom 1.1 matches only when the parsed double equals the table's 1.1 exactly.
    const auto number = (double) value;
    const auto found =
        std::find_if (allowed.begin(), allowed.end(),
                      [number] (Number candidate) { return (double) candidate == number; });
    return found != allowed.end() ? *found : fallback;
}
} // namespace

ViewSettings ViewSettings::fromVar (const juce::var& object)
{
    ViewSettings settings;

    // Anything but an object, such as a number, a string, void or an array, restores every
    // default.
    if (object.getDynamicObject() == nullptr || object.isArray())
        return settings;

    // A missing member reads as a void var, which is not a number, so it keeps the default.
    settings.gainRange = allowedNumber (gainRanges, object["gainRange"], settings.gainRange);
    settings.spectrum = indexOfChoice (spectrumChoices, object["spectrum"], settings.spectrum);
    settings.speed = indexOfChoice (speedChoices, object["speed"], settings.speed);
    settings.zoom = allowedNumber (zoomSteps, object["zoom"], settings.zoom);
    return settings;
}

ViewSettings ViewSettings::parse (const juce::String& text)
{
    // Whatever parseBoundedJson yields goes through fromVar, so any result that is not an object
    // gives the defaults.
    return fromVar (parseBoundedJson (text, maxTextLength, 4));
}

juce::var ViewSettings::toVar() const
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("gainRange", gainRange);
    // fromVar only stores indices it found in the tables, or the defaults, so these look-ups stay
    // in range for values it produced.
    object->setProperty ("spectrum", juce::String (spectrumChoices[(size_t) spectrum]));
    object->setProperty ("speed", juce::String (speedChoices[(size_t) speed]));
    object->setProperty ("zoom", zoom);
    return juce::var (object.get());
}

// With true the JSON is written on one line.
juce::String ViewSettings::toJson() const { return juce::JSON::toString (toVar(), true); }

} // namespace Ovlo
