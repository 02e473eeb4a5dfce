#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Ovlo::web
{

/** The JSON text of a value, as the page's JSON.parse reads it (UTF-8, on one line).

    Unlike juce::JSON::toString it never writes text that is not JSON: void and undefined
    values, non-finite numbers, methods, binary data and objects that are not DynamicObjects all
    become null, and every control character is escaped as \uXXXX or its short form. Doubles are
    written in their shortest form that reads back to the same value.
*/
[[nodiscard]] std::string toJsonText (const juce::var& value);

/** The text of one bridge message: the JSON of {"eventId": eventId, "payload": payload}. */
[[nodiscard]] std::string toBridgeMessage (const juce::String& eventId, const juce::var& payload);

} // namespace Ovlo::web
