/*
 * Keeps log lines in a string list guarded by one spin lock, and collects real-time records in a
 * fixed ring whose writing side is guarded by a second spin lock so several writers take turns.
 * Every append and getAndClear first drains the ring through the formatter into the list. Records
 * therefore come out in arrival order, ahead of the line being added, and the list is trimmed to
 * the newest maxLines.
 */
#include "processor/LogBuffer.h"

namespace Ovlo
{
LogBuffer::LogBuffer (Formatter formatterToUse)
    : formatter (std::move (formatterToUse))
{
}

void LogBuffer::append (const juce::String& line)
{
    const juce::SpinLock::ScopedLockType lock (lineLock);
    formatDeferredEntriesLocked();
    lines.add (line);
    trimLocked();
}

void LogBuffer::appendDeferred (DeferredEntry entry) noexcept
{
    // Several host threads may report at once; the lock is held for one copy only.
    const juce::SpinLock::ScopedLockType lock (deferredWriteLock);
    // Asking for one slot yields blockSize1 of 0 when the ring is full, and the entry is then
    // dropped.
    const auto scope = deferredFifo.write (1);
    if (scope.blockSize1 > 0)
        deferredEntries[(size_t) scope.startIndex1] = entry;
}

juce::StringArray LogBuffer::getAndClear()
{
    juce::StringArray taken;
    {
        const juce::SpinLock::ScopedLockType lock (lineLock);
        formatDeferredEntriesLocked();
        // Swapping hands over the lines and leaves the list empty.
        taken.swapWith (lines);
    }
    return taken;
}

void LogBuffer::formatDeferredEntriesLocked()
{
    // The ready records may wrap around the end of the ring, giving two blocks; the slots are
    // released when the scope ends.
    const auto scope = deferredFifo.read (deferredFifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        lines.add (formatter (deferredEntries[(size_t) (scope.startIndex1 + i)]));
    for (int i = 0; i < scope.blockSize2; ++i)
        lines.add (formatter (deferredEntries[(size_t) (scope.startIndex2 + i)]));
    trimLocked();
}

void LogBuffer::trimLocked()
{
    if (lines.size() > maxLines)
        lines.removeRange (0, lines.size() - maxLines);
}

} // namespace Ovlo
