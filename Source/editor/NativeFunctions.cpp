#include "editor/NativeFunctions.h"

#include "crash/CrashReporter.h"
#include "editor/SystemOpener.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetChangeAction.h"

namespace Ovlo
{
namespace
{
using Arguments = juce::Array<juce::var>;
using Completion = web::WebBrowserOptions::NativeFunctionCompletion;
using Handler = web::WebBrowserOptions::NativeFunction;
using FunctionList = std::vector<std::pair<const char*, Handler>>;

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object.get());
}

/** The JSON text {"error": message}, the page's failure answer for documents. */
juce::var errorText (const juce::String& message)
{
    return juce::JSON::toString (makeObject ({ { "error", message } }), true);
}

/** A function whose answer does not depend on its arguments. */
Handler answer (juce::var value)
{
    return [value] (const Arguments&, Completion done) { done (value); };
}

/** Answers `whenTooFew` for fewer than `minimum` arguments, otherwise what `handler` answers. */
Handler needs (int minimum, juce::var whenTooFew,
               std::function<juce::var (const Arguments&)> handler)
{
    return [minimum, whenTooFew, handler] (const Arguments& args, Completion done)
    { done (args.size() < minimum ? whenTooFew : handler (args)); };
}

/** A setter that changes nothing while no modulator exists: false for too few arguments,
    true otherwise. */
Handler acceptsWith (int minimum)
{
    return needs (minimum, false, [] (const Arguments&) { return true; });
}

/** As acceptsWith, and logs the line made from the arguments. */
Handler acceptsAndLogs (OvloAudioProcessor& processor, int minimum,
                        std::function<juce::String (const Arguments&)> makeLine)
{
    return needs (minimum, false,
                  [&processor, makeLine] (const Arguments& args)
                  {
                      processor.backendLog (makeLine (args));
                      return true;
                  });
}

juce::String idText (const juce::var& id) { return juce::String ((int) id); }

juce::var presetDocumentOrEmpty (OvloAudioProcessor& processor, const juce::String& name)
{
    auto& presets = processor.getPresetManager();

    if (const auto* preset = presets.findPresetByName (name))
        return presets.presetToJson (*preset);

    return "{}";
}

void addGeneralAndPresetFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    auto& presets = processor.getPresetManager();
    auto& undoManager = processor.getUndoManager();

    functions.emplace_back (
        "sayHello", [] (const Arguments& args, Completion done)
        { done ("Hello " + (args.isEmpty() ? juce::var() : args[0]).toString()); });

    functions.emplace_back ("getPresetNames", [&presets] (const Arguments&, Completion done)
                            { done (presets.getPresetList()); });

    functions.emplace_back ("getCurrentPresetName", [&processor] (const Arguments&, Completion done)
                            { done (processor.getCurrentPresetName()); });

    functions.emplace_back ("getCurrentPresetData",
                            [&processor] (const Arguments&, Completion done)
                            {
                                const auto name = processor.getCurrentPresetName();
                                done (name.isEmpty() ? juce::var()
                                                     : presetDocumentOrEmpty (processor, name));
                            });

    functions.emplace_back ("loadPreset",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                if (args.isEmpty())
                                {
                                    done (errorText ("No preset name provided"));
                                    return;
                                }

                                const auto name = args[0].toString();
                                PresetChangeAction::loadAsUndoableStep (processor, name);
                                done (presetDocumentOrEmpty (processor, name));
                            });

    functions.emplace_back ("getBackendLogs",
                            [&processor] (const Arguments&, Completion done)
                            {
                                juce::Array<juce::var> lines;

                                for (const auto& line : processor.getAndClearLogs())
                                    lines.add (line);

                                done (lines);
                            });

    functions.emplace_back ("getModulationSidebarCollapsed",
                            [&processor] (const Arguments&, Completion done)
                            { done (processor.isModulationSidebarCollapsed()); });

    functions.emplace_back ("setModulationSidebarCollapsed",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                if (! args.isEmpty())
                                    processor.setModulationSidebarCollapsed ((bool) args[0]);

                                done (juce::var());
                            });

    functions.emplace_back ("rescanPresets",
                            [&processor, &presets] (const Arguments&, Completion done)
                            {
                                processor.backendLog ("Presets rescanned");
                                done (presets.getPresetList());
                            });

    functions.emplace_back (
        "openUrlInBrowser",
        [] (const Arguments& args, Completion done)
        {
            const auto address = args.isEmpty() || ! args[0].isString()
                                     ? std::nullopt
                                     : makeBrowsableAddress (args[0].toString());

            done (address.has_value() && getDesktopActions().openInBrowser (juce::URL (*address)));
        });

    functions.emplace_back ("revealUserPresetsFolder",
                            [] (const Arguments&, Completion done)
                            {
                                const auto folder = PresetManager::getUserPresetsDirectory();

                                if (! folder.exists())
                                    folder.createDirectory();

                                getDesktopActions().revealFolder (folder);
                                done (true);
                            });

    functions.emplace_back ("undo", [&undoManager] (const Arguments&, Completion done)
                            { done (undoManager.undo()); });

    functions.emplace_back ("redo", [&undoManager] (const Arguments&, Completion done)
                            { done (undoManager.redo()); });

    functions.emplace_back ("getUndoRedoState",
                            [&undoManager] (const Arguments&, Completion done)
                            {
                                done (makeObject ({ { "canUndo", undoManager.canUndo() },
                                                    { "canRedo", undoManager.canRedo() } }));
                            });
}

