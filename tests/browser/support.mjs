// What both browser test files share: Debian's Chromium, started the way this machine allows,
// and a watch on every page for script errors, warnings and blocked content.
import { chromium } from "playwright-core";

/** A headless Chromium with its own profile in `profileDir`; no browser is ever downloaded. */
export function launchChromium (profileDir) {
    return chromium.launchPersistentContext (profileDir, {
        executablePath: "/usr/bin/chromium",
        headless: true,
        args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    });
}

/** Collects the page's errors and warnings into the returned array as they happen. */
export function collectPageErrors (page) {
    const errors = [];
    page.on ("pageerror", (error) => errors.push (error.message));
    page.on ("console", (message) => {
        if (message.type () === "error" || message.type () === "warning")
            errors.push (message.text ());
    });
    return errors;
}
