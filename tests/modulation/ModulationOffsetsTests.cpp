/*
 * Checks how the engine turns modulator outputs into per-target offsets and routing flags, how the
 * control-rate clock groups audio blocks into ticks, and how transport information is captured.
 * Each offset is the sum, per exact target name, of every enabled routed modulator's value times
 * its depth. Routing edits show in getOffsets and the flags at once, without waiting for a block.
 * runOneBlock plays one full-scale block at song position 0 followed by one tick, so the LFOs
 * built by addFixedLfo hold a known output.
 */
#include "modulation/ControlRateClock.h"
#include "modulation/ModulationEngine.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Ovlo;

namespace
{
/** An LFO whose value is fixed by its phase offset while the host sits at position 0: a saw at
    shape position x outputs 2x - 1. */
int addFixedLfo (ModulationEngine& engine, float value)
{
    const auto id = engine.addLfo();
    ModulatorConfig config;
    config.waveform = 3;
    config.transportSync = true;
    // For a value of 0.4 the offset is 0.7, and the saw reads 2·0.7 − 1 = 0.4. Transport sync at
    // position 0 holds the phase at 0, so only the offset sets the value.
    config.phaseOffset = (value + 1.0f) / 2.0f;
    engine.setLfoConfig (id, config);
    return id;
}

void runOneBlock (ModulationEngine& engine)
{
    // Full-scale input on both channels lets a fast follower reach an envelope of 1 within one
    // block.
    std::vector<float> loud (256, 1.0f);
    const float* channels[] { loud.data(), loud.data() };
    engine.setTransport (120.0, 0.0, true);
    // No side-chain: a null pointer and zero channels.
    engine.processEnvelopeFollowers (channels, 2, nullptr, 0, 256);
    engine.tick (1.0f / 30.0f);
}
} // namespace

TEST (ModulationOffsets, SumsPerTarget)
{
    struct Case
    {
        const char* name;
        std::function<void (ModulationEngine&)> build;
        ModulationOffsets expected;
        bool morphRouted, anySoundTarget;
    };
    const std::vector<Case> cases {
        { "one LFO of 0.4 on morph 0.5 and gain -1",
          [] (auto& e)
          {
              // 0.4 × 0.5 = 0.2 on morph, and 0.4 × −1 = −0.4 on gain.
              const auto id = addFixedLfo (e, 0.4f);
              e.addTarget (ModulatorKind::lfo, id, "morph", 0.5f);
              e.addTarget (ModulatorKind::lfo, id, "gain", -1.0f);
          },
          { 0.2f, -0.4f, 0.0f, 0.0f },
          true,
          true },
        { "two LFOs of 0.5 and 0.7 on morph at depth 1",
          [] (auto& e)
          {
              // Offsets add without clamping: 0.5 + 0.7 = 1.2.
              e.addTarget (ModulatorKind::lfo, addFixedLfo (e, 0.5f), "morph", 1.0f);
              e.addTarget (ModulatorKind::lfo, addFixedLfo (e, 0.7f), "morph", 1.0f);
          },
          { 1.2f, 0.0f, 0.0f, 0.0f },
          true,
          true },
        { "\"Morph\" and \"morph \" move nothing",
          [] (auto& e)
          {
              const auto id = addFixedLfo (e, 0.5f);
              // Names match exactly, so neither the capital letter nor the trailing space reaches
              // morph, and neither name counts as a sound target.
              e.addTarget (ModulatorKind::lfo, id, "Morph", 1.0f);
              e.addTarget (ModulatorKind::lfo, id, "morph ", 1.0f);
          },
          {},
          false,
          false },
        { "a disabled LFO counts for nothing",
          [] (auto& e)
          {
              const auto id = addFixedLfo (e, 0.5f);
              e.addTarget (ModulatorKind::lfo, id, "morph", 1.0f);
              // Disabling after routing keeps the LFO out of the offsets and out of both flags.
              ModulatorConfig off;
              off.enabled = false;
              e.setLfoConfig (id, off);
          },
          {},
          false,
          false },
        { "follower, step sequencer and MSEG on q, drive and gain",
          [] (auto& e)
          {
              const auto follower = e.addEnvelopeFollower();
              EnvelopeFollowerConfig fast;
              // A 0.1 ms attack on the full-scale block brings the envelope to 1, so q gets 1 ×
              // 0.5.
              fast.attackMs = 0.1f;
              e.setEnvelopeFollowerConfig (follower, fast);
              e.addTarget (ModulatorKind::envelopeFollower, follower, "q", 0.5f);
              const auto sequencer = e.addStepSequencer();
              StepSequencerConfig noGlide;
              noGlide.glide = 0.0f;
              e.setStepSequencerConfig (sequencer, noGlide);
              // Step 0 at 0.25 with no glide gives 0.25 × 2 = 0.5 on drive.
              e.setStepValue (sequencer, 0, 0.25f);
              e.addTarget (ModulatorKind::stepSequencer, sequencer, "drive", 2.0f);
              const auto mseg = e.addMSEG();
              // The first point's 0.75 times depth −1 gives −0.75 on gain. Nothing routes morph,
              // so morphRouted is false while anySoundTarget is true.
              e.setMSEGPoints (mseg, { { 0.0f, 0.75f, 4, 0.0f }, { 1.0f, 0.0f } });
              e.addTarget (ModulatorKind::mseg, mseg, "gain", -1.0f);
          },
          { 0.0f, -0.75f, 0.5f, 0.5f },
          false,
          true },
        { "a disabled step sequencer adds 0",
          [] (auto& e)
          {
              const auto sequencer = e.addStepSequencer();
              // Routed before it is disabled; once disabled, the sequencer adds nothing and no
              // longer counts for hasSoundTargets.
              e.addTarget (ModulatorKind::stepSequencer, sequencer, "drive", 1.0f);
              StepSequencerConfig off;
              off.enabled = false;
              e.setStepSequencerConfig (sequencer, off);
          },
          {},
          false,
          false },
    };
    for (const auto& test : cases)
    {
        // A fresh engine per case, prepared at 48 kHz with 256-sample blocks to match runOneBlock.
        ModulationEngine engine;
        engine.prepare (48000.0, 256);
        test.build (engine);
        runOneBlock (engine);
        const auto offsets = engine.getOffsets();
        EXPECT_NEAR (offsets.morph, test.expected.morph, 1.0e-5f) << test.name;
        EXPECT_NEAR (offsets.gain, test.expected.gain, 1.0e-5f) << test.name;
        EXPECT_NEAR (offsets.q, test.expected.q, 1.0e-5f) << test.name;
        EXPECT_NEAR (offsets.drive, test.expected.drive, 1.0e-5f) << test.name;
        EXPECT_EQ (engine.hasModulatorsFor ("morph"), test.morphRouted) << test.name;
        EXPECT_EQ (engine.hasSoundTargets(), test.anySoundTarget) << test.name;
    }
}

