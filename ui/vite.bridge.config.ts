// Builds window.__JUCE__'s backend (src/bridge/backend.ts) into one classic script, bridge.js,
// which the plug-in embeds and serves as __juce__/bridge.js. It is left readable (not minified):
// the plug-in fills in the initialisation data at the placeholder the source names.
import { defineConfig } from "vite";

export default defineConfig ({
    build: {
        target: ["es2019", "safari13", "chrome87"],
        outDir: process.env.OVLO_BRIDGE_OUT_DIR ?? "dist-bridge",
        emptyOutDir: true,
        minify: false,
        reportCompressedSize: false,
        copyPublicDir: false,
        lib: {
            entry: "src/bridge/backend.ts",
            formats: ["iife"],
            name: "ovloBridge",
            fileName: () => "bridge.js",
        },
    },
});
