// Private to LoopbackServer.cpp: the texts the HTTP side checks and builds, free of Boost.
#pragma once

#include "../HexDigit.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/random.h>

namespace Ovlo::web::loopback
{
constexpr std::string_view bridgeScriptTag = "<script src=\"__juce__/bridge.js\"></script>";

inline std::optional<std::string> makeToken()
{
    std::array<unsigned char, 16> bytes {};
    std::size_t filled = 0;

    while (filled < bytes.size())
    {
        const auto got = ::getrandom (bytes.data() + filled, bytes.size() - filled, 0);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        filled += static_cast<std::size_t> (got);
    }

    if (filled < bytes.size())
    {
        std::ifstream urandom ("/dev/urandom", std::ios::binary);

        if (! urandom.read (reinterpret_cast<char*> (bytes.data()),
                            static_cast<std::streamsize> (bytes.size())))
            return std::nullopt;
    }

    static constexpr char digits[] = "0123456789abcdef";
    std::string token;

    for (auto byte : bytes)
    {
        token += digits[byte >> 4];
        token += digits[byte & 0x0f];
    }

    return token;
}

// Sockets must not leak into processes forked later (the web view's helper, for example).
inline void setCloseOnExec (int fd)
{
    if (const auto flags = ::fcntl (fd, F_GETFD); flags >= 0)
        ::fcntl (fd, F_SETFD, flags | FD_CLOEXEC);
}

inline bool equalInConstantTime (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;

    unsigned char difference = 0;

    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char> (a[i] ^ b[i]);

    return difference == 0;
}

/** False for anything that could step outside the root once some layer decodes or normalises
    it: "." and ".." segments, backslashes, control characters, malformed escapes and escaped
    dots, slashes, backslashes or NULs. */
inline bool isSafeRelativePath (std::string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (path[i]);

        if (c < 0x20 || c == 0x7f || c == '\\')
            return false;

        if (c == '%')
        {
            if (i + 2 >= path.size())
                return false;

            const auto high = hexDigitValue (path[i + 1]);
            const auto low = hexDigitValue (path[i + 2]);

            if (high < 0 || low < 0)
                return false;

            const auto decoded = static_cast<char> (high * 16 + low);

            if (decoded == '.' || decoded == '/' || decoded == '\\' || decoded == '\0')
                return false;
        }
    }

    std::size_t start = 0;

    while (start <= path.size())
    {
        const auto end = std::min (path.find ('/', start), path.size());
        const auto segment = path.substr (start, end - start);

        if (segment == "." || segment == "..")
            return false;

        start = end + 1;
    }

    return true;
}

inline std::string toLowerAscii (std::string_view text)
{
    std::string lower (text);

    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

    return lower;
}

/** Puts the bridge script tag right after the document's <head> start tag, so it runs before
    anything else in the page; without a <head> the tag goes after <html> or the doctype, where
    the HTML parser opens the head for it. */
inline std::string insertBridgeScript (std::string html)
{
    const auto lower = toLowerAscii (html);

    const auto endOfStartTag = [&lower] (std::string_view name) -> std::size_t
    {
        for (auto pos = lower.find (name); pos != std::string::npos;
             pos = lower.find (name, pos + 1))
        {
            const auto after = pos + name.size();

            if (after >= lower.size())
                break;

            const auto next = lower[after];

            if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r'
                || next == '\f' || next == '/')
            {
                const auto close = lower.find ('>', after);
                return close == std::string::npos ? std::string::npos : close + 1;
            }
        }

        return std::string::npos;
    };

    for (auto name :
         { std::string_view ("<head"), std::string_view ("<html"), std::string_view ("<!doctype") })
    {
        if (const auto at = endOfStartTag (name); at != std::string::npos)
        {
            html.insert (at, bridgeScriptTag);
            return html;
        }
    }

    const auto afterByteOrderMark = html.rfind ("\xef\xbb\xbf", 0) == 0 ? std::size_t { 3 } : 0;
    html.insert (afterByteOrderMark, bridgeScriptTag);
    return html;
}

inline std::string contentTypeFor (const std::string& mimeType)
{
    if (mimeType.empty())
        return "application/octet-stream";

    const auto lower = toLowerAscii (mimeType);

    if (lower.find ("charset") == std::string::npos
        && (lower.rfind ("text/", 0) == 0 || lower == "application/json"))
        return mimeType + "; charset=utf-8";

    return mimeType;
}

inline bool isHtml (const std::string& mimeType)
{
    return toLowerAscii (mimeType).rfind ("text/html", 0) == 0;
}

} // namespace Ovlo::web::loopback
