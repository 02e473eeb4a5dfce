#include "presets/PresetManager.h"

#include "PresetBinaryData.h"
#include "modulation/ModulationState.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
/** Most bytes a file name may have on the usual file systems. */
constexpr int maxFileNameBytes = 255;
/** Bounds of the user presets walk: deeper folders and further files are not read. */
constexpr int maxUserPresetFolderDepth = 8;
constexpr int maxUserPresetFiles = 2000;

const char* const invalidCategoryMessage =
    "Category is not valid: it must name folders inside the user presets folder";

bool hasControlCharacters (const juce::String& text)
{
    for (const auto character : text)
        if (character < 0x20 || character == 0x7f)
            return true;
    return false;
}

int utf8Length (const juce::String& text) { return (int) text.getNumBytesAsUTF8(); }

float finiteWithin (float value, float fallback, float lowest, float highest)
{
    return std::isfinite (value) ? juce::jlimit (lowest, highest, value) : fallback;
}

/** What the EQ can play: finite values within generous bounds around the factory ranges. */
EQPoint playablePoint (const EQPoint& point)
{
    return { finiteWithin (point.freq, 1000.0f, 20.0f, 20000.0f),
             finiteWithin (point.q, 1.0f, 0.1f, 40.0f),
             finiteWithin (point.gain, 0.0f, -48.0f, 48.0f),
             finiteWithin (point.drive, 0.0f, 0.0f, 10.0f),
             juce::isPositiveAndBelow (point.satType, 5) ? point.satType : 0 };
}

/** The folder a category names below `root`, or nothing when the category would leave it. */
std::optional<juce::File> categoryFolder (const juce::File& root, const juce::StringArray& pieces)
{
    auto folder = root;

    for (const auto& piece : pieces)
    {
        if (piece.isEmpty() || piece == "." || piece == ".." || hasControlCharacters (piece)
            || utf8Length (piece) > maxFileNameBytes)
            return std::nullopt;

        folder = folder.getChildFile (piece);

        // A piece the framework reads as an absolute path ("~user") lands elsewhere.
        if (! folder.isAChildOf (root))
            return std::nullopt;
    }

    return folder;
}

juce::StringArray categoryPieces (const juce::String& category)
{
    juce::StringArray pieces;
    pieces.addTokens (category, "/\\", "");
    return pieces;
}

/** Writes all of `bytes` to a new file; false, with the file removed, when any write fails. The
    stream classes of the framework do not report a short write, so this writes and syncs itself. */
bool writeNewFile (const juce::File& file, const char* bytes, size_t size)
{
    const auto fd =
        ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    auto ok = true;
    while (ok && size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
        {
            bytes += written;
            size -= (size_t) written;
        }
    }

    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;

    if (! ok)
        file.deleteFile();

    return ok;
}

/** Writes `text` with CR LF line breaks into a new file beside `target` and renames it over
    `target`, so `target` is either the old file or the complete new one. */
bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto temporary = target.getSiblingFile (
        ".ovlo-save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
        + ".tmp");
    const auto bytes = text.replace ("\r\n", "\n").replace ("\n", "\r\n").toStdString();

    if (! writeNewFile (temporary, bytes.data(), bytes.size()))
        return false;

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8())
        != 0)
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}

/** The path with every link resolved, or nothing when it does not exist. */
std::optional<juce::File> realPath (const juce::File& file)
{
    std::unique_ptr<char, decltype (&std::free)> resolved (
        ::realpath (file.getFullPathName().toRawUTF8(), nullptr), &std::free);

    if (resolved == nullptr)
        return std::nullopt;

    return juce::File (juce::String::fromUTF8 (resolved.get()));
}

/** The file of this name in `folder`, taken literally: the framework's child-file rule would read
    a name starting with "~" as a home folder elsewhere. */
juce::File fileIn (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

bool isHidden (const juce::File& file) { return file.getFileName().startsWithChar ('.'); }

void collectPresetFiles (const juce::File& folder, int depth, juce::Array<juce::File>& files)
{
    if (depth > maxUserPresetFolderDepth)
        return;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (files.size() >= maxUserPresetFiles)
            return;

        const auto& file = entry.getFile();
        if (isHidden (file) || file.isSymbolicLink())
            continue;

        if (entry.isDirectory())
            collectPresetFiles (file, depth + 1, files);
        else if (file.getFileExtension().equalsIgnoreCase (".json"))
            files.add (file);
    }
}
} // namespace

PresetManager::PresetManager() { loadFactoryPresets(); }

