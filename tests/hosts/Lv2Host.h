#pragma once

#include <lilv/lilv.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ovlo::test
{
/** A minimal LV2 host on lilv, doing what DAW hosts do: URID map, options with the block length,
    bounded block length, audio and atom port buffers, and parameters sent as patch:Set messages
    on the plug-in's atom input. One instance per loaded plug-in. */
class Lv2Host
{
public:
    /** Loads every bundle in `bundleDirectory`'s parent folder and instantiates `pluginUri`;
        check isLoaded(). */
    Lv2Host (const std::string& bundleDirectory, const std::string& pluginUri, double sampleRate,
             int maxBlockSize);
    ~Lv2Host();

    [[nodiscard]] bool isLoaded() const noexcept { return instance != nullptr; }
    [[nodiscard]] std::string getName() const;
    [[nodiscard]] int getNumAudioInputs() const noexcept { return (int) audioInputs.size(); }
    [[nodiscard]] int getNumAudioOutputs() const noexcept { return (int) audioOutputs.size(); }

    /** Number of distinct writable parameters the plug-in declares (patch:writable). */
    [[nodiscard]] int getNumWritableParameters() const;

    /** Queues a patch:Set of `parameterUri` to `value` (in the parameter's own units) for the
        next run(). */
    void setParameter (const std::string& parameterUri, float value);

    /** Sets a plain control input port by symbol (for plug-ins with control ports). */
    void setControlPort (const std::string& symbol, float value);

    /** Runs one block: `inputs` and `outputs` hold one pointer per audio port (the first
        getNumAudioInputs() / getNumAudioOutputs() ports, in port order). May run on another
        thread than the UI calls. */
    void run (const float* const* inputs, float* const* outputs, int numSamples);

    /** Opens the plug-in's X11 UI inside `parentWindow` as hosts do: instance access,
        ui:parent, ui:resize (which calls `onResize`) and the idle interface. False when the
        plug-in has no such UI or it does not open. */
    bool openUi (unsigned long parentWindow, std::function<void (int, int)> onResize);

    /** Lets the open UI handle its events; hosts call this about 30 to 60 times a second. */
    void idleUi();

    void closeUi();

private:
    struct Urids;
    struct Ui;
    unsigned int map (const char* uri);
    void resetSequences();
    void writePendingParameters();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::mutex mapLock; // the UI maps URIs while the audio thread runs
    std::map<std::string, unsigned int> uridsByUri;
    std::vector<std::string> urisById;
    std::unique_ptr<Urids> urids;
    std::vector<std::unique_ptr<LV2_Feature>> featureStorage;
    std::vector<const LV2_Feature*> features;

    std::vector<uint32_t> audioInputs, audioOutputs, atomInputs, atomOutputs;
    std::map<std::string, uint32_t> controlPortsBySymbol;
    std::vector<float> controlValues;
    std::vector<std::vector<uint64_t>> atomBuffers;
    std::vector<std::vector<float>> scratchAudio;
    std::vector<std::pair<unsigned int, float>> pendingParameters;
    int maxBlock = 0;
    std::unique_ptr<Ui> ui;
};

} // namespace Ovlo::test
