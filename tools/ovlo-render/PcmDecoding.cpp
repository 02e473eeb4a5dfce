// WAV and AIFF: the chunks walked here, the samples converted by PcmDecoder.
#include "DecoderSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Ovlo::render::decoding
{
namespace
{
/** How uncompressed samples are stored. */
struct PcmEncoding
{
    int bytesPerSample = 0;
    // isFloat selects 32- or 64-bit IEEE floats; bigEndian puts the most significant byte first;
    // unsignedBytes marks 8-bit WAV samples, which centre on 128 rather than 0.
    bool isFloat = false, bigEndian = false, unsignedBytes = false;
};

/** WAV and AIFF: uncompressed frames in one chunk, read and converted block by block. */
class PcmDecoder final : public AudioFileDecoder
{
public:
    // dataStart is the byte offset of the first frame, and frames is a count the opener has
    // already checked against the file's length.
    PcmDecoder (std::unique_ptr<juce::InputStream> in, const juce::String& name,
                PcmEncoding encodingToUse, int channels, double rate, juce::int64 dataStart,
                juce::int64 frames)
        : stream (std::move (in))
        , encoding (encodingToUse)
        , nextByte (dataStart)
    {
        formatName = name;
        numChannels = channels;
        sampleRate = rate;
        lengthInSamples = frames;
    }

private:
    // Fills numSamples frames per channel in blocks of at most 4096 and converts each sample to
    // float. On a short read it sets `error` and returns false, and any frames already written
    // stay in place. For example, 10000 samples take blocks of 4096, 4096 and 1808.
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        const auto bytesPerFrame = (size_t) (encoding.bytesPerSample * numChannels);
        constexpr int framesPerRead = 4096;
        raw.resize (bytesPerFrame * framesPerRead);

        for (int done = 0; done < numSamples;)
        {
            const auto frames = std::min (framesPerRead, numSamples - done);
            const auto bytes = (int) (bytesPerFrame * (size_t) frames);
            // Seeking to nextByte before every block means reads do not depend on where the stream
            // was left.
            if (! stream->setPosition (nextByte) || stream->read (raw.data(), bytes) != bytes)
            {
                error = "the audio ends early (the file is shorter than its header says)";
                return false;
            }
            nextByte += bytes;

            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    destination[ch][done + i] = convert (raw.data() + (size_t) i * bytesPerFrame
                                                         + (size_t) (ch * encoding.bytesPerSample));
            done += frames;
        }
        return true;
    }

    // Packs the bytes into an unsigned integer, then reads it as a float or double, as
    // offset-unsigned or as signed; signed values are scaled so that the most negative one maps to
    // -1.
    float convert (const unsigned char* bytes) const noexcept
    {
        const auto n = encoding.bytesPerSample;
        std::uint64_t bits = 0;
        for (int i = 0; i < n; ++i)
            bits |= (std::uint64_t) bytes[encoding.bigEndian ? n - 1 - i : i] << (8 * i);

        if (encoding.isFloat)
        {
            if (n == 4)
            {
                const auto word = (std::uint32_t) bits;
                float value;
                std::memcpy (&value, &word, sizeof (value));
                return value;
            }
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            return (float) value;
        }

        if (encoding.unsignedBytes)
            return ((float) bits - 128.0f) / 128.0f;

        const auto shift = 64 - 8 * n; // sign-extend through the top bits
        // Example with 16 bits: little-endian bytes 00 80 give 0x8000, which is shifted up 48 and
        // back to -32768, and dividing by 32768 gives -1.0.
        const auto value = (std::int64_t) (bits << shift) >> shift;
        return (float) ((double) value / (double) (std::uint64_t { 1 } << (8 * n - 1)));
    }

    std::unique_ptr<juce::InputStream> stream;
    PcmEncoding encoding;
    juce::int64 nextByte;
    std::vector<unsigned char> raw;
};

std::uint32_t littleEndian32 (const unsigned char* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
           | ((std::uint32_t) p[3] << 24);
}
std::uint16_t littleEndian16 (const unsigned char* p)
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}
std::uint32_t bigEndian32 (const unsigned char* p)
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8)
           | (std::uint32_t) p[3];
}
std::uint16_t bigEndian16 (const unsigned char* p) { return (std::uint16_t) ((p[0] << 8) | p[1]); }

/** The 8-byte header of a RIFF or IFF chunk: its four-letter name, its size, where its body
    starts and where the next chunk does. */
struct ChunkHeader
{
    std::array<unsigned char, 8> bytes;
    juce::int64 size, body, next;

    bool is (const char* name) const { return std::memcmp (bytes.data(), name, 4) == 0; }
};

