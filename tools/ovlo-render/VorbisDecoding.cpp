// Ogg Vorbis through libvorbisfile.
#include "DecoderSupport.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <vector>

namespace Ovlo::render::decoding
{
namespace
{
/** Ogg Vorbis through libvorbisfile; a hole in the stream or a change of layout is an error. */
class VorbisDecoder final : public AudioFileDecoder
{
public:
    // Takes ownership of the stream. libvorbisfile reads it only through the static callbacks
    // below, which receive `this` as their data pointer.
    explicit VorbisDecoder (std::unique_ptr<juce::InputStream> in)
        : stream (std::move (in))
    {
        formatName = "Ogg Vorbis";
    }

    // ov_clear runs only when ov_open_callbacks returned 0; `opened` records that result.
    ~VorbisDecoder() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool start (juce::String& error)
    {
        // This check leaves the stream rewound to 0, so ov_open_callbacks starts reading the
        // headers from the beginning.
        if (! endsWithEndOfStreamPage())
            return error = "the audio ends early (the Ogg stream is cut off)", false;

        // The close callback is null, so ov_clear never closes the stream; the unique_ptr keeps
        // ownership of it.
        const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
        const auto result = ov_open_callbacks (this, &file, nullptr, 0, callbacks);
        // Set before the error branches, so the destructor still clears a file that opened but is
        // refused further down.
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
        // checkLayout answers with an empty string when the channels and rate are accepted, and
        // otherwise with the message to report.
        if (auto layout = checkLayout (numChannels, sampleRate); layout.isNotEmpty())
            return error = layout, false;

        // A negative result is an error code from ov_pcm_total. By the bound below, a 10,000-byte
        // stream may claim at most 81,920,000 samples.
        lengthInSamples = (juce::int64) ov_pcm_total (&file, -1);
        // A packet of a few bits can stand for up to 8192 samples, never more.
        if (lengthInSamples < 0 || lengthInSamples > stream->getTotalLength() * 8192)
            return error = "the Ogg Vorbis stream does not state a plausible length", false;
        return true;
    }

private:
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        // ov_read_float can return fewer samples than asked, so the loop calls it again until all
        // numSamples are filled or an error stops it.
        for (int done = 0; done < numSamples;)
        {
            float** pcm = nullptr;
            int section = 0;
            // `section` receives the logical bitstream that the samples came from. Each chained
            // link is checked against the layout fixed in start.
            const auto got = ov_read_float (&file, &pcm, numSamples - done, &section);
            if (got < 0)
                return error = "the Ogg Vorbis audio cannot be decoded (a damaged or missing page)",
                       false;
            // A return of 0 means the stream ended before the length that start accepted.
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
        // The largest Ogg page is a 27-byte header, 255 lacing values and 255 segments of 255
        // bytes, 65,307 bytes in all. The last page therefore lies wholly within this tail.
        constexpr juce::int64 longestPage = 27 + 255 + 255 * 255;
        const auto total = stream->getTotalLength();
        const auto tailStart = std::max<juce::int64> (0, total - longestPage);
        std::vector<unsigned char> tail ((size_t) (total - tailStart));
        // A failed seek or short read counts as a stream that does not end properly. The final
        // seek back to 0 is what start relies on.
        if (! stream->setPosition (tailStart)
            || ! readExactly (*stream, tail.data(), (int) tail.size()) || ! stream->setPosition (0))
            return false;

        const auto size = (juce::int64) tail.size();
        // The scan runs backwards because "OggS" can also appear inside packet data. Only a header
        // whose page ends exactly at the last byte counts. A tail shorter than 27 bytes never
        // enters the loop and yields false.
        for (auto page = size - 27; page >= 0; --page)
        {
            const auto* header = tail.data() + page;
            if (std::memcmp (header, "OggS", 4) != 0)
                continue;

            // Byte 26 holds the segment count, and the lacing values follow from byte 27.
            const auto segments = (juce::int64) header[26];
            if (page + 27 + segments > size)
                continue;
            juce::int64 body = 0;
            for (juce::int64 i = 0; i < segments; ++i)
                body += header[27 + i];
            // For example, a header at offset 100 with lacing values 255 and 10 must give 100 + 27
            // + 2 + 265 = 394, the tail's size. Byte 5 holds the header-type flags.
            if (page + 27 + segments + body == size)
                return (header[5] & 0x04) != 0;
        }
        return false;
    }

    static size_t readCallback (void* buffer, size_t size, size_t count, void* self)
    {
        if (size == 0)
            return 0;
        // The 1 MiB cap keeps the (int) cast in range. A negative read counts as 0 bytes, and the
        // division drops any partial item.
        const auto bytes = std::min<size_t> (size * count, 1 << 20);
        const auto got = static_cast<VorbisDecoder*> (self)->stream->read (buffer, (int) bytes);
        return (size_t) std::max (0, got) / size;
    }

    static int seekCallback (void* self, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<VorbisDecoder*> (self)->stream;
        // Any whence other than SEEK_CUR or SEEK_END is taken as an offset from the start.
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

std::unique_ptr<AudioFileDecoder> openVorbis (std::unique_ptr<juce::InputStream> stream,
                                              juce::String& error)
{
    auto vorbis = std::make_unique<VorbisDecoder> (std::move (stream));
    // On failure the decoder is destroyed here, and the caller gets null with `error` set.
    return vorbis->start (error) ? std::move (vorbis) : nullptr;
}

} // namespace Ovlo::render::decoding
