#pragma once

#include <string_view>

namespace Ovlo::web
{
/** The script that defines window.__JUCE__ in the page (ui/src/bridge/backend.ts, built with the
    page). It names bridgeScriptDataPlaceholder once, where the JSON text of the initialisation
    data goes. */
extern const std::string_view bridgeScriptTemplate;

inline constexpr std::string_view bridgeScriptDataPlaceholder = "__OVLO_INITIALISATION_DATA__";
} // namespace Ovlo::web
