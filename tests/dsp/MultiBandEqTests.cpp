/*
 * Checks MultiBandEQ against its own filter design, a plain reference implementation and exactly
 * predicted samples. Each test builds fresh EQs with makeEq and installs band targets with
 * updateBands. The arguments are the values, how many values are supplied, how many bands are in
 * use, the drive scale, and whether the update is immediate. Generated sines, noise or ramps then
 * run through processInBlocks or process, and the result is compared. Immediate updates jump;
 * other updates glide over a 50 ms ramp that steps once per 8-sample sub-block, which several
 * tests rely on when picking sample positions.
 */
#include "dsp/EqTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Ovlo;
using namespace Ovlo::test;

namespace
{
// Prepares the EQ for the given channel count and maximum block size, then sets the oversampling
// choice. Tests that process 4096-sample blocks raise the 512 default so their blocks fit.
std::unique_ptr<MultiBandEQ> makeEq (double sampleRate, int numChannels, int oversampling,
                                     int maxBlockSize = 512)
{
    auto eq = std::make_unique<MultiBandEQ>();
    eq->prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels });
    eq->setOversamplingChoice (oversampling);
    return eq;
}

// The gain table index counts tenths of a decibel, with 0 dB at index 1024. An index of 1047 gives
// (1047 - 1024) x 0.1 = 2.3 dB, which is where GainIsQuantisedDownToTenthsOfADecibel expects a
// 2.37 dB request to land.
float quantisedGainDb (float gainDb) { return (float) (gainLUTIndex (gainDb) - 1024) * 0.1f; }

/** Gain in dB that a sine of freq gets from one band, measured once the filter has settled. */
double measuredBandGainDb (double sampleRate, const BandValues& band, double freq)
{
    // Mono, no oversampling and drive scale 0, so drive plays no part. The immediate update makes
    // the band start at its targets instead of gliding to them.
    auto eq = makeEq (sampleRate, 1, 0);
    eq->updateBands (&band, 1, 1, 0.0f, true);

    // Half a second is discarded first so the filter's transient has died down; at 48 kHz that is
    // 24000 samples. Only the window of whole periods after it is analysed.
    const int settle = (int) (0.5 * sampleRate);
    const int window = wholePeriods (freq, sampleRate, 0.25);
    auto buffer = makeSine (1, settle + window, freq, sampleRate, 0.25f);
    processInBlocks (*eq, buffer, 512);

    const auto* output = buffer.getReadPointer (0);
    // The sine has amplitude 0.25, so dividing the measured tone amplitude by 0.25 gives the
    // band's linear gain, which is then converted to decibels.
    return 20.0 * std::log10 (toneAmplitude (output, settle, window, freq, sampleRate) / 0.25);
}

// Frequency is log-uniform from 20 Hz (u = 0) to 20 kHz (u = 1, 20 x 1000). Q runs from 0.3 to 10,
// gain from -18 to +18 dB and blend from 0 to 1, with any pair of saturation types. Drive is 0
// unless driven, then up to 1.5. The number and order of draws fix the sequence that the seeded
// tests reproduce.
BandValues randomBand (juce::Random& random, bool driven)
{
    BandValues v;
    v.freq = 20.0f * std::pow (1000.0f, random.nextFloat());
    v.q = 0.3f + 9.7f * random.nextFloat();
    v.gain = -18.0f + 36.0f * random.nextFloat();
    v.drive = driven ? 1.5f * random.nextFloat() : 0.0f;
    v.blend = random.nextFloat();
    v.satTypeFrom = random.nextInt (SaturationType::count);
    v.satTypeTo = random.nextInt (SaturationType::count);
    return v;
}
} // namespace

TEST (MultiBandEq, PeakingBandMeasuredAtItsCentreFrequency)
{
    // 108 combinations in all; each one builds its own EQ inside measuredBandGainDb.
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const float freq : { 100.0f, 1000.0f, 5000.0f, 15000.0f })
            for (const float q : { 0.5f, 2.0f, 8.0f })
                for (const float gain : { -12.0f, 6.0f, 18.0f })
                {
                    const auto band = makeBand (freq, q, gain);
                    const auto measured = measuredBandGainDb (sampleRate, band, freq);
                    // At its centre frequency a peaking filter's magnitude equals its gain. The
                    // design check and the quantised-gain check therefore state the same
                    // expectation twice, once using the designer's own coefficients.
                    const auto design = designPeaking (freq, q, gain, sampleRate);
                    const auto designed =
                        20.0 * std::log10 (magnitudeAt (design, freq, sampleRate));

                    // single-precision coefficients and arithmetic cost at most a few hundredths of
                    // a decibel (worst: low, narrow, high bands at 96 kHz)
                    EXPECT_NEAR (measured, designed, 0.02)
                        << "at " << sampleRate << " Hz, band " << freq << " Hz, Q " << q << ", "
                        << gain << " dB";
                    EXPECT_NEAR (measured, quantisedGainDb (gain), 0.03)
                        << "at " << sampleRate << " Hz, band " << freq << " Hz, Q " << q << ", "
                        << gain << " dB";
                }
}

