#pragma once

#include "presets/WorkingPreset.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

namespace Ovlo
{
class OvloAudioProcessor;

/** Two complete settings, A and B, to compare: one plays (the processor itself holds it), the
    other waits here. A setting is everything that shapes the sound: the parameters, the playing
    preset (a user preset with it), the modulators, and while the preset editor is open its
    working preset and edit mode. A waiting slot that was never filled is the playing setting
    itself, so B starts out equal to A.

    A project keeps both: the playing setting as always, plus, once A/B has been used, the
    attribute "compareActive" ("A" or "B") and a "COMPARE" child holding the waiting setting's
    state. The working preset is never part of a project. A project without them restores as A,
    and a processor that never used B writes exactly what it wrote before.

    Message thread only. */
class CompareSlots
{
public:
    enum class Slot
    {
        a,
        b
    };

    struct Setting
    {
        juce::ValueTree state; // as a project keeps it, without the comparison
        WorkingPreset working;
        bool editing = false, morphPreview = false, modulationSuspended = false;
        int editStateIndex = 0;
    };

    explicit CompareSlots (OvloAudioProcessor& processorToCompare);

    [[nodiscard]] Slot getActive() const noexcept { return active; }

    /** Keeps the playing setting in its slot and plays the other; false when `slot` plays
        already. */
    bool switchTo (Slot slot);

    /** What a slot holds: the playing setting for the active slot (or a waiting one never
        filled). */
    [[nodiscard]] Setting settingOf (Slot slot) const;

    /** Gives a slot a setting, which plays at once when the slot is the active one. */
    void put (Slot slot, Setting setting);

    /** Adds the comparison to a project's state tree, once A/B has been used. */
    void writeTo (juce::ValueTree& projectState) const;

    /** Takes the comparison out of a project's state tree, so that what remains is the active
        setting. A tree without one makes A active with B equal to it. */
    void takeFrom (juce::ValueTree& projectState);

    /** "A" or "B". */
    [[nodiscard]] static juce::String nameOf (Slot slot) { return slot == Slot::a ? "A" : "B"; }
    [[nodiscard]] static std::optional<Slot> slotNamed (const juce::String& name);

    /** Raised by every switch, copy and restore; the page's event feed takes it. */
    [[nodiscard]] bool takeChanged() noexcept { return std::exchange (changed, false); }

    /** A switch as one step of the undo history ("A/B Switch"); false when `slot` plays. */
    static bool switchAsUndoableStep (OvloAudioProcessor& processor, Slot slot);

    /** A copy of one slot over the other as one step of the undo history ("A/B Copy"); false
        when both are the same slot. */
    static bool copyAsUndoableStep (OvloAudioProcessor& processor, Slot from, Slot to);

private:
    [[nodiscard]] Setting capture() const;
    void play (const Setting& setting);

    static constexpr int indexOf (Slot slot) noexcept { return slot == Slot::a ? 0 : 1; }

    OvloAudioProcessor& processor;
    Slot active = Slot::a;
    std::array<std::optional<Setting>, 2> waiting; // only the inactive slot's entry is read
    bool used = false;
    bool changed = false;
};

} // namespace Ovlo
