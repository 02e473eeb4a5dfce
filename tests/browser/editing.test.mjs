// Preset editing and user presets on the editor page, as a producer uses them, in Debian's
// headless Chromium against ovlo-ui with HOME in a temporary folder: a new preset, its points
// dragged, turned and typed, a state added, the preset renamed, saved into a category and
// played back from the user list; refused categories; a user preset that went missing; the
// layout while editing; and the Free edition without any of it. Screenshots go to the build's
// test-artefacts folder (OVLO_ARTEFACTS).

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readdir, readFile, unlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { assertBoxesFit, callNativeOn, editingPieces, hostValue, pageTestSession, resizeAndSettle, setHostValue, startUi,
         visibleLeafBoxes, waitUntil } from "./support.mjs";

const timeout = 90000;

let tempDir;
let ui;
let page;

const session = pageTestSession ("editing", {
    async prepare (started) {
        tempDir = started.tempDir;
        ui = await startUi (tempDir);
        started.hosts.push (ui.process);
    },
    async beforePageClose (closing) {
        // Whatever a test left open, the next one starts outside edit mode.
        if (! closing.isClosed () && new URL (closing.url ()).protocol === "http:")
            await callNative ("exitEditMode").catch (() => {});
    },
});
const { hosts, screenshot } = session;
beforeEach (() => { page = session.page; });

async function openPage (root = ui.root) {
    await page.goto (root);
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    await page.waitForFunction (() => Number (document.querySelector ("#display").dataset.points) > 0);
}

const callNative = (name, ...args) => callNativeOn (page, name, ...args);

async function workingPreset () {
    const text = await callNative ("getWorkingPreset");
    return text === "null" ? null : JSON.parse (text).preset;
}

/** The edited state's handles in page coordinates. */
async function handles () {
    const box = await page.locator ("#pointEditor").boundingBox ();
    const text = await page.getAttribute ("#pointEditor", "data-handles");
    return text.split (" ").map ((pair) => {
        const [x, y] = pair.split (",").map (Number);
        return { x: box.x + x, y: box.y + y };
    });
}

/** For each point of the edited state: its handle (CSS pixels in the display), where its frequency
    and gain lie on the display's axes, and the row nearest to it in the handle's column where the
    display drew the curve (the curve's own colour, opaque). */
async function handlesOnCurve (points) {
    return page.evaluate ((points) => {
        const display = document.querySelector ("#display");
        const ratio = display.width / display.clientWidth;
        const { clientWidth: width, clientHeight: height } = display;
        // Read from a copy: the display's own canvas is not meant to be read back.
        const copy = document.createElement ("canvas");
        copy.width = display.width;
        copy.height = display.height;
        const g = copy.getContext ("2d", { willReadFrequently: true });
        g.drawImage (display, 0, 0);
        const pixels = g.getImageData (0, 0, copy.width, copy.height);
        const handles = document.querySelector ("#pointEditor").dataset.handles.split (" ").map ((pair) => {
            const [x, y] = pair.split (",").map (Number);
            return { x, y };
        });
        return points.map ((point, i) => {
            const expected = { x: Math.log (point.freq / 20) / Math.log (1000) * width,
                               y: height / 2 - point.gain / 24 * (height / 2 - 8) };
            const column = Math.round (expected.x * ratio);
            let curveY = Infinity;
            for (let row = 0; row < pixels.height; ++row) {
                const at = 4 * (row * pixels.width + column);
                const [r, g, b, a] = pixels.data.slice (at, at + 4);
                const isCurve = a > 200 && Math.abs (r - 111) < 24 && Math.abs (g - 195) < 24 && b > 230;
                if (isCurve && Math.abs (row / ratio - expected.y) < Math.abs (curveY - expected.y))
                    curveY = row / ratio;
            }
            return { handle: handles[i], expected, curveY };
        });
    }, points);
}

/** What the display's axes mean at a point of the page: the frequency and gain there. */
async function valuesAt (x, y) {
    const box = await page.locator ("#pointEditor").boundingBox ();
    const freq = 20 * Math.pow (1000, (x - box.x) / box.width);
    const half = box.height / 2;
    const gain = (half - (y - box.y)) / (half - 8) * 24;
    return { freq, gain };
}

