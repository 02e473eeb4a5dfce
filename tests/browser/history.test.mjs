// The one undo history from the keyboard, in Debian's headless Chromium against ovlo-ui playing a
// loop: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo a modulator's removal, a point dragged
// while editing, and a run of arrow presses on a control as one step; a text field keeps its own
// undo. The modulation shown on the controls: the Morph bar's band and live mark follow an LFO.

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { callNativeOn, feedTicks, pageTestSession, startUi, waitUntil } from "./support.mjs";

const timeout = 90000;

let ui;
let page;

const session = pageTestSession ("history", {
    async prepare (started) {
        const loop = path.join (started.tempDir, "loop.wav");
        assert.ok (process.env.OVLO_DEMO_LOOP, "OVLO_DEMO_LOOP names ovlo-demo-loop");
        assert.equal (spawnSync (process.env.OVLO_DEMO_LOOP, [loop]).status, 0);
        ui = await startUi (started.tempDir, "--audio", loop);
        started.hosts.push (ui.process);
    },
    async beforePageClose (closing) {
        if (! closing.isClosed () && new URL (closing.url ()).protocol === "http:")
            await callNativeOn (closing, "exitEditMode").catch (() => {});
        await closing.goto ("about:blank");
    },
});
const { screenshot, callNative } = session;
beforeEach (() => { page = session.page; });

/** Opens the page with no modulators and a known preset. */
async function openPage () {
    await session.open (ui.root);
    const removers = ["removeModulator", "removeEnvelopeFollower", "removeStepSequencer", "removeMSEG"];
    for (const modulator of await callNative ("getModulators"))
        await callNative (removers[modulator.type], modulator.id);
    await callNative ("loadPreset", "Tilt EQ");
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
}

async function press (keys) {
    await page.keyboard.press (keys);
}

const cardCount = () => page.locator (".mod-card").count ();
const barValue = (id) => page.getAttribute (`#${id} .control-bar`, "aria-valuenow").then (Number);

/** Waits until the control's bar shows `expected` (within rounding). */
async function waitForBar (id, expected, what) {
    let shown;
    await waitUntil (async () => Math.abs ((shown = await barValue (id)) - expected) < 0.006, what)
        .catch ((error) => { throw new Error (`${error.message}: ${id} shows ${shown}, not ${expected}`); });
}

test ("Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y undo and redo the removal of a modulator", { timeout }, async () => {
    await openPage ();
    if (await page.getAttribute ("#modulationToggle", "aria-expanded") !== "true")
        await page.click ("#modulationToggle");
    await page.click ("#mod-add-lfo");
    await waitUntil (async () => await cardCount () === 1, "the LFO's card");
    await page.selectOption (".mod-card .mod-target-add select", "morph");
    await page.click (".mod-card .mod-add-target");
    await waitUntil (async () => (await callNative ("getModulators"))[0]?.targets?.length === 1, "the LFO's target");
    const routed = await callNative ("getModulators");

    await page.click (".mod-card .mod-remove");
    await waitUntil (async () => await cardCount () === 0, "the card to go");

    await press ("Control+z");
    await waitUntil (async () => await cardCount () === 1, "the card back after Ctrl+Z");
    assert.deepEqual (await callNative ("getModulators"), routed, "the same LFO with its target");

    await press ("Control+Shift+Z");
    await waitUntil (async () => await cardCount () === 0, "the card gone after Ctrl+Shift+Z");
    await press ("Control+z");
    await waitUntil (async () => await cardCount () === 1, "the card back again");
    await press ("Control+y");
    await waitUntil (async () => await cardCount () === 0, "the card gone after Ctrl+Y");
});

test ("a run of ten arrow presses on a control is one undo step; a text field keeps its own undo", { timeout }, async () => {
    await openPage ();
    const before = await barValue ("gainScale");
    await page.focus ("#gainScale .control-bar");
    // Each press waits for the plug-in's answer, well within the run's pause.
    for (let i = 1; i <= 10; ++i) {
        await press ("ArrowRight");
        await waitForBar ("gainScale", before + 0.03 * i, `Intensity ${i} steps up`);
    }
    const after = await barValue ("gainScale");

    await press ("Control+z");
    await waitForBar ("gainScale", before, "Intensity back in one step");
    await feedTicks (page, 4);
    assert.equal (await page.textContent ("#presetName"), "Tilt EQ", "the preset load before the run stays");

    await press ("Control+Shift+Z");
    await waitForBar ("gainScale", after, "Intensity redone");

    // In the search field Ctrl+Z is the field's own.
    await page.fill ("#presetSearch", "glue");
    await page.focus ("#presetSearch");
    await press ("Control+z");
    await feedTicks (page, 4);
    assert.ok (Math.abs (await barValue ("gainScale") - after) < 0.006, "the plug-in's history was left alone");
    await page.fill ("#presetSearch", "");
});

