/*
 * Stresses the engine from three threads at once. An audio thread feeds random-length blocks of
 * noise through the followers and ticks. A host thread saves, restores and re-prepares. The main
 * thread acts as the page, adding, configuring, routing and removing modulators for 1.5 s. The
 * audio thread records whether any offset turns non-finite, and the page checks that each
 * read-back value stays in range. The shared blocks counter both paces the host and proves that
 * audio ran, and the running flag stops the other two threads before the final checks.
 */
#include "modulation/ModulationEngine.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Ovlo;

// The audio thread runs the followers and ticks while the page adds, edits, re-routes and removes
// modulators of every kind and a host thread saves, restores and re-prepares. Run under
// ThreadSanitizer in CI (build-tsan).
TEST (ModulationConcurrency, PageEditsAndStateChangesWhileAudioRuns)
{
    ModulationEngine engine;
    engine.prepare (48000.0, 128);

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            // Fixed seeds (1 here, 2 for the page) repeat the same random values on each run,
            // though the thread timing differs.
            juce::Random random (1);
            std::vector<float> left (256), right (256), side (256);
            const float* main[] { left.data(), right.data() };
            const float* sidechain[] { side.data() };
            double ppq = 0.0;
            while (running)
            {
                for (size_t i = 0; i < left.size(); ++i)
                {
                    left[i] = random.nextFloat() - 0.5f;
                    right[i] = random.nextFloat() - 0.5f;
                    side[i] = random.nextFloat();
                }
                // 1 to 256 samples, which fits the 256-sample buffers.
                const auto numSamples = 1 + random.nextInt (256);
                // Playing for 40 of every 50 blocks, stopped for the other 10.
                engine.setTransport (120.0, ppq, blocks % 50 < 40);
                // The side-chain channel count alternates between 0 and 1.
                engine.processEnvelopeFollowers (main, 2, sidechain, blocks % 2, numSamples);
                engine.tick (numSamples / 48000.0f);
                // Offsets are read only when something is routed. A non-finite value clears
                // allFinite without stopping the thread.
                if (engine.hasModulatorsFor ("morph") || engine.hasSoundTargets())
                {
                    const auto offsets = engine.getOffsets();
                    for (const auto value :
                         { offsets.morph, offsets.gain, offsets.q, offsets.drive })
                        if (! std::isfinite (value))
                            allFinite = false;
                }
                // At 120 bpm the position moves 2 beats per second of audio.
                ppq += numSamples / 48000.0 * 2.0;
                ++blocks;
            }
        });

    std::thread host (
        [&]
        {
            while (running)
            {
                const auto saved = engine.toVar();
                // blocks is read while the audio thread changes it, so these branches fire at
                // irregular times. A restore runs when blocks is a multiple of 7, and a re-prepare
                // at 44.1 or 48 kHz with 64 to 319 samples when it is a multiple of 11.
                if (blocks % 7 == 0)
                    engine.fromVar (saved);
                if (blocks % 11 == 0)
                    engine.prepare (blocks % 2 == 0 ? 44100.0 : 48000.0, 64 + blocks % 256);
                std::this_thread::yield();
            }
        });

    juce::Random random (2);
    const char* targets[] { "morph", "gain", "q", "drive", "other" };
    // The page loop runs for 1.5 s of wall-clock time.
    const auto endTime = juce::Time::getMillisecondCounter() + 1500;
    for (int step = 0; juce::Time::getMillisecondCounter() < endTime; ++step)
    {
        // Cycles through the four kinds, relying on the ModulatorKind values 0 to 3 naming them.
        const auto kind = (ModulatorKind) (step % 4);
        int id = 0;
        switch (kind)
        {
            case ModulatorKind::lfo:
                id = engine.addLfo();
                break;
            case ModulatorKind::envelopeFollower:
                id = engine.addEnvelopeFollower();
                break;
            case ModulatorKind::stepSequencer:
                id = engine.addStepSequencer();
                break;
            case ModulatorKind::mseg:
                id = engine.addMSEG();
                break;
        }
        // One of the five names is not a sound target; the depth spans −1 to 1.
        engine.addTarget (kind, id, targets[random.nextInt (5)], random.nextFloat() * 2.0f - 1.0f);
        engine.setTargetDepth (kind, id, targets[random.nextInt (5)], random.nextFloat());

        // Each setter below gets the same id, so for three of the four kinds the id names a
        // modulator of another kind.
        ModulatorConfig lfo;
        lfo.rate = random.nextFloat() * 30.0f;
        lfo.waveform = random.nextInt (5);
        lfo.rateMode = random.nextInt (3);
        engine.setLfoConfig (id, lfo);
        StepSequencerConfig sequencer;
        // Step counts of 0 to 39 cover both an empty sequence and one above the cap.
        sequencer.stepCount = random.nextInt (40);
        sequencer.transportSync = random.nextBool();
        engine.setStepSequencerConfig (id, sequencer);
        engine.setStepValue (id, random.nextInt (32), random.nextFloat());
        EnvelopeFollowerConfig follower;
        follower.filterEnabled = random.nextBool();
        follower.filterFrequency = random.nextFloat() * 20000.0f;
        follower.audioSource = random.nextInt (2);
        follower.detectionMode = random.nextInt (2);
        engine.setEnvelopeFollowerConfig (id, follower);
        MSEGConfig mseg;
        mseg.loopMode = random.nextInt (3);
        engine.setMSEGConfig (id, mseg);
        engine.addMSEGPoint (id,
                             { random.nextFloat(), random.nextFloat(), random.nextInt (5), 0.5f });
        // Rewrites point 0 and removes point 1, whether or not those points exist.
        engine.updateMSEGPoint (id, 0, { random.nextFloat(), random.nextFloat(), 3, -0.5f });
        engine.removeMSEGPoint (id, 1);

        const auto lfoValue = engine.getLfoValue (id);
        const auto followerValue = engine.getEnvelopeFollowerValue (id);
        const auto sequencerValue = engine.getStepSequencerValue (id);
        const auto msegValue = engine.getMSEGValue (id);
        // The new id is read back under every kind. The values must stay in range even when the id
        // belongs to another kind.
        EXPECT_TRUE (lfoValue.value >= -1.0f && lfoValue.value <= 1.0f);
        EXPECT_TRUE (followerValue.envelope >= 0.0f && followerValue.envelope <= 1.0f);
        EXPECT_TRUE (sequencerValue.currentStep >= 0
                     && sequencerValue.currentStep < maxSequencerSteps);
        EXPECT_TRUE (msegValue.phase >= 0.0f && msegValue.phase <= 1.0f);
        (void) engine.getModulatorList();

        // Every third step removes a random kind at an id up to three below this one, which may
        // match nothing.
        if (step % 3 == 2)
            engine.removeModulator ((ModulatorKind) random.nextInt (4), id - random.nextInt (4));
        // Once one kind holds more than 12 modulators, restoring an empty var clears the engine.
        if (engine.getNumModulators (kind) > 12)
            engine.fromVar ({});
    }

    running = false;
    audio.join();
    host.join();
    EXPECT_TRUE (allFinite.load());
    // More than 100 blocks shows the audio thread kept running instead of stalling behind the
    // edits.
    EXPECT_GT (blocks.load(), 100);
}