async function createPreset (name, points) {
    await page.click ("#newPreset");
    await page.fill ("#newPresetName", name);
    await page.fill ("#newPresetPoints", String (points));
    await page.click ("#newPresetCreate");
    await page.waitForFunction (() => ! document.querySelector ("#editBar").hidden);
    await page.waitForFunction ((count) => document.querySelector ("#pointEditor").dataset.handles?.split (" ").length === count,
                                points);
}

/** Counts the page's updateEQPoint calls with the time each was sent. */
async function recordPointUpdates () {
    await page.evaluate (() => {
        window.pointUpdates = [];
        const backend = window.__JUCE__.backend;
        const emit = backend.emitEvent.bind (backend);
        backend.emitEvent = (eventId, payload) => {
            if (eventId === "__juce__invoke" && payload?.name === "updateEQPoint")
                window.pointUpdates.push (performance.now ());
            emit (eventId, payload);
        };
    });
}

const near = (actual, expected, tolerance, what) =>
    assert.ok (Math.abs (actual - expected) <= tolerance, `${what}: ${actual} is within ${tolerance} of ${expected}`);

test ("make a preset, edit its points and states, save it into Bass/Sub and play it back", { timeout }, async (t) => {
    await openPage ();
    await createPreset ("Sub Shaper", 3);
    assert.deepEqual (await callNative ("getEditModeStatus"), { isEditing: true, presetName: "Sub Shaper", stateIndex: 0 });
    assert.equal (await page.inputValue ("#editName"), "Sub Shaper");
    assert.equal (await page.locator ("#editStates [role=tab]").count (), 2);
    await screenshot ("new-preset");

    // Drag the second handle up and to the right, fast: the plug-in gets the end point, and
    // no more than about thirty updates a second on the way.
    await recordPointUpdates ();
    const start = (await handles ())[1];
    const end = { x: start.x + 120, y: start.y - 60 };
    await page.mouse.move (start.x, start.y);
    await page.mouse.down ();
    // The moves come faster than the plug-in should be told: one every 4 ms, as a quick hand
    // with a high-rate mouse makes them.
    const moves = 60;
    const dragMs = await page.evaluate (async ([start, end, moves]) => {
        const canvas = document.querySelector ("#pointEditor");
        const began = performance.now ();
        for (let step = 1; step <= moves; ++step) {
            canvas.dispatchEvent (new PointerEvent ("pointermove", {
                pointerId: 1, pointerType: "mouse", buttons: 1, bubbles: true,
                clientX: start.x + (end.x - start.x) * step / moves, clientY: start.y + (end.y - start.y) * step / moves }));
            await new Promise ((resolve) => setTimeout (resolve, 4));
        }
        return performance.now () - began;
    }, [start, end, moves]);
    await page.mouse.move (end.x, end.y);
    await page.mouse.up ();

    const expected = await valuesAt (end.x, end.y);
    await waitUntil (async () => {
        const point = (await workingPreset ()).states[0][1];
        return Math.abs (point.freq / expected.freq - 1) < 0.02 && Math.abs (point.gain - expected.gain) < 0.25;
    }, `the working preset's point 2 near ${expected.freq.toFixed (0)} Hz, ${expected.gain.toFixed (2)} dB`);
    const times = await page.evaluate (() => window.pointUpdates);
    assert.ok (times.length >= 2, `the drag sent updates on the way (${times.length})`);
    const gaps = times.slice (1).map ((time, i) => time - times[i]);
    const seconds = (times[times.length - 1] - times[0]) / 1000;
    t.diagnostic (`drag: ${moves} pointer moves in ${dragMs.toFixed (0)} ms gave ${times.length} point updates over ${seconds.toFixed (2)} s, `
                  + `${((times.length - 1) / seconds).toFixed (1)} a second, shortest gap ${Math.min (...gaps).toFixed (1)} ms`);
    assert.ok (Math.min (...gaps) >= 30, `at least 30 ms between updates (${gaps.map ((gap) => gap.toFixed (0))})`);
    assert.ok (times.length <= dragMs / 30 + 2, `${moves} moves in ${dragMs} ms were gathered into ${times.length} updates`);
    const other = (await workingPreset ()).states[1][1];
    assert.equal (other.gain, 0, "the other state keeps its point");

    // The inspector shows the point, and takes a typed Q, drive and shape.
    const dragged = (await workingPreset ()).states[0][1];
    assert.equal (await page.inputValue ("#inspector-point"), "1", "the dragged point is selected");
    await page.fill ("#inspector-q", "4.5");
    await page.press ("#inspector-q", "Enter");
    await page.fill ("#inspector-drive", "2");
    await page.press ("#inspector-drive", "Enter");
    await page.selectOption ("#inspector-shape", "tube");
    await waitUntil (async () => {
        const point = (await workingPreset ()).states[0][1];
        return point.q === 4.5 && point.drive === 2 && point.satType === "tube";
    }, "Q 4.5, drive 2 and tube on point 2");
    const typed = (await workingPreset ()).states[0][1];
    near (typed.freq, dragged.freq, 0.01, "typing Q keeps the frequency");
    near (typed.gain, dragged.gain, 0.001, "typing Q keeps the gain");

    // Values beyond the plug-in's range are held at its limits; text that is no number changes nothing.
    for (const [field, text, key, value] of [["#inspector-freq", "50k", "freq", 20000], ["#inspector-gain", "-99", "gain", -48],
                                             ["#inspector-q", "0", "q", 0.1], ["#inspector-q", "soft", "q", 0.1]]) {
        await page.fill (field, text);
        await page.press (field, "Enter");
        await waitUntil (async () => Math.abs ((await workingPreset ()).states[0][1][key] - value) < 1e-4, `${key} at ${value} after '${text}'`);
    }
    assert.equal (await page.getAttribute ("#inspector-q", "class"), "invalid", "text that is no number is marked");
    await page.fill ("#inspector-freq", "2.5k");
    await page.press ("#inspector-freq", "Enter");
    await page.fill ("#inspector-gain", "7.5");
    await page.press ("#inspector-gain", "Enter");
    await page.fill ("#inspector-q", "4.5");
    await page.press ("#inspector-q", "Enter");

    // The wheel over a handle changes its Q and nothing else.
    const handle = (await handles ())[1];
    await page.mouse.move (handle.x, handle.y);
    await page.mouse.wheel (0, -100);
    await waitUntil (async () => (await workingPreset ()).states[0][1].q > 4.9, "the wheel to raise the Q");
    const turned = (await workingPreset ()).states[0][1];
    assert.deepEqual ({ freq: turned.freq, gain: turned.gain, drive: turned.drive, satType: turned.satType },
                      { freq: 2500, gain: 7.5, drive: 2, satType: "tube" });
    const savedQ = turned.q;

    // With the morph preview on and the morph control at the flat state, the handles and the curve
    // still show the state being edited, and what plays is a second trace; choosing the other
    // state moves the handles onto its points.
    await page.click ("#editPreview");
    await setHostValue (ui, "morph", 127);
    await waitUntil (async () => (await page.getAttribute ("#display", "data-played-curve"))?.split (" ")
                         .every ((level) => Math.abs (Number (level)) < 0.01),
                     "the played trace flat");
    for (const stateIndex of [0, 1]) {
        await page.click (`#editState-${stateIndex}`);
        const points = (await workingPreset ()).states[stateIndex];
        await waitUntil (async () => {
            const found = await handlesOnCurve (points);
            return found.every (({ handle, expected, curveY }) => Math.abs (handle.x - expected.x) <= 0.1
                                && Math.abs (handle.y - expected.y) <= 0.1 && Math.abs (curveY - expected.y) <= 3);
        }, `the handles of state ${stateIndex + 1} at its points, on the drawn curve`);
    }
    assert.equal (await hostValue (ui, "morph"), 127, "the morph control stayed where it was put");
    await page.click ("#editPreview");
    await page.click ("#editState-0");
    await waitUntil (async () => await hostValue (ui, "morph") === 0, "morph back on the first state");

    // A third state, chosen at once; the morph control moves onto the state being edited.
    await page.click ("#stateAdd");
    await page.waitForFunction (() => document.querySelector ("#editBar").dataset.states === "3");
    assert.equal ((await workingPreset ()).states.length, 3);
    assert.equal ((await callNative ("getEditModeStatus")).stateIndex, 2);
    await waitUntil (async () => await hostValue (ui, "morph") === 127, "morph on the last state");
    await page.click ("#editState-0");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).stateIndex === 0, "state 1 chosen");
    await waitUntil (async () => await hostValue (ui, "morph") === 0, "morph on the first state");
    await page.keyboard.press ("ArrowRight");
    await page.keyboard.press ("ArrowRight");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).stateIndex === 2, "state 3 chosen with the keyboard");
    assert.equal (await page.evaluate (() => document.activeElement.id), "editState-2");

    // Move the flat second state to the front and back again; a fourth state comes and goes.
    const gainsOfPoint2 = async () => (await workingPreset ()).states.map ((state) => state[1].gain);
    const gainsBefore = await gainsOfPoint2 ();
    assert.equal (gainsBefore[1], 0);
    await page.click ("#editState-1");
    await page.click ("#stateLeft");
    await waitUntil (async () => (await gainsOfPoint2 ())[0] === 0, "the flat state first");
    assert.deepEqual (await gainsOfPoint2 (), [gainsBefore[1], gainsBefore[0], gainsBefore[2]]);
    assert.equal (await page.getAttribute ("#editBar", "data-state"), "0", "the moved state stays chosen");
    assert.equal (await page.isDisabled ("#stateLeft"), true, "the first state cannot move further left");
    await page.click ("#stateRight");
    await waitUntil (async () => (await gainsOfPoint2 ()).join () === gainsBefore.join (), "the states in their first order");
    await page.click ("#stateAdd");
    await page.waitForFunction (() => document.querySelector ("#editBar").dataset.states === "4");
    await page.click ("#stateRemove");
    await page.waitForFunction (() => document.querySelector ("#editBar").dataset.states === "3");
    assert.equal ((await workingPreset ()).states.length, 3);
    await page.click ("#editState-2");

    // Rename, then save into Bass/Sub.
    await page.fill ("#editName", "Deep Sub");
    await page.press ("#editName", "Enter");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).presetName === "Deep Sub", "the new name");
    await page.fill ("#editCategory", "Bass/Sub");
    await page.click ("#editSave");
    await page.waitForFunction (() => document.querySelector ("#editMessage").textContent.startsWith ("Saved to"));
    await screenshot ("saved");

    const file = path.join (await callNative ("getUserPresetsPath"), "Bass", "Sub", "Deep-Sub.json");
    assert.equal (await page.textContent ("#editMessage"), `Saved to ${file}`);
    const saved = JSON.parse (await readFile (file, "utf8")).preset;
    assert.equal (saved.name, "Deep Sub");
    assert.deepEqual (saved.categoryPath, ["Bass", "Sub"]);
    assert.equal (saved.states.length, 3);
    assert.deepEqual (saved.states[0][1], { freq: 2500, q: savedQ, gain: 7.5, drive: 2, satType: "tube" });
    assert.equal (await page.textContent ("#editClose"), "Done", "nothing is left unsaved");

    const listed = page.locator ('#userPresetList button[data-name="Deep Sub"]');
    await listed.waitFor ();
    assert.match (await listed.textContent (), /Deep Sub.*Bass \/ Sub/);

    // Leave, play a factory preset, then the saved one.
    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#editBar").hidden && document.querySelector ("#pointEditor").hidden);
    assert.deepEqual (await callNative ("getEditModeStatus"), { isEditing: false });
    await page.click ('#presetList li.preset[data-name="Tilt EQ"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");

    await listed.click ();
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Deep Sub");
    assert.equal (await callNative ("getCurrentPresetName"), "Deep Sub");
    assert.equal (await listed.getAttribute ("aria-current"), "true");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.points === "3");
    await screenshot ("user-preset-played");

    // The played user preset opens for editing as it was saved, in its category.
    await page.click ("#editPreset");
    await page.waitForFunction (() => ! document.querySelector ("#editBar").hidden);
    assert.equal (await page.inputValue ("#editName"), "Deep Sub");
    assert.equal (await page.inputValue ("#editCategory"), "Bass/Sub");
    assert.deepEqual ((await workingPreset ()).states, saved.states);
    assert.equal (await page.textContent ("#editClose"), "Done");
    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#editBar").hidden);
});

