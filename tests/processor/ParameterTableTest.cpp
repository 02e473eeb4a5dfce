/*
 * Checks what the golden file leaves out. There must be eighteen parameters, each ranged, with
 * version hint 1, starting at its default and without a symmetric skew. Values from the host must
 * snap to the parameter's steps, and the state tree must have the type name STATE.
 */
#include "support/ProcessorFixture.h"

// The table itself (ids, order, names, ranges, choices, defaults) is held to the golden file
// tests/web/page-contract.json by PageContract.MatchesTheGoldenFile.

TEST (ParameterTable, EveryParameterIsVersionOneAndStartsAtItsDefault)
{
    const auto processor = Ovlo::test::makeProcessor();
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 18);

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getVersionHint(), 1) << ranged->getParameterID();
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
        EXPECT_FALSE (ranged->getNormalisableRange().symmetricSkew) << ranged->getParameterID();
    }
}

TEST (ParameterTable, HostValuesSnapToTheSteps)
{
    const auto processor = Ovlo::test::makeProcessor();
    auto* morph = processor->getParameterTree().getParameter ("morph");
    // The normalised value lies between two steps: 64.4 of 127 has to come out as the step 64.
    morph->setValueNotifyingHost (64.4f / 127.0f);
    EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("morph")->load(), 64.0f);

    auto* qScale = processor->getParameterTree().getParameter ("qScale");
    // Normalised 0 is the bottom of qScale's range, and the raw value there is -3.
    qScale->setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("qScale")->load(), -3.0f);
}

TEST (ParameterTable, StateTypeIsSTATE)
{
    const auto processor = Ovlo::test::makeProcessor();
    EXPECT_EQ (processor->getParameterTree().state.getType().toString(), "STATE");
}
