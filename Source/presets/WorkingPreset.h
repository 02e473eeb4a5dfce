#pragma once

#include "presets/Preset.h"

namespace Ovlo
{
/** The preset the preset editor works on: a preset of its own (not the library's), the name it
    had when it was created, opened or last saved (so that a save under a new name can remove the
    file of the old one), and whether there is one at all. Message thread only. */
class WorkingPreset
{
public:
    static constexpr int minPoints = 2, maxPoints = 16;
    /** Points added while editing may go beyond maxPoints up to what the EQ plays. */
    static constexpr int maxPlayedPoints = 24;

    /** Starts a new preset: `name`, category "User", `numPoints` points (minPoints to maxPoints,
        spread evenly on a logarithmic scale from 50 Hz to 12 kHz, Q 1, flat, no drive) in two
        identical states. The modulation stays. The previous name becomes `name`. */
    void create (const juce::String& name, int numPoints);

    /** Starts from a copy of `source`, named with " (edited)" and in the category "User"; the
        previous name becomes the source's name. */
    void open (const Preset& source);

    /** Forgets the preset and the previous name. */
    void clear();

    [[nodiscard]] bool isOpen() const noexcept { return isOpenFlag; }
    [[nodiscard]] const Preset& preset() const noexcept { return working; }
    [[nodiscard]] const juce::String& getPreviousName() const noexcept { return previousName; }

    void setName (const juce::String& name) { working.name = name; }
    void setModulation (const juce::var& modulation) { working.modulation = modulation; }
    void setCategoryPath (const juce::StringArray& path) { working.categoryPath = path; }
    /** Puts back states this preset held before (an undo); the point count follows them. */
    void setStates (const juce::Array<juce::Array<EQPoint>>& states)
    {
        working.states = states;
        if (! states.isEmpty())
            working.numPoints = states.getFirst().size();
    }
    /** After a save: the current name is the one the saved file holds. */
    void markSaved() { previousName = working.name; }

    /** Replaces one point when both indices exist; values that are not finite or lie outside what
        the EQ can play are brought into range. */
    bool updatePoint (int stateIndex, int pointIndex, const EQPoint& point);

    /** Sets the filter type of a point (in every state) when the point exists. */
    bool setPointType (int pointIndex, dsp::FilterType type);

    /** Switches a point (in every state) on or off when the point exists. */
    bool setPointEnabled (int pointIndex, bool enabled);

    /** Adds `point` (brought into range) at the end of every state while fewer than
        maxPlayedPoints exist; answers its index, or -1. */
    int addPoint (const EQPoint& point);

    /** Removes the point at `index` from every state while more than minPoints exist. */
    bool removePoint (int index);

    /** Appends a state made of `points` when it holds exactly numPoints points; answers its index,
        or -1. */
    int addState (const juce::Array<EQPoint>& points);

    /** Removes a state while at least three exist. */
    bool removeState (int index);

    /** Moves state `from` so that it ends at position `to`; true also when they are equal. */
    bool reorderState (int from, int to);

    /** The document: {"preset": {"name", "numPoints", "categoryPath", "states"}}, with
        "pointTypes" and "pointEnabled" after the states when some point is not a plain bell. */
    [[nodiscard]] juce::String toJson() const;

    /** The edit-mode object {"name", "numPoints", "states"} (no wrapper), with the point
        members as in toJson. */
    [[nodiscard]] juce::var toVar() const;

private:
    Preset working;
    juce::String previousName;
    bool isOpenFlag = false;

    [[nodiscard]] juce::var toObject (bool withCategoryPath) const;
};

} // namespace Ovlo