test ("a category that leads out of the user presets folder is refused and writes nothing", { timeout }, async () => {
    await openPage ();
    await createPreset ("Escape", 2);
    const folder = await callNative ("getUserPresetsPath");
    const outside = path.join (tempDir, "outside");

    for (const category of ["..", "../outside", "Bass/../../outside", outside]) {
        await page.fill ("#editCategory", category);
        await page.click ("#editSave");
        await page.waitForFunction (() => document.querySelector ("#editMessage").textContent.startsWith ("Not saved: "));
        assert.match (await page.textContent ("#editMessage"), /Category is not valid/, `'${category}' is refused`);
        assert.equal (await page.getAttribute ("#editMessage", "class"), "edit-message error");
        await page.evaluate (() => { document.querySelector ("#editMessage").textContent = ""; });
    }
    await screenshot ("refused-category");

    const found = [];
    const walk = async (dir) => {
        for (const entry of await readdir (dir, { withFileTypes: true })) {
            const full = path.join (dir, entry.name);
            if (entry.isDirectory () && full !== path.join (tempDir, "profile"))
                await walk (full);
            else if (entry.name === "Escape.json")
                found.push (full);
        }
    };
    await walk (tempDir);
    assert.deepEqual (found, [], "no file was written anywhere");
    assert.equal (found.some ((file) => ! file.startsWith (folder)), false);

    // An empty name is refused as well, and the field gets its name back.
    await page.fill ("#editName", "");
    await page.press ("#editName", "Enter");
    assert.equal (await page.inputValue ("#editName"), "Escape");
    assert.equal (await page.textContent ("#editMessage"), "The preset needs a name.");

    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#editBar").hidden);
});

