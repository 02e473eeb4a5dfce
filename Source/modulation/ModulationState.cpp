#include "modulation/ModulationState.h"

#include "presets/BoundedJson.h"

#include <limits>

namespace Ovlo::ModulationState
{
namespace
{
double toFiniteDouble (const juce::var& value) noexcept
{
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

/** A page list entry: "id", "type" and "bipolar", then the saved object's other fields in order. */
juce::var listEntryFrom (int type, bool bipolar, const juce::var& saved)
{
    auto entry = object ({ { "id", saved["id"] }, { "type", type }, { "bipolar", bipolar } });
    for (const auto& property : saved.getDynamicObject()->getProperties())
        if (property.name.toString() != "id")
            entry.getDynamicObject()->setProperty (property.name, property.value);
    return entry;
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

juce::var writeStepValues (const StepSequencerConfig& config)
{
    juce::Array<juce::var> array;
    for (int i = 0; i < config.storedStepCount(); ++i)
        array.add ((double) config.stepValues[(size_t) i]);
    return array;
}

bool has (const juce::var& object, const char* key)
{
    return object.getDynamicObject()->hasProperty (key);
}

int intOr (const juce::var& object, const char* key, int fallback)
{
    return has (object, key) ? toInt (object[key]) : fallback;
}

float floatOr (const juce::var& object, const char* key, float fallback)
{
    return has (object, key) ? toFloat (object[key]) : fallback;
}

bool boolOr (const juce::var& object, const char* key, bool fallback)
{
    return has (object, key) ? (bool) object[key] : fallback;
}

ModulatorTargets readTargets (const juce::var& object)
{
    ModulatorTargets targets;
    if (const auto* array = object["targets"].getArray())
    {
        for (const auto& element : *array)
        {
            if ((int) targets.size() == maxTargetsPerModulator)
                break;
            if (isJsonObject (element))
                targets.push_back (
                    { element["targetId"].toString().toStdString(), toFloat (element["depth"]) });
        }
    }
    else if (const auto single = object["targetId"].toString(); single.isNotEmpty())
    {
        targets.push_back ({ single.toStdString(), toFloat (object["depth"]) });
    }
    return targets;
}
} // namespace

int toInt (const juce::var& value) noexcept
{
    if (value.isInt())
        return (int) value;
    const auto number = toFiniteDouble (value);
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, std::trunc (number));
}

float toFloat (const juce::var& value) noexcept
{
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

juce::var write (const ModulatorConfig& config)
{
    return object ({ { "id", config.id },
                     { "rate", (double) config.rate },
                     { "rateMode", config.rateMode },
                     { "syncedNoteValue", config.syncedNoteValue },
                     { "barCount", config.barCount },
                     { "transportSync", config.transportSync },
                     { "phaseOffset", (double) config.phaseOffset },
                     { "waveform", config.waveform },
                     { "enabled", config.enabled },
                     { "targets", writeTargets (config.targets) } });
}

juce::var write (const EnvelopeFollowerConfig& config)
{
    return object ({ { "id", config.id },
                     { "attackMs", (double) config.attackMs },
                     { "releaseMs", (double) config.releaseMs },
                     { "sensitivity", (double) config.sensitivity },
                     { "detectionMode", config.detectionMode },
                     { "enabled", config.enabled },
                     { "audioSource", config.audioSource },
                     { "filterEnabled", config.filterEnabled },
                     { "filterType", config.filterType },
                     { "filterFrequency", (double) config.filterFrequency },
                     { "targets", writeTargets (config.targets) } });
}

juce::var write (const StepSequencerConfig& config)
{
    return object ({ { "id", config.id },
                     { "stepCount", config.stepCount },
                     { "glide", (double) config.glide },
                     { "syncedNoteValue", config.syncedNoteValue },
                     { "transportSync", config.transportSync },
                     { "enabled", config.enabled },
                     { "stepValues", writeStepValues (config) },
                     { "targets", writeTargets (config.targets) } });
}

juce::var write (const MSEGConfig& config)
{
    return object ({ { "id", config.id },
                     { "durationMs", (double) config.durationMs },
                     { "syncedNoteValue", config.syncedNoteValue },
                     { "tempoSync", config.tempoSync },
                     { "transportSync", config.transportSync },
                     { "loopMode", config.loopMode },
                     { "enabled", config.enabled },
                     { "points", writePoints (config.points) },
                     { "targets", writeTargets (config.targets) } });
}

juce::var listEntry (const ModulatorConfig& config)
{
    return object ({ { "id", config.id },
                     { "type", 0 },
                     { "bipolar", true },
                     { "rate", (double) config.rate },
                     { "rateMode", config.rateMode },
                     { "syncedNoteValue", config.syncedNoteValue },
                     { "barCount", config.barCount },
                     { "transportSync", config.transportSync },
                     { "phaseOffset", (double) config.phaseOffset },
                     { "waveform", config.waveform },
                     { "enabled", config.enabled },
                     { "targets", writeTargets (config.targets) } });
}

juce::var listEntry (const EnvelopeFollowerConfig& config)
{
    return listEntryFrom (1, false, write (config));
}

juce::var listEntry (const StepSequencerConfig& config)
{
    return listEntryFrom (2, false, write (config));
}

juce::var listEntry (const MSEGConfig& config) { return listEntryFrom (3, false, write (config)); }

ModulatorConfig readLfo (const juce::var& object)
{
    ModulatorConfig config;
    config.id = toInt (object["id"]);
    config.rate = toFloat (object["rate"]);
    config.waveform = toInt (object["waveform"]);
    config.enabled = (bool) object["enabled"];
    config.rateMode = intOr (object, "rateMode", 0);
    config.syncedNoteValue = intOr (object, "syncedNoteValue", 3);
    config.transportSync = boolOr (object, "transportSync", false);
    // Absent from states written before they were saved: those LFOs ran with 1 bar and no offset.
    config.barCount = intOr (object, "barCount", 1);
    config.phaseOffset = floatOr (object, "phaseOffset", 0.0f);
    config.targets = readTargets (object);
    return config;
}

EnvelopeFollowerConfig readEnvelopeFollower (const juce::var& object)
{
    EnvelopeFollowerConfig config;
    config.id = toInt (object["id"]);
    config.attackMs = toFloat (object["attackMs"]);
    config.releaseMs = toFloat (object["releaseMs"]);
    config.sensitivity = toFloat (object["sensitivity"]);
    config.detectionMode = toInt (object["detectionMode"]);
    config.enabled = (bool) object["enabled"];
    config.audioSource = intOr (object, "audioSource", 0);
    config.filterEnabled = boolOr (object, "filterEnabled", false);
    config.filterType = intOr (object, "filterType", 0);
    config.filterFrequency = floatOr (object, "filterFrequency", 100.0f);
    config.targets = readTargets (object);
    return config;
}

StepSequencerConfig readStepSequencer (const juce::var& object)
{
    StepSequencerConfig config;
    config.id = toInt (object["id"]);
    config.stepCount = toInt (object["stepCount"]);
    config.glide = toFloat (object["glide"]);
    config.syncedNoteValue = toInt (object["syncedNoteValue"]);
    config.transportSync = (bool) object["transportSync"];
    config.enabled = (bool) object["enabled"];
    config.stepValues.fill (0.5f);
    if (const auto* values = object["stepValues"].getArray())
        for (int i = 0; i < juce::jmin (values->size(), maxSequencerSteps); ++i)
            config.stepValues[(size_t) i] = toFloat (values->getReference (i));
    config.targets = readTargets (object);
    return config;
}

MSEGPoints readPoints (const juce::var& array)
{
    MSEGPoints points;
    if (const auto* elements = array.getArray())
        for (const auto& element : *elements)
        {
            if (points.size() == MSEG::maxPoints)
                break;
            if (isJsonObject (element))
                points.push_back ({ toFloat (element["time"]), toFloat (element["value"]),
                                    toInt (element["curveType"]),
                                    toFloat (element["curveTension"]) });
        }
    return points;
}

MSEGConfig readMSEG (const juce::var& object)
{
    MSEGConfig config;
    config.id = toInt (object["id"]);
    config.durationMs = toFloat (object["durationMs"]);
    config.syncedNoteValue = toInt (object["syncedNoteValue"]);
    config.tempoSync = (bool) object["tempoSync"];
    config.transportSync = (bool) object["transportSync"];
    config.loopMode = toInt (object["loopMode"]);
    config.enabled = (bool) object["enabled"];
    config.points = readPoints (object["points"]);
    config.targets = readTargets (object);
    return config;
}

juce::var parse (const juce::String& text)
{
    return parseBoundedJson (text, maxStateTextLength, maxStateNesting);
}

} // namespace Ovlo::ModulationState
