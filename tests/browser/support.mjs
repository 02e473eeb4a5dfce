// What the browser test files share: Debian's Chromium, started the way this machine allows, a
// watch on every page for script errors, warnings and blocked content, ovlo-ui, and the frame of
// a test file that uses the page.
import { after, afterEach, before, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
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

/** The frame of a test file that uses the page, registered as its hooks: a temporary folder
    (`tempDir`, the HOME of the hosts `prepare (session)` starts and puts into `hosts`), one
    Chromium profile in it (`context`), and for each test a fresh 1280 x 800 page (`page`) that
    must run without errors or warnings. After the file the browser, every host and the folder are
    gone, whatever the outcome. `beforePageClose (page)` runs after each test, before its page
    closes; `screenshot (shot)` keeps `<name>-<shot>.png` in OVLO_ARTEFACTS; `open (root)` opens
    the page in this test's page and `callNative (name, ...args)` calls a native function there. */
export function pageTestSession (name, { prepare = async () => {}, beforePageClose = async () => {} } = {}) {
    const artefacts = process.env.OVLO_ARTEFACTS;
    const session = {
        tempDir: undefined, context: undefined, page: undefined, hosts: [],
        async screenshot (shot, target = session.page) {
            if (artefacts)
                await target.screenshot ({ path: path.join (artefacts, `${name}-${shot}.png`) });
        },
        /** Opens `root` in this test's page and waits until the page has read what the plug-in holds. */
        async open (root) {
            await session.page.goto (root);
            await session.page.waitForFunction (() => document.body.dataset.ready === "true");
        },
        callNative: (functionName, ...args) => callNativeOn (session.page, functionName, ...args),
    };
    let pageErrors = [];

    before (async () => {
        session.tempDir = await mkdtemp (path.join (os.tmpdir (), `ovlo-${name}-`));
        await prepare (session);
        session.context = await launchChromium (path.join (session.tempDir, "profile"));
        if (artefacts)
            await mkdir (artefacts, { recursive: true });
    });

    after (async () => {
        await session.context?.close ();
        for (const host of session.hosts)
            host.kill ();
        if (session.tempDir !== undefined)
            await rm (session.tempDir, { recursive: true, force: true });
    });

    beforeEach (async () => {
        session.page = await session.context.newPage ();
        await session.page.setViewportSize ({ width: 1280, height: 800 });
        pageErrors = collectPageErrors (session.page);
    });

    afterEach (async () => {
        await beforePageClose (session.page);
        await session.page.close ();
        assert.deepEqual (pageErrors, [], "the page ran without errors, warnings or blocked content");
    });

    return session;
}

/** Gives the page the viewport `width` x `height` and waits until it has laid itself out there. */
export async function resizeAndSettle (page, width, height) {
    await page.setViewportSize ({ width, height });
    await page.waitForFunction (([w]) => document.documentElement.clientWidth === w, [width]);
    await page.evaluate (() => new Promise ((resolve) => requestAnimationFrame (() => requestAnimationFrame (resolve))));
}

/** The pieces of the page a person sees and uses, for the layout checks. */
export const pagePieces = "#topbar > *, .preset-bar > *, .history > *, #bypassSlot > *, #displayBox, #morph, "
                        + "#controls .control, #controls .toggle, #browser > *";
/** The same while a preset is edited. */
export const editingPieces = `${pagePieces}, .edit-group > *, .edit-states > *, #editMessage, .inspector-field > *`;

/** Boxes ({ name, left, top, right, bottom }) of the visible elements that `selector` matches and
    that hold no other match; the name is the element's id, else its class or tag. */
export function visibleLeafBoxes (page, selector) {
    return page.evaluate ((selector) => {
        const visible = (element) => element.getClientRects ().length > 0 && getComputedStyle (element).visibility !== "hidden";
        const all = Array.from (document.querySelectorAll (selector)).filter (visible);
        return all.filter ((element) => ! all.some ((other) => other !== element && element.contains (other)))
                  .map ((element) => {
                      const r = element.getBoundingClientRect ();
                      return { name: element.id || element.className || element.tagName,
                               left: r.left, top: r.top, right: r.right, bottom: r.bottom };
                  });
    }, selector);
}

/** Asserts that every box ({ name, left, top, right, bottom }) lies inside a window of `width` x
    `height` and that no two of them overlap, half a pixel allowed for rounding. */
export function assertBoxesFit (boxes, width, height, where) {
    for (const box of boxes) {
        assert.ok (box.left >= -0.5 && box.top >= -0.5 && box.right <= width + 0.5 && box.bottom <= height + 0.5,
                   `${where}: ${box.name} lies inside the window (${JSON.stringify (box)})`);
    }
    for (let i = 0; i < boxes.length; ++i) {
        for (let j = i + 1; j < boxes.length; ++j) {
            const a = boxes[i], b = boxes[j];
            const overlap = Math.min (a.right, b.right) - Math.max (a.left, b.left) > 0.5
                         && Math.min (a.bottom, b.bottom) - Math.max (a.top, b.top) > 0.5;
            assert.ok (! overlap, `${where}: ${a.name} and ${b.name} overlap`);
        }
    }
}

/** Calls a native function from `page` through the page library, as the page's own code does. */
export function callNativeOn (page, name, ...args) {
    return page.evaluate (async ([name, args]) => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        return bridge.getNativeFunction (name) (...args);
    }, [name, args]);
}

/** Resolves once `page` has received `ticks` more ticks of the plug-in's feed (each tick ends
    with the "bypassActive" event) and drawn two frames since: what the plug-in changed before the
    call is then shown on the page. */
export async function feedTicks (page, ticks = 2) {
    await page.evaluate (async (ticks) => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        await new Promise ((resolve) => {
            let seen = 0;
            const stop = bridge.addBackendListener ("bypassActive", () => {
                if (++seen === ticks) {
                    stop ();
                    resolve ();
                }
            });
        });
        await new Promise ((resolve) => requestAnimationFrame (() => requestAnimationFrame (resolve)));
    }, ticks);
}

/** The value `read` gives once it is the same before and after two ticks of the feed: the
    page has then shown everything that follows from the last change. */
export async function settledValue (page, read, what, timeoutMs = 20000) {
    let settled;
    let previous = await read ();
    await waitUntil (async () => {
        await feedTicks (page);
        const current = await read ();
        const same = current === previous;
        previous = current;
        settled = current;
        return same;
    }, what, timeoutMs);
    return settled;
}

/** The host's value of a parameter, in its own units, asked through ovlo-ui's input. */
export async function hostValue (host, id) {
    const start = host.lines.length;
    host.command (`get ${id}`);
    let answer;
    await waitUntil (() => {
        answer = host.lines.slice (start).find ((line) => line.startsWith (`${id} = `));
        return answer !== undefined;
    }, `ovlo-ui to answer 'get ${id}'`);
    return Number (answer.slice (id.length + 3));
}

/** Sets a parameter as host automation does, through ovlo-ui's input, and waits for its answer. */
export async function setHostValue (host, id, value) {
    const start = host.lines.length;
    host.command (`set ${id} ${value}`);
    await waitUntil (() => host.lines.slice (start).some ((line) => line.startsWith (`${id} = `)),
                     `ovlo-ui to set ${id}`);
}
