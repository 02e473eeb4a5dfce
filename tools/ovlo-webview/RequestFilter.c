#include "WebViewHelper.h"

#include <glib/gstdio.h>
#include <stdio.h>
#include <string.h>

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
void loadPageBehindRequestFilter (void)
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

