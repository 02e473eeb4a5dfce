#include "presets/BoundedJson.h"

#include <cstring>

namespace Ovlo
{
juce::var parseBoundedJson (const juce::String& text, int maxLength, int maxNesting)
{
    // Bytes, not characters: text built from invalid UTF-8 would make the framework's character
    // iteration (and its parser) step past the end.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    if (numBytes > (size_t) maxLength
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return {};

    // The parser gathers the leading digits of a number in a 64-bit integer before it looks
    // for a fraction or an exponent, and the exponent in an int: nineteen leading digits or ten
    // exponent digits overflow them.
    constexpr int maxLeadingDigits = 18, maxExponentDigits = 4;

    int depth = 0;
    char quote = 0;
    bool escaped = false;
    char previous = 0, beforePrevious = 0;
    int leadingDigits = 0, exponentDigits = 0;

    // Every character that matters here is ASCII, and no byte of a multi-byte character is.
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

        if (juce::CharacterFunctions::isDigit (c))
        {
            const bool startsNumber = ! juce::CharacterFunctions::isDigit (previous)
                                      && previous != '.' && previous != 'e' && previous != 'E'
                                      && previous != '+' && previous != '-';
            const bool continuesLeadingDigits =
                juce::CharacterFunctions::isDigit (previous) && leadingDigits > 0;
            leadingDigits = startsNumber || previous == '-' ? 1
                            : continuesLeadingDigits        ? leadingDigits + 1
                                                            : 0;
            const bool startsExponent = previous == 'e' || previous == 'E'
                                        || ((previous == '+' || previous == '-')
                                            && (beforePrevious == 'e' || beforePrevious == 'E'));
            exponentDigits = startsExponent ? 1
                             : juce::CharacterFunctions::isDigit (previous) && exponentDigits > 0
                                 ? exponentDigits + 1
                                 : 0;
            if (leadingDigits > maxLeadingDigits || exponentDigits > maxExponentDigits)
                return {};
            continue;
        }
        leadingDigits = 0;
        exponentDigits = 0;

        // After a minus sign the parser takes the next character as a digit whatever it is, so
        // "-" before the end of the text would read past it.
        if (c == '-' && ! juce::CharacterFunctions::isDigit (p[1]))
            return {};

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNesting)
                return {};
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    // Only what was checked: a text read from a file may go on after a NUL byte.
    juce::var result;
    if (juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) numBytes), result).failed())
        return {};
    return result;
}

} // namespace Ovlo
