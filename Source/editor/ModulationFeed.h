#pragma once

#include <juce_core/juce_core.h>

namespace Ovlo
{
class ModulationEngine;

/** What the modulators do to the controls right now, for the page's "modulation" event:
    {"offsets": {"morph", "gain", "q", "drive"}, "ranges": {target: [low, high]} for each sound
    target an enabled modulator routes to, "values": [{"id", "type", "value", "phase", and
    "currentStep" for a step sequencer}]}. Offsets and ranges are in the engine's units (the sums
    of value times depth); a range is what the offset can reach, bipolar modulators swinging both
    ways and the others only towards their depth's sign. While `suspended` the offsets are 0,
    as the sound then hears none of them. Void when the engine holds no modulator. */
[[nodiscard]] juce::var makeModulationPayload (const ModulationEngine& engine, bool suspended);

/** The payload that clears the page's marks after the last modulator went. */
[[nodiscard]] juce::var makeEmptyModulationPayload();

} // namespace Ovlo