// The modulation engine is not part of this build yet: no modulator ever exists, so every
// function answers as its rules say for a modulator that is not there.
void addModulationFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    const auto zeros = [] (std::initializer_list<const char*> names)
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

        for (const auto* name : names)
            object->setProperty (name, 0);

        return juce::var (object.get());
    };

    const auto removal = [&processor] (juce::String prefix)
    {
        return acceptsAndLogs (
            processor, 1, [prefix] (const Arguments& args) { return prefix + idText (args[0]); });
    };

    // Adding needs the engine that owns the modulators; without it nothing is added.
    const auto noModulatorAdded = answer (false);

    functions.emplace_back ("getModulators", answer (juce::Array<juce::var>()));
    functions.emplace_back ("addModulator", noModulatorAdded);
    functions.emplace_back ("removeModulator", removal ("Removed modulator with id: "));
    functions.emplace_back ("setModulatorConfig", acceptsWith (9));
    functions.emplace_back ("addModulatorTarget",
                            acceptsAndLogs (processor, 2,
                                            [] (const Arguments& args) {
                                                return "Added target " + args[1].toString()
                                                       + " to modulator " + idText (args[0]);
                                            }));
    functions.emplace_back ("removeModulatorTarget",
                            acceptsAndLogs (processor, 2,
                                            [] (const Arguments& args) {
                                                return "Removed target " + args[1].toString()
                                                       + " from modulator " + idText (args[0]);
                                            }));
    functions.emplace_back ("setModulatorTargetDepth", acceptsWith (3));
    functions.emplace_back ("getModulatorLfoValue", needs (1, juce::var(),
                                                           [zeros] (const Arguments&) {
                                                               return zeros ({ "value", "phase" });
                                                           }));
    functions.emplace_back ("hasModulatorsFor", answer (false));
    functions.emplace_back ("getModulationOffsets",
                            answer (zeros ({ "morph", "gain", "q", "drive" })));

    functions.emplace_back ("addEnvelopeFollower", noModulatorAdded);
    functions.emplace_back ("removeEnvelopeFollower",
                            removal ("Removed envelope follower with id: "));
    functions.emplace_back ("setEnvelopeFollowerConfig", acceptsWith (6));
    functions.emplace_back ("addEnvelopeFollowerTarget",
                            acceptsAndLogs (processor, 3,
                                            [] (const Arguments& args)
                                            {
                                                return "Added envelope follower target: "
                                                       + args[1].toString()
                                                       + " to id: " + idText (args[0]);
                                            }));
    functions.emplace_back ("removeEnvelopeFollowerTarget",
                            acceptsAndLogs (processor, 2,
                                            [] (const Arguments& args)
                                            {
                                                return "Removed envelope follower target: "
                                                       + args[1].toString()
                                                       + " from id: " + idText (args[0]);
                                            }));
    functions.emplace_back ("setEnvelopeFollowerTargetDepth", acceptsWith (3));
    functions.emplace_back ("getEnvelopeFollowerValue",
                            needs (1, juce::var(),
                                   [zeros] (const Arguments&) {
                                       return zeros ({ "value", "envelope" });
                                   }));
    functions.emplace_back (
        "getSidechainStatus",
        [&processor] (const Arguments&, Completion done)
        {
            const auto* sidechain = processor.getBus (true, 1);
            done (makeObject (
                { { "connected", sidechain != nullptr && sidechain->getNumberOfChannels() > 0 } }));
        });

    functions.emplace_back ("addStepSequencer", noModulatorAdded);
    functions.emplace_back ("removeStepSequencer", removal ("Removed step sequencer with id: "));
    functions.emplace_back ("setStepSequencerConfig", acceptsWith (6));
    functions.emplace_back ("setStepSequencerStepValue", acceptsWith (3));
    functions.emplace_back ("getStepSequencerStepValue", answer (0.5));
    functions.emplace_back ("addStepSequencerTarget", acceptsWith (3));
    functions.emplace_back ("removeStepSequencerTarget", acceptsWith (2));
    functions.emplace_back ("setStepSequencerTargetDepth", acceptsWith (3));
    functions.emplace_back ("getStepSequencerValue",
                            needs (1, juce::var(),
                                   [zeros] (const Arguments&) {
                                       return zeros ({ "value", "currentStep", "stepPhase" });
                                   }));

    functions.emplace_back ("addMSEG", noModulatorAdded);
    functions.emplace_back ("removeMSEG", removal ("Removed MSEG with id: "));
    functions.emplace_back ("setMSEGConfig", acceptsWith (7));
    functions.emplace_back ("setMSEGPoints", acceptsWith (2));
    functions.emplace_back ("addMSEGPoint", acceptsWith (5));
    functions.emplace_back ("removeMSEGPoint", acceptsWith (2));
    functions.emplace_back ("updateMSEGPoint", acceptsWith (6));
    functions.emplace_back ("addMSEGTarget", acceptsWith (3));
    functions.emplace_back ("removeMSEGTarget", acceptsWith (2));
    functions.emplace_back ("setMSEGTargetDepth", acceptsWith (3));
    functions.emplace_back ("getMSEGValue",
                            needs (1, juce::var(),
                                   [zeros] (const Arguments&) {
                                       return zeros ({ "value", "phase", "currentSegment" });
                                   }));
}

