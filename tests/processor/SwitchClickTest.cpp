#include "support/BypassClicks.h"
#include "support/ProcessorFixture.h"

#include <algorithm>

using namespace Ovlo;

namespace
{
using Run = test::BypassSwitchRun;

struct Settings
{
    float oversampling = 1.0f, driveScale = 0.0f;
};

struct Move
{
    int at; // sample position, a multiple of the block size
    Settings settings;
};

constexpr int blockSize = 64;
constexpr int length = 38400;

/** Channel 0 of the sine of Run through "Resonator" at its most driven end, with an LFO moving
    the morph, so that the EQ's ramps never rest; each move applies its settings at its position. */
std::vector<float> render (Settings initial, const std::vector<Move>& moves)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (Run::sampleRate, blockSize);
    processor->loadPresetByName ("Resonator");
    test::setParameter (*processor, ID::morph, 127.0f);
    auto& engine = processor->getModulationEngine();
    EXPECT_TRUE (engine.addTarget (ModulatorKind::lfo, engine.addLfo(), "morph", 0.3f));

    const auto apply = [&] (Settings settings)
    {
        test::setParameter (*processor, ID::oversamplingFactor, settings.oversampling);
        test::setParameter (*processor, ID::driveScale, settings.driveScale);
    };
    apply (initial);

    const auto left = Run::makeInput (0), right = Run::makeInput (1);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, left.data(), length);
    buffer.copyFrom (1, 0, right.data(), length);

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        for (const auto& move : moves)
            if (move.at == start)
                apply (move.settings);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, blockSize);
        processor->processBlock (block, midi);
    }
    const auto* output = buffer.getReadPointer (0);
    return { output, output + length };
}
} // namespace

// Changing the oversampling factor (including to off) or the drive scale while the EQ moves must
// not click: around every change, no sample-to-sample step goes beyond twice the largest step
// that renders staying at the setting before or after it take at the same moment.
TEST (SwitchClicks, OversamplingAndDriveChangesUnderModulationAreSmooth)
{
    const std::vector<Move> moves { { 9600, { 1.0f, 3.0f } },
                                    { 19200, { 3.0f, 3.0f } },
                                    { 28800, { 0.0f, 3.0f } } };
    const Settings start { 1.0f, 0.0f };
    const auto switched = render (start, moves);

    auto before = start;
    for (const auto& move : moves)
    {
        const auto begin = move.at - blockSize, end = move.at + Run::fadeAllowance;
        const auto normal = std::max (Run::largestStep (render (before, {}), begin, end),
                                      Run::largestStep (render (move.settings, {}), begin, end));
        const auto largest = Run::largestStep (switched, begin, end);

        EXPECT_LE (largest, 2.0f * normal)
            << "at sample " << move.at << ": oversampling " << before.oversampling << " -> "
            << move.settings.oversampling << ", drive scale " << before.driveScale << " -> "
            << move.settings.driveScale;
        before = move.settings;
    }
}
