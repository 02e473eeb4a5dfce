#include "dsp/EqTestSupport.h"
#include "dsp/FilterDesigns.h"
#include "support/BypassClicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <string>

using namespace Ovlo;
using namespace Ovlo::test;
using dsp::FilterType;

namespace
{
const char* nameOf (FilterType type)
{
    constexpr const char* names[] { "bell",    "low shelf", "high shelf",
                                    "low cut", "high cut",  "notch" };
    return names[(int) type];
}

/** The audio-EQ-cookbook response in double precision, with the inputs limited as documented:
    frequency 20 Hz .. 0.49 fs, Q at least 0.1, gain in 0.1 dB steps of the gain table. */
double formulaDb (FilterType type, double freq, double q, float gainDb, double sampleRate,
                  double probe)
{
    const auto f0 = std::clamp (freq, 20.0, 0.49 * sampleRate);
    const auto w0 = 2.0 * M_PI * f0 / sampleRate;
    const auto c = std::cos (w0), alpha = std::sin (w0) / (2.0 * std::max (q, 0.1));
    const auto A = std::pow (10.0, (gainLUTIndex (gainDb) - 1024) * 0.1 / 40.0);
    const auto rootA = 2.0 * std::sqrt (A) * alpha;
    std::array<double, 6> k {}; // b0 b1 b2 a0 a1 a2

    switch (type)
    {
        case FilterType::bell:
            k = { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
            break;
        case FilterType::lowShelf:
            k = { A * ((A + 1) - (A - 1) * c + rootA), 2 * A * ((A - 1) - (A + 1) * c),
                  A * ((A + 1) - (A - 1) * c - rootA), (A + 1) + (A - 1) * c + rootA,
                  -2 * ((A - 1) + (A + 1) * c),        (A + 1) + (A - 1) * c - rootA };
            break;
        case FilterType::highShelf:
            k = { A * ((A + 1) + (A - 1) * c + rootA), -2 * A * ((A - 1) + (A + 1) * c),
                  A * ((A + 1) + (A - 1) * c - rootA), (A + 1) - (A - 1) * c + rootA,
                  2 * ((A - 1) - (A + 1) * c),         (A + 1) - (A - 1) * c - rootA };
            break;
        case FilterType::lowCut:
            k = { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            break;
        case FilterType::highCut:
            k = { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
            break;
        case FilterType::notch:
            k = { 1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha };
            break;
    }

    const auto z1 = std::polar (1.0, -2.0 * M_PI * probe / sampleRate);
    const auto response = (k[0] + k[1] * z1 + k[2] * z1 * z1) / (k[3] + k[4] * z1 + k[5] * z1 * z1);
    return 20.0 * std::log10 (std::abs (response));
}

/** The response of the single-precision design the EQ plays, evaluated in double precision. */
double designedDb (FilterType type, float freq, float q, float gainDb, double sampleRate,
                   double probe)
{
    const auto k = designFilter (type, freq, q, gainDb, sampleRate);
    const auto z1 = std::polar (1.0, -2.0 * M_PI * probe / sampleRate);
    const auto response = ((double) k.b0 + (double) k.b1 * z1 + (double) k.b2 * z1 * z1)
                          / (1.0 + (double) k.a1 * z1 + (double) k.a2 * z1 * z1);
    return 20.0 * std::log10 (std::abs (response));
}

/** Amplitude of the sine of `freq` in data[start .. start + length), by a least-squares fit of
    a sine and a cosine: exact for a pure tone of any window length, even near Nyquist where a
    correlation would pick up the tone's mirror image. */
double fittedAmplitude (const float* data, int start, int length, double freq, double sampleRate)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (int i = start; i < start + length; ++i)
    {
        const auto phase = 2.0 * M_PI * freq * i / sampleRate;
        const auto s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += data[i] * s;
        xc += data[i] * c;
    }
    const auto determinant = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / determinant, b = (xc * ss - xs * sc) / determinant;
    return std::hypot (a, b);
}

/** Gain in dB a sine of `probe` Hz gets from one band, measured once the band has settled (eight
    of its time constants, which a boost lengthens, at least 0.1 s). */
double measuredDb (double sampleRate, const BandValues& band, double probe)
{
    MultiBandEQ eq;
    eq.prepare ({ sampleRate, 512, 1 });
    eq.updateBands (&band, 1, 1, 0.0f, true);

    const auto boost = std::pow (10.0, std::abs (band.gain) / 40.0);
    const auto timeConstant =
        std::max ((double) band.q, 0.5) * boost / (M_PI * std::max (band.freq, 20.0f));
    const int settle = (int) (std::max (0.1, 8.0 * timeConstant) * sampleRate);
    const int window = (int) (0.05 * sampleRate);
    auto buffer = makeSine (1, settle + window, probe, sampleRate, 0.25f);
    const auto input =
        fittedAmplitude (buffer.getReadPointer (0), settle, window, probe, sampleRate);
    processInBlocks (eq, buffer, 512);
    return 20.0
           * std::log10 (
               fittedAmplitude (buffer.getReadPointer (0), settle, window, probe, sampleRate)
               / input);
}

BandValues typedBand (FilterType type, float freq, float q, float gain, float drive = 0.0f)
{
    auto band = makeBand (freq, q, gain, drive, 0.0f, SaturationType::tanh, SaturationType::tanh);
    band.filterType = type;
    return band;
}
} // namespace

// Every type against its formula, probed around its frequency, at 20 Hz and 20 kHz and just
// below Nyquist, including the frequency and Q limits. Levels below -30 dB (a cut's stop band, a
// notch's centre) are left out. The kernels keep single-precision coefficients: from 1 kHz up
// they resolve a hundredth of a decibel at any Q; low designs are limited by the rounding of the
// pole coefficients near 2 and 1 (about 0.1 dB at 120 Hz, half a decibel at 20 Hz at 96 kHz),
// so they are checked against that bound.
TEST (FilterTypes, EachTypeMatchesItsFormulaMeasuredWithSines)
{
    // tolerance: against the double-precision formula; playedTolerance: against the
    // single-precision design the kernels play. At 20 Hz and 96 kHz the poles lie within 0.002 of
    // the unit circle and the kernels' single-precision states add up to 0.03 dB.
    struct Design
    {
        float freq, q;
        double tolerance, playedTolerance = 0.01;
    };
    const Design designs[] { { 1000.0f, 0.05f, 0.01 },     { 1000.0f, 40.0f, 0.01 },
                             { 2500.0f, 0.707f, 0.01 },    { 6000.0f, 4.0f, 0.01 },
                             { 18000.0f, 0.7f, 0.01 },     { 30000.0f, 2.0f, 0.01 },
                             { 10.0f, 0.707f, 0.6, 0.03 }, { 120.0f, 1.0f, 0.15 } };
    const FilterType types[] { FilterType::bell,   FilterType::lowShelf, FilterType::highShelf,
                               FilterType::lowCut, FilterType::highCut,  FilterType::notch };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto type : types)
            for (const auto& design : designs)
                for (const float gain : { -18.0f, 4.5f, 24.0f })
                {
                    if ((type == FilterType::lowCut || type == FilterType::highCut
                         || type == FilterType::notch)
                        && gain != 4.5f)
                        continue; // the gain does not enter these designs

                    const auto f0 = std::clamp ((double) design.freq, 20.0, 0.49 * rate);
                    for (const double probe :
                         { 20.0, f0 / 2.0, f0 / 1.3, f0, f0 * 1.3, f0 * 2.0, 20000.0, 0.47 * rate })
                    {
                        if (probe < 20.0 || probe >= 0.48 * rate)
                            continue;

                        const auto expected =
                            formulaDb (type, design.freq, design.q, gain, rate, probe);
                        if (expected < -30.0)
                            continue;

                        const auto band = typedBand (type, design.freq, design.q, gain);
                        const auto measured = measuredDb (rate, band, probe);
                        const auto designed =
                            designedDb (type, design.freq, design.q, gain, rate, probe);
                        EXPECT_NEAR (measured, expected, design.tolerance)
                            << nameOf (type) << " " << design.freq << " Hz, Q " << design.q << ", "
                            << gain << " dB at " << rate << " Hz, probed at " << probe << " Hz";
                        // What the kernels play is the single-precision design itself, at every
                        // frequency and Q.
                        EXPECT_NEAR (measured, designed, design.playedTolerance)
                            << nameOf (type) << " " << design.freq << " Hz, Q " << design.q << ", "
                            << gain << " dB at " << rate << " Hz, probed at " << probe
                            << " Hz, against the single-precision design";
                    }
                }
}

namespace
{
/** A 240 Hz sine at 48 kHz through one band: `first` from the start, `second` posted (to glide,
    or switched) at `changeAt`. */
std::vector<float> renderChange (const BandValues& first, const BandValues& second, int changeAt,
                                 int oversampling)
{
    using Run = BypassSwitchRun;
    MultiBandEQ eq;
    eq.prepare ({ Run::sampleRate, 64, 1 });
    eq.setOversamplingChoice (oversampling);
    eq.updateBands (&first, 1, 1, 1.0f, true);

    auto signal = Run::makeInput (0);
    for (int start = 0; start < Run::length; start += 64)
    {
        if (start == changeAt)
            eq.updateBands (&second, 1, 1, 1.0f, false);
        float* channels[] { signal.data() + start };
        eq.process (channels, 1, 64);
    }
    return signal;
}
} // namespace

// Morphing moves a typed band's frequency, Q and gain within its type: while it glides, no
// sample-to-sample step exceeds what a still band at the values of that moment (or of the
// sub-blocks next to it) produces, half again allowed for what the filter's state carries over
// (a jump of the design steps by many times that). A sharp resonance swept right across the tone
// rings beyond any still response, so the glides here end before or start beyond the tone.
TEST (FilterTypes, GlidingTypedBandIsContinuous)
{
    using Run = BypassSwitchRun;
    const std::pair<BandValues, BandValues> glides[] {
        { typedBand (FilterType::lowShelf, 60.0f, 0.7f, 12.0f),
          typedBand (FilterType::lowShelf, 900.0f, 2.0f, -12.0f) },
        { typedBand (FilterType::highCut, 1200.0f, 4.0f, 0.0f),
          typedBand (FilterType::highCut, 300.0f, 0.5f, 0.0f) },
        { typedBand (FilterType::notch, 300.0f, 8.0f, 0.0f),
          typedBand (FilterType::notch, 900.0f, 0.3f, 0.0f) },
        { typedBand (FilterType::lowCut, 20.0f, 0.7f, 0.0f),
          typedBand (FilterType::lowCut, 240.0f, 6.0f, 0.0f) },
        { typedBand (FilterType::highShelf, 3000.0f, 0.5f, -15.0f),
          typedBand (FilterType::highShelf, 100.0f, 1.0f, 9.0f) },
    };
    const int rampLength = (int) (MultiBandEQ::rampLengthSeconds * Run::sampleRate);
    const auto sineStep = 2.0 * Run::amplitude * std::sin (M_PI * Run::frequency / Run::sampleRate);

    // The still band's gain at the tone once `elapsed` samples of the glide have passed.
    const auto stillGain = [&] (const BandValues& from, const BandValues& to, int elapsed)
    {
        const auto t = std::clamp ((double) elapsed / rampLength, 0.0, 1.0);
        const auto freq = (float) (from.freq * std::pow ((double) to.freq / from.freq, t));
        const auto q = (float) (from.q + t * (to.q - from.q));
        const auto gain = (float) (from.gain + t * (to.gain - from.gain));
        return magnitudeAt (designFilter (from.filterType, freq, q, gain, Run::sampleRate),
                            Run::frequency, Run::sampleRate);
    };

    for (const auto& [from, to] : glides)
    {
        const auto gliding = renderChange (from, to, Run::bypassOn, 0);
        const auto subBlock = MultiBandEQ::subBlockLength;

        for (int i = Run::settle; i < Run::length; ++i)
        {
            const auto elapsed = i - Run::bypassOn;
            auto gain = 0.0;
            for (int k = -4; k <= 4; ++k)
                gain = std::max (gain, stillGain (from, to, (elapsed / subBlock + k) * subBlock));

            const auto step = std::abs (gliding[(size_t) i] - gliding[(size_t) i - 1]);
            ASSERT_LE (step, 1.5 * gain * sineStep)
                << nameOf (from.filterType) << " from " << from.freq << " Hz to " << to.freq
                << " Hz, sample " << i;
        }
    }
}

// A band switched off fades out without a click and then plays nothing at all, neither its filter
// nor its saturation; switched on again it fades back in, also without a click.
TEST (FilterTypes, SwitchingABandOffAndOnIsClickFreeAndOffIsSilent)
{
    using Run = BypassSwitchRun;
    // The ramp's 50 ms, a block for the update to arrive and a sub-block.
    const int fadeLength = (int) (MultiBandEQ::rampLengthSeconds * Run::sampleRate) + 64 + 8;

    for (const auto type : { FilterType::bell, FilterType::highShelf, FilterType::lowCut })
        for (const int oversampling : { 0, 2 })
            for (const float drive : { 0.0f, 2.0f })
            {
                const auto on = typedBand (type, 400.0f, 1.0f, 9.0f, drive);
                auto off = on;
                off.enabled = false;
                const auto input = Run::makeInput (0);

                // The dry signal through the same path without any band (with oversampling it
                // still passes the oversampler's filters).
                auto withoutBands = input;
                auto output = input;

                for (auto* signal : { &withoutBands, &output })
                {
                    MultiBandEQ eq;
                    eq.prepare ({ Run::sampleRate, 64, 1 });
                    eq.setOversamplingChoice (oversampling);
                    const int bands = signal == &output ? 1 : 0;
                    eq.updateBands (&on, bands, bands, 1.0f, true);

                    for (int start = 0; start < Run::length; start += 64)
                    {
                        if (bands > 0 && (start == Run::bypassOn || start == Run::bypassOff))
                            eq.updateBands (start == Run::bypassOn ? &off : &on, 1, 1, 1.0f, false);
                        float* channels[] { signal->data() + start };
                        eq.process (channels, 1, 64);
                    }
                }

                const auto where = std::string (nameOf (type)) + ", oversampling "
                                   + std::to_string (oversampling) + ", drive "
                                   + std::to_string (drive);
                const auto normal = std::max (Run::largestStep (output, Run::settle, Run::bypassOn),
                                              Run::largestStep (input, Run::settle, Run::length));
                EXPECT_LE (Run::largestStep (output, Run::settle, Run::length), 1.5f * normal)
                    << where;

                // Without oversampling the band's filter is the pass-through exactly; with it,
                // what the saturation left in the oversampler's filters dies away.
                const auto tolerance = oversampling == 0 ? 0.0f : 1.0e-5f;
                for (int i = Run::bypassOn + fadeLength; i < Run::bypassOff; ++i)
                    ASSERT_NEAR (output[(size_t) i], withoutBands[(size_t) i], tolerance)
                        << where << ", sample " << i;

                // Once what the fade left in the filter has died away.
                const int backOn = Run::bypassOff + fadeLength + Run::settle;
                EXPECT_NEAR (Run::largestStep (output, backOn, Run::length),
                             Run::largestStep (output, Run::settle, Run::bypassOn), 0.02f * normal)
                    << where << ": back on, the band plays as before";
            }
}