// The vectorised loops (wavefront for still filters, band by band while ramps move or bands are
// driven) must give exactly the samples of the plain algorithm.
TEST (MultiBandEq, MatchesThePlainAlgorithmSampleForSample)
{
    // still keeps the first targets, while gliding installs the second set as a ramp partway
    // through. The driven variants give every band a random drive so the band-by-band path runs.
    enum class Motion
    {
        still,
        gliding,
        driven,
        drivenGliding
    };

    for (const int numBands : { 1, 2, 5, 24 })
        for (const int blockSize : { 1, 7, 64, 512 })
            for (const int numChannels : { 1, 2 })
                for (const auto motion :
                     { Motion::still, Motion::gliding, Motion::driven, Motion::drivenGliding })
                {
                    const bool driven = motion == Motion::driven || motion == Motion::drivenGliding;
                    const bool gliding =
                        motion == Motion::gliding || motion == Motion::drivenGliding;
                    // Seeded from the combination, so every run draws the same bands and noise and
                    // different combinations draw different ones; for example, 5 bands, blocks of
                    // 64 and 2 channels give seed 5642.
                    juce::Random random (numBands * 1000 + blockSize * 10 + numChannels);

                    // Both arrays hold maxBands entries, but only the first numBands are filled
                    // and passed; the rest stay default-constructed.
                    std::array<BandValues, MultiBandEQ::maxBands> first, second;

                    for (int i = 0; i < numBands; ++i)
                    {
                        // first and second are drawn alternately from one generator, so reordering
                        // these calls changes every band.
                        first[(size_t) i] = randomBand (random, driven);
                        second[(size_t) i] = randomBand (random, driven);
                    }

                    auto eq = makeEq (48000.0, numChannels, 0);
                    ReferenceEq reference;
                    reference.prepare (48000.0);
                    // Drive scale 1 and an immediate start are applied identically to the EQ and
                    // the reference, so both begin from the same targets.
                    eq->updateBands (first.data(), numBands, numBands, 1.0f, true);
                    reference.update (first.data(), numBands, numBands, 1.0f, true);

                    // The expected and actual buffers start as copies of the same noise, and each
                    // is processed in place.
                    auto input = makeNoise (numChannels, 6000, 0.5f, random.nextInt64());
                    auto expected = input;
                    auto actual = input;

                    for (int start = 0; start < input.getNumSamples(); start += blockSize)
                    {
                        // True for exactly one block: the first whose start is at or past sample
                        // 1000, such as start 1001 with blocks of 7. The glide therefore begins at
                        // a block boundary that depends on the block size.
                        if (gliding && start >= 1000 && start < 1000 + blockSize)
                        {
                            eq->updateBands (second.data(), numBands, numBands, 1.0f, false);
                            reference.update (second.data(), numBands, numBands, 1.0f, false);
                        }

                        // The final block is shorter when 6000 is not a multiple of the block
                        // size: 48 samples with blocks of 64, or a single sample with blocks of 7.
                        const int n = std::min (blockSize, input.getNumSamples() - start);
                        reference.process (expected, start, n);
                        // process takes one raw pointer per channel, each offset to the block
                        // start, rather than a buffer.
                        std::vector<float*> pointers;

                        for (int ch = 0; ch < numChannels; ++ch)
                            pointers.push_back (actual.getWritePointer (ch, start));

                        eq->process (pointers.data(), numChannels, n);
                    }

                    // Bit-for-bit comparison with no tolerance, so identical output requires the
                    // vectorised paths to perform the same floating-point steps as the reference.
                    EXPECT_TRUE (buffersIdentical (actual, expected, numChannels))
                        << numBands << " bands, blocks of " << blockSize << ", " << numChannels
                        << " channels, motion " << (int) motion;
                }
}

TEST (MultiBandEq, GainIsQuantisedDownToTenthsOfADecibel)
{
    // Each requested gain is paired with the gain it should be designed at. The table steps down
    // to the next tenth, so 2.37 becomes 2.3, -2.37 becomes -2.4 and 0.05 becomes 0.0, while 12.0
    // is already on the grid.
    const struct
    {
        float requested, designed;
    } cases[] = { { 2.37f, 2.3f }, { -2.37f, -2.4f }, { 0.05f, 0.0f }, { 12.0f, 12.0f } };

    // Measured at the 2000 Hz centre, where magnitude equals gain. The 0.005 dB tolerance is far
    // below a 0.1 dB step, so landing on a neighbouring step fails.
    for (const auto& c : cases)
        EXPECT_NEAR (measuredBandGainDb (48000.0, makeBand (2000.0f, 1.0f, c.requested), 2000.0),
                     c.designed, 0.005)
            << "a band asked for " << c.requested << " dB";
}

