#pragma once

#include "support/ProcessorFixture.h"

namespace Ovlo::test
{
/** A project compared in two settings: A plays "Bass Growl" with an LFO on morph and 70 % mix,
    B began as a copy of A and plays "Tilt EQ" at morph 90, 3 dB quieter, without the LFO.
    `active` plays. */
inline juce::MemoryBlock comparedProject (CompareSlots::Slot active, Edition edition = Edition::pro)
{
    auto processor = makeProcessor (edition);
    processor->loadPresetByName ("Bass Growl");
    setParameter (*processor, ID::mix, 70.0f);
    auto& engine = processor->getModulationEngine();
    const auto lfo = engine.addLfo();
    engine.addTarget (ModulatorKind::lfo, lfo, "morph", 0.6f);

    EXPECT_TRUE (processor->getCompareSlots().switchTo (CompareSlots::Slot::b));
    processor->loadPresetByName ("Tilt EQ");
    setParameter (*processor, ID::morph, 90.0f);
    setParameter (*processor, ID::outputGain, -3.0f);
    engine.removeModulator (ModulatorKind::lfo, lfo);

    processor->getCompareSlots().switchTo (active);
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    return blob;
}

/** Checks that `processor` plays setting A or B of comparedProject. */
inline void expectComparedSetting (OvloAudioProcessor& processor, CompareSlots::Slot slot)
{
    const auto value = [&processor] (const char* id)
    { return processor.getParameterTree().getRawParameterValue (id)->load(); };
    const auto isA = slot == CompareSlots::Slot::a;
    EXPECT_EQ (processor.getCurrentPresetName(), isA ? "Bass Growl" : "Tilt EQ");
    EXPECT_FLOAT_EQ (value ("mix"), 70.0f);
    EXPECT_FLOAT_EQ (value ("outputGain"), isA ? 0.0f : -3.0f);
    if (! isA)
    {
        EXPECT_FLOAT_EQ (value ("morph"), 90.0f);
    }
    EXPECT_EQ (processor.getModulationEngine().getNumModulators (ModulatorKind::lfo), isA ? 1 : 0);
}
} // namespace Ovlo::test
