// The preset browser as a producer uses it, in Debian's headless Chromium against ovlo-ui: Enter
// on a search picks the exact name first, a search without a match says so, categories fold, one
// item looks selected, ‹ › go on into the user presets, and user presets are renamed (".."
// refused) and deleted from the page without touching anything else.

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import path from "node:path";
import { callNativeOn, pageTestSession, startUi, waitUntil } from "./support.mjs";

const timeout = 60000;

let ui;
let page;
let home;

const session = pageTestSession ("presets-ux", {
    async prepare (started) {
        home = started.tempDir;
        ui = await startUi (home);
        started.hosts.push (ui.process);
    },
    async beforePageClose (closing) {
        if (! closing.isClosed () && new URL (closing.url ()).protocol === "http:")
            await callNativeOn (closing, "exitEditMode").catch (() => {});
    },
});
const { screenshot, callNative } = session;
beforeEach (() => { page = session.page; });
const presetName = () => page.textContent ("#presetName");

const openPage = () => session.open (ui.root);

async function search (text) {
    await page.fill ("#presetSearch", text);
    await page.press ("#presetSearch", "Enter");
}

/** The names of the items that look selected: current, highlighted or marked current. */
const selectedLooking = () => page.$$eval (".preset.current, .preset.highlighted, .user-preset[aria-current=true]",
                                           (items) => items.map ((item) => item.dataset.name));

test ("Enter picks the exact name first, no match is said, and one item looks selected", { timeout }, async () => {
    await openPage ();
    for (const [query, expected] of [["tilt", "Tilt EQ"], ["Gentle Tilt", "Gentle Tilt"], ["  spectral tilt ", "Spectral Tilt"], ["inversion", "Spectral Inversion"],
                                     ["tilt eq", "Tilt EQ"]]) {
        await search (query);
        await waitUntil (async () => await presetName () === expected, `"${query}" + Enter loading ${expected}`);
    }

    await page.fill ("#presetSearch", "zzzz");
    await page.waitForSelector ("#presetNoMatch", { state: "visible" });
    assert.match (await page.textContent ("#presetNoMatch"), /No preset matches .zzzz./);
    await page.press ("#presetSearch", "Enter");
    assert.equal (await presetName (), "Tilt EQ", "Enter without a match loads nothing");

    await page.fill ("#presetSearch", "");
    assert.equal (await page.isHidden ("#presetNoMatch"), true);
    await page.click ("#presetNext");
    await waitUntil (async () => await presetName () !== "Tilt EQ", "the next preset");
    const current = await presetName ();
    assert.deepEqual (await selectedLooking (), [current], "only the playing preset looks selected");
});

test ("categories fold, and a search still finds what a folded category holds", { timeout }, async () => {
    await openPage ();
    const bassItem = "#presetList .preset[data-name='808 Character']";
    assert.equal (await page.isVisible (bassItem), true);
    await page.click ("#presetList .preset-category[data-category='Bass']");
    await page.waitForSelector (bassItem, { state: "hidden" });
    assert.equal (await page.getAttribute ("#presetList .preset-category[data-category='Bass']", "class"),
                  "preset-category folded");

    await page.fill ("#presetSearch", "808");
    await page.waitForSelector (bassItem, { state: "visible" });
    await page.fill ("#presetSearch", "");
    await page.waitForSelector (bassItem, { state: "hidden" });

    await page.click ("#presetList .preset-category[data-category='Bass']");
    await page.waitForSelector (bassItem, { state: "visible" });
});

test ("next and previous go on into the user presets, which are renamed and deleted from the page", { timeout }, async () => {
    await openPage ();
    for (const name of ["Alpha", "Beta"]) {
        await callNative ("createNewPreset", name, 3);
        assert.equal ((await callNative ("saveUserPreset", "User")).success, true);
    }
    await callNative ("exitEditMode");
    await page.click ("#userPresetRefresh");
    await page.waitForSelector (".user-preset[data-name='Beta']");
    const folder = path.join (home, ".config", "Ovlo", "User Presets", "User");
    const files = () => readdirSync (folder).sort ();
    assert.deepEqual (files (), ["Alpha.json", "Beta.json"]);

    // The last factory preset in the list's order, then on into the user presets and round.
    const names = await page.$$eval ("#presetList .preset", (items) => items.map ((item) => item.dataset.name));
    await callNative ("loadPreset", names.at (-1));
    await waitUntil (async () => await presetName () === names.at (-1), "the last factory preset");
    await page.click ("#presetNext");
    await waitUntil (async () => await presetName () === "Alpha", "› into the user presets");
    assert.deepEqual (await selectedLooking (), ["Alpha"], "one item looks selected");
    await page.click ("#presetNext");
    await waitUntil (async () => await presetName () === "Beta", "› to the next user preset");
    await page.click ("#presetNext");
    await waitUntil (async () => await presetName () === names[0], "› round to the first factory preset");
    await page.click ("#presetPrevious");
    await waitUntil (async () => await presetName () === "Beta", "‹ back into the user presets");

    // ".." is refused with a message, and nothing changes.
    await page.click (".user-preset-item:has(.user-preset[data-name='Alpha']) .user-preset-rename");
    await page.fill (".user-preset-name", "..");
    await page.press (".user-preset-name", "Enter");
    await page.waitForSelector ("#userPresetMessage", { state: "visible" });
    assert.match (await page.textContent ("#userPresetMessage"), /Alpha: Preset name is not valid/);
    assert.deepEqual (files (), ["Alpha.json", "Beta.json"]);

    await page.click (".user-preset-item:has(.user-preset[data-name='Alpha']) .user-preset-rename");
    await page.fill (".user-preset-name", "Alpha Two");
    await page.press (".user-preset-name", "Enter");
    await page.waitForSelector (".user-preset[data-name='Alpha Two']");
    assert.deepEqual (files (), ["Alpha-Two.json", "Beta.json"]);
    assert.equal (await page.isHidden ("#userPresetMessage"), true);

    // A delete asks once more.
    const deleteBeta = ".user-preset-item:has(.user-preset[data-name='Beta']) .user-preset-delete";
    await page.click (deleteBeta);
    assert.equal (await page.textContent (deleteBeta), "Delete?");
    assert.deepEqual (files (), ["Alpha-Two.json", "Beta.json"]);
    await screenshot ("delete-confirm");
    await page.click (deleteBeta);
    await page.waitForSelector (".user-preset[data-name='Beta']", { state: "detached" });
    assert.deepEqual (files (), ["Alpha-Two.json"]);
    assert.equal (existsSync (path.join (home, ".config", "Ovlo", "User Presets", "User")), true);
});