test ("a point dragged while editing is one step undone and redone by the keys", { timeout }, async () => {
    await openPage ();
    await page.click ("#newPreset");
    await page.fill ("#newPresetName", "Undo Me");
    await page.fill ("#newPresetPoints", "3");
    await page.click ("#newPresetCreate");
    await page.waitForFunction (() => document.querySelector ("#pointEditor")?.dataset.handles?.split (" ").length === 3);
    assert.equal (await page.textContent ("#presetName"), "Editing: Undo Me", "the top bar names the edited preset");

    const pointOf = async () => JSON.parse (await callNative ("getWorkingPreset")).preset.states[0][1];
    const original = await pointOf ();
    const box = await page.locator ("#pointEditor").boundingBox ();
    const handleBefore = (await page.getAttribute ("#pointEditor", "data-handles")).split (" ")[1];
    const [x, y] = handleBefore.split (",").map (Number);
    await page.mouse.move (box.x + x, box.y + y);
    await page.mouse.down ();
    for (let i = 1; i <= 10; ++i)
        await page.mouse.move (box.x + x + i * 8, box.y + y - i * 5);
    await page.mouse.up ();
    let dragged;
    await waitUntil (async () => {
        const now = await pointOf ();
        const same = dragged !== undefined && now.freq === dragged.freq && now.gain === dragged.gain;
        dragged = now;
        return same && now.freq > original.freq;
    }, "the drag's last update in the plug-in");

    await page.focus ("#pointEditor");
    await press ("Control+z");
    await waitUntil (async () => (await pointOf ()).freq === original.freq, "the point back where it was");
    assert.deepEqual (await pointOf (), original);
    await page.waitForFunction ((handle) => document.querySelector ("#pointEditor").dataset.handles.split (" ")[1] === handle,
                                handleBefore);

    await press ("Control+Shift+Z");
    await waitUntil (async () => (await pointOf ()).freq === dragged.freq, "the drag redone");
    assert.deepEqual (await pointOf (), dragged);
    await screenshot ("point-redone");
    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent !== "Editing: Undo Me");
});

test ("the Morph bar shows the range an LFO sweeps and a mark that moves with it", { timeout }, async () => {
    await openPage ();
    await page.waitForFunction (() => document.querySelector ("#morph").dataset.modulated === "false");
    const id = await callNative ("addModulator");
    await callNative ("setModulatorConfig", id, 4, 0, 2, 1, false, 0, 0, true);
    await callNative ("addModulatorTarget", id, "morph", 0.4);
    await page.waitForFunction (() => document.querySelector ("#morph").dataset.modulated === "true");
    assert.equal (await page.getAttribute ("#gainScale", "data-modulated"), "false", "Intensity is not modulated");

    // The band spans morph ± 0.4 x 127 around the control's value, limited to the bar.
    const band = () => page.$eval ("#morph .mod-band", (element) => {
        const bar = element.parentElement.getBoundingClientRect (), box = element.getBoundingClientRect ();
        return { left: (box.left - bar.left) / bar.width, right: (box.right - bar.left) / bar.width };
    });
    const morph = await barValue ("morph");
    const { left, right } = await band ();
    const fraction = (value) => Math.min (1, Math.max (0, value / 127));
    assert.ok (Math.abs (left - fraction (morph - 0.4 * 127)) < 0.02, `band starts at ${left}`);
    assert.ok (Math.abs (right - fraction (morph + 0.4 * 127)) < 0.02, `band ends at ${right}`);

    const marks = new Set ();
    await waitUntil (async () => {
        await feedTicks (page, 1);
        marks.add (await page.getAttribute ("#morph .mod-live", "data-value"));
        return marks.size >= 5;
    }, "the live mark moving with the LFO", 20000);
    for (const value of marks)
        assert.ok (Number (value) >= 0 && Number (value) <= 127, `a played morph of ${value}`);
    // With the sidebar open and a second target, for the README's picture of modulation.
    await callNative ("addModulatorTarget", id, "gain", -0.2);
    await page.waitForFunction (() => document.querySelector ("#gainScale").dataset.modulated === "true");
    if (await page.getAttribute ("#modulationToggle", "aria-expanded") === "true")
        await page.click ("#modulationToggle");
    await page.click ("#modulationToggle"); // opening reads the list with both targets
    await page.waitForSelector (".mod-card .mod-target");
    await feedTicks (page, 3);
    await screenshot ("morph-modulated");

    await callNative ("removeModulator", id);
    await page.waitForFunction (() => document.querySelector ("#morph").dataset.modulated === "false");
});
