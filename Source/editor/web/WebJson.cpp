/*
 * Converts between JSON text and juce::var for the bridge. readJson checks the size and rewrites
 * escapes of lone surrogates. It then feeds nlohmann's SAX parser into VarBuilder, which builds
 * vars without recursion and records the first reason for refusal next to whatever it has read.
 * The writer is separate. It emits only well-formed UTF-8, replacing invalid bytes with U+FFFD and
 * escaping quotes, backslashes, control characters, U+2028 and U+2029. toBridgeMessage and
 * makeObject are shorthands for the message shape the page expects and for building objects.
 */
#include "WebJson.h"
#include "HexDigit.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace Ovlo::web
{
namespace
{
constexpr std::string_view replacementCharacter = "\xef\xbf\xbd"; // U+FFFD in UTF-8

// A continuation byte has the bit pattern 10xxxxxx.
bool isContinuation (unsigned char c) { return (c & 0xc0) == 0x80; }

/** The length of the well-formed UTF-8 sequence at the start of text, or 0 when it is not one.
    Overlong forms, encoded surrogates and code points above U+10FFFF are not well formed. */
std::size_t wellFormedSequenceLength (std::string_view text)
{
    const auto byteAt = [&text] (std::size_t i) { return static_cast<unsigned char> (text[i]); };
    const auto lead = byteAt (0);

    if (lead < 0x80)
        return 1;

    // Leads 0x80 to 0xc1 are continuation bytes or overlong two-byte forms. Leads from 0xf5 would
    // exceed U+10FFFF. Both give 0.
    const auto length = lead >= 0xc2 && lead <= 0xdf   ? std::size_t { 2 }
                        : lead >= 0xe0 && lead <= 0xef ? std::size_t { 3 }
                        : lead >= 0xf0 && lead <= 0xf4 ? std::size_t { 4 }
                                                       : std::size_t { 0 };

    // A sequence cut short at the end of the text is not well formed.
    if (length == 0 || text.size() < length)
        return 0;

    for (std::size_t i = 1; i < length; ++i)
        if (! isContinuation (byteAt (i)))
            return 0;

    const auto second = byteAt (1);

    // These second-byte limits reject overlong three- and four-byte forms, surrogates (for example
    // "\xed\xa0\x80", U+D800) and code points past U+10FFFF.
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)
        || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
        return 0;

    return length;
}

void writeString (std::string& out, const juce::String& text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    const auto utf8 = text.toStdString();

    out += '"';

    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (utf8[i]);

        if (c >= 0x80)
        {
            // On length 0 only this byte is replaced, and the next byte is examined afresh. For
            // example, "\xc3(" becomes U+FFFD then "(".
            const auto length = wellFormedSequenceLength (std::string_view (utf8).substr (i));

            if (length == 0)
            {
                // An encoded surrogate is one character of UTF-16 gone astray: one U+FFFD.
                if (c == 0xed && i + 2 < utf8.size()
                    && static_cast<unsigned char> (utf8[i + 1]) >= 0xa0
                    && isContinuation (static_cast<unsigned char> (utf8[i + 1]))
                    && isContinuation (static_cast<unsigned char> (utf8[i + 2])))
                    i += 2;

                out += replacementCharacter;
                continue;
            }

            // U+2028 and U+2029 end a line in older script engines, even inside strings.
            if (c == 0xe2 && static_cast<unsigned char> (utf8[i + 1]) == 0x80
                && (static_cast<unsigned char> (utf8[i + 2]) == 0xa8
                    || static_cast<unsigned char> (utf8[i + 2]) == 0xa9))
                out += static_cast<unsigned char> (utf8[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            else
                out.append (utf8, i, length);

            // The loop's ++i steps over the last byte of the sequence.
            i += length - 1;
            continue;
        }

        switch (c)
        {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;

            default:
                if (c < 0x20)
                {
                    out += "\\u00";
                    out += hexDigits[c >> 4];
                    out += hexDigits[c & 0x0f];
                }
                else
                {
                    out += static_cast<char> (c);
                }
                break;
        }
    }

    out += '"';
}

void writeValue (std::string& out, const juce::var& value)
{
    if (value.isBool())
    {
        out += static_cast<bool> (value) ? "true" : "false";
    }
    else if (value.isInt() || value.isInt64())
    {
        // Both integer kinds are written through int64 without loss.
        out += std::to_string (static_cast<juce::int64> (value));
    }
    else if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        // JSON has no NaN or infinity, so those are written as null.
        if (! std::isfinite (number))
        {
            out += "null";
            return;
        }

        char buffer[32];
        // to_chars without a format gives the shortest text that reads back to the same double,
        // which fits in 32 bytes.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), number);
        out.append (buffer, result.ptr);
    }
    else if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        out += '[';

        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';

            writeValue (out, array->getReference (i));
        }

        out += ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out += '{';
        auto first = true;

        // Members are written in the object's property order, with names escaped like any string.
        for (const auto& property : object->getProperties())
        {
            if (! first)
                out += ',';

            first = false;
            writeString (out, property.name.toString());
            out += ':';
            writeValue (out, property.value);
        }

        out += '}';
    }
    else
    {
        // Every other kind of var is written as null, including void and undefined.
        out += "null";
    }
}