/** The header of the chunk at `offset`, if a whole one is there. */
std::optional<ChunkHeader> readChunkHeader (juce::InputStream& stream, juce::int64 offset,
                                            bool bigEndian)
{
    ChunkHeader header {};
    // A header that would run past the end of the file gives nullopt, which ends the callers'
    // chunk walks.
    if (offset + 8 > stream.getTotalLength() || ! stream.setPosition (offset)
        || ! readExactly (stream, header.bytes.data(), 8))
        return std::nullopt;
    header.size = (juce::int64) (bigEndian ? bigEndian32 (header.bytes.data() + 4)
                                           : littleEndian32 (header.bytes.data() + 4));
    header.body = offset + 8;
    // An odd-sized body is followed by one pad byte: a 5-byte chunk at offset 12 has its body at
    // 20 and the next chunk at 26.
    header.next = header.body + header.size + (header.size & 1);
    return header;
}

/** The length the data chunk announces must be in the file: a cut-off file is refused, never
    padded with silence. */
juce::String checkDataFits (juce::int64 announcedFrames, juce::int64 availableBytes,
                            int bytesPerFrame)
{
    // A negative number of available bytes counts as no frames. For example, 1000 announced frames
    // of 4 bytes against 3000 bytes held give 750 frames and an error.
    const auto heldFrames = std::max<juce::int64> (0, availableBytes) / bytesPerFrame;
    if (announcedFrames > heldFrames)
        return "the audio ends early: the header announces " + describeLength (announcedFrames)
               + " but the file holds " + describeLength (heldFrames);
    return {};
}

/** The 80-bit extended float of AIFF sample rates; 0 for anything out of any sane range. */
double extendedToDouble (const unsigned char* p)
{
    // The format is a sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa with an
    // explicit leading bit; negative values and exponents more than 64 from the bias give 0.
    const auto exponent = ((p[0] & 0x7f) << 8) | p[1];
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if ((p[0] & 0x80) != 0 || exponent < 16383 - 64 || exponent > 16383 + 64)
        return 0.0;
    // Example: 44100 Hz is stored with exponent 16383 + 15 and mantissa 44100 << 48, and 44100 ·
    // 2^48 · 2^(15 − 63) gives 44100 again.
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}
} // namespace

