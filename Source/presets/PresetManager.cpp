/*
 * Holds the factory preset library parsed from the embedded resource table, answers lookups and
 * listings over it, turns presets back into document text and maps factory file names to category
 * paths. The library is an array of Preset values, so pointers handed out by findPresetByName and
 * getPreset point into it; loadFactoryPresets and removePresetByName change it. The working preset
 * is opened from a library preset by name.
 */
#include "presets/PresetManager.h"

#include "PresetBinaryData.h"
#include "presets/BoundedJson.h"
#include "presets/PointSettings.h"

namespace Ovlo
{
PresetManager::PresetManager() { loadFactoryPresets(); }

void PresetManager::loadFactoryPresets()
{
    // Cleared first, so a second call replaces the library rather than appending to it.
    presets.clearQuick();

    for (int k = 0; k < PresetBinaryData::namedResourceListSize; ++k)
    {
        const auto fileName =
            juce::String (juce::CharPointer_UTF8 (PresetBinaryData::originalFilenames[k]));

        if (! fileName.endsWith (".json"))
            continue;

        int size = 0;
        const auto* data =
            PresetBinaryData::getNamedResource (PresetBinaryData::namedResourceList[k], size);

        if (data == nullptr)
            continue;

        // The text is built from exactly the resource's size bytes.
        auto preset = parsePresetDocument (juce::String::fromUTF8 (data, size));

        if (! preset.has_value())
            continue;

        // The parser leaves categoryPath empty; factory presets take it from their file name.
        preset->categoryPath = categoryPathForFileName (fileName);
        presets.add (std::move (*preset));
    }
}

const Preset* PresetManager::findPresetByName (const juce::String& name) const
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return &preset;

    return nullptr;
}

int PresetManager::getNumPresets() const noexcept { return presets.size(); }

const Preset* PresetManager::getPreset (int index) const noexcept
{
    // The pointer is into the array, so it goes stale once a preset is removed or the library is
    // reloaded.
    return juce::isPositiveAndBelow (index, presets.size()) ? &presets.getReference (index)
                                                            : nullptr;
}

juce::var PresetManager::getPresetList() const
{
    juce::Array<juce::var> list;

    for (const auto& preset : presets)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", preset.name);
        entry->setProperty ("categoryPath", juce::var (preset.categoryPath));
        list.add (entry);
    }

    return list;
}

juce::String PresetManager::presetToJson (const Preset& preset, bool allOnOneLine) const
{
    juce::Array<juce::var> states;

    for (const auto& state : preset.states)
        states.add (pointsToVar (state));

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", preset.name);
    object->setProperty ("categoryPath", juce::var (preset.categoryPath));
    object->setProperty ("numPoints", preset.numPoints);
    object->setProperty ("states", states);
    // Adds the point type and enabled lists only when some point needs them.
    writePointSettings (*object, preset);

    if (! preset.modulation.isVoid())
        object->setProperty ("modulation", preset.modulation);

    auto* document = new juce::DynamicObject();
    document->setProperty ("preset", juce::var (object));
    return juce::JSON::toString (juce::var (document), allOnOneLine);
}

juce::StringArray PresetManager::categoryPathOfDocument (const juce::String& text)
{
    juce::StringArray path;
    const auto document =
        parseBoundedJson (text, kMaxPresetDocumentLength, kMaxPresetDocumentNesting);
    // Missing or non-object members along the way give a void value, whose getArray is null, so
    // the path stays empty; entries that are not strings are skipped.
    if (const auto* pieces = document["preset"]["categoryPath"].getArray())
        for (const auto& piece : *pieces)
            if (piece.isString())
                path.add (piece.toString());
    return path;
}

juce::File PresetManager::getUserPresetsDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ovlo")
        .getChildFile ("User Presets");
}

juce::StringArray PresetManager::categoryPathForFileName (const juce::String& fileName)
{
    // For "Mixing--Vocals--bright.json" the stem splits into "Mixing", "Vocals" and "bright", and
    // dropping the last gives {"Mixing", "Vocals"}; "warm.json" gives {"General"}.
    const auto stem = fileName.endsWith (".json") ? fileName.dropLastCharacters (5) : fileName;

    juce::StringArray pieces;
    int start = 0;

    for (auto separator = stem.indexOf ("--"); separator >= 0;
         separator = stem.indexOf (start, "--"))
    {
        pieces.add (stem.substring (start, separator));
        start = separator + 2;
    }

    pieces.add (stem.substring (start));

    if (pieces.size() == 1)
        return { "General" };

    pieces.remove (pieces.size() - 1);
    return pieces;
}

bool PresetManager::removePresetByName (const juce::String& name)
{
    // Only the first match is removed; a later preset of the same name stays.
    for (int i = 0; i < presets.size(); ++i)
    {
        if (presets.getReference (i).name == name)
        {
            presets.remove (i);
            return true;
        }
    }

    return false;
}

bool PresetManager::openWorkingPreset (const juce::String& name)
{
    const auto* found = findPresetByName (name);
    if (found == nullptr)
        return false;

    working.open (*found);
    return true;
}

} // namespace Ovlo
