#pragma once

#include "presets/PresetManager.h"

namespace Ovlo
{
/** The library of a preset manager as a test or benchmark arranges it: adding or removing presets
    the way no page function does. */
struct PresetLibraryAccess
{
    static juce::Array<Preset>& presetsOf (PresetManager& manager) { return manager.presets; }
};

} // namespace Ovlo
