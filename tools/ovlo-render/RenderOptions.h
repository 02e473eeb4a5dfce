#pragma once

#include "processor/Edition.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace Ovlo::render
{
/** Why ovlo-render stops: the message it prints before it exits with status 1. */
struct Failure
{
    juce::String message;
};

/** The command line of ovlo-render. */
struct Options
{
    juce::File input, output;
    juce::File state, modulation, saveState, presetFile;
    std::optional<double> tempo;
    std::vector<std::pair<juce::String, juce::String>> parameters;
    std::optional<std::pair<float, float>> morphSweep;
    juce::String preset;
    int blockSize = 512;
    Edition edition = Edition::pro;
    bool listParams = false;
    bool listPresets = false;
    bool quiet = false;
};

/** The help text. */
extern const char* const usage;

/** Reads the arguments (without the program's name). Throws Failure for anything it cannot
    take; prints the help or the version and exits for --help and --version. */
Options parseArguments (const juce::StringArray& args);

} // namespace Ovlo::render
