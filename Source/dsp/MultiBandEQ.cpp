/*
 * Runs the bands of two FilterBanks that are kept as a double buffer. Updates from any thread go
 * into the mailbox; at the start of a block the audio thread collects them, copies the active bank
 * into the other one, applies the new values there and flips activeBank. process() then picks an
 * oversampling path. On the plain path, a settled bank runs in a single kernel call; otherwise the
 * block is cut into 8-sample sub-blocks that advance the ramps and redesign coefficients and drive
 * stages as they go. The drives scratch, driveLanes and scaleRamp belong to the audio thread
 * alone.
 */
#include "dsp/MultiBandEQ.h"

#include "dsp/BandByBandKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Ovlo
{

//==============================================================================
MultiBandEQ::MultiBandEQ()
{
    // With a count of 0, every band of both banks starts as an identity filter with a cleared
    // state.
    for (auto& bank : banks)
        setActiveBandCount (bank, 0);
}

MultiBandEQ::~MultiBandEQ() = default;

void MultiBandEQ::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    maxBlockSize = std::max (1, (int) spec.maximumBlockSize);
    numChannels = std::clamp ((int) spec.numChannels, 1, maxChannels);
    // At 48000 Hz this gives floor(0.05 x 48000) = 2400 samples.
    rampLengthSamples = (int) std::floor (rampLengthSeconds * sampleRate);

    // The waiting update is installed first, so the ramp resets below snap to its targets.
    if (mailbox.collect (incoming, true))
        installUpdate (incoming);

    for (auto& bank : banks)
    {
        for (auto& band : bank.bands)
        {
            // SmoothedValue::reset sets the new ramp length and jumps the current value to the
            // target.
            band.freq.reset (rampLengthSamples);
            band.q.reset (rampLengthSamples);
            band.gain.reset (rampLengthSamples);
            band.drive.reset (rampLengthSamples);
            band.blend.reset (rampLengthSamples);
            band.filterOn.reset (rampLengthSamples);
            band.driveOn.reset (rampLengthSamples);
        }

        // Coefficients depend on the sample rate, so every band has to be designed again.
        for (auto& key : bank.designedFor)
            key.valid = false;

        bank.settled = false;
    }

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        // Oversampler i is prepared with i + 1 as its first argument. Its latency is stored in an
        // atomic so that getLatencySamples can read it from any thread.
        oversamplers[i].prepare ((int) i + 1, maxBlockSize);
        oversamplerLatency[i].store (
            (float) juce::roundToInt (oversamplers[i].getLatencySamples()));
    }

    // At 48000 Hz this gives 480 samples of crossfade.
    fadeLength = (int) std::lround (switchFadeSeconds * sampleRate);
    for (auto* buffers : { &fadeInput, &fadeDry })
        for (auto& buffer : *buffers)
            buffer.assign ((size_t) maxBlockSize, 0.0f);

    scaleRamp.reset (rampLengthSamples);
    // The ramp starts at the effective scale, which is 0 while saturation is disabled.
    scaleRamp.setCurrentAndTargetValue (getDriveScale());
    driveScaleJumps.store (false);

    clearFilterStates();
    lastOversamplingChoice = -1;
}

void MultiBandEQ::reset() noexcept
{
    clearFilterStates();
    // Nothing played before a reset, so the next block has no path to glide from.
    fadeRemaining = 0;
    lastOversamplingChoice = -1;
    dryRunning = false;

    for (auto& oversampler : oversamplers)
        oversampler.reset();
}

void MultiBandEQ::setOversamplingChoice (int index) noexcept
{
    oversamplingIndex.store (std::clamp (index, 0, numOversamplingChoices - 1));
}

int MultiBandEQ::getOversamplingChoice() const noexcept { return oversamplingIndex.load(); }

float MultiBandEQ::getLatencySamples (int choice) const noexcept
{
    if (! saturationEnabled.load() || choice < 1 || choice >= numOversamplingChoices)
        return 0.0f;

    return oversamplerLatency[(size_t) choice - 1].load();
}

