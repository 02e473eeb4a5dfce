#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

namespace Ovlo
{
/** Human-readable log lines for the page, read once each.

    Lines from ordinary threads are appended as text. Real-time threads cannot build strings, so
    they queue a small record instead (`appendDeferred`), which is turned into its line by the
    formatter on the next read or ordinary append, in the order the records arrived. At most
    `maxLines` of the newest lines are kept; older lines are dropped silently. */
class LogBuffer
{
public:
    static constexpr int maxLines = 4096;

    /** A record queued from a real-time thread: what happened and the value involved. */
    struct DeferredEntry
    {
        int code = 0;
        float value = 0.0f;
    };

    using Formatter = std::function<juce::String (const DeferredEntry&)>;

    explicit LogBuffer (Formatter formatterToUse);

    /** Appends a line (not from a real-time thread: it builds and stores a string). */
    void append (const juce::String& line);

    /** Wait-free for a single real-time caller, never allocates. When the queue is full the
        entry is dropped, like any line beyond the buffer's capacity. */
    void appendDeferred (DeferredEntry entry) noexcept;

    /** Returns every line in order and empties the buffer, releasing its storage. */
    [[nodiscard]] juce::StringArray getAndClear();

private:
    void formatDeferredEntriesLocked();
    void trimLocked();

    static constexpr int deferredCapacity = 1024;

    Formatter formatter;
    juce::SpinLock lineLock;
    juce::StringArray lines;

    juce::SpinLock deferredWriteLock;
    juce::AbstractFifo deferredFifo { deferredCapacity };
    std::array<DeferredEntry, deferredCapacity> deferredEntries {};
};

} // namespace Ovlo
