#pragma once

#include "presets/Preset.h"

#include <vector>

/** The factory preset library, read from the embedded PresetBinaryData table in table order
    (ascending byte order of the file names), the working preset of the preset editor, and the
    user presets folder.
    Presets are looked up by exact, case-sensitive name; the first match wins.

    Message thread only, apart from reads of the library during construction and state restore.
    The audio thread never sees these objects: the processor plays immutable copies. */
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

    /** Removes the first library preset named `name`; false when none has it. */
    bool removePresetByName (const juce::String& name);

    //==============================================================================================
    // The working preset of the preset editor

    static constexpr int minEditorPoints = 2, maxEditorPoints = 16;

    /** Replaces the working preset with a new one: `name`, category "User", `numPoints` points
        (minEditorPoints to maxEditorPoints, spread evenly on a logarithmic scale from 50 Hz to
        12 kHz, Q 1, flat, no drive) in two identical states. The modulation stays.
        `previousName` becomes `name`. */
    void createWorkingPreset (const juce::String& name, int numPoints);

    /** Copies the first library preset named `name` into the working preset, named with
        " (edited)" and in the category "User"; `previousName` becomes the library name. False,
        with nothing changed, when no library preset has the name. */
    bool openWorkingPreset (const juce::String& name);

    /** Forgets the working preset and `previousName`. */
    void clearWorkingPreset();

    /** Replaces one point when both indices exist; values that are not finite or lie outside what
        the EQ can play are brought into range. */
    bool updateWorkingPoint (int stateIndex, int pointIndex, const EQPoint& point);

    /** Appends a state made of `points` when it holds exactly numPoints points; answers its index,
        or -1. */
    int addWorkingState (const juce::Array<EQPoint>& points);

    /** Removes a state while at least three exist. */
    bool removeWorkingState (int index);

    /** Moves state `from` so that it ends at position `to`; true also when they are equal. */
    bool reorderWorkingState (int from, int to);

    /** The working-preset document: {"preset": {"name", "numPoints", "categoryPath", "states"}}. */
    [[nodiscard]] juce::String workingPresetToJson() const;

    /** The edit-mode object {"name", "numPoints", "states"} (no wrapper). */
    [[nodiscard]] juce::var workingPresetToVar() const;

    //==============================================================================================
    // User presets

    /** Writes the working preset (with its modulation) as "<safe name>.json" into the folder the
        category names below the user presets folder, through a temporary file in the same folder
        that is renamed into place, so an earlier file survives a failed save. When the name
        changed since it was created, opened or last saved, the file of the previous name is then
        deleted and the library preset of that name removed. A category that would leave the user
        presets folder (a "." or ".." piece, an absolute path, an empty piece) is refused.
        `written` receives the file on success. */
    juce::Result saveWorkingPresetToFile (const juce::String& category,
                                          juce::File* written = nullptr);

    /** The file name stem of a preset name: space, "/", "\", ":", "*", "?", the double quote,
        "<", ">", "|" and control characters each become "-". */
    [[nodiscard]] static juce::String makeSafeFileName (const juce::String& name);

    /** A preset file below the user presets folder. */
    struct UserPresetFile
    {
        Preset preset; ///< categoryPath holds the folders below the user presets folder
        juce::File file;
    };

    /** Every readable preset file below the user presets folder, ordered by path. Hidden files,
        symbolic links, files that are too large and folders nested too deeply are not read; the
        paths of files that could not be read as a playable preset are added to `unreadable`. */
    [[nodiscard]] static std::vector<UserPresetFile>
    findUserPresets (juce::StringArray& unreadable);

    /** The first readable preset file, in path order, whose preset carries exactly this name. */
    [[nodiscard]] static std::optional<UserPresetFile>
    findUserPresetByName (const juce::String& name);

    /** Reads one user preset file: the file must lie below the user presets folder (after
        resolving links) and hold a playable preset. Gives nothing otherwise, with the reason in
        `error`. */
    [[nodiscard]] static std::optional<UserPresetFile> readUserPreset (const juce::File& file,
                                                                       juce::String& error);

    juce::Array<Preset> presets;

    Preset workingPreset;
    juce::String previousName;
    bool hasWorkingPreset = false;

private:
    /** {"name", "numPoints", ["categoryPath",] "states"} of the working preset. */
    [[nodiscard]] juce::var workingPresetObject (bool withCategoryPath) const;
};
