/*
 * Runs three threads for about 1.5 s. The audio thread renders 128-sample blocks and also
 * automates on every fourth block. A host thread automates without pause. The test's own thread
 * loads presets by index, sometimes deletes the library entry it has just loaded, and reads
 * interpolated points, spectra and logs. The test passes when every probed sample is finite and a
 * current preset still exists after its library entry is gone. Data races are left to
 * ThreadSanitizer to report.
 */
#include "support/PresetLibraryAccess.h"
#include "support/ProcessorFixture.h"

#include <thread>

using namespace Ovlo;

// The audio thread renders and follows host automation while the message thread loads presets,
// shrinks the library and reads what the page reads, and a host thread automates parameters.
// Run under ThreadSanitizer in CI (build-tsan).
TEST (ProcessorConcurrency, PresetLoadsLibraryChangesAndAutomationWhileRendering)
{
    const auto processor = test::makeProcessor();
    test::setParameter (*processor, ID::mix, 70.0f);
    processor->prepareToPlay (48000.0, 128);
    // With a spectrum viewer attached, processBlock produces the spectra that copySpectra reads on
    // this thread.
    processor->addSpectrumViewer();

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    // Both threads call this, each with its own Random, so no generator is shared. The
    // oversampling factor is in the list, so the oversampler and the latency change while blocks
    // render.
    const auto automate = [&processor] (juce::Random& random)
    {
        for (const auto* id : { &ID::morph, &ID::gainScale, &ID::qScale, &ID::outputGain,
                                &ID::highpassFreq, &ID::scaleType, &ID::oversamplingFactor })
        {
            auto* parameter = processor->getParameterTree().getParameter (id->getParamID());
            parameter->setValueNotifyingHost (random.nextFloat());
        }
    };

    std::thread audio (
        [&]
        {
            juce::Random random (1);
            juce::MidiBuffer midi;
            auto buffer = test::makeNoise (2, 128, 0.5f);
            for (int block = 0; running; ++block)
            {
                if (block % 4 == 0)
                    automate (random);
                processor->processBlock (buffer, midi);
                // Only the last sample of each channel is probed, which keeps the check cheap
                // inside the render loop.
                for (int ch = 0; ch < 2; ++ch)
                    if (! std::isfinite (buffer.getSample (ch, 127)))
                        allFinite = false;
                buffer = test::makeNoise (2, 128, 0.5f, block);
            }
        });

    std::thread host (
        [&]
        {
            juce::Random random (2);
            while (running)
            {
                automate (random);
                std::this_thread::yield();
            }
        });

    auto& library = processor->getPresetManager();
    const auto endTime = juce::Time::getMillisecondCounter() + 1500;
    juce::Array<EQPoint> points;
    std::vector<float> input, output;
    for (int step = 0; juce::Time::getMillisecondCounter() < endTime; ++step)
    {
        // The modulo walks a library that keeps shrinking, and jmax keeps the divisor at 1 or
        // more.
        const auto index = step % juce::jmax (1, library.getNumPresets());
        processor->loadPresetByName (library.getPreset (index)->name);
        // On every tenth step, and only while more than two entries remain, this deletes the entry
        // that was just loaded. The current preset then no longer has a library entry.
        if (step % 10 == 9 && library.getNumPresets() > 2)
            PresetLibraryAccess::presetsOf (library).remove (
                index); // what saving under a new name does to the library
        (void) processor->takeInterpolatedStateIfChanged (points);
        (void) processor->copySpectra (input, output, step % 2 == 0);
        processor->getAndClearLogs();
    }

    running = false;
    audio.join();
    host.join();
    EXPECT_TRUE (allFinite.load());
    EXPECT_NE (processor->getCurrentPreset(), nullptr)
        << "the selected copy outlives its library entry";
}
