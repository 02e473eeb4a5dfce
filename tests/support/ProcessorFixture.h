#pragma once

#include "plugin/ProcessorWrapper.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace Ovlo::test
{
/** Sets a parameter through the host-facing interface, in real units. */
inline void setParameter (OvloAudioProcessor& processor, const juce::ParameterID& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id.getParamID());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline std::unique_ptr<OvloAudioProcessorWrapper> makeProcessor (Edition edition = Edition::pro)
{
    return std::make_unique<OvloAudioProcessorWrapper> (edition);
}

/** Runs `input` through the processor in blocks of `blockSize` and returns the output. */
inline juce::AudioBuffer<float> render (OvloAudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(),
                                        start, length);
        processor.processBlock (block, midi);
    }
    return output;
}

} // namespace Ovlo::test
