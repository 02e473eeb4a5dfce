// The user presets folder: listing, reading and saving preset files below it.
#include "presets/PresetManager.h"

#include "files/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovlo
{
namespace
{
/** Most bytes a file name may have on the usual file systems. */
constexpr int maxFileNameBytes = 255;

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

/** The UTF-8 bytes of `text` with every LF that has no CR before it preceded by one, in one pass
    (a whole-text replace per kind of break copies the text once per line). */
std::string withCrLfLineBreaks (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    std::string bytes;
    bytes.reserve (length + length / 16);

    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            bytes += '\r';
        bytes += utf8[i];
    }

    return bytes;
}

/** Writes `bytes` into a new file beside `target` and renames it over `target`, so `target` is
    either the old file or the complete new one. */
bool replaceFileAtomically (const juce::File& target, const std::string& bytes)
{
    const auto temporary = target.getSiblingFile (
        ".ovlo-save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
        + ".tmp");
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

/** False when a link inside `root` carries `folder` elsewhere: the deepest part of the path that
    exists already has to resolve inside `root`. */
bool staysInside (const juce::File& root, const juce::File& folder)
{
    if (! root.exists())
        return true;

    auto existing = folder;
    while (! existing.exists())
        existing = existing.getParentDirectory();

    const auto realRoot = realPath (root);
    const auto realExisting = realPath (existing);
    return realRoot.has_value() && realExisting.has_value()
           && (*realExisting == *realRoot || realExisting->isAChildOf (*realRoot));
}

/** The file of this name in `folder`, taken literally: the framework's child-file rule would read
    a name starting with "~" as a home folder elsewhere. */
juce::File fileIn (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

bool isHidden (const juce::File& file) { return file.getFileName().startsWithChar ('.'); }

/** Adds the preset files below `folder` (not hidden, not links) up to the walk's depth, looking
    at no more than `entriesLeft` folder entries in all. */
void collectPresetFiles (const juce::File& folder, int depth, juce::Array<juce::File>& files,
                         int& entriesLeft)
{
    if (depth > PresetManager::maxCategoryDepth)
        return;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (--entriesLeft < 0)
            return;

        const auto& file = entry.getFile();
        if (isHidden (file) || file.isSymbolicLink())
            continue;

        if (entry.isDirectory())
            collectPresetFiles (file, depth + 1, files, entriesLeft);
        else if (file.getFileExtension().equalsIgnoreCase (".json"))
            files.add (file);
    }
}
} // namespace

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

    // A name starting with "." would make a hidden file, which no listing shows.
    if (safe.startsWithChar ('.'))
        safe = "-" + safe.substring (1);

    return safe;
}

juce::File PresetManager::fileForName (const juce::File& folder, const juce::String& name,
                                       const juce::String& replaceable, bool forSaving)
{
    const auto stem = makeSafeFileName (name);
    juce::File holdingReplaceable, firstFree;

    for (int variant = 1; variant <= maxFileNameVariants; ++variant)
    {
        const auto fileName =
            stem + (variant == 1 ? juce::String() : "-" + juce::String (variant)) + ".json";
        if (utf8Length (fileName) > maxFileNameBytes)
            break;

        const auto file = fileIn (folder, fileName);

        // Nothing there (not even a dangling link), or a folder, which a save then fails to
        // replace, as it always did.
        if ((! file.exists() && ! file.isSymbolicLink()) || file.isDirectory())
        {
            if (firstFree == juce::File())
                firstFree = file;
            continue;
        }

        juce::String error;
        const auto existing = readUserPreset (file, error);
        if (! existing.has_value())
            continue;
        if (existing->preset.name == name)
            return file;
        if (replaceable.isNotEmpty() && existing->preset.name == replaceable
            && holdingReplaceable == juce::File())
            holdingReplaceable = file;
    }

    if (! forSaving)
        return {};
    return holdingReplaceable != juce::File() ? holdingReplaceable : firstFree;
}

juce::Result PresetManager::checkSavable() const
{
    const auto& preset = working.preset();
    if (utf8Length (makeSafeFileName (preset.name) + ".json") > maxFileNameBytes)
        return juce::Result::fail ("Preset name is too long");

    if (preset.states.size() > maxUserPresetStates)
        return juce::Result::fail ("The preset has too many states to be read back: at most "
                                   + juce::String (maxUserPresetStates));
    return juce::Result::ok();
}

