/*
 * Writes render results so that a destination is replaced only after a complete, error-free write.
 * ReplacementFile keeps a temporary file beside the target and renames it over the target in
 * commit(). AudioOutput streams encoded audio into that temporary file through a wrapper that
 * records any failed write or seek in a shared flag. replaceFileWith does the same for a block
 * already in memory. Everything must be written before commit() is called last, and a thrown
 * Failure leaves the old target as it was.
 */
#include "OutputFiles.h"

#include "RenderOptions.h"

#include <cstdio>

#include <sys/stat.h>

namespace Ovlo::render
{
namespace
{
/** Forwards to a file stream and remembers whether any write or seek failed: the audio writers
    ignore the results of their last header updates, which would otherwise go unnoticed. */
class CheckedOutputStream final : public juce::OutputStream
{
public:
    CheckedOutputStream (juce::FileOutputStream& streamToUse, bool& failedFlag)
        : target (streamToUse)
        , failed (failedFlag)
    {
    }

    void flush() override { target.flush(); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool setPosition (juce::int64 position) override
    {
        return note (target.setPosition (position));
    }
    bool write (const void* data, size_t numBytes) override
    {
        return note (target.write (data, numBytes));
    }

private:
    bool note (bool ok)
    {
        // The flag is sticky: once a call fails, or the file stream's status reports an error, it
        // stays true even when later calls succeed.
        failed = failed || ! ok || target.getStatus().failed();
        return ok;
    }

    juce::FileOutputStream& target;
    bool& failed;
};
} // namespace

ReplacementFile::ReplacementFile (const juce::File& fileToReplace)
    : target (fileToReplace)
{
    if (target.isDirectory())
        throw Failure { target.getFullPathName() + " is a folder, not a file" };
    if (! target.getParentDirectory().createDirectory())
        throw Failure { "cannot create the folder of " + target.getFullPathName() };
}

void ReplacementFile::commit()
{
    // The new file keeps the permissions of the one it replaces.
    struct stat existing;
    // Only the permission bits, including setuid, setgid and sticky, are copied; when the target
    // does not exist yet, stat fails and the temporary keeps the mode it was created with.
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::chmod (getFile().getFullPathName().toRawUTF8(), existing.st_mode & 07777);

    // The folder test is repeated because the target may have become a folder since construction.
    if (target.isDirectory()
        || std::rename (getFile().getFullPathName().toRawUTF8(),
                        target.getFullPathName().toRawUTF8())
               != 0)
        throw Failure { "cannot replace " + target.getFullPathName() };
}

AudioOutput::AudioOutput (const juce::File& file, double sampleRate, int numChannels)
    : destination (file)
    , replacement (file)
{
    std::unique_ptr<juce::AudioFormat> format;
    // Lower-cased, so "OUT.WAV" and "out.Flac" are accepted too.
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        throw Failure { "output file must end in .wav or .flac: " + file.getFullPathName() };

    // Unbuffered: every write reports its own failure.
    stream = std::make_unique<juce::FileOutputStream> (replacement.getFile(), 0);
    // Rewinding and truncating leaves none of the temporary file's earlier bytes behind the new
    // audio.
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        throw Failure { "cannot write " + file.getFullPathName() };

    auto checked = std::make_unique<CheckedOutputStream> (*stream, failed);
    writer.reset (
        format->createWriterFor (checked.get(), sampleRate, (unsigned int) numChannels, 24, {}, 0));
    if (writer == nullptr)
        throw Failure { "cannot write " + juce::String (numChannels) + " channels at "
                        + juce::String (sampleRate) + " Hz to " + file.getFullPathName() };
    // Released only after the writer exists: when createWriterFor fails, the unique_ptr still
    // deletes the wrapper.
    checked.release(); // now owned by the writer
}

void AudioOutput::write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // A failure the wrapper recorded counts even when the writer itself reports success.
    if (! writer->writeFromAudioSampleBuffer (buffer, start, numSamples) || failed)
        throw Failure { "writing " + destination.getFullPathName() + " failed" };
}

void AudioOutput::commit()
{
    // Destroying the writer makes it finish the file through the wrapper, so `failed` can only be
    // judged after this, and the file stream must outlive the writer.
    writer.reset();
    stream->flush();
    if (failed || stream->getStatus().failed())
        throw Failure { "writing " + destination.getFullPathName()
                        + " failed: " + stream->getStatus().getErrorMessage() };
    // The file is closed before the rename moves it into place.
    stream.reset();
    replacement.commit();
}

void replaceFileWith (const juce::File& file, const juce::MemoryBlock& data)
{
    ReplacementFile replacement (file);
    {
        // Scoped so that the stream is closed before commit() renames the file.
        juce::FileOutputStream stream (replacement.getFile(), 0);
        const auto written = stream.openedOk() && stream.write (data.getData(), data.getSize());
        stream.flush();
        if (! written || stream.getStatus().failed())
            throw Failure { "cannot write " + file.getFullPathName() };
    }
    replacement.commit();
}

} // namespace Ovlo::render
