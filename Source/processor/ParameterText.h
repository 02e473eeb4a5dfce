#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Ovlo
{
/** A plain decimal number as a whole text ("-6.5", "1e3", surrounding spaces allowed): "1-2",
    ".", "e5", "inf", "nan" and "0x10" are not numbers. Only finite values are returned. */
[[nodiscard]] std::optional<double> parseDecimalNumber (const juce::String& text);

/** Reads a value typed for a parameter, in its own units, the same way wherever one is typed
    (the renderer's options, the page host's automation input):
    - a switch takes on/off, true/false, yes/no or 1/0 (any case);
    - a choice takes one of its texts (any case) or its index;
    - any other parameter takes a decimal number inside its range.
    Returns the parameter's normalised value, or nothing with the reason in `whyNot`: a value
    that cannot be read is never taken as zero. */
[[nodiscard]] std::optional<float> readParameterValue (const juce::RangedAudioParameter& parameter,
                                                       const juce::String& text,
                                                       juce::String& whyNot);
} // namespace Ovlo
