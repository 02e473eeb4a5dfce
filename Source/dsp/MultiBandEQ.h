#pragma once

#include "dsp/EqKernels.h"
#include "dsp/EqUpdateMailbox.h"
#include "dsp/FilterDesigns.h"
#include "dsp/GeometricRamp.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/PeakingCoefficients.h"
#include "dsp/Saturation.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ovlo
{
/** Up to 24 bands in series (each a bell, shelf, cut or notch), each preceded by a waveshaping
    saturation stage, with optional oversampling of the saturation. Every band value glides over
    0.05 s (frequency multiplicatively, the rest linearly) so that morphing is smooth; a band
    switched off or on fades over the same time (its coefficients towards a pass-through, its
    saturation towards the dry sample) and, once off, plays nothing.

    Threads: prepare() and reset() run while audio is stopped; process() runs on the audio thread;
    updateBands() and the setters may be called from any thread at any time, including the audio
    thread, and never allocate or wait for the audio thread. An update is handed to the audio
    thread through an EqUpdateMailbox and installed at the start of its next block. */
class MultiBandEQ
{
public:
    static constexpr int maxBands = EqUpdateMailbox::maxBands, maxChannels = 2;
    static constexpr int numOversamplingChoices = 5; // off, 2x, 4x, 8x, 16x
    static constexpr double rampLengthSeconds = 0.05;
    static constexpr int subBlockLength = 8;
    // A change of the oversampling choice crossfades from the path it leaves over this time.
    static constexpr double switchFadeSeconds = 0.01;

    MultiBandEQ();
    ~MultiBandEQ();

    /** Host thread, audio stopped. Limits the channels to 1..2, installs any update still waiting,
        resets every ramp to its target with the ramp length floor (0.05 x sampleRate), clears the
        filter states and builds the four oversamplers (2x, 4x, 8x, 16x; half-band polyphase IIR,
        maximum quality, whole-sample latency) for the setup's maximum block size. Sizes all memory
        that process() and updateBands() use. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the filter and oversampler states (audio stopped, or on the audio thread). */
    void reset() noexcept;

    /** 0 off, 1..4 for 2x..16x oversampling of the saturation; other values are limited to that
        range. Any thread. */
    void setOversamplingChoice (int index) noexcept;
    [[nodiscard]] int getOversamplingChoice() const noexcept;

    /** Latency in whole samples of the oversampler for a choice: 0 for choice 0, before
        prepare(), for choices outside 1..4, and whenever saturation is disabled. Any thread. */
    [[nodiscard]] float getLatencySamples (int choice) const noexcept;

    /** With saturation disabled (the reduced build) the drive scale is held at 0, so every band
        is a plain peaking filter, and the oversampled path is never taken (latency 0). */
    void setSaturationEnabled (bool shouldBeEnabled) noexcept;
    [[nodiscard]] bool isSaturationEnabled() const noexcept;

    /** Global drive multiplier; a non-finite value counts as 0. Any thread. */
    void setDriveScale (float newDriveScale) noexcept;
    /** The drive scale in effect: 0 while saturation is disabled. */
    [[nodiscard]] float getDriveScale() const noexcept;

    /** Sets the drive scale and the number of active bands (limited to 0..24), and gives bands
        0..count-1 new values; bands from count on keep theirs. With immediate the values take
        effect at once, otherwise the ramps glide to them from where they are. An immediate update
        that is superseded before the audio thread installs it makes its successor immediate too.
        Non-finite values are replaced by the BandValues defaults, frequencies below 1 Hz become
        1 Hz, the blend is limited to 0..1 and unknown type codes become 0. Any thread; never
        allocates and never blocks the audio thread (it waits only in the unlikely case that more
        than four other threads are inside this call at the same moment). */
    void updateBands (const BandValues* values, int count, int numBands, float driveScale,
                      bool immediate) noexcept;

    /** Audio thread, under the caller's denormal guard (juce::ScopedNoDenormals: the processor
        sets one per block). Processes the first min (numChannels, prepared channels) channels in
       place; further channels are untouched. Installs a waiting update first. Does nothing while no
        band is active. A block with a non-finite sample leaves the filter and oversampler states
        cleared at its end, so the next finite block is finite again.

        A non-null dry (as many channels, not processed by the EQ) is given exactly the delay and
        phase of the processed signal: with oversampling on, it passes up and down through the
        same oversampler, and follows a change of oversampling through the same crossfade. A dry
        signal that resumes after a block without one starts from silence in the oversampler. */
    void process (float* const* channels, int numChannels, int numSamples,
                  float* const* dry = nullptr) noexcept;

    /** Number of active bands of the most recent update (not for the audio thread). */
    [[nodiscard]] int getNumBands() const noexcept;

    /** Targets of a band as set by the most recent update that covered it, after the limits of
        updateBands(); defaults for a band no update has set or an index outside 0..23 (not for
        the audio thread). */
    [[nodiscard]] BandValues getBandTargets (int band) const noexcept;

    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] int getNumChannels() const noexcept { return numChannels; }

private:
    struct Band
    {
        GeometricRamp freq { 1000.0f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> q { 1.0f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 0.0f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 0.0f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> blend { 0.0f };
        // How much the band plays (0 off .. 1 on), once for the filter and once for the
        // saturation, as the two advance separately when the saturation is oversampled.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> filterOn { 1.0f };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveOn { 1.0f };
        int satTypeFrom = 0, satTypeTo = 0;
        dsp::FilterType type = dsp::FilterType::bell;
    };

    struct DesignKey
    {
        float freq = 0.0f, q = 0.0f, gain = 0.0f, on = 1.0f;
        dsp::FilterType type = dsp::FilterType::bell;
        bool valid = false;
    };

    struct FilterBank
    {
        std::array<Band, maxBands> bands;
        eqkernels::FilterLanes filters; // bands from the active count on: identity, cleared
        std::array<DesignKey, maxBands> designedFor; // values the band's coefficients came from

        // Set once the ramps rest and every band is designed; cleared by an installed update.
        bool settled = false;
        float driveScaleUsed = 0.0f; // the drive scale the saturation stages were set up for
        bool anyDriven = false;
    };

    void installUpdate (const EqUpdateMailbox::Update& update) noexcept;

    void setActiveBandCount (FilterBank& bank, int newCount) noexcept;
    static void setBandCoefficients (FilterBank& bank, int band,
                                     const BiquadCoefficients& c) noexcept;
    void refreshCoefficients (FilterBank& bank) noexcept;
    [[nodiscard]] bool isMoving (const FilterBank& bank) const noexcept;
    bool settle (FilterBank& bank, float scale) noexcept;
    bool updateDriveParams (const FilterBank& bank, float scale) noexcept;
    static void fadeTowardsDry (eqkernels::BandDrive& drive, float bandDrive, float on) noexcept;
    /** Advances the frequency, Q and gain ramps (and with withDrive the drive and blend ramps)
        of the active bands by length samples. */
    void skipRamps (FilterBank& bank, int length, bool withDrive) noexcept;
    void clearFilterStates() noexcept;

    /** Notes a change of the oversampling choice (a crossfade from the path left behind) and a
        dry signal that resumes. */
    void followChoice (const FilterBank& bank, int choice, bool withDry) noexcept;
    void runPath (FilterBank& bank, int choice, float* const* channels, float* const* dry,
                  int numChannelsToProcess, int numSamples) noexcept;
    void beginSwitchFade (const FilterBank& bank, int fromChoice) noexcept;
    void runSwitchFade (FilterBank& bank, int choice, float* const* channels, float* const* dry,
                        int numChannelsToProcess, int numSamples) noexcept;
    /** The drive scale for the next `length` samples: it glides like the band values. */
    float advanceScale (int length) noexcept;

    void processPlain (FilterBank& bank, float* ch0, float* ch1, int numSamples) noexcept;
    void processOversampled (FilterBank& bank, HalfBandOversampler& oversampler,
                             float* const* channels, float* const* dry, int numChannelsToProcess,
                             int startSample, int numSamples) noexcept;
    void runSubBlock (FilterBank& bank, float* ch0, float* ch1, int start, int end,
                      bool withSaturation) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int numBands = 0; // active bands the audio thread runs
    int maxBlockSize = 512;
    int rampLengthSamples = 0;

    std::array<FilterBank, 2> banks;
    std::atomic<int> activeBank { 0 };

    std::atomic<int> oversamplingIndex { 1 };
    std::array<HalfBandOversampler, 4> oversamplers;
    std::array<std::atomic<float>, 4> oversamplerLatency {};
    int lastOversamplingChoice = -1; // audio thread: the oversampler in use, reset when it changes
    bool dryRunning = false;         // audio thread: the last block carried a dry signal

    // Audio thread: while a switch fades, the path left behind runs on with a copy of the bank
    // taken at the switch, on a copy of the input.
    FilterBank fadeBank;
    int fadeFromChoice = 0, fadeLength = 0, fadeRemaining = 0;
    std::array<std::vector<float>, maxChannels> fadeInput, fadeDry;

    std::atomic<float> driveScale { 0.1f };
    std::atomic<bool> driveScaleJumps { true };    // set by an immediate update: no glide
    juce::SmoothedValue<float> scaleRamp { 0.1f }; // audio thread
    std::atomic<bool> saturationEnabled { true };

    EqUpdateMailbox mailbox;

    const eqkernels::Kernels& kernels = eqkernels::bestKernels();

    // Audio-thread scratch, sized here so that process() never allocates.
    EqUpdateMailbox::Update incoming;
    std::array<eqkernels::BandDrive, maxBands> drives;
    eqkernels::DriveLanes driveLanes;

    JUCE_DECLARE_NON_COPYABLE (MultiBandEQ)
};

} // namespace Ovlo