juce::Result PresetManager::saveFolderFor (const juce::StringArray& pieces, juce::File& folder)
{
    const auto named = categoryFolder (getUserPresetsDirectory(), pieces);
    if (! named.has_value())
        return juce::Result::fail (invalidCategoryMessage);
    folder = *named;

    // The list would never show a preset below the folders it walks.
    if (pieces.size() > maxCategoryDepth)
        return juce::Result::fail ("Category is too deep: at most "
                                   + juce::String (maxCategoryDepth) + " folders");

    return juce::Result::ok();
}

juce::Result PresetManager::saveWorkingPresetToFile (const juce::String& category,
                                                     juce::File* written)
{
    if (! working.isOpen())
        return juce::Result::fail ("No working preset to save");

    if (working.preset().name.isEmpty())
        return juce::Result::fail ("Preset name cannot be empty");

    const auto pieces = categoryPieces (category);
    juce::File folder;
    if (const auto allowed = saveFolderFor (pieces, folder); allowed.failed())
        return allowed;

    if (const auto savable = checkSavable(); savable.failed())
        return savable;

    if (! staysInside (getUserPresetsDirectory(), folder))
        return juce::Result::fail (invalidCategoryMessage);

    if (! folder.exists())
        if (const auto created = folder.createDirectory(); created.failed())
            return juce::Result::fail ("Failed to create directory: " + created.getErrorMessage());

    // Names that differ can share a file name ("a/b" and "a\b"); a file holding another preset
    // (or anything that is not a preset) is never replaced: the save takes the next free variant.
    // The file of this preset's previous name may be taken over: it goes after the save.
    const auto& name = working.preset().name;
    const auto previousName = working.getPreviousName();
    const auto renamed = previousName != name ? previousName : juce::String();
    const auto file = fileForName (folder, name, renamed, true);
    if (file == juce::File())
        return juce::Result::fail ("Too many files already use the file name of this preset");

    working.setCategoryPath (pieces);
    const auto bytes = withCrLfLineBreaks (presetToJson (working.preset()));
    if (bytes.size() > maxUserPresetFileBytes)
        return juce::Result::fail ("The preset is too large to be read back: remove modulators "
                                   "or envelope points");

    if (file.isDirectory() || ! replaceFileAtomically (file, bytes))
        return juce::Result::fail ("Failed to write preset file");

    // Only once the new file is in place does the one of the previous name go: the file that
    // holds a preset of that name, never one that only shares its file name.
    if (renamed.isNotEmpty())
    {
        const auto previousFile = fileForName (folder, renamed, {}, false);
        if (previousFile != juce::File() && previousFile != file)
            previousFile.deleteFile();

        removePresetByName (renamed);
    }

    working.markSaved();

    if (written != nullptr)
        *written = file;

    return juce::Result::ok();
}

//==================================================================================================
namespace
{
/** What a listing learnt of one file: a later listing reads it again only when it changed. */
struct ListedFile
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modifiedNs = 0;
    std::optional<PresetManager::UserPresetEntry> entry; ///< nothing: not a playable preset

    [[nodiscard]] bool isSameFileAs (const ListedFile& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size
               && modifiedNs == other.modifiedNs;
    }
};

/** The files of the last listing, so that a folder of large presets is read once and not at
    every refresh of the page's list. */
std::mutex listedFilesLock;
std::map<juce::String, ListedFile> listedFiles;
} // namespace

std::vector<PresetManager::UserPresetEntry>
PresetManager::listUserPresets (juce::StringArray& unreadable)
{
    std::vector<UserPresetEntry> found;
    std::map<juce::String, ListedFile> listed;

    for (const auto& file : sortedPresetFiles())
    {
        if ((int) found.size() == maxListedUserPresets)
            break;

        const auto path = file.getFullPathName();
        struct stat status
        {
        };
        if (::stat (path.toRawUTF8(), &status) != 0)
            continue; // gone since the walk

        ListedFile now { status.st_dev, status.st_ino, status.st_size,
                         (long long) status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
                         std::nullopt };
        {
            const std::lock_guard<std::mutex> guard (listedFilesLock);
            if (const auto known = listedFiles.find (path);
                known != listedFiles.end() && known->second.isSameFileAs (now))
                now.entry = known->second.entry;
            else
                now.size = -1; // not known yet
        }

        if (now.size < 0)
        {
            now.size = status.st_size;
            juce::String error;
            if (auto preset = readUserPreset (file, error))
                now.entry = UserPresetEntry { preset->preset.name, preset->preset.categoryPath,
                                              preset->file };
        }

        if (now.entry.has_value())
            found.push_back (*now.entry);
        else
            unreadable.add (path);

        listed[path] = std::move (now);
    }

    const std::lock_guard<std::mutex> guard (listedFilesLock);
    listedFiles = std::move (listed);
    return found;
}

