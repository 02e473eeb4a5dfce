/*
 * Builds the page's table of native functions and the helpers that table relies on.
 * currentPresetDocument turns the selected preset into JSON text. getDesktopActions holds the
 * process-wide pair of opener actions. formatJsErrorMessage renders a script error that the page
 * reports. withNativeFunctions collects handlers from the pagefunctions groups and registers each
 * one on a copy of the browser options, and the Pro-only groups share one EditRun.
 */
#include "editor/NativeFunctions.h"

#include "editor/functions/PageFunctionSupport.h"
#include "processor/EditActions.h"
#include "processor/PluginProcessor.h"

namespace Ovlo
{
juce::var currentPresetDocument (OvloAudioProcessor& processor)
{
    const auto name = processor.getCurrentPresetName();
    auto& presets = processor.getPresetManager();

    // The selected copy first: a user preset may share its name with a library preset.
    // A user preset on one line: with rich modulation it stays well within what the page's
    // connection carries in one message.
    if (const auto selected = processor.getCurrentPreset();
        selected != nullptr && selected->name == name)
        return presets.presetToJson (*selected, presets.findPresetByName (name) == nullptr);

    // Any other case, including no selected preset or a selection whose name differs from the
    // current name, is looked up by the name alone.
    return pagefunctions::presetDocumentOrEmpty (processor, name);
}

DesktopActions& getDesktopActions()
{
    // A function-local static, built on the first call and shared for the rest of the process.
    // toString (true) keeps the address's parameters when it is handed to the opener.
    static DesktopActions actions { [] (const juce::URL& url)
                                    { return openWithSystemOpener (url.toString (true)); },
                                    [] (const juce::File& folder) { folder.revealToUser(); } };
    return actions;
}

juce::String formatJsErrorMessage (const juce::var& error)
{
    auto message = error.getProperty ("message", "").toString();
    const auto source = error.getProperty ("source", "").toString();

    // For {"message":"x is undefined","source":"app.js","line":3,"column":7} this gives "x is
    // undefined\n  at app.js:3:7"; with no source, only the message is returned.
    if (source.isNotEmpty())
        message << "\n  at " << source << ":" << (int) error.getProperty ("line", 0) << ":"
                << (int) error.getProperty ("column", 0);

    return message;
}

web::WebBrowserOptions withNativeFunctions (const web::WebBrowserOptions& options,
                                            OvloAudioProcessor& processor)
{
    using namespace pagefunctions;

    FunctionList functions;
    addGeneralFunctions (functions, processor);
    addModulationFunctions (functions, processor);
    addScriptErrorFunction (functions, processor);

    // The order of the add calls is the order in which the functions are registered on the
    // options.
    if (processor.getEdition() == Edition::pro)
    {
        // One EditRun is shared by the preset editing and point editing groups, so both work on
        // the same run of edits.
        const auto presetEdits = std::make_shared<EditRun>();
        addPresetEditingFunctions (functions, processor, presetEdits);
        addUserPresetFunctions (functions, processor);
        addPointEditingFunctions (functions, processor, presetEdits);
    }

    addCompareFunctions (functions, processor);
    addViewFunctions (functions, processor);

    auto result = options;

    // withNativeFunction returns new options, so result is reassigned on each pass. Each handler
    // is moved out of the list, which is not read again.
    for (auto& [name, handler] : functions)
        result = result.withNativeFunction (name, std::move (handler));

    return result;
}

juce::var describeModulatorFunctions() { return pagefunctions::describeModulatorFunctions(); }

} // namespace Ovlo