void PresetManager::loadFactoryPresets()
{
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

        auto preset = parsePresetDocument (juce::String::fromUTF8 (data, size));

        if (! preset.has_value())
            continue;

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

juce::String PresetManager::presetToJson (const Preset& preset) const
{
    juce::Array<juce::var> states;

    for (const auto& state : preset.states)
        states.add (pointsToVar (state));

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", preset.name);
    object->setProperty ("categoryPath", juce::var (preset.categoryPath));
    object->setProperty ("numPoints", preset.numPoints);
    object->setProperty ("states", states);

    if (! preset.modulation.isVoid())
        object->setProperty ("modulation", preset.modulation);

    auto* document = new juce::DynamicObject();
    document->setProperty ("preset", juce::var (object));
    return juce::JSON::toString (juce::var (document), false);
}

juce::File PresetManager::getUserPresetsDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ovlo")
        .getChildFile ("User Presets");
}

juce::StringArray PresetManager::categoryPathForFileName (const juce::String& fileName)
{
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

//==================================================================================================
void PresetManager::createWorkingPreset (const juce::String& name, int numPoints)
{
    jassert (numPoints >= minEditorPoints && numPoints <= maxEditorPoints);

    juce::Array<EQPoint> state;
    for (int j = 0; j < numPoints; ++j)
    {
        EQPoint point;
        point.freq = 50.0f * std::pow (240.0f, (float) j / (float) (numPoints - 1));
        state.add (point);
    }

    workingPreset.name = name;
    workingPreset.categoryPath = { "User" };
    workingPreset.numPoints = numPoints;
    workingPreset.states = { state, state };
    hasWorkingPreset = true;
    previousName = name;
}

bool PresetManager::openWorkingPreset (const juce::String& name)
{
    const auto* found = findPresetByName (name);
    if (found == nullptr)
        return false;

    workingPreset = *found;
    hasWorkingPreset = true;
    previousName = found->name;

    if (! workingPreset.name.endsWith (" (edited)"))
        workingPreset.name << " (edited)";

    workingPreset.categoryPath = { "User" };
    return true;
}

void PresetManager::clearWorkingPreset()
{
    workingPreset = Preset();
    previousName.clear();
    hasWorkingPreset = false;
}

bool PresetManager::updateWorkingPoint (int stateIndex, int pointIndex, const EQPoint& point)
{
    if (! hasWorkingPreset || ! juce::isPositiveAndBelow (stateIndex, workingPreset.states.size()))
        return false;

    auto& state = workingPreset.states.getReference (stateIndex);
    if (! juce::isPositiveAndBelow (pointIndex, state.size()))
        return false;

    state.set (pointIndex, playablePoint (point));
    return true;
}

int PresetManager::addWorkingState (const juce::Array<EQPoint>& points)
{
    if (! hasWorkingPreset || points.size() != workingPreset.numPoints)
        return -1;

    juce::Array<EQPoint> state;
    for (const auto& point : points)
        state.add (playablePoint (point));

    workingPreset.states.add (std::move (state));
    return workingPreset.states.size() - 1;
}

bool PresetManager::removeWorkingState (int index)
{
    if (! hasWorkingPreset || ! juce::isPositiveAndBelow (index, workingPreset.states.size())
        || workingPreset.states.size() < 3)
        return false;

    workingPreset.states.remove (index);
    return true;
}

bool PresetManager::reorderWorkingState (int from, int to)
{
    const auto count = workingPreset.states.size();
    if (! hasWorkingPreset || ! juce::isPositiveAndBelow (from, count)
        || ! juce::isPositiveAndBelow (to, count))
        return false;

    workingPreset.states.move (from, to);
    return true;
}

juce::String PresetManager::workingPresetToJson() const
{
    auto* document = new juce::DynamicObject();
    document->setProperty ("preset", workingPresetObject (true));
    return juce::JSON::toString (juce::var (document), false);
}

juce::var PresetManager::workingPresetToVar() const { return workingPresetObject (false); }

juce::var PresetManager::workingPresetObject (bool withCategoryPath) const
{
    juce::Array<juce::var> states;
    for (const auto& state : workingPreset.states)
        states.add (pointsToVar (state));

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", workingPreset.name);
    object->setProperty ("numPoints", workingPreset.numPoints);
    if (withCategoryPath)
        object->setProperty ("categoryPath", juce::var (workingPreset.categoryPath));
    object->setProperty ("states", states);
    return juce::var (object);
}

//==================================================================================================
juce::String PresetManager::makeSafeFileName (const juce::String& name)
{
    static const juce::String unsafe { " /\\:*?\"<>|" };
    juce::String safe;

    for (const auto character : name)
    {
        if (character < 0x20 || character == 0x7f || unsafe.containsChar (character))
            safe << '-';
        else
            safe << juce::String::charToString (character);
    }

    return safe;
}

juce::Result PresetManager::saveWorkingPresetToFile (const juce::String& category,
                                                     juce::File* written)
{
    if (! hasWorkingPreset)
        return juce::Result::fail ("No working preset to save");

    if (workingPreset.name.isEmpty())
        return juce::Result::fail ("Preset name cannot be empty");

    const auto root = getUserPresetsDirectory();
    const auto pieces = categoryPieces (category);
    const auto folder = categoryFolder (root, pieces);
    if (! folder.has_value())
        return juce::Result::fail (invalidCategoryMessage);

    const auto fileName = makeSafeFileName (workingPreset.name) + ".json";
    if (utf8Length (fileName) > maxFileNameBytes)
        return juce::Result::fail ("Preset name is too long");

    // A link inside the folder must not carry the save elsewhere: the deepest part of the path
    // that exists already has to resolve inside the user presets folder.
    if (root.exists())
    {
        auto existing = *folder;
        while (! existing.exists())
            existing = existing.getParentDirectory();

        const auto realRoot = realPath (root);
        const auto realExisting = realPath (existing);
        if (! realRoot.has_value() || ! realExisting.has_value()
            || (*realExisting != *realRoot && ! realExisting->isAChildOf (*realRoot)))
            return juce::Result::fail (invalidCategoryMessage);
    }

    if (! folder->exists())
        if (const auto created = folder->createDirectory(); created.failed())
            return juce::Result::fail ("Failed to create directory: " + created.getErrorMessage());

    workingPreset.categoryPath = pieces;

    const auto file = fileIn (*folder, fileName);
    if (file.isDirectory() || ! replaceFileAtomically (file, presetToJson (workingPreset)))
        return juce::Result::fail ("Failed to write preset file");

    // Only once the new file is in place does the one of the previous name go.
    if (previousName.isNotEmpty() && previousName != workingPreset.name)
    {
        const auto previousFile = fileIn (*folder, makeSafeFileName (previousName) + ".json");
        // A folder of that name stays; a link is removed itself, never what it points at.
        if (previousFile != file && previousFile.existsAsFile())
            previousFile.deleteFile();

        removePresetByName (previousName);
    }

    previousName = workingPreset.name;

    if (written != nullptr)
        *written = file;

    return juce::Result::ok();
}

//==================================================================================================
std::vector<PresetManager::UserPresetFile>
PresetManager::findUserPresets (juce::StringArray& unreadable)
{
    const auto root = getUserPresetsDirectory();
    juce::Array<juce::File> files;

    if (root.isDirectory())
        collectPresetFiles (root, 0, files);

    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });

    std::vector<UserPresetFile> found;
    for (const auto& file : files)
    {
        juce::String error;
        if (auto preset = readUserPreset (file, error))
            found.push_back (std::move (*preset));
        else
            unreadable.add (file.getFullPathName());
    }

    return found;
}

