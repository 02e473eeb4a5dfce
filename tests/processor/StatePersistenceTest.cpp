#include "support/ProcessorFixture.h"

using namespace Ovlo;
using Ovlo::test::makeProcessor;
using Ovlo::test::setParameter;

namespace
{
juce::MemoryBlock stateWith (const std::function<void (juce::ValueTree&)>& edit)
{
    const auto source = makeProcessor();
    auto state = source->getParameterTree().copyState();
    edit (state);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    return blob;
}
} // namespace

TEST (StatePersistence, RoundTripRestoresParametersAndAttributes)
{
    const auto source = makeProcessor();
    setParameter (*source, ID::morph, 42.0f);
    setParameter (*source, ID::mix, 37.5f);
    setParameter (*source, ID::scaleType, 3.0f);
    setParameter (*source, ID::lowpassEnabled, 1.0f);
    source->loadPresetByName ("Tilt EQ");
    source->setEditorSize (1200, 900);
    source->setModulationSidebarCollapsed (false);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 8u);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);

    const auto restored = makeProcessor();
    restored->getAndClearLogs();
    restored->setStateInformation (blob.getData(), (int) blob.getSize());

    auto& tree = restored->getParameterTree();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("morph")->load(), 42.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("mix")->load(), 37.5f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("scaleType")->load(), 3.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("lowpassEnabled")->load(), 1.0f);
    EXPECT_EQ (restored->getCurrentPresetName(), "Tilt EQ");
    EXPECT_EQ (restored->getEditorWidth(), 1200);
    EXPECT_EQ (restored->getEditorHeight(), 900);
    EXPECT_FALSE (restored->isModulationSidebarCollapsed());
    EXPECT_TRUE (restored->wasStateRestored());
    EXPECT_TRUE (restored->getAndClearLogs().contains ("Morph parameter changed: 42"));
}

TEST (StatePersistence, EditorSizeAndSidebarDefaults)
{
    const struct
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { 50, 900, 1024, 900 }, { 400, 200, 500, 300 }, { {}, {}, 1024, 768 },
        { 99, 99, 1024, 768 },  { 100, 100, 500, 300 }, { 2000, 1500, 2000, 1500 },
    };

    for (const auto& c : cases)
    {
        const auto blob = stateWith (
            [&] (juce::ValueTree& state)
            {
                if (! c.width.isVoid())
                    state.setProperty ("editorWidth", c.width, nullptr);
                if (! c.height.isVoid())
                    state.setProperty ("editorHeight", c.height, nullptr);
            });
        const auto processor = makeProcessor();
        processor->setModulationSidebarCollapsed (false);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor->getEditorWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ (processor->getEditorHeight(), c.expectedHeight) << c.height.toString();
        EXPECT_TRUE (processor->isModulationSidebarCollapsed());
    }
}

TEST (StatePersistence, DamagedDataIsIgnoredButCountsAsRestored)
{
    const auto wrongRoot = []
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), blob);
        return blob;
    }();
    const std::vector<juce::MemoryBlock> damaged {
        {},
        juce::MemoryBlock ("VC2!", 4),
        juce::MemoryBlock ("VC2!\0\0\0\0\0\0", 10),
        juce::MemoryBlock ("XXXXXXXXXXXXXXXXXXXX", 20),
        wrongRoot,
    };

    for (const auto& blob : damaged)
    {
        const auto processor = makeProcessor();
        setParameter (*processor, ID::mix, 20.0f);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (processor->wasStateRestored());
        EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("mix")->load(), 20.0f);
        EXPECT_EQ (processor->getEditorWidth(), 1024);
    }
}

TEST (StatePersistence, RootTagIsComparedWithoutCase)
{
    const auto processor = makeProcessor();
    juce::XmlElement root ("state");
    root.setAttribute ("editorWidth", 800);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor->getEditorWidth(), 800);
}
