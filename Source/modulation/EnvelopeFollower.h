#pragma once

#include "modulation/ModulatorTarget.h"
#include "modulation/PreFilter.h"
#include "modulation/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace Ovlo
{
/** Envelope follower configuration as received (unclamped). */
struct EnvelopeFollowerConfig
{
    int id = 0;
    float attackMs = 10.0f;
    float releaseMs = 100.0f;
    float sensitivity = 1.0f; ///< detector input gain
    int detectionMode = 0;    ///< 0 peak; anything else RMS
    int audioSource = 0;      ///< 1 side-chain; anything else the main input
    bool filterEnabled = false;
    int filterType = 0; ///< 0 high-pass; anything else low-pass
    float filterFrequency = 100.0f;
    bool enabled = true;
    ModulatorTargets targets;
};

/** A running envelope follower: turns the level of a block into a value 0..1 with attack and
    release smoothing. Every buffer it needs is sized in `prepare`; `process` never allocates and
    analyses blocks longer than the prepared size in pieces with the same result. */
struct EnvelopeFollower
{
    float attackMs = 10.0f;   ///< 0.1..500
    float releaseMs = 100.0f; ///< 1..2000
    float sensitivity = 1.0f; ///< 0..2
    bool enabled = true;
    int detectionMode = 0;
    int audioSource = 0;
    bool filterEnabled = false;
    int filterType = 0;
    float filterFrequency = 100.0f; ///< 20..20000
    double sampleRate = 44100.0;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float envelope = 0.0f;
    std::vector<float> rmsBuffer;
    int rmsWindowSize = 1;
    int rmsIndex = 0;
    float rmsSum = 0.0f;
    PreFilter filter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> smoothedFilterFrequency {
        100.0f
    };
    std::vector<float> monoBuffer;
    RelaxedAtomic<float> currentValue { 0.0f };

    /** Takes the clamped settings of `config`, recomputes the coefficients and glides the
        pre-filter cutoff to the new frequency; level, ring and filter history stay. */
    void applyConfig (const EnvelopeFollowerConfig& config) noexcept;

    /** Sizes the ring and mono buffer, sets the coefficients and clears every running value. */
    void prepare (double newSampleRate, int blockSize);

    void updateFilterCoefficients() noexcept;

    /** Analyses one block of the chosen source (any number of channels, 0 for none). */
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Continues the level, RMS ring, cutoff glide and filter history of `previous` (the same
        follower before a settings change). Buffers are swapped, never copied or allocated. */
    void continueFrom (EnvelopeFollower& previous) noexcept;

    [[nodiscard]] static float coefficientFor (float ms, double sampleRate) noexcept;

private:
    void decay() noexcept;
    [[nodiscard]] float cutoffLimit (float frequency) const noexcept;
};

} // namespace Ovlo
