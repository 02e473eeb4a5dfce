#pragma once

#include "dsp/RenderPath.h"
#include "processor/LogBuffer.h"
#include "processor/MorphPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Ovlo
{
/** What every parameter change does: one row per reacting parameter, with its log line and its
    action on the morph player or the render path. "highpassEnabled" and "lowpassEnabled" have no
    row: the render path reads them every block.

    Reactions run on whichever thread changed the parameter. On the message thread the log line
    is written at once; elsewhere (host automation on the audio thread) a small record is queued
    and the line is formatted when the log is read. */
class ParameterReactions
{
public:
    static constexpr int numReactions = 16;

    /** What the reactions act on; `latencyChanged` is told the new latency in whole samples
        after an oversampling change, on the thread of the change. */
    struct Targets
    {
        MorphPlayer& morph;
        RenderPath& render;
        std::function<void (int)> latencyChanged;
    };

    ParameterReactions (Targets targetsToUse, LogBuffer& logToWrite);

    /** Logs and applies a change; ids without a row are ignored. */
    void react (const juce::String& parameterID, float value);

    /** The id of row `index` (0 to numReactions - 1): the parameters to listen to. */
    [[nodiscard]] static const juce::ParameterID& parameterAt (int index);

    /** The log line of a queued record. */
    [[nodiscard]] static juce::String formatLogLine (const LogBuffer::DeferredEntry& entry);

private:
    Targets targets;
    LogBuffer& log;
};

} // namespace Ovlo
