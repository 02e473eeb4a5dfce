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

/** An undo step that keeps what an edit changed from before and after it: undo puts back the
    one before, redo the one after. Steps of one key merge, keeping the first before and the last
    after. */
template <typename State>
class BeforeAfterAction : public juce::UndoableAction
{
public:
    /** The first perform finds the edit made already; later ones (redo) put it back. */
    bool perform() override
    {
        if (! applied)
            apply (after);
        applied = false;
        return true;
    }

    bool undo() override
    {
        apply (before);
        return true;
    }

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        auto* edit = dynamic_cast<BeforeAfterAction*> (next);
        if (edit == nullptr || key.isEmpty() || edit->key != key)
            return nullptr;
        auto* merged = mergedWith (*edit);
        merged->applied =
            false; // the manager keeps it in place of both, and never performs it first
        return merged;
    }

protected:
    BeforeAfterAction (State stateBefore, State stateAfter, juce::String mergeKey)
        : before (std::move (stateBefore))
        , after (std::move (stateAfter))
        , key (std::move (mergeKey))
    {
    }

    virtual void apply (const State& state) = 0;

    /** A new step going from this one's before to `next`'s after. */
    virtual BeforeAfterAction* mergedWith (const BeforeAfterAction& next) const = 0;

    const State before, after;
    const juce::String key;

private:
    bool applied = true; ///< the edit is in place and the next perform is the manager's first
};

/** One edit of the modulators (add, remove, settings, targets, steps, MSEG points) in the shared
    undo history, keeping the modulation set-up from before and after the edit. */
class ModulationEditAction : public BeforeAfterAction<juce::var>
{
public:
    /** `textLength`: the two set-ups' JSON length, which sets the step's size in the history. */
    ModulationEditAction (OvloAudioProcessor& processorToChange, juce::var stateBefore,
                          juce::var stateAfter, juce::String mergeKey, int textLength);

    int getSizeInUnits() override { return sizeInUnits; }

    /** Runs `edit` on the processor's modulation engine and records what it changed as an undo
        step (none when nothing changed). */
    static void record (OvloAudioProcessor& processor, EditRun& run, const juce::String& key,
                        const std::function<void()>& edit);

private:
    void apply (const juce::var& state) override;
    BeforeAfterAction* mergedWith (const BeforeAfterAction& next) const override;

    OvloAudioProcessor& processor;
    const int sizeInUnits;
};

/** What point and state edits change in a preset: its states, and each point's type and switch
    (one entry per point, bells and on included, so that equal presets compare equal). */
struct EditedPoints
{
    juce::Array<juce::Array<EQPoint>> states;
    juce::Array<dsp::FilterType> types;
    juce::Array<bool> enabled;

    [[nodiscard]] static EditedPoints of (const Preset& preset);
    bool operator== (const EditedPoints& other) const
    {
        return states == other.states && types == other.types && enabled == other.enabled;
    }
};

/** One edit of the working preset's points or states in the shared undo history, keeping the
    points from before and after. Undo and redo play the result while editing; once the working
    preset is gone (editing ended), they change nothing. */
class WorkingPresetEditAction : public BeforeAfterAction<EditedPoints>
{
public:
    WorkingPresetEditAction (OvloAudioProcessor& processorToChange, EditedPoints pointsBefore,
                             EditedPoints pointsAfter, juce::String mergeKey);

    int getSizeInUnits() override;

    /** Runs `edit` and records what it changed in the working preset's points as an undo step;
        answers what `edit` answers. */
    static juce::var record (OvloAudioProcessor& processor, EditRun& run, const juce::String& key,
                             const std::function<juce::var()>& edit);

private:
    void apply (const EditedPoints& points) override;
    BeforeAfterAction* mergedWith (const BeforeAfterAction& next) const override;

    OvloAudioProcessor& processor;
};

} // namespace Ovlo