void MultiBandEQ::setSaturationEnabled (bool shouldBeEnabled) noexcept
{
    saturationEnabled.store (shouldBeEnabled);
}

bool MultiBandEQ::isSaturationEnabled() const noexcept { return saturationEnabled.load(); }

void MultiBandEQ::setDriveScale (float newDriveScale) noexcept
{
    driveScale.store (std::isfinite (newDriveScale) ? newDriveScale : 0.0f);
}

float MultiBandEQ::getDriveScale() const noexcept
{
    return saturationEnabled.load() ? driveScale.load() : 0.0f;
}

//==============================================================================
void MultiBandEQ::updateBands (const BandValues* values, int count, int newNumBands,
                               float newDriveScale, bool immediate) noexcept
{
    // The scale and the jump flag are stored before posting, so the block that installs this
    // update already sees them.
    setDriveScale (newDriveScale);
    if (immediate)
        driveScaleJumps.store (true, std::memory_order_release);
    mailbox.post (values, count, newNumBands, immediate);
}

// The bank switch, run by the audio thread itself (or by prepare): the inactive bank receives a
// copy of the active one, filter states included, so the switch is seamless; then the new values
// go in and the banks swap.
void MultiBandEQ::installUpdate (const EqUpdateMailbox::Update& update) noexcept
{
    // A relaxed load is enough because only the audio thread and prepare() write activeBank.
    const int active = activeBank.load (std::memory_order_relaxed);
    auto& bank = banks[(size_t) (1 - active)];
    // The whole bank is copied, filter states included, so the new bank continues the old one's
    // signal without a break.
    bank = banks[(size_t) active];
    bank.settled = false;

    // Bands leave or join only when the update carries a count and that count differs; the bands
    // that leave are reset to identity with cleared states.
    if (update.numBandsPending && update.numBands != numBands)
    {
        setActiveBandCount (bank, update.numBands);
        numBands = update.numBands;
    }

    for (size_t i = 0; i < (size_t) maxBands; ++i)
    {
        const auto& source = update.bands[i];

        if (! source.pending)
            continue;

        auto& band = bank.bands[i];
        const auto& v = source.values;
        const auto on = v.enabled ? 1.0f : 0.0f;

        // An immediate value jumps at once; any other value glides from wherever its ramp
        // currently stands.
        if (source.immediate)
        {
            band.freq.setCurrentAndTargetValue (v.freq);
            band.q.setCurrentAndTargetValue (v.q);
            band.gain.setCurrentAndTargetValue (v.gain);
            band.drive.setCurrentAndTargetValue (v.drive);
            band.blend.setCurrentAndTargetValue (v.blend);
            band.filterOn.setCurrentAndTargetValue (on);
            band.driveOn.setCurrentAndTargetValue (on);
        }
        else
        {
            band.freq.setTargetValue (v.freq);
            band.q.setTargetValue (v.q);
            band.gain.setTargetValue (v.gain);
            band.drive.setTargetValue (v.drive);
            band.blend.setTargetValue (v.blend);
            band.filterOn.setTargetValue (on);
            band.driveOn.setTargetValue (on);
        }

        band.satTypeFrom = v.satTypeFrom;
        band.satTypeTo = v.satTypeTo;
        band.type = v.filterType;
    }

    // The release store pairs with the acquire load in process().
    activeBank.store (1 - active, std::memory_order_release);
}

int MultiBandEQ::getNumBands() const noexcept { return mailbox.getNumBands(); }

BandValues MultiBandEQ::getBandTargets (int band) const noexcept
{
    return mailbox.getBandTargets (band);
}

