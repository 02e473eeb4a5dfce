// The user manual (docs/manual.md) against the page it describes: every control the page shows
// (the main view, the modulation sidebar with one modulator of each kind, the preset edit bar)
// is named in the manual, and the manual's screenshots are taken here, from the real page with
// the demo loop playing, into docs/manual (OVLO_MANUAL_DIR), so that they never go stale.

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { callNativeOn, feedTicks, pageTestSession, resizeAndSettle, startUi, waitUntil } from "./support.mjs";

const timeout = 120000;
const manualDir = process.env.OVLO_MANUAL_DIR;

let ui;
let page;

const session = pageTestSession ("manual", {
    async prepare (started) {
        const loop = path.join (started.tempDir, "loop.wav");
        assert.equal (spawnSync (process.env.OVLO_DEMO_LOOP, [loop]).status, 0, "the demo loop is written");
        ui = await startUi (started.tempDir, "--audio", loop);
        started.hosts.push (ui.process);
    },
});

/** The names a person reads on the controls inside `scope`: labels of bars and fields, button
    texts, and the names given to assistive technology (a field's "X value" counts as "X"),
    without their symbols and explanations. */
function controlNames (scope) {
    return page.evaluate ((scope) => {
        const visible = (element) => element.getClientRects ().length > 0 && getComputedStyle (element).visibility !== "hidden";
        const names = new Set ();
        for (const root of document.querySelectorAll (scope)) {
            for (const element of root.querySelectorAll ("button, input, select, [role=slider], [aria-label], label")) {
                if (! visible (element) || element.closest ("#presetList"))
                    continue;
                const text = element.tagName === "BUTTON" || element.tagName === "LABEL" ? element.textContent : "";
                for (const name of [element.getAttribute ("aria-label"), text]) {
                    // "↶ Undo" is "Undo"; "Step values: arrow keys ..." is "Step values"; a
                    // numbered modulator's own labels ("Remove LFO 1") repeat its controls.
                    const cleaned = (name ?? "").replace (/\s+/g, " ").replace (/ value$/, "").replace (/[(:].*$/, "")
                                                .replace (/^[^A-Za-z]+/, "").trim ();
                    if (/[A-Za-z]{2}/.test (cleaned) && ! /\d/.test (cleaned))
                        names.add (cleaned);
                }
            }
        }
        return [...names];
    }, scope);
}

async function shoot (name) {
    if (manualDir)
        await page.screenshot ({ path: path.join (manualDir, `${name}.png`) });
}

test ("the manual names every control of the page and its screenshots are new", { timeout }, async (t) => {
    page = session.page;
    const manual = (await readFile (new URL ("../../docs/manual.md", import.meta.url), "utf8")).toLowerCase ();
    const names = new Set ();

    await resizeAndSettle (page, 1200, 760);
    await page.goto (ui.root);
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    await callNativeOn (page, "loadPreset", "Tilt EQ");
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
    await page.waitForFunction (() => Number (document.querySelector ("#display").dataset.points) > 0);
    // The spectra of the playing loop fill in over about a second of the feed's frames.
    const framesAtLoad = Number (await page.getAttribute ("#spectrum", "data-frames"));
    await waitUntil (async () => Number (await page.getAttribute ("#spectrum", "data-frames")) >= framesAtLoad + 30,
                     "the spectra to fill in");
    await shoot ("main");
    for (const name of await controlNames ("#topbar, #browser, #centre"))
        names.add (name);

    await page.fill ("#presetSearch", "bass");
    await shoot ("presets");
    await page.fill ("#presetSearch", "");

    await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: "visible" });
    for (const kind of ["lfo", "env", "steps", "mseg"]) {
        await page.click (`#mod-add-${kind}`);
        await page.waitForSelector (`.mod-card[data-kind="${kind}"]`);
    }
    await shoot ("modulation");
    for (const name of await controlNames ("#modulation"))
        names.add (name);
    await page.click ("#modulationToggle");

    await page.click ("#newPreset");
    await page.fill ("#newPresetName", "Manual Example");
    await page.fill ("#newPresetPoints", "5");
    await shoot ("new-preset");
    for (const name of await controlNames ("body"))
        names.add (name);
    await page.click ("#newPresetCreate");
    await page.waitForFunction (() => ! document.querySelector ("#editBar").hidden);
    await feedTicks (page);
    await shoot ("editing");
    for (const name of await controlNames ("#editBar, #centre"))
        names.add (name);

    const missing = [...names].filter ((name) => ! manual.includes (name.toLowerCase ()));
    t.diagnostic (`${names.size} control names on the page`);
    assert.deepEqual (missing, [], `docs/manual.md names every control (missing: ${missing.join (" | ")})`);
});
