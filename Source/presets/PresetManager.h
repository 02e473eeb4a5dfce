#pragma once

#include "presets/Preset.h"

/** The factory preset library, read from the embedded PresetBinaryData table in table order
    (ascending byte order of the file names).
    Presets are looked up by exact, case-sensitive name; the first match wins. */
class PresetManager
{
public:
    /** Loads the factory presets. */
    PresetManager();

    /** Replaces the library with every embedded factory preset that reads. Entries whose file
        name does not end with ".json", whose bytes are missing or whose text is not a preset
        document are skipped silently. */
    void loadFactoryPresets();

    /** The first library preset whose name equals `name` exactly, or null. The pointer stays
        valid until the library changes. */
    [[nodiscard]] const Preset* findPresetByName (const juce::String& name) const;

    /** Number of presets in the library. */
    [[nodiscard]] int getNumPresets() const noexcept;

    /** The library preset at `index`, or null when the index is out of range. */
    [[nodiscard]] const Preset* getPreset (int index) const noexcept;

    /** One object {"name", "categoryPath"} per library preset, in library order. */
    [[nodiscard]] juce::var getPresetList() const;

    /** The preset document text of `preset`: {"preset": {"name", "categoryPath", "numPoints",
        "states", and "modulation" when not void}} in the framework's multi-line JSON form. Numbers
        are the single-precision values widened to double; saturation codes outside 1..4 are
        written as "none". */
    [[nodiscard]] juce::String presetToJson (const Preset& preset) const;

    /** "User Presets" inside "Ovlo" inside the user application-data folder (on Linux
        ~/.config/Ovlo/User Presets). Neither created nor checked. */
    [[nodiscard]] static juce::File getUserPresetsDirectory();

    /** Category path of a factory preset file: the name without its last ".json", cut at every
        "--"; every piece but the last (the slug), or the single element "General" when the name
        holds no "--". */
    [[nodiscard]] static juce::StringArray categoryPathForFileName (const juce::String& fileName);

    juce::Array<Preset> presets;
};
