/*
 * Checks the LFO and the step sequencer against hand-worked cases. Each case builds a modulator
 * from a default config edited by a lambda, feeds it a list of ticks, then compares the phase,
 * step and output it exposes. A tick carries elapsed seconds, tempo, song position in quarter
 * notes and a playing flag; a position of -1 with playing false stands for a free-running host.
 * Only applyConfig and tick change the state, so each case starts from a fresh object and the tick
 * results build up across its list.
 */
#include "modulation/Lfo.h"
#include "modulation/StepSequencer.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using namespace Ovlo;

namespace
{
TickInputs freeTick (float dt = 1.0f / 30.0f) { return { dt, 120.0, -1.0, false }; }

// A playing tick at song position ppq. The synced cases below take their phase from this position,
// not from the 1/30 s step: ppq 0.125 at 60 bpm reads phase 0.125, not 1/30.
TickInputs playingAt (double ppq, double bpm = 120.0) { return { 1.0f / 30.0f, bpm, ppq, true }; }

// Keeps the config defaults except what edit changes. The cases below rely on those defaults, such
// as a 1 Hz rate and transportSync true.
LFO makeLfo (std::function<void (ModulatorConfig&)> edit)
{
    ModulatorConfig config;
    edit (config);
    LFO lfo;
    lfo.applyConfig (config);
    return lfo;
}

StepSequencer makeSequencer (std::function<void (StepSequencerConfig&)> edit)
{
    StepSequencerConfig config;
    edit (config);
    StepSequencer sequencer;
    sequencer.applyConfig (config);
    return sequencer;
}
} // namespace

TEST (ModulationLfo, WorkedExamples)
{
    struct Case
    {
        const char* name;
        std::function<void (ModulatorConfig&)> configure;
        std::vector<TickInputs> ticks;
        // Expected phase and output after the last tick, each compared within 1e-4.
        float phase, value;
    };
    // Synced phase is the position in seconds times the rate: at 60 bpm, ppq 0.125 is 0.125 s of a
    // 1 Hz cycle. A phase offset moves the shape but not the reported phase, so the 0.25 offset on
    // the sine reads sin(π/2) = 1 at phase 0. A disabled LFO outputs 0 and does not follow ppq 1.5
    // to phase 0.75.
    const std::vector<Case> cases {
        { "1 Hz sine, 10 ticks of 1/30 s", [] (auto& c) { c.transportSync = false; },
          std::vector<TickInputs> (10, freeTick()), 1.0f / 3.0f,
          std::sin (juce::MathConstants<float>::twoPi / 3.0f) },
        { "1 Hz wraps once per second",
          [] (auto& c)
          {
              // At 1 Hz, 33 ticks of 1/30 s make 1.1 cycles, so the phase wraps to 0.1, and
              // waveform 3 maps that to 2·0.1 − 1 = −0.8.
              c.transportSync = false;
              c.waveform = 3;
          },
          std::vector<TickInputs> (33, freeTick()), 0.1f, -0.8f },
        { "transport: 1/4 note at 120 bpm, ppq 1.5",
          [] (auto& c)
          {
              // Rate mode 1 with the default note index 3 is 2 cycles per second at 120 bpm (see
              // SyncedRates). Ppq 1.5 is 0.75 s, so 1.5 cycles leave phase 0.5.
              c.rateMode = 1;
              c.waveform = 2;
          },
          { playingAt (1.5) },
          0.5f,
          -1.0f },
        { "phase offset 0.25 on a sine at phase 0",
          [] (auto& c) { c.phaseOffset = 0.25f; },
          { playingAt (0.0) },
          0.0f,
          1.0f },
        { "waveform 7 outputs 0",
          [] (auto& c)
          {
              // Seven free ticks still move the phase to 7/30, even though this waveform outputs
              // 0.
              c.transportSync = false;
              c.waveform = 7;
          },
          std::vector<TickInputs> (7, freeTick()), 7.0f / 30.0f, 0.0f },
        { "triangle peaks at a quarter cycle",
          [] (auto& c) { c.waveform = 1; },
          { playingAt (0.125, 60.0) },
          0.125f,
          0.5f },
        { "transport without playing runs free",
          [] (auto& c)
          {
              // With playing false, the 1.5 ppq is ignored and the 0.1 s tick runs the 3 Hz rate
              // freely: phase 0.3, value 2·0.3 − 1 = −0.4.
              c.rate = 3.0f;
              c.waveform = 3;
          },
          { { 0.1f, 120.0, 1.5, false } },
          0.3f,
          -0.4f },
        { "disabled: value 0, phase kept",
          [] (auto& c) { c.enabled = false; },
          { playingAt (1.5) },
          0.0f,
          0.0f },
        { "rate 0 runs at 0.01 Hz",
          [] (auto& c)
          {
              // A rate of 0 is played as 0.01 Hz, so one 10 s tick reaches phase 0.1, which
              // waveform 3 turns into −0.8.
              c.rate = 0.0f;
              c.transportSync = false;
              c.waveform = 3;
          },
          { freeTick (10.0f) },
          0.1f,
          -0.8f },
    };
    // A fresh LFO per case keeps the phase of one case out of the next.
    for (const auto& test : cases)
    {
        auto lfo = makeLfo (test.configure);
        for (const auto& tick : test.ticks)
            lfo.tick (tick);
        EXPECT_NEAR (lfo.phase, test.phase, 1.0e-4f) << test.name;
        EXPECT_NEAR (lfo.value, test.value, 1.0e-4f) << test.name;
    }
}

