/*
 * Builds the processor with an empty parameter layout and the given edition, and on request
 * creates an editor bound to this processor.
 */
#include "plugin/ProcessorWrapper.h"

#include "editor/PluginEditor.h"

namespace Ovlo
{
OvloAudioProcessorWrapper::OvloAudioProcessorWrapper (Edition productEdition)
    : OvloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout(), productEdition)
{
}

OvloAudioProcessorWrapper::~OvloAudioProcessorWrapper() = default;

juce::AudioProcessorEditor* OvloAudioProcessorWrapper::createEditor()
{
    return new OvloAudioProcessorEditor (*this);
}

} // namespace Ovlo
