#pragma once

#include <lv2/ui/ui.h>

namespace Ovlo::lv2
{
/** The plug-in's X11 UI: the editor's page in the web view helper (ovlo-webview), placed in a
    window of its own inside the host's parent window. It reaches its processor through
    instance access, tells the host about parameter changes made on the page, and ends the
    page and the helper on cleanup. When the helper cannot run, the window says why and a click
    opens the page in the default browser. */
const LV2UI_Descriptor* uiDescriptor (const char* uiUri);

} // namespace Ovlo::lv2
