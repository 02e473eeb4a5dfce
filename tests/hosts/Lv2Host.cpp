/*
 * Hosts one LV2 plug-in through lilv for tests. The constructor loads the bundle, finds the
 * plug-in, builds the URID map, unmap and options features, instantiates it, then sorts ports into
 * audio, control and atom lists: control ports are wired once to `controlValues` and atom ports to
 * owned buffers. run() rewires audio ports every block and resets the atom sequences. Saving and
 * restoring state go through lilv's state API with port callbacks that read and write
 * `controlValues`, and presets reuse the same restore path. The X11 UI is loaded with dlopen, gets
 * the same features plus instance access, and writes control values back through its write
 * callback.
 */
#include "hosts/Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace Ovlo::test
{
namespace
{
// Bytes per atom port buffer. The buffers are vectors of uint64_t (8192 elements here), which
// gives the 8-byte alignment that atom headers need.
constexpr size_t atomBufferBytes = 64 * 1024;
} // namespace

// Its fields' addresses are handed to the plug-in as feature data, so they must stay in place
// while the instance lives.
struct Lv2Host::Urids
{
    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};
    // URIDs that resetSequences stamps on atom buffers: sequenceType on inputs, chunkType on
    // outputs.
    unsigned int sequenceType = 0, chunkType = 0;
    // Values the options array points at. sequenceSize matches atomBufferBytes.
    int32_t maxBlockLength = 0, minBlockLength = 0, sequenceSize = 0;
    float nominalSampleRate = 0;
    // Four options followed by an all-zero terminator entry.
    std::vector<LV2_Options_Option> options;
};

struct Lv2Host::Ui
{
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Resize resize {};
    // Called from resize.ui_resize when the UI asks for a new size.
    std::function<void (int, int)> onResize;
    // The features vector holds pointers into featureStorage plus a null terminator, so
    // featureStorage must not grow after those pointers are taken.
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    // The handle is cleaned up before dlclose because cleanup is code inside the library.
    ~Ui()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (library != nullptr)
            dlclose (library);
    }
};

// URIDs start at 1, and id n names urisById[n - 1]. For example, the first URI mapped gets 1, and
// mapping it again finds 1. The lock matters because the UI may map URIs while run() is active.
unsigned int Lv2Host::map (const char* uri)
{
    const std::scoped_lock lock (mapLock);
    const auto found = uridsByUri.find (uri);
    if (found != uridsByUri.end())
        return found->second;
    urisById.emplace_back (uri);
    // The id is the new size, so ids are dense and 0, which LV2 reserves for "no URID", is never
    // handed out.
    return uridsByUri[uri] = (unsigned int) urisById.size();
}

Lv2Host::Lv2Host (const std::string& bundleDirectory, const std::string& pluginUri,
                  double sampleRate, int maxBlockSize)
    : Lv2Host (bundleDirectory, pluginUri, Settings { sampleRate, maxBlockSize, false })
{
}