//==============================================================================
// Bands that become inactive are set to an identity filter with a cleared state (the wavefront
// pads with them); a band that becomes active starts from that cleared state and is designed at
// its first use.
void MultiBandEQ::setActiveBandCount (FilterBank& bank, int newCount) noexcept
{
    // Band b owns lanes 2b and 2b + 1, one for each channel.
    for (int band = newCount; band < maxBands; ++band)
    {
        setBandCoefficients (bank, band, {});

        for (int lane = 2 * band; lane < 2 * band + maxChannels; ++lane)
        {
            bank.filters.s1[(size_t) lane] = 0.0f;
            bank.filters.s2[(size_t) lane] = 0.0f;
        }

        bank.designedFor[(size_t) band].valid = false;
    }
}

bool MultiBandEQ::isMoving (const FilterBank& bank) const noexcept
{
    // A settled bank skips the per-band scan.
    if (bank.settled)
        return false;

    for (int i = 0; i < numBands; ++i)
    {
        const auto& b = bank.bands[(size_t) i];

        if (b.freq.isSmoothing() || b.q.isSmoothing() || b.gain.isSmoothing()
            || b.drive.isSmoothing() || b.blend.isSmoothing() || b.filterOn.isSmoothing()
            || b.driveOn.isSmoothing())
            return true;
    }

    return false;
}

// Once its ramps rest, a bank's coefficients and saturation stages stay as they are until the next
// installed update (or drive scale): later blocks skip the checks and designs.
bool MultiBandEQ::settle (FilterBank& bank, float scale) noexcept
{
    if (! bank.settled)
    {
        // Only the first settle after an update redesigns; setting driveScaleUsed to NaN forces
        // the drive stages to be rebuilt just below.
        refreshCoefficients (bank);

        bank.settled = true;
        bank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN();
    }

    // The negated equality is also true when driveScaleUsed is NaN, which never compares equal to
    // anything.
    if (! (scale == bank.driveScaleUsed))
    {
        bank.anyDriven = updateDriveParams (bank, scale);

        // The lane layout is refreshed only when at least one band drives.
        if (bank.anyDriven)
            driveLanes.set (drives.data(), numBands);

        bank.driveScaleUsed = scale;
    }

    return bank.anyDriven;
}

bool MultiBandEQ::updateDriveParams (const FilterBank& bank, float scale) noexcept
{
    bool anyDriven = false;

    for (int i = 0; i < numBands; ++i)
    {
        const auto& b = bank.bands[(size_t) i];
        auto& d = drives[(size_t) i];
        const float drive = b.drive.getCurrentValue() * scale;
        const float blend = b.blend.getCurrentValue();
        const float on = b.driveOn.getCurrentValue();

        // A band counts as driven only with a scaled drive of at least 0.001 and a non-zero on
        // value; an undriven band skips saturation.
        d.driven = drive >= 0.001f && on > 0.0f;
        d.params = shapes::makeDriveParams (drive, blend);
        d.satTypeFrom = b.satTypeFrom;
        d.satTypeTo = b.satTypeTo;

        if (d.driven && on < 1.0f)
            fadeTowardsDry (d, drive, on);

        anyDriven = anyDriven || d.driven;
    }

    return anyDriven;
}

// A band fading in or out saturates as on x (its shape) + (1 - on) x. The stage mixes two shapes
// of g x and scales the mix by (1 + drive) / g; "none" is g x itself, so it carries the dry part.
// Halfway through a crossfade of two shapes the nearer one stands for both while the band fades.
void MultiBandEQ::fadeTowardsDry (eqkernels::BandDrive& d, float drive, float on) noexcept
{
    // Past the midpoint of the shape crossfade (blend 0.5), the target shape stands for both.
    d.satTypeFrom = d.params.blend < 0.5f ? d.satTypeFrom : d.satTypeTo;
    d.satTypeTo = SaturationType::none;
    d.params.oneMinusBlend = on;
    // With on 0.25 and drive 1: oneMinusBlend is 0.25 and blend is 0.75 / 2 = 0.375, so the "none"
    // part gives (1 + 1) / g x 0.375 x g x = 0.75 x, which is the dry share 1 - on.
    d.params.blend = (1.0f - on) / (1.0f + drive);
}

