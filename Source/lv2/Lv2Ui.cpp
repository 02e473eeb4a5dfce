#include "lv2/Lv2Ui.h"

#include "crash/CrashReporter.h"
#include "editor/EditorBridge.h"
#include "editor/WebViewProcess.h"
#include "lv2/Lv2Plugin.h"
#include "plugin/ProcessorWrapper.h"

#include <lv2/instance-access/instance-access.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <mutex>

namespace Ovlo::lv2
{
namespace
{
constexpr unsigned long pageBackground = 0x15171f;
constexpr unsigned long fallbackBackground = 0x323e44; // the other formats' editor window
constexpr unsigned long textColour = 0xe0e4ea;
constexpr int minWidth = 500, minHeight = 300, maxSide = 4096;
// A helper that lives may take this long to hand over its window (a busy machine is slow to
// start WebKitGTK); one that fails or exits is given up on at once. As the plug-in window.
constexpr juce::uint32 helperStartTimeoutMs = 30000;
constexpr int retryButtonWidth = 80, buttonHeight = 24;

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

/** While alive, X errors on the UI's own display connection are counted here instead of reaching
    the handler the host installed (Xlib's default one ends the process: a parent window that no
    longer exists would take the host down). Errors on other connections still go to the handler
    that was installed before; the destructor waits for the replies of every call made so far and
    puts that handler back. Traps of several UIs nest. */
class XErrorTrap
{
public:
    explicit XErrorTrap (Display* displayToWatch)
        : display (displayToWatch)
    {
        const std::scoped_lock lock (trapsLock);
        outer = innermost;
        innermost = this;
        previousHandler = XSetErrorHandler (&handleError);
    }

    ~XErrorTrap()
    {
        XSync (display, False);
        const std::scoped_lock lock (trapsLock);
        XSetErrorHandler (previousHandler);
        innermost = outer;
    }

    /** Whether any call made on the display so far failed. */
    [[nodiscard]] bool hasFailed()
    {
        XSync (display, False);
        return errors > 0;
    }

private:
    static int handleError (Display* errorDisplay, XErrorEvent* event)
    {
        XErrorHandler hostHandler = nullptr;
        {
            const std::scoped_lock lock (trapsLock);

            for (auto* trap = innermost; trap != nullptr; trap = trap->outer)
            {
                if (trap->display == errorDisplay)
                {
                    ++trap->errors;
                    return 0;
                }

                if (trap->previousHandler != &handleError)
                    hostHandler = trap->previousHandler;
            }
        }

        return hostHandler != nullptr ? hostHandler (errorDisplay, event) : 0;
    }

    static inline std::mutex trapsLock;
    static inline XErrorTrap* innermost = nullptr;

    Display* const display;
    XErrorTrap* outer = nullptr;
    XErrorHandler previousHandler = nullptr;
    int errors = 0;
};

/** The page and its helper, on the message thread: the bridge serves the page, a 33 ms timer
    sends the event feed and reads the helper's messages. */
class PageSession : private juce::Timer
{
public:
    PageSession (OvloAudioProcessor& processor, unsigned long window, int width, int height)
        : bridge (processor)
    {
        if (! bridge.isRunning())
        {
            fail ("the page could not be served (" + bridge.getErrorMessage() + ")");
            return;
        }

        WebViewProcess::Settings settings;
        settings.address = bridge.getResourceProviderRoot();
        settings.allowedAddresses = { settings.address, localDevServerAddress };
        settings.width = width;
        settings.height = height;
        settings.parentWindow = window;
        settings.background = juce::Colour ((juce::uint32) (0xff000000 | pageBackground));
        helper = std::make_unique<WebViewProcess> (WebViewProcess::findHelper(), settings);
        startTime = juce::Time::getMillisecondCounter();
        startTimer (33);
    }

    ~PageSession() override
    {
        stopTimer();
        helper.reset();
    }

    void resize (int width, int height)
    {
        if (helper != nullptr)
            helper->sendSize (width, height);
    }

    void openInBrowser() const
    {
        if (bridge.isRunning())
            juce::URL (bridge.getResourceProviderRoot()).launchInDefaultBrowser();
    }

    /** Why the page cannot be shown in the window; empty while it can. Any thread. */
    juce::String getFailure() const
    {
        const juce::ScopedLock lock (failureLock);
        return failure;
    }

