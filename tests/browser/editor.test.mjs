// The plug-in's own page and bridge in a real browser: Debian's Chromium, headless, through
// playwright-core, against ovlo-ui (path in OVLO_UI), which runs the processor with the
// editor's bridge and event feed but no window.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { callNativeOn, collectPageErrors, launchChromium, startUi as startUiWithHome, waitUntil } from "./support.mjs";

const demoLoopPath = process.env.OVLO_DEMO_LOOP;
const timeout = 60000;

const sliders = ["morphSlider", "gainScaleSlider", "qScaleSlider", "driveScaleSlider", "inputGainSlider",
                 "outputGainSlider", "mixSlider", "oversamplingFactor", "highpassFreqSlider", "lowpassFreqSlider",
                 "highpassSlopeSlider", "lowpassSlopeSlider", "scaleKeySlider", "scaleTypeSlider"];
const toggles = ["bypassToggle", "deltaToggle", "highpassEnabledToggle", "lowpassEnabledToggle"];
const feedEvents = ["backendLog", "interpolatedState", "presetChanged", "modulatorsChanged", "spectrumData",
                    "limiterActive", "bypassActive"];

let tempDir;
let context;
let page;
let pageErrors;
const hosts = [];

/** Starts ovlo-ui with HOME in the test's folder; it is stopped after the tests. */
async function startUi (...args) {
    const started = await startUiWithHome (tempDir, ...args);
    hosts.push (started.process);
    return started;
}

let ui;

async function openPage (target = page, root = ui.root) {
    await target.goto (root);
    await target.waitForFunction (() => document.body.dataset.ready === "true");
}

/** Calls a native function from the page through the page library. */
function callNative (name, ...args) {
    return callNativeOn (page, name, ...args);
}

/** Starts recording every feed event on the page, in arrival order. */
function recordEvents (target = page) {
    return target.evaluate ((ids) => {
        window.recorded = [];
        for (const id of ids)
            window.__JUCE__.backend.addEventListener (id, (payload) => window.recorded.push ({ id, payload }));
    }, feedEvents);
}

before (async () => {
    tempDir = await mkdtemp (path.join (os.tmpdir (), "ovlo-editor-"));
    ui = await startUi ();
    context = await launchChromium (path.join (tempDir, "profile"));
});

after (async () => {
    await context?.close ();
    for (const host of hosts)
        host.kill ();
    if (tempDir !== undefined)
        await rm (tempDir, { recursive: true, force: true });
});

beforeEach (async () => {
    page = await context.newPage ();
    pageErrors = collectPageErrors (page);
});

afterEach (async () => {
    await page.close ();
    assert.deepEqual (pageErrors, [], "the page ran without errors, warnings or blocked content");
});

test ("the page gets the editor's initialisation data, relays and functions", { timeout }, async () => {
    await openPage ();

    const data = await page.evaluate (() => window.__JUCE__.initialisationData);
    assert.deepEqual (data.pluginVersion, ["0.2.0"]);
    assert.deepEqual (data.companyName, ["Vellicor Studios"]);
    assert.equal (data.companyWebsite.length, 1);
    assert.deepEqual (data.manualUrl, ["https://ovlo.audio/manual"], "the help link's address");
    assert.deepEqual (data.isDebug, ["false"], "isDebug is the text false, not a boolean");
    assert.deepEqual (data.__juce__sliders, sliders);
    assert.deepEqual ([...data.__juce__toggles].sort (), toggles, "the toggles, listed in the host's parameter order");
    assert.equal (data.__juce__functions.length, 82,
                  "the 67 of the table, the four user-preset functions, the four point-editing ones, the five of solo and A/B and the two of the view");
    assert.equal (data.__juce__functions[0], "sayHello");
    assert.equal (data.__juce__functions[66], "setEditMorphPreview");
    assert.deepEqual (data.__juce__functions.slice (67),
                      ["getUserPresets", "loadUserPreset", "renameUserPreset", "deleteUserPreset",
                       "setPointType", "setPointEnabled", "addEQPoint", "removeEQPoint",
                       "setSoloPoint", "getSoloPoint", "getCompareState", "setCompareSlot", "copyCompareSlot",
                       "getViewSettings", "setViewSettings"]);

    assert.equal (await page.textContent ("#edition"), "Pro");
    assert.equal (await page.locator ("#presetList li.preset").count (), 121);
    assert.equal (await page.textContent ("#presetName"), "Basic 4-Band Morph");
});

test ("the Free edition offers the functions up to reportJsError, then solo and A/B", { timeout }, async () => {
    const free = await startUi ("--edition", "free");
    await openPage (page, free.root);

    const functions = await page.evaluate (() => window.__JUCE__.initialisationData.__juce__functions);
    assert.equal (functions.length, 60, "the 53 of the table in Free, solo and A/B, the view");
    assert.equal (functions[52], "reportJsError");
    assert.equal (functions.at (-1), "setViewSettings");
    assert.equal (await page.textContent ("#edition"), "Free");
    free.process.kill ();
});