test ("the new-preset dialog checks its fields, and a missing user preset file says why", { timeout }, async () => {
    await openPage ();
    await page.click ("#newPreset");
    await page.fill ("#newPresetName", "Too many");
    await page.fill ("#newPresetPoints", "17");
    await page.click ("#newPresetCreate");
    assert.equal (await page.locator ("#newPresetDialog").isVisible (), true, "the dialog stays open");
    assert.equal (await page.textContent ("#newPresetMessage"), "Points: a whole number from 2 to 16.");
    await screenshot ("new-preset-dialog");
    await page.fill ("#newPresetPoints", "4");
    await page.fill ("#newPresetName", "   ");
    await page.click ("#newPresetCreate");
    assert.equal (await page.textContent ("#newPresetMessage"), "The preset needs a name.");
    assert.equal (await callNative ("getWorkingPreset"), "null", "no preset was made");
    await page.keyboard.press ("Escape");
    await page.waitForFunction (() => ! document.querySelector ("#newPresetDialog").open);

    // A preset file that goes away after the list was read.
    const folder = await callNative ("getUserPresetsPath");
    await mkdir (path.join (folder, "Gone"), { recursive: true });
    const file = path.join (folder, "Gone", "Vanishing.json");
    await writeFile (file, JSON.stringify ({ preset: { name: "Vanishing", categoryPath: ["Gone"], numPoints: 2,
        states: [[{ freq: 100 }, { freq: 1000 }], [{ freq: 200 }, { freq: 2000 }]] } }));
    await page.click ("#userPresetRefresh");
    const item = page.locator ('#userPresetList button[data-name="Vanishing"]');
    await item.waitFor ();
    await unlink (file);
    const before = await callNative ("getCurrentPresetName");
    await item.click ();
    await page.waitForFunction (() => ! document.querySelector ("#userPresetMessage").hidden);
    assert.match (await page.textContent ("#userPresetMessage"), /^Vanishing: .+/);
    assert.equal (await callNative ("getCurrentPresetName"), before, "nothing else was played");
    await page.waitForFunction (() => document.querySelector ('#userPresetList button[data-name="Vanishing"]') === null);
    await screenshot ("missing-user-preset");
});

