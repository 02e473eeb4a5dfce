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
    bounded block length, audio buffers and control ports set by symbol, state through lilv's
    state API, presets, and the X11 UI. One instance per loaded plug-in. */
class Lv2Host
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int maxBlockSize = 256;
        /** Leaves every port the plug-in declares lv2:connectionOptional unconnected (null), as
            a host may. */
        bool leaveOptionalPortsUnconnected = false;
    };

    /** Loads every bundle in `bundleDirectory`'s parent folder and instantiates `pluginUri`;
        check isLoaded(). */
    Lv2Host (const std::string& bundleDirectory, const std::string& pluginUri, double sampleRate,
             int maxBlockSize);
    Lv2Host (const std::string& bundleDirectory, const std::string& pluginUri,
             const Settings& settings);
    ~Lv2Host();

    [[nodiscard]] bool isLoaded() const noexcept { return instance != nullptr; }
    [[nodiscard]] std::string getName() const;
    [[nodiscard]] int getNumAudioInputs() const noexcept { return (int) audioInputs.size(); }
    [[nodiscard]] int getNumAudioOutputs() const noexcept { return (int) audioOutputs.size(); }
    [[nodiscard]] const LilvPlugin* getPlugin() const noexcept { return plugin; }
    [[nodiscard]] LilvWorld* getWorld() const noexcept { return world; }

    /** Sets a control input port by symbol; takes effect at the next run(). */
    void setControlPort (const std::string& symbol, float value);

    /** The value of a control port (input or output) by symbol. */
    [[nodiscard]] float getControlPort (const std::string& symbol) const;

    /** Runs one block: `inputs` and `outputs` hold one pointer per audio port (the first
        getNumAudioInputs() / getNumAudioOutputs() ports, in port order); a null pointer feeds
        silence, or leaves an optional port unconnected when the settings say so. May run on
        another thread than the UI calls. */
    void run (const float* const* inputs, float* const* outputs, int numSamples);

    /** The plug-in's state with the control port values, as Turtle text (lilv's state API). */
    [[nodiscard]] std::string saveState();

    /** Restores a state saved by saveState() (or any state Turtle text naming the subject
        `stateUri`): the plug-in's own state and the port values. False when lilv cannot read
        it. */
    bool restoreState (const std::string& turtle, const std::string& stateUri = "urn:ovlo:state");

    /** The presets the bundle lists for the plug-in: URI and label. */
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> getPresets() const;

    /** Applies a preset as hosts do (lilv_state_new_from_world, then restore). */
    bool loadPreset (const std::string& presetUri);

    /** Opens the plug-in's X11 UI inside `parentWindow` as hosts do: instance access,
        ui:parent, ui:resize (which calls `onResize`) and the idle interface. Control values
        the UI writes go to the ports. False when the plug-in has no such UI or it does not
        open. */
    bool openUi (unsigned long parentWindow, std::function<void (int, int)> onResize);

    /** Lets the open UI handle its events; hosts call this about 30 to 60 times a second. */
    void idleUi();

    void closeUi();

private:
    struct Urids;
    struct Ui;
    unsigned int map (const char* uri);
    void setPortValue (const char* symbol, const void* value, uint32_t size, uint32_t type);
    bool restore (LilvState* state);
    void resetSequences();

    Settings settings;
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
    std::vector<std::vector<uint64_t>> atomBuffers;
    std::vector<bool> optionalPorts;
    std::map<std::string, uint32_t> controlPortsBySymbol;
    std::vector<float> controlValues;
    std::vector<std::vector<float>> scratchAudio;
    std::unique_ptr<Ui> ui;
};

} // namespace Ovlo::test