TEST (ModulationLfo, SyncedRates)
{
    const auto rate = [] (int rateMode, int note, int bars, double bpm)
    {
        return makeLfo (
                   [&] (auto& c)
                   {
                       c.rateMode = rateMode;
                       c.syncedNoteValue = note;
                       c.barCount = bars;
                   })
            .cyclesPerSecond ({ 0.03f, bpm, -1.0, false });
    };
    // Note index 3 at 120 bpm is one cycle per beat, 2 Hz. Index 7 is 16 times slower, 0.125 Hz,
    // and larger indices clamp to it.
    EXPECT_DOUBLE_EQ (rate (1, 3, 1, 120.0), 2.0);
    // Rate mode 2 counts bars: two bars at 120 bpm take 4 s, giving 0.25 Hz. A bar count of 0 is
    // read as one 2 s bar, giving 0.5 Hz.
    EXPECT_DOUBLE_EQ (rate (2, 3, 2, 120.0), 0.25);
    EXPECT_DOUBLE_EQ (rate (1, 99, 1, 120.0), 2.0 / 16.0) << "note index clamps to 7";
    EXPECT_DOUBLE_EQ (rate (2, 3, 0, 120.0), 0.5) << "bar count clamps to 1";
    // Mode 5 falls back to the free rate, whose default is 1 Hz.
    EXPECT_DOUBLE_EQ (rate (5, 3, 1, 120.0), 1.0) << "unknown rate mode is free";
}

TEST (ModulationStepSequencer, WorkedExamples)
{
    struct Case
    {
        const char* name;
        std::function<void (StepSequencerConfig&)> configure;
        std::vector<TickInputs> ticks;
        int step;
        float stepPhase, value;
    };
    // Gives step i the value i/32, so the output value shows which step is playing.
    const auto ramp = [] (auto& c)
    {
        for (int i = 0; i < maxSequencerSteps; ++i)
            c.stepValues[(size_t) i] = (float) i / 32.0f;
    };
    const std::vector<Case> cases {
        { "transport: 4 steps of 1/16 at ppq 1.3",
          [&] (auto& c)
          {
              // A 1/16 step is 0.25 ppq, so ppq 1.3 is 5.2 steps: step 5 mod 4 = 1, at phase 0.2,
              // value 1/32.
              ramp (c);
              c.stepCount = 4;
              c.transportSync = true;
              c.glide = 0.0f;
          },
          { playingAt (1.3) },
          1,
          0.2f,
          1.0f / 32.0f },
        { "free: one 1/16 step is 0.125 s at 120 bpm",
          [&] (auto& c)
          {
              // At 120 bpm a 1/16 step lasts 0.125 s. Two 0.1 s ticks make 1.6 steps: step 1 at
              // phase 0.6.
              ramp (c);
              c.glide = 0.0f;
          },
          { freeTick (0.1f), freeTick (0.1f) },
          1,
          0.6f,
          1.0f / 32.0f },
        { "free: a long tick passes several steps, modulo the count",
          [&] (auto& c)
          {
              // 0.55 s is 4.4 steps; 4 mod 3 = 1, at phase 0.4.
              ramp (c);
              c.stepCount = 3;
              c.glide = 0.0f;
          },
          { freeTick (0.55f) },
          1,
          0.4f,
          1.0f / 32.0f },
        { "glide 1 approaches the step exponentially",
          [] (auto& c)
          {
              // Every step is 1 while the output starts from the default 0.5. With glide 1 the
              // expected value closes 1 − exp(−0.8) ≈ 0.55 of the gap, reaching about 0.775. The
              // 0.01 s tick moves the step phase to 0.08.
              c.stepValues.fill (1.0f);
              c.glide = 1.0f;
          },
          { freeTick (0.01f) },
          0,
          0.08f,
          0.5f + 0.5f * (1.0f - std::exp (-3.0f / (30.0f * 0.125f))) },
        { "step count above 32 plays 32 steps",
          [&] (auto& c)
          {
              // Ppq 8.75 is 35 steps of 0.25 ppq. With the count capped at 32, 35 mod 32 = 3, at
              // phase 0.
              ramp (c);
              c.stepCount = 40;
              c.transportSync = true;
              c.glide = 0.0f;
          },
          { playingAt (0.25 * 35) },
          3,
          0.0f,
          3.0f / 32.0f },
        { "disabled outputs 0 and keeps its step",
          [] (auto& c) { c.enabled = false; },
          { playingAt (1.3) },
          0,
          0.0f,
          0.0f },
    };
    for (const auto& test : cases)
    {
        auto sequencer = makeSequencer (test.configure);
        for (const auto& tick : test.ticks)
            sequencer.tick (tick);
        EXPECT_EQ (sequencer.currentStep.load(), test.step) << test.name;
        EXPECT_NEAR (sequencer.stepPhase, test.stepPhase, 1.0e-4f) << test.name;
        EXPECT_NEAR (sequencer.value, test.value, 1.0e-5f) << test.name;
    }
}

TEST (ModulationStepSequencer, ShrinkingTheStepCountRestartsAtStepZero)
{
    // 5.5 steps of 0.125 s put the default-length sequence halfway through step 5.
    auto sequencer = makeSequencer ([] (auto& c) { c.glide = 0.0f; });
    sequencer.tick (freeTick (0.125f * 5.5f));
    ASSERT_EQ (sequencer.currentStep.load(), 5);

    StepSequencerConfig shorter;
    shorter.stepCount = 4;
    // With only 4 steps, step 5 is out of range. The expected result is a restart at step 0 that
    // keeps the 0.5 phase.
    sequencer.applyConfig (shorter);
    EXPECT_EQ (sequencer.currentStep.load(), 0);
    EXPECT_NEAR (sequencer.stepPhase, 0.5f, 1.0e-4f) << "the phase within the step stays";
}