std::optional<PresetManager::UserPresetFile>
PresetManager::findUserPresetByName (const juce::String& name)
{
    juce::StringArray unreadable;
    auto found = findUserPresets (unreadable);
    const auto match =
        std::find_if (found.begin(), found.end(),
                      [&name] (const auto& entry) { return entry.preset.name == name; });

    if (match == found.end())
        return std::nullopt;
    return std::move (*match);
}

std::optional<PresetManager::UserPresetFile> PresetManager::readUserPreset (const juce::File& file,
                                                                            juce::String& error)
{
    const auto root = realPath (getUserPresetsDirectory());
    const auto resolved = realPath (file);

    if (! root.has_value() || ! resolved.has_value() || ! resolved->isAChildOf (*root)
        || ! resolved->existsAsFile())
    {
        error = "The file is not a preset in the user presets folder";
        return std::nullopt;
    }

    if (resolved->getSize() > Ovlo::ModulationState::maxStateTextLength)
    {
        error = "The preset file is too large";
        return std::nullopt;
    }

    const auto text = resolved->loadFileAsString();

    // The bounded reader refuses text nested too deeply before the document is read.
    auto preset =
        Ovlo::ModulationState::parse (text).isObject() ? parsePresetDocument (text) : std::nullopt;
    if (! preset.has_value() || ! preset->isUsable() || preset->states.size() > 1024)
    {
        error = "The preset file is damaged or holds no playable preset";
        return std::nullopt;
    }

    for (auto& state : preset->states)
        for (auto& point : state)
            point = playablePoint (point);

    juce::StringArray categoryPath;
    for (auto folder = resolved->getParentDirectory(); folder != *root && folder.isAChildOf (*root);
         folder = folder.getParentDirectory())
        categoryPath.insert (0, folder.getFileName());

    preset->categoryPath = categoryPath;
    return UserPresetFile { std::move (*preset), *resolved };
}
