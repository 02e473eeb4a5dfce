#include "WebJson.h"

#include <charconv>
#include <cmath>

namespace Ovlo::web
{
namespace
{
void writeString (std::string& out, const juce::String& text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    const auto utf8 = text.toStdString();

    out += '"';

    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (utf8[i]);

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
                // U+2028 and U+2029 end a line in older script engines, even inside strings.
                else if (c == 0xe2 && i + 2 < utf8.size()
                         && static_cast<unsigned char> (utf8[i + 1]) == 0x80
                         && (static_cast<unsigned char> (utf8[i + 2]) == 0xa8
                             || static_cast<unsigned char> (utf8[i + 2]) == 0xa9))
                {
                    out += static_cast<unsigned char> (utf8[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                    i += 2;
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
        out += std::to_string (static_cast<juce::int64> (value));
    }
    else if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (! std::isfinite (number))
        {
            out += "null";
            return;
        }

        char buffer[32];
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
        out += "null";
    }
}
} // namespace

std::string toJsonText (const juce::var& value)
{
    std::string text;
    writeValue (text, value);
    return text;
}

std::string toBridgeMessage (const juce::String& eventId, const juce::var& payload)
{
    std::string text = "{\"eventId\":";
    writeString (text, eventId);
    text += ",\"payload\":";
    writeValue (text, payload);
    text += '}';
    return text;
}

} // namespace Ovlo::web
