#pragma once

#include "crash/ChildProcess.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace Ovlo::test
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs ovlo-render in a process group of its own, killed if it outlives the call. With a
    `fileSizeLimitBlocks`, the shell that starts it limits the size of the files it may write
    (in 512-byte blocks), so that writing fails part way. */
inline RunResult runTool (const juce::StringArray& arguments, int fileSizeLimitBlocks = 0)
{
    std::vector<std::string> args;
    std::string program = OVLO_RENDER_BINARY;
    if (fileSizeLimitBlocks > 0)
    {
        program = "/bin/sh";
        args = { "-c",
                 "ulimit -f " + std::to_string (fileSizeLimitBlocks) + " && exec \"$0\" \"$@\"",
                 OVLO_RENDER_BINARY };
    }
    for (const auto& argument : arguments)
        args.push_back (argument.toStdString());
    args.push_back ("--quiet");

    const juce::TemporaryFile log ("log");
    Ovlo::test::ChildProcess process (program, args, {}, log.getFile());
    const auto ending = process.wait (120000);
    auto output = process.getOutput();
    if (! ending.exited)
        output << "\n" << juce::String (Ovlo::test::describe (ending));
    return { ending.exited ? ending.exitCode : -1, output };
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                      double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                             (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

} // namespace Ovlo::test
