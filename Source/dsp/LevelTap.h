#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Ovlo
{
/** The raw material of one level meter: the audio thread adds each block's peak and sum of
    squares, a reader takes everything collected since its previous take. Both sides are
    lock-free and never allocate; the ballistics (hold, RMS window, clip) are the reader's job
    (LevelMeter).

    A block that lands between the reader's three exchanges may count its squares in one take and
    its samples in the next; a meter that averages over several takes does not notice. */
class LevelTap
{
public:
    struct Reading
    {
        float peak = 0.0f;         // the largest magnitude, linear
        double sumOfSquares = 0.0; // over every sample of every channel
        juce::int64 samples = 0;   // samples x channels behind the sum
    };

    /** Audio thread: a block of `numChannels` channels. Non-finite samples count as silence. */
    void push (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Reader: what was pushed since the last take, and starts collecting anew. */
    Reading take() noexcept;

private:
    std::atomic<float> peak { 0.0f };
    std::atomic<double> sumOfSquares { 0.0 };
    std::atomic<juce::int64> samples { 0 };

    static_assert (std::atomic<float>::is_always_lock_free
                   && std::atomic<double>::is_always_lock_free
                   && std::atomic<juce::int64>::is_always_lock_free);
};

} // namespace Ovlo