Lv2Host::Lv2Host (const std::string& bundleDirectory, const std::string& pluginUri,
                  const Settings& settingsToUse)
    : settings (settingsToUse)
    , urids (std::make_unique<Urids>())
{
    // The trailing slash marks the bundle URI as a directory. Both the bundle and its own resource
    // are loaded into the world.
    world = lilv_world_new();
    auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundleDirectory + "/").c_str());
    lilv_world_load_bundle (world, bundleUri);
    lilv_world_load_resource (world, bundleUri);
    lilv_node_free (bundleUri);

    auto* uriNode = lilv_new_uri (world, pluginUri.c_str());
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    // An unknown plug-in URI leaves instance null, so isLoaded() is false. The world is still
    // freed by the destructor.
    if (plugin == nullptr)
        return;

    // Both callbacks use `this` as their handle, so the host object must not move once it is
    // constructed.
    urids->mapFeature.handle = this;
    urids->mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
    { return static_cast<Lv2Host*> (handle)->map (uri); };
    urids->unmapFeature.handle = this;
    urids->unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) -> const char*
    {
        auto& self = *static_cast<Lv2Host*> (handle);
        const std::scoped_lock lock (self.mapLock);
        // Returns null for 0 or for any id that was never handed out.
        return urid >= 1 && urid <= self.urisById.size() ? self.urisById[urid - 1].c_str()
                                                         : nullptr;
    };

    urids->maxBlockLength = settings.maxBlockSize;
    urids->minBlockLength = 1;
    urids->sequenceSize = 64 * 1024;
    urids->nominalSampleRate = (float) settings.sampleRate;
    urids->sequenceType = map (LV2_ATOM__Sequence);
    urids->chunkType = map (LV2_ATOM__Chunk);
    const auto intType = map (LV2_ATOM__Int);
    const auto floatType = map (LV2_ATOM__Float);
    // Each entry holds the instance context, subject 0, key URID, size, type URID and a pointer
    // into Urids.
    urids->options = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
          &urids->maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
          &urids->minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType,
          &urids->sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, map ("http://lv2plug.in/ns/lv2core#sampleRate"), sizeof (float),
          floatType, &urids->nominalSampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // Each LV2_Feature is heap-allocated on its own, so pointers to it survive growth of
    // featureStorage.
    const auto addFeature = [this] (const char* uri, void* data)
    {
        featureStorage.push_back (std::make_unique<LV2_Feature> (LV2_Feature { uri, data }));
        features.push_back (featureStorage.back().get());
    };
    addFeature (LV2_URID__map, &urids->mapFeature);
    addFeature (LV2_URID__unmap, &urids->unmapFeature);
    addFeature (LV2_OPTIONS__options, urids->options.data());
    addFeature (LV2_BUF_SIZE__boundedBlockLength, nullptr);
    // LV2 feature arrays end with a null pointer.
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, settings.sampleRate, features.data());
    if (instance == nullptr)
        return;

    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* optional = lilv_new_uri (world, LV2_CORE__connectionOptional);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Indexed by port index over every port, so entries for non-control ports stay unused. The UI
    // write callback relies on this layout.
    controlValues.resize (numPorts, 0.0f);
    optionalPorts.resize (numPorts, false);
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, inputClass);
        // A port is treated as optional only when the settings ask for it.
        optionalPorts[index] = settings.leaveOptionalPortsUnconnected
                               && lilv_port_has_property (plugin, port, optional);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? audioInputs : audioOutputs).push_back (index);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // The port's default value, or 0 when it declares none.
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            controlValues[index] =
                defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            controlPortsBySymbol[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = index;
            // Wired once here. setControlPort writes through this pointer, so controlValues must
            // not be resized afterwards.
            lilv_instance_connect_port (instance, index,
                                        optionalPorts[index] ? nullptr : &controlValues[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // Message ports (of other plug-ins, such as the benchmark's) get empty sequences.
            (isInput ? atomInputs : atomOutputs).push_back (index);
            // One buffer per atom port, appended in port order.
            atomBuffers.emplace_back (atomBufferBytes / sizeof (uint64_t));
            lilv_instance_connect_port (instance, index, atomBuffers.back().data());
        }
        else
        {
            // Ports of any other class get null.
            lilv_instance_connect_port (instance, index, nullptr);
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (atomClass);
    lilv_node_free (controlClass);
    lilv_node_free (inputClass);
    lilv_node_free (optional);

    // Audio ports a test does not feed still need memory.
    for (size_t i = 0; i < audioInputs.size() + audioOutputs.size(); ++i)
        scratchAudio.emplace_back ((size_t) settings.maxBlockSize, 0.0f);

    // Activated only after every port is connected.
    lilv_instance_activate (instance);
}

// The UI goes first because it holds the instance handle through instance access. The instance is
// deactivated before being freed, and the world goes last because the plug-in belongs to it.
Lv2Host::~Lv2Host()
{
    ui.reset();

    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    lilv_world_free (world);
}

std::string Lv2Host::getName() const
{
    // lilv returns a new node, which is freed after its text is copied.
    auto* name = lilv_plugin_get_name (plugin);
    std::string result = name != nullptr ? lilv_node_as_string (name) : "";
    lilv_node_free (name);
    return result;
}

void Lv2Host::setControlPort (const std::string& symbol, float value)
{
    // Throws on an unknown symbol. An output port's symbol is accepted too.
    const auto found = controlPortsBySymbol.find (symbol);
    if (found == controlPortsBySymbol.end())
        throw std::runtime_error ("no control port " + symbol);
    controlValues[found->second] = value;
}

float Lv2Host::getControlPort (const std::string& symbol) const
{
    const auto found = controlPortsBySymbol.find (symbol);
    if (found == controlPortsBySymbol.end())
        throw std::runtime_error ("no control port " + symbol);
    return controlValues[found->second];
}

// inputs[i] feeds audioInputs[i]. A null entry gets null if the port is optional, otherwise
// scratch zeros. Scratch holds the input buffers first, then the output buffers, each maxBlockSize
// long, so numSamples must not exceed that when scratch is used.
void Lv2Host::run (const float* const* inputs, float* const* outputs, int numSamples)
{
    for (size_t i = 0; i < audioInputs.size(); ++i)
    {
        const auto* given = inputs != nullptr ? inputs[i] : nullptr;
        const auto index = audioInputs[i];
        lilv_instance_connect_port (instance, index,
                                    given != nullptr       ? const_cast<float*> (given)
                                    : optionalPorts[index] ? nullptr
                                                           : scratchAudio[i].data());
    }

    // A missing output pointer always gets scratch memory, even on an optional port.
    for (size_t i = 0; i < audioOutputs.size(); ++i)
        lilv_instance_connect_port (instance, audioOutputs[i],
                                    outputs != nullptr && outputs[i] != nullptr
                                        ? outputs[i]
                                        : scratchAudio[audioInputs.size() + i].data());

    // Reset before every run, so the plug-in sees an empty input sequence and a full output
    // capacity each block.
    resetSequences();
    lilv_instance_run (instance, (uint32_t) numSamples);
}

void Lv2Host::resetSequences()
{
    size_t buffer = 0;

    for (size_t i = 0; i < atomInputs.size(); ++i)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[buffer++].data());
        // A size equal to the body header means a sequence with no events. Unit 0 means frame
        // timestamps.
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = urids->sequenceType;
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    for (size_t i = 0; i < atomOutputs.size(); ++i)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[buffer++].data());
        // An output Chunk whose size is the whole buffer minus the atom header tells the plug-in
        // how much it may write.
        sequence->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        sequence->atom.type = urids->chunkType;
    }
}

