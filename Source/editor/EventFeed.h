#pragma once

#include "editor/LevelMeter.h"
#include "presets/Preset.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace Ovlo
{
class OvloAudioProcessor;

/** The processor's state as events for the page, one batch per tick (the editor ticks every
    33 ms). A tick sends, in this order: "backendLog" once per log line, "interpolatedState"
    when the EQ points changed, "presetChanged" when a preset was loaded or cleared,
    "modulatorsChanged" when that flag was raised, "spectrumData" when the spectrum lock is
    free, then always "limiterActive", "bypassActive" and "levelMeters" (the input and output
    meters, LevelMeter::toVar each), and "spectrumDetail" after a tick that sent "spectrumData"
    (the 512-level spectra, {"input", "output"} in dB to a tenth), then "soloPoint" (the point
    listened to, -1 for none) and "compareState" ({"active": "A" or "B"}) on the first tick and
    whenever they changed, and last "modulation" (see makeModulationPayload) while there are
    modulators and once more, empty, after the last one went. Each flag and log line is consumed
    by the tick that sends it.

    The audio thread's data is read with try-locks and atomics only: a busy interpolated state
    is sent on a later tick, a busy spectrum is skipped. Message thread only. */
class EventFeed
{
public:
    using Emitter = std::function<void (const juce::Identifier& eventId, const juce::var& payload)>;

    explicit EventFeed (OvloAudioProcessor& processorToWatch);

    /** Emits one tick's events through `emit`. */
    void tick (const Emitter& emit);

    /** The "spectrumData" payload, also the "spectrumData.json" document: {"input", "output"},
        each an array of the levels in dB. */
    static juce::var makeSpectrumPayload (const std::vector<float>& input,
                                          const std::vector<float>& output);

private:
    OvloAudioProcessor& processor;
    juce::Array<EQPoint> points;
    std::vector<float> inputSpectrum, outputSpectrum, inputDetail, outputDetail;
    LevelMeter inputMeter, outputMeter;
    int sentSoloPoint = -2; // nothing sent yet
    bool compareStateSent = false;
    bool modulationShown = false;
};

} // namespace Ovlo
