#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Ovlo::test
{
/** A saved-state blob in the framework's XML-in-binary framing around any text, well formed or
    not, as a damaged project would hand it to the plug-in. */
inline juce::MemoryBlock blobOfText (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
/** The XML text inside a saved-state blob (empty for anything shorter than its framing). */
inline juce::String textOfBlob (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                   (int) blob.getSize() - 9);
}
} // namespace Ovlo::test
