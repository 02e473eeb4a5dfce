/* ovlo-webview: shows the editor's page in a WebKitGTK web view, in a program of its own, so that
   the plug-in's host never loads GTK or WebKit and never shares a process with them.

     ovlo-webview --fd N --host-pid PID --url ADDRESS [--allow ADDRESS]... [--size WxH]
                  [--parent XID] [--background RRGGBB]

   The window is a GtkPlug that the editor embeds by XEmbed, or, with --parent, a window placed
   inside the given X11 window. ADDRESS and the --allow addresses must be loopback addresses
   ("http://127.0.0.1:PORT/...", localhost or [::1]), read exactly (LoopbackAddress.h). Only they
   may be shown (compared as whole strings); every other navigation and every new window is
   refused. The page may request nothing but its own origins: every load (documents, scripts,
   images, fetch, WebSockets) to another scheme, host or port is blocked before it goes out.

   Socket N talks to the editor in lines of text. To the editor: "window XID" once the window
   exists, "loaded ADDRESS" when a page has loaded, "refused ADDRESS" for a refused navigation,
   "error TEXT" before exiting on a failure. From the editor: "size W H", "focus", "quit". The
   program exits, and takes WebKit's processes with it, when the editor says "quit", when the
   socket closes and when the host dies.

   Key events the page leaves unhandled (anything but its text fields, its controls and its own
   shortcuts) are sent on to the host's window, with their keycode, modifiers and time, so that
   the host's shortcuts work while the page has the keyboard; so are the space bar, arrows, Home,
   End, Page Up and Down while no element of the page has the focus (the page says when one has,
   through the script message handler "ovloFocus"). */

#define _GNU_SOURCE

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include "LoopbackAddress.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

enum
{
    exitUsage = 2,
    exitFailure = 1,
    maxAllowed = 8,
    maxAddressLength = 2048,
    maxLineLength = 256,
    maxSide = 16384
};

typedef struct
{
    int fd;
    long hostPid;
    const char* url;
    const char* allowed[maxAllowed];
    int numAllowed;
    LoopbackOrigin origins[maxAllowed + 1]; /* of --url and every --allow, each once */
    int numOrigins;
    int width, height;
    unsigned long parent;
    GdkRGBA background;
    gboolean hasBackground;
} Options;

static Options options = {.fd = -1, .width = 800, .height = 600};
static volatile sig_atomic_t leadsProcessGroup;
static GtkWidget* window;
static WebKitWebView* webView;
static char input[maxLineLength + 1];
static size_t inputLength;

static void usage (const char* problem)
{
    fprintf (stderr,
             "ovlo-webview: %s\n"
             "usage: ovlo-webview --fd N --host-pid PID --url ADDRESS [--allow ADDRESS]...\n"
             "                    [--size WxH] [--parent XID] [--background RRGGBB]\n",
             problem);
    _exit (exitUsage);
}

static long parseNumber (const char* text, int base, long min, long max, const char* what)
{
    char* end = NULL;
    errno = 0;
    const long value = strtol (text, &end, base);

    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        usage (what);

    return value;
}

/* The page is always served on the loopback interface. */
static const char* checkAddress (const char* address)
{
    const size_t length = strlen (address);

    if (length > maxAddressLength)
        usage ("the address is too long");

    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)address[i] <= ' ' || address[i] == 0x7f)
            usage ("the address holds spaces or control characters");

    LoopbackOrigin origin;

    if (options.numOrigins == maxAllowed + 1)
        usage ("too many addresses");

    if (!readLoopbackAddress (address, &origin))
        usage ("only loopback http addresses can be shown");

    for (int i = 0; i < options.numOrigins; ++i)
        if (isSameLoopbackOrigin (&options.origins[i], &origin))
            return address;

    options.origins[options.numOrigins++] = origin;
    return address;
}

