/*
 * Renders half a second of noise through every factory preset at three morph settings. Each output
 * sample must be finite and no larger than 1 in magnitude. The mean absolute change from the dry
 * input must also exceed 0.001, so a preset that passes the input through unchanged fails.
 */
#include "support/ProcessorFixture.h"

using namespace Ovlo;

// Every factory preset, at the start, middle and end of its morph, through the whole render path.
TEST (FactoryPresetSound, EveryPresetPlaysFiniteBoundedAndAudible)
{
    const auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    // Two channels of 24000 samples, which is half a second at 48 kHz, rendered in blocks of the
    // prepared size.
    const auto input = test::makeNoise (2, 24000, 0.5f, 11);
    auto& library = processor->getPresetManager();
    // The preset count is pinned, so adding or removing a factory preset fails here until this
    // number changes.
    ASSERT_EQ (library.getNumPresets(), 121);

    for (int index = 0; index < library.getNumPresets(); ++index)
    {
        const auto name = library.getPreset (index)->name;
        processor->loadPresetByName (name);
        for (const auto morph : { 0.0f, 64.0f, 127.0f })
        {
            test::setParameter (*processor, ID::morph, morph);
            const auto output = test::render (*processor, input, 512);

            auto difference = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const auto sample = output.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (sample)) << name << " at morph " << morph;
                    ASSERT_LE (std::abs (sample), 1.0f) << name << " at morph " << morph;
                    difference += std::abs (sample - input.getSample (ch, i));
                }
            // The sum covers both channels but is divided by the samples in one channel.
            EXPECT_GT (difference / output.getNumSamples(), 1.0e-3)
                << name << " at morph " << morph;
        }
    }
}
