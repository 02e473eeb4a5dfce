#include "support/ProcessorFixture.h"

namespace
{
struct FloatRow
{
    const char* id;
    const char* name;
    float min, max, step, skew, defaultValue;
    const char* label;
};

struct ChoiceRow
{
    const char* id;
    const char* name;
    int defaultIndex;
    juce::StringArray choices;
};

const juce::StringArray slopes { "6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct" };

// Index order is the host's parameter order.
const std::vector<std::string> hostOrder {
    "morph",           "gainScale",      "qScale",        "driveScale",
    "inputGain",       "outputGain",     "mix",           "oversamplingFactor",
    "highpassFreq",    "lowpassFreq",    "highpassSlope", "lowpassSlope",
    "highpassEnabled", "lowpassEnabled", "bypass",        "delta",
    "scaleKey",        "scaleType"
};

const std::vector<FloatRow> floatRows {
    { "morph", "Morph", 0, 127, 1, 1, 0, "" },
    { "gainScale", "Intensity", 0, 3, 0.01f, 1, 1, "x" },
    { "qScale", "Sharpness", -3, 3, 0.01f, 1, 0, "" },
    { "driveScale", "Drive", 0, 3, 0.01f, 1, 0.1f, "x" },
    { "inputGain", "Input Gain", -24, 24, 0.1f, 1, 0, "dB" },
    { "outputGain", "Output Gain", -24, 24, 0.1f, 1, 0, "dB" },
    { "mix", "Mix", 0, 100, 0.1f, 1, 100, "%" },
    { "highpassFreq", "Highpass Freq", 20, 20000, 1, 0.3f, 80, "Hz" },
    { "lowpassFreq", "Lowpass Freq", 20, 20000, 1, 0.3f, 10000, "Hz" },
};

const std::vector<ChoiceRow> choiceRows {
    { "oversamplingFactor", "Oversampling", 1, { "Off", "2x", "4x", "8x", "16x" } },
    { "highpassSlope", "Highpass Slope", 1, slopes },
    { "lowpassSlope", "Lowpass Slope", 1, slopes },
    { "scaleKey",
      "Scale Key",
      0,
      { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
    { "scaleType",
      "Scale Type",
      0,
      { "Off", "Major", "Minor", "Harmonic Min", "Penta Maj", "Penta Min", "Blues" } },
};

const std::vector<std::pair<const char*, const char*>> boolRows {
    { "highpassEnabled", "Highpass Enabled" },
    { "lowpassEnabled", "Lowpass Enabled" },
    { "bypass", "Bypass" },
    { "delta", "Delta" },
};
} // namespace

TEST (ParameterTable, HostSeesEighteenParametersInTableOrder)
{
    const auto processor = Ovlo::test::makeProcessor();
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), (int) hostOrder.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID().toStdString(), hostOrder[(size_t) i]) << "index " << i;
        EXPECT_EQ (withId->getVersionHint(), 1) << hostOrder[(size_t) i];
    }
}

TEST (ParameterTable, FloatParametersMatchTheTable)
{
    const auto processor = Ovlo::test::makeProcessor();
    for (const auto& row : floatRows)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (
            processor->getParameterTree().getParameter (row.id));
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getName (100), row.name) << row.id;
        EXPECT_FLOAT_EQ (parameter->range.start, row.min) << row.id;
        EXPECT_FLOAT_EQ (parameter->range.end, row.max) << row.id;
        EXPECT_FLOAT_EQ (parameter->range.interval, row.step) << row.id;
        EXPECT_FLOAT_EQ (parameter->range.skew, row.skew) << row.id;
        EXPECT_FALSE (parameter->range.symmetricSkew) << row.id;
        EXPECT_FLOAT_EQ (parameter->get(), row.defaultValue) << row.id;
        const auto& asHostSees = static_cast<const juce::AudioProcessorParameter&> (*parameter);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (asHostSees.getDefaultValue()),
                         row.defaultValue)
            << row.id;
        EXPECT_EQ (parameter->getLabel(), row.label) << row.id;
    }
}

TEST (ParameterTable, ChoiceAndSwitchParametersMatchTheTable)
{
    const auto processor = Ovlo::test::makeProcessor();
    auto& tree = processor->getParameterTree();
    for (const auto& row : choiceRows)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (row.id));
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getName (100), row.name) << row.id;
        EXPECT_EQ (parameter->choices, row.choices) << row.id;
        EXPECT_EQ (parameter->getIndex(), row.defaultIndex) << row.id;
        EXPECT_EQ (parameter->getLabel(), "") << row.id;
    }
    for (const auto& [id, name] : boolRows)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter (id));
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parameter->getName (100), name) << id;
        EXPECT_FALSE (parameter->get()) << id;
    }
}

TEST (ParameterTable, HostValuesSnapToTheSteps)
{
    const auto processor = Ovlo::test::makeProcessor();
    auto* morph = processor->getParameterTree().getParameter ("morph");
    morph->setValueNotifyingHost (64.4f / 127.0f);
    EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("morph")->load(), 64.0f);

    auto* qScale = processor->getParameterTree().getParameter ("qScale");
    qScale->setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (processor->getParameterTree().getRawParameterValue ("qScale")->load(), -3.0f);
}

TEST (ParameterTable, StateTypeIsSTATE)
{
    const auto processor = Ovlo::test::makeProcessor();
    EXPECT_EQ (processor->getParameterTree().state.getType().toString(), "STATE");
}
