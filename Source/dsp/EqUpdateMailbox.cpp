/*
 * Stamps each posted update with a ticket, sanitises its values, and merges it into the shared
 * requested state under the spin lock, or parks it in an overflow slot when the lock is busy. Per
 * band, and for the band count, only a higher ticket overwrites, so a parked update merged late
 * cannot undo a newer one. Every lock holder drains the overflow slots first, so collect and the
 * getters see everything that is ready. collect copies the state and clears its pending flags, so
 * each change is handed over once.
 */
#include "dsp/EqUpdateMailbox.h"

#include "dsp/Saturation.h"

#include <algorithm>
#include <cmath>

namespace Ovlo
{
namespace
{
BandValues sanitise (const BandValues& v) noexcept
{
    BandValues s;
    // For example, 0.5 Hz becomes 1 Hz, a NaN frequency becomes 1000 Hz, and a blend of 1.7
    // becomes 1.
    s.freq = std::isfinite (v.freq) ? std::max (v.freq, 1.0f) : BandValues {}.freq;
    s.q = std::isfinite (v.q) ? v.q : BandValues {}.q;
    s.gain = std::isfinite (v.gain) ? v.gain : BandValues {}.gain;
    s.drive = std::isfinite (v.drive) ? v.drive : BandValues {}.drive;
    s.blend = std::isfinite (v.blend) ? std::clamp (v.blend, 0.0f, 1.0f) : BandValues {}.blend;
    auto validType = [] (int code)
    { return juce::isPositiveAndBelow (code, SaturationType::count); };
    s.satTypeFrom = validType (v.satTypeFrom) ? v.satTypeFrom : 0;
    s.satTypeTo = validType (v.satTypeTo) ? v.satTypeTo : 0;
    // Codes from 0 through notch count as valid; anything outside that range falls back to bell.
    const auto filterCode = (int) v.filterType;
    s.filterType = juce::isPositiveAndNotGreaterThan (filterCode, (int) dsp::FilterType::notch)
                       ? v.filterType
                       : dsp::FilterType::bell;
    s.enabled = v.enabled;
    return s;
}
} // namespace

void EqUpdateMailbox::post (const BandValues* values, int count, int newNumBands,
                            bool immediate) noexcept
{
    // Relaxed ordering is enough here because the ticket only ranks merges; publishing the request
    // happens through the lock or through the slot's release store.
    const auto ticket = nextTicket.fetch_add (1, std::memory_order_relaxed);
    // With a null array only the band count is posted; a count of 30 is cut to 24.
    const int valueCount = values != nullptr ? std::clamp (count, 0, maxBands) : 0;

    Request request;

    for (int i = 0; i < valueCount; ++i)
        request.values[(size_t) i] = sanitise (values[i]);

    request.count = valueCount;
    request.numBands = std::clamp (newNumBands, 0, maxBands);
    request.immediate = immediate;
    request.ticket = ticket;

    if (requestLock.tryEnter())
    {
        drainOverflow();
        mergeRequest (request);
        updatePending.store (true, std::memory_order_release);
        requestLock.exit();
        return;
    }

    for (auto& slot : overflow)
    {
        auto expected = OverflowSlot::free;

        // Claiming free to writing keeps two posters out of the same slot. The later release store
        // of ready makes the whole request visible to the drainer's acquire load.
        if (slot.state.compare_exchange_strong (expected, OverflowSlot::writing,
                                                std::memory_order_acquire))
        {
            slot.request = request;
            slot.state.store (OverflowSlot::ready, std::memory_order_release);
            updatePending.store (true, std::memory_order_release);
            return;
        }
    }

    // Every overflow slot is taken by another caller at this very moment: wait for the lock.
    const juce::SpinLock::ScopedLockType lock (requestLock);
    drainOverflow();
    mergeRequest (request);
    updatePending.store (true, std::memory_order_release);
}

void EqUpdateMailbox::mergeRequest (const Request& request) const noexcept
{
    for (int i = 0; i < request.count; ++i)
    {
        auto& band = requested.bands[(size_t) i];

        // For example, a parked ticket 7 merged after ticket 9 is ignored for every band ticket 9
        // already set.
        if (request.ticket > band.ticket)
        {
            // If the uncollected value being replaced was immediate, its successor inherits that
            // flag.
            band.immediate = request.immediate || (band.pending && band.immediate);
            band.values = request.values[(size_t) i];
            band.ticket = request.ticket;
            band.pending = true;
            requested.anyPending = true;
        }
    }

    if (request.ticket > requested.numBandsTicket)
    {
        requested.numBands = request.numBands;
        requested.numBandsTicket = request.ticket;
        requested.numBandsPending = true;
        requested.anyPending = true;
    }
}

void EqUpdateMailbox::drainOverflow() const noexcept
{
    for (auto& slot : overflow)
    {
        if (slot.state.load (std::memory_order_acquire) == OverflowSlot::ready)
        {
            mergeRequest (slot.request);
            // This store happens only after the merge, so a poster cannot reuse the slot while its
            // request is still being read.
            slot.state.store (OverflowSlot::free, std::memory_order_release);
        }
    }
}

bool EqUpdateMailbox::collect (Update& destination, bool wait) noexcept
{
    if (wait)
    {
        const juce::SpinLock::ScopedLockType lock (requestLock);
        return collectLocked (destination);
    }

    if (! updatePending.load (std::memory_order_relaxed) || ! requestLock.tryEnter())
        return false;

    const auto collected = collectLocked (destination);
    requestLock.exit();
    return collected;
}

bool EqUpdateMailbox::collectLocked (Update& destination) noexcept
{
    // Cleared before draining: a caller that fills an overflow slot afterwards raises it again.
    updatePending.exchange (false, std::memory_order_acq_rel);
    drainOverflow();

    if (! requested.anyPending)
        return false;

    // The whole state is copied, including bands with no change; the consumer tells them apart by
    // their pending flags.
    destination = requested;

    for (auto& band : requested.bands)
        band.pending = false;

    requested.numBandsPending = false;
    requested.anyPending = false;
    return true;
}

int EqUpdateMailbox::getNumBands() const noexcept
{
    const juce::SpinLock::ScopedLockType lock (requestLock);
    drainOverflow();
    return requested.numBands;
}

BandValues EqUpdateMailbox::getBandTargets (int band) const noexcept
{
    if (! juce::isPositiveAndBelow (band, maxBands))
        return {};

    const juce::SpinLock::ScopedLockType lock (requestLock);
    drainOverflow();
    return requested.bands[(size_t) band].values;
}

} // namespace Ovlo
