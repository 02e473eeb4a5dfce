#pragma once

#include <juce_core/juce_core.h>

namespace Ovlo::test
{
/** What the crash child program (tests/crash/child) and the tests that run it share.

    ovlo-crash-child [--loads N] [--host-info NAME] [--previous SIGNAL:exit|return]...
                     [--marker FILE] STEP...

    It installs the "previous" handlers first (each writes "previous SIGNAL CODE" to the marker
    file, then exits with previousHandlerExitCode or returns), constructs the processor, loads
    N presets by name, and runs the steps in order:
      raise:SIGNAME   raise the signal
      fault           write through a null pointer
      abort           std::abort
      direct:NUMBER   call the reporter's signal handler with a signal number
      upload          wait until the reporter's uploads have finished (exit 3 if they do not)
    When it survives every step it prints "survived" and exits with 0. */
constexpr int previousHandlerExitCode = 42;

/** The preset name of the child's load number `index`: real presets and names with quotes,
    backslashes, tabs and non-ASCII text. */
inline juce::String breadcrumbPresetName (int index)
{
    switch (index % 4)
    {
        case 0:
            return "Basic 4-Band Morph";
        case 1:
            return "Name with \"quotes\" #" + juce::String (index);
        case 2:
            return "Back\\slash\tand tab #" + juce::String (index);
        default:
            return juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x86\x92 #") + juce::String (index);
    }
}

} // namespace Ovlo::test