// A value beyond a design limit (the gain table ends at +-102.4 dB) must sound exactly like the
// limit itself.
TEST (MultiBandEq, FrequencyAndQAreDesignedWithinTheirLimits)
{
    const double sampleRate = 44100.0;
    // Each case pairs an out-of-range band with the band at the limit it should clamp to. At 44.1
    // kHz the upper frequency limit is 0.49 x 44100 = 21609 Hz.
    const struct
    {
        const char* what;
        BandValues beyond, limit;
    } cases[] = {
        { "frequency above 0.49 x rate", makeBand (30000.0f, 2.0f, 9.0f),
          makeBand ((float) (0.49 * sampleRate), 2.0f, 9.0f) },
        { "frequency below 20 Hz", makeBand (5.0f, 0.7f, 12.0f), makeBand (20.0f, 0.7f, 12.0f) },
        { "Q below 0.1", makeBand (1000.0f, 0.01f, 6.0f), makeBand (1000.0f, 0.1f, 6.0f) },
        { "negative Q", makeBand (1000.0f, -3.0f, 6.0f), makeBand (1000.0f, 0.1f, 6.0f) },
        { "gain of 3e8 dB", makeBand (1000.0f, 1.0f, 3.0e8f), makeBand (1000.0f, 1.0f, 102.4f) },
        { "gain of -3e38 dB", makeBand (1000.0f, 1.0f, -3.0e38f),
          makeBand (1000.0f, 1.0f, -102.4f) },
    };

    for (const auto& c : cases)
    {
        // Two copies of the same stereo noise, one per band, so any output difference comes from
        // the design alone.
        auto beyond = makeNoise (2, 4096, 0.5f);
        auto limit = beyond;

        // Each band runs through a fresh EQ of its own. The pair carries the band values and a
        // pointer to the buffer that band writes into.
        for (auto [values, buffer] :
             { std::pair { c.beyond, &beyond }, std::pair { c.limit, &limit } })
        {
            auto eq = makeEq (sampleRate, 2, 0);
            eq->updateBands (&values, 1, 1, 0.0f, true);
            processInBlocks (*eq, *buffer, 256);
        }

        // Exact equality, so a value that only approached the limit would still fail.
        EXPECT_TRUE (buffersIdentical (beyond, limit, 2)) << c.what;
    }
}

TEST (MultiBandEq, BandWithDriveBelowThresholdIsAPureFilter)
{
    // Repeats the check on the plain path and on two oversampled choices.
    for (const int oversampling : { 0, 1, 3 })
    {
        // The drive that reaches saturation is drive times scale. Each case keeps that product at
        // 0.0009 or below: a small drive at full scale, full drive at a tiny scale, and a negative
        // drive.
        const struct
        {
            float drive, driveScale;
        } belowThreshold[] = { { 0.0009f, 1.0f }, { 1.0f, 0.0005f }, { -0.5f, 1.0f } };

        for (const auto& d : belowThreshold)
        {
            auto driven = makeSine (2, 8192, 440.0, 48000.0, 0.9f);
            auto plain = driven;

            // The driven band uses a different shape at each end of its blend, so any saturation
            // that ran would alter the output.
            auto withDrive = makeEq (48000.0, 2, oversampling);
            const auto drivenBand = makeBand (440.0f, 1.0f, 9.0f, d.drive, 0.5f,
                                              SaturationType::tube, SaturationType::hardclip);
            withDrive->updateBands (&drivenBand, 1, 1, d.driveScale, true);
            processInBlocks (*withDrive, driven, 512);

            // The comparison band is the same filter with no drive at all, and the two outputs
            // must match bit for bit.
            auto withoutDrive = makeEq (48000.0, 2, oversampling);
            const auto plainBand = makeBand (440.0f, 1.0f, 9.0f);
            withoutDrive->updateBands (&plainBand, 1, 1, 1.0f, true);
            processInBlocks (*withoutDrive, plain, 512);

            EXPECT_TRUE (buffersIdentical (driven, plain, 2))
                << "drive " << d.drive << " x scale " << d.driveScale << ", oversampling choice "
                << oversampling;
        }
    }
}

// Each shape and crossfade reaches the audio exactly as the saturation stage defines it: a band at
// 0 dB is an exact identity filter, so the output is the saturated input.
TEST (MultiBandEq, BandAppliesItsSaturationStage)
{
    // Every ordered pair of saturation types, including each type paired with itself.
    for (int from = 0; from < SaturationType::count; ++from)
        for (int to = 0; to < SaturationType::count; ++to)
        {
            auto eq = makeEq (48000.0, 1, 0);
            // Drive 1.6 at scale 0.5 reaches the saturation stage as 0.8, the drive passed to
            // saturateSample below; blend 0.3 is passed unchanged.
            const auto band = makeBand (1000.0f, 1.0f, 0.0f, 1.6f, 0.3f, from, to);
            eq->updateBands (&band, 1, 1, 0.5f, true);

            // A ramp of 401 samples from -2.0 to +2.0 in steps of 0.01, covering both signs and
            // levels beyond 1.
            juce::AudioBuffer<float> buffer (1, 401);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, -2.0f + 0.01f * (float) i);

            auto input = buffer;
            // Blocks of 128 leave a final block of 17 samples.
            processInBlocks (*eq, buffer, 128);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = input.getSample (0, i);
                // ASSERT ends the whole test at the first mismatching sample, so only the first
                // failing type pair is reported.
                ASSERT_EQ (buffer.getSample (0, i), saturateSample (x, 0.8f, 0.3f, from, to))
                    << "types " << from << " -> " << to << " at input " << x;
            }
        }
}

