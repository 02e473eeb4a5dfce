/*
 * Maps each reacting parameter id to a log-line formatter and an action, all held in one fixed
 * table. react finds the row by id and logs the change, either at once or as a deferred record
 * holding the row index and value. It then runs the row's action, which sets a value on the morph
 * player or the render path. For the morph, scaler and scale rows it also recomputes the EQ
 * without waiting for a lock. parameterAt and formatLogLine read the same table by index.
 */
#include "processor/ParameterReactions.h"

#include "processor/Parameters.h"

#include <array>

namespace Ovlo
{
namespace
{
using Targets = ParameterReactions::Targets;

// Anything at or above 0.5 reads as ON.
juce::String onOff (float value) { return value >= 0.5f ? "ON" : "OFF"; }

juce::String choiceText (const juce::StringArray& choices, float index)
{
    // The float index is rounded, and an index outside the list yields JUCE's empty string rather
    // than failing.
    return choices[juce::roundToInt (index)];
}

// Plain function pointers, so captureless lambdas can fill a constant table.
struct Reaction
{
    const juce::ParameterID& id;
    juce::String (*logLine) (float value);
    void (*apply) (const Targets& targets, float value);
};

// The host may change a parameter on any thread, the audio thread among them.
void updateMorph (const Targets& t)
{
    // With MayWait::no a busy lock defers the update to the next block instead of blocking the
    // calling thread.
    t.morph.updateEQFromMorph (t.morph.effectiveMorph(), false, MayWait::no);
}

// The scale reactions play the plain morph value; the morph and scaler reactions the effective one.
void updateMorphUnmodulated (const Targets& t)
{
    t.morph.updateEQFromMorph (t.morph.getMorph(), false, MayWait::no);
}

// The row index is both the code stored in deferred log records and the index parameterAt returns.
// Inserting or reordering rows therefore changes how records already queued are formatted.
const std::array<Reaction, ParameterReactions::numReactions> reactions { {
    { ID::morph, [] (float v) { return "Morph parameter changed: " + juce::String (v); },
      [] (const Targets& t, float v)
      {
          // Set first, because updateMorph reads the value back through effectiveMorph.
          t.morph.setMorph (v);
          updateMorph (t);
      } },
    { ID::gainScale, [] (float v) { return "Intensity parameter changed: " + juce::String (v); },
      [] (const Targets& t, float v)
      {
          t.morph.setGainScale (v);
          updateMorph (t);
      } },
    { ID::qScale, [] (float v) { return "Sharpness parameter changed: " + juce::String (v); },
      [] (const Targets& t, float v)
      {
          t.morph.setQScale (v);
          updateMorph (t);
      } },
    { ID::driveScale, [] (float v) { return "Drive parameter changed: " + juce::String (v); },
      [] (const Targets& t, float v) { t.morph.setDriveScale (v); } },
    { ID::inputGain,
      [] (float v) { return "Input Gain parameter changed: " + juce::String (v) + " dB"; },
      [] (const Targets& t, float v) { t.render.setInputGain (v); } },
    { ID::outputGain,
      [] (float v) { return "Output Gain parameter changed: " + juce::String (v) + " dB"; },
      [] (const Targets& t, float v) { t.render.setOutputGain (v); } },
    { ID::mix, [] (float v) { return "Mix parameter changed: " + juce::String (v) + "%"; },
      [] (const Targets& t, float v) { t.render.setMix (v); } },
    { ID::oversamplingFactor,
      [] (float v)
      { return "Oversampling Factor parameter changed: " + juce::String (juce::roundToInt (v)); },
      [] (const Targets& t, float v)
      { t.latencyChanged (t.render.setOversamplingChoice (juce::roundToInt (v))); } },
    { ID::highpassFreq,
      [] (float v) { return "Highpass Freq parameter changed: " + juce::String (v) + " Hz"; },
      [] (const Targets& t, float v) { t.render.setHighpassFrequency (v); } },
    { ID::lowpassFreq,
      [] (float v) { return "Lowpass Freq parameter changed: " + juce::String (v) + " Hz"; },
      [] (const Targets& t, float v) { t.render.setLowpassFrequency (v); } },
    { ID::highpassSlope,
      [] (float v)
      { return "Highpass Slope parameter changed: " + choiceText (Parameters::slopeChoices, v); },
      [] (const Targets&, float) {} }, // the render path reads the slope every block
    { ID::lowpassSlope,
      [] (float v)
      { return "Lowpass Slope parameter changed: " + choiceText (Parameters::slopeChoices, v); },
      [] (const Targets&, float) {} },
    { ID::bypass, [] (float v) { return "Bypass parameter changed: " + onOff (v); },
      [] (const Targets&, float) {} }, // read by the render path
    { ID::delta, [] (float v) { return "Delta parameter changed: " + onOff (v); },
      [] (const Targets&, float) {} }, // read by the render path
    { ID::scaleKey,
      [] (float v)
      { return "Scale Key parameter changed: " + choiceText (Parameters::scaleKeyChoices, v); },
      [] (const Targets& t, float v)
      {
          // Rounded because hosts deliver a float; 0 to 11 follows scaleKeyChoices, 0 = C.
          t.morph.setScaleKey (juce::roundToInt (v));
          updateMorphUnmodulated (t);
      } },
    { ID::scaleType,
      [] (float v)
      { return "Scale Type parameter changed: " + choiceText (Parameters::scaleTypeChoices, v); },
      [] (const Targets& t, float v)
      {
          // 0 is Off, and 1 to 6 select the rows of kScaleIntervals in the order of
          // scaleTypeChoices.
          t.morph.setScaleType (juce::roundToInt (v));
          updateMorphUnmodulated (t);
      } },
} };
} // namespace

ParameterReactions::ParameterReactions (Targets targetsToUse, LogBuffer& logToWrite)
    : targets (std::move (targetsToUse))
    , log (logToWrite)
{
}

const juce::ParameterID& ParameterReactions::parameterAt (int index)
{
    return reactions[(size_t) index].id;
}

juce::String ParameterReactions::formatLogLine (const LogBuffer::DeferredEntry& entry)
{
    // A code outside the table gives an empty line rather than an out-of-bounds read.
    if (! juce::isPositiveAndBelow (entry.code, numReactions))
        return {};
    return reactions[(size_t) entry.code].logLine (entry.value);
}

void ParameterReactions::react (const juce::String& parameterID, float value)
{
    // Linear search; the first matching row wins, and an unknown id is neither logged nor applied.
    for (int index = 0; index < numReactions; ++index)
    {
        const auto& reaction = reactions[(size_t) index];
        if (reaction.id.getParamID() != parameterID)
            continue;

        const LogBuffer::DeferredEntry entry { index, value };
        // Formatting builds strings, so off the message thread only the small record is queued.
        if (juce::MessageManager::existsAndIsCurrentThread())
            log.append (formatLogLine (entry));
        else
            log.appendDeferred (entry);

        reaction.apply (targets, value);
        return;
    }
}

} // namespace Ovlo
