/*
 * Implements A/B comparison over the processor's whole setting. switchTo captures what plays,
 * plays the other slot's stored setting if it has one, stores the captured one under the outgoing
 * slot, and flips the active slot. put and settingOf let the copy action read and write either
 * slot without caring which one plays. Two undoable actions wrap switch and copy so each is one
 * step of the processor's undo history. writeTo and takeFrom carry the active slot's name and the
 * waiting state tree through a project tree. `used` decides whether anything is written, and
 * `changed` is raised for takeChanged.
 */
#include "processor/CompareSlots.h"

#include "processor/PluginProcessor.h"

#include <utility>

namespace Ovlo
{
namespace
{
const juce::Identifier compareActiveId { "compareActive" };
const juce::Identifier compareChildType { "COMPARE" };

void removeComparison (juce::ValueTree& state)
{
    state.removeProperty (compareActiveId, nullptr);
    // The child is looked up again after each removal, so every COMPARE child goes, not only the
    // first.
    for (auto child = state.getChildWithName (compareChildType); child.isValid();
         child = state.getChildWithName (compareChildType))
        state.removeChild (child, nullptr);
}

/** A switch undoes itself by switching back. */
class CompareSwitchAction : public juce::UndoableAction
{
public:
    // The previous slot is read at construction, so undo returns to the slot that played when the
    // step was made.
    CompareSwitchAction (CompareSlots& slotsToSwitch, CompareSlots::Slot slotToPlay)
        : slots (slotsToSwitch)
        , target (slotToPlay)
        , previous (slotsToSwitch.getActive())
    {
    }

    // Both directions answer switchTo's result, which is false when the slot already plays.
    bool perform() override { return slots.switchTo (target); }
    bool undo() override { return slots.switchTo (previous); }
    int getSizeInUnits() override { return 1; }

private:
    CompareSlots& slots;
    const CompareSlots::Slot target, previous;
};

/** A copy keeps what the overwritten slot held, to put it back. */
class CompareCopyAction : public juce::UndoableAction
{
public:
    CompareCopyAction (CompareSlots& slotsToChange, CompareSlots::Slot from, CompareSlots::Slot to)
        : slots (slotsToChange)
        , source (from)
        , destination (to)
    {
    }

    bool perform() override
    {
        // Saved on each perform, so a redo keeps whatever the destination holds at that moment.
        overwritten = slots.settingOf (destination);
        slots.put (destination, slots.settingOf (source));
        return true;
    }

