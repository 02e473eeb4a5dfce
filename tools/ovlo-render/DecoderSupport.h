#pragma once

#include "AudioFileDecoder.h"

#include <cstdint>
#include <cstring>
#include <optional>

/* What the decoders of each format share with AudioFileDecoder::open. */
namespace Ovlo::render::decoding
{
juce::String describeLength (juce::int64 samples);

/** Why a header's channel count or sample rate cannot be right, or empty. */
juce::String checkLayout (int channels, double rate);

/** Reads `size` bytes at the stream's position, or fails. */
bool readExactly (juce::InputStream& stream, void* destination, int size);

std::unique_ptr<AudioFileDecoder> openWav (std::unique_ptr<juce::InputStream>, juce::String& error);
std::unique_ptr<AudioFileDecoder> openAiff (std::unique_ptr<juce::InputStream>, bool isAifc,
                                            juce::String& error);
std::unique_ptr<AudioFileDecoder> openFlac (std::unique_ptr<juce::InputStream>,
                                            juce::String& error);
std::unique_ptr<AudioFileDecoder> openVorbis (std::unique_ptr<juce::InputStream>,
                                              juce::String& error);

} // namespace Ovlo::render::decoding
