/*
 * Checks how the engine writes its modulators to a JSON var and reads them back, and how
 * ModulationState::parse bounds the text it accepts. toVar writes four arrays in a fixed order,
 * one object per modulator with its keys in a fixed order. fromVar replaces everything; it
 * tolerates wrong types, absent keys and damaged numbers and sets the next id above every restored
 * one. getModulatorList is the page's view of the same data, with a type and a bipolar flag added.
 * The running records clamp values that the stored configuration keeps as given.
 */
#include "modulation/ModulationEngine.h"
#include "modulation/ModulationState.h"

#include <gtest/gtest.h>

using namespace Ovlo;

namespace
{
// juce::JSON::parse returns a void var on a parse error, which fromVar treats as an empty state.
juce::var json (const char* text) { return juce::JSON::parse (juce::String (text)); }

// Writes on one line with ", " and ": " separators, the form every expected string below uses.
juce::String text (const juce::var& value) { return juce::JSON::toString (value, true); }

juce::var listEntry (const ModulationEngine& engine, int index)
{
    return engine.getModulatorList()[index];
}

/** Runs a few blocks and ticks so the running records show what they play. */
void play (ModulationEngine& engine, float dt = 1.0f / 30.0f)
{
    // Silence on one channel with no side-chain, then a single tick of dt, so the followers stay
    // at rest while the timed modulators advance.
    std::vector<float> silence (64, 0.0f);
    const float* channels[] { silence.data() };
    engine.processEnvelopeFollowers (channels, 1, nullptr, 0, 64);
    engine.tick (dt);
}
} // namespace

TEST (ModulationState, EmptyEngineWritesFourEmptyArraysInOrder)
{
    ModulationEngine engine;
    EXPECT_EQ (text (engine.toVar()),
               R"({"lfos": [], "envelopeFollowers": [], "stepSequencers": [], "msegs": []})");

    // Round-tripping the empty state leaves no modulators, and ids start again at 1.
    engine.fromVar (engine.toVar());
    EXPECT_EQ (engine.getModulatorList().size(), 0);
    EXPECT_EQ (engine.addMSEG(), 1);
}

TEST (ModulationState, WritesEveryKindWithItsKeysInOrder)
{
    ModulationEngine engine;
    // Ids are shared across kinds and handed out in creation order: LFO 1, follower 2, sequencer
    // 3, MSEG 4.
    engine.addTarget (ModulatorKind::lfo, engine.addLfo(), "morph", 0.5f);
    engine.addEnvelopeFollower();
    const auto sequencer = engine.addStepSequencer();
    StepSequencerConfig two;
    two.stepCount = 2;
    engine.setStepSequencerConfig (sequencer, two);
    engine.addMSEG();

    // The expected text shows the defaults. An LFO runs at 1 Hz synced to the transport, and a
    // follower uses 10 ms attack and 100 ms release. A sequencer writes only as many step values
    // as its step count, here two of 0.5, and a new MSEG holds the ramp from (0, 0) to (1, 1).
    // Floats such as 0.2f are written widened to double.
    EXPECT_EQ (
        text (engine.toVar()),
        R"({"lfos": [{"id": 1, "rate": 1.0, "rateMode": 0, "syncedNoteValue": 3, "barCount": 1, )"
        R"("transportSync": true, "phaseOffset": 0.0, "waveform": 0, "enabled": true, )"
        R"("targets": [{"targetId": "morph", "depth": 0.5}]}], )"
        R"("envelopeFollowers": [{"id": 2, "attackMs": 10.0, "releaseMs": 100.0, "sensitivity": 1.0, )"
        R"("detectionMode": 0, "enabled": true, "audioSource": 0, "filterEnabled": false, "filterType": 0, )"
        R"("filterFrequency": 100.0, "targets": []}], )"
        R"("stepSequencers": [{"id": 3, "stepCount": 2, "glide": 0.2000000029802322, "syncedNoteValue": 1, )"
        R"("transportSync": false, "enabled": true, "stepValues": [0.5, 0.5], "targets": []}], )"
        R"("msegs": [{"id": 4, "durationMs": 1000.0, "syncedNoteValue": 5, "tempoSync": false, )"
        R"("transportSync": false, "loopMode": 1, "enabled": true, "points": [{"time": 0.0, "value": 0.0, )"
        R"("curveType": 0, "curveTension": 0.0}, {"time": 1.0, "value": 1.0, "curveType": 0, "curveTension": 0.0}], )"
        R"("targets": []}]})");
}

