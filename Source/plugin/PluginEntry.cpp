#include "plugin/ProcessorWrapper.h"

// Each product compiles this file with its own OVLO_EDITION (Pro or Free).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    using Ovlo::Edition;
    return new Ovlo::OvloAudioProcessorWrapper (Edition::OVLO_EDITION_VALUE);
}
