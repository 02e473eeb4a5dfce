/*
 * Checks how the processor saves and restores its state. A blob from getStateInformation must
 * carry parameters, the preset name, the editor size and the sidebar state into a fresh processor.
 * Damaged, hostile or oversized blobs must be ignored whole, yet still mark the state as restored.
 * Helpers build blobs by editing a fresh processor's parameter tree and writing it with JUCE's
 * binary XML writer, or read a saved parameter value back from the XML. Invalid stored values must
 * fall back to their defaults, be saved that way and still render finite audio.
 */
#include "processor/StateBlob.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"
#include "support/StateBlobText.h"

using namespace Ovlo;
using Ovlo::test::blobOfText;
using Ovlo::test::makeProcessor;
using Ovlo::test::setParameter;

namespace
{
// Lets a test inject arbitrary property values into an otherwise ordinary state. It copies a fresh
// processor's parameter tree, applies the edit, and writes the result as a binary XML blob.
juce::MemoryBlock stateWith (const std::function<void (juce::ValueTree&)>& edit)
{
    const auto source = makeProcessor();
    auto state = source->getParameterTree().copyState();
    edit (state);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    return blob;
}

// Concatenates the given number of copies; zero or a negative count gives an empty string.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Saves the processor's state and returns the value attribute of the PARAM child whose id matches,
// or an empty string when none matches. It expects the saved blob to parse as XML.
juce::String savedParameterValue (OvloAudioProcessor& processor, const juce::String& id)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getStringAttribute ("value");
    return {};
}
} // namespace

// Sets four parameters, a preset, an editor size and the sidebar state on one processor, then
// restores its blob into a second processor. The log is cleared before restoring, so the morph
// message found afterwards can only come from the restore.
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
    // The blob must be longer than eight bytes and begin with the VC2! tag.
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
    EXPECT_TRUE (ProcessorTestAccess::wasStateRestored (*restored));
    EXPECT_TRUE (restored->getAndClearLogs().contains ("Morph parameter changed: 42"));
}

TEST (StatePersistence, EditorSizeAndSidebarDefaults)
{
    // The table implies these rules per dimension. Below 100 counts as absent and gives 1024 by
    // 768. From 100 up, a value is raised to at least 500 by 300. Above 8192 it is cut to 8192. A
    // fraction is dropped, so "1200.7" gives 1200, while "0x400" counts as absent. Width 50 with
    // height 900 thus gives 1024 by 900.
    const struct
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { 50, 900, 1024, 900 },
        { 400, 200, 500, 300 },
        { {}, {}, 1024, 768 },
        { 99, 99, 1024, 768 },
        { 100, 100, 500, 300 },
        { 2000, 1500, 2000, 1500 },
        // Damaged sizes: a text that is no number counts as absent, huge ones are limited.
        { "1e9", "99999999999999", 8192, 8192 },
        { "abc", "nan", 1024, 768 },
        { "-5", "inf", 1024, 768 },
        { "1200.7", "0x400", 1200, 768 },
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
        // The sidebar is opened before restoring, so the collapsed state expected afterwards must
        // come from the restore.
        processor->setModulationSidebarCollapsed (false);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor->getEditorWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ (processor->getEditorHeight(), c.expectedHeight) << c.height.toString();
        EXPECT_TRUE (processor->isModulationSidebarCollapsed());
    }
}

// The blobs are empty, a bare VC2! tag, the tag followed by zero bytes, unrelated bytes, and valid
// XML under a foreign root. None may change the mix of 20 or the default width of 1024, yet each
// still counts as a restore.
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
        EXPECT_TRUE (ProcessorTestAccess::wasStateRestored (*processor));
        EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("mix")->load(), 20.0f);
        EXPECT_EQ (processor->getEditorWidth(), 1024);
    }
}

// The root is written as lowercase "state"; the width of 800 read from it shows the tag still
// matched.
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

