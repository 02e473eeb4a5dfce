// ovlo-ui's host-automation input, run as a user runs it: commands on standard input, answers on
// standard output.
#include "crash/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace
{
// Runs ovlo-ui through a shell that feeds it a command file on standard input, polls its output
// for up to 60 s until there is one line per command plus the address line, then checks each
// line's start. With the 22 cases below, that is 23 lines.
TEST (PageHostInput, ReadsSwitchesAndChoicesAsWordsAndRefusesWhatItCannotRead)
{
    // Answers are compared with startsWith, so a line may carry more text after the expected
    // answer.
    struct Case
    {
        const char* command;
        const char* answer; // the line printed for it
    };

    // Each refusal is followed by a "get" that shows the value unchanged.
    const Case cases[] {
        { "set delta on", "delta = 1" },
        { "set delta OFF", "delta = 0" },
        { "set bypass yes", "bypass = 1" },
        { "set bypass maybe", "error: value \"maybe\" for bypass must be on or off" },
        { "get bypass", "bypass = 1" },
        { "set bypass 2", "error: value \"2\" for bypass must be on or off" },
        { "set bypass false", "bypass = 0" },
        { "set oversamplingFactor 4x", "oversamplingFactor = 2" },
        { "set highpassSlope 24 dB/oct", "highpassSlope = 2" },
        { "set scaleType harmonic min", "scaleType = 3" },
        { "set scaleType 1", "scaleType = 1" },
        { "set scaleType Lydian", "error: value \"Lydian\" is not a choice of scaleType" },
        { "get scaleType", "scaleType = 1" },
        { "set morph 40", "morph = 40" },
        { "set morph on", "error: value \"on\" for morph is not a number" },
        { "set morph 1-2", "error: value \"1-2\" for morph is not a number" },
        { "set morph 200", "error: value 200 is out of range for morph" },
        { "get morph", "morph = 40" },
        { "set nothing 1", "error: no such command or parameter: set nothing 1" },
        { "set bypass \xf9Qn", "error: the line is not UTF-8 text" },
        { "get bypass", "bypass = 0" },
    };

    // The folder also serves as HOME for the child below.
    const juce::TemporaryFile folder ("ui");
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto commands = folder.getFile().getChildFile ("commands.txt");
    const auto output = folder.getFile().getChildFile ("output.txt");
    // Every command, the last one included, ends in a newline, so each is a complete line when the
    // UI reads it.
    std::string text;
    for (const auto& c : cases)
        text += c.command + std::string ("\n");
    ASSERT_TRUE (commands.replaceWithData (text.data(), text.size()));

    // In the shell's -c script, $0 is the UI binary and $1 the command file. exec replaces the
    // shell, so the child is the UI itself, and its input ends after the last command.
    Ovlo::test::ChildProcess ui (
        "/bin/sh",
        { "-c", "exec \"$0\" < \"$1\"", OVLO_UI_BINARY, commands.getFullPathName().toStdString() },
        { { "HOME", folder.getFile().getFullPathName().toStdString() },
          { "XDG_CONFIG_HOME", std::nullopt } },
        output);

    // Every command gets one line; the page's address comes first.
    const auto expectedLines = (int) std::size (cases) + 1;
    juce::StringArray lines;
    // A 60 s bound, so a UI that stops answering fails the test instead of hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (lines.size() < expectedLines && juce::Time::getMillisecondCounter() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // The whole output is read again on each pass. trimEnd drops the final newline, so no
        // empty last line is counted.
        lines = juce::StringArray::fromLines (ui.getOutput().trimEnd());
        // This line is not an answer to any command, so it is removed before lines are counted
        // against the cases.
        lines.removeString ("control parameter index: -1");
    }

    // Asserted, so the indexing below stays in range. The full output is printed on a mismatch.
    ASSERT_EQ (lines.size(), expectedLines) << ui.getOutput();
    EXPECT_TRUE (lines[0].startsWith ("http://127.0.0.1:")) << lines[0];
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_TRUE (lines[(int) i + 1].startsWith (cases[i].answer))
            << cases[i].command << " answered " << lines[(int) i + 1];
}
// Audio to play that is not a regular file (a FIFO without a writer, a device) stops the start
// with a message at once instead of a wait or an endless read.
TEST (PageHostInput, AudioThatIsNotARegularFileIsRefusedAtOnce)
{
    const juce::TemporaryFile folder ("ui");
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto fifo = folder.getFile().getChildFile ("fifo.wav");
    // A FIFO that no process ever opens for writing, so opening it for reading would block.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& audio : { fifo.getFullPathName().toStdString(), std::string ("/dev/zero") })
    {
        SCOPED_TRACE (audio);
        Ovlo::test::ChildProcess ui (OVLO_UI_BINARY, { "--audio", audio },
                                     { { "HOME", folder.getFile().getFullPathName().toStdString() },
                                       { "XDG_CONFIG_HOME", std::nullopt } },
                                     folder.getFile().getChildFile ("output.txt"));
        // If the UI had to be killed at the deadline, ending.exited is false and describe reports
        // how it ended.
        const auto ending = ui.wait (60000);
        EXPECT_TRUE (ending.exited && ending.exitCode == 1) << Ovlo::test::describe (ending);
        EXPECT_TRUE (ui.getOutput().contains ("cannot read audio")) << ui.getOutput();
    }
}
} // namespace