// Walks the RIFF chunks from byte 12, just past the RIFF header, and skips any chunk other than
// format and data. A decoder is built at the first data chunk, so a format chunk that comes after
// the data is reported as an error. On failure it sets `error` and returns nullptr.
std::unique_ptr<AudioFileDecoder> openWav (std::unique_ptr<juce::InputStream> stream,
                                           juce::String& error)
{
    const auto total = stream->getTotalLength();
    std::array<unsigned char, 40> fmt {};
    auto haveFormat = false;

    for (auto header = readChunkHeader (*stream, 12, false); header;
         header = readChunkHeader (*stream, header->next, false))
    {
        const auto size = header->size, body = header->body;

        if (header->is ("fmt "))
        {
            if (size < 16)
                return error = "the WAV format chunk is too short", nullptr;
            // At most 40 bytes are kept, which is enough for the extensible fields; a shorter
            // chunk leaves the rest of the zero-filled array untouched.
            if (! readExactly (*stream, fmt.data(), (int) std::min<juce::int64> (size, 40)))
                return error = "the WAV format chunk is cut off", nullptr;
            haveFormat = true;
        }
        else if (header->is ("data"))
        {
            if (! haveFormat)
                return error = "the WAV data comes before its format", nullptr;

            // Offsets within the format chunk: the tag is at 0, channels at 2, the rate at 4, the
            // block align at 12 and the bits per sample at 14.
            auto tag = littleEndian16 (fmt.data());
            const auto channels = (int) littleEndian16 (fmt.data() + 2);
            const auto rate = (double) littleEndian32 (fmt.data() + 4);
            const auto blockAlign = (int) littleEndian16 (fmt.data() + 12);
            const auto bits = (int) littleEndian16 (fmt.data() + 14);
            if (tag == 0xfffe) // extensible: the first two bytes of the sub-format name the coding
                tag = littleEndian16 (fmt.data() + 24);

            if (auto problem = checkLayout (channels, rate); problem.isNotEmpty())
                return error = problem, nullptr;

            // Tag 1 is integer PCM and tag 3 is IEEE float; only 8-bit integer samples are
            // unsigned.
            PcmEncoding encoding { bits / 8, tag == 3, false, bits == 8 };
            const auto supported =
                (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                || (tag == 3 && (bits == 32 || bits == 64));
            if (! supported)
                return error = "unsupported WAV encoding (format " + juce::String (tag) + ", "
                               + juce::String (bits) + " bits)",
                       nullptr;
            const auto bytesPerFrame = encoding.bytesPerSample * channels;
            // For example, 24-bit stereo needs a block align of 6, so 24-bit samples padded into
            // 4-byte slots are refused.
            if (blockAlign != bytesPerFrame)
                return error = "the WAV block size does not match its channels and bits", nullptr;

            // A partial last frame is dropped: 4003 bytes of 16-bit stereo give 1000 frames.
            const auto frames = size / bytesPerFrame;
            if (auto problem = checkDataFits (frames, total - body, bytesPerFrame);
                problem.isNotEmpty())
                return error = problem, nullptr;

            return std::make_unique<PcmDecoder> (std::move (stream), "WAV", encoding, channels,
                                                 rate, body, frames);
        }
    }

    error = haveFormat ? "the WAV file has no audio data" : "the WAV file has no format chunk";
    return nullptr;
}

// Walks the big-endian IFF chunks from byte 12 until both COMM and SSND have been found, in either
// order. It then checks the layout, the encoding and the length before building a decoder. AIFC
// adds a four-letter compression type after the rate.
std::unique_ptr<AudioFileDecoder> openAiff (std::unique_ptr<juce::InputStream> stream, bool isAifc,
                                            juce::String& error)
{
    const auto total = stream->getTotalLength();
    juce::int64 dataStart = -1, dataBytes = 0;
    std::array<unsigned char, 22> comm {};
    auto haveCommon = false;

    for (auto header = readChunkHeader (*stream, 12, true);
         header && (! haveCommon || dataStart < 0);
         header = readChunkHeader (*stream, header->next, true))
    {
        const auto size = header->size, body = header->body;

        if (header->is ("COMM"))
        {
            // The plain AIFF common chunk holds the channels, frame count, bits and 10-byte rate
            // in 18 bytes; AIFC needs 4 more bytes for the compression type.
            const auto needed = isAifc ? 22 : 18;
            if (size < needed || ! readExactly (*stream, comm.data(), needed))
                return error = "the AIFF common chunk is too short", nullptr;
            haveCommon = true;
        }
        else if (header->is ("SSND"))
        {
            std::array<unsigned char, 8> offsets;
            if (size < 8 || ! readExactly (*stream, offsets.data(), 8))
                return error = "the AIFF sound chunk is too short", nullptr;
            const auto offset = (juce::int64) bigEndian32 (offsets.data());
            // The sound chunk begins with an offset and a block size, and the frames start offset
            // bytes after these two fields: with body 100 and offset 0, the data starts at 108.
            dataStart = body + 8 + offset;
            dataBytes = std::max<juce::int64> (0, size - 8 - offset);
        }
    }

    if (! haveCommon || dataStart < 0)
        return error = "the AIFF file lacks its common or sound chunk", nullptr;

    // The value goes through int16, so a count with its top bit set becomes negative rather than a
    // large positive number.
    const auto channels = (int) (std::int16_t) bigEndian16 (comm.data());
    const auto frames = (juce::int64) bigEndian32 (comm.data() + 2);
    const auto bits = (int) (std::int16_t) bigEndian16 (comm.data() + 6);
    const auto rate = extendedToDouble (comm.data() + 8);
    if (auto problem = checkLayout (channels, rate); problem.isNotEmpty())
        return error = problem, nullptr;

    // Plain AIFF integers are signed and big-endian; 12-bit samples still take 2 bytes and 24-bit
    // samples take 3.
    PcmEncoding encoding { (bits + 7) / 8, false, true, false };
    const auto compression =
        isAifc ? juce::String::fromUTF8 ((const char*) comm.data() + 18, 4) : juce::String ("NONE");
    // "sowt" is the little-endian integer form. "fl32" and "fl64" are big-endian floats, accepted
    // in either letter case. "NONE" and "twos" keep the plain integer encoding.
    if (compression == "sowt")
        encoding.bigEndian = false;
    else if (compression == "fl32" || compression == "FL32")
        encoding = { 4, true, true, false };
    else if (compression == "fl64" || compression == "FL64")
        encoding = { 8, true, true, false };
    else if (compression != "NONE" && compression != "twos")
        return error = "unsupported AIFF compression \"" + compression + "\"", nullptr;

    // Float encodings skip this check, because their size comes from the compression type and not
    // from the bits field.
    if (! encoding.isFloat && (bits < 1 || bits > 32))
        return error = "unsupported AIFF sample size (" + juce::String (bits) + " bits)", nullptr;

    const auto bytesPerFrame = encoding.bytesPerSample * channels;
    // The available bytes are limited both by what the sound chunk declares and by what the file
    // holds after dataStart.
    const auto available = std::min (dataBytes, total - dataStart);
    if (auto problem = checkDataFits (frames, available, bytesPerFrame); problem.isNotEmpty())
        return error = problem, nullptr;

    return std::make_unique<PcmDecoder> (std::move (stream), isAifc ? "AIFC" : "AIFF", encoding,
                                         channels, rate, dataStart, frames);
}

} // namespace Ovlo::render::decoding
