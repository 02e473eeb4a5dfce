/*
 * Checks that the page's edit functions, called through the bridge, land in the processor's single
 * undo history as the steps a user would expect. It also checks that undo and redo restore exactly
 * what the page reads back. The fixture prepares the processor and empties the history so that
 * each test counts only its own steps. Its helpers wrap the undo, redo and state calls and turn
 * the modulator list into JSON text that can be compared whole. The tests cover removing every
 * modulator kind, merging runs of edits to one thing, preset loads sharing the history with
 * modulation, and point, state, type and switch edits made in edit mode.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using test::json;

/** A fresh Pro page whose history starts empty. */
class EditUndo : public test::PageFunctionsTest
{
protected:
    EditUndo()
    {
        session->processor->prepareToPlay (48000.0, 512);
        // The history is cleared after prepareToPlay, so step counts start from empty whatever
        // setup did.
        session->processor->getUndoManager().clearUndoHistory();
    }

    bool undo() { return (bool) call ("undo"); }
    bool redo() { return (bool) call ("redo"); }
    // As JSON text, whole lists compare with EXPECT_EQ and print readably when they differ.
    juce::String modulators() { return json (call ("getModulators")); }
    bool canUndo() { return (bool) call ("getUndoRedoState")["canUndo"]; }
};

TEST_F (EditUndo, RemovingAModulatorOfAnyKindIsUndoneWithItsSettingsAndTargets)
{
    struct Kind
    {
        const char *add, *remove, *addTarget;
    };
    // All four kinds share the same call shape: add answers an id, target takes id, parameter and
    // depth, and remove takes the id.
    for (const auto& kind :
         { Kind { "addModulator", "removeModulator", "addModulatorTarget" },
           Kind { "addEnvelopeFollower", "removeEnvelopeFollower", "addEnvelopeFollowerTarget" },
           Kind { "addStepSequencer", "removeStepSequencer", "addStepSequencerTarget" },
           Kind { "addMSEG", "removeMSEG", "addMSEGTarget" } })
    {
        SCOPED_TRACE (kind.add);
        // Each pass ends by removing its modulator again, so every kind starts from the same list.
        const auto empty = modulators();
        const auto id = call (kind.add);
        ASSERT_TRUE (id.isInt());
        ASSERT_EQ (call (kind.addTarget, { id, "morph", 0.75 }), juce::var (true));
        const auto routed = modulators();

        ASSERT_EQ (call (kind.remove, { id }), juce::var (true));
        ASSERT_EQ (modulators(), empty);
        (void) session->processor->takeModulatorsChanged();

        // The changed flag was read and cleared just before, so the flag checked after undo was
        // raised by this undo alone.
        EXPECT_TRUE (undo());
        EXPECT_EQ (modulators(), routed) << "the same id, settings and target";
        EXPECT_TRUE (session->processor->takeModulatorsChanged()) << "an open page lists again";
        EXPECT_TRUE (session->processor->getModulationEngine().hasModulatorsFor ("morph"));

        // After redo removes it again, three undos take back the removal, the target and the add,
        // in that order.
        EXPECT_TRUE (redo());
        EXPECT_EQ (modulators(), empty);
        EXPECT_TRUE (undo());
        EXPECT_TRUE (undo()) << "the target's step";
        EXPECT_TRUE (undo()) << "the add's step";
        EXPECT_EQ (modulators(), empty);
        // Two redos restore the add and the target, so the final remove leaves the list empty for
        // the next kind.
        ASSERT_TRUE (redo() && redo());
        ASSERT_EQ (call (kind.remove, { id }), juce::var (true));
    }
}

