// FLAC through libFLAC.
#include "DecoderSupport.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>

namespace Ovlo::render::decoding
{
namespace
{
/** FLAC through libFLAC, with its errors and its checksum heard. */
class FlacDecoder final : public AudioFileDecoder
{
public:
    // The libFLAC handle may be null when it cannot be allocated; start reports that, and the
    // destructor deletes the handle only when it exists.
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

    // Must succeed before any read: it sets up libFLAC with callbacks into this object, reads all
    // the metadata and checks what STREAMINFO announced.
    bool start (juce::String& error)
    {
        if (decoder == nullptr)
            return error = "out of memory", false;

        // With MD5 checking on, FLAC__stream_decoder_finish reports a mismatch, which finish turns
        // into an error once all the audio has been read.
        FLAC__stream_decoder_set_md5_checking (decoder, true);
        // `this` is passed as client data; each static callback casts it back to reach the stream
        // and the decoder's fields.
        if (FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback,
                                              lengthCallback, eofCallback, writeCallback,
                                              metadataCallback, errorCallback, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return error = "cannot start the FLAC decoder", false;

        // metadataCallback fills in channels, rate, bits and length; a missing STREAMINFO or a
        // problem recorded by a callback fails here, and the recorded problem's message comes
        // first.
        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveInfo
            || problem.isNotEmpty())
            return error = problem.isNotEmpty() ? problem : "the FLAC stream has no stream info",
                   false;

        if (auto layout = checkLayout (numChannels, sampleRate); layout.isNotEmpty())
            return error = layout, false;

        // A frame takes at least ten bytes and holds at most 65535 samples.
        const auto mostThisFileCanHold = (stream->getTotalLength() / 10 + 1) * 65535;
        // FLAC stores zero when the total is unknown; such streams are refused because every read
        // is bounded by this length.
        if (lengthInSamples <= 0)
            return error = "the FLAC stream does not state its length", false;
        // For example, a 1000-byte file can hold at most (100 + 1) · 65535 = 6618035 frames; an
        // announced length above that fails here.
        if (lengthInSamples > mostThisFileCanHold)
            return error = "the header announces " + describeLength (lengthInSamples)
                           + ", more than a FLAC file of this size can hold",
                   false;
        return true;
    }

private:
    // First drains what is left of the frame held in `pending`, then has libFLAC decode one frame
    // at a time; writeCallback refills `pending`, and the loop copies until numSamples frames are
    // delivered.
    bool decode (float* const* destination, int numSamples, juce::String& error) override
    {
        for (int done = 0; done < numSamples;)
        {
            if (pendingStart < pendingCount)
            {
                // Copies the smaller of what the caller still needs and what the held frame still
                // has, leaving the rest for the next call.
                const auto count = std::min (numSamples - done, pendingCount - pendingStart);
                for (int ch = 0; ch < numChannels; ++ch)
                    std::copy_n (pending[(size_t) ch].begin() + pendingStart, count,
                                 destination[ch] + done);
                pendingStart += count;
                done += count;
                continue;
            }

            // `pending` is marked empty before processing, so a call that produces no audio frame
            // shows up as pendingCount 0 below.
            pendingStart = pendingCount = 0;
            const auto ok = FLAC__stream_decoder_process_single (decoder);
            // A problem recorded by a callback is checked before libFLAC's return value so that
            // its more specific message is the one reported.
            if (problem.isNotEmpty())
                return error = problem, false;
            if (! ok)
                return error = "the FLAC audio cannot be decoded", false;
            // End of stream with no new frame while frames are still owed means the file is
            // shorter than its header said; the count adds the frames delivered in this call to
            // the position.
            if (pendingCount == 0
                && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                return error = "the audio ends early, after "
                               + describeLength (getPosition() + done) + " of "
                               + describeLength (lengthInSamples),
                       false;
        }
        return true;
    }

    // Runs once a read reaches the announced length; libFLAC's finish returns false when the
    // decoded audio does not match the MD5 sum from STREAMINFO.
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
        // Asks the stream for at most 1 MiB per call; *bytes is set to what was actually read,
        // never to a negative count.
        const auto got = in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (0, got);
        // No bytes at the stream's end means end of stream; no bytes anywhere else aborts the
        // decoding.
        if (got > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*,
                                                       FLAC__uint64 offset, void* self)
    {
        auto& in = *static_cast<FlacDecoder*> (self)->stream;
        // Offsets past the stream's length are refused before setPosition is tried.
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

    // Receives one decoded frame as 32-bit integers per channel, checks it against STREAMINFO and
    // converts it to floats in `pending` for decode to copy out.
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*,
                                                         const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[],
                                                         void* selfPointer)
    {
        auto& self = *static_cast<FlacDecoder*> (selfPointer);
        const auto& header = frame->header;
        // A frame whose channels or bit depth differ from STREAMINFO aborts the decoding; the
        // 65535 bound on the block size is the one start's length check relies on.
        if ((int) header.channels != self.numChannels || header.bits_per_sample != self.bits
            || header.blocksize > 65535)
        {
            self.problem = "a FLAC frame does not match the stream's channels or sample size";
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Maps full-scale integers to -1..1: for 16-bit audio the scale is 1/32768, so -32768
        // becomes -1.0.
        const auto scale = 1.0f / (float) (std::int64_t { 1 } << (self.bits - 1));
        for (int ch = 0; ch < self.numChannels; ++ch)
        {
            auto& samples = self.pending[(size_t) ch];
            // Each channel's buffer is resized to this frame's block size, so `pending` holds
            // exactly one frame.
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
        // Only the first STREAMINFO block is used; other metadata and any later STREAMINFO are
        // ignored.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self.haveInfo)
            return;

        const auto& info = metadata->data.stream_info;
        self.haveInfo = true;
        self.numChannels = (int) info.channels;
        self.sampleRate = (double) info.sample_rate;
        self.bits = info.bits_per_sample;
        self.lengthInSamples = (juce::int64) info.total_samples;
        // A bit depth outside 4..32 is recorded as a problem, which start reports once the
        // metadata has been read.
        if (self.bits < 4 || self.bits > 32)
            self.problem = "unsupported FLAC sample size";
        else
            self.pending.resize ((size_t) std::clamp (self.numChannels, 0, maxChannels));
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                               void* selfPointer)
    {
        auto& self = *static_cast<FlacDecoder*> (selfPointer);
        // Only the first problem is kept, so later errors caused by the same damage do not hide
        // its cause.
        if (self.problem.isNotEmpty())
            return;
        // A frame broken off by the end of the file is a cut-off file, not a damaged one.
        self.problem = self.stream->isExhausted()
                           ? juce::String ("the audio ends early (the FLAC stream is cut off)")
                           : juce::String ("the FLAC audio cannot be decoded (")
                                 + FLAC__StreamDecoderErrorStatusString[status] + ")";
    }

    // Owned input; every read, seek, tell, length and end-of-file callback from libFLAC goes
    // through it.
    std::unique_ptr<juce::InputStream> stream;
    FLAC__StreamDecoder* decoder;
    bool haveInfo = false;
    // The bit depth from STREAMINFO, against which every frame is checked.
    unsigned bits = 0;
    // One vector per channel holding the current frame; the frames from pendingStart up to
    // pendingCount have not yet been copied to the caller.
    std::vector<std::vector<float>> pending;
    int pendingStart = 0, pendingCount = 0;
    // The first error recorded by a callback; callbacks can only return a status, so start and
    // decode read the message from here after each libFLAC call.
    juce::String problem;
};

} // namespace

std::unique_ptr<AudioFileDecoder> openFlac (std::unique_ptr<juce::InputStream> stream,
                                            juce::String& error)
{
    auto flac = std::make_unique<FlacDecoder> (std::move (stream));
    // Returns the decoder only when start succeeded; otherwise `error` has been set and the
    // decoder is destroyed.
    return flac->start (error) ? std::move (flac) : nullptr;
}

} // namespace Ovlo::render::decoding
