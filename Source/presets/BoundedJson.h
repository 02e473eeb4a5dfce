#pragma once

#include <juce_core/juce_core.h>

namespace Ovlo
{
/** Parses JSON text from outside (a preset document, a saved modulation state) with the
    framework's parser, after checking what that recursive parser cannot survive: text longer
    than `maxLength` characters, arrays and objects nested deeper than `maxNesting`, and whole
    numbers with more digits than a 64-bit integer holds. The count sees strings exactly where
    the parser does (double- or single-quoted, with backslash escapes), so nesting cannot hide
    inside a quote. Text that is not valid UTF-8, fails a check or is not JSON gives a void
    value. `maxLength` counts UTF-8 bytes. */
[[nodiscard]] juce::var parseBoundedJson (const juce::String& text, int maxLength, int maxNesting);

} // namespace Ovlo