TEST_F (EditUndo, ARunOfEditsOfOneThingIsOneStepAndOtherThingsStartNewOnes)
{
    // Ids count up from 1 on this fresh page.
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    ASSERT_EQ (call ("addModulator"), juce::var (2));
    ASSERT_EQ (call ("addModulatorTarget", { 1, "gain", 0.1 }), juce::var (true));
    ASSERT_EQ (call ("addModulatorTarget", { 2, "gain", 0.1 }), juce::var (true));
    const auto routed = modulators();

    // Five depth changes to the same target of modulator 1 merge into one step.
    for (const auto depth : { 0.2, 0.3, 0.4, 0.5, 0.6 })
        ASSERT_EQ (call ("setModulatorTargetDepth", { 1, "gain", depth }), juce::var (true));
    const auto firstMoved = modulators();
    // A different target starts a new step; repeating the same value changes nothing and adds
    // none.
    ASSERT_EQ (call ("setModulatorTargetDepth", { 2, "gain", -0.5 }), juce::var (true));
    ASSERT_EQ (call ("setModulatorTargetDepth", { 2, "gain", -0.5 }), juce::var (true))
        << "no change, no step";

    // The first undo takes back modulator 2's depth and the second takes back all five of
    // modulator 1's, which is why two undos reach the routed list.
    EXPECT_TRUE (undo());
    EXPECT_EQ (modulators(), firstMoved);
    EXPECT_TRUE (undo());
    EXPECT_EQ (modulators(), routed) << "five depths of one target were one step";

    // A step that was undone is not joined by the next edit of the same thing.
    ASSERT_EQ (call ("setModulatorTargetDepth", { 1, "gain", 0.9 }), juce::var (true));
    // Since the 0.9 edit began a new step, 0.8 joins it, and a single undo returns to routed.
    ASSERT_EQ (call ("setModulatorTargetDepth", { 1, "gain", 0.8 }), juce::var (true));
    EXPECT_TRUE (undo());
    EXPECT_EQ (modulators(), routed);
    // The first redo reapplies the 0.9/0.8 step; the second finds nothing because the two undone
    // depth steps were dropped.
    EXPECT_FALSE (redo() && redo()) << "the undone depths were dropped by the new edit";
}

TEST_F (EditUndo, ModulationStepsAndPresetLoadsShareOneHistory)
{
    // loadPreset answers a string on success.
    ASSERT_EQ (call ("loadPreset", { "Tilt EQ" }).isString(), true);
    ASSERT_EQ (call ("addModulator"), juce::var (1));
    ASSERT_EQ (call ("setModulatorConfig", { 1, 2.0, 0, 2, 1, false, 0.25, 1, true }),
               juce::var (true));
    // The history now holds four steps: the Tilt EQ load, the add, the settings, and the Glue Bus
    // load.
    ASSERT_EQ (call ("loadPreset", { "Glue Bus" }).isString(), true);

    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getCurrentPresetName"), juce::var ("Tilt EQ"));
    // The settings call set the rate to 2.0, and undoing the second load brings it back with Tilt
    // EQ.
    EXPECT_EQ ((double) call ("getModulators")[0]["rate"], 2.0);
    EXPECT_TRUE (undo());
    EXPECT_NE ((double) call ("getModulators")[0]["rate"], 2.0) << "the settings' step";
    EXPECT_TRUE (undo());
    EXPECT_EQ (modulators(), "[]");
    // The last step undoes the Tilt EQ load, after which nothing remains to undo.
    EXPECT_TRUE (undo());
    EXPECT_FALSE (canUndo());
}

TEST_F (EditUndo, PointAndStateEditsWhileEditingAreStepsThatPlay)
{
    ASSERT_TRUE (call ("createNewPreset", { "Undoable", 4 }).isString());
    ASSERT_TRUE (call ("enterEditMode").isObject());
    // Cleared after entering edit mode, so creating the preset and entering editing are not
    // counted as steps.
    session->processor->getUndoManager().clearUndoHistory();
    const auto fresh = call ("getWorkingPreset").toString();

    // A drag: many updates of one point, then one of another point.
    for (const auto freq : { 300, 400, 500, 600 })
        ASSERT_EQ (call ("updateEQPoint", { 0, 1, freq, 1.0, 6.0, 0.0, "none" }), juce::var (true));
    const auto dragged = call ("getWorkingPreset").toString();
    // Moving a different point starts a new step.
    ASSERT_EQ (call ("updateEQPoint", { 0, 2, 5000, 2.0, -3.0, 0.0, "none" }), juce::var (true));
    const auto edited = call ("getWorkingPreset").toString();
    ASSERT_EQ (call ("addState"), juce::var (2));

    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset").toString(), edited) << "the added state went";
    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset").toString(), dragged);
    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset").toString(), fresh) << "the drag was one step";

    // The redone step is the drag, whose last update put point 1 at 600.
    juce::Array<EQPoint> playing;
    EXPECT_TRUE (redo());
    ASSERT_TRUE (session->processor->tryCopyInterpolatedState (playing));
    EXPECT_FLOAT_EQ (playing[1].freq, 600.0f) << "the redone drag plays at once";

    // After editing ended the steps are kept but change nothing.
    ASSERT_EQ (call ("exitEditMode"), juce::var (true));
    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset"), juce::var ("null"));
}

