/*
 * Builds the page's modulation payload from the engine's modulator list. It makes one live value
 * object per listed modulator, adds up ranges from every enabled modulator's targets, and reads
 * the engine's offsets for each sound target. The slots are paired by index: targetNames,
 * offsetValues and the range slot that soundTargetFor picks.
 */
#include "editor/ModulationFeed.h"

#include "editor/web/WebJson.h"
#include "modulation/ModulationEngine.h"
#include "modulation/ModulatorTarget.h"

#include <array>
#include <cmath>

namespace Ovlo
{
namespace
{
// This index order must match both the offsetValues array below and the indices that
// soundTargetFor returns.
constexpr std::array<const char*, numSoundTargets> targetNames { "morph", "gain", "q", "drive" };

struct Range
{
    double low = 0.0, high = 0.0;
    bool routed = false;
};

/** The live value object of one list entry, as the modulator's value function answers it. */
juce::var liveValue (const ModulationEngine& engine, int id, int type)
{
    // A kind outside the four cases leaves the object with only "id" and "type".
    auto entry = web::makeObject ({ { "id", id }, { "type", type } });
    auto* object = entry.getDynamicObject();

    switch ((ModulatorKind) type)
    {
        case ModulatorKind::lfo:
        {
            const auto readout = engine.getLfoValue (id);
            object->setProperty ("value", readout.value);
            object->setProperty ("phase", readout.phase);
            break;
        }
        case ModulatorKind::envelopeFollower:
            object->setProperty ("value", engine.getEnvelopeFollowerValue (id).value);
            break;
        case ModulatorKind::stepSequencer:
        {
            const auto readout = engine.getStepSequencerValue (id);
            object->setProperty ("value", readout.value);
            object->setProperty ("phase", readout.stepPhase);
            object->setProperty ("currentStep", readout.currentStep);
            break;
        }
        case ModulatorKind::mseg:
        {
            const auto readout = engine.getMSEGValue (id);
            object->setProperty ("value", readout.value);
            object->setProperty ("phase", readout.phase);
            break;
        }
    }
    return entry;
}

/** Widens the ranges by what one enabled modulator's targets can add. */
void addReach (std::array<Range, numSoundTargets>& ranges, const juce::var& entry)
{
    const bool bipolar = entry["bipolar"];
    if (const auto* targets = entry["targets"].getArray())
        for (const auto& target : *targets)
        {
            const auto sound = soundTargetFor (target["targetId"].toString().toStdString());
            const auto depth = (double) target["depth"];
            // Targets that name no sound target, or whose depth is NaN or infinite, add nothing
            // and leave "routed" unset.
            if (! sound.has_value() || ! std::isfinite (depth))
                continue;

            auto& range = ranges[(size_t) *sound];
            range.routed = true;
            // A bipolar depth of -0.3 adds [-0.3, 0.3]. Unipolar depths of 0.2 and -0.1 on one
            // target together give [-0.1, 0.2].
            range.low += bipolar ? -std::abs (depth) : std::min (0.0, depth);
            range.high += bipolar ? std::abs (depth) : std::max (0.0, depth);
        }
}
} // namespace

juce::var makeModulationPayload (const ModulationEngine& engine, bool suspended)
{
    const auto list = engine.getModulatorList();
    const auto* entries = list.getArray();
    if (entries == nullptr || entries->isEmpty())
        return {};

    std::array<Range, numSoundTargets> ranges;
    juce::Array<juce::var> values;
    for (const auto& entry : *entries)
    {
        // Disabled modulators still get a live value; only enabled ones widen the ranges.
        values.add (liveValue (engine, entry["id"], entry["type"]));
        if ((bool) entry["enabled"])
            addReach (ranges, entry);
    }

    // Default-constructed offsets stand for silence here, since the sound hears no modulation
    // while suspended.
    const auto offsets = suspended ? ModulationOffsets {} : engine.getOffsets();
    const std::array<float, numSoundTargets> offsetValues { offsets.morph, offsets.gain, offsets.q,
                                                            offsets.drive };
    auto offsetObject = juce::DynamicObject::Ptr (new juce::DynamicObject());
    auto rangeObject = juce::DynamicObject::Ptr (new juce::DynamicObject());
    for (size_t i = 0; i < targetNames.size(); ++i)
    {
        offsetObject->setProperty (targetNames[i], offsetValues[i]);
        // "offsets" always holds all four targets, while "ranges" holds only the routed ones.
        if (ranges[i].routed)
            rangeObject->setProperty (targetNames[i],
                                      juce::Array<juce::var> { ranges[i].low, ranges[i].high });
    }

    return web::makeObject ({ { "offsets", juce::var (offsetObject.get()) },
                              { "ranges", juce::var (rangeObject.get()) },
                              { "values", values } });
}

juce::var makeEmptyModulationPayload()
{
    // This has the same three keys as a normal payload, each left empty.
    return web::makeObject ({ { "offsets", web::makeObject ({}) },
                              { "ranges", web::makeObject ({}) },
                              { "values", juce::Array<juce::var>() } });
}

} // namespace Ovlo
