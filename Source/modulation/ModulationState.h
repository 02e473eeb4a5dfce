#pragma once

#include "modulation/ModulatorKind.h"
#include "modulation/Mseg.h"

#include <juce_core/juce_core.h>

namespace Ovlo::ModulationState
{
/** What a restored state may hold at most; anything beyond is skipped. Far above what the page
    can build, low enough that a damaged or hostile state cannot exhaust memory or time. */
inline constexpr int maxModulatorsPerKind = 256;
inline constexpr int maxTargetsPerModulator = 64;
/** Holds 60 envelopes of 1 024 points also in the multi-line form that earlier versions wrote. */
inline constexpr int maxStateTextLength = 16 * 1024 * 1024;
inline constexpr int maxStateNesting = 16;

/** True for a JSON object (a juce::var array also counts as an object to the framework). */
[[nodiscard]] inline bool isJsonObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

// Conversions that never overflow: a whole number from any var, a finite float.
[[nodiscard]] int toInt (const juce::var& value) noexcept;
[[nodiscard]] float toFloat (const juce::var& value) noexcept;

// Objects of the saved state, keys in their fixed order.
[[nodiscard]] juce::var write (const MSEGPoint&);
[[nodiscard]] juce::var write (const ModulatorTarget&);
[[nodiscard]] juce::var writeTargets (const ModulatorTargets& targets);
[[nodiscard]] juce::var writePoints (const MSEGPoints& points);

/** The "targets" array of a modulator object (at most maxTargetsPerModulator), or the single
    "targetId" / "depth" pair that earlier states held. */
[[nodiscard]] ModulatorTargets readTargets (const juce::var& object);

/** Point objects of an array ("time", "value", "curveType", "curveTension", missing keys 0);
    other elements are skipped, a value that is not an array gives an empty list. */
[[nodiscard]] MSEGPoints readPoints (const juce::var& array);

/** A page list entry: "id", "type" and "bipolar", then the saved object's other fields in order. */
[[nodiscard]] juce::var listEntryFrom (int type, bool bipolar, const juce::var& saved);

/** Parses saved state text after checking its length and nesting; text that is too long, nested
    too deeply or not JSON gives a void value. */
[[nodiscard]] juce::var parse (const juce::String& text);

template <typename Config>
[[nodiscard]] juce::var valueOf (const Config& config, const ConfigField<Config>& field)
{
    if (field.whole != nullptr)
        return config.*field.whole;
    if (field.number != nullptr)
        return (double) (config.*field.number);
    return config.*field.flag;
}

/** Reads one field; numbers that are not finite or do not fit read as 0, a missing key as the
    field's `missing` value. */
template <typename Config>
void readField (Config& config, const ConfigField<Config>& field, const juce::var& object)
{
    const auto present = object.getDynamicObject()->hasProperty (field.key);
    const auto& value = object[field.key];
    if (field.whole != nullptr)
        config.*field.whole = present ? toInt (value) : (int) field.missing;
    else if (field.number != nullptr)
        config.*field.number = present ? toFloat (value) : (float) field.missing;
    else
        config.*field.flag = present ? (bool) value : field.missing != 0.0;
}

/** The saved object of a modulator of `Kind`: its fields, its content (steps, points), then
    "targets". */
template <typename Kind>
[[nodiscard]] juce::var write (const typename Kind::Config& config)
{
    auto* object = new juce::DynamicObject();
    for (const auto& field : Kind::fields)
        object->setProperty (field.key, valueOf (config, field));
    Kind::writeContent (config, *object);
    object->setProperty ("targets", writeTargets (config.targets));
    return juce::var (object);
}

/** Reads one modulator object of `Kind` (the caller has checked it is an object). */
template <typename Kind>
[[nodiscard]] typename Kind::Config read (const juce::var& object)
{
    typename Kind::Config config;
    for (const auto& field : Kind::fields)
        readField (config, field, object);
    Kind::readContent (object, config);
    config.targets = readTargets (object);
    return config;
}

/** Copies every saved setting of `Kind` but the id; numbers that are not finite become 0. */
template <typename Kind>
void copySettings (typename Kind::Config& config, const typename Kind::Config& values) noexcept
{
    for (const auto& field : Kind::fields)
    {
        if (field.whole == &Kind::Config::id)
            continue;
        if (field.whole != nullptr)
            config.*field.whole = values.*field.whole;
        else if (field.number != nullptr)
            config.*field.number =
                std::isfinite (values.*field.number) ? values.*field.number : 0.0f;
        else
            config.*field.flag = values.*field.flag;
    }
}

/** The element of the page's modulator list for a modulator of `Kind`. */
template <typename Kind>
[[nodiscard]] juce::var listEntry (const typename Kind::Config& config)
{
    return listEntryFrom ((int) Kind::kind, Kind::bipolar, write<Kind> (config));
}

} // namespace Ovlo::ModulationState