// Blobs the framework's XML reader would recurse on without end or read beyond what the writer
// produces: each is ignored whole, like any other damaged data.
TEST (StatePersistence, HostileXmlIsIgnoredWhole)
{
    // Every case puts editorWidth 800 on the root, so a width still at 1024 afterwards proves the
    // whole blob was rejected rather than partly read.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // "nine levels" counts the root plus eight nested elements; the plain test below accepts the
    // root plus seven, so the depth limit lies between the two. The size-limit case is over
    // StateBlob::maxXmlBytes because its x attribute alone has that many characters.
    const struct
    {
        const char* what;
        std::string xml;
    } cases[] = {
        { "200000 nested elements", head + "<STATE editorWidth=\"800\">" + repeated ("<a>", 200000)
                                        + repeated ("</a>", 200000) + "</STATE>" },
        { "nine levels", head + "<STATE editorWidth=\"800\">" + repeated ("<a>", 8)
                             + repeated ("</a>", 8) + "</STATE>" },
        { "an entity that expands to itself",
          head
              + "<!DOCTYPE STATE [<!ENTITY e \"<a>&e;</a>\">]><STATE "
                "editorWidth=\"800\">&e;</STATE>" },
        { "a comment", head + "<STATE editorWidth=\"800\"><!-- x --></STATE>" },
        { "CDATA", head + "<STATE editorWidth=\"800\"><![CDATA[x]]></STATE>" },
        { "a processing instruction", head + "<STATE editorWidth=\"800\"><?pi x?></STATE>" },
        { "an unknown entity", head + "<STATE editorWidth=\"8&zero;00\"/>" },
        { "a reference to NUL", head + "<STATE editorWidth=\"800\" x=\"&#0;\"/>" },
        { "a reference beyond Unicode", head + "<STATE editorWidth=\"800\" x=\"&#x110000;\"/>" },
        { "a closing tag of another element", head + "<STATE editorWidth=\"800\"><a></b></STATE>" },
        { "no closing tag", head + "<STATE editorWidth=\"800\"><a>" },
        { "'<' in a value", head + "<STATE editorWidth=\"800\" x=\"<a>\"/>" },
        { "invalid UTF-8", head + "<STATE editorWidth=\"800\" x=\"\xc0\xaf\"/>" },
        { "a NUL byte", head + "<STATE editorWidth=\"800\"/>" + std::string (1, '\0') },
        { "a second root", head + "<STATE editorWidth=\"800\"/><STATE/>" },
        { "more than the size limit", head + "<STATE editorWidth=\"800\" x=\""
                                          + std::string (StateBlob::maxXmlBytes, 'x') + "\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto processor = makeProcessor();
        setParameter (*processor, ID::mix, 20.0f);
        const auto blob = blobOfText (c.xml);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (ProcessorTestAccess::wasStateRestored (*processor));
        EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("mix")->load(), 20.0f);
        EXPECT_EQ (processor->getEditorWidth(), 1024);
    }
}

// Two forms must both restore. The first has a declaration, a single-quoted attribute, and named
// and numeric character references. The second has no declaration, whitespace around "=", raw
// UTF-8, text content, a PARAM child and eight levels of nesting. Both decode to the same preset
// name.
TEST (StatePersistence, PlainXmlInAllItsFormsIsRestored)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string xmls[] = {
        head + "<STATE editorWidth='800' currentPresetName=\"A &amp; B &#233;&#xe9; &lt;&gt;\"/>",
        "<STATE\n  editorWidth = \"800\"\tcurrentPresetName=\"A &amp; B \xc3\xa9\xc3\xa9 "
        "&lt;&gt;\">text"
        "<PARAM id=\"mix\" value=\"30\"></PARAM>"
            + repeated ("<a>", 7) + repeated ("</a>", 7) + "</STATE>\n",
    };

    for (const auto& xml : xmls)
    {
        SCOPED_TRACE (xml);
        const auto processor = makeProcessor();
        const auto blob = blobOfText (xml);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor->getEditorWidth(), 800);
        EXPECT_EQ (processor->getCurrentPresetName(),
                   juce::String::fromUTF8 ("A & B \xc3\xa9\xc3\xa9 <>"));
    }
}

// A damaged value restores that parameter's default, plays finite audio and is not saved again.
TEST (StatePersistence, InvalidParameterValuesRestoreTheirDefaults)
{
    // Up to gainScale, each case expects the parameter's default. The stored text is NaN or
    // infinite, overflows, lies outside the range (mix 150, morph -1, oversampling 7), or is not a
    // plain decimal ("abc", empty, "0x2"). The last two cases show an in-range value is kept, even
    // with spaces around it.
    const struct
    {
        const char* id;
        const char* stored;
        float expected;
    } cases[] = {
        { "lowpassFreq", "nan", 10000.0f },
        { "lowpassFreq", "inf", 10000.0f },
        { "highpassFreq", "-inf", 80.0f },
        { "mix", "1e300", 100.0f },
        { "mix", "150", 100.0f },
        { "morph", "-1", 0.0f },
        { "inputGain", "abc", 0.0f },
        { "outputGain", "", 0.0f },
        { "oversamplingFactor", "7", 1.0f },
        { "gainScale", "0x2", 1.0f },
        { "morph", "127", 127.0f },
        { "lowpassFreq", " 20000.0 ", 20000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = \"" + c.stored + "\"");
        const auto blob = stateWith (
            [&] (juce::ValueTree& state)
            {
                // The lowpass is enabled in every case, so a damaged lowpassFreq would take part
                // in the render below.
                state.getChildWithProperty ("id", "lowpassEnabled")
                    .setProperty ("value", "1", nullptr);
                state.getChildWithProperty ("id", c.id).setProperty ("value", c.stored, nullptr);
            });

        const auto processor = makeProcessor();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        // Comparing floats with EXPECT_EQ is exact, so the restored value must be the default
        // itself, while the saved text need only come within 0.01.
        EXPECT_EQ (processor->getParameterTree().getRawParameterValue (c.id)->load(), c.expected);
        EXPECT_NEAR (savedParameterValue (*processor, c.id).getDoubleValue(), c.expected, 0.01);

        // 4096 noise samples are rendered in 256-sample blocks. ASSERT_TRUE ends the whole test at
        // the first non-finite sample, naming its index.
        processor->prepareToPlay (48000.0, 256);
        const auto output =
            Ovlo::test::render (*processor, Ovlo::test::makeNoise (2, 4096, 0.5f), 256);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "sample " << i;
    }
}
