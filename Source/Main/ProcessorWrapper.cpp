/*
 * Builds the processor with an empty parameter layout and the given edition, and gives it JUCE's
 * generic editor, which shows controls for its parameters.
 */
#include "Main/ProcessorWrapper.h"

namespace Ovlo
{
OvloAudioProcessorWrapper::OvloAudioProcessorWrapper (Edition productEdition)
    : OvloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout(), productEdition)
{
}

OvloAudioProcessorWrapper::~OvloAudioProcessorWrapper() = default;

juce::AudioProcessorEditor* OvloAudioProcessorWrapper::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

} // namespace Ovlo
