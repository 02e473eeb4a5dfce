#include "support/ProcessorFixture.h"

#include <vector>

using namespace Ovlo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int length = 48000;
constexpr int settle = 4800;  // the EQ's own start, left out of the measures
constexpr int soloOn = 14336; // whole blocks
constexpr int soloOff = 28672;
constexpr int fadeAllowance = 1440; // 30 ms, longer than the solo's fade

/** A strong low sine far below the soloed point plus `onPoint`. */
juce::AudioBuffer<float> withLowSine (const juce::AudioBuffer<float>& onPoint)
{
    auto input = test::makeSine (2, length, 90.0, sampleRate, 0.4f);
    for (int ch = 0; ch < 2; ++ch)
        input.addFrom (ch, 0, onPoint, ch, 0, length);
    return input;
}

/** Renders `input` with the default preset, soloing `point` from `on` to `off` (sample
    positions at block starts; -1 never). */
juce::AudioBuffer<float> renderWithSolo (const juce::AudioBuffer<float>& input, int point, int on,
                                         int off)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (sampleRate, blockSize);
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        if (start == on)
        {
            EXPECT_TRUE (processor->setSoloedPoint (point));
        }
        if (start == off)
            processor->setSoloedPoint (-1);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
        processor->processBlock (block, midi);
    }
    return output;
}

float largestStep (const juce::AudioBuffer<float>& signal, int begin, int end)
{
    float largest = 0.0f;
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        for (int i = begin + 1; i < end; ++i)
            largest = std::max (largest,
                                std::abs (signal.getSample (ch, i) - signal.getSample (ch, i - 1)));
    return largest;
}

float pointFrequency (int point)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (sampleRate, blockSize);
    juce::Array<EQPoint> points;
    EXPECT_TRUE (processor->tryCopyInterpolatedState (points));
    return points[point].freq;
}
} // namespace

// Soloing a point plays its region: the low sine far from it almost vanishes, the sine on it
// stays. Listening in and out glides, so no sample steps further than the still renders (solo
// off throughout, on throughout) do, and once the solo has faded the output is exactly what it
// would have been without it.
TEST (BandSoloRender, SoloPlaysThePointsRegionAndSwitchesWithoutAClick)
{
    constexpr int point = 2;
    const auto freq = pointFrequency (point);
    ASSERT_GT (freq, 900.0f) << "the preset's point must lie well above the low sine";
    const auto onPoint = test::makeSine (2, length, freq, sampleRate, 0.2f);
    const auto input = withLowSine (onPoint);

    const auto stillOff = renderWithSolo (input, point, -1, -1);
    const auto stillOn = renderWithSolo (input, point, 0, -1);
    const auto switched = renderWithSolo (input, point, soloOn, soloOff);

    const auto stillStep =
        std::max (largestStep (stillOff, settle, length), largestStep (stillOn, settle, length));
    EXPECT_LE (largestStep (switched, settle, length), 1.1f * stillStep);

    // The solo of both sines sounds like the sine on the point alone without a solo.
    const auto soloLevel = switched.getRMSLevel (0, soloOn + fadeAllowance, 9600);
    const auto plainLevel = switched.getRMSLevel (0, settle, 9600);
    const auto pointLevel =
        renderWithSolo (onPoint, point, -1, -1).getRMSLevel (0, soloOn + fadeAllowance, 9600);
    EXPECT_LT (soloLevel, 0.4f * plainLevel) << "the low sine is not in the point's region";
    EXPECT_NEAR (soloLevel / pointLevel, 1.0f, 0.2f) << "the sine on the point stays";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = soloOff + fadeAllowance; i < length; ++i)
            ASSERT_EQ (switched.getSample (ch, i), stillOff.getSample (ch, i)) << ch << ", " << i;
}

TEST (BandSoloRender, OnlyAPointThatPlaysCanBeSoloed)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (sampleRate, blockSize);
    ASSERT_EQ (processor->getCurrentPresetName(), kDefaultPresetName); // four points

    const struct
    {
        int point;
        bool accepted;
        int soloed;
    } cases[] { { 0, true, 0 },   { 3, true, 3 }, { 4, false, 3 }, { 24, false, 3 },
                { -1, true, -1 }, { 2, true, 2 }, { -7, true, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor->setSoloedPoint (c.point), c.accepted) << c.point;
        EXPECT_EQ (processor->getSoloedPoint(), c.soloed) << c.point;
    }

    // A preset with fewer points ends a solo beyond them at the next block.
    processor->loadPresetByName ("Tilt EQ");
    ASSERT_TRUE (processor->setSoloedPoint (8));
    processor->loadPresetByName (kDefaultPresetName);
    auto buffer = test::makeNoise (2, blockSize, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->getSoloedPoint(), -1);
}
