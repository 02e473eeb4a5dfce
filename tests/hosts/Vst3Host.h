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
/** The state as a VST3 host keeps it: the plug-in's own blob is the component state. */
inline juce::MemoryBlock asVst3HostState (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (hostState, blob);
    return blob;
}

/** The plug-in's own saved state blob inside what a VST3 host saves of it (empty when the
    host's state holds none). */
inline juce::MemoryBlock pluginStateBlobInside (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostBlob;
    plugin.getStateInformation (hostBlob);
    const auto hostState =
        juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
    juce::MemoryBlock component;
    if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (
            hostState->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return component;
}

/** The plug-in's own saved state inside what a VST3 host saves of it. */
inline std::unique_ptr<juce::XmlElement> pluginStateInside (juce::AudioPluginInstance& plugin)
{
    const auto component = pluginStateBlobInside (plugin);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}
} // namespace Ovlo::test
