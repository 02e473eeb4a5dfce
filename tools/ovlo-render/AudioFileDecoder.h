#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace Ovlo::render
{
/** Reads WAV, AIFF, FLAC and Ogg Vorbis audio without trusting what a file says about itself:
    the length a header announces must fit the file, lengths are 64-bit, every read is checked,
    and audio that ends early or cannot be decoded is an error, never silence. */
class AudioFileDecoder
{
public:
    static constexpr int maxChannels = 32;
    static constexpr double minSampleRate = 1000.0, maxSampleRate = 768000.0;

    virtual ~AudioFileDecoder() = default;

    /** Recognises the format from the stream's first bytes and checks its header. Returns null
        with `error` set when the stream holds none of the formats or a header that cannot be
        right. The stream must be seekable and know its length. */
    static std::unique_ptr<AudioFileDecoder> open (std::unique_ptr<juce::InputStream> stream,
                                                   juce::String& error);

    [[nodiscard]] int getNumChannels() const noexcept { return numChannels; }
    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }
    [[nodiscard]] juce::int64 getPosition() const noexcept { return position; }
    [[nodiscard]] const juce::String& getFormatName() const noexcept { return formatName; }

    /** Decodes the next `numSamples` frames into channels 0 .. getNumChannels() - 1 of
        `destination`, from its first sample. Returns false with `error` set when that would
        read past the announced length, or when the audio ends early or cannot be decoded; the
        position is then undefined. */
    bool read (juce::AudioBuffer<float>& destination, int numSamples, juce::String& error);

protected:
    /** Decodes exactly `numSamples` frames; the caller has checked the length. */
    virtual bool decode (float* const* destination, int numSamples, juce::String& error) = 0;

    /** Checks that can only run once all the audio is read (a checksum). */
    virtual bool finish (juce::String&) { return true; }

    juce::String formatName;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;

private:
    juce::int64 position = 0;
};

/** Decodes an entire file image as ovlo-render reads its input, discarding the samples (for
    fuzzing and tests). Stops with an error after `maxSamples` frames when that is not negative.
    Returns the error ovlo-render would report, or ok. */
juce::Result decodeAudioFile (const void* data, size_t size, juce::int64 maxSamples = -1);

} // namespace Ovlo::render
