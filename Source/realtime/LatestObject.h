#pragma once

#include "dsp/HeldSpinLock.h"
#include "realtime/MayWait.h"

#include <atomic>
#include <memory>
#include <utility>

namespace Ovlo
{
/** Hands the newest of a series of objects from the threads that build them (the writers) to one
    real-time reader.

    A writer publishes under a spin lock held only to move two pointers. The reader only tries that
    lock; when it is busy, or nothing new was published, the reader keeps running its current
    object and looks again at its next update(). When the reader moves to a newer object it keeps
    the one it left until it can hand it back under the lock; the next publish frees it. An object
    published while an earlier one still waits replaces it, and the writer frees the earlier one.
    So the reader never allocates, frees or waits, and every object is freed by a writer (or by
    the destructor, which must not run while either side is in a call). */
template <typename Object>
class LatestObject
{
public:
    explicit LatestObject (std::unique_ptr<Object> initial)
        : current (std::move (initial))
    {
        live.store (current.get());
    }

    //==============================================================================================
    // Writers

    /** Makes `next` the object the reader takes at its next update(). With MayWait::no and the
        lock busy nothing changes, `next` stays with the caller and the answer is false. Objects
        that are no longer needed are freed here, after the lock is released. */
    bool publish (std::unique_ptr<Object>& next, MayWait mayWait)
    {
        std::unique_ptr<Object> unused, returned;
        {
            const HeldSpinLock handOver (lock, mayWait == MayWait::yes);
            if (! handOver.isHeld())
                return false;
            unused = std::exchange (pending, std::move (next));
            returned = std::exchange (retired, nullptr);
        }
        return true;
    }

    /** The object the reader ran at its last update(). It stays valid until the next publish, so
        a writer reads it only while it keeps other writers from publishing. */
    [[nodiscard]] const Object& lastTaken() const noexcept { return *live.load(); }

    //==============================================================================================
    // The reader: never allocates, frees or waits

    /** The object to run. */
    [[nodiscard]] Object& get() noexcept { return *current; }

    /** Moves to the newest published object when there is one and the lock is free, first calling
        `adopt (previous, next)` so that the new object can continue what the previous one ran.
        Answers whether it moved. */
    template <typename Adopt>
    bool update (Adopt&& adopt) noexcept
    {
        std::unique_ptr<Object> next;
        {
            const HeldSpinLock handOver (lock, false);
            if (! handOver.isHeld())
                return false;
            if (leftover != nullptr && retired == nullptr)
                retired = std::move (leftover);
            if (leftover == nullptr)
                next = std::move (pending);
        }
        if (next == nullptr)
            return false;

        adopt (*current, *next);
        leftover = std::exchange (current, std::move (next));
        live.store (current.get());
        return true;
    }

private:
    juce::SpinLock lock;
    std::unique_ptr<Object> pending, retired;  // under `lock`
    std::unique_ptr<Object> current, leftover; // the reader's
    std::atomic<Object*> live { nullptr };

    JUCE_DECLARE_NON_COPYABLE (LatestObject)
};

} // namespace Ovlo