void addScriptErrorFunction (FunctionList& functions, OvloAudioProcessor& processor)
{
    // The error goes to the crash reporter, which drops repeats, and to the page's log.
    functions.emplace_back ("reportJsError",
                            [&processor] (const Arguments& args, Completion done)
                            {
                                // JUCE counts arrays as objects; an error report is a plain object.
                                if (args.isEmpty() || args[0].getDynamicObject() == nullptr)
                                {
                                    done (false);
                                    return;
                                }

                                const auto& error = args[0];
                                const auto message = formatJsErrorMessage (error);
                                processor.backendLog ("JS error: " + message);
                                CrashReporter::getInstance().reportJsError (
                                    message, error.getProperty ("stack", "").toString(),
                                    error.getProperty ("userAgent", "").toString());
                                done (true);
                            });
}

// Preset editing has no working-preset engine in this build yet: no working preset ever
// exists and edit mode never starts, so each function answers as its rules say for that state.
void addPresetEditingFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.emplace_back (
        "createNewPreset",
        [] (const Arguments& args, Completion done)
        {
            if (args.size() < 2)
                done (errorText ("Name and numPoints required"));
            else if (const auto numPoints = (int) args[1]; numPoints < 2 || numPoints > 16)
                done (errorText ("numPoints must be between 2 and 16"));
            else
                done (errorText ("Preset editing is not available in this version"));
        });
    functions.emplace_back ("getWorkingPreset", answer ("null"));
    functions.emplace_back ("updateEQPoint", acceptsWith (5));
    functions.emplace_back ("addState", answer (-1));
    functions.emplace_back ("removeState", answer (false));
    functions.emplace_back ("reorderState", answer (false));
    functions.emplace_back (
        "saveUserPreset",
        answer (makeObject ({ { "success", false }, { "error", "No working preset to save" } })));
    functions.emplace_back ("getUserPresetsPath", [] (const Arguments&, Completion done)
                            { done (PresetManager::getUserPresetsDirectory().getFullPathName()); });
    functions.emplace_back ("getEditModeStatus", answer (makeObject ({ { "isEditing", false } })));
    functions.emplace_back ("enterEditMode", answer (juce::var()));
    functions.emplace_back ("exitEditMode",
                            [&processor] (const Arguments&, Completion done)
                            {
                                const auto* morph = processor.getTypedParameters().morph;
                                processor.updateEQFromMorph (morph->get(), true);
                                processor.backendLog ("Exited edit mode, restored original preset");
                                done (true);
                            });
    functions.emplace_back ("renameWorkingPreset", [] (const Arguments& args, Completion done)
                            { done (! args.isEmpty() && args[0].isString()); });
    functions.emplace_back (
        "setEditStateIndex",
        acceptsAndLogs (processor, 1,
                        [] (const Arguments& args)
                        { return "Edit state index set to: " + idText (args[0]); }));
    functions.emplace_back ("setEditMorphPreview",
                            acceptsAndLogs (processor, 1,
                                            [] (const Arguments& args) {
                                                return juce::String ("Morph preview ")
                                                       + ((bool) args[0] ? "enabled" : "disabled");
                                            }));
}

