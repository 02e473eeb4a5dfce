/*
 * Tests the A/B comparison: a saved project keeps both settings and which one plays, and switching
 * slots sounds bit-for-bit like loading the other setting's project. An older project without
 * comparison data restores as A and saves back byte for byte. Damaged comparison data falls back
 * to the setting that plays. Switches and copies are single undo steps. The helpers snapshot and
 * restore state blobs, read raw parameters, render seeded noise and compare buffers bit for bit.
 */
#include "support/ComparedProject.h"
#include "support/StateBlobText.h"

using namespace Ovlo;
using Slot = CompareSlots::Slot;
using test::comparedProject;
using test::expectComparedSetting;

namespace
{
constexpr double sampleRate = 48000.0;
// renderNoise uses this both as the render block and as the unit of its length; for example, 100
// blocks are 25600 samples.
constexpr int blockSize = 256;

// Returns the blob from getStateInformation, so tests can compare whole saved states byte for
// byte.
juce::MemoryBlock stateOf (OvloAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (OvloAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

float parameter (OvloAudioProcessor& processor, const char* id)
{
    // load() is called on the returned pointer, so the id must name a parameter in the tree.
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// Stereo noise at amplitude 0.5. Renders with equal seeds are compared sample for sample, so they
// depend on receiving the same input.
juce::AudioBuffer<float> renderNoise (OvloAudioProcessor& processor, int numBlocks, int seed)
{
    return test::render (processor, test::makeNoise (2, numBlocks * blockSize, 0.5f, seed),
                         blockSize);
}

// memcmp compares bit patterns, so 0.0f and -0.0f count as different. Channel and sample counts
// come from a alone, so b must be at least as large.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch),
                         sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;
    return true;
}
} // namespace

// A project keeps both settings and which one plays; each comes back complete.
TEST (CompareSlots, AProjectRestoresBothSettingsAndTheActiveOne)
{
    // Runs once with A playing and once with B, so each slot is checked both as the restored
    // active one and as the one switched to.
    for (const auto active : { Slot::a, Slot::b })
    {
        const auto restored = test::makeProcessor();
        restore (*restored, comparedProject (active));
        auto& slots = restored->getCompareSlots();
        EXPECT_EQ (slots.getActive(), active);

        expectComparedSetting (*restored, active);
        // The other slot must come back complete, not just the one the project marked as playing.
        const auto other = active == Slot::a ? Slot::b : Slot::a;
        slots.switchTo (other);
        expectComparedSetting (*restored, other);
    }
}

// Switching plays exactly what loading that setting's project plays, sample for sample.
TEST (CompareSlots, SwitchingSoundsExactlyLikeLoadingTheSetting)
{
    const auto project = comparedProject (Slot::a);
    const auto projectPlayingB = comparedProject (Slot::b);

    const auto switching = test::makeProcessor();
    const auto loading = test::makeProcessor();
    const auto staying = test::makeProcessor();
    // All three are restored, prepared and fed the same 40 warm-up blocks, so their processing
    // history matches before they diverge.
    for (auto* processor : { switching.get(), loading.get(), staying.get() })
    {
        restore (*processor, project);
        processor->prepareToPlay (sampleRate, blockSize);
        (void) renderNoise (*processor, 40, 1);
    }

    switching->getCompareSlots().switchTo (Slot::b);
    // One processor switches while running; the other reloads the project with B marked as
    // playing.
    restore (*loading, projectPlayingB);

    const auto switched = renderNoise (*switching, 100, 2);
    EXPECT_TRUE (identical (switched, renderNoise (*loading, 100, 2)));
    // Staying on A must sound different, or the equality above would prove nothing.
    EXPECT_FALSE (identical (switched, renderNoise (*staying, 100, 2))) << "B sounds different";
}

// A project saved before A/B restores as A with B equal to it, and a processor that never used
// B saves exactly what it saved before: no attribute, no child.
TEST (CompareSlots, AnOldProjectRestoresAsAWithBEqualToIt)
{
    auto source = test::makeProcessor();
    source->loadPresetByName ("Glue Bus");
    test::setParameter (*source, ID::outputGain, -6.0f);
    const auto oldProject = stateOf (*source);
    const auto text = test::textOfBlob (oldProject);
    // A processor that never used B writes neither the attribute nor the child.
    EXPECT_FALSE (text.contains ("compareActive"));
    EXPECT_FALSE (text.contains ("COMPARE"));

    const auto restored = test::makeProcessor();
    restore (*restored, oldProject);
    EXPECT_EQ (restored->getCompareSlots().getActive(), Slot::a);
    EXPECT_EQ (stateOf (*restored), oldProject);

    // Here B was seeded from A, so switching changes nothing in the playing tree. The switch still
    // returns true and is recorded in the saved blob.
    const auto before = restored->createStateTree().toXmlString();
    EXPECT_TRUE (restored->getCompareSlots().switchTo (Slot::b));
    EXPECT_EQ (restored->createStateTree().toXmlString(), before);
    EXPECT_TRUE (test::textOfBlob (stateOf (*restored)).contains ("compareActive=\"B\""));

    // A restored project replaces the comparison: this one has none.
    restore (*restored, oldProject);
    EXPECT_EQ (restored->getCompareSlots().getActive(), Slot::a);
    EXPECT_EQ (stateOf (*restored), oldProject);
}

TEST (CompareSlots, DamagedComparisonsRestoreTheSettingThatPlays)
{
    const std::string head =
        R"(<?xml version="1.0" encoding="UTF-8"?> <STATE currentPresetName="Tilt EQ" )";
    const std::string cases[] {
        // Cases: an unknown slot letter, an empty COMPARE, a COMPARE with an unexpected child, and
        // a COMPARE nested inside the compared state.
        head + R"(compareActive="C"/>)",
        head + R"(compareActive="B"><COMPARE/></STATE>)",
        head
            + R"(compareActive="B"><COMPARE><OTHER currentPresetName="Glue Bus"/></COMPARE></STATE>)",
        head
            + R"(compareActive="A"><COMPARE><STATE><COMPARE><STATE/></COMPARE></STATE></COMPARE></STATE>)",
    };
    for (const auto& xml : cases)
    {
        const auto processor = test::makeProcessor();
        restore (*processor, test::blobOfText (xml));
        // Each case plays the top-level preset, whatever the comparison data holds.
        EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ") << xml;

        // The other slot holds what plays, or the nested state, never anything broken.
        auto& slots = processor->getCompareSlots();
        slots.switchTo (slots.getActive() == Slot::a ? Slot::b : Slot::a);
        const auto saved = test::textOfBlob (stateOf (*processor));
        EXPECT_LE (saved.indexOf ("<COMPARE"), saved.lastIndexOf ("<COMPARE")) << xml;
        // The tree of the playing setting never carries comparison data, even after switching into
        // a slot restored from nested data.
        EXPECT_FALSE (processor->createStateTree().getChildWithName ("COMPARE").isValid()) << xml;
    }
}

// Each switch and each copy is one step of the undo history, undone and redone exactly.
TEST (CompareSlots, SwitchesAndCopiesAreUndoSteps)
{
    const auto processor = test::makeProcessor();
    restore (*processor, comparedProject (Slot::a));
    auto& undo = processor->getUndoManager();
    EXPECT_FALSE (undo.canUndo()) << "a restored project starts a new history";

    EXPECT_TRUE (CompareSlots::switchAsUndoableStep (*processor, Slot::b));
    // The second call adds no step. After one undo, canUndo is false, so only the first switch was
    // recorded.
    EXPECT_FALSE (CompareSlots::switchAsUndoableStep (*processor, Slot::b)) << "B plays already";
    EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (processor->getCompareSlots().getActive(), Slot::a);
    // The comparedProject (Slot::a) fixture holds Bass Growl in A and Tilt EQ in B.
    EXPECT_EQ (processor->getCurrentPresetName(), "Bass Growl");
    EXPECT_FALSE (undo.canUndo());
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ");

    // B plays; copying A over it plays A's setting in B, and undoing brings B's back.
    EXPECT_FALSE (CompareSlots::copyAsUndoableStep (*processor, Slot::a, Slot::a));
    // B stays active but now plays A's setting: Bass Growl with outputGain 0. Undo brings back
    // Tilt EQ at -3.
    EXPECT_TRUE (CompareSlots::copyAsUndoableStep (*processor, Slot::a, Slot::b));
    EXPECT_EQ (processor->getCompareSlots().getActive(), Slot::b);
    EXPECT_EQ (processor->getCurrentPresetName(), "Bass Growl");
    EXPECT_FLOAT_EQ (parameter (*processor, "outputGain"), 0.0f);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ");
    EXPECT_FLOAT_EQ (parameter (*processor, "outputGain"), -3.0f);

    // Copying the playing B over the waiting A, then switching to A, plays B's setting.
    EXPECT_TRUE (CompareSlots::copyAsUndoableStep (*processor, Slot::b, Slot::a));
    EXPECT_TRUE (CompareSlots::switchAsUndoableStep (*processor, Slot::a));
    EXPECT_EQ (processor->getCurrentPresetName(), "Tilt EQ");
    ASSERT_TRUE (undo.undo());
    // The two undos reverse the switch and then the copy, leaving B playing. The switch that
    // follows therefore succeeds and finds A still holding Bass Growl.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (CompareSlots::switchAsUndoableStep (*processor, Slot::a));
    EXPECT_EQ (processor->getCurrentPresetName(), "Bass Growl") << "the copy was undone";
}
