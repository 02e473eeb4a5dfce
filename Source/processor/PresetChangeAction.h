#pragma once

#include "presets/Preset.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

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

/** One load of a preset that is not in the library (a user preset) in the shared undo history,
    with the modulation set-up it brings: perform selects the loaded preset and, when it carries
    one, its modulation; undo selects what was current before and, when the load changed it, the
    modulation from before. */
class UserPresetLoadAction : public juce::UndoableAction
{
public:
    struct Selection
    {
        juce::String name;
        std::shared_ptr<const Preset> preset;
        juce::var modulation; ///< void: the modulation is left as it is
    };

    UserPresetLoadAction (OvloAudioProcessor& processorToChange, Selection before, Selection after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

    /** Records a load of `preset` under its name as its own "Load Preset" step and performs it. */
    static void loadAsUndoableStep (OvloAudioProcessor& processor,
                                    std::shared_ptr<const Preset> preset);

private:
    void select (const Selection& selection, bool withModulation);

    OvloAudioProcessor& processor;
    const Selection before, after;
};

} // namespace Ovlo
