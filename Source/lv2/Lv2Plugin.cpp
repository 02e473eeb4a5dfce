/*
 * Exposes the processor as an LV2 plugin. The descriptor from pluginDescriptor routes each host
 * callback through Instance::fromHandle to one Instance. Construction reads the URID map and
 * options features, creates the processor on the message thread, fixes a layout of main plus
 * side-chain stereo in and stereo out, and links each control port to a parameter. run applies
 * changed port values, then processes the host block in chunks of at most maxBlockSize through a
 * private four-channel buffer. State is saved as an atom chunk under a key built from the plugin
 * URI, and restore also reads an older base64 string key.
 */
#include "lv2/Lv2Plugin.h"

#include "plugin/ProcessorWrapper.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace Ovlo::lv2
{
namespace
{
// Used when the host gives no options or no positive block length. The cap below keeps the private
// buffer bounded whatever the host reports.
constexpr int defaultMaxBlockSize = 4096;
constexpr int largestMaxBlockSize = 1 << 16;

// features is a null-terminated array and may itself be null. The result is the first matching
// feature's data, or null.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

/** The host's largest block from the options it passed, if it told one. */
int readMaxBlockSize (const LV2_Options_Option* options, LV2_URID_Map& map)
{
    if (options == nullptr)
        return defaultMaxBlockSize;

    const auto maxBlock = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    int found = 0;

    // The list ends at key 0, and only 32-bit int atoms are taken. A maxBlockLength always wins,
    // but a nominalBlockLength is taken only while nothing has been found yet. So nominal 512 then
    // max 1024 gives 1024, and max 1024 then nominal 512 also gives 1024.
    for (auto* option = options; option->key != 0; ++option)
        if ((option->key == maxBlock || (option->key == nominalBlock && found == 0))
            && option->type == intType && option->size == sizeof (int32_t)
            && option->value != nullptr)
            found = *static_cast<const int32_t*> (option->value);

    // Values above the cap are clamped, so 100000 becomes 65536. Zero or a negative value falls
    // back to 4096.
    return found > 0 ? juce::jmin (found, largestMaxBlockSize) : defaultMaxBlockSize;
}
} // namespace

Instance::Instance (Edition edition, const char* pluginUri, double rate,
                    const LV2_Feature* const* features)
    : sampleRate (rate)
{
    auto* map =
        static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));

    // A rate that is not positive, NaN included, returns before any processor exists. The
    // destructor only resets a processor that was created.
    if (! (rate > 0.0))
        return;

    // Simple hosts pass no features at all: then there is no state and no block-size option.
    if (map != nullptr)
    {
        const auto uri = juce::String (pluginUri);
        // The keys are built from the plugin URI, so each product stores state under its own key.
        // Without a map, stateKey stays 0, which the state functions treat as no state feature.
        stateKey = map->map (map->handle, (uri + ":state").toRawUTF8());
        legacyStateKey = map->map (map->handle, (uri + ":StateString").toRawUTF8());
        chunkType = map->map (map->handle, LV2_ATOM__Chunk);
        stringType = map->map (map->handle, LV2_ATOM__String);
        maxBlockSize = readMaxBlockSize (
            static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options)),
            *map);
    }

    juce::PluginHostType::jucePlugInClientCurrentWrapperType =
        juce::AudioProcessor::wrapperType_LV2;
    // callAndWait blocks until construction has finished on the message thread, so the lines below
    // can use processor.
    messageThread->callAndWait (
        [this, edition] { processor = std::make_unique<OvloAudioProcessorWrapper> (edition); });

    // The side-chain ports always exist, so the side-chain bus is always on.
    auto layout = processor->getBusesLayout();
    layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    processor->setBusesLayout (layout);

    const auto& all = processor->getParameters();
    jassert (all.size() == (int) Port::numParameters);

    for (uint32_t i = 0; i < Port::numParameters; ++i)
    {
        parameters[i] = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        // lastApplied and hostValues start from each parameter's current value in port units. The
        // first applyControlPorts therefore changes only the ports that differ from it.
        lastApplied[i] = toPortValue (*parameters[i], parameters[i]->getValue());
        hostValues[i] = lastApplied[i];

        if (parameters[i] == processor->getBypassParameter())
            bypassIndex = i;
    }

    buffer.setSize (4, maxBlockSize);
}

