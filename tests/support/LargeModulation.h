#pragma once

#include "modulation/ModulationEngine.h"
#include "processor/StateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovlo::test
{
/** Adds `count` envelopes of `numPoints` points each (irregular values, as drawn by hand, so
    their numbers print at full length) with a target, as a producer with rich modulation
    leaves the engine. */
inline void addEnvelopes (ModulationEngine& engine, int count, int numPoints = 1024)
{
    juce::Random random (count * 7919 + numPoints);
    for (int envelope = 0; envelope < count; ++envelope)
    {
        const auto id = engine.addMSEG();
        MSEGPoints points;
        for (int p = 0; p < numPoints; ++p)
            points.push_back ({ (float) p / (float) (numPoints - 1), random.nextFloat(),
                                random.nextInt (3), random.nextFloat() * 2.0f - 1.0f });
        engine.setMSEGPoints (id, points);
        engine.addTarget (ModulatorKind::mseg, id, "morph", 0.25f);
    }
}

/** The same state as earlier versions wrote it: the modulation JSON over many lines, each line
    break in the attribute written as a character reference. */
inline juce::MemoryBlock writtenTheOldWay (const juce::MemoryBlock& state)
{
    auto xml = StateBlob::readXml (state.getData(), (int) state.getSize());
    jassert (xml != nullptr);
    const auto modulation = juce::JSON::parse (xml->getStringAttribute ("modulationState"));
    xml->setAttribute ("modulationState", juce::JSON::toString (modulation, false));
    xml->removeAttribute ("userPreset");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

/** The text inside a state blob, for looking at how it was written. */
inline juce::String blobText (const juce::MemoryBlock& state)
{
    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                   (int) state.getSize() - 9);
}

/** Seconds `work` takes. */
template <typename Work>
double secondsFor (Work&& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}
} // namespace Ovlo::test
