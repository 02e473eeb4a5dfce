#pragma once

#include "modulation/EnvelopeFollower.h"
#include "modulation/Lfo.h"
#include "modulation/Mseg.h"
#include "modulation/StepSequencer.h"

#include <juce_core/juce_core.h>

namespace Ovlo::ModulationState
{
/** What a restored state may hold at most; anything beyond is skipped. Far above what the page
    can build, low enough that a damaged or hostile state cannot exhaust memory or time. */
inline constexpr int maxModulatorsPerKind = 256;
inline constexpr int maxTargetsPerModulator = 64;
/** Holds 60 envelopes of 1 024 points also in the multi-line form that earlier versions wrote. */
inline constexpr int maxStateTextLength = 16 * 1024 * 1024;
inline constexpr int maxStateNesting = 16;

// Objects of the saved state, keys in their fixed order.
[[nodiscard]] juce::var write (const ModulatorConfig&);
[[nodiscard]] juce::var write (const EnvelopeFollowerConfig&);
[[nodiscard]] juce::var write (const StepSequencerConfig&);
[[nodiscard]] juce::var write (const MSEGConfig&);
[[nodiscard]] juce::var write (const MSEGPoint&);
[[nodiscard]] juce::var write (const ModulatorTarget&);

// Elements of the page's modulator list: "id", "type", "bipolar", then the kind's fields.
[[nodiscard]] juce::var listEntry (const ModulatorConfig&);
[[nodiscard]] juce::var listEntry (const EnvelopeFollowerConfig&);
[[nodiscard]] juce::var listEntry (const StepSequencerConfig&);
[[nodiscard]] juce::var listEntry (const MSEGConfig&);

/** Readers of one modulator object. Numbers that are not finite or do not fit read as 0 (or the
    field's default where a missing key has one). */
[[nodiscard]] ModulatorConfig readLfo (const juce::var& object);
[[nodiscard]] EnvelopeFollowerConfig readEnvelopeFollower (const juce::var& object);
[[nodiscard]] StepSequencerConfig readStepSequencer (const juce::var& object);
[[nodiscard]] MSEGConfig readMSEG (const juce::var& object);

/** Point objects of an array ("time", "value", "curveType", "curveTension", missing keys 0);
    other elements are skipped, a value that is not an array gives an empty list. */
[[nodiscard]] MSEGPoints readPoints (const juce::var& array);

/** Parses saved state text after checking its length and nesting; text that is too long, nested
    too deeply or not JSON gives a void value. */
[[nodiscard]] juce::var parse (const juce::String& text);

/** True for a JSON object (a juce::var array also counts as an object to the framework). */
[[nodiscard]] inline bool isJsonObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

// Conversions that never overflow: a whole number from any var, a finite float.
[[nodiscard]] int toInt (const juce::var& value) noexcept;
[[nodiscard]] float toFloat (const juce::var& value) noexcept;

} // namespace Ovlo::ModulationState