void MultiBandEQ::skipRamps (FilterBank& bank, int length, bool withDrive) noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bank.bands[(size_t) i];
        band.freq.skip (length);
        band.q.skip (length);
        band.gain.skip (length);
        band.filterOn.skip (length);

        // Drive ramps are advanced only when the caller asks, which lets the saturation ramps and
        // the filter ramps advance separately.
        if (withDrive)
        {
            band.drive.skip (length);
            band.blend.skip (length);
            band.driveOn.skip (length);
        }
    }
}

void MultiBandEQ::clearFilterStates() noexcept
{
    for (auto& bank : banks)
    {
        // Both banks are cleared, because the next installUpdate copies whichever bank is active.
        bank.filters.s1.fill (0.0f);
        bank.filters.s2.fill (0.0f);
    }
}

//==============================================================================
namespace
{
// A non-finite sample would stay in the recursive states for ever. The test looks at the exponent
// bits (all set for infinities and NaN) with integer operations, which vectorise.
bool hasNonFiniteState (const eqkernels::FilterLanes& filters) noexcept
{
    std::uint32_t nonFinite = 0;

    for (size_t lane = 0; lane < (size_t) eqkernels::numLanes; ++lane)
    {
        std::uint32_t bits1, bits2;
        std::memcpy (&bits1, &filters.s1[lane], sizeof (bits1));
        std::memcpy (&bits2, &filters.s2[lane], sizeof (bits2));
        nonFinite |= (std::uint32_t) ((bits1 & 0x7f800000u) == 0x7f800000u)
                     | (std::uint32_t) ((bits2 & 0x7f800000u) == 0x7f800000u);
    }

    return nonFinite != 0;
}
} // namespace

void MultiBandEQ::process (float* const* channels, int numChannelsIn, int numSamples,
                           float* const* dry) noexcept
{
    // The update is installed before the bank is read, so this block already plays it.
    if (mailbox.collect (incoming, false))
        installUpdate (incoming);

    const int channelsToProcess = std::min (numChannelsIn, numChannels);
    const bool saturating = saturationEnabled.load (std::memory_order_relaxed);
    // The cheap relaxed load avoids a read-modify-write on most blocks; the acquire exchange
    // consumes the flag that updateBands set.
    const bool jump = driveScaleJumps.load (std::memory_order_relaxed)
                      && driveScaleJumps.exchange (false, std::memory_order_acquire);
    const float scale = saturating ? driveScale.load (std::memory_order_relaxed) : 0.0f;
    // A jump, or saturation being off, sets the scale without gliding; otherwise it glides over
    // the ramp length.
    if (jump || ! saturating)
        scaleRamp.setCurrentAndTargetValue (scale);
    else
        scaleRamp.setTargetValue (scale);

    // With saturation off the choice is 0, so the oversampled path is never taken.
    const int choice = saturating ? oversamplingIndex.load (std::memory_order_relaxed) : 0;
    auto* oversampler = choice > 0 ? &oversamplers[(size_t) choice - 1] : nullptr;

    // Without bands there is nothing to do, except that an active oversampler still delays the
    // signal: the host compensates the latency reported for it, whether or not a preset plays.
    if ((numBands == 0 && oversampler == nullptr) || channelsToProcess <= 0 || numSamples <= 0
        || channels == nullptr)
    {
        // These resets make the next block that runs treat its oversampling choice and its dry
        // signal as new.
        lastOversamplingChoice = -1;
        dryRunning = false;
        return;
    }

    // The block then passes through unchanged.
    if (oversampler != nullptr && ! oversampler->isPrepared())
        return; // not prepared yet: the EQ is skipped

    auto& bank = banks[(size_t) activeBank.load (std::memory_order_acquire)];

    // With one channel processed out of two, the second channel's filter lanes stay as they are.
    std::array<float, maxBands> keptS1, keptS2;
    // With two prepared channels and one passed in, whatever the block does to lane 2b + 1 is
    // undone afterwards, so the second channel's filters resume where they stopped.
    const bool keepSecondChannel = channelsToProcess < 2 && numChannels > 1;

    if (keepSecondChannel)
        for (size_t band = 0; band < (size_t) maxBands; ++band)
        {
            keptS1[band] = bank.filters.s1[2 * band + 1];
            keptS2[band] = bank.filters.s2[2 * band + 1];
        }

    followChoice (bank, choice, dry != nullptr);

    if (fadeRemaining > 0)
        runSwitchFade (bank, choice, channels, dry, channelsToProcess, numSamples);
    else
        runPath (bank, choice, channels, dry, channelsToProcess, numSamples);

    if (keepSecondChannel)
        for (size_t band = 0; band < (size_t) maxBands; ++band)
        {
            bank.filters.s1[2 * band + 1] = keptS1[band];
            bank.filters.s2[2 * band + 1] = keptS2[band];
        }

    // The check runs after the block, so one non-finite block clears both banks, stops any
    // crossfade and resets the oversampler, and the following finite block starts from silence.
    if (hasNonFiniteState (bank.filters))
    {
        clearFilterStates();
        fadeRemaining = 0;

        if (oversampler != nullptr)
            oversampler->reset();
    }
}

