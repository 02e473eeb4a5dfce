/*
 * Runs ovlo-render as a child process through runTool and checks its exit status, its messages and
 * the audio it writes. Before each test, the RenderTool fixture writes a stereo tone, a
 * four-channel silent WAV and a text file named like a WAV into a temporary folder. Each test
 * builds argument lists, runs the tool, and reads results back with readAudio. Helpers in the
 * second anonymous namespace craft damaged WAV, FLAC and Ogg images in memory, compare buffers and
 * list a folder's contents, so failing runs can be shown to leave OUT untouched and no stray files
 * behind.
 */
#include "support/AudioFiles.h"
#include "tools/RenderToolSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

using Ovlo::test::readAudio;
using Ovlo::test::runTool;
using Ovlo::test::writeWav;

namespace
{
// Members are initialised in declaration order, so folder must stay above dir, which reads its
// path.
class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        dir.createDirectory();
        // 9600 samples at 48 kHz is 0.2 s. Each channel is the same sine with amplitude 0.25,
        // advancing 0.05 rad per sample.
        juce::AudioBuffer<float> tone (2, 9600);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
        writeWav (input, tone, 48000.0);

        // Four channels, which the tool refuses as neither mono nor stereo.
        juce::AudioBuffer<float> quad (4, 100);
        quad.clear();
        writeWav (quadInput, quad, 48000.0);
        // Text under a .wav name, so it reaches the audio reader and fails there.
        notAudio.replaceWithText ("this is not audio");
    }

    juce::TemporaryFile folder { "render" };
    juce::File dir = folder.getFile();
    juce::File input = dir.getChildFile ("in.wav");
    juce::File quadInput = dir.getChildFile ("quad.wav");
    juce::File notAudio = dir.getChildFile ("text.wav");
    // Never created by SetUp, so a test can check that a refused run did not write it.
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

    // Each case is a separate run of the tool. The argument list is printed with any failure.
    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.expectedMessage))
            << c.arguments.joinIntoString (" ") << "\n"
            << result.output;
    }
    // Every case but the .mp3 one targets out.wav, so one check after the loop shows that none of
    // them wrote it.
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderTool, RendersAFileWithParametersAndKeepsItsLength)
{
    // Rendered with only lowpassEnabled on, so it differs from the next render only in output gain
    // and block size.
    const auto reference = dir.getChildFile ("reference.wav");
    const auto plain = runTool (
        { input.getFullPathName(), reference.getFullPathName(), "--param", "lowpassEnabled=on" });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    // A block size of 333 does not divide 9600 evenly, so the last block is partial; the length
    // check below covers that case.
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

    // The morph sweep runs with 4x oversampling, whose latency would lengthen the file if it were
    // not removed.
    const auto swept = runTool ({ input.getFullPathName(), output.getFullPathName(),
                                  "--morph-sweep", "0:127", "--oversampling", "4x" });
    ASSERT_EQ (swept.exitCode, 0) << swept.output;
    EXPECT_TRUE (swept.output.contains ("morph swept from 0 to 127")) << swept.output;
    EXPECT_EQ (readAudio (output).getNumSamples(), in.getNumSamples())
        << "the oversampling latency is compensated";
}

TEST_F (RenderTool, PrintsTheVersionOfTheVersionFile)
{
    const auto versionFile = juce::File (OVLO_VERSION_FILE).loadFileAsString().trim();
    ASSERT_TRUE (versionFile.isNotEmpty());

    // The trimmed output must be exactly the program name, a space and the version file's trimmed
    // text.
    const auto result = runTool ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output.trim(), "ovlo-render " + versionFile);
}

