#pragma once

#include <juce_core/juce_core.h>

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
} // namespace Ovlo::files
