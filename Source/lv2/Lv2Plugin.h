#pragma once

#include "lv2/Lv2Ports.h"
#include "lv2/MessageThread.h"
#include "processor/Edition.h"

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace Ovlo
{
class OvloAudioProcessorWrapper;
}

namespace Ovlo::lv2
{
/** One LV2 instance: the processor, its audio buffer and what the control ports last said.

    Control ports are compared with the values last applied, so that a parameter changes only
    when the host moves its port: a change made by the page or a restored state stands until
    then (and the UI tells the host about it). The host's enable switch and the "bypass" port
    together decide the "bypass" parameter: either one bypasses. Unconnected side-chain ports
    are silence; every other unconnected audio port is treated the same way rather than read. */
class Instance
{
public:
    Instance (Edition edition, const char* pluginUri, double sampleRate,
              const LV2_Feature* const* features);
    ~Instance();

    [[nodiscard]] bool isValid() const noexcept { return processor != nullptr; }

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (uint32_t numSamples) noexcept;

    /** The state extension: the processor's state blob under "<plug-in URI>:state". Restoring
        also takes the blob a project saved with the plug-in's earlier LV2 build (a base64 text
        under "<plug-in URI>:StateString"). */
    int saveState (void* storeFunction, void* handle);
    int restoreState (void* retrieveFunction, void* handle);

    [[nodiscard]] OvloAudioProcessorWrapper& getProcessor() noexcept { return *processor; }

    /** The parameter at a parameter port's position (0 to 17). */
    [[nodiscard]] juce::RangedAudioParameter& getParameter (uint32_t index) const noexcept
    {
        return *parameters[index];
    }

    /** The value the host's port held at the last run, for each parameter, in the port's units;
        for "bypass" what the host's two switches together say. Any thread. */
    [[nodiscard]] float getHostValue (uint32_t index) const noexcept
    {
        return hostValues[index].load (std::memory_order_relaxed);
    }

    /** The plug-in instance behind an instance-access handle. */
    static Instance* fromHandle (void* handle) noexcept { return static_cast<Instance*> (handle); }

private:
    void applyControlPorts() noexcept;
    void processChunk (uint32_t offset, uint32_t numSamples) noexcept;

    juce::SharedResourcePointer<MessageThread> messageThread;
    std::unique_ptr<OvloAudioProcessorWrapper> processor;
    std::array<juce::RangedAudioParameter*, Port::numParameters> parameters {};
    uint32_t bypassIndex = 0;

    LV2_URID stateKey = 0, legacyStateKey = 0, chunkType = 0, stringType = 0;

    double sampleRate = 44100.0;
    int maxBlockSize = 4096;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    std::array<const float*, 4> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<const float*, Port::numParameters> controlInputs {};
    const float* enabledPort = nullptr;
    float* latencyPort = nullptr;

    std::array<float, Port::numParameters> lastApplied {};
    float lastEnabled = 1.0f;
    std::array<std::atomic<float>, Port::numParameters> hostValues {};
};

/** The plug-in's descriptor for the product; the URI must live as long as the library. */
const LV2_Descriptor* pluginDescriptor (Edition edition, const char* pluginUri);

} // namespace Ovlo::lv2