TEST (ModulationState, RoundTripKeepsEverySavedField)
{
    ModulationEngine engine;
    const auto lfo = engine.addLfo();
    ModulatorConfig lfoConfig;
    lfoConfig.rate = 50.0f;
    lfoConfig.rateMode = 2;
    lfoConfig.syncedNoteValue = 6;
    lfoConfig.barCount = 4;
    lfoConfig.transportSync = false;
    lfoConfig.phaseOffset = 0.25f;
    // Unusual values such as waveform 7 and a disabled LFO are saved as given.
    lfoConfig.waveform = 7;
    lfoConfig.enabled = false;
    engine.setLfoConfig (lfo, lfoConfig);
    engine.addTarget (ModulatorKind::lfo, lfo, "gain", -0.25f);
    // A target name that is not a sound target is saved like any other.
    engine.addTarget (ModulatorKind::lfo, lfo, "custom", 3.0f);
    const auto follower = engine.addEnvelopeFollower();
    engine.setEnvelopeFollowerConfig (
        follower, { 0, 5.0f, 700.0f, 1.5f, 1, 1, true, 1, 30000.0f, false, {} });
    const auto mseg = engine.addMSEG();
    // Points out of time order are kept in the order given.
    engine.setMSEGPoints (mseg,
                          { { 0.8f, 1.0f, 2, 0.5f }, { 0.2f, 0.5f }, { 0.5f, 0.0f, 3, -0.5f } });
    const auto saved = text (engine.toVar());
    EXPECT_TRUE (saved.contains (R"("barCount": 4)") && saved.contains (R"("phaseOffset": 0.25)"));

    ModulationEngine restored;
    restored.fromVar (juce::JSON::parse (saved));
    // Restoring and writing again reproduces the saved text character for character.
    EXPECT_EQ (text (restored.toVar()), saved);
}

