/*
 * Declares the plugin's parameter ids and choice texts and builds the parameter layout. It also
 * describes every ranged parameter as a list of vars ready for JSON. The Parameters constructor
 * adds each parameter to the layout and keeps a raw pointer to it. describeParameters reads type,
 * range and default back from a processor's parameter list, so it reports whatever the layout
 * built.
 */
#include "processor/Parameters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Ovlo
{
namespace ID
{
// The string is the parameter's identity to the host and in saved state; the 1 is JUCE's version
// hint.
const juce::ParameterID morph { "morph", 1 };
const juce::ParameterID gainScale { "gainScale", 1 };
const juce::ParameterID qScale { "qScale", 1 };
const juce::ParameterID driveScale { "driveScale", 1 };
const juce::ParameterID inputGain { "inputGain", 1 };
const juce::ParameterID outputGain { "outputGain", 1 };
const juce::ParameterID mix { "mix", 1 };
const juce::ParameterID oversamplingFactor { "oversamplingFactor", 1 };
const juce::ParameterID highpassFreq { "highpassFreq", 1 };
const juce::ParameterID lowpassFreq { "lowpassFreq", 1 };
const juce::ParameterID highpassSlope { "highpassSlope", 1 };
const juce::ParameterID lowpassSlope { "lowpassSlope", 1 };
const juce::ParameterID highpassEnabled { "highpassEnabled", 1 };
const juce::ParameterID lowpassEnabled { "lowpassEnabled", 1 };
const juce::ParameterID bypass { "bypass", 1 };
const juce::ParameterID delta { "delta", 1 };
const juce::ParameterID scaleKey { "scaleKey", 1 };
const juce::ParameterID scaleType { "scaleType", 1 };
} // namespace ID

// The order of a choice list is its stored index. The constructor's defaults are indices into
// these lists, so Oversampling's default 1 is "2x".
const juce::StringArray Parameters::oversamplingChoices { "Off", "2x", "4x", "8x", "16x" };
const juce::StringArray Parameters::slopeChoices { "6 dB/oct", "12 dB/oct", "24 dB/oct",
                                                   "48 dB/oct" };
// The index, 0 to 11, is the key passed on to snapToScale.
const juce::StringArray Parameters::scaleKeyChoices { "C",  "C#", "D",  "D#", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "A#", "B" };
// Index 0 turns snapping off, and 1 to 6 select kScaleIntervals rows 0 to 5 in this same order.
const juce::StringArray Parameters::scaleTypeChoices { "Off",          "Major",     "Minor",
                                                       "Harmonic Min", "Penta Maj", "Penta Min",
                                                       "Blues" };

namespace
{
template <typename Param, typename... Args>
Param* addTo (juce::AudioProcessorValueTreeState::ParameterLayout& layout, Args&&... args)
{
    // The layout takes ownership of the parameter. The raw pointer is usable only while the
    // parameter's eventual owner keeps it.
    auto parameter = std::make_unique<Param> (std::forward<Args> (args)...);
    auto* raw = parameter.get();
    layout.add (std::move (parameter));
    return raw;
}

juce::AudioParameterFloat* addFloat (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                     const juce::ParameterID& id, const juce::String& name,
                                     juce::NormalisableRange<float> range, float defaultValue,
                                     const juce::String& label = {})
{
    return addTo<juce::AudioParameterFloat> (
        layout, id, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label));
}

juce::NormalisableRange<float> linear (float min, float max, float step)
{
    return { min, max, step };
}

juce::NormalisableRange<float> skewed (float min, float max, float step, float skew)
{
    // A skew below 1 gives more of the control's travel to the low end; the filter frequencies use
    // 0.3.
    return { min, max, step, skew };
}
} // namespace