static void parseOptions (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];

        if (i + 1 >= argc)
            usage ("every option needs a value");

        const char* value = argv[++i];

        if (strcmp (name, "--fd") == 0)
            options.fd = (int)parseNumber (value, 10, 3, 1023, "--fd must be a descriptor >= 3");
        else if (strcmp (name, "--host-pid") == 0)
            options.hostPid = parseNumber (value, 10, 2, INT_MAX, "--host-pid must be a pid");
        else if (strcmp (name, "--url") == 0)
            options.url = checkAddress (value);
        else if (strcmp (name, "--allow") == 0)
        {
            if (options.numAllowed == maxAllowed)
                usage ("too many --allow addresses");

            options.allowed[options.numAllowed++] = checkAddress (value);
        }
        else if (strcmp (name, "--size") == 0)
        {
            int width = 0, height = 0, consumed = 0;

            if (sscanf (value, "%5dx%5d%n", &width, &height, &consumed) != 2 ||
                value[consumed] != '\0' || width < 1 || height < 1 || width > maxSide ||
                height > maxSide)
                usage ("--size must be WxH, each from 1 to 16384");

            options.width = width;
            options.height = height;
        }
        else if (strcmp (name, "--parent") == 0)
            options.parent = (unsigned long)parseNumber (value, 0, 1, 0x1fffffff,
                                                         "--parent must be an X11 window id");
        else if (strcmp (name, "--background") == 0)
        {
            const long rgb = parseNumber (value, 16, 0, 0xffffff, "--background must be RRGGBB");

            if (strlen (value) != 6)
                usage ("--background must be RRGGBB");

            options.background = (GdkRGBA) {((rgb >> 16) & 0xff) / 255.0,
                                            ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
            options.hasBackground = TRUE;
        }
        else
            usage ("unknown option");
    }

    if (options.fd < 0 || options.hostPid == 0 || options.url == NULL)
        usage ("--fd, --host-pid and --url are required");
}

/* Leaves with WebKit's own processes, which are in this program's process group: they must not
   outlive it, whatever state they are in. Safe in a signal handler. */
static void leave (int status)
{
    if (leadsProcessGroup)
        kill (0, SIGKILL);

    _exit (status);
}

static void leaveOnSignal (int signal)
{
    (void)signal;
    leave (0);
}

//==============================================================================
static void sendLine (const char* kind, const char* text)
{
    char line[maxAddressLength + 64];
    const int length = snprintf (line, sizeof (line), "%s%s%s\n", kind, text != NULL ? " " : "",
                                 text != NULL ? text : "");

    if (length <= 0 || (size_t)length >= sizeof (line))
        return;

    for (int sent = 0; sent < length;)
    {
        const ssize_t result =
            send (options.fd, line + sent, (size_t)(length - sent), MSG_NOSIGNAL);

        if (result < 0 && errno == EINTR)
            continue;

        if (result <= 0)
            leave (0); // the editor is gone

        sent += (int)result;
    }
}

static void fail (const char* message)
{
    sendLine ("error", message);
    leave (exitFailure);
}

static gboolean isAllowed (const char* address)
{
    if (address == NULL)
        return FALSE;

    if (strcmp (address, options.url) == 0)
        return TRUE;

    for (int i = 0; i < options.numAllowed; ++i)
        if (strcmp (address, options.allowed[i]) == 0)
            return TRUE;

    return FALSE;
}

//==============================================================================
static gboolean decidePolicy (WebKitWebView* view, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type, gpointer data)
{
    (void)view;
    (void)data;

    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE; // the default: show what an allowed navigation answers

    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action (
        WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    const char* address =
        webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isAllowed (address))
    {
        webkit_policy_decision_use (decision);
        return TRUE;
    }

    sendLine ("refused", address != NULL ? address : "");
    webkit_policy_decision_ignore (decision);
    return TRUE;
}

static GtkWidget* refuseNewWindow (WebKitWebView* view, WebKitNavigationAction* action,
                                   gpointer data)
{
    (void)view;
    (void)data;
    sendLine ("refused",
              webkit_uri_request_get_uri (webkit_navigation_action_get_request (action)));
    return NULL;
}

static void loadChanged (WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    (void)data;

    const char* address = webkit_web_view_get_uri (view);

    if (event == WEBKIT_LOAD_FINISHED && address != NULL && *address != '\0')
        sendLine ("loaded", address);
}

static void webProcessTerminated (WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer data)
{
    (void)view;
    (void)data;
    fail (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
              ? "the page's web process ran out of memory"
              : "the page's web process stopped");
}

static void windowDestroyed (GtkWidget* widget, gpointer data)
{
    (void)widget;
    (void)data;
    leave (0); // the parent window went away
}

