// Listening to one band, and comparing two settings: the functions every edition offers for
// hearing a change rather than making one.

#include "editor/functions/PageFunctionSupport.h"
#include "processor/PluginProcessor.h"

namespace Ovlo::pagefunctions
{
namespace
{
// Builds the {"active": name} object that both getCompareState and a successful setCompareSlot
// answer, so the page reads one shape from either; the name is whatever CompareSlots::nameOf gives
// for the slot the processor reports as active.
juce::var compareStateOf (OvloAudioProcessor& processor)
{
    return makeObject (
        { { "active", CompareSlots::nameOf (processor.getCompareSlots().getActive()) } });
}
} // namespace

// Every function here captures the processor by reference, so the list they are added to must not
// outlive the processor.
void addCompareFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("setSoloPoint", needing (1, false,
                                            [&processor] (ArgumentReader& in)
                                            { return processor.setSoloedPoint (in.integer()); }));

    functions.add ("getSoloPoint", answering ([&processor] (ArgumentReader&)
                                              { return juce::var (processor.getSoloedPoint()); }));

    functions.add ("getCompareState", answering ([&processor] (ArgumentReader&)
                                                 { return compareStateOf (processor); }));

    // Switching to the slot that plays already is no step of the undo history.
    functions.add ("setCompareSlot",
                   needing (1, false,
                            [&processor] (ArgumentReader& in)
                            {
                                // An unknown slot name gives an empty optional, and the call
                                // answers false without switching or touching the undo history.
                                const auto slot = CompareSlots::slotNamed (in.text());
                                if (! slot.has_value())
                                    return juce::var (false);

                                CompareSlots::switchAsUndoableStep (processor, *slot);
                                return compareStateOf (processor);
                            }));

    functions.add ("copyCompareSlot",
                   needing (2, false,
                            [&processor] (ArgumentReader& in)
                            {
                                // Both names are read before either is checked, so the two
                                // arguments are always consumed in order: the source slot first,
                                // then the destination.
                                const auto from = CompareSlots::slotNamed (in.text());
                                const auto to = CompareSlots::slotNamed (in.text());
                                // Answers true only when both names are known and the copy itself
                                // reports success; with an unknown name the && stops before
                                // copyAsUndoableStep runs.
                                return juce::var (
                                    from.has_value() && to.has_value()
                                    && CompareSlots::copyAsUndoableStep (processor, *from, *to));
                            }));
}

} // namespace Ovlo::pagefunctions