// Without oversampling a band's saturation sees the output of the bands before it; with
// oversampling every saturation stage runs first, on the unfiltered input.
TEST (MultiBandEq, OversamplingSaturatesBeforeAllFilters)
{
    const double sampleRate = 48000.0;
    // The boosting band comes first and the clipping band second, so the order in which saturation
    // and filtering run decides the peak.
    const BandValues bands[] = {
        makeBand (1000.0f, 1.0f, 12.0f),                                     // +12 dB, no drive
        makeBand (1000.0f, 1.0f, 0.0f, 1.0f, 0.0f, SaturationType::hardclip, // clips above 1/6
                  SaturationType::hardclip),
    };

    // Runs a 0.1-amplitude 1 kHz sine for half a second (24000 samples) and measures the peak over
    // the second half only, after the filters have settled.
    auto peakAfter = [&] (int oversampling)
    {
        auto eq = makeEq (sampleRate, 1, oversampling);
        eq->updateBands (bands, 2, 2, 1.0f, true);
        auto buffer = makeSine (1, 24000, 1000.0, sampleRate, 0.1f);
        processInBlocks (*eq, buffer, 512);
        return buffer.getMagnitude (0, 12000, 12000);
    };

    // plain order: 0.1 boosted to 0.4, then clipped to (1 + 1) x 1 / 6
    EXPECT_NEAR (peakAfter (0), 1.0f / 3.0f, 0.002f);

    // oversampled order: 0.1 saturates cleanly to 0.2, then the boost makes it 0.8
    for (int choice = 1; choice <= 4; ++choice)
        EXPECT_NEAR (peakAfter (choice), 0.8f, 0.01f) << "oversampling choice " << choice;
}

TEST (MultiBandEq, ReducedBuildIsPureFiltersWithoutLatency)
{
    // Both bands carry drive and saturation types, so the reduced EQ has saturation to drop.
    const BandValues bands[] = { makeBand (300.0f, 0.7f, 6.0f, 1.0f, 0.5f, SaturationType::tube,
                                           SaturationType::softclip),
                                 makeBand (3000.0f, 3.0f, -9.0f, 0.8f, 0.0f,
                                           SaturationType::hardclip, SaturationType::hardclip) };

    // Every oversampling choice must end up bit-identical to the plain, non-oversampled EQ once
    // saturation is disabled.
    for (int choice = 0; choice < MultiBandEQ::numOversamplingChoices; ++choice)
    {
        auto reduced = makeEq (48000.0, 2, choice);
        // With saturation disabled, the later setDriveScale (1.0f) and the scale of 1 passed to
        // updateBands both read back as 0. Reported latency is also 0 for any choice.
        reduced->setSaturationEnabled (false);
        reduced->setDriveScale (1.0f);
        reduced->updateBands (bands, 2, 2, 1.0f, true);

        EXPECT_EQ (reduced->getDriveScale(), 0.0f);
        EXPECT_EQ (reduced->getLatencySamples (choice), 0.0f) << "oversampling choice " << choice;

        // The comparison EQ has no oversampling and drive scale 0, so its bands act as pure
        // filters.
        auto full = makeEq (48000.0, 2, 0);
        full->updateBands (bands, 2, 2, 0.0f, true);

        auto reducedOut = makeSine (2, 8192, 200.0, 48000.0, 0.9f);
        auto fullOut = reducedOut;
        processInBlocks (*reduced, reducedOut, 512);
        processInBlocks (*full, fullOut, 512);

        EXPECT_TRUE (buffersIdentical (reducedOut, fullOut, 2)) << "oversampling choice " << choice;
    }
}

