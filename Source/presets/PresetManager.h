#pragma once

#include "presets/Preset.h"
#include "presets/WorkingPreset.h"

#include <functional>
#include <optional>
#include <vector>

namespace Ovlo
{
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
        "states", and "modulation" when not void}} in the framework's multi-line JSON form, or on
        one line. Numbers are the single-precision values widened to double; saturation codes
        outside 1..4 are written as "none". */
    [[nodiscard]] juce::String presetToJson (const Preset& preset, bool allOnOneLine = false) const;

    /** The "categoryPath" strings of a preset document's preset, empty when it has none. */
    [[nodiscard]] static juce::StringArray categoryPathOfDocument (const juce::String& text);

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

    static constexpr int minEditorPoints = WorkingPreset::minPoints,
                         maxEditorPoints = WorkingPreset::maxPoints;

    [[nodiscard]] bool hasWorkingPreset() const noexcept { return working.isOpen(); }
    [[nodiscard]] WorkingPreset& getWorkingPreset() noexcept { return working; }
    [[nodiscard]] const WorkingPreset& getWorkingPreset() const noexcept { return working; }

    /** See WorkingPreset::create. */
    void createWorkingPreset (const juce::String& name, int numPoints)
    {
        working.create (name, numPoints);
    }

    /** Copies the first library preset named `name` into the working preset (see
        WorkingPreset::open). False, with nothing changed, when no library preset has the name. */
    bool openWorkingPreset (const juce::String& name);

    void clearWorkingPreset() { working.clear(); }

    bool updateWorkingPoint (int stateIndex, int pointIndex, const EQPoint& point)
    {
        return working.updatePoint (stateIndex, pointIndex, point);
    }
    int addWorkingState (const juce::Array<EQPoint>& points) { return working.addState (points); }
    bool removeWorkingState (int index) { return working.removeState (index); }
    bool reorderWorkingState (int from, int to) { return working.reorderState (from, to); }

    [[nodiscard]] juce::String workingPresetToJson() const { return working.toJson(); }
    [[nodiscard]] juce::var workingPresetToVar() const { return working.toVar(); }

    //==============================================================================================
    // User presets

    /** Folders below the user presets folder that the listing walks; deeper categories are
        refused at save. */
    static constexpr int maxCategoryDepth = 8;
    /** The listing holds the first presets in path order up to this count. */
    static constexpr int maxListedUserPresets = 2000;
    /** Folder entries the listing looks at in all, so a huge folder cannot stall it. */
    static constexpr int maxUserPresetFolderEntries = 100000;
    /** The largest user preset file read, and so the largest a save writes. */
    static constexpr size_t maxUserPresetFileBytes = (size_t) kMaxPresetDocumentLength;
    /** The most states a user preset file may hold. */
    static constexpr int maxUserPresetStates = 1024;
    /** File names tried for one preset name: "<safe name>.json", then "<safe name>-2.json"... */
    static constexpr int maxFileNameVariants = 99;

    /** Writes the working preset (with its modulation) into the folder the category names below
        the user presets folder, through a temporary file in the same folder that is renamed into
        place, so an earlier file survives a failed save. The file is "<safe name>.json" unless
        that holds anything but a preset of the same name (names that differ can share a safe
        name), then the first of "<safe name>-2.json", "-3"... that is free or holds this name (or
        the previous name of this preset): a save never replaces another preset. When the name
       changed since it was created, opened or last saved, the file holding the previous name in
       that folder is then deleted and the library preset of that name removed. A category that
       would leave the user presets folder (a "." or ".." piece, an absolute path, an empty piece)
       or is deeper than maxCategoryDepth is refused, and so is a preset larger than a read accepts.
       `written` receives the file on success. */
    juce::Result saveWorkingPresetToFile (const juce::String& category,
                                          juce::File* written = nullptr);

    /** The file name stem of a preset name: space, "/", "\", ":", "*", "?", the double quote,
        "<", ">", "|" and control characters each become "-", and so does a leading "." (which
        would hide the file). */
    [[nodiscard]] static juce::String makeSafeFileName (const juce::String& name);

    /** A preset file below the user presets folder. */
    struct UserPresetFile
    {
        Preset preset; ///< categoryPath holds the folders below the user presets folder
        juce::File file;
    };

    /** What the listing shows of one user preset file. */
    struct UserPresetEntry
    {
        juce::String name;
        juce::StringArray categoryPath;
        juce::File file;
    };

    /** The first maxListedUserPresets readable preset files below the user presets folder, in
        path order. Hidden files, symbolic links, files that are not regular (FIFOs, devices), too
        large, or in folders nested deeper than maxCategoryDepth are not read; the paths of files
        that could not be read as a playable preset are added to `unreadable`. Only one file's
        content is held at a time. */
    [[nodiscard]] static std::vector<UserPresetEntry>
    listUserPresets (juce::StringArray& unreadable);

    /** The first readable preset file, in path order, whose preset carries exactly this name.
        `shouldStop`, asked before each file, ends the search early. */
    [[nodiscard]] static std::optional<UserPresetFile>
    findUserPresetByName (const juce::String& name,
                          const std::function<bool()>& shouldStop = nullptr);

    /** Reads one user preset file: the file must lie below the user presets folder (after
        resolving links), be a regular file of at most maxUserPresetFileBytes and hold a playable
        preset. Gives nothing otherwise, with the reason in `error`. Never waits on a FIFO. */
    [[nodiscard]] static std::optional<UserPresetFile> readUserPreset (const juce::File& file,
                                                                       juce::String& error);

    /** A user preset document as a user preset file holds it: playable (at most
        maxUserPresetStates states, points brought into the EQ's range), or nothing. */
    [[nodiscard]] static std::optional<Preset> readUserPresetDocument (const juce::String& text);

    /** Gives the user preset in `file` (see readUserPreset) a new name: the preset is written
        under it into the same folder through a temporary file renamed into place (taking the
        name's file unless that holds another preset, as a save does), then the old file goes.
        Empty names, "." and "..", control characters and names too long for a file are refused.
        `renamed` receives the new file on success. */
    juce::Result renameUserPreset (const juce::File& file, const juce::String& newName,
                                   juce::File* renamed = nullptr) const;

    /** Deletes the user preset in `file`: only a readable preset file inside the user presets
        folder, never a link. */
    static juce::Result deleteUserPreset (const juce::File& file);

private:
    friend struct PresetLibraryAccess; // tests/support: edits the library as a test case needs

    juce::Array<Preset> presets;
    WorkingPreset working;

    /** The preset files below the user presets folder in path order (see listUserPresets). */
    [[nodiscard]] static juce::Array<juce::File> sortedPresetFiles();

    /** The file in `folder` that holds a preset named `name` among its file name variants; for
        saving, otherwise the one holding a preset named `replaceable` (a renamed preset's own
        earlier file), otherwise the first free variant (none when every variant is taken). */
    [[nodiscard]] static juce::File fileForName (const juce::File& folder, const juce::String& name,
                                                 const juce::String& replaceable, bool forSaving);

    /** Sets `folder` to the folder the category's pieces name below the user presets folder, or
        answers why a save may not go there (it would leave the folder or lie too deep). */
    [[nodiscard]] static juce::Result saveFolderFor (const juce::StringArray& pieces,
                                                     juce::File& folder);
    /** Why the working preset would not read back from a file (name too long, too many
        states), or ok. */
    [[nodiscard]] juce::Result checkSavable() const;
};

} // namespace Ovlo