const juce::String shellSensitiveCharacters { "\"$`\\ " };

/** True for the part of a web address between "//" and the path: an optional "user@", a host
    name or an IP address in brackets, and an optional port. */
bool isValidAuthority (const juce::String& authority)
{
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    auto host = hostAndPort;
    juce::String port;

    if (hostAndPort.startsWithChar ('['))
    {
        const auto close = hostAndPort.indexOfChar (']');

        if (close < 2)
            return false;

        host = hostAndPort.substring (1, close);

        if (! host.containsOnly ("0123456789abcdefABCDEF:."))
            return false;

        const auto afterHost = hostAndPort.substring (close + 1);

        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return false;

        port = afterHost.substring (1);

        if (afterHost.isNotEmpty() && port.isEmpty())
            return false;
    }
    else
    {
        if (hostAndPort.containsChar (':'))
        {
            host = hostAndPort.upToLastOccurrenceOf (":", false, false);
            port = hostAndPort.fromLastOccurrenceOf (":", false, false);

            if (port.isEmpty())
                return false;
        }

        if (host.isEmpty())
            return false;

        for (const auto character : host)
            if (character < 0x80 && ! juce::CharacterFunctions::isLetterOrDigit (character)
                && ! juce::String ("-._~%").containsChar (character))
                return false;
    }

    return port.length() <= 5 && port.containsOnly ("0123456789");
}
} // namespace

DesktopActions& getDesktopActions()
{
    static DesktopActions actions { [] (const juce::URL& url)
                                    { return openWithSystemOpener (url.toString (true)); },
                                    [] (const juce::File& folder) { folder.revealToUser(); } };
    return actions;
}

std::optional<juce::String> makeBrowsableAddress (const juce::String& text)
{
    auto address = text.trim();

    if (address.containsChar ('@') && ! address.containsChar (':'))
        address = "mailto:" + address;

    if (! address.containsChar (':'))
        return std::nullopt;

    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return std::nullopt;

    if (scheme != "mailto")
    {
        const auto rest = address.fromFirstOccurrenceOf (":", false, false);

        if (! rest.startsWith ("//"))
            return std::nullopt;

        const auto authority = rest.substring (2);
        const auto end = authority.indexOfAnyOf ("/?#");

        if (! isValidAuthority (end < 0 ? authority : authority.substring (0, end)))
            return std::nullopt;
    }

    juce::String safe;

    for (const auto character : address)
    {
        if (character < 0x20 || character == 0x7f
            || shellSensitiveCharacters.containsChar (character))
            safe << "%"
                 << juce::String::toHexString ((int) character).paddedLeft ('0', 2).toUpperCase();
        else
            safe << juce::String::charToString (character);
    }

    return safe;
}

juce::String formatJsErrorMessage (const juce::var& error)
{
    auto message = error.getProperty ("message", "").toString();
    const auto source = error.getProperty ("source", "").toString();

    if (source.isNotEmpty())
        message << "\n  at " << source << ":" << (int) error.getProperty ("line", 0) << ":"
                << (int) error.getProperty ("column", 0);

    return message;
}

web::WebBrowserOptions withNativeFunctions (const web::WebBrowserOptions& options,
                                            OvloAudioProcessor& processor)
{
    FunctionList functions;
    addGeneralAndPresetFunctions (functions, processor);
    addModulationFunctions (functions, processor);
    addScriptErrorFunction (functions, processor);

    if (processor.getEdition() == Edition::pro)
        addPresetEditingFunctions (functions, processor);

    auto result = options;

    for (auto& [name, handler] : functions)
        result = result.withNativeFunction (name, std::move (handler));

    return result;
}

} // namespace Ovlo