//==============================================================================
static void handleLine (char* line)
{
    int width = 0, height = 0, consumed = 0;

    if (strcmp (line, "quit") == 0)
        leave (0);

    if (strcmp (line, "focus") == 0)
    {
        if (options.parent != 0)
            gdk_window_focus (gtk_widget_get_window (window), GDK_CURRENT_TIME);

        gtk_widget_grab_focus (GTK_WIDGET (webView));
    }
    else if (sscanf (line, "size %5d %5d%n", &width, &height, &consumed) == 2 &&
             line[consumed] == '\0' && width >= 1 && height >= 1 && width <= maxSide &&
             height <= maxSide)
    {
        gtk_window_resize (GTK_WINDOW (window), width, height);
    }
    // Anything else comes from a newer editor and is ignored.
}

static gboolean readCommands (gint fd, GIOCondition condition, gpointer data)
{
    (void)data;
    char buffer[512];
    const ssize_t received = recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);

    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return G_SOURCE_CONTINUE;

    if (received <= 0 || (condition & (G_IO_ERR | G_IO_NVAL)) != 0)
        leave (0); // the editor closed its end or went away

    for (ssize_t i = 0; i < received; ++i)
    {
        if (buffer[i] == '\n')
        {
            input[inputLength] = '\0';
            handleLine (input);
            inputLength = 0;
        }
        else if (inputLength == maxLineLength)
            leave (exitFailure); // not the editor's protocol
        else
            input[inputLength++] = buffer[i];
    }

    return G_SOURCE_CONTINUE;
}

//==============================================================================
/* The page's requests to anything but its own origins are blocked by a content filter of
   WebKit's own, compiled before the page loads: it blocks every load, then lets through the
   page's origins (HTTP, their WebSockets and their blob: addresses) and data: addresses. The
   compiled filter lives in a folder of this process's own only until the web view holds it. */
static char* filterFolder;

static void appendOriginRules (GString* rules, const LoopbackOrigin* origin)
{
    static const char* const schemes[] = {"http://", "ws://", "blob:http://"};
    GString* host = g_string_new (NULL);

    for (const char* c = origin->host; *c != '\0'; ++c)
    {
        if (strchr (".[]", *c) != NULL)
            g_string_append (host, "\\\\"); /* a backslash, escaped for JSON */

        g_string_append_c (host, *c);
    }

    for (size_t i = 0; i < sizeof (schemes) / sizeof (schemes[0]); ++i)
        g_string_append_printf (rules,
                                ",{\"trigger\":{\"url-filter\":\"^%s%s:%u/\"},"
                                "\"action\":{\"type\":\"ignore-previous-rules\"}}",
                                schemes[i], host->str, origin->port);

    g_string_free (host, TRUE);
}

static void removeFilterFolder (void)
{
    GDir* folder = g_dir_open (filterFolder, 0, NULL);

    if (folder != NULL)
    {
        for (const char* name; (name = g_dir_read_name (folder)) != NULL;)
        {
            char* path = g_build_filename (filterFolder, name, NULL);
            g_unlink (path);
            g_free (path);
        }

        g_dir_close (folder);
    }

    g_rmdir (filterFolder);
    g_free (filterFolder);
    filterFolder = NULL;
}

static void requestFilterReady (GObject* source, GAsyncResult* result, gpointer data)
{
    (void)data;
    WebKitUserContentFilterStore* store = WEBKIT_USER_CONTENT_FILTER_STORE (source);
    GError* error = NULL;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish (store, result, &error);

    if (filter != NULL)
    {
        webkit_user_content_manager_add_filter (webkit_web_view_get_user_content_manager (webView),
                                                filter);
        webkit_user_content_filter_unref (filter);
    }

    g_object_unref (store);
    removeFilterFolder();

    if (filter == NULL)
    {
        char message[maxLineLength];
        snprintf (message, sizeof (message), "cannot set up the request filter: %s",
                  error != NULL ? error->message : "unknown error");
        fail (message);
    }

    webkit_web_view_load_uri (webView, options.url);
}

