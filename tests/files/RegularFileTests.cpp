#include "files/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class RegularFileTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("regular-file-test");
    juce::File child (const char* name) const { return folder.getChildFile (name); }

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};

TEST_F (RegularFileTest, ReadsARegularFileWithinTheBound)
{
    const auto file = child ("preset.json");
    ASSERT_TRUE (file.replaceWithText ("{\"name\": \"x\"}"));

    const auto text = Ovlo::files::readRegularTextFile (file, 1024);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, "{\"name\": \"x\"}");

    const auto empty = child ("empty.json");
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (Ovlo::files::readRegularFile (empty, 16).has_value());
    EXPECT_EQ (Ovlo::files::readRegularFile (empty, 16)->getSize(), 0u);
}

// Everything here answers at once: a FIFO without a writer would block a plain open, and
// /dev/zero would be read without end.
TEST_F (RegularFileTest, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    const auto fifo = child ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto deviceLink = child ("device.json");
    ASSERT_EQ (::symlink ("/dev/zero", deviceLink.getFullPathName().toRawUTF8()), 0);
    const auto large = child ("large.json");
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString ("x", 2000)));

    struct Case
    {
        juce::File file;
        const char* reason;
    };
    const Case cases[] = {
        { fifo, "not a regular file" },      { deviceLink, "not a regular file" },
        { folder, "not a regular file" },    { child ("missing.json"), "cannot open" },
        { large, "larger than 1000 bytes" },
    };

    for (const auto& c : cases)
    {
        juce::String whyNot;
        EXPECT_FALSE (Ovlo::files::readRegularFile (c.file, 1000, &whyNot).has_value())
            << c.file.getFileName();
        EXPECT_TRUE (whyNot.startsWith (c.reason)) << c.file.getFileName() << ": " << whyNot;
    }

    EXPECT_LT (Ovlo::files::openRegularFile (fifo), 0);
    const auto fd = Ovlo::files::openRegularFile (large);
    EXPECT_GE (fd, 0);
    ::close (fd);
}
} // namespace
