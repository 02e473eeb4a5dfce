#include "processor/PresetChangeAction.h"

#include "processor/PluginProcessor.h"

namespace Ovlo
{
PresetChangeAction::PresetChangeAction (OvloAudioProcessor& processorToChange,
                                        juce::String previousName, juce::String requestedName)
    : processor (processorToChange)
    , oldPresetName (std::move (previousName))
    , newPresetName (std::move (requestedName))
{
}

bool PresetChangeAction::perform()
{
    processor.loadPresetByName (newPresetName);
    return true;
}

bool PresetChangeAction::undo()
{
    processor.loadPresetByName (oldPresetName);
    return true;
}

void PresetChangeAction::loadAsUndoableStep (OvloAudioProcessor& processor,
                                             const juce::String& name)
{
    auto& undoManager = processor.getUndoManager();
    const auto previousName = processor.getCurrentPresetName();
    undoManager.beginNewTransaction();
    undoManager.perform (new PresetChangeAction (processor, previousName, name), "Load Preset");
}

} // namespace Ovlo
