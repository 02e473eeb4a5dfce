#include "support/AudioFiles.h"
#include "tools/RenderToolSupport.h"

using Ovlo::test::readAudio;
using Ovlo::test::runTool;

namespace
{
/** A user preset document of a 100 Hz boost and, with `withCut`, an 8 kHz cut, in two states,
    with `members` added to the preset object. */
juce::String presetDocument (const juce::String& members, bool withCut = true)
{
    const auto points = [withCut] (const char* boost, const char* cut)
    { return "[" + juce::String (boost) + (withCut ? ", " + juce::String (cut) : "") + "]"; };
    return R"({"preset": {"name": "Saved Earlier", "categoryPath": ["User"], "numPoints": )"
           + juce::String (withCut ? 2 : 1) + R"(, "states": [)"
           + points (R"({"freq": 100, "q": 0.7, "gain": 9, "drive": 0.5, "satType": "tanh"})",
                     R"({"freq": 8000, "q": 1.5, "gain": -6, "drive": 0, "satType": "none"})")
           + ", "
           + points (R"({"freq": 200, "q": 1, "gain": 3, "drive": 0, "satType": "none"})",
                     R"({"freq": 6000, "q": 1, "gain": -3, "drive": 0, "satType": "none"})")
           + "]" + (members.isEmpty() ? juce::String() : ", " + members) + "}}";
}

class RenderPresetFile : public testing::Test
{
protected:
    void SetUp() override
    {
        dir.createDirectory();
        juce::AudioBuffer<float> noise (2, 24000);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
        Ovlo::test::writeWav (input, noise, 48000.0);
    }

    /** Renders IN with the preset file holding `document`; the output, or an empty buffer. */
    juce::AudioBuffer<float> render (const juce::String& document, const juce::String& fileName)
    {
        const auto presetFile = dir.getChildFile (fileName);
        presetFile.replaceWithText (document);
        const auto output = dir.getChildFile (fileName + ".wav");
        const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(),
                                    "--preset-file", presetFile.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.isEmpty() || run.output.contains ("Saved Earlier")) << run.output;
        return run.exitCode == 0 ? readAudio (output) : juce::AudioBuffer<float>();
    }

    juce::TemporaryFile folder { "preset-file" };
    juce::File dir = folder.getFile();
    juce::File input = dir.getChildFile ("in.wav");
};

/** Sample for sample the same from `from` on (and of the same size). */
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return a.getNumSamples() > 0;
}
} // namespace

// A user preset saved before points had types plays exactly as one that spells out bells that
// are all on; types and switches change the sound; a point that is off plays nothing.
TEST_F (RenderPresetFile, PlaysUserPresetFilesWithAndWithoutTypes)
{
    const auto saved = render (presetDocument ({}), "saved.json");
    const auto spelledOut = render (presetDocument (R"("pointTypes": ["bell", "bell"],
                                                       "pointEnabled": [true, true])"),
                                    "bells.json");
    EXPECT_TRUE (identical (saved, spelledOut));

    const auto typed =
        render (presetDocument (R"("pointTypes": ["lowShelf", "highCut"])"), "typed.json");
    EXPECT_FALSE (identical (saved, typed));

    const auto secondOff = render (presetDocument (R"("pointEnabled": [true, false])"), "off.json");
    const auto onlyFirst = render (presetDocument ({}, false), "one.json");
    // The render glides from the default preset into the file's, so the point fades out first.
    EXPECT_TRUE (identical (secondOff, onlyFirst, 4800)) << "a point that is off plays nothing";
}

TEST_F (RenderPresetFile, RefusesFilesThatHoldNoPlayablePreset)
{
    const auto output = dir.getChildFile ("out.wav");
    const struct
    {
        const char* setting;
        juce::String content;
    } cases[] {
        { "not JSON", "preset: yes" },
        { "one state only", R"({"preset": {"numPoints": 1, "states": [[{}]]}})" },
        { "no preset object", R"({"name": "x"})" },
    };

    for (const auto& c : cases)
    {
        const auto file = dir.getChildFile ("bad.json");
        file.replaceWithText (c.content);
        const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(),
                                    "--preset-file", file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << c.setting;
        EXPECT_TRUE (run.output.contains ("is not a playable oVlo preset"))
            << c.setting << run.output;
        EXPECT_FALSE (output.exists()) << c.setting;
    }

    const auto both = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset",
                                 "Telephone Lo-Fi", "--preset-file", "x.json" });
    EXPECT_EQ (both.exitCode, 1);
    EXPECT_TRUE (both.output.contains ("exclude each other")) << both.output;
}