// A band at 0 dB with the "none" shape scales a constant input by exactly (1 + drive), so the
// drive ramp is audible sample by sample: it advances once per sub-block of 8 samples and reaches
// its target after floor (0.05 x rate) samples.
TEST (MultiBandEq, RampsGlideOverFiftyMilliseconds)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        // At 44.1, 48 and 96 kHz this gives 2205, 2400 and 4800 samples.
        const int rampLength = (int) std::floor (0.05 * sampleRate);
        // A maximum block of 4096 lets most of the ramp run through one process call; at 96 kHz
        // the 4900-sample buffer still takes two.
        auto eq = makeEq (sampleRate, 1, 0, 4096);
        auto band = makeBand (1000.0f, 1.0f, 0.0f);
        // The band starts at drive 0, so the first pass checks that the 0 dB band leaves 0.5
        // untouched.
        eq->updateBands (&band, 1, 1, 1.0f, true);

        juce::AudioBuffer<float> buffer (1, rampLength + 100);
        auto fillWithHalf = [&]
        { juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, rampLength + 100); };

        fillWithHalf();
        processInBlocks (*eq, buffer, 4096);
        ASSERT_EQ (buffer.getSample (0, 0), 0.5f);

        band.drive = 1.0f;
        // A glide from drive 0 to 1, which moves the constant input from 0.5 toward 1.0.
        eq->updateBands (&band, 1, 1, 1.0f, false);
        fillWithHalf();
        processInBlocks (*eq, buffer, 4096);

        // The ramp steps before each sub-block, so the sub-block at sample i already plays drive 8
        // x (i / 8 + 1) / rampLength. At 48 kHz, (2399 / 8) x 8 = 2392, and that sub-block plays
        // 2400 / 2400, the target. At 44.1 kHz the boundary is 2200, where 2208 / 2205 would
        // overshoot, so the target 1.0 is played instead.
        const int lastMovingSubBlockEnd = (rampLength - 1) / 8 * 8; // first sample at the target

        for (int i = 0; i < lastMovingSubBlockEnd; ++i)
        {
            const float drive = (float) (8 * (i / 8 + 1)) / (float) rampLength;
            ASSERT_NEAR (buffer.getSample (0, i), 0.5f * (1.0f + drive), 1.0e-5f)
                << "sample " << i << " at " << sampleRate << " Hz";
            // No sample before the last moving sub-block may reach full drive early.
            ASSERT_LT (buffer.getSample (0, i), 1.0f);
        }

        for (int i = lastMovingSubBlockEnd; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (0, i), 1.0f)
                << "sample " << i << " at " << sampleRate << " Hz";
    }
}

// Half-way through a glide from 100 Hz to 10 kHz the band sits at the geometric mean, 1 kHz,
// while Q and gain sit at their arithmetic means.
TEST (MultiBandEq, FrequencyGlidesGeometricallyAndTheRestLinearly)
{
    const double sampleRate = 48000.0;
    // The ramp is 2400 samples at 48 kHz, and 1200 is 150 sub-blocks of 8.
    const int half = 1200; // half of the 2400-sample ramp, a whole number of sub-blocks

    // Feeds silenceFirst samples of silence, then an 8-sample impulse as one block, and returns
    // the impulse response. The silence advances the glide without adding any signal.
    auto responseOf = [&] (MultiBandEQ& eq, int silenceFirst)
    {
        juce::AudioBuffer<float> silence (1, silenceFirst);
        silence.clear();
        processInBlocks (eq, silence, 4096);

        juce::AudioBuffer<float> impulse (1, 8);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        processInBlocks (eq, impulse, 8);
        return impulse;
    };

    auto gliding = makeEq (sampleRate, 1, 0, 4096);
    auto start = makeBand (100.0f, 1.0f, 0.0f);
    auto end = makeBand (10000.0f, 5.0f, 18.0f);
    gliding->updateBands (&start, 1, 1, 0.0f, true);
    // This call plays one sub-block of the start band before the glide is installed, so the glide
    // begins at sample 0 of the next call.
    responseOf (*gliding, 0);
    gliding->updateBands (&end, 1, 1, 0.0f, false);
    // 1192 samples of silence, after which the impulse fills samples 1192 to 1199, one sub-block.
    const auto glidingResponse = responseOf (*gliding, half - 8);

    // the 8-sample sub-block that starts at sample `half - 8` plays the values of sample `half`
    for (const auto& [what, values, shouldMatch] :
         { std::tuple { "geometric frequency, linear Q and gain", makeBand (1000.0f, 3.0f, 9.0f),
                        true },
           std::tuple { "linear frequency", makeBand (5050.0f, 3.0f, 9.0f), false } })
    {
        // Each fixed band is a candidate for where the glide sits. The geometric frequency sqrt
        // (100 x 10000) = 1000 Hz is tested against the linear mean (100 + 10000) / 2 = 5050 Hz.
        // Both candidates use Q (1 + 5) / 2 = 3 and gain (0 + 18) / 2 = 9 dB.
        auto fixed = makeEq (sampleRate, 1, 0, 4096);
        fixed->updateBands (&values, 1, 1, 0.0f, true);
        const auto fixedResponse = responseOf (*fixed, 0);

        // The largest absolute difference over the eight response samples. Under 1e-4 counts as
        // the same filter; over 1e-2 counts as clearly different.
        float largestDifference = 0.0f;

        for (int i = 0; i < 8; ++i)
        {
            const float difference =
                glidingResponse.getSample (0, i) - fixedResponse.getSample (0, i);
            largestDifference = std::max (largestDifference, std::abs (difference));
        }

        if (shouldMatch)
            EXPECT_LT (largestDifference, 1.0e-4f) << what;
        else
            EXPECT_GT (largestDifference, 1.0e-2f) << what;
    }
}

