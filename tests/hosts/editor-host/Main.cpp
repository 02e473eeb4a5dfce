// ovlo-editor-host: a plug-in host for the editor tests (tests/hosts/EditorHostTests.cpp). It
// loads a built bundle as hosts do (VST3 through JUCE's hosting, LV2 and its X11 UI through
// lilv), processes audio on a thread of its own, opens and closes the editor in its own window
// and reports on standard output, one "name value" line each, what it saw: how long the message
// thread was held, whether the page or the fallback strip showed (judged from the window's
// pixels), and whether GTK or WebKit came into the process.
//
//   ovlo-editor-host --format vst3|lv2 --plugin PATH [--uri URI] [--cycles N]
//                    [--expect page|fallback] [--screenshot FILE] [--hold] [--preload-gtk2]
//                    [--show-every-cycle] [--retry] [--keys]
//
// With --retry, every fallback shown is answered with a click on its "Retry" button (through
// xdotool, as a user's click), and the fallback is expected again.
//
// With --keys, the first page shown is typed into as a user would (xdotool): characters in its
// preset search field, then Ctrl+Q and the space bar with the page focused outside any field.
// The keys the host's top-level window receives are reported ("host-keys"); only the last two
// may come.
//
// Exit status 0 when every check held; otherwise a line "error TEXT" says what did not.

#include "hosts/Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <unordered_set>

namespace juce
{
// JUCE's own message loop step, which its headers do not declare.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr juce::uint32 pageColour = 0x15171f;     // the page's background (Resources/gui)
constexpr juce::uint32 fallbackColour = 0x323e44; // the editor's window background
constexpr int pageBoundMs = 40000;          // to the page drawn: the editor's 30 s, and a margin
constexpr int fallbackBoundMs = 36000;      // the editor's 30 s start bound, and a margin
constexpr int audioProgressBoundMs = 10000; // for the audio thread's next block

struct Arguments
{
    juce::String format, plugin, uri, expect = "page", screenshot;
    int cycles = 1;
    bool hold = false, preloadGtk2 = false, showEveryCycle = false, retry = false, keys = false;
};

[[noreturn]] void fail (const juce::String& message)
{
    std::cout << "error " << message << std::endl;
    std::_Exit (1);
}

void report (const juce::String& name, const juce::String& value)
{
    std::cout << name << " " << value << std::endl;
}

Arguments parseArguments (int argc, char** argv)
{
    Arguments arguments;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String name (argv[i]);
        const auto next = [&]
        {
            if (i + 1 >= argc)
                fail (name + " needs a value");
            return juce::String (argv[++i]);
        };

        if (name == "--format")
            arguments.format = next();
        else if (name == "--plugin")
            arguments.plugin = next();
        else if (name == "--uri")
            arguments.uri = next();
        else if (name == "--cycles")
            arguments.cycles = next().getIntValue();
        else if (name == "--expect")
            arguments.expect = next();
        else if (name == "--screenshot")
            arguments.screenshot = next();
        else if (name == "--hold")
            arguments.hold = true;
        else if (name == "--preload-gtk2")
            arguments.preloadGtk2 = true;
        else if (name == "--show-every-cycle")
            arguments.showEveryCycle = true;
        else if (name == "--retry")
            arguments.retry = true;
        else if (name == "--keys")
            arguments.keys = true;
        else
            fail ("unknown option " + name);
    }

    if ((arguments.format != "vst3" && arguments.format != "lv2") || arguments.plugin.isEmpty())
        fail ("--format vst3|lv2 and --plugin are required");

    return arguments;
}

