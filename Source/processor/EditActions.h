#pragma once

#include "presets/Preset.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Ovlo
{
class OvloAudioProcessor;

/** Decides whether an edit joins the undo step before it: a run of edits of the same thing (one
    key), each within `pause` of the one before, with nothing else recorded in between, is one
    step. An empty key never joins. */
class EditRun
{
public:
    static constexpr juce::uint32 pause = 1000; ///< milliseconds

    /** Starts a new step named `stepName` unless the edit keyed `key` continues the run. Answers
        whether it continues. */
    bool beginStep (juce::UndoManager& undoManager, const juce::String& key,
                    const juce::String& stepName);

private:
    juce::String lastKey;
    juce::uint32 lastTime = 0;
};

/** One edit of the modulators (add, remove, settings, targets, steps, MSEG points) in the shared
    undo history. It keeps the modulation set-up from before and after the edit; undo and redo
    put one of them back. Edits of one key merge, keeping the first set-up before and the last
    after. */
class ModulationEditAction : public juce::UndoableAction
{
public:
    /** `textLength`: the two set-ups' JSON length, which sets the step's size in the history. */
    ModulationEditAction (OvloAudioProcessor& processorToChange, juce::var stateBefore,
                          juce::var stateAfter, juce::String mergeKey, int textLength);

    /** The first perform finds the edit made already; later ones (redo) put it back. */
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    /** Runs `edit` on the processor's modulation engine and records what it changed as an undo
        step (none when nothing changed). */
    static void record (OvloAudioProcessor& processor, EditRun& run, const juce::String& key,
                        const std::function<void()>& edit);

private:
    void apply (const juce::var& state);

    OvloAudioProcessor& processor;
    const juce::var before, after;
    const juce::String key;
    const int sizeInUnits;
    bool applied = true; ///< the edit is in place and the next perform is the manager's first
};

/** One edit of the working preset's points or states in the shared undo history, keeping the
    states from before and after. Undo and redo play the result while editing; once the working
    preset is gone (editing ended), they change nothing. */
class WorkingPresetEditAction : public juce::UndoableAction
{
public:
    using States = juce::Array<juce::Array<EQPoint>>;

    WorkingPresetEditAction (OvloAudioProcessor& processorToChange, States statesBefore,
                             States statesAfter, juce::String mergeKey);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    /** Runs `edit` and records what it changed in the working preset's states as an undo step;
        answers what `edit` answers. */
    static juce::var record (OvloAudioProcessor& processor, EditRun& run, const juce::String& key,
                             const std::function<juce::var()>& edit);

private:
    void apply (const States& states);

    OvloAudioProcessor& processor;
    const States before, after;
    const juce::String key;
    bool applied = true;
};

} // namespace Ovlo
