// The page's pure modules tested in Node (ui/tests): no browser, no plug-in.
import { defineConfig } from "vitest/config";

export default defineConfig ({
    test: {
        include: ["tests/**/*.test.ts"],
        setupFiles: ["tests/bridgeGlobals.ts"],
        environment: "node",
        // The bridge warns about each function it is asked for, and these tests offer none.
        onConsoleLog: (log) => ! log.startsWith ("The plug-in offers no"),
    },
});