TEST_F (RenderTool, PlaysAndListsFactoryPresets)
{
    const auto list = runTool ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0);
    EXPECT_TRUE (list.output.contains ("Vocals / Telephone Lo-Fi  (10 points x 5 states)"))
        << list.output;
    // The exact count of listed lines, so adding or removing a factory preset changes this number.
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()).size(), 121);

    const auto defaultRender = dir.getChildFile ("default.wav");
    // A render with no preset serves as the baseline the preset must differ from.
    ASSERT_EQ (runTool ({ input.getFullPathName(), defaultRender.getFullPathName() }).exitCode, 0);
    const auto phone = runTool (
        { input.getFullPathName(), output.getFullPathName(), "--preset", "Telephone Lo-Fi" });
    ASSERT_EQ (phone.exitCode, 0) << phone.output;
    EXPECT_TRUE (phone.output.contains ("preset \"Telephone Lo-Fi\"")) << phone.output;

    const auto a = readAudio (defaultRender);
    const auto b = readAudio (output);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    auto difference = 0.0f;
    // Only channel 0 is compared, taking the largest absolute sample difference.
    for (int i = 0; i < a.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_GT (difference, 0.01f) << "the preset changes the sound";
}

namespace
{
// Compares only the channels and samples both buffers have, so a length mismatch does not show
// here. Tests check lengths separately. Empty buffers give 0.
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
    // One LFO targeting morph with depth 0.5. Its other fields are passed to the tool as written.
    modulation.replaceWithText (R"({"lfos": [{"id": 1, "rate": 8.0, "rateMode": 0,
        "transportSync": false, "waveform": 0, "enabled": true,
        "targets": [{"targetId": "morph", "depth": 0.5}]}],
        "envelopeFollowers": [], "stepSequencers": [], "msegs": []})");
    const auto still = dir.getChildFile ("still.wav");
    const auto state = dir.getChildFile ("saved.state");

    // The same morph without modulation, as the baseline for the LFO's effect.
    ASSERT_EQ (runTool ({ input.getFullPathName(), still.getFullPathName(), "--param", "morph=40" })
                   .exitCode,
               0);
    // --save-state writes the state after this render, with the modulation file loaded.
    const auto modulated = runTool ({ input.getFullPathName(), output.getFullPathName(), "--param",
                                      "morph=40", "--modulation", modulation.getFullPathName(),
                                      "--save-state", state.getFullPathName() });
    ASSERT_EQ (modulated.exitCode, 0) << modulated.output;
    EXPECT_GT (largestDifference (readAudio (still), readAudio (output)), 0.01f)
        << "the LFO sweeps the EQ";

    // The saved state holds the modulator: rendering from it plays the same sweep.
    const auto fromState = dir.getChildFile ("from-state.wav");
    // No --param or --modulation here, so both morph=40 and the LFO must come from the state file
    // alone.
    const auto restored = runTool ({ input.getFullPathName(), fromState.getFullPathName(),
                                     "--state", state.getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    // Exact equality: the state must reproduce the modulated render sample for sample.
    EXPECT_EQ (largestDifference (readAudio (output), readAudio (fromState)), 0.0f);

    // Only the reported transport message is checked, not the audio.
    const auto synced = runTool ({ input.getFullPathName(), output.getFullPathName(), "--state",
                                   state.getFullPathName(), "--tempo", "128" });
    ASSERT_EQ (synced.exitCode, 0) << synced.output;
    EXPECT_TRUE (synced.output.contains ("transport playing at 128 BPM")) << synced.output;
}

namespace
{
/** A tone written in `format` (WAV, FLAC or Ogg Vorbis), as a file image. */
juce::MemoryBlock encodeTone (juce::AudioFormat& format, int numSamples, int bitsPerSample)
{
    juce::AudioBuffer<float> tone (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i + (float) ch));

    juce::MemoryBlock data;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (data, false), 48000.0, 2, bitsPerSample, {}, 0));
        // createWriterFor may return nullptr. The block is then returned empty, which the size
        // assertions in the caller catch for FLAC and Ogg.
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, numSamples);
    }
    return data;
}

// Overwrites bytes from offset on in a copy. Bytes that would fall past the end are dropped: with
// offset at size - 2 and four bytes, only two are written.
juce::MemoryBlock withBytes (juce::MemoryBlock data, size_t offset,
                             std::initializer_list<unsigned char> bytes)
{
    for (const auto byte : bytes)
        if (offset < data.getSize())
            static_cast<unsigned char*> (data.getData())[offset++] = byte;
    return data;
}