TEST (ModulationOffsets, RoutingChangesShowAtOnce)
{
    ModulationEngine engine;
    // This engine is never prepared, yet routing queries and offsets still work.
    const auto id = addFixedLfo (engine, 0.5f);
    // hasModulatorsFor answers for any name, matched exactly. Once gain is removed below,
    // hasSoundTargets turns false, which shows "Morph" is not a sound target.
    engine.addTarget (ModulatorKind::lfo, id, "Morph", 1.0f);
    EXPECT_TRUE (engine.hasModulatorsFor ("Morph"));
    EXPECT_FALSE (engine.hasModulatorsFor ("morph"));

    engine.addTarget (ModulatorKind::lfo, id, "gain", 1.0f);
    runOneBlock (engine);
    ASSERT_NEAR (engine.getOffsets().gain, 0.5f, 1.0e-5f);

    // 0.5 × −2 = −1, without running another block.
    engine.setTargetDepth (ModulatorKind::lfo, id, "gain", -2.0f);
    EXPECT_NEAR (engine.getOffsets().gain, -1.0f, 1.0e-5f)
        << "re-weighting recomputes before any block";

    engine.removeTarget (ModulatorKind::lfo, id, "gain");
    EXPECT_EQ (engine.getOffsets().gain, 0.0f)
        << "removing the last routing drops the offset at once";
    EXPECT_FALSE (engine.hasSoundTargets());

    engine.addTarget (ModulatorKind::lfo, id, "drive", 1.0f);
    // Removing the modulator drops its drive routing and offset at once.
    engine.removeModulator (ModulatorKind::lfo, id);
    EXPECT_EQ (engine.getOffsets().drive, 0.0f);
    EXPECT_FALSE (engine.hasModulatorsFor ("drive"));
}

TEST (ModulationOffsets, TickClock)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        std::vector<bool> ticks;
        float dt;
    };
    // At 44.1 kHz, 512-sample blocks tick on every third block: 1024 samples (23 ms) are too few
    // and 1536 (34.8 ms) are enough. The dt then reports all 1536 samples since the last tick. At
    // 48 kHz, 1600 samples are exactly 1/30 s and tick, while 1599 single samples never do, which
    // pins the threshold at 1/30 s. A 2048-sample block ticks every time with its own length.
    const Case cases[] {
        { 44100.0, 512, { false, false, true, false, false, true }, 3 * 512 / 44100.0f },
        { 44100.0, 2048, { true, true, true }, 2048 / 44100.0f },
        { 48000.0, 1600, { true, true }, 1600 / 48000.0f },
        { 48000.0, 1, std::vector<bool> (1599, false), 0.0f },
    };
    for (const auto& test : cases)
    {
        ControlRateClock clock;
        for (size_t block = 0; block < test.ticks.size(); ++block)
        {
            // Returns the elapsed seconds when a tick is due and no value otherwise.
            const auto dt = clock.advance (test.blockSize, test.sampleRate);
            ASSERT_EQ (dt.has_value(), test.ticks[block])
                << test.blockSize << " samples, block " << block;
            if (dt)
            {
                EXPECT_NEAR (*dt, test.dt, 1.0e-6f);
            }
        }
    }
}

TEST (ModulationOffsets, TransportCapture)
{
    ModulationEngine engine;
    // Before any capture the tempo is 120 bpm and the position is −1, the value the modulators
    // read as no position.
    EXPECT_EQ (engine.getBpm(), 120.0);
    EXPECT_EQ (engine.getPpqPosition(), -1.0);

    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (90.0);
    position.setPpqPosition (4.5);
    position.setIsPlaying (true);
    engine.captureTransport (position);
    EXPECT_EQ (engine.getBpm(), 90.0);
    EXPECT_EQ (engine.getPpqPosition(), 4.5);
    EXPECT_TRUE (engine.getIsPlaying());

    // An empty position clears the song position and the playing flag but keeps the last tempo.
    engine.captureTransport ({});
    EXPECT_EQ (engine.getBpm(), 90.0) << "a position without tempo keeps the last one";
    EXPECT_EQ (engine.getPpqPosition(), -1.0);
    EXPECT_FALSE (engine.getIsPlaying());

    // setTransport follows the same rules: tempo 0 keeps 90 bpm, and a NaN position becomes −1.
    engine.setTransport (0.0, std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ (engine.getBpm(), 90.0) << "a tempo of 0 is no tempo";
    EXPECT_EQ (engine.getPpqPosition(), -1.0);
}
