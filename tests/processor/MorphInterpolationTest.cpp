/*
 * Tests morph interpolation across a preset's states. morphPosition maps the 0–127 morph value
 * onto a pair of neighbouring states and a fraction. interpolatePoint glides frequency
 * geometrically and the other values linearly, and applies gain and Q scalers and scale snapping.
 * Point type and enable flag stay fixed across states. The MorphUpdate fixture adds presets to the
 * library, loads them, and checks what the processor publishes and what the EQ bands receive.
 * Preset selection tests cover the default preset on first prepare, restored presets and lookup by
 * name.
 */
#include "processor/MorphInterpolation.h"
#include "support/PresetLibraryAccess.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorTestAccess.h"

using namespace Ovlo;

namespace
{
// The arguments fill the point's fields in order. The fifth field acts as a saturation type, as
// satTypeFrom and satTypeTo show below.
EQPoint point (float freq, float q = 1.0f, float gain = 0.0f, float drive = 0.0f, int type = 0)
{
    return { freq, q, gain, drive, type };
}

/** A usable preset whose states hold the given points. */
Preset presetOf (const juce::String& name, std::vector<std::vector<EQPoint>> states)
{
    Preset preset;
    preset.name = name;
    // numPoints comes from the first state alone. States of other sizes are kept as given, which
    // is how the broken preset below is built.
    preset.numPoints = (int) states.front().size();
    for (const auto& state : states)
        preset.states.add (juce::Array<EQPoint> (state.data(), (int) state.size()));
    return preset;
}
} // namespace

