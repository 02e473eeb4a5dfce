/*
 * Reads values typed as text into JUCE normalised parameter values, giving a readable reason when
 * a value is refused. readParameterValue branches on the parameter's JUCE type (choice, switch, or
 * any other ranged parameter) and reads every number through parseDecimalNumber.
 */
#include "processor/ParameterText.h"

#include <cmath>
#include <cstdlib>

namespace Ovlo
{
std::optional<double> parseDecimalNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character filter refuses words strtod would otherwise accept, such as inf, nan and hex
    // forms, before parsing starts.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return std::nullopt;

    const auto digits = trimmed.toStdString();
    char* end = nullptr;
    const auto parsed = std::strtod (digits.c_str(), &end);
    // The end check refuses trailing text: for "1-2" strtod stops at the minus. isfinite refuses
    // overflow such as "1e999".
    if (end != digits.c_str() + digits.size() || ! std::isfinite (parsed))
        return std::nullopt;

    return parsed;
}

std::optional<float> readParameterValue (const juce::RangedAudioParameter& parameter,
                                         const juce::String& text, juce::String& whyNot)
{
    const auto id = parameter.getParameterID();
    const auto word = text.trim();

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // A text match comes first. For Oversampling, "2x" is a choice text, while a bare "2"
        // matches no text and is read as index 2, which is "4x".
        auto index = choice->choices.indexOf (word, true);
        if (const auto number = parseDecimalNumber (word);
            index < 0 && number && *number == std::floor (*number)
            && juce::isPositiveAndBelow (*number, (double) choice->choices.size()))
            index = (int) *number;

        if (index < 0)
        {
            whyNot = "value \"" + text + "\" is not a choice of " + id + " ("
                     + choice->choices.joinIntoString (", ") + ", or 0 to "
                     + juce::String (choice->choices.size() - 1) + ")";
            return std::nullopt;
        }
        return choice->convertTo0to1 ((float) index);
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        for (const auto* on : { "on", "true", "yes", "1" })
            if (word.equalsIgnoreCase (on))
                return 1.0f;
        for (const auto* off : { "off", "false", "no", "0" })
            if (word.equalsIgnoreCase (off))
                return 0.0f;

        whyNot = "value \"" + text + "\" for " + id + " must be on or off";
        return std::nullopt;
    }

    const auto number = parseDecimalNumber (word);
    if (! number)
    {
        whyNot = "value \"" + text + "\" for " + id + " is not a number";
        return std::nullopt;
    }

    const auto& range = parameter.getNormalisableRange();
    const auto value = (float) *number;
    // The bounds are the range's own start and end. The cast to float can turn a large finite
    // double into infinity, which isfinite catches.
    if (! std::isfinite (value) || value < range.start || value > range.end)
    {
        whyNot = "value " + word + " is out of range for " + id + " (" + juce::String (range.start)
                 + " to " + juce::String (range.end) + ")";
        return std::nullopt;
    }
    return parameter.convertTo0to1 (value);
}
} // namespace Ovlo