/* Loads the page once the filter is in place; nothing is loaded without it. */
static void loadPageBehindRequestFilter (void)
{
    GError* error = NULL;
    filterFolder = g_dir_make_tmp ("ovlo-webview-XXXXXX", &error);

    if (filterFolder == NULL)
        fail ("cannot create a folder for the request filter");

    GString* rules = g_string_new ("[{\"trigger\":{\"url-filter\":\".*\"},"
                                   "\"action\":{\"type\":\"block\"}},"
                                   "{\"trigger\":{\"url-filter\":\"^data:\"},"
                                   "\"action\":{\"type\":\"ignore-previous-rules\"}}");

    for (int i = 0; i < options.numOrigins; ++i)
        appendOriginRules (rules, &options.origins[i]);

    g_string_append (rules, "]");
    GBytes* source = g_string_free_to_bytes (rules);
    webkit_user_content_filter_store_save (webkit_user_content_filter_store_new (filterFolder),
                                           "loopback-only", source, NULL, requestFilterReady,
                                           NULL);
    g_bytes_unref (source);
}

//==============================================================================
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

static void forwardKeysThePageLeaves (void)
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

//==============================================================================
static GtkWidget* createWindow (void)
{
    if (options.parent == 0)
        return gtk_plug_new (0);

    // A plain window moved into the foreign parent before it is mapped, so that no window
    // manager ever sees it.
    GtkWidget* toplevel = gtk_window_new (GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated (GTK_WINDOW (toplevel), FALSE);
    gtk_widget_realize (toplevel);

    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push (display);
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display (display, options.parent);

    if (parent != NULL)
        gdk_window_reparent (gtk_widget_get_window (toplevel), parent, 0, 0);

    if (parent == NULL || gdk_x11_display_error_trap_pop (display) != 0)
        fail ("the parent window does not exist");

    return toplevel;
}

static WebKitWebView* createWebView (void)
{
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model (context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy (settings,
                                                      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_enable_developer_extras (settings, FALSE);

    WebKitWebView* view = WEBKIT_WEB_VIEW (
        g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
    g_object_unref (settings);
    g_object_unref (context);

    if (options.hasBackground)
        webkit_web_view_set_background_color (view, &options.background);

    g_signal_connect (view, "decide-policy", G_CALLBACK (decidePolicy), NULL);
    g_signal_connect (view, "create", G_CALLBACK (refuseNewWindow), NULL);
    g_signal_connect (view, "load-changed", G_CALLBACK (loadChanged), NULL);
    g_signal_connect (view, "web-process-terminated", G_CALLBACK (webProcessTerminated), NULL);
    return view;
}

int main (int argc, char** argv)
{
    parseOptions (argc, argv);

    // The editor starts this program as the leader of a process group of its own; WebKit's
    // processes join it.
    if (getpgrp() != getpid())
        setpgid (0, 0);

    leadsProcessGroup = getpgrp() == getpid();

    struct sigaction termination;
    memset (&termination, 0, sizeof (termination));
    termination.sa_handler = leaveOnSignal;
    sigaction (SIGTERM, &termination, NULL);

    // Exit with the host, however it ends; it may have gone before this line ran.
    prctl (PR_SET_PDEATHSIG, SIGTERM);

    if ((long)getppid() != options.hostPid)
        _exit (0); // nothing started yet

    if (fcntl (options.fd, F_SETFD, FD_CLOEXEC) != 0)
        usage ("--fd is not an open descriptor");

    // The web view draws into an X11 window that the editor embeds.
    gdk_set_allowed_backends ("x11");
    g_set_prgname ("ovlo-webview");

    if (!gtk_init_check (NULL, NULL))
        fail ("cannot open the X11 display");

    window = createWindow();
    webView = createWebView();

    gtk_window_set_default_size (GTK_WINDOW (window), options.width, options.height);
    gtk_container_add (GTK_CONTAINER (window), GTK_WIDGET (webView));
    g_signal_connect (window, "destroy", G_CALLBACK (windowDestroyed), NULL);
    forwardKeysThePageLeaves();
    gtk_widget_show_all (window);

    char id[32];
    snprintf (id, sizeof (id), "%lu",
              options.parent == 0
                  ? (unsigned long)gtk_plug_get_id (GTK_PLUG (window))
                  : (unsigned long)gdk_x11_window_get_xid (gtk_widget_get_window (window)));
    sendLine ("window", id);

    g_unix_fd_add (options.fd, G_IO_IN | G_IO_HUP | G_IO_ERR, readCommands, NULL);
    loadPageBehindRequestFilter();
    gtk_main();
    return 0;
}
