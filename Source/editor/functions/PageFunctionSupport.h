#pragma once

#include "editor/web/WebBrowserOptions.h"
#include "editor/web/WebJson.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace Ovlo
{
class OvloAudioProcessor;
class EditRun;

namespace pagefunctions
{
using Arguments = juce::Array<juce::var>;
using Handler = web::WebBrowserOptions::NativeFunction;

using web::makeObject;

/** The JSON text {"error": message}, the page's failure answer for documents. */
juce::var errorText (const juce::String& message);

/** Reads a page function's arguments front to back, each converted to the type the function
    expects. Numbers never overflow and are always finite; a missing argument reads as void,
    so the plain readers are only for arguments the caller has counted; the "...Or" readers
    give their fallback for an argument that was not sent. */
class ArgumentReader
{
public:
    explicit ArgumentReader (const Arguments& argumentsToRead)
        : arguments (argumentsToRead)
    {
    }

    [[nodiscard]] int count() const noexcept { return arguments.size(); }
    [[nodiscard]] bool hasMore() const noexcept { return position < arguments.size(); }

    /** True when the next argument is a text; reads nothing. */
    [[nodiscard]] bool nextIsText() const { return arguments[position].isString(); }

    juce::var value() { return arguments[position++]; }
    int integer();
    float number();
    bool flag() { return (bool) value(); }
    juce::String text() { return value().toString(); }

    int integerOr (int fallback) { return hasMore() ? integer() : fallback; }
    float numberOr (float fallback) { return hasMore() ? number() : fallback; }
    bool flagOr (bool fallback) { return hasMore() ? flag() : fallback; }

private:
    const Arguments& arguments;
    int position = 0;
};

using Body = std::function<juce::var (ArgumentReader&)>;

/** A function that answers at once with what `body` answers. */
Handler answering (Body body);

/** Answers `whenTooFew` for fewer than `minimum` arguments, otherwise what `body` answers. */
Handler needing (int minimum, juce::var whenTooFew, Body body);

/** The page functions of one edition, in registration order. */
class FunctionList
{
public:
    void add (const char* name, Handler handler)
    {
        functions.emplace_back (name, std::move (handler));
    }

    [[nodiscard]] auto begin() { return functions.begin(); }
    [[nodiscard]] auto end() { return functions.end(); }

private:
    std::vector<std::pair<const char*, Handler>> functions;
};

// The groups, each in the page protocol's order. The general group holds the preset library's
// functions (addPresetLibraryFunctions and logRescanAndListPresets) between the host's.
void addGeneralFunctions (FunctionList&, OvloAudioProcessor&);
void addPresetLibraryFunctions (FunctionList&, OvloAudioProcessor&);
Handler logRescanAndListPresets (OvloAudioProcessor&);
void addModulationFunctions (FunctionList&, OvloAudioProcessor&);
void addScriptErrorFunction (FunctionList&, OvloAudioProcessor&);
/** The working preset's edits; `presetEdits` decides which of them join one undo step, and is
    shared with addPointEditingFunctions so that an edit never joins another kind's step. */
void addPresetEditingFunctions (FunctionList&, OvloAudioProcessor&,
                                const std::shared_ptr<EditRun>& presetEdits);
/** Point types, switches and the number of points while editing (Pro). */
void addPointEditingFunctions (FunctionList&, OvloAudioProcessor&,
                               const std::shared_ptr<EditRun>& presetEdits);
void addUserPresetFunctions (FunctionList&, OvloAudioProcessor&);
void addCompareFunctions (FunctionList&, OvloAudioProcessor&);
/** The display's choices kept with the project: gain range, spectrum, speed and zoom. */
void addViewFunctions (FunctionList&, OvloAudioProcessor&);

/** The preset document of a library preset of this name as JSON text, or {} for none. */
juce::var presetDocumentOrEmpty (OvloAudioProcessor& processor, const juce::String& name);

/** See Ovlo::describeModulatorFunctions. */
juce::var describeModulatorFunctions();

} // namespace pagefunctions
} // namespace Ovlo