TEST (MorphInterpolation, PositionAmongStates)
{
    const struct
    {
        float morph;
        int states, lower, upper;
        float fraction;
    } cases[] = {
        { 64.0f, 3, 1, 2, 64.0f / 127.0f * 2.0f - 1.0f },
        { 0.0f, 5, 0, 1, 0.0f },
        { 127.0f, 5, 4, 4, 0.0f },
        { 127.0f, 2, 1, 1, 0.0f },
        { 63.5f, 2, 0, 1, 0.5f },
        { -10.0f, 4, 0, 1, 0.0f },
        { 200.0f, 4, 3, 3, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto position = morphPosition (c.morph, c.states);
        EXPECT_EQ (position.lower, c.lower) << "morph " << c.morph << ", " << c.states << " states";
        EXPECT_EQ (position.upper, c.upper) << "morph " << c.morph << ", " << c.states << " states";
        EXPECT_NEAR (position.fraction, c.fraction, 1.0e-5f) << "morph " << c.morph;
    }
}

// A point's filter type and switch belong to the point, not to a state: every position between
// any two states plays them, and the values glide within the type.
TEST (MorphInterpolation, TypeAndSwitchHoldAcrossStates)
{
    auto preset = presetOf ("typed", { { point (100.0f, 0.7f, 6.0f), point (5000.0f) },
                                       { point (400.0f, 2.0f, -6.0f), point (8000.0f) },
                                       { point (50.0f), point (2000.0f) } });
    // Only the first point has a listed type, so the second one falls back to the default.
    preset.pointTypes = { dsp::FilterType::lowShelf };
    preset.pointEnabled = { true, false };

    for (const float morph : { 0.0f, 20.0f, 63.5f, 100.0f, 127.0f })
    {
        const auto position = morphPosition (morph, preset.states.size());
        const auto shelf = interpolatePoint (preset, 0, position, 0, 0, {});
        const auto second = interpolatePoint (preset, 1, position, 0, 0, {});
        EXPECT_EQ (shelf.filterType, dsp::FilterType::lowShelf) << "morph " << morph;
        EXPECT_TRUE (shelf.enabled) << "morph " << morph;
        EXPECT_EQ (second.filterType, dsp::FilterType::bell) << "beyond the list: a bell";
        EXPECT_FALSE (second.enabled) << "morph " << morph;
    }

    // The geometric middle of 100 Hz and 400 Hz is √(100 × 400) = 200 Hz. Gain goes linearly from
    // 6 to -6 and lands at 0.
    const auto halfway = interpolatePoint (preset, 0, { 0, 1, 0.5f }, 0, 0, {});
    EXPECT_NEAR (halfway.freq, 200.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (halfway.gain, 0.0f);
}

TEST (MorphInterpolation, FrequenciesGlideGeometricallyAndTheRestLinearly)
{
    const auto preset = presetOf ("two", { { point (100.0f, 1.0f, -6.0f, 0.0f, 1) },
                                           { point (400.0f, 3.0f, 6.0f, 2.0f, 4) } });
    const MorphPosition halfway { 0, 1, 0.5f };
    const auto band = interpolatePoint (preset, 0, halfway, 0, 0, {});
    // Q goes from 1 to 3 and lands at 2. Drive goes from 0 to 2 and lands at 1. The saturation
    // types are not mixed but reported as a from/to pair, blended by the fraction.
    EXPECT_NEAR (band.freq, 200.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (band.q, 2.0f);
    EXPECT_FLOAT_EQ (band.gain, 0.0f);
    EXPECT_FLOAT_EQ (band.drive, 1.0f);
    EXPECT_EQ (band.satTypeFrom, 1);
    EXPECT_EQ (band.satTypeTo, 4);
    EXPECT_FLOAT_EQ (band.blend, 0.5f);

    const auto zeroFrequency = presetOf ("zero", { { point (0.0f) }, { point (400.0f) } });
    // A geometric mean with 0 would be 0, so the linear midpoint (0 + 400) / 2 = 200 is expected
    // instead.
    EXPECT_FLOAT_EQ (interpolatePoint (zeroFrequency, 0, halfway, 0, 0, {}).freq, 200.0f)
        << "with a frequency of 0 the glide is linear";
    const auto bothZero = presetOf ("zeros", { { point (0.0f) }, { point (0.0f) } });
    // Snapping is requested by the 1 argument, yet 0 Hz stays at 0.
    EXPECT_FLOAT_EQ (interpolatePoint (bothZero, 0, halfway, 0, 1, {}).freq, 0.0f)
        << "a frequency of 0 is never snapped";

    // The first scaler multiplies gain and the second multiplies Q. Halfway, Q 2 × 8 = 16 and gain
    // 0 × 2 = 0. At the start, gain -6 × 2 = -12 and Q 1 × 0.125 = 0.125.
    const auto scaled = interpolatePoint (preset, 0, halfway, 0, 0, { 2.0f, 8.0f });
    EXPECT_FLOAT_EQ (scaled.q, 16.0f);
    EXPECT_FLOAT_EQ (scaled.gain, 0.0f);
    const auto atStart = interpolatePoint (preset, 0, { 0, 1, 0.0f }, 0, 0, { 2.0f, 0.125f });
    EXPECT_FLOAT_EQ (atStart.gain, -12.0f);
    EXPECT_FLOAT_EQ (atStart.q, 0.125f);
}

TEST (MorphInterpolation, ScaleSnapping)
{
    const struct
    {
        float freq;
        int key, type;
        float expected;
    } cases[] = {
        { 450.0f, 0, 1, 440.0f },     // C major: note 69.39 -> A
        { 455.0f, 0, 1, 440.0f },     // 69.58 -> A
        { 480.0f, 0, 1, 493.883f },   // 70.51 -> B (A# is not in the scale)
        { 466.16f, 0, 1, 440.0f },    // exactly A#: the tie keeps the lower note
        { 466.16f, 0, 2, 466.164f },  // C minor holds A# (B flat)
        { 100.0f, 9, 5, 97.999f },    // A minor pentatonic: G2
        { 1000.0f, 0, 6, 1046.502f }, // C blues: C6 is nearest
        { 30.0f, 0, 4, 32.703f },     // C major pentatonic, low end: C1 is nearer than A0
        { 440.0f, 0, 0, 440.0f },     // "Off"
    };
    // The tolerance of 0.01 Hz covers the rounding of the expected note frequencies.
    for (const auto& c : cases)
        EXPECT_NEAR (snapToScale (c.freq, c.key, c.type), c.expected, 0.01f)
            << c.freq << " Hz, key " << c.key << ", scale " << c.type;
}

TEST (MorphInterpolation, ScaleRowsEndWithMinusOne)
{
    // Each row starts at 0 and is ended by -1 at the index given by its length, so readers can
    // stop there without a separate count.
    const int lengths[] = { 7, 7, 7, 5, 5, 6 };
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_EQ (kScaleIntervals[row][lengths[row]], -1) << "row " << row;
        EXPECT_EQ (kScaleIntervals[row][0], 0) << "row " << row;
    }
}

//==============================================================================
class MorphUpdate : public testing::Test
{
protected:
    void SetUp() override
    {
        // The processor is created as a member initializer before SetUp runs. SetUp prepares it at
        // 48 kHz with 256-sample blocks and clears the logs.
        processor->prepareToPlay (48000.0, 256);
        processor->getAndClearLogs();
    }

    void addAndLoad (Preset preset)
    {
        // The name is copied before the preset is moved into the library, because the move leaves
        // preset unusable.
        const auto name = preset.name;
        PresetLibraryAccess::presetsOf (processor->getPresetManager()).add (std::move (preset));
        processor->loadPresetByName (name);
    }

    juce::Array<EQPoint> published()
    {
        juce::Array<EQPoint> points;
        // EXPECT_TRUE only records a failure, so the points are still returned for further checks.
        EXPECT_TRUE (processor->takeInterpolatedStateIfChanged (points));
        return points;
    }

    std::unique_ptr<OvloAudioProcessorWrapper> processor = test::makeProcessor();
};

TEST_F (MorphUpdate, ThreeStatesAtMorph64PlayStatesOneAndTwo)
{
    addAndLoad (presetOf ("three", { { point (100.0f, 1.0f, 0.0f) },
                                     { point (1000.0f, 1.0f, 3.0f) },
                                     { point (2000.0f, 1.0f, 9.0f) } }));
    // With 3 states, morph 64 gives lower 1, upper 2 and t ≈ 0.0079. The geometric glide from 1000
    // Hz to 2000 Hz gives 1000 × 2^t, and the gain goes linearly from 3 to 9, giving 3 + 6t.
    test::setParameter (*processor, ID::morph, 64.0f);
    const auto points = published();
    ASSERT_EQ (points.size(), 1);
    const auto t = 64.0f / 127.0f * 2.0f - 1.0f;
    EXPECT_NEAR (points[0].freq, 1000.0f * std::pow (2.0f, t), 0.01f);
    EXPECT_NEAR (points[0].gain, 3.0f + 6.0f * t, 1.0e-4f);
    // The EQ's band target must agree with the published point.
    EXPECT_NEAR (ProcessorTestAccess::eq (*processor).getBandTargets (0).gain, 3.0f + 6.0f * t,
                 1.0e-4f);
}

TEST_F (MorphUpdate, MorphEndsPlayTheFirstAndLastStatesExactly)
{
    const std::vector<std::vector<EQPoint>> states { { point (120.0f, 0.7f, -3.0f, 0.5f, 2) },
                                                     { point (900.0f, 2.0f, 5.0f, 0.0f, 0) },
                                                     { point (5000.0f, 4.0f, 12.0f, 1.5f, 4) } };
    addAndLoad (presetOf ("ends", states));
    for (const auto& [morph, state] : { std::pair { 0.0f, 0 }, std::pair { 127.0f, 2 } })
    {
        test::setParameter (*processor, ID::morph, morph);
        const auto points = published();
        ASSERT_EQ (points.size(), 1);
        // The comparison covers every field of the point, so the ends must reproduce the stored
        // state exactly.
        EXPECT_EQ (points[0], states[(size_t) state][0]) << "morph " << morph;
    }
}

TEST_F (MorphUpdate, ScalersScaleGainAndQ)
{
    addAndLoad (
        presetOf ("scaled", { { point (1000.0f, 2.0f, 6.0f) }, { point (1000.0f, 2.0f, 6.0f) } }));
    const struct
    {
        const juce::ParameterID& id;
        float value, expectedQ, expectedGain;
    } cases[] = {
        { ID::qScale, 1.0f, 4.0f, 6.0f },
        { ID::qScale, -3.0f, 0.25f, 6.0f },
        { ID::gainScale, 0.0f, 0.25f, 0.0f },
        { ID::gainScale, 2.0f, 0.25f, 12.0f },
    };
    for (const auto& c : cases)
    {
        test::setParameter (*processor, c.id, c.value);
        const auto points = published();
        ASSERT_EQ (points.size(), 1);
        EXPECT_FLOAT_EQ (points[0].q, c.expectedQ) << c.id.getParamID() << " " << c.value;
        EXPECT_FLOAT_EQ (points[0].gain, c.expectedGain) << c.id.getParamID() << " " << c.value;
    }
}

TEST_F (MorphUpdate, ThirtyPointsPlayTwentyFourBandsAndPublishAll)
{
    std::vector<EQPoint> state;
    for (int i = 0; i < 30; ++i)
        state.push_back (point (100.0f + 100.0f * (float) i, 1.0f, 1.0f));
    addAndLoad (presetOf ("thirty", { state, state }));
    // All 30 points are published, while the EQ plays only 24 bands.
    EXPECT_EQ (published().size(), 30);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 24);
}

TEST_F (MorphUpdate, AnUnusablePresetLeavesTheEqAlone)
{
    const auto bandsBefore = ProcessorTestAccess::eq (*processor).getNumBands();
    // SetUp's prepare loaded the default preset. This call drains that update so the check below
    // sees only the broken preset.
    published(); // the default preset's points
    // numPoints is 2, taken from the first state, but the second state holds only one point.
    Preset broken = presetOf ("broken", { { point (100.0f), point (200.0f) }, { point (300.0f) } });
    addAndLoad (broken);
    EXPECT_EQ (processor->getCurrentPresetName(), "broken");
    EXPECT_NE (processor->getCurrentPreset(), nullptr);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), bandsBefore);
    juce::Array<EQPoint> points;
    // The preset stays selected by name, but the EQ keeps its bands and nothing new is published.
    EXPECT_FALSE (processor->takeInterpolatedStateIfChanged (points));
}