/** Where a chunk of a WAV file image starts. */
size_t chunkOffset (const juce::MemoryBlock& data, const char* id)
{
    // The scan starts at 12, past the RIFF header, and returns the first place the four bytes
    // match. When no match is found it returns the size, so withBytes then changes nothing.
    for (size_t i = 12; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (data.getData()) + i, id, 4) == 0)
            return i;
    return data.getSize();
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t size)
{
    // A copy truncated to at most size bytes.
    return { data.getData(), std::min (size, data.getSize()) };
}

/** Every byte from `offset` on for `length` bytes flipped. */
juce::MemoryBlock scrambled (juce::MemoryBlock data, size_t offset, size_t length)
{
    // XORs each byte in the range with a fixed mask, stopping at the end of the data.
    for (size_t i = offset; i < std::min (offset + length, data.getSize()); ++i)
        static_cast<unsigned char*> (data.getData())[i] ^= 0x5a;
    return data;
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Lists files and folders at the top level only, without recursing.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort, so the listing can be compared with an equally sorted list.
    names.sort (false);
    return names;
}
} // namespace

TEST_F (RenderTool, DamagedOrLyingAudioFilesFailWithStatusOne)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // Each image holds 48000 samples, one second at 48 kHz. The Ogg writer gets 0 bits per sample.
    const auto wavData = encodeTone (wav, 48000, 16);
    const auto flacData = encodeTone (flac, 48000, 16);
    const auto oggData = encodeTone (ogg, 48000, 0);
    // Minimum sizes, so the halving and scrambling below hit encoded audio and not just headers.
    ASSERT_GT (flacData.getSize(), 10000u);
    ASSERT_GT (oggData.getSize(), 4000u);

    // Offsets of the chunk ids. In the standard WAV fmt chunk, the channel count sits 10 bytes
    // after the id and the sample rate 12 bytes after it. The data chunk's size field sits 4 bytes
    // after its id.
    const auto dataChunk = chunkOffset (wavData, "data"),
               formatChunk = chunkOffset (wavData, "fmt ");
    // The FLAC stream info's 36-bit sample count takes the low half of byte 21 and bytes 22 to
    // 25 (the high half of byte 21 is part of the sample size, 1111 for 16 bits).
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
        const char* expectedMessage;
    } cases[] = {
        { "wav-4gb.wav",
          withBytes (firstBytes (wavData, 444), dataChunk + 4, { 0xf0, 0xff, 0xff, 0xff }),
          "the audio ends early" },
        { "wav-cut.wav", firstBytes (wavData, wavData.getSize() / 2), "the audio ends early" },
        { "wav-no-channels.wav", withBytes (wavData, formatChunk + 10, { 0, 0 }), "channels" },
        { "wav-zero-rate.wav", withBytes (wavData, formatChunk + 12, { 0, 0, 0, 0 }),
          "sample rate" },
        { "flac-cut.flac", firstBytes (flacData, flacData.getSize() / 2), "the audio ends early" },
        { "flac-corrupt.flac", scrambled (flacData, flacData.getSize() / 2, 64),
          "cannot be decoded" },
        { "flac-huge.flac", withBytes (flacData, 21, { 0xff, 0xff, 0xff, 0xff, 0xff }),
          "more than a FLAC file of this size can hold" },
        { "ogg-cut.ogg", firstBytes (oggData, oggData.getSize() / 2), "the audio ends early" },
        { "ogg-corrupt.ogg", scrambled (oggData, oggData.getSize() / 2, 64), "cannot be decoded" },
        { "ogg-garbage.ogg", withBytes (scrambled (oggData, 4, 4000), 0, { 'O', 'g', 'g', 'S' }),
          "Ogg" },
    };

    for (const auto& c : cases)
    {
        const auto file = dir.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));
        const auto result = runTool ({ file.getFullPathName(), output.getFullPathName() });
        EXPECT_EQ (result.exitCode, 1) << c.name << "\n" << result.output;
        // The message must name the full path of the file that was read.
        EXPECT_TRUE (result.output.contains ("cannot read " + file.getFullPathName()))
            << c.name << "\n"
            << result.output;
        EXPECT_TRUE (result.output.contains (c.expectedMessage)) << c.name << "\n" << result.output;
        EXPECT_FALSE (output.exists()) << c.name;
        // Deleted, so the next case starts without it.
        file.deleteFile();
    }

    // The intact files render whole.
    for (const auto& [name, data] :
         { std::pair { "tone.wav", &wavData }, std::pair { "tone.flac", &flacData },
           std::pair { "tone.ogg", &oggData } })
    {
        const auto file = dir.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (data->getData(), data->getSize()));
        const auto result = runTool ({ file.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << name << "\n" << result.output;
        // The undamaged images render all 48000 samples, so the failures above come from the
        // damage alone.
        EXPECT_EQ (readAudio (output).getNumSamples(), 48000) << name;
    }
}