    [[nodiscard]] bool hasFailed() const noexcept { return failed; }

private:
    void timerCallback() override
    {
        bridge.sendEventFeed();

        if (helper == nullptr)
            return;

        for (const auto& message : helper->readMessages())
        {
            if (message.kind == WebViewProcess::Message::Kind::window)
                showing = true;
            else if (message.kind == WebViewProcess::Message::Kind::failed)
                return fail (message.text);
        }

        if (! showing && juce::Time::getMillisecondCounter() - startTime > helperStartTimeoutMs)
        {
            helper->terminate();
            fail ("the system web view (WebKitGTK) did not start within "
                  + juce::String (helperStartTimeoutMs / 1000) + " seconds");
        }
    }

    void fail (const juce::String& reason)
    {
        helper.reset();
        {
            const juce::ScopedLock lock (failureLock);
            failure = reason;
        }
        failed = true;
    }

    EditorBridge bridge;
    std::unique_ptr<WebViewProcess> helper;
    juce::uint32 startTime = 0;
    bool showing = false;
    juce::CriticalSection failureLock;
    juce::String failure;
    std::atomic<bool> failed { false };
};

/** One open UI, on the host's UI thread. */
class Ui : private juce::AudioProcessorListener
{
public:
    Ui (Instance& instanceToShow, unsigned long parent, LV2UI_Write_Function writeFunction,
        LV2UI_Controller controllerToUse, const LV2UI_Resize* hostResizeToUse,
        const LV2UI_Touch* hostTouchToUse)
        : instance (instanceToShow)
        , processor (instanceToShow.getProcessor())
        , write (writeFunction)
        , controller (controllerToUse)
        , hostResize (hostResizeToUse)
        , hostTouch (hostTouchToUse)
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        width = juce::jlimit (minWidth, maxSide, processor.getEditorWidth());
        height = juce::jlimit (minHeight, maxSide, processor.getEditorHeight());

        {
            XErrorTrap trap (display);
            window = XCreateSimpleWindow (display, (Window) parent, 0, 0, (unsigned int) width,
                                          (unsigned int) height, 0, 0, pageBackground);
            XSelectInput (display, window, ExposureMask | ButtonPressMask);
            XClassHint hint { const_cast<char*> ("ovlo-lv2-ui"), const_cast<char*> ("oVlo") };
            XSetClassHint (display, window, &hint);
            XMapWindow (display, window);

            // A parent that is gone (the host closed it meanwhile) leaves no window to show in.
            if (trap.hasFailed())
            {
                XDestroyWindow (display, window);
                window = 0;
                return;
            }
        }

        if (hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, width, height);

        CrashReporter::getInstance().setHostInfo (
            juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType), {});

        for (auto& flag : dirty)
            flag = true; // the host learns of changes made while no UI was open

        processor.addListener (this);
        messageThread->callAndWait (
            [this] { session = std::make_unique<PageSession> (processor, window, width, height); });
    }

    ~Ui() override
    {
        processor.removeListener (this);
        messageThread->callAndWait ([this] { session.reset(); });

        if (display != nullptr)
        {
            {
                XErrorTrap trap (display);

                if (window != 0)
                    XDestroyWindow (display, window);

                if (gc != nullptr)
                    XFreeGC (display, gc);
            }

            XCloseDisplay (display);
        }
    }

    [[nodiscard]] bool isOpen() const noexcept { return display != nullptr && window != 0; }
    [[nodiscard]] unsigned long getWindow() const noexcept { return window; }

