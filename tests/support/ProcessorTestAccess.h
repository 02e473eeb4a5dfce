#pragma once

#include "processor/PluginProcessor.h"

namespace Ovlo
{
/** What a test checks of a processor beyond its public API. */
struct ProcessorTestAccess
{
    /** The EQ the processor plays, with the targets the last morph update set. */
    static const MultiBandEQ& eq (const OvloAudioProcessor& processor)
    {
        return processor.renderPath.getEQ();
    }

    static bool wasStateRestored (const OvloAudioProcessor& processor)
    {
        return processor.stateRestored;
    }

    /** True while a restored project's user preset is being looked up in the user presets
        folder (a project saved before states kept their user preset). */
    static bool isLookingUpUserPreset (const OvloAudioProcessor& processor)
    {
        return processor.userPresetLookup.isLookingUp();
    }
};

} // namespace Ovlo
