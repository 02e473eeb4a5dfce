/*
 * Tests the "modulation" event of EventFeed. Its payload holds per-target offsets, per-target
 * ranges and one values entry per modulator. The event is absent while no modulators exist, and a
 * single empty payload follows the removal of the last one. Ranges add up what each enabled
 * modulator's depth can reach on a target.
 */
#include "editor/EventFeed.h"
#include "support/ProcessorFixture.h"
#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
/** The "modulation" payloads of one feed tick (none or one). */
juce::Array<juce::var> modulationEvents (EventFeed& feed)
{
    // Each call runs a full feed tick, so calling it twice consumes two ticks.
    juce::Array<juce::var> payloads;
    feed.tick (
        [&payloads] (const juce::Identifier& id, const juce::var& payload)
        {
            if (id.toString() == "modulation")
                payloads.add (payload);
        });
    return payloads;
}

using test::answers;

TEST (ModulationFeed, RangesSumWhatEnabledModulatorsCanReachAndValuesComeWithTheFeed)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    EventFeed feed (*processor);
    EXPECT_TRUE (modulationEvents (feed).isEmpty()) << "nothing while there are no modulators";

    auto& engine = processor->getModulationEngine();
    const auto lfo = engine.addLfo();
    const auto steps = engine.addStepSequencer();
    const auto mseg = engine.addMSEG();
    // LFO morph 0.5 reaches [-0.5, 0.5]. For gain, LFO -1 reaches [-1, 1] and the steps' 0.25 adds
    // [0, 0.25], giving [-1, 1.25]. The steps' q -0.5 reaches [-0.5, 0]. "Morph" in upper case
    // matches no target, and the MSEG's drive is absent because it is disabled below.
    engine.addTarget (ModulatorKind::lfo, lfo, "morph", 0.5f);
    engine.addTarget (ModulatorKind::lfo, lfo, "gain", -1.0f);
    engine.addTarget (ModulatorKind::stepSequencer, steps, "gain", 0.25f);
    engine.addTarget (ModulatorKind::stepSequencer, steps, "q", -0.5f);
    engine.addTarget (ModulatorKind::stepSequencer, steps, "Morph", 1.0f); // moves nothing
    engine.addTarget (ModulatorKind::mseg, mseg, "drive", 1.0f);
    MSEGConfig off;
    off.enabled = false;
    engine.setMSEGConfig (mseg, off);

    const auto events = modulationEvents (feed);
    ASSERT_EQ (events.size(), 1);
    const auto& payload = events.getReference (0);
    // An LFO swings both ways, a step sequencer only towards its depth's sign; a disabled MSEG
    // reaches nothing.
    EXPECT_TRUE (answers (payload["ranges"],
                          R"({"morph": [-0.5, 0.5], "gain": [-1, 1.25], "q": [-0.5, 0]})"));
    // offsets carries four entries, one more than ranges.
    EXPECT_EQ (payload["offsets"].getDynamicObject()->getProperties().size(), 4);

    const auto* values = payload["values"].getArray();
    ASSERT_NE (values, nullptr);
    // The disabled MSEG still has a values entry. The entries follow the order the modulators were
    // added, with phase for the LFO and currentStep for the step sequencer.
    ASSERT_EQ (values->size(), 3);
    EXPECT_EQ ((*values)[0]["id"], juce::var (lfo));
    EXPECT_TRUE ((*values)[0].hasProperty ("phase"));
    EXPECT_EQ ((*values)[1]["id"], juce::var (steps));
    EXPECT_TRUE ((*values)[1].hasProperty ("currentStep"));
    EXPECT_EQ ((*values)[2]["type"], juce::var ((int) ModulatorKind::mseg));

    for (const auto& value : *values)
        EXPECT_TRUE (std::isfinite ((double) value["value"]));
}

TEST (ModulationFeed, OffsetsAreZeroWhileSuspendedAndOneEmptyPayloadFollowsTheLastRemoval)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 1600);
    EventFeed feed (*processor);
    auto& engine = processor->getModulationEngine();
    const auto lfo = engine.addLfo();
    engine.addTarget (ModulatorKind::lfo, lfo, "morph", 1.0f);

    // An LFO that has run for a while has moved its offset away from 0.
    juce::AudioBuffer<float> buffer (2, 1600);
    juce::MidiBuffer midi;
    // Up to eight 1600-sample blocks are run, stopping as soon as the morph offset leaves 0.
    for (int i = 0; i < 8 && engine.getOffsets().morph == 0.0f; ++i)
        processor->processBlock (buffer, midi);
    ASSERT_NE (engine.getOffsets().morph, 0.0f);
    // The payload carries the engine's offset as it stands.
    EXPECT_EQ ((float) modulationEvents (feed)[0]["offsets"]["morph"], engine.getOffsets().morph);

    processor->setModulationSuspended (true);
    // Suspending sends 0 for the offset while the modulator stays in place.
    EXPECT_EQ ((double) modulationEvents (feed)[0]["offsets"]["morph"], 0.0);
    processor->setModulationSuspended (false);

    engine.removeModulator (ModulatorKind::lfo, lfo);
    // After the last removal, one payload with empty offsets, ranges and values follows, and the
    // next tick sends none.
    const auto last = modulationEvents (feed);
    ASSERT_EQ (last.size(), 1);
    EXPECT_TRUE (answers (last[0], R"({"offsets": {}, "ranges": {}, "values": []})"));
    EXPECT_TRUE (modulationEvents (feed).isEmpty());
}

} // namespace
} // namespace Ovlo
