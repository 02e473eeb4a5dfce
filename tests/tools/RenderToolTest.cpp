#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { OVLO_RENDER_BINARY };
    command.addArray (arguments);
    command.add ("--quiet");
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                             (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        dir.createDirectory();
        juce::AudioBuffer<float> tone (2, 9600);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
        writeWav (input, tone, 48000.0);

        juce::AudioBuffer<float> quad (4, 100);
        quad.clear();
        writeWav (quadInput, quad, 48000.0);
        notAudio.replaceWithText ("this is not audio");
    }

    juce::TemporaryFile folder { "render" };
    juce::File dir = folder.getFile();
    juce::File input = dir.getChildFile ("in.wav");
    juce::File quadInput = dir.getChildFile ("quad.wav");
    juce::File notAudio = dir.getChildFile ("text.wav");
    juce::File output = dir.getChildFile ("out.wav");
};
} // namespace

TEST_F (RenderTool, RefusesBadRequestsWithAClearMessage)
{
    const struct
    {
        juce::StringArray arguments;
        const char* expectedMessage;
    } cases[] = {
        { { dir.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() },
          "input file not found" },
        { { notAudio.getFullPathName(), output.getFullPathName() }, "cannot read" },
        { { quadInput.getFullPathName(), output.getFullPathName() }, "only mono and stereo" },
        { { input.getFullPathName(), dir.getChildFile ("out.mp3").getFullPathName() },
          "must end in .wav or .flac" },
        { { input.getFullPathName(), output.getFullPathName(), "--param", "nope=1" },
          "unknown parameter \"nope\"" },
        { { input.getFullPathName(), output.getFullPathName(), "--param", "mix=150" },
          "out of range for mix" },
        { { input.getFullPathName(), output.getFullPathName(), "--param", "qScale=-4" },
          "out of range for qScale" },
        { { input.getFullPathName(), output.getFullPathName(), "--oversampling", "32x" },
          "not a choice of oversamplingFactor" },
        { { input.getFullPathName(), output.getFullPathName(), "--param", "bypass=maybe" },
          "must be on or off" },
        { { input.getFullPathName(), output.getFullPathName(), "--morph-sweep", "0:200" },
          "out of range" },
        { { input.getFullPathName(), output.getFullPathName(), "--block-size", "0" },
          "--block-size must be" },
        { { input.getFullPathName() }, "expected IN and OUT" },
        { { input.getFullPathName(), output.getFullPathName(), "--frobnicate" },
          "unknown option --frobnicate" },
        { { input.getFullPathName(), output.getFullPathName(), "--preset", "filter sweep" },
          "unknown preset \"filter sweep\"" },
        { { input.getFullPathName(), output.getFullPathName(), "--state",
            notAudio.getFullPathName() },
          "is not a saved oVlo state" },
        { { input.getFullPathName(), output.getFullPathName(), "--state",
            dir.getChildFile ("none.state").getFullPathName() },
          "state file not found" },
        { { input.getFullPathName(), output.getFullPathName(), "--modulation",
            notAudio.getFullPathName() },
          "is not a modulation state" },
        { { input.getFullPathName(), output.getFullPathName(), "--tempo", "0" },
          "--tempo takes a tempo" },
        { { input.getFullPathName(), output.getFullPathName(), "--tempo", "1-2" },
          "--tempo takes a tempo" },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.expectedMessage))
            << c.arguments.joinIntoString (" ") << "\n"
            << result.output;
    }
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderTool, RendersAFileWithParametersAndKeepsItsLength)
{
    const auto reference = dir.getChildFile ("reference.wav");
    const auto plain = runTool (
        { input.getFullPathName(), reference.getFullPathName(), "--param", "lowpassEnabled=on" });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    const auto result =
        runTool ({ input.getFullPathName(), output.getFullPathName(), "--param", "outputGain=-6",
                   "--param", "lowpassEnabled=on", "--block-size", "333" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto in = readAudio (input);
    const auto quieter = readAudio (output);
    const auto louder = readAudio (reference);
    ASSERT_EQ (quieter.getNumChannels(), 2);
    ASSERT_EQ (quieter.getNumSamples(), in.getNumSamples());
    // After the 50 ms gain ramp the level is 6 dB down.
    const auto ratio = quieter.getRMSLevel (0, 4800, 4800) / louder.getRMSLevel (0, 4800, 4800);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (ratio), -6.0f, 0.05f);

    const auto swept = runTool ({ input.getFullPathName(), output.getFullPathName(),
                                  "--morph-sweep", "0:127", "--oversampling", "4x" });
    ASSERT_EQ (swept.exitCode, 0) << swept.output;
    EXPECT_TRUE (swept.output.contains ("morph swept from 0 to 127")) << swept.output;
    EXPECT_EQ (readAudio (output).getNumSamples(), in.getNumSamples())
        << "the oversampling latency is compensated";
}

TEST_F (RenderTool, PlaysAndListsFactoryPresets)
{
    const auto list = runTool ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0);
    EXPECT_TRUE (list.output.contains ("Vocals / Telephone Lo-Fi  (10 points x 5 states)"))
        << list.output;
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()).size(), 121);

    const auto defaultRender = dir.getChildFile ("default.wav");
    ASSERT_EQ (runTool ({ input.getFullPathName(), defaultRender.getFullPathName() }).exitCode, 0);
    const auto phone = runTool (
        { input.getFullPathName(), output.getFullPathName(), "--preset", "Telephone Lo-Fi" });
    ASSERT_EQ (phone.exitCode, 0) << phone.output;
    EXPECT_TRUE (phone.output.contains ("preset \"Telephone Lo-Fi\"")) << phone.output;

    const auto a = readAudio (defaultRender);
    const auto b = readAudio (output);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    auto difference = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_GT (difference, 0.01f) << "the preset changes the sound";
}

