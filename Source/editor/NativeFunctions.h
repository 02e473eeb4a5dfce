#pragma once

#include "editor/SystemOpener.h"
#include "editor/web/WebBrowserOptions.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace Ovlo
{
class OvloAudioProcessor;

/** What the page may ask of the desktop. Process-wide; tests replace the members so that no
    browser or file manager opens. */
struct DesktopActions
{
    /** Opens an address in the user's default browser; false when nothing was started. */
    std::function<bool (const juce::URL&)> openInBrowser;

    /** Shows a folder in the system's file manager. */
    std::function<void (const juce::File&)> revealFolder;
};

/** The process-wide actions; by default openWithSystemOpener and juce::File::revealToUser.
    Message thread only. */
DesktopActions& getDesktopActions();

/** The message of a script error the page reports with "reportJsError": the "message" text,
    followed, when "source" is not empty, by a line "  at SOURCE:LINE:COLUMN". Missing members
    read as the empty text or 0. */
juce::String formatJsErrorMessage (const juce::var& error);

/** The preset document of the selected preset (a user preset too) as JSON text, or the text {}
    when the current name selects nothing. */
juce::var currentPresetDocument (OvloAudioProcessor& processor);

/** Adds every native function of the page, in the page protocol's order: the general, preset
    and modulation functions and "reportJsError", then, in the Pro edition only, the preset
    editing and saving functions followed by "getUserPresets" and "loadUserPreset", and last, in
    both editions, band solo and the A/B comparison. The handlers
   keep a reference to the processor, which must outlive every bridge built from the result. */
[[nodiscard]] web::WebBrowserOptions withNativeFunctions (const web::WebBrowserOptions& options,
                                                          OvloAudioProcessor& processor);

/** The names of each modulator kind's page functions, for the page: a list, in kind order, of
    objects with the members "kind" (the kind's number), "add", "remove", "setConfig",
    "addTarget", "removeTarget", "setTargetDepth" and "getValue". */
juce::var describeModulatorFunctions();

} // namespace Ovlo
