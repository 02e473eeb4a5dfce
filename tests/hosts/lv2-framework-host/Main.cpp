// ovlo-lv2-framework-host: a host built on the framework's own LV2 hosting, as hosts made with it
// are. It loads an LV2 plug-in from a bundle, then opens its editor in a window and deletes it
// after a pause of 0 to 300 ms, again and again, and reports on standard output, one
// "name value" line each, how many cycles it lived through and which processes it left.
//
//   ovlo-lv2-framework-host --bundle PATH --uri URI [--cycles N] [--seed N] [--delete-at-once]
//
// With --delete-at-once, the editor is deleted without first letting the callbacks it queued
// run, as the host in which the LV2 UI was seen to crash did (see below).
//
// Exit status 0 when every cycle ran; otherwise a line "error TEXT" says what did not, and a
// crash ends the process with its signal.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <fstream>
#include <iostream>
#include <unistd.h>

namespace juce
{
// The framework's own message loop step, which its headers do not declare.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cout << "error " << message << std::endl;
    std::_Exit (1);
}

void report (const juce::String& name, const juce::String& value)
{
    std::cout << name << " " << value << std::endl;
}

void pump (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < deadline);
}

/** This process's children that still run (zombies not counted). */
juce::StringArray runningChildren()
{
    juce::StringArray children;

    for (const auto& folder :
         juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! folder.getFileName().containsOnly ("0123456789"))
            continue;

        std::ifstream stream (folder.getChildFile ("stat").getFullPathName().toStdString());
        const juce::String stat (std::string (std::istreambuf_iterator<char> (stream), {}));
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");

        if (fields.size() > 1 && fields[1].getIntValue() == getpid() && fields[0] != "Z")
            children.add (folder.getFileName());
    }

    return children;
}

struct HostWindow : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

int run (const juce::StringArray& arguments)
{
    const auto option = [&] (const char* name, const juce::String& fallback)
    {
        const auto index = arguments.indexOf (name);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : fallback;
    };

    const juce::File bundle (option ("--bundle", {}));
    const auto uri = option ("--uri", {});
    const auto cycles = option ("--cycles", "100").getIntValue();
    juce::Random pauses (option ("--seed", "1").getLargeIntValue());

    if (! bundle.isDirectory() || uri.isEmpty())
        fail ("--bundle (a folder) and --uri are required");

    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (
        juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);

    if (found.isEmpty())
        fail ("no plug-in " + uri + " in " + bundle.getFullPathName());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);

    if (instance == nullptr)
        fail ("the plug-in did not load: " + error);

    instance->prepareToPlay (48000.0, 256);

    HostWindow window;
    window.setOpaque (true);
    window.setBounds (0, 0, 1024, 768);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    pump (200);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
            fail ("cycle " + juce::String (cycle) + ": the plug-in made no editor");

        window.addAndMakeVisible (*editor);

        // The first cycles close at once, the others after up to 300 ms: around the time the
        // web view helper's window arrives and the UI settles its size.
        pump (cycle == 0 ? 0 : pauses.nextInt (301));

        // The framework's XEmbedComponent queues a callback on every ConfigureNotify of the
        // window it embeds, with no guard against its own deletion: a host deleting the editor
        // while one waits crashes, whatever the UI (one that draws no page and starts no helper
        // does too, on a busy machine). A host made with the framework must let queued
        // callbacks run before it deletes an editor; this one does.
        if (! arguments.contains ("--delete-at-once"))
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

        editor.reset();
        pump (pauses.nextInt (20));
    }

    // Whatever the closed editors left queued runs now.
    pump (1000);
    report ("cycles", juce::String (cycles));

    instance->releaseResources();
    instance.reset();

    // Helpers of closed editors end and are collected within seconds, also on a loaded machine.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! runningChildren().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        pump (50);

    const auto children = runningChildren();
    report ("child-processes", juce::String (children.size()));
    return children.isEmpty() ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    // What an application made with the framework installs: X errors are logged, not fatal.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = run (arguments);
    }

    report ("done", "ok");
    return result;
}
