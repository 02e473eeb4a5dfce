// The functions every edition offers that are about the host and the desktop rather than the
// sound: the page's log and layout flag, links and folders, undo, script errors.

#include "crash/CrashReporter.h"
#include "editor/NativeFunctions.h"
#include "editor/functions/PageFunctionSupport.h"
#include "processor/PluginProcessor.h"

namespace Ovlo::pagefunctions
{
namespace
{
// Both functions capture the processor by reference, so they rely on it outliving the function
// list.
void addLogAndLayoutFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("getBackendLogs", answering (
                                         [&processor] (ArgumentReader&)
                                         {
                                             // Each line the processor hands back becomes one
                                             // element of a var array, so the page receives a
                                             // plain list rather than one joined text.
                                             juce::Array<juce::var> lines;

                                             for (const auto& line : processor.getAndClearLogs())
                                                 lines.add (line);

                                             return juce::var (lines);
                                         }));

    functions.add ("getModulationSidebarCollapsed",
                   answering ([&processor] (ArgumentReader&)
                              { return juce::var (processor.isModulationSidebarCollapsed()); }));

    functions.add ("setModulationSidebarCollapsed",
                   answering (
                       [&processor] (ArgumentReader& in)
                       {
                           // Called without an argument it changes nothing. Either way it answers
                           // an empty var rather than the new state, so the page reads the flag
                           // back through getModulationSidebarCollapsed.
                           if (in.hasMore())
                               processor.setModulationSidebarCollapsed (in.flag());

                           return juce::var();
                       }));
}

void addDesktopAndUndoFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("openUrlInBrowser",
                   answering (
                       [] (ArgumentReader& in)
                       {
                           // Only a first argument that is text is passed on. A missing argument,
                           // one that is not text, or a text that makeBrowsableAddress rejects
                           // leaves the optional empty.
                           const auto address = in.hasMore() && in.nextIsText()
                                                    ? makeBrowsableAddress (in.text())
                                                    : std::nullopt;

                           // && stops at an empty optional, so openInBrowser runs only for an
                           // accepted address; the answer is then whatever openInBrowser reports.
                           return address.has_value()
                                  && getDesktopActions().openInBrowser (juce::URL (*address));
                       }));

    functions.add ("revealUserPresetsFolder", answering (
                                                  [] (ArgumentReader&)
                                                  {
                                                      // The folder is created first when it is missing, so
                                                      // revealFolder is always handed a folder. The call
                                                      // answers true whether or not the creation or the
                                                      // reveal worked.
                                                      const auto folder =
                                                          PresetManager::getUserPresetsDirectory();

                                                      if (! folder.exists())
                                                          folder.createDirectory();

                                                      getDesktopActions().revealFolder (folder);
                                                      return true;
                                                  }));

    // undoManager and tree are references into the processor that the lambdas below keep, so they
    // stay valid only while the processor lives.
    auto& undoManager = processor.getUndoManager();
    // Parameter changes reach the history when the parameter tree takes them up on its timer;
    // copying the tree takes them up now, so the step undone is the one just made.
    auto& tree = processor.getParameterTree();

    // The result of copyState is thrown away; the call is made only for its effect of taking up
    // parameter changes still waiting for the tree's timer.
    const auto takeUpParameterChanges = [&tree] { (void) tree.copyState(); };

    functions.add ("undo", answering (
                               [&undoManager, takeUpParameterChanges] (ArgumentReader&)
                               {
                                   // Taken up before undoing, so a parameter change made just
                                   // before this call is the step undone, instead of being
                                   // recorded by the timer afterwards as a new step.
                                   takeUpParameterChanges();
                                   return undoManager.undo();
                               }));
    functions.add ("redo", answering (
                               [&undoManager, takeUpParameterChanges] (ArgumentReader&)
                               {
                                   // Taken up before redo for the same reason: a waiting change
                                   // joins the history before redo decides what it can do.
                                   takeUpParameterChanges();
                                   return undoManager.redo();
                               }));
    functions.add ("getUndoRedoState",
                   answering (
                       [&undoManager, takeUpParameterChanges] (ArgumentReader&)
                       {
                           // Taken up here too, so canUndo already counts a parameter change that
                           // the timer has not yet recorded.
                           takeUpParameterChanges();
                           return makeObject ({ { "canUndo", undoManager.canUndo() },
                                                { "canRedo", undoManager.canRedo() } });
                       }));
}
} // namespace

void addGeneralFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    // Answers "Hello " followed by the first argument as text. With no argument an empty var
    // converts to an empty string, so the answer is "Hello " alone.
    functions.add (
        "sayHello",
        answering ([] (ArgumentReader& in)
                   { return "Hello " + (in.hasMore() ? in.value() : juce::var()).toString(); }));
    // The preset library, log and layout, rescan, and desktop and undo functions are all added to
    // the same list, in this order.
    addPresetLibraryFunctions (functions, processor);
    addLogAndLayoutFunctions (functions, processor);
    functions.add ("rescanPresets", logRescanAndListPresets (processor));
    addDesktopAndUndoFunctions (functions, processor);
}

void addScriptErrorFunction (FunctionList& functions, OvloAudioProcessor& processor)
{
    // The error goes to the crash reporter, which drops repeats, and to the page's log.
    functions.add ("reportJsError", answering (
                                        [&processor] (ArgumentReader& in)
                                        {
                                            // The argument is taken whatever its type; the check
                                            // below decides whether it is a report.
                                            const auto error = in.value();

                                            // JUCE counts arrays as objects; an error report is a
                                            // plain object.
                                            if (error.getDynamicObject() == nullptr)
                                                return false;

                                            // One formatted message goes to both places: the
                                            // page's log, with "JS error: " in front, and the
                                            // crash reporter. A missing stack or userAgent
                                            // property becomes empty text.
                                            const auto message = formatJsErrorMessage (error);
                                            processor.backendLog ("JS error: " + message);
                                            CrashReporter::getInstance().reportJsError (
                                                message, error.getProperty ("stack", "").toString(),
                                                error.getProperty ("userAgent", "").toString());
                                            // Answers true once reported; false only for an
                                            // argument without a dynamic object, arrays included.
                                            return true;
                                        }));
}

void addViewFunctions (FunctionList& functions, OvloAudioProcessor& processor)
{
    functions.add ("getViewSettings", answering ([&processor] (ArgumentReader&)
                                                 { return processor.getViewSettings().toVar(); }));

    // Every member that is not one of its choices is set to its default; the answer says what
    // was kept.
    functions.add ("setViewSettings", answering (
                                          [&processor] (ArgumentReader& in)
                                          {
                                              // With no argument fromVar is given an empty var, so
                                              // every member falls back to its default.
                                              const auto settings = ViewSettings::fromVar (
                                                  in.hasMore() ? in.value() : juce::var());
                                              processor.setViewSettings (settings);
                                              // The answer is the settings as parsed and stored,
                                              // not what the page sent, so the page can see which
                                              // of its values survived.
                                              return settings.toVar();
                                          }));
}

} // namespace Ovlo::pagefunctions
