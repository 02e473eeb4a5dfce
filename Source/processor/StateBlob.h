#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Ovlo::StateBlob
{
/** The largest XML text a saved state may hold. The modulation state inside it is limited to
    16 MiB of JSON, which XML escaping can roughly double. */
inline constexpr int maxXmlBytes = 32 * 1024 * 1024;

/** The deepest element nesting a saved state may hold; the plug-in writes two levels. */
inline constexpr int maxElementNesting = 8;

/** Editor sizes a saved state may restore, in pixels. */
inline constexpr int maxEditorDimension = 8192;

/** True when `text` is XML that the framework's recursive parser reads to the tree that it
    obviously describes, within the limits above: valid UTF-8 without NUL, at most one leading
    XML declaration, no DOCTYPE, comments, CDATA or processing instructions, only the predefined
    and numeric character references, one root element whose closing tags match, nested at most
    maxElementNesting deep, and nothing but white space after it. Everything the framework's
    writer produces passes. */
[[nodiscard]] bool isPlainXml (const char* text, size_t length) noexcept;

/** The root element of a state blob in the framework's XML-in-binary format ("VC2!", length,
    text), read like juce::AudioProcessor::getXmlFromBinary but checked with isPlainXml before
    the parser sees the text; null for anything else. Attribute values are decoded in time
    linear in their length, however many character references they hold (a state written with
    multi-line JSON has one per line and quote); text content, which no state holds, is left
    out. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** Replaces every "value" of the children of `state` (PARAM, or any other type: the parameter
    tree reads every child by its "id") that is not a plain finite number
    inside its parameter's range by that parameter's default, so that a damaged value never
    reaches the processor and is never saved again. Values of unknown ids are left alone (the
    parameter tree ignores them); a missing value already means the default. */
void replaceInvalidParameterValues (juce::ValueTree& state,
                                    const juce::AudioProcessorValueTreeState& parameters);

/** An editor dimension read from a saved attribute: `fallback` when absent, not a number or
    below 100, otherwise limited to minimum..maxEditorDimension. */
[[nodiscard]] int restoreEditorDimension (const juce::var& value, int fallback, int minimum);

/** A flag read from a saved attribute: a number (non-zero is true) or "true" / "false" in any
    case; `fallback` for anything else. */
[[nodiscard]] bool restoreFlag (const juce::var& value, bool fallback);

} // namespace Ovlo::StateBlob