TEST (ModulationState, ReadingRules)
{
    struct Case
    {
        const char* name;
        const char* state;
        const char* expectedList; ///< the page's list after the restore
    };
    // Absent keys do not take a new modulator's defaults: an LFO with only an id reads rate 0,
    // transportSync false and enabled false, and a sequencer's glide and note value read 0. The
    // LFO's note value 3 and bar count 1 and the follower's filter frequency 100 do match the
    // written defaults. A bare array is read as the LFO list. A single top-level targetId and
    // depth become one target only when no targets array is present; an empty array wins. List
    // entries carry type 0 to 3 in kind order, with bipolar true only for LFOs.
    const Case cases[] {
        { "a bare array restores LFOs only",
          R"([{"id": 4, "rate": 2, "waveform": 1, "enabled": true}, {"id": 5}])",
          R"([{"id": 4, "type": 0, "bipolar": true, "rate": 2.0, "rateMode": 0, "syncedNoteValue": 3, "barCount": 1, )"
          R"("transportSync": false, "phaseOffset": 0.0, "waveform": 1, "enabled": true, "targets": []}, )"
          R"({"id": 5, "type": 0, "bipolar": true, "rate": 0.0, "rateMode": 0, "syncedNoteValue": 3, "barCount": 1, )"
          R"("transportSync": false, "phaseOffset": 0.0, "waveform": 0, "enabled": false, "targets": []}])" },
        { "defaults of absent follower keys",
          R"({"envelopeFollowers": [{"id": 1, "attackMs": 3, "enabled": true}]})",
          R"([{"id": 1, "type": 1, "bipolar": false, "attackMs": 3.0, "releaseMs": 0.0, "sensitivity": 0.0, )"
          R"("detectionMode": 0, "enabled": true, "audioSource": 0, "filterEnabled": false, "filterType": 0, )"
          R"("filterFrequency": 100.0, "targets": []}])" },
        { "the older single target, and an empty targets array",
          R"({"lfos": [{"id": 1, "targetId": "morph", "depth": 0.3}, {"id": 2, "targetId": "morph", "depth": 0.3, "targets": []}]})",
          R"([{"id": 1, "type": 0, "bipolar": true, "rate": 0.0, "rateMode": 0, "syncedNoteValue": 3, "barCount": 1, )"
          R"("transportSync": false, "phaseOffset": 0.0, "waveform": 0, "enabled": false, "targets": [{"targetId": "morph", )"
          R"("depth": 0.300000011920929}]}, {"id": 2, "type": 0, "bipolar": true, "rate": 0.0, "rateMode": 0, )"
          R"("syncedNoteValue": 3, "barCount": 1, "transportSync": false, "phaseOffset": 0.0, "waveform": 0, "enabled": false, "targets": []}])" },
        { "elements that are not objects are skipped",
          R"({"lfos": [1, "x", null, [], {"id": 9, "enabled": true}], "msegs": {"id": 3}, "stepSequencers": [true]})",
          R"([{"id": 9, "type": 0, "bipolar": true, "rate": 0.0, "rateMode": 0, "syncedNoteValue": 3, "barCount": 1, )"
          R"("transportSync": false, "phaseOffset": 0.0, "waveform": 0, "enabled": true, "targets": []}])" },
        { "a step count of 0 writes no step values",
          R"({"stepSequencers": [{"id": 2, "stepCount": 0, "stepValues": [0.1, 0.2], "enabled": true}]})",
          R"([{"id": 2, "type": 2, "bipolar": false, "stepCount": 0, "glide": 0.0, "syncedNoteValue": 0, )"
          R"("transportSync": false, "enabled": true, "stepValues": [], "targets": []}])" },
        { "an MSEG without points writes none back",
          R"({"msegs": [{"id": 6, "durationMs": 500, "loopMode": 1, "enabled": true}]})",
          R"([{"id": 6, "type": 3, "bipolar": false, "durationMs": 500.0, "syncedNoteValue": 0, "tempoSync": false, )"
          R"("transportSync": false, "loopMode": 1, "enabled": true, "points": [], "targets": []}])" },
        { "an LFO's bar count and phase offset, kept as given",
          R"({"lfos": [{"id": 3, "rate": 1, "rateMode": 2, "barCount": 64, "phaseOffset": 0.75, "enabled": true}]})",
          R"([{"id": 3, "type": 0, "bipolar": true, "rate": 1.0, "rateMode": 2, "syncedNoteValue": 3, "barCount": 64, )"
          R"("transportSync": false, "phaseOffset": 0.75, "waveform": 0, "enabled": true, "targets": []}])" },
        { "not JSON at all", "{\"lfos\": [", "[]" },
        { "a number", "42", "[]" },
    };
    for (const auto& test : cases)
    {
        ModulationEngine engine;
        engine.addLfo(); // replaced by every restore
        engine.fromVar (json (test.state));
        // Elements that are not objects, and a msegs value that is an object rather than an array,
        // are skipped. Text that is not JSON, or a lone number, leaves the list empty. Stored
        // values such as a bar count of 64 and a step count of 0 are kept as given, and a count of
        // 0 writes no step values.
        EXPECT_EQ (text (engine.getModulatorList()), juce::String (test.expectedList)) << test.name;
    }
}

TEST (ModulationState, RunningRecordsClampWhatTheConfigurationKeeps)
{
    ModulationEngine engine;
    // Rate 0, step count 0 and an MSEG without points are stored as given; the checks below show
    // what is played instead.
    engine.fromVar (json (R"({"lfos": [{"id": 1, "rate": 0, "waveform": 3, "enabled": true}],
        "stepSequencers": [{"id": 2, "stepCount": 0, "stepValues": [0.9, 0.2], "enabled": true}],
        "msegs": [{"id": 3, "durationMs": 1000, "loopMode": 1, "enabled": true}]})"));
    play (engine, 10.0f);

    // One 10 s tick at 0.01 Hz gives phase 0.1.
    EXPECT_NEAR (engine.getLfoValue (1).phase, 0.1f, 1.0e-5f) << "rate 0 runs at 0.01 Hz";
    EXPECT_EQ (listEntry (engine, 0)["rate"], juce::var (0.0)) << "while the configuration keeps 0";

    const auto sequencer = engine.getStepSequencerValue (2);
    // Step count 0 plays step 0, the first stored value of 0.9.
    EXPECT_EQ (sequencer.currentStep, 0) << "a step count of 0 plays one step";
    EXPECT_NEAR (sequencer.value, 0.9f, 1.0e-5f);

    // This restore replaces the LFO and the sequencer, leaving only the MSEG. With no points, 0.25
    // s of a 1000 ms duration plays the ramp at 0.25.
    engine.fromVar (
        json (R"({"msegs": [{"id": 3, "durationMs": 1000, "loopMode": 1, "enabled": true}]})"));
    play (engine, 0.25f);
    EXPECT_NEAR (engine.getMSEGValue (3).value, 0.25f, 1.0e-5f) << "no points: the ramp plays";
}

