// ovlo-lv2-turtle: writes the Turtle files of an LV2 bundle (run by the build after linking the
// plug-in, see cmake/Plugins.cmake).
//
//   ovlo-lv2-turtle pro|free URI BINARY VERSION FOLDER [WEBSITE]

#include "lv2/Lv2Turtle.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 6 && argc != 7)
    {
        std::cerr << "usage: ovlo-lv2-turtle pro|free URI BINARY VERSION FOLDER [WEBSITE]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    Ovlo::lv2::BundleDescription description;
    description.edition =
        juce::String (argv[1]) == "free" ? Ovlo::Edition::free : Ovlo::Edition::pro;
    description.pluginUri = argv[2];
    description.binaryName = argv[3];
    description.version = argv[4];
    description.website = argc == 7 ? argv[6] : "";

    const auto error = Ovlo::lv2::writeBundleDescription (description, juce::File (argv[5]));

    if (error.isNotEmpty())
    {
        std::cerr << "ovlo-lv2-turtle: " << error << "\n";
        return 1;
    }

    return 0;
}