std::optional<PresetManager::UserPresetFile>
PresetManager::findUserPresetByName (const juce::String& name,
                                     const std::function<bool()>& shouldStop)
{
    for (const auto& file : sortedPresetFiles())
    {
        if (shouldStop != nullptr && shouldStop())
            break;

        juce::String error;
        if (auto preset = readUserPreset (file, error); preset && preset->preset.name == name)
            return preset;
    }

    return std::nullopt;
}

juce::Array<juce::File> PresetManager::sortedPresetFiles()
{
    const auto root = getUserPresetsDirectory();
    juce::Array<juce::File> files;
    int entriesLeft = maxUserPresetFolderEntries;

    if (root.isDirectory())
        collectPresetFiles (root, 0, files, entriesLeft);

    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

std::optional<Preset> PresetManager::readUserPresetDocument (const juce::String& text)
{
    auto preset = parsePresetDocument (text);
    if (! preset.has_value() || ! preset->isUsable() || preset->states.size() > maxUserPresetStates)
        return std::nullopt;

    for (auto& state : preset->states)
        for (auto& point : state)
            point = playablePoint (point);

    return preset;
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

    // Only a regular file is read (a FIFO or a device is refused at once, never waited on or
    // read without end), and never more of it than a preset can hold.
    juce::String whyNot;
    const auto text = files::readRegularTextFile (*resolved, maxUserPresetFileBytes, &whyNot);
    if (! text.has_value())
    {
        error = whyNot.startsWith ("larger")
                    ? "The preset file is too large"
                    : "The file is not a preset in the user presets folder";
        return std::nullopt;
    }

    auto preset = readUserPresetDocument (*text);
    if (! preset.has_value())
    {
        error = "The preset file is damaged or holds no playable preset";
        return std::nullopt;
    }

    juce::StringArray categoryPath;
    for (auto folder = resolved->getParentDirectory(); folder != *root && folder.isAChildOf (*root);
         folder = folder.getParentDirectory())
        categoryPath.insert (0, folder.getFileName());

    preset->categoryPath = categoryPath;
    return UserPresetFile { std::move (*preset), *resolved };
}

//==================================================================================================
juce::Result PresetManager::renameUserPreset (const juce::File& file, const juce::String& newName,
                                              juce::File* renamed) const
{
    juce::String error;
    auto found = file.isSymbolicLink() ? std::nullopt : readUserPreset (file, error);
    if (! found.has_value())
        return juce::Result::fail (
            error.isEmpty() ? "The file is not a preset in the user presets folder" : error);

    const auto name = newName.trim();
    if (name.isEmpty())
        return juce::Result::fail ("Preset name cannot be empty");
    if (name == "." || name == ".." || hasControlCharacters (name))
        return juce::Result::fail ("Preset name is not valid");
    if (utf8Length (makeSafeFileName (name) + ".json") > maxFileNameBytes)
        return juce::Result::fail ("Preset name is too long");

    // The new name's file in the same folder: never one holding another preset.
    const auto folder = found->file.getParentDirectory();
    const auto target = fileForName (folder, name, found->preset.name, true);
    if (target == juce::File())
        return juce::Result::fail ("Too many files already use the file name of this preset");

    auto preset = found->preset;
    preset.name = name;
    const auto bytes = withCrLfLineBreaks (presetToJson (preset));
    if (bytes.size() > maxUserPresetFileBytes)
        return juce::Result::fail ("The preset is too large to be read back");
    if (target.isDirectory() || ! replaceFileAtomically (target, bytes))
        return juce::Result::fail ("Failed to write preset file");

    if (target != found->file)
        found->file.deleteFile();
    if (renamed != nullptr)
        *renamed = target;
    return juce::Result::ok();
}

juce::Result PresetManager::deleteUserPreset (const juce::File& file)
{
    // Only a readable preset file inside the folder goes, never what a link points to.
    juce::String error;
    const auto found = file.isSymbolicLink() ? std::nullopt : readUserPreset (file, error);
    if (! found.has_value())
        return juce::Result::fail (
            error.isEmpty() ? "The file is not a preset in the user presets folder" : error);

    return found->file.deleteFile() ? juce::Result::ok()
                                    : juce::Result::fail ("Failed to delete preset file");
}

} // namespace Ovlo