/** The code unit of the escape "\uXXXX" at text[at], or -1 when there is none. */
int escapedCodeUnitAt (std::string_view text, std::size_t at)
{
    // All six characters must be present. The result is from 0 to 0xffff.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;

    auto unit = 0;

    for (std::size_t i = at + 2; i < at + 6; ++i)
    {
        const auto digit = hexDigitValue (text[i]);

        if (digit < 0)
            return -1;

        unit = unit * 16 + digit;
    }

    return unit;
}

bool isHighSurrogate (int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (int unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

/** The text with every escape of an unpaired surrogate replaced by "\ufffd" (same length);
    empty when there is none. A backslash only ever starts an escape inside a string of valid
    JSON, so this needs no knowledge of where strings begin; invalid JSON stays invalid. */
std::string replaceUnpairedSurrogateEscapes (std::string_view text)
{
    std::string replaced;

    for (auto at = text.find ('\\'); at != std::string_view::npos; at = text.find ('\\', at))
    {
        const auto unit = escapedCodeUnitAt (text, at);

        if (unit < 0)
        {
            // Skips the backslash and the character after it. An escaped backslash followed by
            // "ud800" is therefore never taken for an escape.
            at += 2; // any other escape, or a fault the parser reports
            continue;
        }

        // A valid pair is skipped whole, so its low half is not seen alone.
        if (isHighSurrogate (unit) && isLowSurrogate (escapedCodeUnitAt (text, at + 6)))
        {
            at += 12;
            continue;
        }

        if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            // The copy is made only at the first replacement. An empty result tells the caller the
            // text needs no change.
            if (replaced.empty())
                replaced.assign (text);

            // The replacement is also six characters, so the offsets found in text stay valid in
            // replaced.
            replaced.replace (at, 6, "\\ufffd");
        }

        at += 6;
    }

    return replaced;
}

/** Builds juce::var values from the parser's events, without recursion. Below the nesting
    limit it only counts levels, so that a refused text is still read to its end (its outer
    members tell the bridge whom to answer). */
class VarBuilder : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit VarBuilder (int maxNestingIn)
        : maxNesting (maxNestingIn)
    {
    }

    bool null() override { return add (juce::var()); }
    bool boolean (bool value) override { return add (value); }

    bool number_integer (number_integer_t value) override { return addInteger (value); }

    bool number_unsigned (number_unsigned_t value) override
    {
        // Unsigned values up to the int64 maximum stay integers. Larger ones, up to
        // 18446744073709551615, become doubles and lose precision.
        if (value <= static_cast<number_unsigned_t> (std::numeric_limits<juce::int64>::max()))
            return addInteger (static_cast<juce::int64> (value));

        return add (static_cast<double> (value));
    }

    // The parser itself refuses numbers beyond the range of a double.
    bool number_float (number_float_t value, const string_t&) override { return add (value); }

    bool string (string_t& value) override { return add (toJuceString (value)); }

    bool binary (binary_t&) override
    {
        // Binary values come only from binary formats, never from JSON text.
        refuse ("binary data");
        return false;
    }

    bool start_object (std::size_t) override
    {
        return open (juce::var (new juce::DynamicObject()));
    }

    bool key (string_t& name) override
    {
        // The name waits in the current object's slot until its value arrives. Names inside
        // skipped levels are ignored.
        if (skippedLevels == 0)
            keys.back() = toJuceString (name);

        return true;
    }

    bool end_object() override { return close(); }

    bool start_array (std::size_t) override { return open (juce::Array<juce::var>()); }

    bool end_array() override { return close(); }

    bool parse_error (std::size_t, const std::string&,
                      const nlohmann::detail::exception& exception) override
    {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ...": the part
        // after the tag, cut short, since it quotes the token read last, however long.
        constexpr int maxReasonLength = 160;
        // Only the part after the exception tag is kept.
        auto reason = juce::String (exception.what()).fromFirstOccurrenceOf ("] ", false, false);

        if (reason.length() > maxReasonLength)
            reason = reason.substring (0, maxReasonLength) + "...";

        // Returning false stops the parse. What was read so far stays in root.
        refuse ("not valid JSON (" + reason + ")");
        return false;
    }

    JsonReading finish()
    {
        // After a syntax error the outermost container still holds what was read before it.
        return { root, error };
    }

private:
    void refuse (const juce::String& reason)
    {
        // Only the first reason is kept, so a later refusal does not hide the cause.
        if (error.isEmpty())
            error = reason;
    }

    juce::String toJuceString (const std::string& utf8)
    {
        // A NUL character refuses the text, but the string is still added so that parsing reads
        // on.
        if (utf8.find ('\0') != std::string::npos)
            refuse ("a string holds a NUL character");

        return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
    }

    bool addInteger (juce::int64 value)
    {
        // Values in int range become int, others int64. For example, 3000000000 stays an int64.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return add (static_cast<int> (value));

        return add (value);
    }

    bool add (const juce::var& value)
    {
        // Values inside levels past the limit are counted through and dropped.
        if (skippedLevels > 0)
            return true;

        if (containers.empty())
        {
            root = value;
            return true;
        }

        auto& container = containers.back();

        if (auto* array = container.getArray())
            array->add (value);
        else if (keys.back().isNotEmpty())
            container.getDynamicObject()->setProperty (keys.back(), value);

        return true;
    }

    bool open (juce::var container)
    {
        if (skippedLevels > 0)
        {
            ++skippedLevels;
            return true;
        }

        // With maxNesting 64, 64 nested containers are built and the 65th is refused. It and
        // everything inside it are skipped until its matching close.
        if (static_cast<int> (containers.size()) >= maxNesting)
        {
            refuse ("nested deeper than " + juce::String (maxNesting) + " levels");
            skippedLevels = 1;
            return true;
        }

        // The container joins its parent before it is pushed. The partial tree therefore stays
        // reachable from root even after a later error.
        add (container);
        containers.push_back (std::move (container));
        keys.emplace_back();
        return true;
    }

    bool close()
    {
        if (skippedLevels > 0)
        {
            --skippedLevels;
            return true;
        }

        containers.pop_back();
        keys.pop_back();
        return true;
    }

    const int maxNesting;
    juce::var root;
    std::vector<juce::var> containers;
    std::vector<juce::String> keys;
    std::size_t skippedLevels = 0;
    juce::String error;
};
} // namespace

JsonReading readJson (std::string_view text, int maxNesting, std::size_t maxBytes)
{
    // Oversized text is refused before it is scanned at all.
    if (text.size() > maxBytes)
        return { {}, "longer than " + juce::String ((juce::int64) maxBytes) + " bytes" };

    const auto replaced = replaceUnpairedSurrogateEscapes (text);
    // An empty replacement means the text needed no change.
    const std::string_view input = replaced.empty() ? text : std::string_view (replaced);

    VarBuilder builder (maxNesting);
    // Errors reach the builder through parse_error, which ends the parse.
    nlohmann::json::sax_parse (input.begin(), input.end(), &builder);
    return builder.finish();
}

std::string toJsonText (const juce::var& value)
{
    std::string text;
    writeValue (text, value);
    return text;
}

std::string toBridgeMessage (const juce::String& eventId, const juce::var& payload)
{
    // Writes the {"eventId", "payload"} shape directly, without building an object first.
    std::string text = "{\"eventId\":";
    writeString (text, eventId);
    text += ",\"payload\":";
    writeValue (text, payload);
    text += '}';
    return text;
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    // If a name is given twice, the later value wins.
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object.get());
}

} // namespace Ovlo::web
