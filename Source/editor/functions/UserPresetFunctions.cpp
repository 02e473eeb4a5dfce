// Reading back what the user saved: listing the user presets folder and loading from it.

#include "editor/functions/PageFunctionSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetChangeAction.h"

namespace Ovlo::pagefunctions
{
namespace
{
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

/** Only an absolute path is read; "~" is not expanded. */
juce::var loadUserPreset (OvloAudioProcessor& processor, const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return errorText ("No preset file provided");

    juce::String error;
    const auto loaded = PresetManager::readUserPreset (juce::File (path), error);
    if (! loaded.has_value())
        return errorText (error);

    const auto preset = std::make_shared<const Preset> (loaded->preset);
    UserPresetLoadAction::loadAsUndoableStep (processor, preset);
    return processor.getPresetManager().presetToJson (*preset, true);
}
} // namespace

void addUserPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("getUserPresets", answering ([&processor] (ArgumentReader&)
                                                { return listUserPresets (processor); }));

    functions.add ("loadUserPreset", answering (
                                         [&processor] (ArgumentReader& in)
                                         {
                                             const auto path = in.hasMore() && in.nextIsText()
                                                                   ? in.text()
                                                                   : juce::String();
                                             return loadUserPreset (processor, path);
                                         }));
}

} // namespace Ovlo::pagefunctions
