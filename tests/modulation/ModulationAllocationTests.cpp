/*
 * Checks that the engine's audio-thread calls never allocate while another thread keeps changing
 * the modulator set. A rack covering each modulator kind and mode is built first. An audio thread
 * then runs 3000 blocks of varied size through captureTransport, processEnvelopeFollowers, tick
 * and the offset queries under an allocation counter. Meanwhile the main thread adds, routes,
 * edits and removes modulators until the audio thread signals it is done. The count is read only
 * after join, and the failure message marks builds that count only operator new.
 */
#include "modulation/ModulationEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Ovlo;

namespace
{
/** Every kind, every mode that runs different code: synced and free LFOs, a gliding sequencer,
    envelopes in each loop mode, followers on the main and side-chain inputs, peak and RMS, with
    and without the pre-filter. Every modulator is routed to all four targets. */
void addOneOfEverything (ModulationEngine& engine)
{
    // Routes to the four sound targets plus a name that is none of them, so every rack holds both
    // kinds of routing.
    const auto route = [&engine] (ModulatorKind kind, int id)
    {
        for (const auto* target : { "morph", "gain", "q", "drive", "elsewhere" })
            engine.addTarget (kind, id, target, 0.5f);
    };
    // Rate modes 0 to 2, each with a different waveform. Mode 0 runs free; the synced modes follow
    // the transport.
    for (int rateMode = 0; rateMode < 3; ++rateMode)
    {
        const auto id = engine.addLfo();
        ModulatorConfig config;
        config.rateMode = rateMode;
        config.waveform = rateMode;
        config.transportSync = rateMode != 0;
        engine.setLfoConfig (id, config);
        route (ModulatorKind::lfo, id);
    }
    for (const auto sync : { false, true })
    {
        const auto id = engine.addStepSequencer();
        StepSequencerConfig config;
        config.transportSync = sync;
        // 40 is above the 32 stored steps, so the wrap at the cap is exercised too.
        config.stepCount = 40;
        engine.setStepSequencerConfig (id, config);
        route (ModulatorKind::stepSequencer, id);
    }
    for (int loopMode = 0; loopMode < 3; ++loopMode)
    {
        const auto id = engine.addMSEG();
        MSEGConfig config;
        config.loopMode = loopMode;
        config.tempoSync = loopMode == 1;
        config.transportSync = loopMode == 2;
        engine.setMSEGConfig (id, config);
        // 20 points per MSEG, cycling through five curve types and the values 0, 0.5 and 1.
        for (int point = 0; point < 20; ++point)
            engine.addMSEGPoint (id, { point / 20.0f, (point % 3) / 2.0f, point % 5, 0.3f });
        route (ModulatorKind::mseg, id);
    }
    for (int variant = 0; variant < 4; ++variant)
    {
        const auto id = engine.addEnvelopeFollower();
        EnvelopeFollowerConfig config;
        // Variant 0 is main input, detection 0, no filter. Variant 1 is side-chain, detection 0,
        // filter type 1. Variant 2 is main, detection 1, filter type 0. Variant 3 is side-chain,
        // detection 1, filter type 1.
        config.audioSource = variant % 2;
        config.detectionMode = variant / 2;
        config.filterEnabled = variant != 0;
        config.filterType = variant % 2;
        engine.setEnvelopeFollowerConfig (id, config);
        route (ModulatorKind::envelopeFollower, id);
    }
}
} // namespace

TEST (ModulationAllocation, AudioEntryPointsNeverAllocateWhileThePageEdits)
{
    ModulationEngine engine;
    engine.prepare (48000.0, 512);
    addOneOfEverything (engine);

    std::atomic<bool> audioDone { false };
    // Holds -1 until the audio thread stores its count after the last block; join makes the store
    // visible here.
    long long allocations = -1;
    std::thread audio (
        [&]
        {
            std::vector<float> left (8192, 0.25f), right (8192, -0.5f), side (8192, 0.75f);
            const float* main[] { left.data(), right.data() };
            const float* sidechain[] { side.data() };
            juce::AudioPlayHead::PositionInfo position;
            position.setBpm (128.0);
            position.setIsPlaying (true);

            // Created after the buffers and position are set up, so their allocations are not
            // counted.
            test::ScopedAllocationCounter counter;
            double ppq = 0.0;
            for (int block = 0; block < 3000; ++block)
            {
                // Block sizes include ones far above the prepared 512.
                const auto numSamples = block % 7 == 0 ? 8192 : 1 + (block * 37) % 600;
                position.setPpqPosition (ppq);
                engine.captureTransport (position);
                // Every third block passes zero side-chain channels, so the side-chain followers
                // also meet a missing input.
                engine.processEnvelopeFollowers (main, 2, sidechain, block % 3 == 0 ? 0 : 1,
                                                 numSamples);
                // The tick length is the block duration plus 1/30 s, so every block advances the
                // modulators.
                engine.tick (numSamples / 48000.0f + 1.0f / 30.0f);
                (void) engine.hasModulatorsFor ("morph");
                (void) engine.hasSoundTargets();
                (void) engine.getOffsets();
                // Seconds times 128/60 beats per second keeps the song position in step with the
                // 128 bpm tempo.
                ppq += numSamples / 48000.0 * 128.0 / 60.0;
            }
            allocations = counter.count();
            audioDone = true;
        });

    // The page keeps editing (ids: LFOs 1-3, sequencers 4-5, MSEGs 6-8, followers 9-12); every
    // edit hands a new rack to the audio thread.
    for (int edit = 0; ! audioDone; ++edit)
    {
        // Each pass adds, routes and removes a fresh LFO, and rewrites one MSEG and one follower,
        // cycling through ids 6-8 and 9-12.
        const auto id = engine.addLfo();
        engine.addTarget (ModulatorKind::lfo, id, "morph", 0.1f);
        engine.setMSEGPoints (6 + edit % 3, { { 0.0f, 0.2f, edit % 5, 0.1f }, { 1.0f, 0.9f } });
        EnvelopeFollowerConfig follower;
        follower.filterEnabled = true;
        // Filter frequencies step from 100 Hz to 5000 Hz.
        follower.filterFrequency = 100.0f + (float) (edit % 50) * 100.0f;
        follower.detectionMode = edit % 2;
        engine.setEnvelopeFollowerConfig (9 + edit % 4, follower);
        engine.removeModulator (ModulatorKind::lfo, id);
        // Yields between passes so the audio thread is not starved.
        std::this_thread::yield();
    }
    audio.join();

    EXPECT_EQ (allocations, 0) << (test::countsCAllocations()
                                       ? ""
                                       : "(operator new only in this build)");
}
