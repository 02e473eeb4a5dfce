// Builds the page into one folder whose files sit at its top, as the archive holds them:
// index.html, app.js, app.css, spectrumWorker.js and juce-bridge.js (the bridge in a file of its
// own, so that everything that imports it, tests included, shares one instance). The output runs in
// WebKitGTK 4.0 of Debian 12 (Safari 13/14-level script) and in Chromium.
import { defineConfig } from "vite";

export default defineConfig ({
    base: "./",
    build: {
        target: ["es2019", "safari13", "chrome87"],
        cssTarget: ["safari13", "chrome87"],
        outDir: process.env.OVLO_PAGE_OUT_DIR ?? "dist",
        emptyOutDir: true,
        assetsDir: "",
        modulePreload: { polyfill: false },
        reportCompressedSize: false,
        rollupOptions: {
            // The bridge is an entry of its own so that it keeps its whole API, used or not.
            input: { app: "index.html", "juce-bridge": "src/bridge/juce-bridge.ts" },
            preserveEntrySignatures: "exports-only",
            output: {
                entryFileNames: "[name].js",
                // juce-bridge.js keeps its export names: it is the page library others import.
                minifyInternalExports: false,
                chunkFileNames: "[name].js",
                assetFileNames: (asset) => (asset.names?.[0]?.endsWith (".css") ? "app.css" : "[name][extname]"),
            },
        },
    },
    // The spectra's worker is one module file beside the others in the archive.
    worker: {
        format: "es",
        rollupOptions: { output: { entryFileNames: "[name].js" } },
    },
});