TEST_F (RenderTool, NumbersInOptionsAreParsedStrictly)
{
    // Each value is malformed in some way: a stray minus, a lone dot, a bare exponent, a leading
    // space, trailing letters, hex, nan, a fraction for a choice. 4294967297 is 2^32 + 1, so a
    // parse that wrapped to 32 bits would read it as 1.
    const std::pair<const char*, const char*> options[] = {
        { "--block-size", "1-2" },
        { "--block-size", "." },
        { "--block-size", "e5" },
        { "--block-size", "4294967297" },
        { "--block-size", " 64" },
        { "--tempo", "." },
        { "--tempo", "e5" },
        { "--tempo", "120x" },
        { "--morph-sweep", "1-2:3" },
        { "--morph-sweep", ".:1" },
        { "--morph-sweep", "0:e5" },
        { "--param", "mix=1-2" },
        { "--param", "mix=." },
        { "--param", "mix=e5" },
        { "--param", "mix=nan" },
        { "--param", "mix=0x10" },
        { "--param", "oversamplingFactor=1.5" },
        { "--oversampling", "1-2" },
    };

    for (const auto& [option, value] : options)
    {
        const auto result =
            runTool ({ input.getFullPathName(), output.getFullPathName(), option, value });
        EXPECT_EQ (result.exitCode, 1) << option << " " << value << "\n" << result.output;
        // Every refusal must carry the tool's message prefix, not just a nonzero status.
        EXPECT_TRUE (result.output.startsWith ("ovlo-render: ")) << option << " " << value;
    }
    EXPECT_FALSE (output.exists());

    // Well-formed numbers in every notation still work.
    const auto result = runTool ({ input.getFullPathName(), output.getFullPathName(), "--param",
                                   "mix=5e1", "--tempo", "+120.5", "--block-size", "0256" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

// A FIFO without a writer, a device, or a file over the bound where a file is expected: status 1
// with a message at once, never a wait or an endless read (the runner's deadline catches a hang).
TEST_F (RenderTool, FilesThatAreNotSmallRegularFilesAreRefusedAtOnce)
{
    const auto fifo = dir.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroLink = dir.getChildFile ("zero.state");
    // The link carries a .state name but leads to a device, so the check must look at what the
    // path resolves to.
    ASSERT_EQ (symlink ("/dev/zero", zeroLink.getFullPathName().toRawUTF8()), 0);
    // Sparse files just over each bound, taking no disk space: a saved state may hold 32 MiB of
    // XML after the framework's 8-byte header, a modulation state 16 MiB of JSON.
    const auto sparseFile = [this] (const char* name, off_t size)
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.create());
        EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), size), 0);
        return file;
    };
    // 32 MiB is 33554432 bytes. Adding the 8-byte header allows 33554440, and this file is 2 bytes
    // over that.
    const auto hugeState = sparseFile ("huge.state", 32 * 1024 * 1024 + 10);
    // 16777217 bytes, one byte over 16 MiB.
    const auto hugeModulation = sparseFile ("huge.json", 16 * 1024 * 1024 + 1);

    const auto in = input.getFullPathName(), out = output.getFullPathName();
    const struct
    {
        juce::StringArray arguments;
        const char* expectedMessage;
    } cases[] = {
        { { fifo.getFullPathName(), out }, "not a regular file" },
        { { "/dev/zero", out }, "not a regular file" },
        { { zeroLink.getFullPathName(), out }, "not a regular file" },
        { { in, out, "--state", fifo.getFullPathName() }, "not a regular file" },
        { { in, out, "--state", zeroLink.getFullPathName() }, "not a regular file" },
        { { in, out, "--state", dir.getFullPathName() }, "not a regular file" },
        { { in, out, "--state", hugeState.getFullPathName() }, "larger than 32 MiB" },
        { { in, out, "--modulation", fifo.getFullPathName() }, "not a regular file" },
        { { in, out, "--modulation", "/dev/zero" }, "not a regular file" },
        { { in, out, "--modulation", hugeModulation.getFullPathName() }, "larger than 16 MiB" },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, 1) << c.arguments.joinIntoString (" ") << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (c.expectedMessage))
            << c.arguments.joinIntoString (" ") << "\n"
            << result.output;
    }
    EXPECT_FALSE (output.exists());
}