namespace
{
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = 0.0f;
    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            difference =
                std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return difference;
}
} // namespace

TEST_F (RenderTool, RendersWithModulationAndCarriesItThroughASavedState)
{
    const auto modulation = dir.getChildFile ("lfo.json");
    modulation.replaceWithText (R"({"lfos": [{"id": 1, "rate": 8.0, "rateMode": 0,
        "transportSync": false, "waveform": 0, "enabled": true,
        "targets": [{"targetId": "morph", "depth": 0.5}]}],
        "envelopeFollowers": [], "stepSequencers": [], "msegs": []})");
    const auto still = dir.getChildFile ("still.wav");
    const auto state = dir.getChildFile ("saved.state");

    ASSERT_EQ (runTool ({ input.getFullPathName(), still.getFullPathName(), "--param", "morph=40" })
                   .exitCode,
               0);
    const auto modulated = runTool ({ input.getFullPathName(), output.getFullPathName(), "--param",
                                      "morph=40", "--modulation", modulation.getFullPathName(),
                                      "--save-state", state.getFullPathName() });
    ASSERT_EQ (modulated.exitCode, 0) << modulated.output;
    EXPECT_GT (largestDifference (readAudio (still), readAudio (output)), 0.01f)
        << "the LFO sweeps the EQ";

    // The saved state holds the modulator: rendering from it plays the same sweep.
    const auto fromState = dir.getChildFile ("from-state.wav");
    const auto restored = runTool ({ input.getFullPathName(), fromState.getFullPathName(),
                                     "--state", state.getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    EXPECT_EQ (largestDifference (readAudio (output), readAudio (fromState)), 0.0f);

    const auto synced = runTool ({ input.getFullPathName(), output.getFullPathName(), "--state",
                                   state.getFullPathName(), "--tempo", "128" });
    ASSERT_EQ (synced.exitCode, 0) << synced.output;
    EXPECT_TRUE (synced.output.contains ("transport playing at 128 BPM")) << synced.output;
}
