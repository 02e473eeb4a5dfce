// Drives the web bridge from a real browser: Debian's Chromium, headless, through
// playwright-core, against ovlo-bridge-testhost (path in OVLO_BRIDGE_TESTHOST).

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { collectPageErrors, launchChromium } from "./support.mjs";

const here = path.dirname (fileURLToPath (import.meta.url));
const testhostPath = process.env.OVLO_BRIDGE_TESTHOST;
// The built page (build/page), which holds the page library juce-bridge.js.
const pageLibraryDir = process.env.OVLO_PAGE_DIR;
const timeout = 60000;

let host;
let root;
let profileDir;
let context;
let page;
let pageErrors;

async function startTesthost () {
    assert.ok (testhostPath, "OVLO_BRIDGE_TESTHOST names the test host executable");
    assert.ok (pageLibraryDir, "OVLO_PAGE_DIR names the built page");

    host = spawn (testhostPath, [path.join (here, "page"), pageLibraryDir],
                  { stdio: ["ignore", "pipe", "inherit"] });

    const lines = readline.createInterface ({ input: host.stdout });
    const [firstLine] = await Promise.race ([
        new Promise ((resolve) => lines.once ("line", (line) => resolve ([line]))),
        new Promise ((_, reject) => host.once ("exit", (code) => reject (new Error (`test host exited with ${code}`)))),
    ]);

    assert.match (firstLine, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/$/);
    return firstLine;
}

async function openPage () {
    await page.goto (root);
    await page.waitForFunction (() => window.pageReady === true);
}

function callNative (name, ...args) {
    return page.evaluate (([name, args]) => window.bridge.getNativeFunction (name) (...args), [name, args]);
}

before (async () => {
    root = await startTesthost ();
    profileDir = await mkdtemp (path.join (os.tmpdir (), "ovlo-chromium-"));
    context = await launchChromium (profileDir);
});

after (async () => {
    await context?.close ();
    host?.kill ();
    if (profileDir !== undefined)
        await rm (profileDir, { recursive: true, force: true });
});

beforeEach (async () => {
    page = await context.newPage ();
    pageErrors = collectPageErrors (page);
});

afterEach (async () => {
    await page.close ();
    assert.deepEqual (pageErrors, [], "the page ran without errors, warnings or blocked content");
});

test ("the page has the initialisation data before its own scripts run", { timeout }, async () => {
    await openPage ();

    const data = await page.evaluate (() => window.__JUCE__.initialisationData);
    assert.deepEqual (data.pluginVersion, ["0.2.0"]);
    assert.deepEqual (data.companyName, ["Vellicor Studios"]);
    assert.deepEqual (data.isDebug, ["false"], "isDebug is the text false, not a boolean");
    assert.deepEqual (data.__juce__platform, ["linux"]);
    assert.deepEqual (data.__juce__sliders, ["gainSlider"]);
    assert.deepEqual (data.__juce__toggles, ["enabledToggle"]);
    assert.deepEqual (data.__juce__comboBoxes, []);
    assert.deepEqual (data.__juce__functions,
                      ["sayHello", "getResultOfKind", "echo", "getParameters", "setParameterFromHost", "emitTestEvent"]);
    assert.ok (data.__juce__registeredGlobalEventIds.includes ("__juce__controlParameterIndexChanged"));

    const firstInHead = await page.evaluate (() => document.head.firstElementChild.getAttribute ("src"));
    assert.equal (firstInHead, "__juce__/bridge.js");
});

test ("native functions answer every kind of result", { timeout }, async () => {
    await openPage ();

    const cases = [
        ["void", null],
        ["bool", true],
        ["integer", 42],
        ["number", 0.25],
        ["string", "text with \"quotes\", a line\nbreak and \u00e9"],
        ["array", [1, "two", false]],
        ["object", { name: "Basic", count: 4 }],
        ["errorText", "{\"error\": \"No preset name provided\"}"],
        ["failureObject", { success: false, error: "Disk full" }],
    ];

    const results = await Promise.all (cases.map (([kind]) => callNative ("getResultOfKind", kind)));

    cases.forEach (([kind, expected], i) => assert.deepEqual (results[i], expected, kind));
    assert.equal (await callNative ("sayHello", "page"), "Hello page");
    assert.equal (await callNative ("sayHello"), "Hello ", "no argument answers with the trailing space");
    assert.deepEqual (await callNative ("echo", 1.5, "two", { three: [3] }, null), [1.5, "two", { three: [3] }, null]);
});

test ("slider and toggle relays work both ways", { timeout }, async () => {
    await openPage ();

    await page.waitForFunction (() => window.bridge.getSliderState ("gainSlider").properties.label === "dB");
    const properties = await page.evaluate (() => window.bridge.getSliderState ("gainSlider").properties);
    assert.equal (properties.start, -24);
    assert.equal (properties.end, 24);
    assert.equal (properties.interval, 0.5);
    assert.equal (properties.name, "Gain");

    // Page to plug-in: a drag to three quarters of the range is +12 dB.
    await page.evaluate (() => {
        const gain = window.bridge.getSliderState ("gainSlider");
        gain.sliderDragStarted ();
        gain.setNormalisedValue (0.5);
        gain.setNormalisedValue (0.75);
        gain.sliderDragEnded ();
        window.bridge.getToggleState ("enabledToggle").setValue (true);
    });

    let parameters = await callNative ("getParameters");
    assert.equal (parameters.gain, 12);
    assert.equal (parameters.enabled, true);

    // Plug-in to page, as host automation would.
    await page.evaluate (() => {
        window.gainChanges = 0;
        window.bridge.getSliderState ("gainSlider").valueChangedEvent.addListener (() => ++window.gainChanges);
    });
    assert.equal (await callNative ("setParameterFromHost", "gain", -6), true);
    assert.equal (await callNative ("setParameterFromHost", "enabled", 0), true);

    await page.waitForFunction (() => window.bridge.getSliderState ("gainSlider").getScaledValue () === -6
                                      && window.bridge.getToggleState ("enabledToggle").getValue () === false);
    assert.ok (await page.evaluate (() => window.gainChanges) >= 1);
    assert.equal (await page.evaluate (() => window.bridge.getSliderState ("gainSlider").getNormalisedValue ()), 0.375);

    // The control under the mouse.
    const gainIndex = properties.parameterIndex;
    await page.hover ("#gain");
    await page.waitForFunction (async (index) =>
        (await window.bridge.getNativeFunction ("getParameters") ()).controlParameterIndex === index, gainIndex);
    await page.hover ("#elsewhere");
    parameters = await callNative ("getParameters");
    assert.equal (parameters.controlParameterIndex, -1);
});