// A preset document may hold any finite number: what reaches the EQ stays within what it plays,
// and the output stays finite.
TEST_F (MorphUpdate, PointsFarOutsideTheirRangesPlayAtTheLimits)
{
    const auto document = parsePresetDocument (R"({"preset": {"name": "far", "numPoints": 2,
        "states": [[{"freq": 3e38, "q": 3e38, "gain": 3e8, "drive": 3e38, "satType": "tube"},
                    {"freq": -5, "q": -3e38, "gain": -3e8, "drive": -3e38}],
                   [{"freq": 3e38, "q": 3e38, "gain": 3e8, "drive": 3e38, "satType": "tube"},
                    {"freq": -5, "q": -3e38, "gain": -3e8, "drive": -3e38}]]}})");
    ASSERT_TRUE (document.has_value());
    // All three scalers are at 3 and a scale is selected, pushing the extreme values further
    // before they reach the EQ.
    test::setParameter (*processor, ID::gainScale, 3.0f);
    test::setParameter (*processor, ID::qScale, 3.0f);
    test::setParameter (*processor, ID::driveScale, 3.0f);
    test::setParameter (*processor, ID::scaleType, 1.0f);
    addAndLoad (*document);

    const struct
    {
        int band;
        BandValues expected;
    } cases[] = {
        { 0, { 100000.0f * std::pow (2.0f, 3.0f / 12.0f), 8000.0f, 3000.0f, 100.0f } },
        { 1, { 1.0f, 0.0f, -3000.0f, -100.0f } },
    };
    for (const auto& c : cases)
    {
        const auto targets = ProcessorTestAccess::eq (*processor).getBandTargets (c.band);
        EXPECT_TRUE (std::isfinite (targets.freq) && targets.freq <= 200000.0f) << targets.freq;
        // Q, gain and drive must land on fixed limits at both the positive and the negative
        // extremes.
        EXPECT_FLOAT_EQ (targets.q, c.expected.q) << "band " << c.band;
        EXPECT_FLOAT_EQ (targets.gain, c.expected.gain) << "band " << c.band;
        EXPECT_FLOAT_EQ (targets.drive, c.expected.drive) << "band " << c.band;
    }

    // Renders 8192 samples of noise through the limited bands; every output sample must be finite.
    const auto output = test::render (*processor, test::makeNoise (2, 8192, 0.5f), 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "sample " << i;
}