Parameters::Parameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        bool saturationPlays)
{
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;

    morph = addFloat (layout, ID::morph, "Morph", linear (0.0f, 127.0f, 1.0f), 0.0f);
    gainScale =
        addFloat (layout, ID::gainScale, "Intensity", linear (0.0f, 3.0f, 0.01f), 1.0f, "x");
    qScale = addFloat (layout, ID::qScale, "Sharpness", linear (-3.0f, 3.0f, 0.01f), 0.0f);
    // Built with addTo directly so that it can also set automatable; Drive and Oversampling are
    // not automatable when saturationPlays is false.
    driveScale = addTo<juce::AudioParameterFloat> (
        layout, ID::driveScale, "Drive", linear (0.0f, 3.0f, 0.01f), 0.1f,
        juce::AudioParameterFloatAttributes().withLabel ("x").withAutomatable (saturationPlays));
    inputGain =
        addFloat (layout, ID::inputGain, "Input Gain", linear (-24.0f, 24.0f, 0.1f), 0.0f, "dB");
    outputGain =
        addFloat (layout, ID::outputGain, "Output Gain", linear (-24.0f, 24.0f, 0.1f), 0.0f, "dB");
    mix = addFloat (layout, ID::mix, "Mix", linear (0.0f, 100.0f, 0.1f), 100.0f, "%");
    oversamplingFactor =
        addTo<Choice> (layout, ID::oversamplingFactor, "Oversampling", oversamplingChoices, 1,
                       juce::AudioParameterChoiceAttributes().withAutomatable (saturationPlays));
    highpassFreq = addFloat (layout, ID::highpassFreq, "Highpass Freq",
                             skewed (20.0f, 20000.0f, 1.0f, 0.3f), 80.0f, "Hz");
    lowpassFreq = addFloat (layout, ID::lowpassFreq, "Lowpass Freq",
                            skewed (20.0f, 20000.0f, 1.0f, 0.3f), 10000.0f, "Hz");
    highpassSlope = addTo<Choice> (layout, ID::highpassSlope, "Highpass Slope", slopeChoices, 1);
    lowpassSlope = addTo<Choice> (layout, ID::lowpassSlope, "Lowpass Slope", slopeChoices, 1);
    highpassEnabled = addTo<Bool> (layout, ID::highpassEnabled, "Highpass Enabled", false);
    lowpassEnabled = addTo<Bool> (layout, ID::lowpassEnabled, "Lowpass Enabled", false);
    bypass = addTo<Bool> (layout, ID::bypass, "Bypass", false);
    delta = addTo<Bool> (layout, ID::delta, "Delta", false);
    scaleKey = addTo<Choice> (layout, ID::scaleKey, "Scale Key", scaleKeyChoices, 0);
    scaleType = addTo<Choice> (layout, ID::scaleType, "Scale Type", scaleTypeChoices, 0);
}

} // namespace Ovlo

namespace Ovlo
{
namespace
{
/** The float as the shortest decimal that reads back as it (0.01f gives 0.01, not
    0.009999999776), so that the JSON text shows the numbers the table was written with. */
double shortestDecimal (float value)
{
    std::array<char, 32> text {};
    const auto end = std::to_chars (text.data(), text.data() + text.size(), value).ptr;
    // Read back as a double, so the var holds the short decimal rather than the float's longer
    // double expansion.
    return std::strtod (std::string (text.data(), end).c_str(), nullptr);
}
} // namespace

juce::var describeParameters (const juce::AudioProcessor& processor)
{
    juce::Array<juce::var> list;

    for (auto* parameter : processor.getParameters())
    {
        // Parameters not derived from RangedAudioParameter have no id or range to report, so they
        // are left out.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto entry = juce::DynamicObject::Ptr (new juce::DynamicObject());
        entry->setProperty ("id", ranged->getParameterID());
        entry->setProperty ("name", ranged->getName (1024));
        entry->setProperty ("label", ranged->getLabel());

        // The default is stored normalised, so it is converted back to the parameter's own units
        // first.
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            entry->setProperty ("type", "choice");
            entry->setProperty ("choices", choice->choices);
            // A choice reports its default as an index; a switch reports true when the value is at
            // least 0.5.
            entry->setProperty ("default", juce::roundToInt (defaultValue));
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
        {
            entry->setProperty ("type", "bool");
            entry->setProperty ("default", defaultValue >= 0.5f);
        }
        else
        {
            const auto& range = ranged->getNormalisableRange();
            entry->setProperty ("type", "float");
            entry->setProperty ("min", shortestDecimal (range.start));
            entry->setProperty ("max", shortestDecimal (range.end));
            entry->setProperty ("step", shortestDecimal (range.interval));
            entry->setProperty ("skew", shortestDecimal (range.skew));
            // The default comes back through the normalised range, a little off the grid.
            const auto step = shortestDecimal (range.interval);
            const auto start = shortestDecimal (range.start);
            // The default is snapped to the grid from the range start. A highpass default read
            // back as 79.99998 gives 20 + round(59.99998) x 1 = 80. With no step, the default is
            // only shortened.
            entry->setProperty (
                "default", step > 0.0 ? start + std::round ((defaultValue - start) / step) * step
                                      : shortestDecimal (defaultValue));
        }

        list.add (juce::var (entry.get()));
    }

    return list;
}
} // namespace Ovlo