TEST (ModulationState, IdsAfterARestore)
{
    struct Case
    {
        const char* state;
        int nextId;
    };
    // The next id is one above the highest restored id across all kinds: 7 gives 8, and duplicates
    // of 3 give 4. Ids of 0 or below are ignored and leave 1. An id at or beyond the int range
    // yields 2147483647.
    const Case cases[] {
        { R"({"lfos": [{"id": 3}], "msegs": [{"id": 7}]})", 8 },
        { R"({"lfos": [{"id": 3}, {"id": 3}]})", 4 },
        { R"({"lfos": [{"id": -5}, {"id": 0}]})", 1 },
        { R"({"envelopeFollowers": [{"id": 2147483647}]})", 2147483647 },
        { R"({"stepSequencers": [{"id": 1e300}]})", 2147483647 },
        { "null", 1 },
    };
    for (const auto& test : cases)
    {
        ModulationEngine engine;
        engine.fromVar (json (test.state));
        // addStepSequencer reports the next id whichever kinds were restored.
        EXPECT_EQ (engine.addStepSequencer(), test.nextId) << test.state;
    }
}

TEST (ModulationState, StepCountsAbove32WriteThe32StoredValues)
{
    ModulationEngine engine;
    const auto id = engine.addStepSequencer();
    StepSequencerConfig many;
    many.stepCount = 40;
    engine.setStepSequencerConfig (id, many);
    // Indices 0 to 31 are accepted and others rejected. 1.5 is stored as 1, and reading index 32
    // gives 0.5.
    EXPECT_TRUE (engine.setStepValue (id, 31, 1.5f));
    EXPECT_FALSE (engine.setStepValue (id, 32, 0.1f));
    EXPECT_FALSE (engine.setStepValue (id, -1, 0.1f));
    EXPECT_EQ (engine.getStepValue (id, 31), 1.0f);
    EXPECT_EQ (engine.getStepValue (id, 32), 0.5f);

    // The saved step count stays 40 while only the 32 stored values are written, and that shape
    // restores to the same text.
    const auto saved = engine.toVar()["stepSequencers"][0];
    EXPECT_EQ ((int) saved["stepCount"], 40);
    EXPECT_EQ (saved["stepValues"].size(), 32);

    ModulationEngine restored;
    restored.fromVar (engine.toVar());
    EXPECT_EQ (text (restored.toVar()), text (engine.toVar()));
}

TEST (ModulationState, MSEGPointEditsKeepThePagesOrder)
{
    ModulationEngine engine;
    const auto id = engine.addMSEG();
    engine.setMSEGPoints (id, { { 0.8f, 1.0f }, { 0.2f, 0.5f }, { 0.5f, 0.0f } });
    const auto points = [&] { return text (listEntry (engine, 0)["points"]); };
    EXPECT_EQ (
        points(),
        R"([{"time": 0.800000011920929, "value": 1.0, "curveType": 0, "curveTension": 0.0}, )"
        R"({"time": 0.2000000029802322, "value": 0.5, "curveType": 0, "curveTension": 0.0}, )"
        R"({"time": 0.5, "value": 0.0, "curveType": 0, "curveTension": 0.0}])");
    // 0.25 s into the default 1000 ms is halfway through segment 0, from 0.5 at time 0 to 0 at
    // time 0.5, which gives 0.25.
    play (engine, 0.25f);
    EXPECT_NEAR (engine.getMSEGValue (id).value, 0.25f, 1.0e-5f)
        << "plays (0, 0.5), (0.5, 0), (1, 1)";
    EXPECT_EQ (engine.getMSEGValue (id).currentSegment, 0);

    // The update writes time 2 and value 3 into the page's list as given.
    engine.updateMSEGPoint (id, 0, { 2.0f, 3.0f, 1, 0.0f });
    EXPECT_EQ ((double) listEntry (engine, 0)["points"][0]["time"], 2.0)
        << "kept unclamped for the page";

    // After an add the page's list is the played one: four points, the last at time 1.
    engine.addMSEGPoint (id, { 0.25f, 0.1f, 0, 0.0f });
    EXPECT_EQ (listEntry (engine, 0)["points"].size(), 4)
        << "after an add the page sees the played list";
    EXPECT_EQ ((double) listEntry (engine, 0)["points"][3]["time"], 1.0);
}