test ("native functions answer every kind of result they produce", { timeout }, async () => {
    await openPage ();

    assert.equal (await callNative ("setModulationSidebarCollapsed", false), null, "nothing");
    assert.equal (await callNative ("getModulationSidebarCollapsed"), false, "boolean");
    assert.equal (await callNative ("openUrlInBrowser", "javascript:x"), false, "boolean false, nothing opened");
    assert.equal (await callNative ("getStepSequencerStepValue", 1, 3), 0.5, "number");
    assert.equal (await callNative ("addState"), -1, "whole number");
    assert.equal (await callNative ("sayHello", 5), "Hello 5", "string");
    assert.equal (await callNative ("sayHello"), "Hello ");
    assert.ok (Array.isArray (await callNative ("getBackendLogs")), "array");

    const presets = await callNative ("getPresetNames");
    assert.equal (presets.length, 121);
    assert.deepEqual (presets[0], { name: "808 Character", categoryPath: ["Bass"] });

    assert.deepEqual (await callNative ("getUndoRedoState"), { canUndo: false, canRedo: false }, "object");
    assert.equal (await callNative ("loadPreset"), "{\"error\": \"No preset name provided\"}", "error text");
    assert.deepEqual (await callNative ("saveUserPreset"), { success: false, error: "No working preset to save" });

    const document = JSON.parse (await callNative ("getCurrentPresetData"));
    assert.equal (document.preset.name, "Basic 4-Band Morph");

    const spectra = await page.evaluate (() => fetch ("spectrumData.json").then ((response) => response.json ()));
    assert.deepEqual (Object.keys (spectra), ["input", "output"]);
    assert.equal (spectra.input.length, 64);
    assert.equal (spectra.output.length, 64);
});

test ("moving the morph slider changes the parameter, and a drag is one undo step", { timeout }, async () => {
    await openPage ();
    await recordEvents ();

    const before = await page.evaluate (async () => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        const morph = bridge.getSliderState ("morphSlider");
        const start = morph.getScaledValue ();
        morph.sliderDragStarted ();
        for (const position of [0.1, 0.2, 0.3, 0.5])
            morph.setNormalisedValue (position);
        morph.sliderDragEnded ();
        return start;
    });

    // The processor logs the change and re-interpolates the EQ, and the feed tells the page.
    await page.waitForFunction (() => window.recorded.some ((event) => event.id === "backendLog"
                                                                        && event.payload === "Morph parameter changed: 64"));
    await page.waitForFunction (() => window.recorded.some ((event) => event.id === "interpolatedState"));
    const points = await page.evaluate (() => window.recorded.findLast ((event) => event.id === "interpolatedState").payload);
    assert.ok (points.length > 0);
    assert.deepEqual (Object.keys (points[0]), ["freq", "q", "gain", "drive", "satType"]);

    // The parameter tree records changes in the undo history from a timer of its own.
    await waitUntil (async () => (await callNative ("getUndoRedoState")).canUndo, "the drag in the undo history");

    assert.deepEqual (await callNative ("getUndoRedoState"), { canUndo: true, canRedo: false });
    assert.equal (await callNative ("undo"), true);
    await page.waitForFunction ((value) => document.querySelector ("#morph-value").value === value.toFixed (0), before);
    assert.deepEqual (await callNative ("getUndoRedoState"), { canUndo: false, canRedo: true },
                      "the whole drag was one step");
    assert.equal (await callNative ("redo"), true);
    await page.waitForFunction (() => document.querySelector ("#morph-value").value === "64");
});

test ("bypass set on one page reaches another page's toggle and the feed", { timeout }, async () => {
    const other = await context.newPage ();
    await openPage ();
    await openPage (other);
    await recordEvents (other);

    await page.click ("#bypass");
    await other.waitForFunction (() => document.querySelector ("#bypass").getAttribute ("aria-pressed") === "true");
    await other.waitForFunction (() => window.recorded.some ((event) => event.id === "bypassActive" && event.payload === true));

    await other.click ("#bypass");
    await page.waitForFunction (() => document.querySelector ("#bypass").getAttribute ("aria-pressed") === "false");
    await other.close ();
});

