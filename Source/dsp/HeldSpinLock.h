#pragma once

#include <juce_core/juce_core.h>

namespace Ovlo
{
/** Holds a spin lock for a scope: waits for it when allowed, otherwise only tries it. Real-time
    threads pass `mayWait` false and skip their work when the lock is busy. */
class HeldSpinLock
{
public:
    HeldSpinLock (juce::SpinLock& lockToHold, bool mayWait) noexcept
        : lock (lockToHold)
    {
        if (mayWait)
            lock.enter();
        held = mayWait || lock.tryEnter();
    }

    ~HeldSpinLock()
    {
        if (held)
            lock.exit();
    }

    [[nodiscard]] bool isHeld() const noexcept { return held; }

private:
    juce::SpinLock& lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (HeldSpinLock)
};

} // namespace Ovlo
