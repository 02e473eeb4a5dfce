#pragma once

#include "dsp/FilterType.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Ovlo
{
struct Preset;

/** Document text of a filter type: "bell", "lowShelf", "highShelf", "lowCut", "highCut",
    "notch". */
[[nodiscard]] juce::String filterTypeToText (dsp::FilterType type);

/** The filter type of a document text, matched exactly; nothing for any other text. */
[[nodiscard]] std::optional<dsp::FilterType> filterTypeFromText (const juce::String& text);

/** Adds "pointTypes" (texts) and "pointEnabled" (booleans), one entry per point, to a preset
    object, but only when some point is not a bell or is off, so that the document of a preset
    of plain bells stays as it always was. */
void writePointSettings (juce::DynamicObject& object, const Preset& preset);

/** Reads "pointTypes" and "pointEnabled" from a preset object into the preset, at most one entry
    per point up to the preset's largest state. A missing member or entry reads as a bell that is
    on; text that names no type reads as a bell and is logged, any other value that is not a
    boolean (in "pointEnabled") as on. */
void readPointSettings (const juce::DynamicObject& object, Preset& preset);

} // namespace Ovlo