test ("events reach the page's listeners until they are removed", { timeout }, async () => {
    await openPage ();

    await page.evaluate (() => {
        window.received = [];
        window.testEventToken = window.__JUCE__.backend.addEventListener ("testEvent",
                                                                           (payload) => window.received.push (payload));
    });

    await callNative ("emitTestEvent", { level: -3.5, name: "first" });
    await page.waitForFunction (() => window.received.length === 1);
    assert.deepEqual (await page.evaluate (() => window.received), [{ level: -3.5, name: "first" }]);

    await page.evaluate (() => window.__JUCE__.backend.removeEventListener (window.testEventToken));
    await callNative ("emitTestEvent", "second");
    await callNative ("sayHello");
    assert.equal (await page.evaluate (() => window.received.length), 1, "a removed listener hears nothing");
});

test ("a page that reloads or reconnects gets a fresh initial update", { timeout }, async () => {
    await openPage ();
    await callNative ("setParameterFromHost", "gain", 5);
    await page.reload ();
    await page.waitForFunction (() => window.pageReady === true);
    await page.waitForFunction (() => window.bridge.getSliderState ("gainSlider").getScaledValue () === 5);

    // A message over 4 MiB makes the plug-in close the connection, which loses the calls in
    // flight; the bridge script reconnects by itself and later calls are answered again.
    const afterReconnect = await page.evaluate (async () => {
        window.__JUCE__.backend.emitEvent ("bulk", "x".repeat (4 * 1024 * 1024 + 1));
        const sayHello = window.bridge.getNativeFunction ("sayHello");

        // A call lost with the old connection is never answered: each try gives up after a while.
        const deadline = Date.now () + 20000;
        while (Date.now () < deadline) {
            const answer = await Promise.race ([sayHello ("again"),
                                                new Promise ((resolve) => setTimeout (resolve, 200))]);
            if (answer !== undefined)
                return answer;
        }

        return "no answer";
    });
    assert.equal (afterReconnect, "Hello again");

    await callNative ("setParameterFromHost", "gain", -7.5);
    await page.waitForFunction (() => window.bridge.getSliderState ("gainSlider").getScaledValue () === -7.5);
});

test ("half an emoji and a call nested too deep leave the page on its connection", { timeout }, async () => {
    const sockets = [];
    page.on ("websocket", (socket) => sockets.push (socket));
    await openPage ();

    // JSON.stringify writes a lone surrogate as an escape; it comes back as U+FFFD, in UTF-8
    // that the browser accepts.
    const echoed = await page.evaluate (() => window.bridge.getNativeFunction ("echo") (
        "x " + String.fromCharCode (0xd83d), String.fromCharCode (0xde00) + " y"));
    assert.deepEqual (echoed, ["x \ufffd", "\ufffd y"]);

    // The plug-in refuses the call; the page's promise fails instead of waiting forever.
    const outcome = await page.evaluate (async () => {
        let deep = 1;

        for (let level = 0; level < 100; ++level)
            deep = [deep];

        try {
            await window.bridge.getNativeFunction ("echo") (deep);
            return "answered";
        } catch (error) {
            return error.message;
        }
    });
    assert.match (outcome, /nested deeper than 64 levels/);

    assert.equal (await callNative ("sayHello", "again"), "Hello again");
    assert.equal (sockets.length, 1, "the page never had to reconnect");
    assert.equal (sockets[0].isClosed (), false);
});

test ("a page of another loopback origin cannot open the WebSocket", { timeout }, async () => {
    const otherServer = http.createServer ((request, response) => {
        response.writeHead (200, { "Content-Type": "text/html" });
        response.end ("<!doctype html><title>elsewhere</title>");
    });
    await new Promise ((resolve) => otherServer.listen (0, "127.0.0.1", resolve));

    try {
        const otherOrigin = `http://127.0.0.1:${otherServer.address ().port}/`;
        await page.goto (otherOrigin);

        const socketUrl = root.replace ("http://", "ws://") + "__juce__/ws";
        const outcome = await page.evaluate ((url) => new Promise ((resolve) => {
            const socket = new WebSocket (url);
            socket.onopen = () => resolve ("open");
            socket.onerror = () => resolve ("refused");
        }), socketUrl);
        assert.equal (outcome, "refused");

        const readable = await page.evaluate ((url) => fetch (url).then (() => "read", () => "blocked"), root);
        assert.equal (readable, "blocked", "no CORS header lets another origin read the page");
    } finally {
        pageErrors = pageErrors.filter ((text) => ! text.includes ("WebSocket") && ! text.includes ("CORS")
                                                  && ! text.includes ("Failed to load resource"));
        otherServer.close ();
    }
});
