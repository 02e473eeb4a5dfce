#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovlo::test
{
/** One instance of a built VST3 bundle, loaded and prepared through JUCE's VST3 hosting as a DAW
    would load it. `instance` stays null when the bundle cannot be loaded. */
class Vst3Host
{
public:
    /** `binary` is the module inside the bundle (Contents/x86_64-linux/name.so). */
    Vst3Host (const char* binary, double sampleRate, int blockSize)
    {
        const auto bundle =
            juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            return;

        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
    }

    ~Vst3Host()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    /** VST3 hosts address parameters by hashed ids; the display name identifies them here. */
    void setParameterByName (const juce::String& name, float normalisedValue)
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name)
                parameter->setValueNotifyingHost (normalisedValue);
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace Ovlo::test
