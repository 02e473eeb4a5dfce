/*
 * Calls the compare functions through the page bridge the way the page does and checks each answer
 * against the state read back afterwards. It covers which solo-point arguments are accepted, and
 * how switching and copying the A and B slots show up in the shared undo history.
 */
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
using CompareFunctions = test::PageFunctionsTest;

// Each function called as the page calls it, over the real bridge, in both editions' order of
// arguments: missing and unusable ones answer false and change nothing.
TEST_F (CompareFunctions, SoloTakesAPointThePresetPlays)
{
    // Preparing makes the default preset's four points play, so valid solo indices here are 0 to 3
    // and 4 is out of range.
    session->processor->prepareToPlay (48000.0, 256); // plays the default preset's four points

    // Rows run in order and each reads back the solo left by the rows before it. A refused call
    // keeps the previous value: after { 2 }, { 4 } still reads 2. "1" is read as 1 and 3.7 as 3,
    // -1 turns soloing off, and 1.0e12 is refused.
    const struct
    {
        std::vector<juce::var> arguments;
        bool answer;
        int soloed;
    } cases[] { { {}, false, -1 },        { { 2 }, true, 2 },   { { 4 }, false, 2 },
                { { "1" }, true, 1 },     { { 3.7 }, true, 3 }, { { -1 }, true, -1 },
                { { 1.0e12 }, false, -1 } };
    for (const auto& c : cases)
    {
        // The streamed JSON names the arguments of the failing row.
        EXPECT_EQ (call ("setSoloPoint", c.arguments), juce::var (c.answer))
            << test::json (juce::Array<juce::var> (c.arguments.data(), (int) c.arguments.size()));
        EXPECT_EQ (call ("getSoloPoint"), juce::var (c.soloed));
    }
}

TEST_F (CompareFunctions, SwitchAndCopyAnswerTheActiveSlotAndRecordUndoSteps)
{
    EXPECT_TRUE (test::answers (call ("getCompareState"), R"({"active": "A"})"));
    // A missing slot and an unknown slot "C" are both refused, and neither leaves an undo step.
    EXPECT_EQ (call ("setCompareSlot"), juce::var (false));
    EXPECT_EQ (call ("setCompareSlot", { "C" }), juce::var (false));
    EXPECT_TRUE (
        test::answers (call ("getUndoRedoState"), R"({"canUndo": false, "canRedo": false})"));

    // The lower-case "b" is accepted and recorded as one undoable step.
    EXPECT_TRUE (test::answers (call ("setCompareSlot", { "b" }), R"({"active": "B"})"));
    EXPECT_TRUE (
        test::answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": false})"));
    EXPECT_EQ (call ("undo"), juce::var (true));
    EXPECT_TRUE (test::answers (call ("getCompareState"), R"({"active": "A"})"));
    // Choosing the slot that already plays answers the state but records nothing, so the redo left
    // by the undo above survives.
    EXPECT_TRUE (test::answers (call ("setCompareSlot", { "A" }), R"({"active": "A"})"))
        << "the slot that plays: no step";
    EXPECT_TRUE (
        test::answers (call ("getUndoRedoState"), R"({"canUndo": false, "canRedo": true})"));

    // None of these three refused copies records a step; the accepted copy below records one and
    // drops the pending redo.
    EXPECT_EQ (call ("copyCompareSlot", { "A" }), juce::var (false));
    EXPECT_EQ (call ("copyCompareSlot", { "A", "a" }), juce::var (false));
    EXPECT_EQ (call ("copyCompareSlot", { "A", "X" }), juce::var (false));
    EXPECT_EQ (call ("copyCompareSlot", { "A", "B" }), juce::var (true));
    EXPECT_TRUE (
        test::answers (call ("getUndoRedoState"), R"({"canUndo": true, "canRedo": false})"));
}
} // namespace
} // namespace Ovlo
