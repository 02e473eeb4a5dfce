/*
 * Tests that each preset load through PresetChangeAction::loadAsUndoableStep becomes one step in
 * the processor's UndoManager, and that undo and redo bring back the previous selection. The play
 * helper runs a script of load, undo and redo steps and checks the current preset name after each
 * one. The remaining tests cover repeated loads, an unknown name, the default preset of a new
 * instance, and clearing the selection while the loaded states stay.
 */
#include "processor/PresetChangeAction.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"

using namespace Ovlo;

namespace
{
struct UndoStep
{
    enum Kind
    {
        load,
        undo,
        redo
    } kind;
    const char* name; // the preset to load, or the selection expected after undo/redo
};

// ASSERT inside this void helper returns only from play; the calling test then goes on to its own
// checks.
void play (OvloAudioProcessor& processor, const std::vector<UndoStep>& steps)
{
    auto& history = processor.getUndoManager();
    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case UndoStep::load:
                PresetChangeAction::loadAsUndoableStep (processor, step.name);
                break;
            case UndoStep::undo:
                // Fails when the history has nothing to undo.
                ASSERT_TRUE (history.undo());
                break;
            case UndoStep::redo:
                ASSERT_TRUE (history.redo());
                break;
        }
        // An empty name expects no selection at all.
        EXPECT_EQ (processor.getCurrentPresetName(), juce::String (step.name));
    }
}
} // namespace

TEST (PresetUndo, LoadsUndoAndRedoInTimeOrder)
{
    const auto processor = test::makeProcessor();
    play (*processor, { { UndoStep::load, "Tilt EQ" },
                        { UndoStep::load, "Glue Bus" },
                        { UndoStep::undo, "Tilt EQ" },
                        { UndoStep::redo, "Glue Bus" } });
    EXPECT_TRUE (processor->getUndoManager().canUndo());
    EXPECT_FALSE (processor->getUndoManager().canRedo());
    EXPECT_EQ (processor->getUndoManager().getUndoDescription(), "Load Preset");
}

// Loading the same preset twice still makes two steps, so one undo leaves "Tilt EQ" selected, and
// the new load then drops the redo.
TEST (PresetUndo, EveryLoadIsItsOwnStepAndANewLoadDropsTheRedo)
{
    const auto processor = test::makeProcessor();
    play (*processor, { { UndoStep::load, "Tilt EQ" },
                        { UndoStep::load, "Tilt EQ" },
                        { UndoStep::undo, "Tilt EQ" },
                        { UndoStep::load, "Glue Bus" } });
    EXPECT_FALSE (processor->getUndoManager().canRedo());
    ASSERT_TRUE (processor->getUndoManager().undo());
    EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ");
}

// An unknown name is still recorded and logged as loaded; undoing it logs that the selection was
// cleared.
TEST (PresetUndo, UndoingTheFirstLoadClearsTheSelection)
{
    const auto processor = test::makeProcessor();
    processor->getAndClearLogs();
    play (*processor, { { UndoStep::load, "No Such Preset" }, { UndoStep::undo, "" } });
    EXPECT_EQ (processor->getAndClearLogs(), juce::StringArray ({ "Preset loaded: No Such Preset",
                                                                  "Preset cleared (no preset)" }));
}

// prepareToPlay selects the default preset without an undo step, yet undoing the first load brings
// it back with its four bands.
TEST (PresetUndo, UndoingTheFirstLoadOfAFreshInstanceReturnsToTheDefaultPreset)
{
    const auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    ASSERT_EQ (processor->getCurrentPresetName(), kDefaultPresetName);
    EXPECT_FALSE (processor->getUndoManager().canUndo()) << "the default preset is not a step";

    play (*processor, { { UndoStep::load, "Tilt EQ" }, { UndoStep::undo, "Basic 4-Band Morph" } });
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 4);
}

// With no preset restored, undo clears only the name; the EQ keeps Tilt EQ's 10 bands.
TEST (PresetUndo, ClearingTheSelectionKeepsTheLoadedStates)
{
    const auto processor = test::makeProcessor();
    processor->setStateInformation (nullptr, 0); // restored without a preset
    processor->prepareToPlay (48000.0, 256);
    play (*processor, { { UndoStep::load, "Tilt EQ" }, { UndoStep::undo, "" } });
    EXPECT_EQ (processor->getCurrentPreset(), nullptr);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 10)
        << "the EQ keeps playing Tilt EQ";
}