TEST (MultiBandEq, ImmediateUpdatesJumpAndWinOverALaterGlide)
{
    // Plays eight samples of 0.5 as one sub-block in one call and returns the first. With this 0
    // dB band, as in the ramp test, the result is 0.5 x (1 + drive).
    auto firstSample = [] (MultiBandEQ& eq)
    {
        juce::AudioBuffer<float> buffer (1, 8);

        for (int i = 0; i < 8; ++i)
            buffer.setSample (0, i, 0.5f);

        processInBlocks (eq, buffer, 8);
        return buffer.getSample (0, 0);
    };

    auto eq = makeEq (48000.0, 1, 0);
    auto band = makeBand (1000.0f, 1.0f, 0.0f);
    eq->updateBands (&band, 1, 1, 1.0f, true);
    EXPECT_EQ (firstSample (*eq), 0.5f);

    band.drive = 1.0f;
    eq->updateBands (&band, 1, 1, 1.0f, true);
    EXPECT_EQ (firstSample (*eq), 1.0f) << "an immediate update plays at once";

    // an immediate update that a glide overtakes before the next block still jumps
    band.drive = 0.2f;
    // The jump to 0.2 is still pending when the glide to 0.6 arrives. The next block plays 0.6 at
    // once (0.5 x 1.6 = 0.8), not a ramp from 0.2 or from the old 1.0.
    eq->updateBands (&band, 1, 1, 1.0f, true);
    band.drive = 0.6f;
    eq->updateBands (&band, 1, 1, 1.0f, false);
    EXPECT_FLOAT_EQ (firstSample (*eq), 0.8f);

    // Gliding down from 0.6, the first sub-block moves by only 0.6 x 8 / 2400 = 0.002, giving
    // about 0.799. A glide starting from 0 would give about 0.5.
    band.drive = 0.0f;
    eq->updateBands (&band, 1, 1, 1.0f, false);
    EXPECT_GT (firstSample (*eq), 0.79f) << "a glide starts where the band is";
}

TEST (MultiBandEq, ChannelsBeyondThePreparedOnesAreUntouched)
{
    // Drive 0.5 at scale 1 with tanh at both ends, so processed channels are changed by both the
    // boost and the saturation.
    const BandValues band =
        makeBand (1000.0f, 1.0f, 12.0f, 0.5f, 0.0f, SaturationType::tanh, SaturationType::tanh);

    for (const int prepared : { 1, 2 })
        for (const int oversampling : { 0, 2 })
        {
            auto eq = makeEq (48000.0, prepared, oversampling);
            eq->updateBands (&band, 1, 1, 1.0f, true);

            // Four channels, more than either prepared count, and all of them are passed to the
            // EQ.
            auto buffer = makeSine (4, 2048, 1000.0, 48000.0, 0.5f);
            const auto input = buffer;
            processInBlocks (*eq, buffer, 512);

            for (int ch = 0; ch < 4; ++ch)
            {
                // Byte comparison: channels at or beyond the prepared count must stay
                // bit-identical to the input, and prepared channels must differ from it.
                const bool same = std::memcmp (buffer.getReadPointer (ch),
                                               input.getReadPointer (ch), sizeof (float) * 2048)
                                  == 0;
                EXPECT_EQ (same, ch >= prepared)
                    << "channel " << ch << " with " << prepared << " prepared, oversampling choice "
                    << oversampling;
            }
        }
}

// The reported latency, a whole number of samples, is the delay a low tone really gets through
// the oversampler.
TEST (MultiBandEq, OversamplerLatencyMatchesTheDelayOfALowTone)
{
    // At 50 Hz one period is 960 samples at 48 kHz, so a delay of a few samples appears as a
    // small, unambiguous phase shift.
    const double sampleRate = 48000.0, freq = 50.0;
    float previousLatency = 0.0f;

    auto eq = makeEq (sampleRate, 1, 0);
    EXPECT_EQ (eq->getLatencySamples (0), 0.0f);

    // Each choice gets a fresh EQ; reassigning eq releases the previous one.
    for (int choice = 1; choice <= 4; ++choice)
    {
        eq = makeEq (sampleRate, 1, choice);
        const auto band = makeBand (1000.0f, 1.0f, 0.0f);
        // A 0 dB band at drive scale 0, so the measured phase shift should come from the
        // oversampling alone.
        eq->updateBands (&band, 1, 1, 0.0f, true);

        const int window = wholePeriods (freq, sampleRate, 0.5);
        // 24000 samples of settling, followed by the window of whole periods that tonePhase
        // analyses from sample 24000.
        auto buffer = makeSine (1, 24000 + window, freq, sampleRate, 0.5f);
        const auto input = buffer;
        processInBlocks (*eq, buffer, 512);

        auto phaseOf = [&] (const juce::AudioBuffer<float>& b)
        { return tonePhase (b.getReadPointer (0), 24000, window, freq, sampleRate); };
        const double phaseShift = phaseOf (input) - phaseOf (buffer);
        // std::remainder wraps the phase difference into [-pi, pi], then samples = phase x rate /
        // (2 pi f). For example, 0.0131 rad at 50 Hz and 48 kHz is 0.0131 x 48000 / 314.16, about
        // 2.0 samples.
        const double delay = std::remainder (phaseShift, juce::MathConstants<double>::twoPi)
                             * sampleRate / (juce::MathConstants<double>::twoPi * freq);
        const float latency = eq->getLatencySamples (choice);

        EXPECT_NEAR (delay, latency, 0.05) << "oversampling choice " << choice;
        EXPECT_EQ (latency, std::round (latency)) << "a whole number of samples";
        EXPECT_GE (latency, previousLatency) << "oversampling choice " << choice;
        previousLatency = latency;
    }
}

