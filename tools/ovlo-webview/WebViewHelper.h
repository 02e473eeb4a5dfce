/* What the parts of ovlo-webview share: its options, its window and web view, and how it fails. */
#pragma once

#include "LoopbackAddress.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

extern Options options;
extern GtkWidget* window;
extern WebKitWebView* webView;

/* Reads the command line into `options`; ends the program with the usage status on anything it
   cannot take (HelperOptions.c). */
void parseOptions (int argc, char** argv);
void usage (const char* problem) __attribute__ ((noreturn));

/* Tells the editor why and ends the program (Main.c). */
void fail (const char* message) __attribute__ ((noreturn));

/* Loads the page once WebKit's filter of the page's requests is in place (RequestFilter.c). */
void loadPageBehindRequestFilter (void);

/* Sends the keys the page leaves unused on to the host's window (HostKeys.c). */
void forwardKeysThePageLeaves (void);
