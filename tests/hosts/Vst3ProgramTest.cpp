/*
 * Checks that a VST3 host reading the bundle's program list through IUnitInfo sees one program,
 * named after the preset that is currently playing. The bundle is hosted through JUCE;
 * ProgramListReader then opens a second edit controller from the already loaded module's factory
 * and connects it to the hosted component. restoreComponentState swaps in states saved by an
 * in-process processor. After each swap the reader's programNames must follow the preset in the
 * new state.
 */
#include "plugin/ProcessorWrapper.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>

using namespace Steinberg;

namespace
{
// Returns null when the object is null or does not implement `iid`. A non-null result holds a
// reference that the caller must release, as the reader's destructor does.
template <typename Interface>
Interface* queryInterface (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// String128 holds UTF-16 code units up to a terminator; they are reinterpreted as JUCE's UTF-16
// type without copying.
juce::String toString (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (
        reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** A state blob that plays `presetName` (none when empty), as the processor saves it. */
juce::MemoryBlock stateWithPreset (Ovlo::Edition edition, const juce::String& presetName)
{
    // The in-process processor saves a state with `presetName` loaded; this is the blob a project
    // would hold for that preset.
    Ovlo::OvloAudioProcessorWrapper processor (edition);
    processor.loadPresetByName (presetName);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** Restores `state` into the hosted bundle the way a host restores a project: as the state of
    its VST3 component, inside the framework's saved form of a hosted plug-in. */
void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    // The host's current saved form is read first, so that only the IComponent text needs
    // replacing and the rest keeps the layout setStateInformation expects.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    // ASSERT_NE returns from this void function, so a missing element ends the restore rather than
    // writing null.
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    component->deleteAllTextElements();
    component->addTextElement (state.toBase64Encoding());
    // Saved controller state is dropped, so only the component state is restored.
    xml->deleteAllChildElementsWithTagName ("IEditController");

    juce::MemoryBlock updated;
    juce::AudioProcessor::copyXmlToBinary (*xml, updated);
    instance.setStateInformation (updated.getData(), (int) updated.getSize());
}

/** The VST3 component of a bundle hosted through the framework, or null. */
Vst::IComponent* vst3ComponentOf (juce::AudioPluginInstance& instance)
{
    // The visitor is called only for VST3 clients, so `component` stays null for any other format.
    struct Finder final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Vst::IComponent*> (client.getIComponentPtr());
        }

        Vst::IComponent* component = nullptr;
    } finder;

    instance.getExtensions (finder);
    return finder.component;
}

/** The program list as a VST3 host and the SDK's validator read it: the bundle hosted through
    the framework, and a second edit controller from the module's factory connected to its
    component, asked through IUnitInfo. */
class ProgramListReader
{
public:
    // Any early return leaves `units` null, which isReady reports.
    ProgramListReader (juce::AudioPluginInstance& instance, const char* binary)
    {
        auto* component = vst3ComponentOf (instance);
        TUID controllerId;
        if (component == nullptr || component->getControllerClassId (controllerId) != kResultOk)
            return;

        // RTLD_NOLOAD returns a handle only if the framework has already loaded this module, so
        // this gets the same factory and code instead of a second copy. The destructor's dlclose
        // balances this call.
        module = dlopen (binary, RTLD_NOW | RTLD_NOLOAD);
        using GetFactory = IPluginFactory* (*) ();
        auto getFactory =
            module != nullptr ? (GetFactory) dlsym (module, "GetPluginFactory") : nullptr;
        factory = getFactory != nullptr ? getFactory() : nullptr;
        // The controller is created from the class id the component names, as a separate host
        // would create it.
        if (factory == nullptr
            || factory->createInstance (controllerId, Vst::IEditController_iid,
                                        reinterpret_cast<void**> (&controller))
                   != kResultOk)
            return;

        // The controller is initialised with no host context.
        controller->initialize (nullptr);
        controllerPoint =
            queryInterface<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        componentPoint =
            queryInterface<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        // Only the controller side connects, and only when both sides provide IConnectionPoint.
        if (controllerPoint != nullptr && componentPoint != nullptr)
            controllerPoint->connect (componentPoint);
        units = queryInterface<Vst::IUnitInfo> (controller, Vst::IUnitInfo_iid);
    }

    // Objects are released in reverse dependence: the controller is terminated before release, and
    // the module is closed last because every object's code lives in it.
    ~ProgramListReader()
    {
        for (auto* object : std::initializer_list<FUnknown*> { units, componentPoint })
            if (object != nullptr)
                object->release();
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
            dlclose (module);
    }

    /** The names of every program of every list. */
    juce::StringArray programNames() const
    {
        // An empty list means the controller lacks IUnitInfo.
        juce::StringArray names;
        if (units == nullptr)
            return names;

        for (int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            Vst::ProgramListInfo info {};
            // A list whose info cannot be read is skipped, not counted.
            if (units->getProgramListInfo (list, info) != kResultOk)
                continue;
            for (int32 program = 0; program < info.programCount; ++program)
            {
                Vst::String128 name {};
                // A program that does not answer still adds an entry, so the joined string shows
                // how many programs were asked.
                names.add (units->getProgramName (info.id, program, name) == kResultOk
                               ? toString (name)
                               : juce::String ("<no answer>"));
            }
        }
        return names;
    }

    [[nodiscard]] bool isReady() const { return units != nullptr; }

private:
    // All pointers start null; the destructor releases only those that were obtained.
    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IUnitInfo* units = nullptr;
};
} // namespace

TEST (RealHosts, Vst3ProgramIsNamedAfterThePresetThatPlays)
{
    // Each edition is paired with its built binary path.
    const std::pair<Ovlo::Edition, const char*> products[] = {
        { Ovlo::Edition::pro, OVLO_PRO_VST3_BINARY },
        { Ovlo::Edition::free, OVLO_FREE_VST3_BINARY },
    };

    for (const auto& [edition, binary] : products)
    {
        SCOPED_TRACE (binary);
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        // The binary lies three folders deep inside the bundle, and the framework scans the bundle
        // folder.
        const auto bundle =
            juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_FALSE (found.isEmpty());
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, 256);

        {
            const ProgramListReader reader (*instance, binary);
            ASSERT_TRUE (reader.isReady());
            // Joining with "|" makes extra programs visible; a fresh instance must list only the
            // default preset.
            EXPECT_EQ (reader.programNames().joinIntoString ("|"),
                       juce::String ("Basic 4-Band Morph"));

            const auto telephone = stateWithPreset (edition, "Telephone Lo-Fi");
            restoreComponentState (*instance, telephone);
            EXPECT_EQ (reader.programNames().joinIntoString ("|"),
                       juce::String ("Telephone Lo-Fi"));

            // An empty preset name gives a state with no preset, which must be listed as
            // "Default".
            const auto none = stateWithPreset (edition, {});
            restoreComponentState (*instance, none);
            EXPECT_EQ (reader.programNames().joinIntoString ("|"), juce::String ("Default"));
        }

        instance->releaseResources();
    }
}
