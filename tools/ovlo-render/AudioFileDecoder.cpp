/*
 * Recognises an audio file by its first twelve bytes and passes the stream to the opener of the
 * matching format. It also keeps the bookkeeping shared by every decoder. read checks each request
 * against the buffer and the announced length before the format's decode runs, advances the
 * position, and calls the format's finish when a read reaches that length. The helpers in decoding
 * give the format openers the same bounds on channels and rates and the same wording.
 * decodeAudioFile drives a decoder over an in-memory image in 4096-frame blocks and turns the
 * first error into a failed result.
 */
#include "AudioFileDecoder.h"

#include "DecoderSupport.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Ovlo::render
{
namespace decoding
{
namespace
{
// Accepts only finite rates within the class's bounds, so a header's zero, negative, infinite or
// NaN rate is rejected.
bool isPlausibleRate (double rate)
{
    return std::isfinite (rate) && rate >= AudioFileDecoder::minSampleRate
           && rate <= AudioFileDecoder::maxSampleRate;
}
} // namespace

juce::String describeLength (juce::int64 samples) { return juce::String (samples) + " samples"; }

// Returns the first reason the layout cannot be right, channels checked before rate, or an empty
// string; for example, 0 channels gives "the header names 0 channels".
juce::String checkLayout (int channels, double rate)
{
    if (channels < 1 || channels > AudioFileDecoder::maxChannels)
        return "the header names " + juce::String (channels) + " channels";
    if (! isPlausibleRate (rate))
        return "the header names a sample rate of " + juce::String (rate) + " Hz";
    return {};
}

/** Reads `size` bytes at the stream's position, or fails. */
bool readExactly (juce::InputStream& stream, void* destination, int size)
{
    // A short read, including one cut off by the end of the stream, is a failure, so partial data
    // never counts as success.
    return stream.read (destination, size) == size;
}
} // namespace decoding

using namespace decoding;

//==============================================================================
std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open (std::unique_ptr<juce::InputStream> stream,
                                                          juce::String& error)
{
    // Twelve bytes cover the longest test: a four-byte chunk id, a four-byte size and a four-byte
    // form type at offset 8.
    std::array<unsigned char, 12> magic {};
    // Streams shorter than twelve bytes are refused before any format test, so the comparisons
    // below only look at bytes that were actually read.
    if (stream == nullptr || stream->getTotalLength() < 12 || ! stream->setPosition (0)
        || ! readExactly (*stream, magic.data(), 12))
        return error = "not a WAV, FLAC, OGG or AIFF file (too short)", nullptr;

    // Compares the tag's bytes, without its terminator, at the given offset; the four-letter tags
    // at offset 0 or 8 stay within the twelve bytes.
    const auto is = [&magic] (const char* text, int offset = 0)
    { return std::memcmp (magic.data() + offset, text, std::strlen (text)) == 0; };

    // RIFF with WAVE at offset 8 is little-endian WAV; bytes 4 to 7, the chunk size, are not
    // checked here.
    if (is ("RIFF") && is ("WAVE", 8))
        return openWav (std::move (stream), error);
    // AIFF and AIFC share one opener, which is told by the flag which of the two it has.
    if (is ("FORM") && (is ("AIFF", 8) || is ("AIFC", 8)))
        return openAiff (std::move (stream), is ("AIFC", 8), error);

    if (is ("fLaC") || is ("OggS"))
    {
        // The FLAC and Ogg decoders get the stream rewound to byte 0; the WAV and AIFF openers
        // receive it just past these twelve bytes.
        stream->setPosition (0);
        return is ("fLaC") ? openFlac (std::move (stream), error)
                           : openVorbis (std::move (stream), error);
    }

    // Known but refused variants get their own message instead of the generic one.
    if (is ("RF64") || is ("RIFX"))
        return error = "RF64 and big-endian WAV files are not supported", nullptr;
    return error = "not a WAV, FLAC, OGG or AIFF file", nullptr;
}

bool AudioFileDecoder::read (juce::AudioBuffer<float>& destination, int numSamples,
                             juce::String& error)
{
    // A request larger than the buffer, or a buffer with too few channels, is refused before
    // anything is decoded.
    if (numSamples < 0 || numSamples > destination.getNumSamples()
        || destination.getNumChannels() < numChannels)
        return error = "read request does not fit the buffer", false;
    // Comparing against the remaining length cannot overflow; with 1000 frames left, a request for
    // 1001 fails here before any decoding.
    if (numSamples > lengthInSamples - position)
        return error = "read past the end of the audio", false;

    if (! decode (destination.getArrayOfWritePointers(), numSamples, error))
        return false;

    position += numSamples;
    // When a read reaches the announced length, the format's end-of-stream check (FLAC's checksum)
    // runs and its result becomes the result of the read.
    return position < lengthInSamples || finish (error);
}

juce::Result decodeAudioFile (const void* data, size_t size, juce::int64 maxSamples)
{
    juce::String error;
    // With `false` the memory stream does not copy the data, so the caller's bytes must stay valid
    // while the decoder runs.
    auto decoder = AudioFileDecoder::open (
        std::make_unique<juce::MemoryInputStream> (data, size, false), error);
    if (decoder == nullptr)
        return juce::Result::fail (error);

    // One block is reused for every read, and its samples are thrown away.
    juce::AudioBuffer<float> block (decoder->getNumChannels(), 4096);
    while (decoder->getPosition() < decoder->getLengthInSamples())
    {
        // The limit is checked between blocks: with maxSamples 5000 and a longer file, the error
        // comes once 8192 frames have been decoded.
        if (maxSamples >= 0 && decoder->getPosition() >= maxSamples)
            return juce::Result::fail ("more than " + describeLength (maxSamples));

        // The last block is shortened so the request never goes past the announced length, which
        // read would treat as an error.
        const auto count = (int) std::min<juce::int64> (4096, decoder->getLengthInSamples()
                                                                  - decoder->getPosition());
        if (! decoder->read (block, count, error))
            return juce::Result::fail (error);
    }
    return juce::Result::ok();
}

} // namespace Ovlo::render