// Installing an update switches banks; the band must carry on from its own filter state, so
// re-sending unchanged targets (as modulation does on every tick) changes nothing at all.
TEST (MultiBandEq, ResentTargetsPlayExactlyAsWithout)
{
    // The first set plays until block 40, after which both EQs glide to the second set.
    const BandValues first[] = { makeBand (200.0f, 4.0f, 12.0f), makeBand (3000.0f, 0.7f, -6.0f) };
    const BandValues second[] = { makeBand (800.0f, 2.0f, -12.0f), makeBand (1000.0f, 1.0f, 6.0f) };

    for (const int oversampling : { 0, 1 })
        for (const bool resendImmediately : { false, true })
        {
            auto plain = makeSine (2, 256 * 150, 440.0, 48000.0, 0.5f);
            auto resent = plain;

            // quiet receives only the updates that change targets. busy receives the same updates
            // plus a re-send of the current targets on every other block.
            auto quiet = makeEq (48000.0, 2, oversampling);
            auto busy = makeEq (48000.0, 2, oversampling);
            quiet->updateBands (first, 2, 2, 0.0f, true);
            busy->updateBands (first, 2, 2, 0.0f, true);

            // 150 blocks of 256 samples. Blocks 40 to 49 cover 2560 samples, enough for the
            // 2400-sample ramp at 48 kHz to finish before immediate re-sends resume.
            for (int start = 0, block = 0; start < plain.getNumSamples(); start += 256, ++block)
            {
                // a glide starts at block 40; immediate re-sends only while nothing moves
                const bool gliding = block >= 40 && block < 50;
                const auto* current = block < 40 ? first : second;

                if (block == 40)
                {
                    quiet->updateBands (second, 2, 2, 0.0f, false);
                    busy->updateBands (second, 2, 2, 0.0f, false);
                }
                else
                {
                    // During the glide, re-sends are glides even when resendImmediately is set,
                    // because an immediate update would jump straight to the targets and cut the
                    // glide short.
                    busy->updateBands (current, 2, 2, 0.0f, resendImmediately && ! gliding);
                }

                float* plainAt[] = { plain.getWritePointer (0, start),
                                     plain.getWritePointer (1, start) };
                float* resentAt[] = { resent.getWritePointer (0, start),
                                      resent.getWritePointer (1, start) };
                quiet->process (plainAt, 2, 256);
                busy->process (resentAt, 2, 256);
            }

            EXPECT_TRUE (buffersIdentical (plain, resent, 2))
                << "re-sent " << (resendImmediately ? "immediately" : "as glides")
                << ", oversampling choice " << oversampling;
        }
}

// One non-finite input sample must not silence or poison the EQ for ever.
TEST (MultiBandEq, NonFiniteInputDoesNotLatch)
{
    // Quiet NaN and both infinities, each tested in a separate run.
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    const BandValues bands[] = { makeBand (500.0f, 2.0f, 6.0f),
                                 makeBand (4000.0f, 1.0f, -3.0f, 0.7f, 0.5f, SaturationType::tanh,
                                           SaturationType::tube) };

    // Every oversampling choice, with drive scale 0 (pure filters) and 1 (the second band
    // saturates).
    for (int choice = 0; choice < MultiBandEQ::numOversamplingChoices; ++choice)
        for (const float driveScale : { 0.0f, 1.0f })
            for (const float bad : badValues)
            {
                auto eq = makeEq (48000.0, 2, choice);
                eq->updateBands (bands, 2, 2, driveScale, true);
                auto buffer = makeSine (2, 4 * 256, 300.0, 48000.0, 0.5f);
                // The bad sample lands at 356, inside the second 256-sample block, on both
                // channels.
                buffer.setSample (0, 256 + 100, bad);
                buffer.setSample (1, 256 + 100, bad);
                processInBlocks (*eq, buffer, 256);

                // The first block runs before the bad sample and must be finite. The block holding
                // the bad sample is not checked, and the last two blocks must be finite again.
                EXPECT_TRUE (allFinite (buffer, 0, 256));
                EXPECT_TRUE (allFinite (buffer, 512, 512))
                    << "after " << bad << " at oversampling choice " << choice << ", drive scale "
                    << driveScale;
                // The last block must still carry the 0.5 sine above 0.1, so recovering by going
                // silent fails.
                EXPECT_GT (buffer.getMagnitude (0, 768, 256), 0.1f) << "the EQ still plays";
            }
}