TEST (ModulationState, ParseBoundsLengthAndNesting)
{
    // parse returns a void var for anything it rejects and the parsed var otherwise.
    EXPECT_TRUE (ModulationState::parse ("{\"lfos\": []}").isObject());
    // 17 nested arrays are rejected, so the depth limit is below 17.
    EXPECT_TRUE (ModulationState::parse (juce::String::repeatedString ("[", 17)
                                         + juce::String::repeatedString ("]", 17))
                     .isVoid());
    EXPECT_TRUE (
        ModulationState::parse ("[\"" + juce::String::repeatedString ("[", 100) + "\"]").isArray())
        << "brackets inside strings do not count";
    // Text longer than maxStateTextLength is rejected even when it is only spaces.
    EXPECT_TRUE (ModulationState::parse (
                     juce::String::repeatedString (" ", ModulationState::maxStateTextLength + 1))
                     .isVoid());
    EXPECT_TRUE (ModulationState::parse ("{oops").isVoid());

    // A double quote inside a single-quoted string must not hide the nesting that follows it.
    const auto deep = juce::String::repeatedString ("[", 200000);
    // 200000 open brackets after a single-quoted string that holds a double quote must still hit
    // the depth limit. The scan must therefore end a string only at its own quote character.
    EXPECT_TRUE (ModulationState::parse ("['\"', " + deep).isVoid());
    EXPECT_TRUE (ModulationState::parse ("['[[[[[[[[[[[[[[[[[[[[', 1]").isArray())
        << "brackets inside single-quoted strings do not count";
}

