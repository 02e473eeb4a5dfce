#pragma once

#include "processor/Edition.h"

#include <juce_core/juce_core.h>

namespace Ovlo::lv2
{
/** What the bundle's description says about one product. */
struct BundleDescription
{
    Edition edition = Edition::pro;
    juce::String pluginUri;  ///< e.g. "https://ovlo.audio/plugins/ovlo-pro"
    juce::String binaryName; ///< the plug-in library's file name inside the bundle
    juce::String version;    ///< "MAJOR.MINOR.MICRO"
    juce::String website;    ///< the maker's web site; empty for none
};

/** Writes the bundle's Turtle files into `folder`: manifest.ttl (plug-in, UI and the factory
    presets with their names), plugin.ttl (ports in the processor's parameter order with real
    ranges, defaults, units and scale points), ui.ttl and presets.ttl (one preset per factory
    preset: every parameter at its default and the state that selects the preset). Everything
    is read from a processor of the edition, so the description always matches the code.
    Returns an error message, or empty on success. */
juce::String writeBundleDescription (const BundleDescription& description,
                                     const juce::File& folder);

} // namespace Ovlo::lv2