float MultiBandEQ::advanceScale (int length) noexcept
{
    // SmoothedValue::skip returns the value reached after length samples; once the ramp rests, the
    // current value is returned.
    return scaleRamp.isSmoothing() ? scaleRamp.skip (length) : scaleRamp.getCurrentValue();
}

void MultiBandEQ::processPlain (FilterBank& bank, float* ch0, float* ch1, int numSamples) noexcept
{
    // Resting ramps and a resting scale allow one kernel call over the whole block with the
    // settled coefficients.
    if (! isMoving (bank) && ! scaleRamp.isSmoothing())
    {
        const bool anyDriven = settle (bank, scaleRamp.getCurrentValue());
        kernels.runBands (bank.filters, anyDriven ? &driveLanes : nullptr, numBands, ch0, ch1,
                          numSamples);
        return;
    }

    // The sub-blocks overwrite the drives scratch, so NaN forces settle() to rebuild it later.
    bank.driveScaleUsed = std::numeric_limits<float>::quiet_NaN(); // the scratch is rewritten

    for (int start = 0; start < numSamples; start += subBlockLength)
    {
        const int length = std::min (subBlockLength, numSamples - start);

        // Ramps advance before the design, so each sub-block uses the values at its end; a
        // 100-sample block gives twelve sub-blocks of 8 samples and one of 4.
        skipRamps (bank, length, true);
        refreshCoefficients (bank);

        // The saturation is run only when at least one band has a scaled drive at or above the
        // threshold.
        runSubBlock (bank, ch0, ch1, start, start + length,
                     updateDriveParams (bank, advanceScale (length)));
    }
}

void MultiBandEQ::runSubBlock (FilterBank& bank, float* ch0, float* ch1, int start, int end,
                               bool withSaturation) noexcept
{
    auto& f = bank.filters;
    const LanePointers lanes { f.b0.data(), f.b1.data(), f.b2.data(), f.a1.data(),
                               f.a2.data(), f.s1.data(), f.s2.data() };

    // Mono or stereo and with or without saturation are chosen once per sub-block, through four
    // template instantiations.
    if (ch1 != nullptr)
    {
        if (withSaturation)
            runSubBlockBandByBand<subBlockLength, true, true> (lanes, drives, numBands, ch0, ch1,
                                                               start, end);
        else
            runSubBlockBandByBand<subBlockLength, true, false> (lanes, drives, numBands, ch0, ch1,
                                                                start, end);
    }
    else
    {
        if (withSaturation)
            runSubBlockBandByBand<subBlockLength, false, true> (lanes, drives, numBands, ch0, ch1,
                                                                start, end);
        else
            runSubBlockBandByBand<subBlockLength, false, false> (lanes, drives, numBands, ch0, ch1,
                                                                 start, end);
    }
}

} // namespace Ovlo
