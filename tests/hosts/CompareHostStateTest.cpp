#include "hosts/BuiltProducts.h"
#include "hosts/Lv2Host.h"
#include "hosts/Vst3Host.h"
#include "support/ComparedProject.h"
#include "support/StateBlobText.h"

#include <gtest/gtest.h>

// Both settings of an A/B comparison and the one that plays travel through a host's project:
// given to the built VST3 and LV2 plug-ins, saved by the host and reopened in a fresh instance,
// they come back exactly, and each plays again.
namespace
{
using Ovlo::CompareSlots;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The plug-in's own blob in a state Turtle text lilv saved: its base64 chunk, which starts
    like every blob with "VC2!". */
juce::MemoryBlock blobInsideTurtle (const std::string& turtle)
{
    const auto start = turtle.find ("\"VkMy");
    if (start == std::string::npos)
        return {};
    const auto end = turtle.find ('"', start + 1);
    const auto encoded =
        juce::String (turtle.substr (start + 1, end - start - 1)).removeCharacters (" \t\r\n");
    juce::MemoryOutputStream blob;
    if (! juce::Base64::convertFromBase64 (blob, encoded))
        return {};
    return blob.getMemoryBlock();
}

/** A state Turtle text holding `blob` in the form the plug-in's earlier LV2 build wrote. */
std::string turtleHolding (const juce::MemoryBlock& blob, const std::string& uri)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:ovlo:state> a pset:Preset ; lv2:appliesTo <"
           + uri + "> ; state:state [ <" + uri + ":StateString> \""
           + blob.toBase64Encoding().toStdString() + "\" ] .\n";
}

/** The blob a host gave back, restored in the plug-in's own processor: the active setting plays,
    and switching plays the other. */
void expectBothSettings (const juce::MemoryBlock& blob, Ovlo::Edition edition,
                         CompareSlots::Slot active)
{
    Ovlo::OvloAudioProcessorWrapper processor (edition);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.getCompareSlots().getActive(), active);
    Ovlo::test::expectComparedSetting (processor, active);
    const auto other =
        active == CompareSlots::Slot::a ? CompareSlots::Slot::b : CompareSlots::Slot::a;
    processor.getCompareSlots().switchTo (other);
    Ovlo::test::expectComparedSetting (processor, other);
}
} // namespace

TEST (HostState, AnABComparisonReopensInVst3AndLv2WithBothSettings)
{
    for (const auto& product : Ovlo::test::builtProducts)
        for (const auto active : { CompareSlots::Slot::a, CompareSlots::Slot::b })
        {
            SCOPED_TRACE (
                (juce::String (product.name) + ", " + CompareSlots::nameOf (active)).toStdString());
            const auto project = Ovlo::test::comparedProject (active, product.edition);

            // VST3: set into one instance, saved by the host, reopened in another.
            Ovlo::test::Vst3Host original (product.vst3Binary, sampleRate, blockSize);
            ASSERT_NE (original.instance, nullptr);
            const auto hostState = Ovlo::test::asVst3HostState (project);
            original.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            juce::MemoryBlock saved;
            original.instance->getStateInformation (saved);
            Ovlo::test::Vst3Host reopened (product.vst3Binary, sampleRate, blockSize);
            ASSERT_NE (reopened.instance, nullptr);
            reopened.instance->setStateInformation (saved.getData(), (int) saved.getSize());
            const auto fromVst3 = Ovlo::test::pluginStateBlobInside (*reopened.instance);
            EXPECT_EQ (Ovlo::test::textOfBlob (fromVst3), Ovlo::test::textOfBlob (project));
            expectBothSettings (fromVst3, product.edition, active);

            // LV2: the same through lilv's state API.
            Ovlo::test::Lv2Host first (product.lv2Bundle, product.lv2Uri, sampleRate, blockSize);
            ASSERT_TRUE (first.isLoaded());
            ASSERT_TRUE (first.restoreState (turtleHolding (project, product.lv2Uri)));
            Ovlo::test::Lv2Host second (product.lv2Bundle, product.lv2Uri, sampleRate, blockSize);
            ASSERT_TRUE (second.restoreState (first.saveState()));
            const auto fromLv2 = blobInsideTurtle (second.saveState());
            EXPECT_EQ (Ovlo::test::textOfBlob (fromLv2), Ovlo::test::textOfBlob (project));
            expectBothSettings (fromLv2, product.edition, active);
        }
}
