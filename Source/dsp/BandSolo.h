#pragma once

#include "dsp/FilterType.h"
#include "dsp/GeometricRamp.h"
#include "dsp/PeakingCoefficients.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace Ovlo
{
/** The part of the spectrum a band of some type acts on, as one second-order filter. */
struct SoloRegion
{
    enum class Shape
    {
        bandPass,
        lowPass,
        highPass
    };

    Shape shape = Shape::bandPass;
    bool usesPointQ = true; // false: a flat (Butterworth) edge whatever the point's Q
};

/** Bells and notches act on a band around their frequency, as wide as their Q says: the notch
    removes exactly what a band-pass of the same frequency and Q passes. Shelves and cuts act on
    everything beyond their corner: a low shelf lifts or lowers, and a low cut removes, what lies
    below it, so both are heard through a low-pass there; the high ones through a high-pass. The
    edge of those is flat, because the point's Q shapes the resonance at the corner, not which
    part of the spectrum is touched. */
[[nodiscard]] SoloRegion soloRegionFor (dsp::FilterType type) noexcept;

/** The cookbook band-pass (0 dB at the centre), low-pass or high-pass of a region in single
    precision. The frequency is limited to 20 Hz .. 0.49 x sampleRate and Q to 0.1 .. 40;
    non-finite values read as 1000 Hz and Q 1. */
[[nodiscard]] BiquadCoefficients designSoloRegion (SoloRegion region, float freq, float q,
                                                   double sampleRate) noexcept;

/** Band solo: plays only the region of one band (soloRegionFor) and follows the band as it
    moves. Listening in and out crossfades with the unfiltered signal over fadeSeconds, and
    moving to a band of another type fades out and in again, so that nothing clicks. While it
    has faded out completely the signal passes untouched, bit for bit.

    Threads: prepare() and reset() with audio stopped (reset() also on the audio thread);
    listen() and stop() from any thread; process() on the audio thread, never allocating. */
class BandSolo
{
public:
    static constexpr int maxChannels = 2;
    static constexpr double fadeSeconds = 0.02;
    static constexpr double glideSeconds = 0.05; // as long as the EQ's own band glide

    void prepare (double sampleRate);

    /** Clears the filter states; a solo that plays keeps playing. */
    void reset() noexcept;

    /** Plays the region of a band with these values from the next block on. Any thread. */
    void listen (float freq, float q, dsp::FilterType type) noexcept;

    /** Fades back to the whole signal. Any thread. */
    void stop() noexcept { wanted.store (false); }

    /** Filters the first min (numChannels, 2) channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Whether the last block was filtered, in full or in part (audio thread, tests). */
    [[nodiscard]] bool isAudible() const noexcept
    {
        return amount.isSmoothing() || amount.getCurrentValue() > 0.0f;
    }

private:
    static constexpr int designInterval = 8; // samples between two designs while gliding

    void startFromSilence (dsp::FilterType type, float freq, float q) noexcept;
    void runStretch (float* const* channels, int numChannels, int start, int length) noexcept;

    double sampleRate = 44100.0;

    std::atomic<bool> wanted { false };
    std::atomic<float> wantedFreq { 1000.0f }, wantedQ { 1.0f };
    std::atomic<int> wantedType { 0 };

    // Audio thread.
    dsp::FilterType playingType = dsp::FilterType::bell;
    GeometricRamp freq { 1000.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> q { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amount { 0.0f };
    BiquadCoefficients coefficients;
    float designedFreq = 0.0f, designedQ = 0.0f; // 0: nothing designed yet
    std::array<float, maxChannels> s1 {}, s2 {};
};

} // namespace Ovlo
