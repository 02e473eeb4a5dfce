// What the browser test files share: Debian's Chromium, started the way this machine allows, a
// watch on every page for script errors, warnings and blocked content, and ovlo-ui.
import { spawn } from "node:child_process";
import readline from "node:readline";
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

/** Starts ovlo-ui (path in OVLO_UI) with HOME at `home`; resolves to { root, lines, process,
    command } once it has printed its page's address. `command (text)` writes one line of host
    automation to its standard input ("set ID VALUE", "get ID"). */
export async function startUi (home, ...args) {
    const uiPath = process.env.OVLO_UI;
    if (! uiPath)
        throw new Error ("OVLO_UI names the ovlo-ui executable");

    const child = spawn (uiPath, args, { stdio: ["pipe", "pipe", "inherit"], env: { ...process.env, HOME: home } });
    const lines = [];
    const reader = readline.createInterface ({ input: child.stdout });
    reader.on ("line", (line) => lines.push (line));

    const root = await Promise.race ([
        new Promise ((resolve) => reader.once ("line", resolve)),
        new Promise ((_, reject) => child.once ("exit", (code) => reject (new Error (`ovlo-ui exited with ${code}`)))),
    ]);

    if (! /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/$/.test (root))
        throw new Error (`ovlo-ui printed '${root}' instead of its address`);

    const command = (text) => child.stdin.write (text + "\n");
    return { root, lines, process: child, command };
}

/** Waits until `condition` holds, polling every 50 ms; fails with `what` after `timeoutMs`. */
export async function waitUntil (condition, what, timeoutMs = 10000) {
    const end = Date.now () + timeoutMs;
    while (Date.now () < end) {
        if (await condition ())
            return;
        await new Promise ((resolve) => setTimeout (resolve, 50));
    }
    throw new Error (`timed out waiting for ${what}`);
}
