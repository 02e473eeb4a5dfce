// Reading back what the user saved: listing the user presets folder, loading from it, renaming
// and deleting its presets.

#include "editor/functions/PageFunctionSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetChangeAction.h"

namespace Ovlo::pagefunctions
{
namespace
{
// Files that listUserPresets reports as unreadable are logged one line each. The answer holds only
// the entries it returned as found, each as a {name, categoryPath, filePath} object.
juce::var listUserPresets (OvloAudioProcessor& processor)
{
    juce::StringArray unreadable;
    const auto found = PresetManager::listUserPresets (unreadable);

    for (const auto& path : unreadable)
        processor.backendLog ("Skipped unreadable user preset: " + path);

    juce::Array<juce::var> list;
    for (const auto& entry : found)
        list.add (makeObject ({ { "name", entry.name },
                                { "categoryPath", entry.categoryPath },
                                { "filePath", entry.file.getFullPathName() } }));
    return list;
}

/** The file a path argument names: only an absolute path ("~" is not expanded). */
juce::File presetFileArgument (ArgumentReader& in)
{
    // The argument is consumed only if it is text. A missing or non-text argument becomes an empty
    // path, which the check below turns into the default File. For example, "presets/a.json"
    // (relative) and "~/a.json" also give File(), which callers answer as "No preset file
    // provided".
    const auto path = in.hasMore() && in.nextIsText() ? in.text() : juce::String();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return {};
    return juce::File (path);
}

// On a read failure the answer is the error text from readUserPreset and nothing is loaded.
// Otherwise the preset is loaded as an undoable step and its JSON is the answer.
juce::var loadUserPreset (OvloAudioProcessor& processor, ArgumentReader& in)
{
    const auto file = presetFileArgument (in);
    if (file == juce::File())
        return errorText ("No preset file provided");

    juce::String error;
    const auto loaded = PresetManager::readUserPreset (file, error);
    if (! loaded.has_value())
        return errorText (error);

    // The read preset is copied into a new shared, const object. The undo action is given that
    // object, and the JSON answer is built from the same one.
    const auto preset = std::make_shared<const Preset> (loaded->preset);
    UserPresetLoadAction::loadAsUndoableStep (processor, preset);
    return processor.getPresetManager().presetToJson (*preset, true);
}

/** The answer of a change to the folder: {"success"} with "path" or "error". */
juce::var folderChangeAnswer (const juce::Result& result, const juce::File& file)
{
    // A failed result wins even when a file is given. A success with the default File leaves out
    // "path", as the delete answer always does.
    if (result.failed())
        return makeObject ({ { "success", false }, { "error", result.getErrorMessage() } });
    if (file == juce::File())
        return makeObject ({ { "success", true } });
    return makeObject ({ { "success", true }, { "path", file.getFullPathName() } });
}

// Both functions answer a missing or relative path with the same failure, before the preset
// manager is called at all.
void addFolderChangeFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("renameUserPreset",
                   answering (
                       [&processor] (ArgumentReader& in)
                       {
                           const auto file = presetFileArgument (in);
                           // The new name is optional here. A missing or non-text second argument
                           // passes an empty String, and renameUserPreset's Result decides what
                           // that means.
                           const auto name =
                               in.hasMore() && in.nextIsText() ? in.text() : juce::String();
                           // renamed stays the default File unless renameUserPreset fills it in,
                           // in which case the success answer carries no "path".
                           juce::File renamed;
                           const auto result = file == juce::File()
                                                   ? juce::Result::fail ("No preset file provided")
                                                   : processor.getPresetManager().renameUserPreset (
                                                       file, name, &renamed);
                           if (result.wasOk())
                               processor.backendLog ("Renamed user preset to: " + name.trim());
                           return folderChangeAnswer (result, renamed);
                       }));

    functions.add ("deleteUserPreset",
                   answering (
                       [&processor] (ArgumentReader& in)
                       {
                           const auto file = presetFileArgument (in);
                           const auto result = file == juce::File()
                                                   ? juce::Result::fail ("No preset file provided")
                                                   : PresetManager::deleteUserPreset (file);
                           if (result.wasOk())
                               processor.backendLog ("Deleted user preset: "
                                                     + file.getFullPathName());
                           // Passing the default File means a successful delete always answers
                           // just {"success": true}.
                           return folderChangeAnswer (result, {});
                       }));
}
} // namespace

void addUserPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("getUserPresets", answering ([&processor] (ArgumentReader&)
                                                { return listUserPresets (processor); }));

    functions.add ("loadUserPreset", answering ([&processor] (ArgumentReader& in)
                                                { return loadUserPreset (processor, in); }));

    addFolderChangeFunctions (functions, processor);
}

} // namespace Ovlo::pagefunctions
