#include "WebViewHelper.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

/* Keys for the host. WebKit hands a key event the page did not use back to GTK, which offers it
   to the window again; a handler that runs after the window's own sees only those. */
static gboolean pressForwarded[256]; /* by keycode: its release goes the same way */
static guint32 lastForwardedTime;
static guint16 lastForwardedKeycode;
static GdkEventType lastForwardedType;

/* The host's top-level window above the window this one is embedded in: the nearest one a window
   manager looks after, or the highest below the root where there is none. */
static Window findHostWindow (Display* display, Window start)
{
    Atom wmState = XInternAtom (display, "WM_STATE", False);
    Window found = None;

    for (Window current = start; current != None;)
    {
        Window root = None, parent = None, *children = NULL;
        unsigned int count = 0;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* value = NULL;

        if (XGetWindowProperty (display, current, wmState, 0, 0, False, AnyPropertyType, &type,
                                &format, &items, &remaining, &value)
                == Success
            && type != None)
        {
            if (value != NULL)
                XFree (value);

            return current;
        }

        if (value != NULL)
            XFree (value);

        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            break;

        if (children != NULL)
            XFree (children);

        found = current;
        current = parent == root ? None : parent;
    }

    return found;
}

static Window getEmbedderWindow (void)
{
    if (options.parent != 0)
        return (Window)options.parent;

    GdkWindow* socket = gtk_plug_get_socket_window (GTK_PLUG (window));
    return socket != NULL ? gdk_x11_window_get_xid (socket) : None;
}

/* Sends a key event on to the host's window; false when there is none. A release goes only
   where its press went. */
static gboolean sendKeyToHost (const GdkEventKey* event)
{
    const gboolean isPress = event->type == GDK_KEY_PRESS;
    const guint16 keycode = event->hardware_keycode & 0xff;

    if (!isPress && !pressForwarded[keycode])
        return FALSE;

    pressForwarded[keycode] = isPress;

    GdkDisplay* gdkDisplay = gdk_display_get_default();
    Display* display = gdk_x11_display_get_xdisplay (gdkDisplay);
    gdk_x11_display_error_trap_push (gdkDisplay); // the host's windows may go at any time

    const Window embedder = getEmbedderWindow();
    const Window host = embedder != None ? findHostWindow (display, embedder) : None;

    if (host != None)
    {
        XEvent forwarded;
        memset (&forwarded, 0, sizeof (forwarded));
        forwarded.xkey.type = isPress ? KeyPress : KeyRelease;
        forwarded.xkey.display = display;
        forwarded.xkey.window = host;
        forwarded.xkey.root = DefaultRootWindow (display);
        forwarded.xkey.subwindow = None;
        forwarded.xkey.time = event->time;
        forwarded.xkey.state = (event->state & 0x1fff) | ((unsigned int)(event->group & 3) << 13);
        forwarded.xkey.keycode = keycode;
        forwarded.xkey.same_screen = True;
        XSendEvent (display, host, False, isPress ? KeyPressMask : KeyReleaseMask, &forwarded);
        XFlush (display);

        lastForwardedTime = event->time;
        lastForwardedKeycode = keycode;
        lastForwardedType = event->type;
    }

    gdk_x11_display_error_trap_pop_ignored (gdkDisplay);
    return host != None;
}

/* A host whose socket passes keys on to its plug would hand a forwarded key straight back. */
static gboolean cameBackFromHost (const GdkEventKey* event)
{
    return event->time == lastForwardedTime &&
           (event->hardware_keycode & 0xff) == lastForwardedKeycode &&
           event->type == lastForwardedType;
}

static gboolean forwardUnhandledKey (GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    (void)widget;
    (void)data;
    return !cameBackFromHost (event) && sendKeyToHost (event);
}

/* WebKit spends these on scrolling and calls them handled even when nothing scrolls. The page
   fits its window: with no element of it focused, they are the host's. */
static gboolean pageHasFocusedElement;

static gboolean isScrollingKey (guint keyval)
{
    switch (keyval)
    {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_Up:
        case GDK_KEY_Down:
        case GDK_KEY_Left:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Up:
        case GDK_KEY_KP_Down:
        case GDK_KEY_KP_Left:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Page_Up:
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Up:
        case GDK_KEY_KP_Page_Down:
        case GDK_KEY_Home:
        case GDK_KEY_End:
        case GDK_KEY_KP_Home:
        case GDK_KEY_KP_End:
            return TRUE;
        default:
            return FALSE;
    }
}

static gboolean forwardScrollingKey (GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    (void)widget;
    (void)data;

    if (cameBackFromHost (event))
        return FALSE;

    if (event->type == GDK_KEY_RELEASE)
        return pressForwarded[event->hardware_keycode & 0xff] && sendKeyToHost (event);

    return !pageHasFocusedElement && isScrollingKey (event->keyval) && sendKeyToHost (event);
}

/* The page says (ui/src/host/integration.ts) whether one of its elements has the focus. */
static void pageFocusChanged (WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                              gpointer data)
{
    (void)manager;
    (void)data;
    JSCValue* value = webkit_javascript_result_get_js_value (result);
    pageHasFocusedElement = jsc_value_is_boolean (value) && jsc_value_to_boolean (value);
}

void forwardKeysThePageLeaves (void)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager (webView);
    g_signal_connect (manager, "script-message-received::ovloFocus", G_CALLBACK (pageFocusChanged),
                      NULL);
    webkit_user_content_manager_register_script_message_handler (manager, "ovloFocus");

    // Before the web view gets them, then after the window and the web view left them.
    g_signal_connect (window, "key-press-event", G_CALLBACK (forwardScrollingKey), NULL);
    g_signal_connect (window, "key-release-event", G_CALLBACK (forwardScrollingKey), NULL);
    g_signal_connect_after (window, "key-press-event", G_CALLBACK (forwardUnhandledKey), NULL);
    g_signal_connect_after (window, "key-release-event", G_CALLBACK (forwardUnhandledKey), NULL);
}

