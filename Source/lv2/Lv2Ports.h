#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace Ovlo::lv2
{
/** The ports of the LV2 plug-in, in index order: stereo main input, the optional stereo
    side-chain, stereo output, one control input per processor parameter (in the processor's
    parameter order, named by parameter ID), the host's enable switch and the latency report. */
namespace Port
{
constexpr uint32_t inputLeft = 0;
constexpr uint32_t inputRight = 1;
constexpr uint32_t sidechainLeft = 2;
constexpr uint32_t sidechainRight = 3;
constexpr uint32_t outputLeft = 4;
constexpr uint32_t outputRight = 5;
constexpr uint32_t firstParameter = 6;
constexpr uint32_t numParameters = 18;
constexpr uint32_t enabled = firstParameter + numParameters;
constexpr uint32_t latency = enabled + 1;
constexpr uint32_t count = latency + 1;
} // namespace Port

/** Control ports carry parameters in their own units: a float's real value, a choice's index,
    a switch as 0 or 1. */
inline float toPortValue (const juce::RangedAudioParameter& parameter, float normalised)
{
    return parameter.convertFrom0to1 (normalised);
}

inline float toNormalised (const juce::RangedAudioParameter& parameter, float portValue)
{
    const auto& range = parameter.getNormalisableRange();
    return parameter.convertTo0to1 (juce::jlimit (range.start, range.end, portValue));
}

/** Half a step of the parameter (or a tiny margin for continuous ones): port and parameter
    values closer than this are the same setting. */
inline float sameValueTolerance (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return juce::jmax (range.interval * 0.5f, (range.end - range.start) * 1.0e-6f);
}

/** The symbol of the parameter's port and the last part of its URI: the parameter ID. */
inline juce::String portSymbol (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID();
}

} // namespace Ovlo::lv2