Instance::~Instance()
{
    if (processor != nullptr)
        messageThread->callAndWait ([this] { processor.reset(); });
}

void Instance::connectPort (uint32_t port, void* data) noexcept
{
    // Relies on the Port enum order: audio inputs, audio outputs, parameters, then enabled and
    // latency. Higher port numbers are ignored. A null pointer disconnects a port, which
    // processChunk handles by clearing that input or skipping that output.
    if (port <= Port::sidechainRight)
        audioInputs[port] = static_cast<const float*> (data);
    else if (port <= Port::outputRight)
        audioOutputs[port - Port::outputLeft] = static_cast<float*> (data);
    else if (port < Port::enabled)
        controlInputs[port - Port::firstParameter] = static_cast<const float*> (data);
    else if (port == Port::enabled)
        enabledPort = static_cast<const float*> (data);
    else if (port == Port::latency)
        latencyPort = static_cast<float*> (data);
}

void Instance::activate()
{
    // Values the host set before activating are in place when processing starts, as a restored
    // project's are in the other formats, rather than gliding there from the defaults.
    applyControlPorts();
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
}

void Instance::deactivate() { processor->releaseResources(); }

void Instance::applyControlPorts() noexcept
{
    const auto apply = [this] (uint32_t index, float portValue)
    {
        auto& parameter = *parameters[index];
        const auto normalised = toNormalised (parameter, portValue);

        if (normalised != parameter.getValue())
            parameter.setValueNotifyingHost (normalised);
    };

    for (uint32_t i = 0; i < Port::numParameters; ++i)
    {
        if (i == bypassIndex || controlInputs[i] == nullptr)
            continue;

        // Each port is compared with the last value taken from that port, not with the parameter.
        // A parameter changed elsewhere is therefore left alone while its port holds still.
        const auto value = *controlInputs[i];

        if (! std::isfinite (value))
            continue;

        hostValues[i].store (value, std::memory_order_relaxed);

        if (value != lastApplied[i])
        {
            lastApplied[i] = value;
            apply (i, value);
        }
    }

    // Either switch bypasses: the host's enable switch and the plug-in's own "bypass".
    auto bypass = controlInputs[bypassIndex] != nullptr ? *controlInputs[bypassIndex]
                                                        : lastApplied[bypassIndex];
    // With no enable port connected the plug-in counts as enabled. A non-finite value keeps the
    // previous one.
    auto enabled = enabledPort != nullptr ? *enabledPort : 1.0f;
    bypass = std::isfinite (bypass) ? bypass : lastApplied[bypassIndex];
    enabled = std::isfinite (enabled) ? enabled : lastEnabled;

    // For example, bypass 0 with enabled 0 gives 1, and bypass 0.7 with enabled 1 also gives 1.
    // The bypass parameter receives this combined 0 or 1 value.
    const auto hostBypass = bypass >= 0.5f || enabled < 0.5f ? 1.0f : 0.0f;
    hostValues[bypassIndex].store (hostBypass, std::memory_order_relaxed);

    if (bypass != lastApplied[bypassIndex] || enabled != lastEnabled)
    {
        lastApplied[bypassIndex] = bypass;
        lastEnabled = enabled;
        apply (bypassIndex, hostBypass);
    }
}

void Instance::run (uint32_t numSamples) noexcept
{
    applyControlPorts();

    // For example, 10000 samples with a maxBlockSize of 4096 run as chunks of 4096, 4096 and 1808.
    for (uint32_t offset = 0; offset < numSamples;)
    {
        const auto chunk = juce::jmin (numSamples - offset, (uint32_t) maxBlockSize);
        processChunk (offset, chunk);
        offset += chunk;
    }

    // The latency is reported after processing, so a change made during this run shows at once.
    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();
}

