#include "support/LargeModulation.h"
#include "support/ProcessorFixture.h"
#include "support/StateBlobText.h"

// What the product writes it reads back, whole and in time linear in its size: a project with
// rich modulation, written now (one line) or the way earlier versions wrote it (one character
// reference per line break), and the XML reader's decoding, which must match the framework's.
namespace Ovlo
{
namespace
{
/** Far above what a linear restore of these states takes on a loaded machine, far below what
    the square of their size took (minutes). */
constexpr double restoreDeadlineSeconds = 30.0;

juce::String modulationOf (OvloAudioProcessor& processor)
{
    return juce::JSON::toString (processor.getModulationEngine().toVar(), true);
}
} // namespace

TEST (LargeStateRestore, SixtyFullEnvelopesComeBackWholeInEitherForm)
{
    const auto source = test::makeProcessor();
    test::addEnvelopes (source->getModulationEngine(), 60);
    source->loadPresetByName ("Tilt EQ");
    juce::MemoryBlock state;
    source->getStateInformation (state);
    const auto expected = modulationOf (*source);

    // Written on one line: no line break to escape.
    EXPECT_FALSE (test::blobText (state).contains ("&#10;"));
    EXPECT_FALSE (test::blobText (state).contains ("&#13;"));
    const auto oldForm = test::writtenTheOldWay (state);
    ASSERT_TRUE (test::blobText (oldForm).contains ("&#10;"));
    ASSERT_GT (oldForm.getSize(), 12u * 1024 * 1024) << "larger than the earlier limits allowed";

    const juce::MemoryBlock* forms[] { &state, &oldForm };
    for (const auto* blob : forms)
    {
        const auto restored = test::makeProcessor();
        const auto seconds = test::secondsFor (
            [&] { restored->setStateInformation (blob->getData(), (int) blob->getSize()); });
        EXPECT_LT (seconds, restoreDeadlineSeconds) << blob->getSize() << " bytes";
        EXPECT_EQ (restored->getModulationEngine().getNumModulators (ModulatorKind::mseg), 60);
        EXPECT_TRUE (modulationOf (*restored) == expected) << blob->getSize() << " bytes";
        EXPECT_EQ (restored->getCurrentPresetName(), "Tilt EQ");
        ASSERT_NE (restored->getCurrentPreset(), nullptr);
    }
}

TEST (LargeStateRestore, ReadsEveryAttributeAsTheFrameworksParserDoes)
{
    // Each text goes through the framework's parser as it stands and through the state reader;
    // every attribute of every element must read the same.
    const std::string texts[] = {
        R"(<STATE a="plain" b="&amp;&lt;&gt;&quot;&apos;" c='single "quoted" &apos;x&apos;'/>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\n"
        R"(<STATE m="{&#10;  &quot;lfos&quot;: [&#13;&#10;]&#x7d;" n="caf&#233; &#x1F600; é">)"
        R"(<PARAM id="mix" value="50"/><PARAM id="x&amp;y" value="&#49;"/>)"
        R"(<DEEP><DEEPER k="&#x41;&#66;" l="no refs"/></DEEP></STATE>)",
        "<STATE  a = \"&#10;\"\tb\n=\n'&lt;' ><PARAM id=\"&gt;\" /></STATE >",
        R"(<STATE t="a>b" u="">text &amp; more<PARAM id="after text" value="&#9;"/>tail</STATE>)",
    };

    const std::function<void (const juce::XmlElement&, const juce::XmlElement&)> compare =
        [&compare] (const juce::XmlElement& framework, const juce::XmlElement& ours)
    {
        ASSERT_EQ (framework.getTagName(), ours.getTagName());
        ASSERT_EQ (framework.getNumAttributes(), ours.getNumAttributes()) << ours.getTagName();
        for (int i = 0; i < framework.getNumAttributes(); ++i)
        {
            EXPECT_EQ (framework.getAttributeName (i), ours.getAttributeName (i));
            EXPECT_EQ (framework.getAttributeValue (i), ours.getAttributeValue (i))
                << framework.getAttributeName (i);
        }

        juce::Array<const juce::XmlElement*> frameworkChildren;
        for (const auto* child : framework.getChildIterator())
            if (! child->isTextElement()) // text content is not part of a state
                frameworkChildren.add (child);
        ASSERT_EQ (frameworkChildren.size(), ours.getNumChildElements());
        for (int i = 0; i < frameworkChildren.size(); ++i)
            compare (*frameworkChildren[i], *ours.getChildElement (i));
    };

    for (const auto& text : texts)
    {
        const auto framework =
            juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (framework, nullptr) << text;
        const auto blob = test::blobOfText (text);
        const auto ours = StateBlob::readXml (blob.getData(), (int) blob.getSize());
        ASSERT_NE (ours, nullptr) << text;
        compare (*framework, *ours);
    }
}

} // namespace Ovlo