// A band that is switched off and on again starts from a cleared state instead of replaying what
// it held when it was switched off.
TEST (MultiBandEq, ReactivatedBandStartsFromSilence)
{
    // The second band is a narrow +18 dB boost at 100 Hz, so any state it kept from the noise
    // would still ring audibly.
    const BandValues bands[] = { makeBand (1000.0f, 1.0f, 0.0f), makeBand (100.0f, 10.0f, 18.0f) };
    auto eq = makeEq (48000.0, 1, 0);
    eq->updateBands (bands, 2, 2, 0.0f, true);

    auto noise = makeNoise (1, 4096, 0.5f);
    processInBlocks (*eq, noise, 512);
    // The third argument is the number of bands in use, so dropping it to 1 switches the second
    // band off while the first keeps running.
    eq->updateBands (bands, 2, 1, 0.0f, true);
    processInBlocks (*eq, noise, 512);
    // Back to two bands, with the second band expected to start from cleared state.
    eq->updateBands (bands, 2, 2, 0.0f, true);

    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    processInBlocks (*eq, silence, 512);
    // Silence in must give exactly silence out, so any residue in either band's state fails.
    EXPECT_EQ (silence.getMagnitude (0, 0, 512), 0.0f);
}

TEST (MultiBandEq, UpdatesAreLimitedAndReadBack)
{
    // Never prepared: band targets and the drive scale are stored and read back without any
    // processing.
    MultiBandEQ eq;
    EXPECT_EQ (eq.getNumBands(), 0);

    // The second entry sets freq, q, gain, drive, blend, satTypeFrom and satTypeTo in that order,
    // each non-finite or out of range.
    const BandValues values[] = {
        makeBand (250.0f, 2.0f, -4.0f, 0.3f, 0.25f, SaturationType::tube, SaturationType::tanh),
        { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f,
          -std::numeric_limits<float>::infinity(), 2.0f, 9, -1 },
        makeBand (-50.0f, 1.0f, 0.0f, 0.0f, -0.5f),
    };
    // Three values are supplied but 30 bands are requested, so the band count clamps to maxBands.
    eq.updateBands (values, 3, 30, 0.5f, false);

    EXPECT_EQ (eq.getNumBands(), MultiBandEQ::maxBands);
    EXPECT_EQ (eq.getDriveScale(), 0.5f);

    const auto kept = eq.getBandTargets (0);
    EXPECT_EQ (kept.freq, 250.0f);
    EXPECT_EQ (kept.q, 2.0f);
    EXPECT_EQ (kept.gain, -4.0f);
    EXPECT_EQ (kept.drive, 0.3f);
    EXPECT_EQ (kept.blend, 0.25f);
    EXPECT_EQ (kept.satTypeFrom, SaturationType::tube);
    EXPECT_EQ (kept.satTypeTo, SaturationType::tanh);

    // NaN frequency and infinite Q fall back to 1000 Hz and 1. A drive of minus infinity becomes
    // 0, blend 2 becomes 1, and types 9 and -1 become 0. The finite gain 1e30 is kept as the
    // target and limited only when the filter is designed.
    const auto repaired = eq.getBandTargets (1);
    EXPECT_EQ (repaired.freq, 1000.0f);
    EXPECT_EQ (repaired.q, 1.0f);
    EXPECT_EQ (repaired.gain, 1.0e30f);
    EXPECT_EQ (repaired.drive, 0.0f);
    EXPECT_EQ (repaired.blend, 1.0f);
    EXPECT_EQ (repaired.satTypeFrom, 0);
    EXPECT_EQ (repaired.satTypeTo, 0);

    // A negative frequency clamps to 1 Hz and blend -0.5 clamps to 0. Stored targets are therefore
    // limited to 1 Hz, not the 20 Hz design limit.
    EXPECT_EQ (eq.getBandTargets (2).freq, 1.0f);
    EXPECT_EQ (eq.getBandTargets (2).blend, 0.0f);

    // a shorter update leaves the later bands as they were
    const auto replacement = makeBand (5000.0f, 1.0f, 3.0f);
    // One value with two bands in use: band 0 is replaced, and band 1 keeps the repaired targets
    // from the earlier update.
    eq.updateBands (&replacement, 1, 2, 0.5f, true);
    EXPECT_EQ (eq.getNumBands(), 2);
    EXPECT_EQ (eq.getBandTargets (0).freq, 5000.0f);
    EXPECT_EQ (eq.getBandTargets (1).blend, 1.0f);

    // Indices -1 and 24 read back default-constructed BandValues instead of failing.
    EXPECT_EQ (eq.getBandTargets (-1).freq, BandValues {}.freq);
    EXPECT_EQ (eq.getBandTargets (24).freq, BandValues {}.freq);
}