test ("nothing overlaps or leaves the window while editing, at 500 x 300 and 2560 x 1440", { timeout }, async () => {
    await openPage ();
    await page.click ('#presetList li.preset[data-name="Tilt EQ"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
    await page.click ("#editPreset");
    await page.waitForFunction (() => ! document.querySelector ("#editBar").hidden);
    assert.equal (await page.inputValue ("#editName"), "Tilt EQ (edited)");
    assert.equal (await page.locator ("#editStates [role=tab]").count (), 7);
    await page.fill ("#editCategory", "A rather long category/with a sub folder");
    await page.evaluate (() => {
        const message = document.querySelector ("#editMessage");
        message.hidden = false;
        message.textContent = "Saved to /a/long/path/that/does/not/fit/into/a/small/window/at/all/Tilt-EQ-(edited).json";
    });

    for (const [width, height] of [[500, 300], [500, 272], [2560, 1440], [760, 420]]) {
        await resizeAndSettle (page, width, height);

        const boxes = await visibleLeafBoxes (page, editingPieces);
        const layout = await page.evaluate (() => {
            const editor = document.querySelector ("#pointEditor");
            return { scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
                     editor: { width: editor.clientWidth, height: editor.clientHeight },
                     display: { width: document.querySelector ("#display").clientWidth, height: document.querySelector ("#display").clientHeight } };
        });

        const where = `at ${width} x ${height}`;
        for (const id of ["editName", "editState-6", "stateAdd", "stateLeft", "stateRight", "stateRemove", "editPreview",
                          "editCategory", "editSave", "editClose", "inspector-freq", "inspector-gain", "inspector-q",
                          "inspector-drive", "inspector-shape", "inspector-point", "displayBox", "morph"])
            assert.ok (boxes.some ((box) => box.name === id), `${where}: ${id} is visible`);
        assert.ok (layout.scroll.width <= width && layout.scroll.height <= height, `${where}: the page does not scroll`);

        assertBoxesFit (boxes, width, height, where);

        assert.ok (layout.display.height >= 60, `${where}: the display keeps room to edit in (${layout.display.height})`);
        assert.deepEqual (layout.editor, layout.display,
                          `${where}: the handles lie over the whole display`);
        await screenshot (`layout-${width}x${height}`);
    }

    // A page opened again while editing takes the session up where it was.
    await page.setViewportSize ({ width: 1280, height: 800 });
    await page.click ("#editState-3");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).stateIndex === 3, "state 4 chosen");
    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true" && ! document.querySelector ("#editBar").hidden);
    assert.equal (await page.inputValue ("#editName"), "Tilt EQ (edited)");
    assert.equal (await page.getAttribute ("#editBar", "data-state"), "3");

    // With the morph preview on, choosing a state leaves the morph control where the user put it;
    // switched off, the morph control goes to the chosen state.
    await page.click ("#editPreview");
    assert.equal (await page.getAttribute ("#editPreview", "aria-pressed"), "true");
    await setHostValue (ui, "morph", 40);
    await page.click ("#editState-2");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).stateIndex === 2, "state 3 chosen");
    // The page moves the morph control, if at all, as soon as the plug-in has answered the choice;
    // one more call from the page is answered only after what it sent before.
    await callNative ("getEditModeStatus");
    assert.equal (await hostValue (ui, "morph"), 40);
    await page.click ("#editPreview");
    await waitUntil (async () => Math.abs (await hostValue (ui, "morph") - 2 * 127 / 6) < 0.6, "morph on state 3 of 7");
    await page.click ("#editState-0");
    await waitUntil (async () => (await callNative ("getEditModeStatus")).stateIndex === 0, "state 1 chosen");

    // Tab order reaches the handles, and the arrow keys move the selected point.
    const before = (await workingPreset ()).states[0][0];
    await page.focus ("#pointEditor");
    await page.keyboard.press ("ArrowUp");
    await page.keyboard.press ("ArrowRight");
    // The two moves may reach the plug-in as two throttled updates: wait for the second.
    const sixthUp = before.freq * Math.pow (2, 1 / 6);
    await waitUntil (async () => {
        const point = (await workingPreset ()).states[0][0];
        return point.gain === before.gain + 1 && Math.abs (point.freq - sixthUp) <= 0.05;
    }, "one dB and a sixth of an octave up");
    assert.equal (await page.evaluate (() => getComputedStyle (document.activeElement).outlineStyle), "solid", "the focus shows");

    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#editBar").hidden);
    assert.equal (await callNative ("getWorkingPreset"), "null");
});

test ("the Free edition has no preset editing and no user presets", { timeout }, async () => {
    const free = await startUi (tempDir, "--edition", "free");
    hosts.push (free.process);
    await openPage (free.root);

    assert.equal (await page.textContent ("#edition"), "Free");
    for (const selector of ["#newPreset", "#editPreset", "#editBar", "#userPresetSection", "#pointEditor", "#pointInspector",
                            "#newPresetDialog", "#editSave"])
        assert.equal (await page.locator (selector).count (), 0, `${selector} does not exist`);
    await screenshot ("free");
    await page.goto ("about:blank");
    free.process.kill ();
});