TEST (ModulationState, DamagedStatesLeaveAWorkingEngine)
{
    // Returns values that are hard to read as numbers: infinities, NaN, magnitudes beyond float
    // and int range, a numeric-looking string, void, or an ordinary number in [−100, 100).
    const auto nastyNumber = [] (juce::Random& random) -> juce::var
    {
        switch (random.nextInt (9))
        {
            case 0:
                return std::numeric_limits<double>::infinity();
            case 1:
                return -std::numeric_limits<double>::infinity();
            case 2:
                return std::numeric_limits<double>::quiet_NaN();
            case 3:
                return 1.0e300;
            case 4:
                return -1.0e300;
            case 5:
                return juce::var ((juce::int64) 1 << 62);
            case 6:
                return "12abc";
            case 7:
                return juce::var();
            default:
                return random.nextDouble() * 200.0 - 100.0;
        }
    };
    // Replaces each property with one of those values, with probability 1/3. Names are gathered
    // first so the property set is not changed while it is iterated. The edits land in the
    // DynamicObject the var refers to, so they show in the state.
    const auto damage = [&] (juce::var object, juce::Random& random)
    {
        if (auto* properties = object.getDynamicObject())
        {
            juce::Array<juce::Identifier> names;
            for (const auto& property : properties->getProperties())
                names.add (property.name);
            for (const auto& name : names)
                if (random.nextInt (3) == 0)
                    properties->setProperty (name, nastyNumber (random));
        }
        return object;
    };

    // One modulator of each kind, with ids 1 to 4, each routed to the four sound targets at depth
    // 1. Its saved text starts every round.
    ModulationEngine template_;
    for (const auto kind : { 0, 1, 2, 3 })
    {
        const auto id = kind == 0   ? template_.addLfo()
                        : kind == 1 ? template_.addEnvelopeFollower()
                        : kind == 2 ? template_.addStepSequencer()
                                    : template_.addMSEG();
        for (const auto* target : { "morph", "gain", "q", "drive" })
            template_.addTarget ((ModulatorKind) kind, id, target, 1.0f);
    }
    const auto saved = text (template_.toVar());

    juce::Random random (9);
    for (int round = 0; round < 300; ++round)
    {
        auto state = juce::JSON::parse (saved);
        // Damages each modulator record, then its points and targets.
        for (const auto* key : { "lfos", "envelopeFollowers", "stepSequencers", "msegs" })
        {
            auto list = state[key];
            for (auto& element : *list.getArray())
            {
                damage (element, random);
                if (auto* points = element["points"].getArray())
                    for (auto& point : *points)
                        damage (point, random);
                if (auto* targets = element["targets"].getArray())
                    for (auto& target : *targets)
                        damage (target, random);
            }
        }

        ModulationEngine engine;
        engine.prepare (44100.0, 128);
        // prepare runs before fromVar. The transport sits at a random position up to 1e9 quarter
        // notes, playing or not.
        engine.fromVar (state);
        engine.setTransport (120.0, random.nextDouble() * 1.0e9, random.nextBool());
        for (int block = 0; block < 4; ++block)
        {
            std::vector<float> noise (128);
            for (auto& sample : noise)
                sample = random.nextFloat() * 2.0f - 1.0f;
            const float* channels[] { noise.data() };
            // The noise is both the main and the side-chain input for four blocks, each followed
            // by a tick.
            engine.processEnvelopeFollowers (channels, 1, channels, 1, 128);
            engine.tick (1.0f / 30.0f);
        }

        const auto offsets = engine.getOffsets();
        for (const auto value : { offsets.morph, offsets.gain, offsets.q, offsets.drive })
            ASSERT_TRUE (std::isfinite (value)) << "round " << round << ": " << text (state);
        // Ids 1 to 4 are read whatever happened to the id keys. Each value must stay finite and
        // within its kind's range.
        const auto lfo = engine.getLfoValue (1);
        ASSERT_TRUE (lfo.value >= -1.0f && lfo.value <= 1.0f && lfo.phase >= 0.0f
                     && lfo.phase <= 1.0f)
            << text (state);
        const auto follower = engine.getEnvelopeFollowerValue (2);
        ASSERT_TRUE (follower.envelope >= 0.0f && follower.envelope <= 1.0f) << text (state);
        const auto sequencer = engine.getStepSequencerValue (3);
        ASSERT_TRUE (sequencer.value >= 0.0f && sequencer.value <= 1.0f
                     && sequencer.currentStep >= 0 && sequencer.currentStep < maxSequencerSteps)
            << text (state);
        const auto mseg = engine.getMSEGValue (4);
        ASSERT_TRUE (mseg.value >= 0.0f && mseg.value <= 1.0f && mseg.phase >= 0.0f
                     && mseg.phase <= 1.0f)
            << text (state);

        // What the engine writes back is valid JSON that restores to the same text.
        const auto written = text (engine.toVar());
        ModulationEngine again;
        again.fromVar (juce::JSON::parse (written));
        ASSERT_EQ (text (again.toVar()), written);
    }
}

TEST (ModulationState, OversizedStatesAreBounded)
{
    juce::Array<juce::var> lfos;
    // 1000 LFOs, all with id 1, are cut to maxModulatorsPerKind.
    for (int i = 0; i < 1000; ++i)
        lfos.add (json (R"({"id": 1, "targets": [{"targetId": "morph", "depth": 1}]})"));
    ModulationEngine engine;
    engine.fromVar (juce::var (lfos));
    EXPECT_EQ (engine.getNumModulators (ModulatorKind::lfo), ModulationState::maxModulatorsPerKind);

    juce::Array<juce::var> points;
    for (int i = 0; i < 5000; ++i)
        points.add (json (R"({"time": 0.5, "value": 0.5})"));
    // 5000 points on one MSEG are cut to MSEG::maxPoints. This restore also replaces the LFOs, so
    // list entry 0 is the MSEG.
    auto* mseg = new juce::DynamicObject();
    mseg->setProperty ("id", 1);
    mseg->setProperty ("points", points);
    auto* state = new juce::DynamicObject();
    state->setProperty ("msegs", juce::Array<juce::var> { juce::var (mseg) });
    engine.fromVar (juce::var (state));
    EXPECT_EQ (listEntry (engine, 0)["points"].size(), (int) MSEG::maxPoints);
}
