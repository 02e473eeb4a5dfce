#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Ovlo
{

/** The longest address, in bytes of UTF-8, that openWithSystemOpener hands on. */
constexpr std::size_t maxOpenerAddressBytes = 32 * 1024;

/** Asks the desktop to open an address in the user's default application (the browser for a
    web address, the mail program for a mailto address) by starting its opener, xdg-open, as
    found on PATH.

    The address is one argument of that program: no shell ever sees it, and it is never run as
    a program itself. The opener runs in a session of its own, detached from this process, so it
    never lingers as a child of the host and the host's terminal signals do not reach the
    browser. Returns false when nothing was started: an empty address or one longer than
    maxOpenerAddressBytes, no opener on PATH, or a process that could not start. Whether the
    opener then finds an application is not known here. */
bool openWithSystemOpener (const juce::String& address);

/** The address "openUrlInBrowser" opens for a text, or nothing when it must not open it.
    A text with an at sign and no colon is a mail address ("mailto:" is put in front); after
    that only mailto addresses and http and https addresses with "//" and a host (an optional
    "user@" before it, an optional port after it) are opened. Characters that the system's
    launcher would hand to a shell (quotes, "$", "`", "\", blanks and control characters) are
    percent-encoded. */
std::optional<juce::String> makeBrowsableAddress (const juce::String& text);

} // namespace Ovlo
