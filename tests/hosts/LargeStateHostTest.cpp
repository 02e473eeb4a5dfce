#include "hosts/Vst3Host.h"
#include "modulation/ModulationState.h"
#include "plugin/ProcessorWrapper.h"
#include "support/LargeModulation.h"

#include <gtest/gtest.h>

// A project with rich modulation reopens in the built VST3 through the framework's hosting as a
// DAW reopens it: the state this product writes and the one earlier versions wrote (line breaks
// as character references) both load whole, in time linear in their size.
namespace
{
/** Far above a linear restore on a loaded machine, far below the minutes of the square. */
constexpr double restoreDeadlineSeconds = 60.0;

/** The modulation the instance would save, read back as the processor reads it (its numbers
    are single-precision values: text to double and back is not exact in the framework). */
juce::String savedModulation (juce::AudioPluginInstance& plugin)
{
    const auto component = Ovlo::test::pluginStateBlobInside (plugin);
    const auto state = Ovlo::StateBlob::readXml (component.getData(), (int) component.getSize());
    if (state == nullptr)
        return {};
    Ovlo::ModulationEngine engine;
    engine.fromVar (Ovlo::ModulationState::parse (state->getStringAttribute ("modulationState")));
    return juce::JSON::toString (engine.toVar(), true);
}
} // namespace

TEST (HostState, AProjectWithSixtyFullEnvelopesReopensInTheVst3InEitherForm)
{
    Ovlo::OvloAudioProcessorWrapper processor (Ovlo::Edition::pro);
    Ovlo::test::addEnvelopes (processor.getModulationEngine(), 60);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto expected = juce::JSON::toString (processor.getModulationEngine().toVar(), true);

    for (const auto& pluginState : { state, Ovlo::test::writtenTheOldWay (state) })
    {
        const auto hostState = Ovlo::test::asVst3HostState (pluginState);
        Ovlo::test::Vst3Host host (OVLO_PRO_VST3_BINARY, 48000.0, 256);
        ASSERT_NE (host.instance, nullptr);

        const auto seconds = Ovlo::test::secondsFor (
            [&] {
                host.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            });
        EXPECT_LT (seconds, restoreDeadlineSeconds) << pluginState.getSize() << " bytes";
        const auto saved = savedModulation (*host.instance);
        EXPECT_TRUE (saved == expected) << pluginState.getSize() << " bytes";
    }
}
