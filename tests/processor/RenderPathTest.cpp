#include "support/ProcessorFixture.h"

using namespace Ovlo;
using Ovlo::test::makeNoise;
using Ovlo::test::makeProcessor;
using Ovlo::test::render;
using Ovlo::test::setParameter;

TEST (RenderPath, BypassPassesTheInputBitExact)
{
    const auto processor = makeProcessor();
    setParameter (*processor, ID::bypass, 1.0f);
    setParameter (*processor, ID::inputGain, 12.0f);
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    processor->prepareToPlay (48000.0, 256);

    const auto input = makeNoise (2, 4096, 1.5f);
    const auto output = render (*processor, input, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "ch " << ch << " i " << i;
}

TEST (RenderPath, BlocksLargerThanPreparedAreProcessedWhole)
{
    const auto processor = makeProcessor();
    setParameter (*processor, ID::outputGain, -6.0f);
    processor->prepareToPlay (48000.0, 64);

    const auto input = makeNoise (2, 1000, 0.5f);
    const auto output = render (*processor, input, 1000);
    const auto expectedGain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (output.getSample (0, 999), input.getSample (0, 999) * expectedGain, 1.0e-6f);
}

TEST (RenderPath, NonFiniteInputDoesNotLatch)
{
    const auto processor = makeProcessor();
    setParameter (*processor, ID::highpassEnabled, 1.0f);
    setParameter (*processor, ID::lowpassEnabled, 1.0f);
    setParameter (*processor, ID::mix, 50.0f);
    processor->prepareToPlay (48000.0, 128);

    auto input = makeNoise (2, 128 * 8, 0.5f);
    input.setSample (0, 200, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 300, std::numeric_limits<float>::infinity());
    const auto output = render (*processor, input, 128);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 384; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "ch " << ch << " i " << i;
}
