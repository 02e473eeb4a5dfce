/*
 * Checks saved plug-in state before the framework's parser sees it, and cleans up values read from
 * it. Raw bytes first pass isPlainXml, which runs a UTF-8 check and then PlainXmlScanner's
 * one-pass structure check. readXml then rewrites the accepted text with prepareForParser, which
 * pulls attribute values containing references out and decodes them itself. It parses the rest
 * with juce::parseXML and sets the decoded values back, matching elements by their index in
 * document order. prepareForParser and decodeReferences depend on the scanner having accepted the
 * text first; the remaining functions turn loosely typed saved values into finite numbers, clamped
 * sizes and flags.
 */
#include "processor/StateBlob.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace Ovlo::StateBlob
{
namespace
{
// Decodes each multi-byte sequence and rejects stray continuation bytes, truncated sequences,
// overlong forms, code points above U+10FFFF and surrogates; for example E2 82 AC gives 0x02, then
// (0x02<<6|0x02)<<6|0x2C = 0x20AC, which is at least 0x800 and passes.
bool isValidUtf8 (const unsigned char* p, const unsigned char* end) noexcept
{
    while (p != end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        int continuationBytes = 0;
        uint32_t codePoint = 0;
        if ((lead & 0xe0) == 0xc0)
            continuationBytes = 1, codePoint = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            continuationBytes = 2, codePoint = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            continuationBytes = 3, codePoint = lead & 0x07u;
        else
            return false;

        // Checked before the loop, so a sequence cut off by the end of the buffer never reads past
        // it.
        if (end - p < continuationBytes)
            return false;

        for (int i = 0; i < continuationBytes; ++i, ++p)
        {
            if ((*p & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (*p & 0x3fu);
        }

        // Indexed by the continuation count: a value below the smallest code point of its length
        // could have been written shorter, so C0 80 decodes to 0 and fails.
        constexpr uint32_t smallestOfLength[] = { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallestOfLength[continuationBytes] || codePoint > 0x10ffff
            || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }
    return true;
}

/** A one-pass, non-recursive check of the XML subset that the framework's writer produces. */
class PlainXmlScanner
{
public:
    PlainXmlScanner (const char* text, size_t length) noexcept
        : p (text)
        , end (text + length)
    {
    }

    // Accepts an optional declaration, then one root element. depth rises only for non-empty start
    // tags and falls at end tags, so a root written as <a/> leaves depth at 0 and skips the loop.
    // Any '<' starts a tag, so comments, CDATA and DOCTYPE fail on their first name character.
    bool scanDocument() noexcept
    {
        skipSpace();
        if (startsWith ("<?xml"))
        {
            p += 5;
            // The framework's reader skips to the first "?>"; nothing in between may open a tag.
            while (! startsWith ("?>"))
                if (atEnd() || *p++ == '<')
                    return false;
            p += 2;
            skipSpace();
        }

        if (! scanStartTag())
            return false;

        while (depth > 0)
        {
            if (atEnd())
                return false;

            if (*p == '<')
            {
                if (! (startsWith ("</") ? scanEndTag() : scanStartTag()))
                    return false;
            }
            else if (*p == '&')
            {
                if (! scanReference())
                    return false;
            }
            else
            {
                ++p; // text
            }
        }

        // Only white space may follow the root; a second root or stray text leaves atEnd false.
        skipSpace();
        return atEnd();
    }

private:
    static bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    static bool isNameStart (char c) noexcept
    {
        // Only ASCII letters start names, so element or attribute names with non-ASCII characters
        // are rejected even though the UTF-8 check accepted them.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    [[nodiscard]] bool atEnd() const noexcept { return p == end; }

    [[nodiscard]] bool startsWith (std::string_view s) const noexcept
    {
        // Comparing the remaining length first keeps memcmp inside the buffer.
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (*p))
            ++p;
    }

    bool scanName (std::string_view& name) noexcept
    {
        const auto* start = p;
        if (atEnd() || ! isNameStart (*p))
            return false;
        while (! atEnd() && isNameChar (*p))
            ++p;
        name = { start, (size_t) (p - start) };
        return true;
    }

    // At '&': one of the five predefined entities or a character reference to a code point
    // other than NUL and the surrogates.
    bool scanReference() noexcept
    {
        ++p;
        for (const std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (entity))
            {
                p += entity.size();
                return true;
            }
        }

        if (! startsWith ("#"))
            return false;
        ++p;

        const bool hex = startsWith ("x");
        if (hex)
            ++p;

        const auto* digitsStart = p;
        // At most eight digits are taken, which fits uint32_t in either base. isxdigit admits
        // letters in decimal form too, but from_chars then stops early and last != p rejects it;
        // for example &#1a; parses only "1".
        while (! atEnd() && p - digitsStart < 8 && std::isxdigit ((unsigned char) *p))
            ++p;

        uint32_t codePoint = 0;
        const auto [last, error] = std::from_chars (digitsStart, p, codePoint, hex ? 16 : 10);
        if (error != std::errc() || last != p || ! startsWith (";"))
            return false;
        ++p;
        // The same code points isValidUtf8 refuses in raw bytes are refused here, plus NUL;
        // &#xD800; parses to 0xD800 and fails.
        return codePoint != 0 && codePoint <= 0x10ffff
               && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
    }

    bool scanQuotedValue() noexcept
    {
        // The caller has checked that p is at ' or "; the value runs to the same quote character,
        // so the other kind may appear inside it.
        const auto quote = *p++;
        while (! atEnd() && *p != quote)
        {
            if (*p == '<')
                return false;
            if (*p == '&')
            {
                if (! scanReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (atEnd())
            return false;
        ++p;
        return true;
    }

    // At '<': a tag name, attributes with quoted values, then "/>" or '>' (which opens a level).
    bool scanStartTag() noexcept
    {
        if (! startsWith ("<"))
            return false;
        ++p;

        std::string_view name;
        if (! scanName (name))
            return false;

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++p;
                // The limit is checked only when a level opens; empty-element tags never count
                // toward it.
                if (depth == maxElementNesting)
                    return false;
                // Names are views into the scanned text, which outlives the scanner, so no copies
                // are made.
                openNames[(size_t) depth++] = name;
                return true;
            }

            std::string_view attribute;
            if (! scanName (attribute))
                return false;
            skipSpace();
            if (! startsWith ("="))
                return false;
            ++p;
            skipSpace();
            if (atEnd() || (*p != '"' && *p != '\''))
                return false;
            if (! scanQuotedValue())
                return false;
        }
    }

    // At "</": the name of the innermost open element, then '>'.
    bool scanEndTag() noexcept
    {
        p += 2;
        std::string_view name;
        // depth is at least 1 here, because scanDocument calls this only inside its loop, which
        // runs while depth > 0.
        if (! scanName (name) || name != openNames[(size_t) depth - 1])
            return false;
        skipSpace();
        if (! startsWith (">"))
            return false;
        ++p;
        --depth;
        return true;
    }

    const char* p;
    const char* const end;
    std::array<std::string_view, (size_t) maxElementNesting> openNames;
    int depth = 0;
};

// Encodes one code point as one to four bytes; for example 0xE9 is below 0x800, giving 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8 (std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out += (char) codePoint;
        return;
    }

    if (codePoint < 0x800)
    {
        out += (char) (0xc0 | (codePoint >> 6));
    }
    else
    {
        if (codePoint < 0x10000)
        {
            out += (char) (0xe0 | (codePoint >> 12));
        }
        else
        {
            out += (char) (0xf0 | (codePoint >> 18));
            out += (char) (0x80 | ((codePoint >> 12) & 0x3f));
        }
        out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
    }
    out += (char) (0x80 | (codePoint & 0x3f));
}

/** The text of an attribute value that passed PlainXmlScanner, its references replaced. */
std::string decodeReferences (std::string_view value)
{
    std::string decoded;
    decoded.reserve (value.size());

    for (size_t i = 0; i < value.size();)
    {
        if (value[i] != '&')
        {
            // find returns npos when no '&' remains; min turns that into the end of the value, so
            // the whole tail is copied at once.
            const auto next = std::min (value.find ('&', i), value.size());
            decoded.append (value.substr (i, next - i));
            i = next;
            continue;
        }

        // The value passed the scanner, so every '&' starts a reference that ends in ';'.
        const auto semicolon = value.find (';', i);
        const auto name = value.substr (i + 1, semicolon - i - 1);
        i = semicolon + 1;

        if (name == "amp")
            decoded += '&';
        else if (name == "lt")
            decoded += '<';
        else if (name == "gt")
            decoded += '>';
        else if (name == "quot")
            decoded += '"';
        else if (name == "apos")
            decoded += '\'';
        else
        {
            // Anything else is a numeric reference: "#" then decimal digits, or "#x" then hex
            // digits. For example "#x41" is read in base 16 from offset 2 as 0x41 and appends 'A'.
            const bool hex = name.size() > 1 && name[1] == 'x';
            uint32_t codePoint = 0;
            std::from_chars (name.data() + (hex ? 2 : 1), name.data() + name.size(), codePoint,
                             hex ? 16 : 10);
            appendUtf8 (decoded, codePoint);
        }
    }

    return decoded;
}

/** An attribute whose value held references, taken out of the text given to the parser. */
struct DecodedAttribute
{
    size_t elementIndex; ///< in document order
    std::string name, value;
};

/** Text that passed PlainXmlScanner, made ready for the framework's parser: its reader appends
    every reference to the text read so far by measuring and copying all of it, so a value with
    many references (every line break and quote of a JSON text) costs the square of its length.
    Attribute values holding references are therefore decoded here, in one pass, and left empty
    in the text; text content, which the value tree ignores, is dropped. */
struct PreparedXml
{
    std::string text;
    std::vector<DecodedAttribute> attributes;
};

// Rebuilds the scanned text tag by tag. Declarations and end tags are copied whole, and bytes
// outside tags are dropped. Inside a start tag each byte is copied, except quoted values
// containing '&', which become an empty pair of quotes and are recorded with the element's index.
PreparedXml prepareForParser (const char* p, const char* end)
{
    PreparedXml prepared;
    prepared.text.reserve ((size_t) (end - p));
    size_t elementCount = 0;

    // Copies up to and including the next occurrence of last; the scanner guarantees that it
    // exists.
    const auto copyThrough = [&] (std::string_view last)
    {
        const auto rest = std::string_view (p, (size_t) (end - p));
        const auto stop = rest.find (last) + last.size();
        prepared.text.append (p, stop);
        p += stop;
    };

    while (p != end)
    {
        if (*p != '<')
        {
            ++p; // text content and white space between tags
            continue;
        }

        if (p[1] == '?' || p[1] == '/')
        {
            copyThrough (p[1] == '?' ? "?>" : ">");
            continue;
        }

        // Counted for every start tag, self-closing ones included, which matches the preorder that
        // collectInDocumentOrder builds.
        const auto elementIndex = elementCount++;
        for (;;)
        {
            const auto c = *p;
            if (c == '>')
            {
                prepared.text += c;
                ++p;
                break;
            }

            if (c != '"' && c != '\'')
            {
                prepared.text += c;
                ++p;
                continue;
            }

            const auto* valueStart = p + 1;
            // The scanner guarantees a closing quote of the same kind, so memchr finds it.
            const auto* valueEnd =
                static_cast<const char*> (std::memchr (valueStart, c, (size_t) (end - valueStart)));
            const std::string_view value (valueStart, (size_t) (valueEnd - valueStart));

            if (value.find ('&') == std::string_view::npos)
            {
                prepared.text.append (p, (size_t) (valueEnd - p + 1));
            }
            else
            {
                // The name is what precedes '=' and optional white space.
                auto nameEnd = prepared.text.find_last_not_of (" \t\r\n=");
                auto nameStart = prepared.text.find_last_of (" \t\r\n", nameEnd);
                prepared.attributes.push_back (
                    { elementIndex, prepared.text.substr (nameStart + 1, nameEnd - nameStart),
                      decodeReferences (value) });
                // The empty value keeps the tag well formed and the attribute present; readXml
                // overwrites it after parsing.
                prepared.text += c;
                prepared.text += c;
            }
            p = valueEnd + 1;
        }
    }

    return prepared;
}

// Preorder walk: a parent comes before its children, and children keep their order, which is the
// order their start tags appear in the text.
void collectInDocumentOrder (juce::XmlElement& element, std::vector<juce::XmlElement*>& elements)
{
    elements.push_back (&element);
    for (auto* child : element.getChildIterator())
        collectInDocumentOrder (*child, elements);
}

/** A plain decimal number that is finite; nothing for other text, binary data or void. */
std::optional<double> readFiniteNumber (const juce::var& value)
{
    // Numeric vars are taken as they are; only NaN and infinities are refused.
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto number = (double) value;
        return std::isfinite (number) ? std::optional (number) : std::nullopt;
    }

    if (! value.isString())
        return std::nullopt;

    // The trimmed string must be one complete number: "1.5x" stops at 'x', so last != end and
    // nothing is returned.
    const auto text = value.toString().trim().toStdString();
    double number = 0.0;
    const auto* end = text.data() + text.size();
    const auto [last, error] = std::from_chars (text.data(), end, number);
    if (text.empty() || error != std::errc() || last != end || ! std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace

// Cheap checks come first: null, empty, oversized input or input with an embedded NUL is refused
// before either full pass runs.
bool isPlainXml (const char* text, size_t length) noexcept
{
    if (text == nullptr || length == 0 || length > (size_t) maxXmlBytes
        || std::memchr (text, 0, length) != nullptr)
        return false;

    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    return isValidUtf8 (bytes, bytes + length) && PlainXmlScanner (text, length).scanDocument();
}

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    constexpr uint32_t magic = 0x21324356; // "VC2!"
    // More than 8 bytes are needed so that at least one byte of text follows the magic number and
    // the length field.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto announced =
        (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // The length field is read as a signed int, so a value with the top bit set is negative and
    // refused.
    if (announced <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // The shorter of the announced length and the bytes actually present is used, so a length
    // larger than the buffer cannot read beyond it.
    const auto length = juce::jmin (sizeInBytes - 8, announced);
    if (! isPlainXml (text, (size_t) length))
        return {};

    const auto prepared = prepareForParser (text, text + length);
    auto root =
        juce::parseXML (juce::String::fromUTF8 (prepared.text.data(), (int) prepared.text.size()));
    if (root == nullptr)
        return {};

    std::vector<juce::XmlElement*> elements;
    collectInDocumentOrder (*root, elements);
    // Indices come from counting start tags in the text the parser read, so they line up with the
    // preorder list; the size check skips any index beyond it.
    for (const auto& attribute : prepared.attributes)
        if (attribute.elementIndex < elements.size())
            elements[attribute.elementIndex]->setAttribute (
                juce::Identifier (
                    juce::String::fromUTF8 (attribute.name.data(), (int) attribute.name.size())),
                juce::String::fromUTF8 (attribute.value.data(), (int) attribute.value.size()));

    return root;
}

void replaceInvalidParameterValues (juce::ValueTree& state,
                                    const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idKey ("id"), valueKey ("value");

    // The parameter tree reads every child with a parameter's id, whatever its type.
    for (auto child : state)
    {
        if (! child.hasProperty (valueKey))
            continue;

        auto* parameter = parameters.getParameter (child[idKey].toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto value = readFiniteNumber (child[valueKey]);
        // An unreadable or out-of-range value is replaced by the default converted from its 0..1
        // form; for example, with a linear range of 0..10 and a default of 0.5, "abc" becomes 5.
        if (! value || *value < (double) range.start || *value > (double) range.end)
            child.setProperty (valueKey, range.convertFrom0to1 (parameter->getDefaultValue()),
                               nullptr);
    }
}

int restoreEditorDimension (const juce::var& value, int fallback, int minimum)
{
    const auto number = readFiniteNumber (value);
    if (! number || *number < 100.0)
        return fallback;
    // jlimit keeps the number within the int range before the cast, which truncates, so 640.9
    // becomes 640 and 20000 becomes 8192.
    return (int) juce::jlimit ((double) minimum, (double) maxEditorDimension, *number);
}

bool restoreFlag (const juce::var& value, bool fallback)
{
    // Order matters: bools first, then numbers including numeric strings such as "0", and only
    // then the words true and false.
    if (value.isBool())
        return (bool) value;
    if (const auto number = readFiniteNumber (value))
        return *number != 0.0;
    if (value.isString() && value.toString().trim().equalsIgnoreCase ("true"))
        return true;
    if (value.isString() && value.toString().trim().equalsIgnoreCase ("false"))
        return false;
    return fallback;
}

} // namespace Ovlo::StateBlob
