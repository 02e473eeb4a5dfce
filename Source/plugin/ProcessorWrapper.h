#pragma once

#include "processor/PluginProcessor.h"

namespace Ovlo
{
/** The object the plug-in entry creates: the processor plus its editor. */
class OvloAudioProcessorWrapper : public OvloAudioProcessor
{
public:
    explicit OvloAudioProcessorWrapper (Edition edition);
    ~OvloAudioProcessorWrapper() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};

} // namespace Ovlo