// Switches and choices read the same words as the page host's automation input; anything else
// is refused, never taken as zero.
TEST_F (RenderTool, SwitchAndChoiceWordsAreReadOrRefused)
{
    const auto in = input.getFullPathName(), out = output.getFullPathName();

    // Each accepted word is a separate run writing out.wav. Only the exit status is checked.
    for (const auto* accepted :
         { "bypass=yes", "delta=OFF", "lowpassEnabled=True", "scaleType=harmonic min",
           "highpassSlope=24 dB/oct", "oversamplingFactor=off" })
    {
        const auto result = runTool ({ in, out, "--param", accepted });
        EXPECT_EQ (result.exitCode, 0) << accepted << "\n" << result.output;
    }

    const std::pair<const char*, const char*> refused[] = {
        { "bypass=2", "must be on or off" },
        { "delta=", "must be on or off" },
        { "delta=onn", "must be on or off" },
        { "scaleType=Lydian", "not a choice of scaleType" },
        { "highpassSlope=4", "not a choice of highpassSlope" },
        { "morph=on", "is not a number" },
    };
    for (const auto& [assignment, message] : refused)
    {
        // Refused runs target refused.wav, which must never appear afterwards.
        const auto result = runTool (
            { in, dir.getChildFile ("refused.wav").getFullPathName(), "--param", assignment });
        EXPECT_EQ (result.exitCode, 1) << assignment << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (message)) << assignment << "\n" << result.output;
    }
    EXPECT_FALSE (dir.getChildFile ("refused.wav").exists());

    // Bytes that are not UTF-8 are refused before anything reads them as text.
    const juce::TemporaryFile log ("log");
    // Run directly instead of through runTool. Counting after the program name, the --param value
    // is argument 4, as the message names.
    Ovlo::test::ChildProcess render (
        OVLO_RENDER_BINARY,
        { in.toStdString(), dir.getChildFile ("refused.wav").getFullPathName().toStdString(),
          "--param", "bypass=\xf9Qn" },
        {}, log.getFile());
    const auto ending = render.wait (120000);
    EXPECT_TRUE (ending.exited && ending.exitCode == 1) << Ovlo::test::describe (ending);
    EXPECT_TRUE (render.getOutput().contains ("argument 4 is not UTF-8 text"))
        << render.getOutput();
}