/** A host that uses GTK 2 itself, as Ardour does: the library is loaded and initialised. */
void loadGtk2()
{
    auto* gtk = dlopen ("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);

    if (gtk == nullptr)
        fail ("libgtk-x11-2.0.so.0 is missing (scripts/setup.sh installs libgtk2.0-0)");

    using InitCheck = int (*) (int*, char***);
    auto* initCheck = reinterpret_cast<InitCheck> (dlsym (gtk, "gtk_init_check"));

    if (initCheck == nullptr || initCheck (nullptr, nullptr) == 0)
        fail ("GTK 2 did not initialise");
}

/** Libraries of the toolkit and the web view found in this process's memory map. */
juce::StringArray toolkitLibrariesLoaded (bool gtk2Allowed)
{
    juce::StringArray found;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        const juce::String entry (line);
        const auto path = entry.fromFirstOccurrenceOf ("/", true, false);

        if (! path.containsAnyOf ("/") || found.contains (path))
            continue;

        const auto name = path.fromLastOccurrenceOf ("/", false, false);
        const auto isToolkit = name.startsWith ("libgtk-") || name.startsWith ("libgdk-")
                               || name.startsWith ("libwebkit")
                               || name.startsWith ("libjavascriptcore");
        const auto isGtk2 = name.contains ("-x11-2.0");

        if (isToolkit && ! (gtk2Allowed && isGtk2))
            found.add (path);
    }

    return found;
}

/** This process's children, as "pid name (state)", zombies included. */
juce::StringArray childProcesses()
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

        if (fields.size() > 1 && fields[1].getIntValue() == getpid())
            children.add (folder.getFileName() + " "
                          + stat.fromFirstOccurrenceOf ("(", true, false)
                                .upToLastOccurrenceOf (")", true, false)
                          + " " + fields[0]);
    }

    return children;
}

//==============================================================================
/** Looks at the host window from a connection of its own: the helper's window in the tree and
    the pixels on screen. */
class ScreenReader
{
public:
    ScreenReader()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            fail ("no X11 display");

        // Windows come and go while the tree is walked.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }

    ~ScreenReader() { XCloseDisplay (display); }

    Window getRoot() const { return DefaultRootWindow (display); }

    /** True when a mapped window of the web view helper lies inside `window`. */
    bool containsHelperWindow (Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;

        bool found = false;

        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XClassHint hint {};

            if (XGetClassHint (display, children[i], &hint) != 0)
            {
                XWindowAttributes attributes {};
                found = juce::String (hint.res_name) == "ovlo-webview"
                        && XGetWindowAttributes (display, children[i], &attributes) != 0
                        && attributes.map_state == IsViewable;
                XFree (hint.res_name);
                XFree (hint.res_class);
            }

            found = found || containsHelperWindow (children[i]);
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** The window tree below `window`, for failure reports: id, map state and class name. */
    juce::String describeTree (Window window, int depth = 0)
    {
        XWindowAttributes attributes {};
        XClassHint hint {};
        juce::String text;
        text << juce::String::repeatedString (" ", depth)
             << juce::String::toHexString ((juce::int64) window);

        if (XGetWindowAttributes (display, window, &attributes) != 0)
            text << " " << attributes.width << "x" << attributes.height
                 << (attributes.map_state == IsViewable
                         ? " viewable"
                         : (attributes.map_state == IsUnmapped ? " unmapped" : " unviewable"));

        if (XGetClassHint (display, window, &hint) != 0)
        {
            text << " " << hint.res_name;
            XFree (hint.res_name);
            XFree (hint.res_class);
        }

        text << "\n";
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                text << describeTree (children[i], depth + 1);

            if (children != nullptr)
                XFree (children);
        }

        return text;
    }

    /** From now on, key events sent to `window` come to this connection too, whichever of the
        host's components has the focus (the framework's VST3 host window keeps every key). */
    void watchKeys (Window window)
    {
        XSelectInput (display, window, KeyPressMask);
        XSync (display, False);
    }

    /** The keys pressed in the watched window since the last call, as "ctrl+q", "space", ...;
        modifier keys show only as prefixes. */
    juce::StringArray readKeys()
    {
        juce::StringArray keys;

        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.type != KeyPress)
                continue;

            const auto keysym = XLookupKeysym (&event.xkey, 0);
            const auto* name = XKeysymToString (keysym);

            if (IsModifierKey (keysym) || name == nullptr)
                continue;