// Callback target for restore. It ignores unknown symbols and any value that is not sizeof(float)
// bytes. Float and Int atoms are converted into controlValues, and any other type leaves the port
// unchanged.
void Lv2Host::setPortValue (const char* symbol, const void* value, uint32_t size, uint32_t type)
{
    const auto found = controlPortsBySymbol.find (symbol);

    if (found == controlPortsBySymbol.end() || size != sizeof (float))
        return;

    if (type == map (LV2_ATOM__Float))
        controlValues[found->second] = *static_cast<const float*> (value);
    else if (type == map (LV2_ATOM__Double))
        controlValues[found->second] = (float) *static_cast<const double*> (value);
    else if (type == map (LV2_ATOM__Int))
        controlValues[found->second] = (float) *static_cast<const int32_t*> (value);
}

std::string Lv2Host::saveState()
{
    // The get-value callback reports only control input ports, as 4-byte Float atoms pointing into
    // controlValues. Outputs and unknown symbols return null and are left out of the state.
    auto* state = lilv_state_new_from_instance (
        plugin, instance, &urids->mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& host = *static_cast<Lv2Host*> (self);
            const auto found = host.controlPortsBySymbol.find (symbol);
            // An InputPort class node is created and freed on every callback.
            auto* input = lilv_new_uri (host.world, LV2_CORE__InputPort);
            const auto isInput =
                found != host.controlPortsBySymbol.end()
                && lilv_port_is_a (
                    host.plugin, lilv_plugin_get_port_by_index (host.plugin, found->second), input);
            lilv_node_free (input);

            if (! isInput)
                return nullptr;

            *size = sizeof (float);
            *type = host.map (LV2_ATOM__Float);
            return &host.controlValues[found->second];
        },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    if (state == nullptr)
        return {};

    // Serialized as Turtle with the subject urn:ovlo:state.
    char* text = lilv_state_to_string (world, &urids->mapFeature, &urids->unmapFeature, state,
                                       "urn:ovlo:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

// Takes ownership of `state` and frees it. Returns false only for null.
bool Lv2Host::restore (LilvState* state)
{
    if (state == nullptr)
        return false;

    // lilv passes each saved port value to setPortValue.
    lilv_state_restore (
        state, instance,
        [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
        { static_cast<Lv2Host*> (self)->setPortValue (symbol, value, size, type); },
        this, 0, features.data());
    lilv_state_free (state);
    return true;
}

bool Lv2Host::restoreState (const std::string& turtle, const std::string& stateUri)
{
    (void) stateUri;
    // stateUri is unused: lilv reads whichever state the text holds.
    return restore (lilv_state_new_from_string (world, &urids->mapFeature, turtle.c_str()));
}

std::vector<std::pair<std::string, std::string>> Lv2Host::getPresets() const
{
    std::vector<std::pair<std::string, std::string>> result;
    auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* presets = lilv_plugin_get_related (plugin, presetClass);

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // Each preset's resource is loaded so its label becomes known. A preset without a label
        // gets an empty string.
        lilv_world_load_resource (world, preset);
        auto* labels = lilv_world_find_nodes (world, preset, label, nullptr);
        result.emplace_back (lilv_node_as_uri (preset),
                             labels != nullptr && lilv_nodes_size (labels) > 0
                                 ? lilv_node_as_string (lilv_nodes_get_first (labels))
                                 : "");
        lilv_nodes_free (labels);
    }

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return result;
}

bool Lv2Host::loadPreset (const std::string& presetUri)
{
    auto* uri = lilv_new_uri (world, presetUri.c_str());
    // Null when lilv finds no such preset, which makes restore return false.
    auto* state = lilv_state_new_from_world (world, &urids->mapFeature, uri);
    lilv_node_free (uri);
    return restore (state);
}

bool Lv2Host::openUi (unsigned long parentWindow, std::function<void (int, int)> onResize)
{
    // Any open UI is closed first. If several X11 UIs are listed, the last one wins.
    closeUi();

    if (instance == nullptr)
        return false;

    auto* x11Class = lilv_new_uri (world, LV2_UI__X11UI);
    auto* uis = lilv_plugin_get_uis (plugin);
    const LilvUI* found = nullptr;

    LILV_FOREACH (uis, i, uis)
    if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class))
        found = lilv_uis_get (uis, i);

    lilv_node_free (x11Class);

    if (found == nullptr)
    {
        lilv_uis_free (uis);
        return false;
    }

    auto opened = std::make_unique<Ui>();
    // File paths parsed from the UI's URIs. They are freed on every later exit.
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (found));
    lilv_uis_free (uis);

    opened->library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    auto* descriptorFunction = opened->library != nullptr
                                   ? reinterpret_cast<LV2UI_DescriptorFunction> (
                                       dlsym (opened->library, "lv2ui_descriptor"))
                                   : nullptr;

    // Stops at the first matching URI or at the list's null end, which leaves descriptor null. A
    // missing library or symbol skips the loop.
    for (uint32_t index = 0; descriptorFunction != nullptr; ++index)
    {
        const auto* candidate = descriptorFunction (index);

        if (candidate == nullptr || uiUri == candidate->URI)
        {
            opened->descriptor = candidate;
            break;
        }
    }

    // Returning here destroys opened, which closes the library.
    if (opened->descriptor == nullptr)
    {
        lilv_free (binary);
        lilv_free (bundle);
        return false;
    }

    opened->onResize = std::move (onResize);
    // The Ui is heap-allocated, so this handle stays valid after it is moved into ui.
    opened->resize.handle = opened.get();
    opened->resize.ui_resize = [] (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<Ui*> (handle);
        if (self.onResize != nullptr)
            self.onResize (width, height);
        return 0;
    };

    // The idle interface entry with null data announces that the host supports it.
    opened->featureStorage = {
        { LV2_URID__map, &urids->mapFeature },
        { LV2_URID__unmap, &urids->unmapFeature },
        { LV2_OPTIONS__options, urids->options.data() },
        { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) },
        { LV2_UI__parent, reinterpret_cast<void*> (static_cast<uintptr_t> (parentWindow)) },
        { LV2_UI__resize, &opened->resize },
        { LV2_UI__idleInterface, nullptr },
    };

    for (auto& feature : opened->featureStorage)
        opened->features.push_back (&feature);

    opened->features.push_back (nullptr);

    LV2UI_Widget widget = nullptr;
    opened->handle = opened->descriptor->instantiate (
        opened->descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundle,
        [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
            const void* buffer)
        {
            auto& host = *static_cast<Lv2Host*> (controller);

            // Protocol 0 is a plain float control write. The port index goes straight into
            // controlValues, with a bounds check but no lock against run().
            if (protocol == 0 && size == sizeof (float) && port < host.controlValues.size())
                host.controlValues[port] = *static_cast<const float*> (buffer);
        },
        this, &widget, opened->features.data());
    lilv_free (binary);
    lilv_free (bundle);

    // A failed instantiate destroys opened, which closes the library.
    if (opened->handle == nullptr)
        return false;

    // The idle interface is optional. Without it, idleUi does nothing.
    if (opened->descriptor->extension_data != nullptr)
        opened->idle = static_cast<const LV2UI_Idle_Interface*> (
            opened->descriptor->extension_data (LV2_UI__idleInterface));

    ui = std::move (opened);
    return true;
}

void Lv2Host::idleUi()
{
    if (ui != nullptr && ui->idle != nullptr)
        ui->idle->idle (ui->handle);
}

// Resetting runs the Ui destructor: the UI is cleaned up, then its library is closed.
void Lv2Host::closeUi() { ui.reset(); }

} // namespace Ovlo::test
