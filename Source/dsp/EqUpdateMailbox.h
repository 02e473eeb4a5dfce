#pragma once

#include "dsp/FilterType.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Ovlo
{
/** Targets of one EQ band: centre frequency in Hz, Q, gain in dB, drive, the crossfade (0..1)
    from satTypeFrom to satTypeTo, the two saturation type codes (SaturationType), the filter
    type, and whether the band plays at all. */
struct BandValues
{
    float freq = 1000.0f, q = 1.0f, gain = 0.0f, drive = 0.0f, blend = 0.0f;
    int satTypeFrom = 0, satTypeTo = 0;
    dsp::FilterType filterType = dsp::FilterType::bell;
    bool enabled = true;
};

/** Hands EQ updates from any thread to the audio thread without making it wait.

    Every update gets a ticket; per band (and for the band count) the newest ticket wins, so
    merging is independent of the order in which updates reach the shared state. An update enters
    the shared state under the request lock if it can take the lock at once, otherwise through an
    overflow slot that the next lock holder merges. The audio thread only ever tries the lock;
    while it is busy the audio thread plays on and collects the update one block later. */
class EqUpdateMailbox
{
public:
    static constexpr int maxBands = 24;

    struct RequestedBand
    {
        BandValues values;
        uint64_t ticket = 0;
        bool pending = false, immediate = false;
    };

    /** The latest values asked for, per band, marking what has not been collected yet. */
    struct Update
    {
        std::array<RequestedBand, maxBands> bands;
        int numBands = 0;
        uint64_t numBandsTicket = 0;
        bool numBandsPending = false;
        bool anyPending = false;
    };

    /** Posts values for bands 0..count-1 (limited to 0..24) and the active band count. An
        immediate update that is superseded before it is collected makes its successor immediate
        too. Non-finite values are replaced by the BandValues defaults, frequencies below 1 Hz
        become 1 Hz, the blend is limited to 0..1, unknown saturation type codes become 0 and
       unknown filter types bell. Any thread; never allocates; waits only when more than four other
       threads post at the same moment. */
    void post (const BandValues* values, int count, int numBands, bool immediate) noexcept;

    /** Moves everything posted and not yet collected into `destination`; false when there is
        nothing new. With `wait` false (the audio thread) it gives up at once when the lock is busy
        and the update stays for the next call. */
    bool collect (Update& destination, bool wait) noexcept;

    /** The band count of the most recent update (not for the audio thread). */
    [[nodiscard]] int getNumBands() const noexcept;

    /** The values of a band as the most recent update that covered it left them; defaults for a
        band no update has set or an index outside 0..23 (not for the audio thread). */
    [[nodiscard]] BandValues getBandTargets (int band) const noexcept;

private:
    static constexpr int numOverflowSlots = 4;

    struct Request
    {
        std::array<BandValues, maxBands> values;
        int count = 0, numBands = 0;
        bool immediate = false;
        uint64_t ticket = 0;
    };

    /** Holds an update whose caller found the request lock busy; the next lock holder merges it. */
    struct OverflowSlot
    {
        static constexpr int free = 0, writing = 1, ready = 2;
        std::atomic<int> state { free };
        Request request;
    };

    void mergeRequest (const Request& request) const noexcept;
    void drainOverflow() const noexcept;
    bool collectLocked (Update& destination) noexcept;

    // requestLock guards `requested`; nothing else is ever held with it.
    mutable juce::SpinLock requestLock;
    mutable Update requested;
    mutable std::array<OverflowSlot, numOverflowSlots> overflow;
    std::atomic<uint64_t> nextTicket { 1 };
    std::atomic<bool> updatePending { false };
};

} // namespace Ovlo