            keys.add (juce::String ((event.xkey.state & ControlMask) != 0 ? "ctrl+" : "")
                      + ((event.xkey.state & ShiftMask) != 0 ? "shift+" : "") + name);
        }

        return keys;
    }

    juce::Image capture (Window window)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0
            || attributes.map_state != IsViewable)
            return {};

        auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                 (unsigned int) attributes.height, AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        juce::Image result (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                result.setPixelAt (x, y,
                                   juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                 (juce::uint8) ((pixel >> 8) & 0xff),
                                                 (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (image);
        return result;
    }

private:
    Display* display;
};

struct PixelSummary
{
    double pageFraction = 0, fallbackFraction = 0;
    size_t colours = 0;
    size_t textInTheMiddle = 0; // pixels other than the window background in the middle band

    bool showsPage() const { return pageFraction > 0.05 && colours > 50; }

    // The explanation stands in the middle of the window; while the web view starts, only the
    // strip at the bottom has text.
    bool showsFallback() const
    {
        return fallbackFraction > 0.5 && pageFraction < 0.01 && textInTheMiddle > 100;
    }
};

PixelSummary summarise (const juce::Image& image)
{
    PixelSummary summary;

    if (! image.isValid())
        return summary;

    const auto near = [] (juce::Colour colour, juce::uint32 rgb)
    {
        return std::abs (colour.getRed() - (int) ((rgb >> 16) & 0xff)) <= 4
               && std::abs (colour.getGreen() - (int) ((rgb >> 8) & 0xff)) <= 4
               && std::abs (colour.getBlue() - (int) (rgb & 0xff)) <= 4;
    };

    std::unordered_set<juce::uint32> colours;
    size_t page = 0, fallback = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt (x, y);
            colours.insert (colour.getARGB());
            page += near (colour, pageColour) ? 1u : 0u;
            fallback += near (colour, fallbackColour) ? 1u : 0u;

            if (y > image.getHeight() * 2 / 5 && y < image.getHeight() * 3 / 5
                && ! near (colour, fallbackColour))
                ++summary.textInTheMiddle;
        }

    const auto total = (double) (image.getWidth() * image.getHeight());
    summary.pageFraction = (double) page / total;
    summary.fallbackFraction = (double) fallback / total;
    summary.colours = colours.size();
    return summary;
}

//==============================================================================
/** The loaded plug-in, whichever format: audio on a thread of its own, the editor on demand. */
class LoadedPlugin
{
public:
    virtual ~LoadedPlugin() = default;
    virtual void processOneBlock() = 0;
    virtual void openEditor (juce::Component& window) = 0;
    virtual void closeEditor() = 0;
    virtual void idle() {}
};

class Vst3Plugin : public LoadedPlugin
{
public:
    explicit Vst3Plugin (const juce::String& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle);

        if (found.isEmpty())
            fail ("no VST3 plug-in in " + bundle);

        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

        if (instance == nullptr)
            fail ("the VST3 plug-in did not load: " + error);

        instance->prepareToPlay (sampleRate, blockSize);
        const auto channels = juce::jmax (instance->getTotalNumInputChannels(),
                                          instance->getTotalNumOutputChannels());
        buffer.setSize (channels, blockSize);
    }

    ~Vst3Plugin() override
    {
        closeEditor();
        instance->releaseResources();
    }

    void processOneBlock() override
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 0.2f - 0.1f);

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    }

    void openEditor (juce::Component& window) override
    {
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
            fail ("the VST3 plug-in made no editor");

        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
    }

    void closeEditor() override { editor.reset(); }

private:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer;
    juce::Random random;
};

class Lv2Plugin : public LoadedPlugin
{
public:
    Lv2Plugin (const juce::String& bundle, const juce::String& uri)
        : host (bundle.toStdString(), uri.toStdString(), sampleRate, blockSize)
    {
        if (! host.isLoaded())
            fail ("the LV2 plug-in " + uri + " did not load from " + bundle);

        inputs.assign ((size_t) host.getNumAudioInputs(), std::vector<float> (blockSize));
        outputs.assign ((size_t) host.getNumAudioOutputs(), std::vector<float> (blockSize));
    }

