/* An empty library whose only content is its dependency on the real GTK or WebKit2GTK library.
   JUCE's web view opens "libgtk-3.so" and "libwebkit2gtk-4.0.so" by name at run time, names that
   only the development packages install. Built under those names and placed beside the plug-in
   binary (found through its RUNPATH), this library loads the runtime package's library, where
   the web view then finds every symbol. */
typedef int ovloWebViewForwarderUnit;