TEST_F (RenderTool, OutputFileIsReplacedOnlyByACompleteRender)
{
    const juce::String precious ("the user's old file");
    // Puts text in OUT that is not audio, so any change to it shows in the comparisons below.
    const auto reset = [&] { ASSERT_TRUE (output.replaceWithText (precious)); };
    // Sorts like filesIn, so the two listings can be compared directly.
    const auto expectedFiles = [&] (juce::StringArray names)
    {
        names.sort (false);
        return names;
    };

    // A render that fails part way (the input ends early) leaves OUT as it was.
    reset();
    juce::WavAudioFormat wav;
    const auto tone = encodeTone (wav, 48000, 16);
    const auto cut = dir.getChildFile ("cut.wav");
    // Half of a one-second WAV image, so reading fails partway through the render.
    cut.replaceWithData (tone.getData(), tone.getSize() / 2);
    EXPECT_EQ (runTool ({ cut.getFullPathName(), output.getFullPathName() }).exitCode, 1);
    EXPECT_EQ (output.loadFileAsString(), precious);
    cut.deleteFile();

    // A write that fails (a file size limit of 20 KB) leaves OUT as it was, and no temporary
    // file behind; so does one where IN and OUT are the same file.
    reset();
    // 40 blocks of 512 bytes is a 20480-byte limit, which the test expects the render's output to
    // exceed.
    const auto failedWrite = runTool ({ input.getFullPathName(), output.getFullPathName() }, 40);
    EXPECT_EQ (failedWrite.exitCode, 1) << failedWrite.output;
    EXPECT_TRUE (failedWrite.output.contains ("writing " + output.getFullPathName() + " failed"))
        << failedWrite.output;
    EXPECT_EQ (output.loadFileAsString(), precious);

    const auto inputBefore = readAudio (input);
    // The same limit with IN as OUT: the input must stay intact in content and length.
    const auto failedInPlace = runTool ({ input.getFullPathName(), input.getFullPathName() }, 40);
    EXPECT_EQ (failedInPlace.exitCode, 1) << failedInPlace.output;
    EXPECT_EQ (largestDifference (readAudio (input), inputBefore), 0.0f);
    EXPECT_EQ (readAudio (input).getNumSamples(), inputBefore.getNumSamples());
    // The exact listing shows that no temporary file is left. out.wav is there because it still
    // holds the old text.
    EXPECT_EQ (filesIn (dir), expectedFiles ({ "in.wav", "out.wav", "quad.wav", "text.wav" }));

    // A folder is never replaced, empty or not.
    const auto folderOut = dir.getChildFile ("folder.wav");
    ASSERT_TRUE (folderOut.createDirectory());
    const auto refused = runTool ({ input.getFullPathName(), folderOut.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("is a folder")) << refused.output;
    EXPECT_TRUE (folderOut.isDirectory());
    folderOut.deleteRecursively();

    // IN and OUT the same file: rendered in place, whole, with its permissions kept.
    const auto inPlace = dir.getChildFile ("in-place.wav");
    ASSERT_TRUE (input.copyFileTo (inPlace));
    // Execute permission is cleared first, then chmod sets the mode exactly to 0640.
    inPlace.setExecutePermission (false);
    ASSERT_EQ (::chmod (inPlace.getFullPathName().toRawUTF8(), 0640), 0);
    const auto rendered = runTool ({ inPlace.getFullPathName(), inPlace.getFullPathName() });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
    const auto after = readAudio (inPlace);
    EXPECT_EQ (after.getNumSamples(), inputBefore.getNumSamples());
    EXPECT_GT (largestDifference (after, inputBefore), 0.01f) << "the file holds the render";
    struct stat info;
    ASSERT_EQ (::stat (inPlace.getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared, so the file type bits in st_mode do not matter.
    EXPECT_EQ (info.st_mode & 0777, 0640u);
    // After a successful in-place render, no temporary file is left either.
    EXPECT_EQ (filesIn (dir),
               expectedFiles ({ "in-place.wav", "in.wav", "out.wav", "quad.wav", "text.wav" }));
}

TEST_F (RenderTool, BypassedRenderIsTheInputSampleForSample)
{
    // The bypassed plug-in still carries its latency; removing it leaves the input untouched.
    const auto in = readAudio (input);
    // Several oversampling factors, each with its own latency, must all give back the input
    // exactly.
    for (const auto* oversampling : { "off", "2x", "8x", "16x" })
    {
        const auto result = runTool ({ input.getFullPathName(), output.getFullPathName(), "--param",
                                       "bypass=on", "--oversampling", oversampling });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto out = readAudio (output);
        ASSERT_EQ (out.getNumSamples(), in.getNumSamples()) << oversampling;
        // Exact equality: any leftover latency or processing would make this nonzero.
        EXPECT_EQ (largestDifference (in, out), 0.0f) << oversampling;
    }
}