TEST (PresetSelection, FreshInstanceLoadsTheDefaultPresetOnFirstPrepare)
{
    const auto processor = test::makeProcessor();
    // No preset is selected until the first prepareToPlay.
    EXPECT_EQ (processor->getCurrentPreset(), nullptr);
    processor->getAndClearLogs();
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getCurrentPresetName(), kDefaultPresetName);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 4);
    EXPECT_TRUE (
        processor->getAndClearLogs().contains ("Loaded default preset: Basic 4-Band Morph"));
    EXPECT_FALSE (processor->isPresetChangePending()) << "the default preset is not a page event";
}

TEST (PresetSelection, ARestoredStateWithoutAPresetKeepsTheEqNeutral)
{
    const auto processor = test::makeProcessor();
    // Restoring an empty blob means no preset, so the later prepare does not load the default and
    // the EQ stays at zero bands.
    processor->setStateInformation (nullptr, 0);
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getCurrentPreset(), nullptr);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 0);
}

TEST (PresetSelection, ARestoredPresetIsAppliedAtOnce)
{
    const auto source = test::makeProcessor();
    source->loadPresetByName ("Tilt EQ");
    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    const auto processor = test::makeProcessor();
    processor->getAndClearLogs();
    // The restore applies the preset without a prepareToPlay: 10 points become 10 bands at once.
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_NE (processor->getCurrentPreset(), nullptr);
    EXPECT_EQ (processor->getCurrentPreset()->numPoints, 10);
    EXPECT_EQ (ProcessorTestAccess::eq (*processor).getNumBands(), 10);
    EXPECT_TRUE (processor->getAndClearLogs().contains ("Restored preset: Tilt EQ"));
}

TEST (PresetSelection, SelectingByNameUsesTheFirstMatchAndKeepsAnUnknownName)
{
    const auto processor = test::makeProcessor();
    processor->loadPresetByName ("Filter Sweep");
    ASSERT_NE (processor->getCurrentPreset(), nullptr);
    // Two presets share this name, and the one with 8 points is found first.
    EXPECT_EQ (processor->getCurrentPreset()->numPoints, 8) << "the Creative entry comes first";

    // Lookup is case-sensitive. An unknown name is kept as the current name, with no preset behind
    // it.
    processor->loadPresetByName ("filter sweep");
    EXPECT_EQ (processor->getCurrentPresetName(), "filter sweep");
    EXPECT_EQ (processor->getCurrentPreset(), nullptr);
}
