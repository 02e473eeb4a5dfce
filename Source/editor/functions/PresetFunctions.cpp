// Reading and loading the factory preset library.

#include "editor/NativeFunctions.h"
#include "editor/functions/PageFunctionSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetChangeAction.h"

namespace Ovlo::pagefunctions
{
// Each lambda captures the processor by reference, so the processor must outlive the function list
// these entries are added to.
void addPresetLibraryFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("getPresetNames",
                   answering ([&processor] (ArgumentReader&)
                              { return processor.getPresetManager().getPresetList(); }));

    functions.add ("getCurrentPresetName",
                   answering ([&processor] (ArgumentReader&)
                              { return juce::var (processor.getCurrentPresetName()); }));

    functions.add ("getCurrentPresetData", answering (
                                               [&processor] (ArgumentReader&)
                                               {
                                                   // An empty current name answers an undefined var
                                                   // instead of a document, so the page can tell that
                                                   // no factory preset is selected; otherwise
                                                   // currentPresetDocument builds the answer.
                                                   return processor.getCurrentPresetName().isEmpty()
                                                              ? juce::var()
                                                              : currentPresetDocument (processor);
                                               }));

    functions.add ("loadPreset", needing (1, errorText ("No preset name provided"),
                                          [&processor] (ArgumentReader& in)
                                          {
                                              // The preset name is read from the call's first
                                              // argument.
                                              const auto name = in.text();
                                              // The load goes through PresetChangeAction as one
                                              // undoable step. The answer is then looked up again
                                              // by the same name, so an unknown name answers "{}"
                                              // and not an error.
                                              PresetChangeAction::loadAsUndoableStep (processor,
                                                                                      name);
                                              return presetDocumentOrEmpty (processor, name);
                                          }));
}

/** The factory library is built in, so there is nothing on disk to look at again: the page's
    "rescan" logs that it asked and is given the library's list. */
Handler logRescanAndListPresets (OvloAudioProcessor& processor)
{
    return answering (
        [&processor] (ArgumentReader&)
        {
            processor.backendLog ("Presets rescanned");
            return processor.getPresetManager().getPresetList();
        });
}

// A name found in the factory library answers its JSON from presetToJson. Any other name answers
// the text "{}", which is a string var and not an empty object.
juce::var presetDocumentOrEmpty (OvloAudioProcessor& processor, const juce::String& name)
{
    auto& presets = processor.getPresetManager();

    if (const auto* preset = presets.findPresetByName (name))
        return presets.presetToJson (*preset);

    return "{}";
}

} // namespace Ovlo::pagefunctions
