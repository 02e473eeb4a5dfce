// Runs every input kept for a fuzz target (fuzz/regressions/<target>: inputs that once crashed
// it) and its seed corpus (fuzz/corpus/<target>) through the target's entry function, as the
// fuzzers do but without libFuzzer. A fault crashes or aborts this test.
#include "FuzzEntries.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
class FuzzRegressions : public testing::TestWithParam<Ovlo::fuzz::Target>
{
};

TEST_P (FuzzRegressions, KeptInputsAndSeedsRunCleanly)
{
    const auto& target = GetParam();
    const juce::File root (OVLO_FUZZ_DIRECTORY);
    int count = 0;

    for (const auto* folder : { "regressions", "corpus" })
    {
        const auto directory = root.getChildFile (folder).getChildFile (target.name);
        for (const auto& file : directory.findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            std::fprintf (stderr, "%s\n", file.getFullPathName().toRawUTF8());
            target.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++count;
        }
    }

    EXPECT_GT (count, 0) << "no seeds for " << target.name;
}

INSTANTIATE_TEST_SUITE_P (
    Targets, FuzzRegressions, testing::ValuesIn (Ovlo::fuzz::allTargets()),
    [] (const auto& testInfo)
    { return juce::String (testInfo.param.name).removeCharacters ("-").toStdString(); });
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