    bool undo() override
    {
        slots.put (destination, overwritten);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    CompareSlots& slots;
    const CompareSlots::Slot source, destination;
    CompareSlots::Setting overwritten;
};
} // namespace

CompareSlots::CompareSlots (OvloAudioProcessor& processorToCompare)
    : processor (processorToCompare)
{
}

std::optional<CompareSlots::Slot> CompareSlots::slotNamed (const juce::String& name)
{
    if (name.equalsIgnoreCase ("A"))
        return Slot::a;
    if (name.equalsIgnoreCase ("B"))
        return Slot::b;
    return std::nullopt;
}

CompareSlots::Setting CompareSlots::capture() const
{
    const auto& editMode = processor.getEditMode();
    Setting setting;
    // The working preset is copied into the setting by value, so later edits to the processor's
    // copy do not change a stored slot.
    setting.state = processor.createStateTree();
    setting.working = processor.getPresetManager().getWorkingPreset();
    setting.editing = editMode.isActive();
    setting.editStateIndex = editMode.getStateIndex();
    setting.morphPreview = editMode.isMorphPreview();
    setting.modulationSuspended = processor.isModulationSuspended();
    return setting;
}

void CompareSlots::play (const Setting& setting)
{
    processor.getPresetManager().getWorkingPreset() = setting.working;
    auto& editMode = processor.getEditMode();
    if (setting.editing)
    {
        editMode.enter();
        editMode.setStateIndex (setting.editStateIndex);
        editMode.setMorphPreview (setting.morphPreview);
    }
    else
    {
        editMode.leave();
    }
    processor.setModulationSuspended (setting.modulationSuspended);
    processor.playWorkingPreset (setting.editing);

    // The saved state tree is applied last, after the working preset and edit mode are in place.
    processor.restoreSetting (setting.state);
    changed = true;
}

bool CompareSlots::switchTo (Slot slot)
{
    if (slot == active)
        return false;

    auto& next = waiting[(size_t) indexOf (slot)];
    // Captured before play, so it records the outgoing setting and not the incoming one.
    auto current = capture();
    // An empty entry means the slot was never filled, so nothing is played. For a first switch
    // A→B: A is captured, nothing plays, waiting[0] = A, and B becomes active with the same
    // setting.
    if (next.has_value())
        play (*next);

    waiting[(size_t) indexOf (active)] = std::move (current);
    // The slot that now plays needs no stored copy; only the inactive slot's entry is read.
    next.reset();
    active = slot;
    used = changed = true;
    return true;
}

CompareSlots::Setting CompareSlots::settingOf (Slot slot) const
{
    const auto& stored = waiting[(size_t) indexOf (slot)];
    // For the active slot, or a waiting one never filled, this answers a fresh capture of what
    // plays now.
    return slot != active && stored.has_value() ? *stored : capture();
}

void CompareSlots::put (Slot slot, Setting setting)
{
    if (slot == active)
        play (setting);
    else
        waiting[(size_t) indexOf (slot)] = std::move (setting);

    used = changed = true;
}

void CompareSlots::writeTo (juce::ValueTree& projectState) const
{
    // Until a switch, copy or restored comparison has happened, the project tree is left exactly
    // as it would be without A/B.
    if (! used)
        return;

    projectState.setProperty (compareActiveId, nameOf (active), nullptr);
    // 1 - index picks the inactive slot. When it was never filled no child is written, and on
    // restore that slot again equals the playing one.
    if (const auto& other = waiting[(size_t) (1 - indexOf (active))]; other.has_value())
    {
        juce::ValueTree child (compareChildType);
        child.appendChild (other->state.createCopy(), nullptr);
        projectState.appendChild (child, nullptr);
    }
}

void CompareSlots::takeFrom (juce::ValueTree& projectState)
{
    // Both are read before removeComparison strips them; the child handle still refers to the tree
    // after it is detached.
    const auto restoredActive = slotNamed (projectState.getProperty (compareActiveId).toString());
    const auto child = projectState.getChildWithName (compareChildType);
    removeComparison (projectState);

    active = restoredActive.value_or (Slot::a);
    // A missing or unknown name makes A active with `used` false, so writeTo adds nothing until
    // A/B is used again.
    used = restoredActive.has_value();
    waiting = {};
    changed = true;

    // The waiting setting's own state has the playing one's form; anything else is ignored, and
    // the slot then holds the playing setting.
    const auto other = child.getChild (0);
    if (used && other.hasType (projectState.getType()))
    {
        Setting setting;
        setting.state = other.createCopy();
        // The stored copy is stripped of any comparison of its own. Its working preset and edit
        // flags stay at their defaults, since projects never hold them.
        removeComparison (setting.state);
        waiting[(size_t) (1 - indexOf (active))] = std::move (setting);
    }
}

bool CompareSlots::switchAsUndoableStep (OvloAudioProcessor& processor, Slot slot)
{
    auto& slots = processor.getCompareSlots();
    // A refused switch returns before any transaction is opened.
    if (slot == slots.getActive())
        return false;

    auto& undoManager = processor.getUndoManager();
    // A fresh transaction keeps the switch from merging into the step of an earlier edit.
    undoManager.beginNewTransaction();
    return undoManager.perform (new CompareSwitchAction (slots, slot), "A/B Switch");
}

bool CompareSlots::copyAsUndoableStep (OvloAudioProcessor& processor, Slot from, Slot to)
{
    if (from == to)
        return false;

    auto& undoManager = processor.getUndoManager();
    undoManager.beginNewTransaction();
    return undoManager.perform (new CompareCopyAction (processor.getCompareSlots(), from, to),
                                "A/B Copy");
}

} // namespace Ovlo
