#include "AudioFileDecoder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

using Ovlo::render::AudioFileDecoder;
using Ovlo::render::decodeAudioFile;

namespace
{
juce::MemoryBlock encodeNoise (juce::AudioFormat& format, int bitsPerSample)
{
    juce::Random random (7);
    juce::AudioBuffer<float> noise (2, 20000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));

    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (data, false), 44100.0, 2, bitsPerSample, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    writer.reset();
    return data;
}
} // namespace

// The decoding ovlo-render runs on its input, on memory: intact files of every format decode
// whole; damaged copies fail with a message and never crash, hang or read out of bounds.
TEST (AudioFileDecoder, DecodesIntactFilesAndRefusesDamagedOnes)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "wav 16", encodeNoise (wav, 16) },    { "wav 24", encodeNoise (wav, 24) },
        { "wav float", encodeNoise (wav, 32) }, { "aiff 16", encodeNoise (aiff, 16) },
        { "flac 24", encodeNoise (flac, 24) },  { "ogg", encodeNoise (ogg, 16) },
    };

    juce::Random random (11);
    for (const auto& [name, data] : files)
    {
        ASSERT_GT (data.getSize(), 1000u) << name;
        EXPECT_TRUE (decodeAudioFile (data.getData(), data.getSize()).wasOk())
            << name << ": " << decodeAudioFile (data.getData(), data.getSize()).getErrorMessage();

        for (const auto cut : { (size_t) 0, (size_t) 11, data.getSize() / 3, data.getSize() - 1 })
            EXPECT_TRUE (decodeAudioFile (data.getData(), cut).failed()) << name << " cut " << cut;

        for (int round = 0; round < 40; ++round)
        {
            auto damaged = data;
            auto* bytes = static_cast<unsigned char*> (damaged.getData());
            for (int flips = 0; flips < 1 + round % 8; ++flips)
                bytes[(size_t) random.nextInt ((int) damaged.getSize())] ^=
                    (unsigned char) (1 + random.nextInt (255));
            const auto result = decodeAudioFile (damaged.getData(), damaged.getSize(), 1 << 20);
            if (result.failed())
            {
                EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << name;
            }
        }
    }
}

// A header may announce more than 2^31 samples; the length is carried in 64 bits throughout.
TEST (AudioFileDecoder, LengthsBeyondThirtyTwoBitsAreExact)
{
    const juce::TemporaryFile temporary (".wav");
    const auto file = temporary.getFile();
    const juce::int64 frames = 0xfffffff0; // 8-bit mono: one byte a sample
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write ("RIFF", 4);
        out.writeInt (-1);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);   // PCM
        out.writeShort (1);   // mono
        out.writeInt (48000); // rate
        out.writeInt (48000); // bytes a second
        out.writeShort (1);   // block align
        out.writeShort (8);   // bits
        out.write ("data", 4);
        out.writeInt ((int) (juce::uint32) frames);
    }
    // The samples are a hole in a sparse file: 4 GB that take no room on disk.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 44 + frames), 0);

    juce::String error;
    auto decoder = AudioFileDecoder::open (std::make_unique<juce::FileInputStream> (file), error);
    ASSERT_NE (decoder, nullptr) << error;
    EXPECT_EQ (decoder->getLengthInSamples(), frames);
    EXPECT_GT (decoder->getLengthInSamples(), (juce::int64) std::numeric_limits<int>::max());

    juce::AudioBuffer<float> block (1, 4096);
    ASSERT_TRUE (decoder->read (block, 4096, error)) << error;
    EXPECT_EQ (block.getSample (0, 100), -1.0f); // byte 0 of unsigned 8-bit audio

    // One byte fewer than announced is a cut-off file.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 44 + frames - 1), 0);
    EXPECT_EQ (AudioFileDecoder::open (std::make_unique<juce::FileInputStream> (file), error),
               nullptr);
    EXPECT_TRUE (error.contains ("ends early")) << error;
}