    ~Lv2Plugin() override { host.closeUi(); }

    void processOneBlock() override
    {
        std::vector<const float*> ins;
        std::vector<float*> outs;

        for (auto& channel : inputs)
        {
            for (auto& sample : channel)
                sample = random.nextFloat() * 0.2f - 0.1f;
            ins.push_back (channel.data());
        }

        for (auto& channel : outputs)
            outs.push_back (channel.data());

        host.run (ins.data(), outs.data(), blockSize);
    }

    void openEditor (juce::Component& window) override
    {
        auto* peer = window.getPeer();
        const auto parent = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        juce::Component::SafePointer<juce::Component> safeWindow (&window);

        if (! host.openUi (parent,
                           [safeWindow] (int width, int height)
                           {
                               if (safeWindow != nullptr)
                                   safeWindow->setSize (width, height);
                           }))
            fail ("the LV2 UI did not open");
    }

    void closeEditor() override { host.closeUi(); }
    void idle() override { host.idleUi(); }

private:
    Ovlo::test::Lv2Host host;
    std::vector<std::vector<float>> inputs, outputs;
    juce::Random random;
};

juce::uint32 median (std::vector<juce::uint32> values)
{
    if (values.empty())
        return 0;

    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

//==============================================================================
/** Measures the longest time the message thread did not get round to a 5 ms timer. */
class MessageThreadWatch : private juce::Timer
{
public:
    ~MessageThreadWatch() override { stopTimer(); }

    void start() { startTimer (5); }

    juce::uint32 getLongestGapMs() const { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (last != 0)
            longest = juce::jmax (longest, now - last);

        last = now;
    }

    juce::uint32 last = 0, longest = 0;
};

class EditorHost
{
public:
    explicit EditorHost (const Arguments& argumentsToUse)
        : arguments (argumentsToUse)
    {
        if (arguments.format == "vst3")
            plugin = std::make_unique<Vst3Plugin> (arguments.plugin);
        else
            plugin = std::make_unique<Lv2Plugin> (arguments.plugin, arguments.uri);

        window.setOpaque (true);
        window.setBounds (0, 0, 1024, 768);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        pump (200);

        audio = std::thread (
            [this]
            {
                while (! stopAudio)
                {
                    plugin->processOneBlock();
                    ++blocksProcessed;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
    }

    ~EditorHost()
    {
        stopAudio = true;
        audio.join();
    }

    int run()
    {
        juce::Random pauses (1234);
        watch.start();
        juce::uint32 longestOpen = 0, longestClose = 0, longestShow = 0;
        std::vector<juce::uint32> opens, closes;
        int shown = 0;

        for (int cycle = 0; cycle < arguments.cycles; ++cycle)
        {
            currentCycle = cycle;
            const auto blocksBefore = blocksProcessed.load();
            auto start = juce::Time::getMillisecondCounter();
            plugin->openEditor (window);
            opens.push_back (juce::Time::getMillisecondCounter() - start);
            longestOpen = juce::jmax (longestOpen, opens.back());

            // Every fifth editor, the first and the last wait for the page (or the fallback);
            // the others close at once or after a short while, some before the helper answers.
            if (arguments.showEveryCycle || cycle % 5 == 0 || cycle == arguments.cycles - 1)
            {
                longestShow = juce::jmax (longestShow, waitForExpectedView (cycle == 0));
                ++shown;

                if (arguments.retry && arguments.expect == "fallback")
                {
                    clickRetry();
                    waitForExpectedView (false);
                }

                if (arguments.keys && cycle == 0)
                    typeIntoThePage();
            }
            else
                pump (pauses.nextInt (400));

            start = juce::Time::getMillisecondCounter();
            plugin->closeEditor();
            closes.push_back (juce::Time::getMillisecondCounter() - start);
            longestClose = juce::jmax (longestClose, closes.back());
            // The audio thread must go on through an editor's whole life; on a loaded machine
            // it may simply not have been scheduled yet, so it gets seconds to show a block.
            if (! pumpUntil ([&] { return blocksProcessed.load() != blocksBefore; },
                             audioProgressBoundMs))
                fail ("no audio was processed while the editor was open");
        }

        report ("cycles", juce::String (arguments.cycles));
        report ("shown", juce::String (shown));
        report ("median-open-ms", juce::String (median (opens)));
        report ("longest-open-ms", juce::String (longestOpen));
        report ("median-close-ms", juce::String (median (closes)));
        report ("longest-close-ms", juce::String (longestClose));
        report ("longest-to-" + arguments.expect + "-ms", juce::String (longestShow));
        report ("longest-message-gap-ms", juce::String (watch.getLongestGapMs()));
        report ("audio-blocks", juce::String (blocksProcessed.load()));

        if (arguments.hold)
        {
            plugin->openEditor (window);
            waitForExpectedView (false);
            report ("holding", juce::String (getpid()));

            for (;;)
                pump (1000);
        }

        // Time for ended helpers to be collected: then no child process is left, and no toolkit
        // library is in this process.
        pump (1500);
        const auto children = childProcesses();
        report ("child-processes", juce::String (children.size()));

        if (! children.isEmpty())
            fail ("processes left behind: " + children.joinIntoString (" "));

        const auto libraries = toolkitLibrariesLoaded (arguments.preloadGtk2);
        report ("toolkit-libraries", juce::String (libraries.size()));

        if (! libraries.isEmpty())
            fail ("GTK or WebKit came into the host: " + libraries.joinIntoString (" "));

        return 0;
    }

private:
    /** Pumps until the window shows what is expected; returns how long that took. */
    juce::uint32 waitForExpectedView (bool keepScreenshot)
    {
        const auto start = juce::Time::getMillisecondCounter();
        const auto expectPage = arguments.expect == "page";
        const auto bound = expectPage ? pageBoundMs : fallbackBoundMs;
        const auto windowId = [this]
        { return (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(); };
        PixelSummary summary;
        juce::Image image;

        while (juce::Time::getMillisecondCounter() - start < (juce::uint32) bound)
        {
            pump (100);
            const auto embedded = screen.containsHelperWindow (windowId());

            if (expectPage != embedded)
                continue;

            image = screen.capture (windowId());
            summary = summarise (image);

            if (expectPage ? summary.showsPage() : summary.showsFallback())
            {
                const auto elapsed = juce::Time::getMillisecondCounter() - start;

                // The artefact a moment later, when the page has its data.
                if (keepScreenshot && arguments.screenshot.isNotEmpty())
                {
                    pump (1500);
                    image = screen.capture (windowId());
                    saveScreenshot (image, summarise (image));
                }

                return elapsed;
            }
        }

        if (arguments.screenshot.isNotEmpty())
            saveScreenshot (screen.capture (windowId()), summary);

        std::cout << screen.describeTree (screen.getRoot()) << std::flush;
        fail ("cycle " + juce::String (currentCycle) + ": the " + arguments.expect
              + " did not show within " + juce::String (bound) + " ms (page "
              + juce::String (summary.pageFraction, 3) + ", fallback "
              + juce::String (summary.fallbackFraction, 3) + ", " + juce::String (summary.colours)
              + " colours)");
    }

    void saveScreenshot (const juce::Image& image, const PixelSummary& summary)
    {
        const juce::File file (arguments.screenshot);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        report ("screenshot", file.getFullPathName() + " page "
                                  + juce::String (summary.pageFraction, 3) + " colours "
                                  + juce::String (summary.colours));
    }

    /** Clicks the fallback's "Retry": the LV2 UI draws it below its explanation, the editor
        window left of "Open in browser" in its bottom strip. The window sits at the origin. */
    void clickRetry()
    {
        const auto x = arguments.format == "lv2" ? 60 : window.getWidth() - 180;
        const auto y =
            arguments.format == "lv2" ? window.getHeight() / 2 + 62 : window.getHeight() - 14;
        juce::ChildProcess xdotool;

        if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (x),
                                                 juce::String (y), "click", "1" })
            || ! pumpUntil ([&] { return ! xdotool.isRunning(); }, 10000))
            fail ("xdotool did not click (scripts/setup.sh installs it)");

        report ("retried", juce::String (x) + " " + juce::String (y));
    }

    /** Runs xdotool with `arguments` until it ends. */
    void xdotool (const juce::StringArray& xdotoolArguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (xdotoolArguments);
        juce::ChildProcess process;

        if (! process.start (command) || ! pumpUntil ([&] { return ! process.isRunning(); }, 10000))
            fail ("xdotool did not run (scripts/setup.sh installs it)");
    }

    /** Types into the page's search field, then gives the page Ctrl+Q and the space bar outside
        any field. The page's layout at the host window's size: the search field at the top of
        the preset column, free space in the header. The window sits at
        the origin. */
    void typeIntoThePage()
    {
        const juce::Rectangle<int> searchField (12, 45, 200, 22);
        const juce::Point<int> header (560, 16); // between the preset name and Undo
        const auto fieldPixels = [&]
        {
            const auto image = screen.capture (
                (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
            return image.isValid() ? image.getClippedImage (searchField) : juce::Image();
        };
        const auto before = fieldPixels();
        juce::StringArray hostKeys;
        screen.watchKeys ((Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
        const auto changed = [&]
        {
            const auto now = fieldPixels();

            if (! now.isValid() || ! before.isValid())
                return false;

            for (int y = 0; y < now.getHeight(); ++y)
                for (int x = 0; x < now.getWidth(); ++x)
                    if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                        return true;

            return false;
        };

        xdotool ({ "mousemove", juce::String (searchField.getCentreX()),
                   juce::String (searchField.getCentreY()), "click", "1" });

        // The first character shows once the field has the focus and the page has told the
        // helper so; a loaded machine may take a while, and a user types on what they see.
        xdotool ({ "type", "8" });
        if (! pumpUntil (changed, 10000))
            fail ("the search field did not show what was typed");
        xdotool ({ "type", "--delay", "60", "08 ch" }); // the space too stays in the field

        xdotool ({ "mousemove", juce::String (header.x), juce::String (header.y), "click", "1" });

        // One key at a time: the space goes to the host at once, a key the web view leaves
        // unhandled only after the page answered, which on a loaded machine can come later.
        const auto pressAndAwait = [&] (const juce::String& key)
        {
            xdotool ({ "key", key });
            if (! pumpUntil (
                    [&]
                    {
                        hostKeys.addArray (screen.readKeys());
                        return hostKeys.contains (key);
                    },
                    10000))
                fail ("the keys did not reach the host window: " + hostKeys.joinIntoString (","));
        };
        pressAndAwait ("ctrl+q");
        pressAndAwait ("space");

        report ("host-keys", hostKeys.joinIntoString (","));
    }

    /** Pumps until `condition` holds; false when it still does not after `milliseconds`. */
    bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pump (5);
        }

        return true;
    }

    void pump (int milliseconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
                if (juce::Time::getMillisecondCounter() > deadline)
                    break;

            plugin->idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        } while (juce::Time::getMillisecondCounter() < deadline);
    }

    struct HostWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    const Arguments arguments;
    std::unique_ptr<LoadedPlugin> plugin;
    HostWindow window;
    ScreenReader screen;
    MessageThreadWatch watch;
    std::thread audio;
    std::atomic<bool> stopAudio { false };
    std::atomic<int> blocksProcessed { 0 };
    int currentCycle = 0;
};
} // namespace

int main (int argc, char** argv)
{
    const auto arguments = parseArguments (argc, argv);

    if (arguments.preloadGtk2)
        loadGtk2();

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;

    {
        EditorHost host (arguments);
        result = host.run();
    }

    report ("done", "ok");
    return result;
}
