/*
 * Turns the processor's state into one tick of page events. Each tick drains the processor's logs
 * and change flags, copies the spectra without waiting, folds the level readings into two
 * LevelMeters and reports solo, compare and modulation state only when it differs from what was
 * last sent. Between ticks the feed keeps its own copies (the EQ points, the spectrum buffers, the
 * last solo sent and whether modulation is shown), which is how it tells what changed. Detail
 * spectra are asked for only after a 64-level copy succeeded, since they are the ones that copy
 * last computed.
 */
#include "editor/EventFeed.h"

#include "editor/ModulationFeed.h"
#include "editor/NativeFunctions.h"
#include "editor/web/WebJson.h"
#include "processor/PluginProcessor.h"

namespace Ovlo
{
namespace
{
const juce::Identifier backendLogId { "backendLog" };
const juce::Identifier interpolatedStateId { "interpolatedState" };
const juce::Identifier presetChangedId { "presetChanged" };
const juce::Identifier modulatorsChangedId { "modulatorsChanged" };
const juce::Identifier spectrumDataId { "spectrumData" };
const juce::Identifier limiterActiveId { "limiterActive" };
const juce::Identifier bypassActiveId { "bypassActive" };
const juce::Identifier levelMetersId { "levelMeters" };
const juce::Identifier spectrumDetailId { "spectrumDetail" };

// Rounds each dB level to one decimal, so -37.46 becomes -37.5 and the 512-level arrays carry
// shorter numbers.
juce::var tenthsOf (const std::vector<float>& levels)
{
    juce::Array<juce::var> numbers;
    numbers.ensureStorageAllocated ((int) levels.size());

    for (const auto level : levels)
        numbers.add (std::round ((double) level * 10.0) / 10.0);

    return numbers;
}

const juce::Identifier soloPointId { "soloPoint" };
const juce::Identifier compareStateId { "compareState" };
const juce::Identifier modulationId { "modulation" };

} // namespace

EventFeed::EventFeed (OvloAudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
}

// Unlike the detail spectra, these levels go out unrounded, each widened to a double.
juce::var EventFeed::makeSpectrumPayload (const std::vector<float>& input,
                                          const std::vector<float>& output)
{
    const auto toNumberArray = [] (const std::vector<float>& values)
    {
        juce::Array<juce::var> numbers;
        numbers.ensureStorageAllocated ((int) values.size());

        for (const auto value : values)
            numbers.add ((double) value);

        return numbers;
    };

    auto payload = juce::DynamicObject::Ptr (new juce::DynamicObject());
    payload->setProperty ("input", toNumberArray (input));
    payload->setProperty ("output", toNumberArray (output));
    return juce::var (payload.get());
}

void EventFeed::tick (const Emitter& emit)
{
    for (const auto& line : processor.getAndClearLogs())
        emit (backendLogId, line);

    if (processor.takeInterpolatedStateIfChanged (points))
        emit (interpolatedStateId, pointsToVar (points));

    if (processor.takePresetChanged())
    {
        auto payload = juce::DynamicObject::Ptr (new juce::DynamicObject());
        payload->setProperty ("name", processor.getCurrentPresetName());
        payload->setProperty ("data", currentPresetDocument (processor));
        emit (presetChangedId, juce::var (payload.get()));
    }

    if (processor.takeModulatorsChanged())
        emit (modulatorsChangedId, true);

    // With `wait` false the message thread never blocks on another reader: a busy lock returns
    // false and this tick sends no spectrum.
    const auto spectraSent = processor.copySpectra (inputSpectrum, outputSpectrum, false);
    if (spectraSent)
        emit (spectrumDataId, makeSpectrumPayload (inputSpectrum, outputSpectrum));

    emit (limiterActiveId, processor.isLimiterActive());
    emit (bypassActiveId, processor.getTypedParameters().bypass->get());

    // The millisecond counter divided by 1000 gives the seconds on a steady clock that
    // LevelMeter::update expects.
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    inputMeter.update (processor.takeInputLevels(), now);
    outputMeter.update (processor.takeOutputLevels(), now);
    auto meters = juce::DynamicObject::Ptr (new juce::DynamicObject());
    meters->setProperty ("input", inputMeter.toVar());
    meters->setProperty ("output", outputMeter.toVar());
    emit (levelMetersId, juce::var (meters.get()));

    // The short-circuit keeps the detail request from running on a tick whose 64-level copy
    // failed.
    if (spectraSent && processor.copyDetailSpectra (inputDetail, outputDetail))
    {
        auto detail = juce::DynamicObject::Ptr (new juce::DynamicObject());
        detail->setProperty ("input", tenthsOf (inputDetail));
        detail->setProperty ("output", tenthsOf (outputDetail));
        emit (spectrumDetailId, juce::var (detail.get()));
    }

    // This is compared with the last value sent rather than read from a change flag. The initial
    // -2 differs from -1 (no solo), so the first tick reports the state.
    if (const auto solo = processor.getSoloedPoint(); solo != sentSoloPoint)
    {
        sentSoloPoint = solo;
        emit (soloPointId, solo);
    }

    auto& compare = processor.getCompareSlots();
    // takeChanged() comes first, so its flag is consumed on every tick, including the first one,
    // which sends the state regardless.
    if (compare.takeChanged() || ! compareStateSent)
    {
        compareStateSent = true;
        emit (compareStateId,
              web::makeObject ({ { "active", CompareSlots::nameOf (compare.getActive()) } }));
    }

    // A void payload means there are no modulators. On the tick where they vanish, an empty
    // payload goes out once so that the page clears its marks.
    auto modulation =
        makeModulationPayload (processor.getModulationEngine(), processor.isModulationSuspended());
    if (! modulation.isVoid())
        emit (modulationId, modulation);
    else if (modulationShown)
        emit (modulationId, makeEmptyModulationPayload());
    modulationShown = ! modulation.isVoid();
}

} // namespace Ovlo
