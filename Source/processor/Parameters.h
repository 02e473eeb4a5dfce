#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovlo
{
namespace ID
{
extern const juce::ParameterID morph;
extern const juce::ParameterID gainScale;
extern const juce::ParameterID qScale;
extern const juce::ParameterID driveScale;
extern const juce::ParameterID inputGain;
extern const juce::ParameterID outputGain;
extern const juce::ParameterID mix;
extern const juce::ParameterID oversamplingFactor;
extern const juce::ParameterID highpassFreq;
extern const juce::ParameterID lowpassFreq;
extern const juce::ParameterID highpassSlope;
extern const juce::ParameterID lowpassSlope;
extern const juce::ParameterID highpassEnabled;
extern const juce::ParameterID lowpassEnabled;
extern const juce::ParameterID bypass;
extern const juce::ParameterID delta;
extern const juce::ParameterID scaleKey;
extern const juce::ParameterID scaleType;
} // namespace ID

/** The eighteen host parameters, in host index order. The pointers are non-owning: the
    parameters belong to the layout they were added to (and then to the parameter tree). */
class Parameters
{
public:
    /** Without saturation (the Free edition) Drive and Oversampling do nothing: they stay, for
        projects and the page, but are not offered to hosts for automation. */
    Parameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, bool saturationPlays);

    juce::AudioParameterFloat* morph = nullptr;
    juce::AudioParameterFloat* gainScale = nullptr;
    juce::AudioParameterFloat* qScale = nullptr;
    juce::AudioParameterFloat* driveScale = nullptr;
    juce::AudioParameterFloat* inputGain = nullptr;
    juce::AudioParameterFloat* outputGain = nullptr;
    juce::AudioParameterFloat* mix = nullptr;
    juce::AudioParameterChoice* oversamplingFactor = nullptr;
    juce::AudioParameterFloat* highpassFreq = nullptr;
    juce::AudioParameterFloat* lowpassFreq = nullptr;
    juce::AudioParameterChoice* highpassSlope = nullptr;
    juce::AudioParameterChoice* lowpassSlope = nullptr;
    juce::AudioParameterBool* highpassEnabled = nullptr;
    juce::AudioParameterBool* lowpassEnabled = nullptr;
    juce::AudioParameterBool* bypass = nullptr;
    juce::AudioParameterBool* delta = nullptr;
    juce::AudioParameterChoice* scaleKey = nullptr;
    juce::AudioParameterChoice* scaleType = nullptr;

    static const juce::StringArray oversamplingChoices;
    static const juce::StringArray slopeChoices;
    static const juce::StringArray scaleKeyChoices;
    static const juce::StringArray scaleTypeChoices;
};

/** A processor's host parameters in host index order, as the page reads them: for each an object
    with "id", "name", "label", "type" ("float", "choice" or "bool") and "default" (in the
    parameter's own units: a number, a choice index or true/false); a float adds "min", "max",
    "step" and "skew", a choice its "choices". */
juce::var describeParameters (const juce::AudioProcessor& processor);

} // namespace Ovlo
