#include "support/BypassClicks.h"
#include "support/ProcessorFixture.h"

#include <algorithm>

using namespace Ovlo;

namespace
{
using Run = test::BypassSwitchRun;

struct Settings
{
    float oversampling = 1.0f, driveScale = 0.0f, mix = 100.0f;
};

struct Move
{
    int at; // sample position, a multiple of the block size
    Settings settings;
};

/** A preset at a morph position with an LFO moving the morph, so that the EQ's ramps never rest,
    and the settings it starts from and moves to. */
struct Scene
{
    const char* preset;
    float morph, level; // level scales the sine of Run
    Settings start;
    std::vector<Move> moves;
};

constexpr int blockSize = 64;
constexpr int length = 38400;

/** Channel 0 of the sine of Run through the setup; each move applies its settings at its
    position (no move: the still render at `initial`). */
std::vector<float> render (const Scene& setup, Settings initial, const std::vector<Move>& moves)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (Run::sampleRate, blockSize);
    processor->loadPresetByName (setup.preset);
    test::setParameter (*processor, ID::morph, setup.morph);
    auto& engine = processor->getModulationEngine();
    EXPECT_TRUE (engine.addTarget (ModulatorKind::lfo, engine.addLfo(), "morph", 0.3f));

    const auto apply = [&] (Settings settings)
    {
        test::setParameter (*processor, ID::oversamplingFactor, settings.oversampling);
        test::setParameter (*processor, ID::driveScale, settings.driveScale);
        test::setParameter (*processor, ID::mix, settings.mix);
    };
    apply (initial);

    const auto left = Run::makeInput (0), right = Run::makeInput (1);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, left.data(), length, setup.level);
    buffer.copyFrom (1, 0, right.data(), length, setup.level);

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
// that renders staying at the setting before or after it take at the same moment. "Resonator"
// is loud and steep; "Pad Warmth" is gentle (one lightly driven band), so that its own steps
// are small and a jump of the signal, a restart from silence or an abrupt gain shows; half wet,
// the dry signal must follow the switch too.
TEST (SwitchClicks, OversamplingAndDriveChangesUnderModulationAreSmooth)
{
    const std::vector<Move> factorsAndDrive { { 9664, { 1.0f, 3.0f } },
                                              { 19264, { 3.0f, 3.0f } },
                                              { 28800, { 0.0f, 3.0f } } };
    const Scene setups[] = {
        { "Resonator", 127.0f, 1.0f, { 1.0f, 0.0f }, factorsAndDrive },
        { "Pad Warmth", 0.0f, 0.2f, { 1.0f, 0.0f }, factorsAndDrive },
        { "Pad Warmth",
          0.0f,
          0.2f,
          { 1.0f, 1.0f, 50.0f },
          { { 9664, { 4.0f, 1.0f, 50.0f } },
            { 19264, { 2.0f, 1.0f, 50.0f } },
            { 28800, { 0.0f, 1.0f, 50.0f } } } },
    };

    for (const auto& setup : setups)
    {
        const auto switched = render (setup, setup.start, setup.moves);
        auto before = setup.start;

        for (const auto& move : setup.moves)
        {
            const auto begin = move.at - blockSize, end = move.at + Run::fadeAllowance;
            const auto normal =
                std::max (Run::largestStep (render (setup, before, {}), begin, end),
                          Run::largestStep (render (setup, move.settings, {}), begin, end));
            const auto largest = Run::largestStep (switched, begin, end);

            EXPECT_LE (largest, 2.0f * normal)
                << setup.preset << " at sample " << move.at << ": oversampling "
                << before.oversampling << " -> " << move.settings.oversampling << ", drive scale "
                << before.driveScale << " -> " << move.settings.driveScale << ", mix "
                << before.mix;
            before = move.settings;
        }
    }
}