    int idle()
    {
        tellHostAboutChanges();
        XErrorTrap trap (display); // the host may have destroyed the parent with the window

        if (session->hasFailed() && ! showingFailure)
        {
            showingFailure = true;
            drawFailure();
        }

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == Expose && event.xexpose.count == 0)
                showingFailure ? drawFailure() : drawStarting();
            else if (event.type == ButtonPress && showingFailure)
                pressFallbackButton (event.xbutton.x, event.xbutton.y);
        }

        return 0;
    }

    int resize (int newWidth, int newHeight)
    {
        width = juce::jlimit (minWidth, maxSide, newWidth);
        height = juce::jlimit (minHeight, maxSide, newHeight);
        {
            XErrorTrap trap (display);
            XResizeWindow (display, window, (unsigned int) width, (unsigned int) height);
        }
        processor.setEditorSize (width, height);
        messageThread->callAndWait ([this] { session->resize (width, height); });
        return 0;
    }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index >= 0 && index < (int) Port::numParameters)
            dirty[(size_t) index] = true;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index >= 0 && index < (int) Port::numParameters)
            gestureStarted[(size_t) index] = true;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index >= 0 && index < (int) Port::numParameters)
            gestureEnded[(size_t) index] = true;
    }

    /** Ports follow what the page or a restored state did to the parameters; changes the host
        made itself are not sent back. */
    void tellHostAboutChanges()
    {
        for (uint32_t i = 0; i < Port::numParameters; ++i)
        {
            // A drag on the page is a touch of the host's control (for automation), around the
            // values it writes.
            if (gestureStarted[i].exchange (false) && hostTouch != nullptr)
                hostTouch->touch (hostTouch->handle, Port::firstParameter + i, true);

            if (dirty[i].exchange (false))
            {
                const auto& parameter = instance.getParameter (i);
                auto value = toPortValue (parameter, parameter.getValue());

                if (std::abs (value - instance.getHostValue (i)) > sameValueTolerance (parameter))
                    write (controller, Port::firstParameter + i, sizeof (float), 0, &value);
            }

            if (gestureEnded[i].exchange (false) && hostTouch != nullptr)
                hostTouch->touch (hostTouch->handle, Port::firstParameter + i, false);
        }
    }

    void prepareToDraw (unsigned long background)
    {
        if (gc == nullptr)
            gc = XCreateGC (display, window, 0, nullptr);

        XSetForeground (display, gc, textColour);
        XSetWindowBackground (display, window, background);
        XClearWindow (display, window);
    }

    void drawLines (const juce::StringArray& lines, int top)
    {
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto text = lines[i].substring (0, 200).toStdString();
            XDrawString (display, window, gc, 20, top + i * 18, text.c_str(), (int) text.size());
        }
    }

    /** Until the helper's window covers it: the page is on its way. */
    void drawStarting()
    {
        prepareToDraw (pageBackground);
        drawLines ({ "Starting the page..." }, height / 2);
        XFlush (display);
    }

    juce::Rectangle<int> retryButton() const
    {
        return { 20, height / 2 + 50, retryButtonWidth, buttonHeight };
    }

    void drawFailure()
    {
        prepareToDraw (fallbackBackground);
        drawLines ({ "This window cannot show the oVlo page:", session->getFailure(), "",
                     "Click here to open the page in your default web browser instead." },
                   height / 2 - 30);

        const auto button = retryButton();
        XDrawRectangle (display, window, gc, button.getX(), button.getY(),
                        (unsigned int) button.getWidth(), (unsigned int) button.getHeight());
        XDrawString (display, window, gc, button.getX() + 24, button.getY() + 16, "Retry", 5);
        XFlush (display);
    }

    /** "Retry" starts a new helper; a click anywhere else opens the page in the browser. */
    void pressFallbackButton (int x, int y)
    {
        if (! retryButton().contains (x, y))
        {
            // Runs before a later cleanup resets the session: messages keep their order.
            juce::MessageManager::callAsync ([this] { session->openInBrowser(); });
            return;
        }

        showingFailure = false;
        drawStarting();
        messageThread->callAndWait (
            [this]
            {
                session.reset();
                session = std::make_unique<PageSession> (processor, window, width, height);
            });
    }

    juce::SharedResourcePointer<MessageThread> messageThread;
    Instance& instance;
    OvloAudioProcessor& processor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* hostTouch;

    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int width = 0, height = 0;
    bool showingFailure = false;

    std::array<std::atomic<bool>, Port::numParameters> dirty {}, gestureStarted {}, gestureEnded {};
    std::unique_ptr<PageSession> session;
};

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*,
                          LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                          LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* handle = const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI));
    const auto parent = (unsigned long) (uintptr_t) findFeature (features, LV2_UI__parent);

    if (handle == nullptr || parent == 0 || writeFunction == nullptr)
        return nullptr;

    auto ui = std::make_unique<Ui> (
        *Instance::fromHandle (handle), parent, writeFunction, controller,
        static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
        static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));

    if (! ui->isOpen())
        return nullptr;

    *widget = (LV2UI_Widget) (uintptr_t) ui->getWindow();
    return ui.release();
}

int idle (LV2UI_Handle handle) { return static_cast<Ui*> (handle)->idle(); }

int resize (LV2UI_Feature_Handle handle, int width, int height)
{
    return static_cast<Ui*> (handle)->resize (width, height);
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;

    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;

    return nullptr;
}
} // namespace

const LV2UI_Descriptor* uiDescriptor (const char* uiUri)
{
    static const LV2UI_Descriptor descriptor {
        uiUri,   instantiate,   [] (LV2UI_Handle handle) { delete static_cast<Ui*> (handle); },
        nullptr, extensionData,
    };
    return &descriptor;
}

} // namespace Ovlo::lv2
