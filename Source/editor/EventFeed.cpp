#include "editor/EventFeed.h"

#include "processor/PluginProcessor.h"

namespace Ovlo
{
namespace
{
const juce::Identifier backendLogId {"backendLog"};
const juce::Identifier interpolatedStateId {"interpolatedState"};
const juce::Identifier presetChangedId {"presetChanged"};
const juce::Identifier modulatorsChangedId {"modulatorsChanged"};
const juce::Identifier spectrumDataId {"spectrumData"};
const juce::Identifier limiterActiveId {"limiterActive"};
const juce::Identifier bypassActiveId {"bypassActive"};

juce::var toNumberArray (const std::vector<float>& values)
{
    juce::Array<juce::var> numbers;
    numbers.ensureStorageAllocated ((int)values.size());

    for (const auto value : values)
        numbers.add ((double)value);

    return numbers;
}
} // namespace

EventFeed::EventFeed (OvloAudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
}

juce::var EventFeed::makePointArray (const juce::Array<EQPoint>& pointsToSend)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (pointsToSend.size());

    for (const auto& point : pointsToSend)
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
        object->setProperty ("freq", (double)point.freq);
        object->setProperty ("q", (double)point.q);
        object->setProperty ("gain", (double)point.gain);
        object->setProperty ("drive", (double)point.drive);
        object->setProperty ("satType", saturationTypeToText (point.satType));
        array.add (juce::var (object.get()));
    }

    return array;
}

void EventFeed::tick (const Emitter& emit)
{
    for (const auto& line : processor.getAndClearLogs())
        emit (backendLogId, line);

    if (processor.takeInterpolatedStateIfChanged (points))
        emit (interpolatedStateId, makePointArray (points));

    if (processor.presetChanged.exchange (false))
    {
        const auto name = processor.getCurrentPresetName();
        auto& presets = processor.getPresetManager();
        const auto* preset = presets.findPresetByName (name);

        auto payload = juce::DynamicObject::Ptr (new juce::DynamicObject());
        payload->setProperty ("name", name);
        payload->setProperty ("data", preset != nullptr ? presets.presetToJson (*preset)
                                                        : juce::String ("{}"));
        emit (presetChangedId, juce::var (payload.get()));
    }

    if (processor.modulatorsChanged.exchange (false))
        emit (modulatorsChangedId, true);

    if (processor.copySpectra (inputSpectrum, outputSpectrum, false))
    {
        auto payload = juce::DynamicObject::Ptr (new juce::DynamicObject());
        payload->setProperty ("input", toNumberArray (inputSpectrum));
        payload->setProperty ("output", toNumberArray (outputSpectrum));
        emit (spectrumDataId, juce::var (payload.get()));
    }

    emit (limiterActiveId, processor.limiterActive.load());
    emit (bypassActiveId, processor.getTypedParameters().bypass->get());
}

} // namespace Ovlo
