#include "presets/BoundedJson.h"

#include <cstring>

namespace Ovlo
{
namespace
{
bool isDigit (char c) noexcept { return juce::CharacterFunctions::isDigit (c); }

/** Counts the digits of the number being read. The parser gathers the leading digits of a number
    in a 64-bit integer before it looks for a fraction or an exponent, and the exponent in an int:
    nineteen leading digits or ten exponent digits overflow them. */
struct NumberDigits
{
    static constexpr int maxLeading = 18, maxExponent = 4;
    int leading = 0, exponent = 0;

    /** Takes the digit `c`; false when the number has grown too long for the parser. */
    bool take (char previous, char beforePrevious) noexcept
    {
        const bool startsNumber = ! isDigit (previous) && previous != '.' && previous != 'e'
                                  && previous != 'E' && previous != '+' && previous != '-';
        const bool continuesLeading = isDigit (previous) && leading > 0;
        leading = startsNumber || previous == '-' ? 1 : continuesLeading ? leading + 1 : 0;

        const bool afterE = beforePrevious == 'e' || beforePrevious == 'E';
        const bool startsExponent =
            previous == 'e' || previous == 'E' || ((previous == '+' || previous == '-') && afterE);
        exponent = startsExponent ? 1 : isDigit (previous) && exponent > 0 ? exponent + 1 : 0;
        return leading <= maxLeading && exponent <= maxExponent;
    }
};

/** True when the parser can read `bytes` safely: no array or object nested deeper than
    `maxNesting`, no number too long for it, no "-" without a digit after it. Every character that
    matters here is ASCII, and no byte of a multi-byte character is. */
bool isSafeToParse (const char* bytes, int maxNesting) noexcept
{
    int depth = 0;
    char quote = 0;
    bool escaped = false;
    char previous = 0, beforePrevious = 0;
    NumberDigits digits;

    for (const auto* p = bytes; *p != 0; beforePrevious = previous, previous = *p, ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (isDigit (c))
        {
            if (! digits.take (previous, beforePrevious))
                return false;
            continue;
        }
        digits = {};

        // After a minus sign the parser takes the next character as a digit whatever it is, so
        // "-" before the end of the text would read past it.
        if (c == '-' && ! isDigit (p[1]))
            return false;

        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxNesting)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}
} // namespace

juce::var parseBoundedJson (const juce::String& text, int maxLength, int maxNesting)
{
    // Bytes, not characters: text built from invalid UTF-8 would make the framework's character
    // iteration (and its parser) step past the end.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    if (numBytes > (size_t) maxLength
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes)
        || ! isSafeToParse (bytes, maxNesting))
        return {};

    // Only what was checked: a text read from a file may go on after a NUL byte.
    juce::var result;
    if (juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) numBytes), result).failed())
        return {};
    return result;
}

} // namespace Ovlo