test ("one feed tick sends its events in order", { timeout }, async () => {
    await openPage ();
    await recordEvents ();

    await page.click ('#presetList li.preset[data-name="Tilt EQ"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
    await page.waitForFunction (() => window.recorded.filter ((event) => event.id === "bypassActive").length > 3);

    const recorded = await page.evaluate (() => window.recorded);
    const change = recorded.findIndex ((event) => event.id === "presetChanged");
    assert.ok (change > 0);
    assert.equal (recorded[change].payload.name, "Tilt EQ");
    assert.equal (JSON.parse (recorded[change].payload.data).preset.numPoints, 10);
    assert.deepEqual (recorded.slice (change - 2, change + 4).map ((event) => event.id),
                      ["backendLog", "interpolatedState", "presetChanged", "spectrumData", "limiterActive", "bypassActive"]);
    assert.equal (recorded[change - 2].payload, "Preset loaded: Tilt EQ");
    assert.equal (recorded.filter ((event) => event.id === "presetChanged").length, 1);

    // Every other tick: spectrum, limiter, bypass.
    const quiet = recorded.slice (change + 4).map ((event) => event.id);
    for (let i = 0; i + 3 <= quiet.length; i += 3)
        assert.deepEqual (quiet.slice (i, i + 3), ["spectrumData", "limiterActive", "bypassActive"]);
});

test ("the page reports the parameter under the mouse", { timeout }, async () => {
    await openPage ();
    await page.waitForFunction (() => document.querySelector ("#bypass").getAttribute ("data-parameter-index") !== "-1");
    const bypassIndex = Number (await page.getAttribute ("#bypass", "data-parameter-index"));
    assert.equal (bypassIndex, 14, "bypass is the fifteenth host parameter");

    await page.hover ("#bypass");
    await waitForLine (`control parameter index: ${bypassIndex}`);
    await page.hover (".logo");
    await waitForLine ("control parameter index: -1");
});

async function waitForLine (expected) {
    await waitUntil (() => ui.lines.includes (expected),
                     `ovlo-ui to print '${expected}' (it printed ${JSON.stringify (ui.lines)})`);
}

test ("a reloaded page reconnects and gets the current state", { timeout }, async () => {
    await openPage ();
    await page.evaluate (async () => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        bridge.getSliderState ("morphSlider").setNormalisedValue (0.25);
    });
    await page.waitForFunction (() => document.querySelector ("#morph-value").value === "32");

    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    await page.waitForFunction (() => document.querySelector ("#morph-value").value === "32");
    assert.equal (await callNative ("sayHello", "again"), "Hello again");
});

test ("a script error on the page reaches the plug-in's log", { timeout }, async () => {
    await openPage ();
    await recordEvents ();
    await page.evaluate (() => setTimeout (() => { throw new Error ("boom"); }));
    await page.waitForFunction (() => window.recorded.some ((event) => event.id === "backendLog"
                                                                        && event.payload.startsWith ("JS error: Uncaught Error: boom")));
    pageErrors = pageErrors.filter ((text) => text !== "boom");
});

test ("a page of another loopback origin cannot drive the processor", { timeout }, async () => {
    const otherServer = http.createServer ((request, response) => {
        response.writeHead (200, { "Content-Type": "text/html" });
        response.end ("<!doctype html><title>elsewhere</title>");
    });
    await new Promise ((resolve) => otherServer.listen (0, "127.0.0.1", resolve));

    try {
        await openPage ();
        const presetBefore = await callNative ("getCurrentPresetName");

        const stranger = await context.newPage ();
        await stranger.goto (`http://127.0.0.1:${otherServer.address ().port}/`);
        const socketUrl = ui.root.replace ("http://", "ws://") + "__juce__/ws";
        const outcome = await stranger.evaluate ((url) => new Promise ((resolve) => {
            const socket = new WebSocket (url);
            socket.onopen = () => {
                socket.send (JSON.stringify ({ eventId: "__juce__invoke",
                                               payload: { name: "loadPreset", params: ["Tilt EQ"], resultId: 1 } }));
                resolve ("open");
            };
            socket.onerror = () => resolve ("refused");
        }), socketUrl);
        assert.equal (outcome, "refused");
        assert.equal (await stranger.evaluate ((url) => fetch (url).then (() => "read", () => "blocked"), ui.root), "blocked");
        await stranger.close ();

        assert.equal (await callNative ("getCurrentPresetName"), presetBefore);
    } finally {
        otherServer.close ();
    }
});

test ("feed cost with audio running and the page open", { timeout: 120000 }, async (t) => {
    if (demoLoopPath === undefined) {
        t.skip ("OVLO_DEMO_LOOP is not set");
        return;
    }

    const loop = path.join (tempDir, "loop.wav");
    assert.equal (spawnSync (demoLoopPath, [loop]).status, 0);

    const measured = await startUi ("--audio", loop, "--measure-feed", "10");
    await openPage (page, measured.root);
    await page.waitForFunction (() => document.querySelector ("#limiter") !== null);

    const exitCode = await new Promise ((resolve) => measured.process.once ("exit", resolve));
    assert.equal (exitCode, 0);

    // The host ended by itself with the page still open; the page tries to reconnect.
    await page.goto ("about:blank");
    pageErrors = pageErrors.filter ((text) => ! /WebSocket connection to .* failed/.test (text));
    const report = measured.lines.slice (1);
    assert.ok (report.some ((line) => line.startsWith ("feed (timer callbacks, JSON, sending): ")), report.join ("\n"));
    t.diagnostic (report.join ("; "));
    console.log (report.join ("\n"));
});
