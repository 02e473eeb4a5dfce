#include "AudioFileDecoder.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Ovlo::render
{
namespace
{
juce::String describeLength (juce::int64 samples) { return juce::String (samples) + " samples"; }

bool isPlausibleRate (double rate)
{
    return std::isfinite (rate) && rate >= AudioFileDecoder::minSampleRate
           && rate <= AudioFileDecoder::maxSampleRate;
}

juce::String checkLayout (int channels, double rate)
{
    if (channels < 1 || channels > AudioFileDecoder::maxChannels)
        return "the header names " + juce::String (channels) + " channels";
    if (! isPlausibleRate (rate))
        return "the header names a sample rate of " + juce::String (rate) + " Hz";
    return {};
}

//==============================================================================
/** How uncompressed samples are stored. */
struct PcmEncoding
{
    int bytesPerSample = 0;
    bool isFloat = false, bigEndian = false, unsignedBytes = false;
};

/** WAV and AIFF: uncompressed frames in one chunk, read and converted block by block. */
class PcmDecoder final : public AudioFileDecoder
{
public:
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
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        const auto bytesPerFrame = (size_t) (encoding.bytesPerSample * numChannels);
        constexpr int framesPerRead = 4096;
        raw.resize (bytesPerFrame * framesPerRead);

        for (int done = 0; done < numSamples;)
        {
            const auto frames = std::min (framesPerRead, numSamples - done);
            const auto bytes = (int) (bytesPerFrame * (size_t) frames);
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
        const auto value = (std::int64_t) (bits << shift) >> shift;
        return (float) ((double) value / (double) (std::uint64_t { 1 } << (8 * n - 1)));
    }

    std::unique_ptr<juce::InputStream> stream;
    PcmEncoding encoding;
    juce::int64 nextByte;
    std::vector<unsigned char> raw;
};

/** Reads `size` bytes at the stream's position, or fails. */
bool readExactly (juce::InputStream& stream, void* destination, int size)
{
    return stream.read (destination, size) == size;
}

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

/** The length the data chunk announces must be in the file: a cut-off file is refused, never
    padded with silence. */
juce::String checkDataFits (juce::int64 announcedFrames, juce::int64 availableBytes,
                            int bytesPerFrame)
{
    const auto heldFrames = std::max<juce::int64> (0, availableBytes) / bytesPerFrame;
    if (announcedFrames > heldFrames)
        return "the audio ends early: the header announces " + describeLength (announcedFrames)
               + " but the file holds " + describeLength (heldFrames);
    return {};
}

std::unique_ptr<AudioFileDecoder> openWav (std::unique_ptr<juce::InputStream> stream,
                                           juce::String& error)
{
    const auto total = stream->getTotalLength();
    juce::int64 chunk = 12;
    std::array<unsigned char, 40> fmt {};
    auto haveFormat = false;

    while (chunk + 8 <= total)
    {
        std::array<unsigned char, 8> header;
        if (! stream->setPosition (chunk) || ! readExactly (*stream, header.data(), 8))
            break;

        const auto size = (juce::int64) littleEndian32 (header.data() + 4);
        const auto body = chunk + 8;

        if (std::memcmp (header.data(), "fmt ", 4) == 0)
        {
            if (size < 16)
                return error = "the WAV format chunk is too short", nullptr;
            if (! readExactly (*stream, fmt.data(), (int) std::min<juce::int64> (size, 40)))
                return error = "the WAV format chunk is cut off", nullptr;
            haveFormat = true;
        }
        else if (std::memcmp (header.data(), "data", 4) == 0)
        {
            if (! haveFormat)
                return error = "the WAV data comes before its format", nullptr;

            auto tag = littleEndian16 (fmt.data());
            const auto channels = (int) littleEndian16 (fmt.data() + 2);
            const auto rate = (double) littleEndian32 (fmt.data() + 4);
            const auto blockAlign = (int) littleEndian16 (fmt.data() + 12);
            const auto bits = (int) littleEndian16 (fmt.data() + 14);
            if (tag == 0xfffe) // extensible: the first two bytes of the sub-format name the coding
                tag = littleEndian16 (fmt.data() + 24);

            if (auto problem = checkLayout (channels, rate); problem.isNotEmpty())
                return error = problem, nullptr;

            PcmEncoding encoding { bits / 8, tag == 3, false, bits == 8 };
            const auto supported =
                (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                || (tag == 3 && (bits == 32 || bits == 64));
            if (! supported)
                return error = "unsupported WAV encoding (format " + juce::String (tag) + ", "
                               + juce::String (bits) + " bits)",
                       nullptr;
            const auto bytesPerFrame = encoding.bytesPerSample * channels;
            if (blockAlign != bytesPerFrame)
                return error = "the WAV block size does not match its channels and bits", nullptr;

            const auto frames = size / bytesPerFrame;
            if (auto problem = checkDataFits (frames, total - body, bytesPerFrame);
                problem.isNotEmpty())
                return error = problem, nullptr;

            return std::make_unique<PcmDecoder> (std::move (stream), "WAV", encoding, channels,
                                                 rate, body, frames);
        }

        chunk = body + size + (size & 1);
    }

    error = haveFormat ? "the WAV file has no audio data" : "the WAV file has no format chunk";
    return nullptr;
}

/** The 80-bit extended float of AIFF sample rates; 0 for anything out of any sane range. */
double extendedToDouble (const unsigned char* p)
{
    const auto exponent = ((p[0] & 0x7f) << 8) | p[1];
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if ((p[0] & 0x80) != 0 || exponent < 16383 - 64 || exponent > 16383 + 64)
        return 0.0;
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

std::unique_ptr<AudioFileDecoder> openAiff (std::unique_ptr<juce::InputStream> stream, bool isAifc,
                                            juce::String& error)
{
    const auto total = stream->getTotalLength();
    juce::int64 chunk = 12, dataStart = -1, dataBytes = 0;
    std::array<unsigned char, 22> comm {};
    auto haveCommon = false;

    while (chunk + 8 <= total && (! haveCommon || dataStart < 0))
    {
        std::array<unsigned char, 8> header;
        if (! stream->setPosition (chunk) || ! readExactly (*stream, header.data(), 8))
            break;

        const auto size = (juce::int64) bigEndian32 (header.data() + 4);
        const auto body = chunk + 8;

        if (std::memcmp (header.data(), "COMM", 4) == 0)
        {
            const auto needed = isAifc ? 22 : 18;
            if (size < needed || ! readExactly (*stream, comm.data(), needed))
                return error = "the AIFF common chunk is too short", nullptr;
            haveCommon = true;
        }
        else if (std::memcmp (header.data(), "SSND", 4) == 0)
        {
            std::array<unsigned char, 8> offsets;
            if (size < 8 || ! readExactly (*stream, offsets.data(), 8))
                return error = "the AIFF sound chunk is too short", nullptr;
            const auto offset = (juce::int64) bigEndian32 (offsets.data());
            dataStart = body + 8 + offset;
            dataBytes = std::max<juce::int64> (0, size - 8 - offset);
        }

        chunk = body + size + (size & 1);
    }

    if (! haveCommon || dataStart < 0)
        return error = "the AIFF file lacks its common or sound chunk", nullptr;

    const auto channels = (int) (std::int16_t) bigEndian16 (comm.data());
    const auto frames = (juce::int64) bigEndian32 (comm.data() + 2);
    const auto bits = (int) (std::int16_t) bigEndian16 (comm.data() + 6);
    const auto rate = extendedToDouble (comm.data() + 8);
    if (auto problem = checkLayout (channels, rate); problem.isNotEmpty())
        return error = problem, nullptr;

    PcmEncoding encoding { (bits + 7) / 8, false, true, false };
    const auto compression =
        isAifc ? juce::String::fromUTF8 ((const char*) comm.data() + 18, 4) : juce::String ("NONE");
    if (compression == "sowt")
        encoding.bigEndian = false;
    else if (compression == "fl32" || compression == "FL32")
        encoding = { 4, true, true, false };
    else if (compression == "fl64" || compression == "FL64")
        encoding = { 8, true, true, false };
    else if (compression != "NONE" && compression != "twos")
        return error = "unsupported AIFF compression \"" + compression + "\"", nullptr;

    if (! encoding.isFloat && (bits < 1 || bits > 32))
        return error = "unsupported AIFF sample size (" + juce::String (bits) + " bits)", nullptr;

    const auto bytesPerFrame = encoding.bytesPerSample * channels;
    const auto available = std::min (dataBytes, total - dataStart);
    if (auto problem = checkDataFits (frames, available, bytesPerFrame); problem.isNotEmpty())
        return error = problem, nullptr;

    return std::make_unique<PcmDecoder> (std::move (stream), isAifc ? "AIFC" : "AIFF", encoding,
                                         channels, rate, dataStart, frames);
}

//==============================================================================
/** FLAC through libFLAC, with its errors and its checksum heard. */
class FlacDecoder final : public AudioFileDecoder
{
public:
    explicit FlacDecoder (std::unique_ptr<juce::InputStream> in)
        : stream (std::move (in))
        , decoder (FLAC__stream_decoder_new())
    {
        formatName = "FLAC";
    }

    ~FlacDecoder() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool start (juce::String& error)
    {
        if (decoder == nullptr)
            return error = "out of memory", false;

        FLAC__stream_decoder_set_md5_checking (decoder, true);
        if (FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback,
                                              lengthCallback, eofCallback, writeCallback,
                                              metadataCallback, errorCallback, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return error = "cannot start the FLAC decoder", false;

        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveInfo
            || problem.isNotEmpty())
            return error = problem.isNotEmpty() ? problem : "the FLAC stream has no stream info",
                   false;

        if (auto layout = checkLayout (numChannels, sampleRate); layout.isNotEmpty())
            return error = layout, false;

        // A frame takes at least ten bytes and holds at most 65535 samples.
        const auto mostThisFileCanHold = (stream->getTotalLength() / 10 + 1) * 65535;
        if (lengthInSamples <= 0)
            return error = "the FLAC stream does not state its length", false;
        if (lengthInSamples > mostThisFileCanHold)
            return error = "the header announces " + describeLength (lengthInSamples)
                           + ", more than a FLAC file of this size can hold",
                   false;
        return true;
    }

private:
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        for (int done = 0; done < numSamples;)
        {
            if (pendingStart < pendingCount)
            {
                const auto count = std::min (numSamples - done, pendingCount - pendingStart);
                for (int ch = 0; ch < numChannels; ++ch)
                    std::copy_n (pending[(size_t) ch].begin() + pendingStart, count,
                                 destination[ch] + done);
                pendingStart += count;
                done += count;
                continue;
            }

            pendingStart = pendingCount = 0;
            const auto ok = FLAC__stream_decoder_process_single (decoder);
            if (problem.isNotEmpty())
                return error = problem, false;
            if (! ok)
                return error = "the FLAC audio cannot be decoded", false;
            if (pendingCount == 0
                && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                return error = "the audio ends early, after "
                               + describeLength (getPosition() + done) + " of "
                               + describeLength (lengthInSamples),
                       false;
        }
        return true;
    }

    bool finish (juce::String& error) override
    {
        if (! FLAC__stream_decoder_finish (decoder))
            return error = "the FLAC audio does not match its checksum", false;
        return true;
    }

    static FLAC__StreamDecoderReadStatus
    readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto& in = *static_cast<FlacDecoder*> (self)->stream;
        const auto got = in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (0, got);
        if (got > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*,
                                                       FLAC__uint64 offset, void* self)
    {
        auto& in = *static_cast<FlacDecoder*> (self)->stream;
        return offset <= (FLAC__uint64) in.getTotalLength() && in.setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*,
                                                       FLAC__uint64* offset, void* self)
    {
        *offset = (FLAC__uint64) static_cast<FlacDecoder*> (self)->stream->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*,
                                                           FLAC__uint64* length, void* self)
    {
        *length = (FLAC__uint64) static_cast<FlacDecoder*> (self)->stream->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacDecoder*> (self)->stream->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*,
                                                         const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[],
                                                         void* selfPointer)
    {
        auto& self = *static_cast<FlacDecoder*> (selfPointer);
        const auto& header = frame->header;
        if ((int) header.channels != self.numChannels || header.bits_per_sample != self.bits
            || header.blocksize > 65535)
        {
            self.problem = "a FLAC frame does not match the stream's channels or sample size";
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const auto scale = 1.0f / (float) (std::int64_t { 1 } << (self.bits - 1));
        for (int ch = 0; ch < self.numChannels; ++ch)
        {
            auto& samples = self.pending[(size_t) ch];
            samples.resize (header.blocksize);
            for (unsigned i = 0; i < header.blocksize; ++i)
                samples[i] = (float) buffer[ch][i] * scale;
        }
        self.pendingStart = 0;
        self.pendingCount = (int) header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                                  void* selfPointer)
    {
        auto& self = *static_cast<FlacDecoder*> (selfPointer);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self.haveInfo)
            return;

        const auto& info = metadata->data.stream_info;
        self.haveInfo = true;
        self.numChannels = (int) info.channels;
        self.sampleRate = (double) info.sample_rate;
        self.bits = info.bits_per_sample;
        self.lengthInSamples = (juce::int64) info.total_samples;
        if (self.bits < 4 || self.bits > 32)
            self.problem = "unsupported FLAC sample size";
        else
            self.pending.resize ((size_t) std::clamp (self.numChannels, 0, maxChannels));
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                               void* selfPointer)
    {
        auto& self = *static_cast<FlacDecoder*> (selfPointer);
        if (self.problem.isNotEmpty())
            return;
        // A frame broken off by the end of the file is a cut-off file, not a damaged one.
        self.problem = self.stream->isExhausted()
                           ? juce::String ("the audio ends early (the FLAC stream is cut off)")
                           : juce::String ("the FLAC audio cannot be decoded (")
                                 + FLAC__StreamDecoderErrorStatusString[status] + ")";
    }

    std::unique_ptr<juce::InputStream> stream;
    FLAC__StreamDecoder* decoder;
    bool haveInfo = false;
    unsigned bits = 0;
    std::vector<std::vector<float>> pending;
    int pendingStart = 0, pendingCount = 0;
    juce::String problem;
};

//==============================================================================
/** Ogg Vorbis through libvorbisfile; a hole in the stream or a change of layout is an error. */
class VorbisDecoder final : public AudioFileDecoder
{
public:
    explicit VorbisDecoder (std::unique_ptr<juce::InputStream> in)
        : stream (std::move (in))
    {
        formatName = "Ogg Vorbis";
    }

    ~VorbisDecoder() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool start (juce::String& error)
    {
        if (! endsWithEndOfStreamPage())
            return error = "the audio ends early (the Ogg stream is cut off)", false;

        const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
        const auto result = ov_open_callbacks (this, &file, nullptr, 0, callbacks);
        opened = result == 0;
        if (result == OV_ENOTVORBIS)
            return error = "not a valid Ogg Vorbis stream", false;
        if (! opened)
            return error = "the Ogg Vorbis audio cannot be decoded (damaged headers or pages)",
                   false;

        const auto* info = ov_info (&file, -1);
        if (info == nullptr)
            return error = "the Ogg Vorbis stream has no header", false;
        numChannels = info->channels;
        sampleRate = (double) info->rate;
        if (auto layout = checkLayout (numChannels, sampleRate); layout.isNotEmpty())
            return error = layout, false;

        lengthInSamples = (juce::int64) ov_pcm_total (&file, -1);
        // A packet of a few bits can stand for up to 8192 samples, never more.
        if (lengthInSamples < 0 || lengthInSamples > stream->getTotalLength() * 8192)
            return error = "the Ogg Vorbis stream does not state a plausible length", false;
        return true;
    }

private:
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        for (int done = 0; done < numSamples;)
        {
            float** pcm = nullptr;
            int section = 0;
            const auto got = ov_read_float (&file, &pcm, numSamples - done, &section);
            if (got < 0)
                return error = "the Ogg Vorbis audio cannot be decoded (a damaged or missing page)",
                       false;
            if (got == 0)
                return error = "the audio ends early, after "
                               + describeLength (getPosition() + done) + " of "
                               + describeLength (lengthInSamples),
                       false;

            const auto* info = ov_info (&file, section);
            if (info == nullptr || info->channels != numChannels
                || (double) info->rate != sampleRate)
                return error = "the Ogg Vorbis stream changes its channels or rate", false;

            const auto count = std::min (got, (long) (numSamples - done));
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy_n (pcm[ch], count, destination[ch] + done);
            done += (int) count;
        }
        return true;
    }

    /** A complete Ogg stream ends with a whole page that carries the end-of-stream flag; the
        decoder would otherwise play a cut-off file as if it were shorter. */
    bool endsWithEndOfStreamPage()
    {
        constexpr juce::int64 longestPage = 27 + 255 + 255 * 255;
        const auto total = stream->getTotalLength();
        const auto tailStart = std::max<juce::int64> (0, total - longestPage);
        std::vector<unsigned char> tail ((size_t) (total - tailStart));
        if (! stream->setPosition (tailStart)
            || ! readExactly (*stream, tail.data(), (int) tail.size()) || ! stream->setPosition (0))
            return false;

        const auto size = (juce::int64) tail.size();
        for (auto page = size - 27; page >= 0; --page)
        {
            const auto* header = tail.data() + page;
            if (std::memcmp (header, "OggS", 4) != 0)
                continue;

            const auto segments = (juce::int64) header[26];
            if (page + 27 + segments > size)
                continue;
            juce::int64 body = 0;
            for (juce::int64 i = 0; i < segments; ++i)
                body += header[27 + i];
            if (page + 27 + segments + body == size)
                return (header[5] & 0x04) != 0;
        }
        return false;
    }

    static size_t readCallback (void* buffer, size_t size, size_t count, void* self)
    {
        if (size == 0)
            return 0;
        const auto bytes = std::min<size_t> (size * count, 1 << 20);
        const auto got = static_cast<VorbisDecoder*> (self)->stream->read (buffer, (int) bytes);
        return (size_t) std::max (0, got) / size;
    }

    static int seekCallback (void* self, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<VorbisDecoder*> (self)->stream;
        const auto base = whence == SEEK_CUR   ? in.getPosition()
                          : whence == SEEK_END ? in.getTotalLength()
                                               : 0;
        const auto target = base + offset;
        if (target < 0 || target > in.getTotalLength())
            return -1;
        return in.setPosition (target) ? 0 : -1;
    }

    static long tellCallback (void* self)
    {
        return (long) static_cast<VorbisDecoder*> (self)->stream->getPosition();
    }

    std::unique_ptr<juce::InputStream> stream;
    OggVorbis_File file {};
    bool opened = false;
};
} // namespace

//==============================================================================
std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open (std::unique_ptr<juce::InputStream> stream,
                                                          juce::String& error)
{
    std::array<unsigned char, 12> magic {};
    if (stream == nullptr || stream->getTotalLength() < 12 || ! stream->setPosition (0)
        || ! readExactly (*stream, magic.data(), 12))
        return error = "not a WAV, FLAC, OGG or AIFF file (too short)", nullptr;

    const auto is = [&magic] (const char* text, int offset = 0)
    { return std::memcmp (magic.data() + offset, text, std::strlen (text)) == 0; };

    if (is ("RIFF") && is ("WAVE", 8))
        return openWav (std::move (stream), error);
    if (is ("FORM") && (is ("AIFF", 8) || is ("AIFC", 8)))
        return openAiff (std::move (stream), is ("AIFC", 8), error);

    if (is ("fLaC") || is ("OggS"))
    {
        stream->setPosition (0);
        if (is ("fLaC"))
        {
            auto flac = std::make_unique<FlacDecoder> (std::move (stream));
            return flac->start (error) ? std::move (flac) : nullptr;
        }
        auto vorbis = std::make_unique<VorbisDecoder> (std::move (stream));
        return vorbis->start (error) ? std::move (vorbis) : nullptr;
    }

    if (is ("RF64") || is ("RIFX"))
        return error = "RF64 and big-endian WAV files are not supported", nullptr;
    return error = "not a WAV, FLAC, OGG or AIFF file", nullptr;
}

bool AudioFileDecoder::read (juce::AudioBuffer<float>& destination, int numSamples,
                             juce::String& error)
{
    if (numSamples < 0 || numSamples > destination.getNumSamples()
        || destination.getNumChannels() < numChannels)
        return error = "read request does not fit the buffer", false;
    if (numSamples > lengthInSamples - position)
        return error = "read past the end of the audio", false;

    if (! decode (destination.getArrayOfWritePointers(), numSamples, error))
        return false;

    position += numSamples;
    return position < lengthInSamples || finish (error);
}

juce::Result decodeAudioFile (const void* data, size_t size, juce::int64 maxSamples)
{
    juce::String error;
    auto decoder = AudioFileDecoder::open (
        std::make_unique<juce::MemoryInputStream> (data, size, false), error);
    if (decoder == nullptr)
        return juce::Result::fail (error);

    juce::AudioBuffer<float> block (decoder->getNumChannels(), 4096);
    while (decoder->getPosition() < decoder->getLengthInSamples())
    {
        if (maxSamples >= 0 && decoder->getPosition() >= maxSamples)
            return juce::Result::fail ("more than " + describeLength (maxSamples));

        const auto count = (int) std::min<juce::int64> (4096, decoder->getLengthInSamples()
                                                                  - decoder->getPosition());
        if (! decoder->read (block, count, error))
            return juce::Result::fail (error);
    }
    return juce::Result::ok();
}

} // namespace Ovlo::render
