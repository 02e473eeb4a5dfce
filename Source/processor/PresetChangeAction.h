#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Ovlo
{
class OvloAudioProcessor;

/** One preset load in the shared undo history: perform selects the new name, undo the name that
    was current before (an empty name clears the selection). Loads are never merged. */
class PresetChangeAction : public juce::UndoableAction
{
public:
    PresetChangeAction (OvloAudioProcessor& processorToChange, juce::String previousName,
                        juce::String requestedName);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

    /** Records a load of `name` as its own "Load Preset" step and performs it. */
    static void loadAsUndoableStep (OvloAudioProcessor& processor, const juce::String& name);

private:
    OvloAudioProcessor& processor;
    const juce::String oldPresetName;
    const juce::String newPresetName;
};

} // namespace Ovlo