void Instance::processChunk (uint32_t offset, uint32_t numSamples) noexcept
{
    // Every input is copied before any output is written: hosts may run in place.
    for (int channel = 0; channel < 4; ++channel)
    {
        if (const auto* input = audioInputs[(size_t) channel])
            buffer.copyFrom (channel, 0, input + offset, (int) numSamples);
        else
            buffer.clear (channel, 0, (int) numSamples);
    }

    // Wraps the private buffer's channels at the chunk's length without copying, so processBlock
    // works in place. Channels 0 and 1 then hold the output.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 4, (int) numSamples);
    processor->processBlock (block, midi);

    // Only the first two channels go out, each at the same offset the inputs were read from.
    for (int channel = 0; channel < 2; ++channel)
        if (auto* output = audioOutputs[(size_t) channel])
            std::memcpy (output + offset, block.getReadPointer (channel),
                         numSamples * sizeof (float));
}

int Instance::saveState (void* storeFunction, void* handle)
{
    // Without a URID map there is no key to store under.
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto store = reinterpret_cast<LV2_State_Store_Function> (storeFunction);
    // The flags declare the blob to be plain bytes that can move between machines, which the chunk
    // written by getStateInformation is.
    return store (handle, stateKey, blob.getData(), blob.getSize(), chunkType,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

int Instance::restoreState (void* retrieveFunction, void* handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    const auto retrieve = reinterpret_cast<LV2_State_Retrieve_Function> (retrieveFunction);
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const auto* blob = retrieve (handle, stateKey, &size, &type, &flags))
    {
        if (type != chunkType)
            return LV2_STATE_ERR_BAD_TYPE;

        // setStateInformation takes an int size, so larger blobs are refused.
        if (size > (size_t) INT_MAX)
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (blob, (int) size);
        return LV2_STATE_SUCCESS;
    }

    // The earlier build kept the same blob as base64 text in the framework's own encoding.
    if (const auto* text = retrieve (handle, legacyStateKey, &size, &type, &flags))
    {
        if (type != stringType || size > (size_t) INT_MAX)
            return LV2_STATE_ERR_BAD_TYPE;

        juce::MemoryBlock blob;

        // strnlen stays within size and stops at the first NUL, so a stored terminator is not
        // decoded as text.
        if (! blob.fromBase64Encoding (
                juce::String::fromUTF8 (static_cast<const char*> (text),
                                        (int) strnlen (static_cast<const char*> (text), size))))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        return LV2_STATE_SUCCESS;
    }

    return LV2_STATE_ERR_NO_PROPERTY;
}

//==============================================================================
namespace
{
// Written by pluginDescriptor and read by instantiate, so each instance gets the edition most
// recently passed in.
Edition productEdition = Edition::pro;

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char*,
                        const LV2_Feature* const* features)
{
    auto instance = std::make_unique<Instance> (productEdition, descriptor->URI, rate, features);
    // Returning null tells the host that instantiation failed, and the unique_ptr deletes the
    // unused instance.
    return instance->isValid() ? instance.release() : nullptr;
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store,
                       LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*)
{
    return (LV2_State_Status) Instance::fromHandle (handle)->saveState (
        reinterpret_cast<void*> (store), stateHandle);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*)
{
    return (LV2_State_Status) Instance::fromHandle (handle)->restoreState (
        reinterpret_cast<void*> (retrieve), stateHandle);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

const LV2_Descriptor* pluginDescriptor (Edition edition, const char* pluginUri)
{
    // productEdition is updated on every call, but the static descriptor is filled only on the
    // first call, so its URI is the first pluginUri given.
    productEdition = edition;
    static const LV2_Descriptor descriptor {
        pluginUri,
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data)
        { Instance::fromHandle (handle)->connectPort (port, data); },
        [] (LV2_Handle handle) { Instance::fromHandle (handle)->activate(); },
        [] (LV2_Handle handle, uint32_t numSamples)
        { Instance::fromHandle (handle)->run (numSamples); },
        [] (LV2_Handle handle) { Instance::fromHandle (handle)->deactivate(); },
        [] (LV2_Handle handle) { delete Instance::fromHandle (handle); },
        extensionData,
    };
    return &descriptor;
}

} // namespace Ovlo::lv2
