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

#include "WebViewHelper.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtkx.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

GtkWidget* window;
WebKitWebView* webView;
static volatile sig_atomic_t leadsProcessGroup;
static char input[maxLineLength + 1];
static size_t inputLength;

/* Leaves with WebKit's own processes, which are in this program's process group: they must not
   outlive it, whatever state they are in. Safe in a signal handler. */
__attribute__ ((noreturn)) static void leave (int status)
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

void fail (const char* message)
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
