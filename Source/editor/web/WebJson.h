#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Ovlo::web
{

/** What readJson made of a text. */
struct JsonReading
{
    /** The value; void when the text was refused outright. When `error` is set this holds only
        what was read before the fault, without the levels below the nesting limit: enough to
        see who sent it, never to act on. */
    juce::var value;

    /** Why the text was refused; empty when it was read. */
    juce::String error;

    [[nodiscard]] bool wasRead() const noexcept { return error.isEmpty(); }
};

/** Reads one JSON text (RFC 8259) into juce::var values, as strictly as a browser's JSON.parse
    and within fixed bounds, for text that comes from outside.

    Refused: a text longer than maxBytes, anything that is not exactly one JSON value (no
    comments, single quotes, trailing commas, NaN or leading zeros), invalid UTF-8, arrays and
    objects nested more than maxNesting deep, NUL characters in strings or names (raw or as
    \u0000) and numbers beyond the range of a double. The reader itself keeps no recursion,
    so no text can exhaust the stack.

    A \u escape of an unpaired UTF-16 surrogate (half of an emoji, as JSON.stringify writes it)
    reads as U+FFFD. Objects become DynamicObjects (the last of repeated names wins; a member
    with an empty name is dropped), whole numbers become int or int64 values, others double.
*/
[[nodiscard]] JsonReading readJson (std::string_view text, int maxNesting, std::size_t maxBytes);

/** The JSON text of a value, as the page's JSON.parse reads it (UTF-8, on one line).

    Unlike juce::JSON::toString it never writes text that is not JSON: void and undefined
    values, non-finite numbers, methods, binary data and objects that are not DynamicObjects all
    become null, and every control character is escaped as \uXXXX or its short form. Doubles are
    written in their shortest form that reads back to the same value. Text is always valid
    UTF-8: bytes that are not (such as an encoded unpaired surrogate) become U+FFFD.
*/
[[nodiscard]] std::string toJsonText (const juce::var& value);

/** A JSON object with these members, in this order. */
[[nodiscard]] juce::var
makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties);

/** The text of one bridge message: the JSON of {"eventId": eventId, "payload": payload}. */
[[nodiscard]] std::string toBridgeMessage (const juce::String& eventId, const juce::var& payload);

} // namespace Ovlo::web
