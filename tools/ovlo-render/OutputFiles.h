#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace Ovlo::render
{
/** A file that takes the place of `target` only when commit() succeeds: it is written beside the
    target under a hidden temporary name, flushed to disk and then renamed over it in one step,
    so that an existing file stays as it was until the new one is complete. The temporary file
    is removed when anything fails. Throws Failure. */
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& fileToReplace);

    [[nodiscard]] const juce::File& getFile() const noexcept { return temporary.getFile(); }

    void commit();

private:
    juce::File target;
    juce::TemporaryFile temporary { target, juce::TemporaryFile::useHiddenFile };
};

/** The rendered audio on its way to OUT (.wav or .flac, 24-bit). Throws Failure. */
class AudioOutput
{
public:
    AudioOutput (const juce::File& file, double sampleRate, int numChannels);

    void write (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** Completes the file (header, flush to disk) and puts it in place of the destination. */
    void commit();

private:
    juce::File destination;
    ReplacementFile replacement;
    bool failed = false;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::unique_ptr<juce::AudioFormatWriter> writer; // written through `stream`: closed first
};

/** Writes `data` in place of `file` through a ReplacementFile. Throws Failure. */
void replaceFileWith (const juce::File& file, const juce::MemoryBlock& data);

} // namespace Ovlo::render