TEST_F (EditUndo, PointsAreAddedAndRemovedInEveryStateUpToWhatTheEqPlays)
{
    const auto statesOf = [this]
    { return juce::JSON::parse (call ("getWorkingPreset").toString())["preset"]["states"]; };

    // With no working preset a frequency gets -1; with no frequency the answer is false instead.
    EXPECT_EQ (call ("addEQPoint", { 1000 }), juce::var (-1)) << "no working preset";
    EXPECT_EQ (call ("addEQPoint"), juce::var (false)) << "no frequency";
    ASSERT_TRUE (call ("createNewPreset", { "Growing", 16 }).isString());
    ASSERT_TRUE (call ("enterEditMode").isObject());
    ASSERT_EQ (call ("addState"), juce::var (2));

    // A new 16-point preset gives the added point index 16, and it goes into both states with the
    // given frequency and gain.
    EXPECT_EQ (call ("addEQPoint", { 2500, 2.0, -4.0 }), juce::var (16));
    const auto grown = statesOf();
    for (const auto& state : *grown.getArray())
    {
        ASSERT_EQ (state.size(), 17);
        EXPECT_EQ ((double) state[16]["freq"], 2500.0);
        EXPECT_EQ ((double) state[16]["gain"], -4.0);
    }
    // Indices 17 to 23 fill the preset to 24 points, and the 25th is refused.
    for (int index = 17; index < 24; ++index)
        ASSERT_EQ (call ("addEQPoint", { 100 * index }), juce::var (index));
    EXPECT_EQ (call ("addEQPoint", { 1000 }), juce::var (-1)) << "24 points play, no more";

    juce::Array<EQPoint> playing;
    ASSERT_TRUE (session->processor->tryCopyInterpolatedState (playing));
    EXPECT_EQ (playing.size(), 24) << "the edit plays at once";

    const auto full = statesOf();
    ASSERT_EQ (call ("removeEQPoint", { 0 }), juce::var (true));
    // After point 0 goes, state 1's old point 1 is its point 0.
    EXPECT_EQ (json (statesOf()[1][0]), json (full[1][1])) << "the rest move up in every state";
    // Only 23 points remain, indexed 0 to 22.
    EXPECT_EQ (call ("removeEQPoint", { 23 }), juce::var (false)) << "no such point any more";
    EXPECT_TRUE (undo());
    EXPECT_EQ (json (statesOf()), json (full));

    ASSERT_TRUE (call ("createNewPreset", { "Small", 2 }).isString());
    // Removal is refused when it would leave fewer than two points.
    EXPECT_EQ (call ("removeEQPoint", { 0 }), juce::var (false)) << "two points at least";
}

TEST_F (EditUndo, TypesAndSwitchesAreStepsAndGoBackWithTheirPoints)
{
    ASSERT_TRUE (call ("createNewPreset", { "Typed", 4 }).isString());
    ASSERT_TRUE (call ("enterEditMode").isObject());
    session->processor->getUndoManager().clearUndoHistory();
    const auto plain = call ("getWorkingPreset").toString();

    // Three separate edits are made, and each one is its own step.
    ASSERT_EQ (call ("setPointType", { 1, "lowShelf" }), juce::var (true));
    ASSERT_EQ (call ("setPointEnabled", { 2, false }), juce::var (true));
    ASSERT_EQ (call ("setPointType", { 3, "highCut" }), juce::var (true));
    const auto typed = call ("getWorkingPreset").toString();

    // Removing a point takes its type and switch along; its undo puts all three back in place.
    ASSERT_EQ (call ("removeEQPoint", { 0 }), juce::var (true));
    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset").toString(), typed);

    // Each type and switch is a step of its own.
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE (undo()) << "step " << step;
    // The removal's undo sits on the redo side, so three more undos walk back the three edits to
    // plain.
    EXPECT_EQ (call ("getWorkingPreset").toString(), plain);
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE (redo()) << "step " << step;
    EXPECT_EQ (call ("getWorkingPreset").toString(), typed);

    // A drag right after adding a point is a step of its own, not part of the addition.
    ASSERT_EQ (call ("updateEQPoint", { 0, 1, 300, 1.0, 6.0, 0.0, "none" }), juce::var (true));
    const auto dragged = call ("getWorkingPreset").toString();
    // On four points the added point's index is 4.
    ASSERT_EQ (call ("addEQPoint", { 2500 }), juce::var (4));
    ASSERT_EQ (call ("updateEQPoint", { 0, 1, 400, 1.0, 6.0, 0.0, "none" }), juce::var (true));
    // The first undo takes back the 400 drag and the second takes back the addition; neither was
    // merged into the 300 drag.
    EXPECT_TRUE (undo());
    EXPECT_TRUE (undo());
    EXPECT_EQ (call ("getWorkingPreset").toString(), dragged);
}

} // namespace
} // namespace Ovlo
