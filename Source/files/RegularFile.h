#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace Ovlo::files
{
/** Opens `file` for reading only when it is a regular file, checked on the opened descriptor.
    The open never blocks: a FIFO, a device or a socket put where a file is expected is refused at
    once instead of stalling the caller, and a name swapped for a link to a device between a
    check and the open is refused too. Returns the descriptor (blocking, close-on-exec; the caller
    closes it) or -1, with the reason in `whyNot` when that is given. */
[[nodiscard]] int openRegularFile (const juce::File& file, juce::String* whyNot = nullptr);

/** The whole content of a regular file (see openRegularFile) of at most `maxBytes`. The bound
    holds while reading, so a file that grows after it was opened is refused too. */
[[nodiscard]] std::optional<juce::MemoryBlock>
readRegularFile (const juce::File& file, size_t maxBytes, juce::String* whyNot = nullptr);

/** As readRegularFile, as text (UTF-8, a byte-order mark skipped). */
[[nodiscard]] std::optional<juce::String>
readRegularTextFile (const juce::File& file, size_t maxBytes, juce::String* whyNot = nullptr);

/** A seekable stream over a regular file opened as openRegularFile opens it, for readers that
    take a juce::InputStream (audio decoders). Reads go through the descriptor at the stream's
    position; the length is the file's size when it was opened. */
class RegularFileInputStream final : public juce::InputStream
{
public:
    /** Null, with the reason in `whyNot` when that is given, for anything but a regular file. */
    [[nodiscard]] static std::unique_ptr<RegularFileInputStream>
    open (const juce::File& file, juce::String* whyNot = nullptr);
    ~RegularFileInputStream() override;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** Returns the bytes read; 0 at the end of the file or on a read error. */
    int read (void* destination, int maxBytesToRead) override;

    RegularFileInputStream (const RegularFileInputStream&) = delete;
    RegularFileInputStream& operator= (const RegularFileInputStream&) = delete;

private:
    RegularFileInputStream (int descriptorToOwn, juce::int64 fileLength);

    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};
} // namespace Ovlo::files
