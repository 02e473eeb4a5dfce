// The editor page as a person uses it, in Debian's headless Chromium against ovlo-ui: presets
// by search and keyboard, the morph drag, typed values, double-click resets, undo and redo,
// host automation, links, the Free edition and the layout at the smallest and a large window.
// Every test keeps a screenshot in the build's test-artefacts folder (OVLO_ARTEFACTS).

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { assertBoxesFit, callNativeOn, hostValue, pagePieces, pageTestSession, resizeAndSettle, setHostValue, settledValue,
         startUi, visibleLeafBoxes, waitUntil } from "./support.mjs";

const timeout = 60000;
const demoLoopPath = process.env.OVLO_DEMO_LOOP;

let tempDir;
let ui;
let page;

const session = pageTestSession ("page", {
    async prepare (started) {
        tempDir = started.tempDir;

        // The user's default browser is a stand-in that records what it was asked to open.
        await mkdir (path.join (tempDir, "bin"));
        const opener = path.join (tempDir, "bin", "xdg-open");
        await writeFile (opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${tempDir}/opened.txt"\n`);
        await chmod (opener, 0o755);
        process.env.PATH = `${path.join (tempDir, "bin")}:${process.env.PATH}`;

        ui = await startHost ();
    },
});
const { hosts, screenshot } = session;
beforeEach (() => { page = session.page; });

async function startHost (...args) {
    const started = await startUi (tempDir, ...args);
    hosts.push (started.process);
    return started;
}

/** Opens the page and waits until it has drawn its curve: a page shows the EQ at once. */
async function openPage (target = page, root = ui.root) {
    await target.goto (root);
    await target.waitForFunction (() => document.body.dataset.ready === "true");
    await target.waitForFunction (() => Number (document.querySelector ("#display").dataset.points) > 0);
}

const callNative = (name, ...args) => callNativeOn (page, name, ...args);

const curveOf = (target = page) => target.getAttribute ("#display", "data-curve");
/** The curve once the feed has brought the plug-in's latest state to the display. */
const settledCurve = () => settledValue (page, curveOf, "the curve to settle");

async function loadPresetAndWait (name) {
    await callNative ("loadPreset", name);
    await page.waitForFunction ((name) => document.querySelector ("#presetName").textContent === name, name);
}

test ("search 'tilt' and choose Tilt EQ with the keyboard", { timeout }, async () => {
    await openPage ();
    const categories = await page.$$eval ("#presetList .preset-category", (items) => items.map ((item) => item.textContent));
    assert.equal (new Set (categories).size, 13, `the presets in their 13 categories, each once (${categories})`);
    assert.equal (categories.length, 13);
    assert.equal (await page.locator ("#presetList li.preset").count (), 121);

    await loadPresetAndWait ("Basic 4-Band Morph");
    const curveBefore = await curveOf ();

    await page.click ("#presetSearch");
    await page.keyboard.type ("tilt");
    const shown = await page.$$eval ("#presetList li.preset:not([hidden])", (items) => items.map ((item) => item.dataset.name));
    assert.ok (shown.includes ("Tilt EQ"), `the search shows Tilt EQ (${shown.join (", ")})`);
    assert.ok (shown.length < 121, "the search narrows the list");

    for (let presses = 0; presses < shown.length; ++presses) {
        if (await page.textContent ("#presetList li.highlighted") === "Tilt EQ")
            break;
        await page.keyboard.press ("ArrowDown");
    }
    assert.equal (await page.textContent ("#presetList li.highlighted"), "Tilt EQ");
    await page.keyboard.press ("Enter");

    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.points === "10");
    await page.waitForFunction (() => document.querySelector ("#morph").dataset.states === "7");
    assert.notEqual (await curveOf (), curveBefore, "the curve shows the new preset");
    assert.equal (await callNative ("getCurrentPresetName"), "Tilt EQ", "the plug-in plays Tilt EQ");
    assert.equal (await page.getAttribute ('#presetList li.preset[data-name="Tilt EQ"]', "aria-selected"), "true");
    await screenshot ("preset-search");
});

test ("dragging morph moves the host parameter and the curve, as one undo step", { timeout }, async () => {
    await openPage ();
    await loadPresetAndWait ("Basic 4-Band Morph");
    await setHostValue (ui, "morph", 0);
    await page.waitForFunction (() => document.querySelector ("#morph-value").value === "0");
    const curveBefore = await settledCurve ();
    const undoBefore = await callNative ("getUndoRedoState");

    const bar = await page.locator ("#morph .control-bar").boundingBox ();
    const y = bar.y + bar.height / 2;
    await page.mouse.move (bar.x + 1, y);
    await page.mouse.down ();
    for (let step = 1; step <= 10; ++step)
        await page.mouse.move (bar.x + 1 + (bar.width * 0.75) * step / 10, y);
    await page.mouse.up ();

    await waitUntil (async () => Math.abs (await hostValue (ui, "morph") - 95) <= 1, "the host's morph near 95");
    await page.waitForFunction ((before) => document.querySelector ("#display").dataset.curve !== before, curveBefore);
    assert.equal (await page.inputValue ("#morph-value"), String (await hostValue (ui, "morph")));

    await waitUntil (async () => (await callNative ("getUndoRedoState")).canUndo, "the drag to reach the undo history");
    assert.equal (await callNative ("undo"), true);
    await page.waitForFunction (() => document.querySelector ("#morph-value").value === "0");
    assert.deepEqual (await callNative ("getUndoRedoState"), { ...undoBefore, canRedo: true }, "the drag was one step");
    await screenshot ("morph-drag");
});

test ("a typed output gain reaches the host", { timeout }, async () => {
    await openPage ();
    await page.click ("#outputGain-value");
    await page.keyboard.press ("Control+A");
    await page.keyboard.type ("-6.5 dB");
    await page.keyboard.press ("Enter");

    await waitUntil (async () => await hostValue (ui, "outputGain") === -6.5, "the host's output gain at -6.5 dB");
    assert.equal (await page.inputValue ("#outputGain-value"), "-6.5 dB");

    // Text that means no value leaves the parameter alone.
    await page.click ("#outputGain-value");
    await page.keyboard.press ("Control+A");
    await page.keyboard.type ("loud");
    await page.keyboard.press ("Enter");
    assert.equal (await page.inputValue ("#outputGain-value"), "-6.5 dB");
    assert.equal (await hostValue (ui, "outputGain"), -6.5);
    await screenshot ("typed-output-gain");
    await setHostValue (ui, "outputGain", 0);
});

test ("double-click returns Intensity to its default and the curve with it", { timeout }, async () => {
    await openPage ();
    await loadPresetAndWait ("Tilt EQ");
    const curveAtDefault = await settledCurve ();

    await setHostValue (ui, "gainScale", 2.5);
    await page.waitForFunction (() => document.querySelector ("#gainScale-value").value === "2.50 x");
    await page.waitForFunction ((before) => document.querySelector ("#display").dataset.curve !== before, curveAtDefault);

    await page.dblclick ("#gainScale .control-label");
    await waitUntil (async () => await hostValue (ui, "gainScale") === 1, "the host's Intensity back at 1");
    await page.waitForFunction (() => document.querySelector ("#gainScale-value").value === "1.00 x");
    await page.waitForFunction ((before) => document.querySelector ("#display").dataset.curve === before, curveAtDefault);
    await screenshot ("intensity-reset");
});

test ("undo and redo a preset load with the buttons", { timeout }, async () => {
    await openPage ();
    await loadPresetAndWait ("Basic 4-Band Morph");
    await page.click ('#presetList li.preset[data-name="Vocal Presence"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Vocal Presence");
    await page.waitForFunction (() => ! document.querySelector ("#undo").disabled);

    await page.click ("#undo");
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Basic 4-Band Morph");
    assert.equal (await callNative ("getCurrentPresetName"), "Basic 4-Band Morph");
    await page.waitForFunction (() => ! document.querySelector ("#redo").disabled);

    await page.click ("#redo");
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Vocal Presence");
    assert.equal (await callNative ("getCurrentPresetName"), "Vocal Presence");
    await page.waitForFunction (() => document.querySelector ("#redo").disabled);
    await screenshot ("undo-redo");
});

test ("bypass set by the host shows on the page", { timeout }, async () => {
    await openPage ();
    await setHostValue (ui, "bypass", 1);
    await page.waitForFunction (() => document.querySelector ("#bypass").getAttribute ("aria-pressed") === "true");
    await page.waitForFunction (() => document.body.classList.contains ("bypassed"));
    await screenshot ("bypassed");

    await setHostValue (ui, "bypass", 0);
    await page.waitForFunction (() => document.querySelector ("#bypass").getAttribute ("aria-pressed") === "false");
    await page.waitForFunction (() => ! document.body.classList.contains ("bypassed"));

    // And the page's own button reaches the host.
    await page.click ("#bypass");
    await waitUntil (async () => await hostValue (ui, "bypass") === 1, "the host's bypass on");
    await page.click ("#bypass");
    await waitUntil (async () => await hostValue (ui, "bypass") === 0, "the host's bypass off");
});

test ("the output filters and the scale show on the display and in the readout", { timeout }, async () => {
    await openPage ();
    await loadPresetAndWait ("Basic 4-Band Morph");
    const curveWithout = (await settledCurve ()).split (" ").map (Number);

    await page.click ("#highpassEnabled");
    await setHostValue (ui, "highpassFreq", 200);
    await page.selectOption ("#highpassSlope-select", { label: "48 dB/oct" });
    await waitUntil (async () => await hostValue (ui, "highpassSlope") === 3, "the host's high-pass slope at 48 dB/oct");
    await waitUntil (async () => {
        const curve = (await curveOf ()).split (" ").map (Number);
        return curve[0] < curveWithout[0] - 40 && Math.abs (curve[4] - curveWithout[4]) < 0.1;
    }, "a 48 dB/oct cut at 50 Hz and nothing changed at 12 kHz");

    await page.selectOption ("#scaleType-select", { label: "Major" });
    const handles = (await page.getAttribute ("#display", "data-handles")).split (" ")[0].split (",").map (Number);
    const box = await page.locator ("#display").boundingBox ();
    await page.mouse.move (box.x + handles[0], box.y + handles[1]);
    await page.waitForFunction (() => ! document.querySelector ("#readout").hidden);
    const readout = await page.textContent ("#readout");
    assert.match (readout, /Freq[\d.]+ k?Hz {2}[A-G]#?-?\d/, "frequency with the note name");
    assert.match (readout, /Gain[+-]?\d+\.\d dB/);
    assert.match (readout, /Q\d+\.\d\d/);
    assert.match (readout, /Drive\d+\.\d\d/);
    assert.match (readout, /Shape(none|tanh|softclip|hardclip|tube)/);
    await screenshot ("filters-and-readout");

    await page.click ("#highpassEnabled");
    await page.selectOption ("#scaleType-select", { label: "Off" });
    await setHostValue (ui, "highpassSlope", 1);
    await setHostValue (ui, "highpassFreq", 80);
});

/** A mono 16-bit WAV of a sine at `freq` Hz, 48 kHz, at -20 dBFS. */
function sineWav (freq, seconds = 1.5, rate = 48000) {
    const frames = Math.round (seconds * rate);
    const data = Buffer.alloc (frames * 2);
    for (let i = 0; i < frames; ++i)
        data.writeInt16LE (Math.round (0.1 * 32767 * Math.sin (2 * Math.PI * freq * i / rate)), i * 2);

    const header = Buffer.alloc (44);
    header.write ("RIFF", 0);
    header.writeUInt32LE (36 + data.length, 4);
    header.write ("WAVEfmt ", 8);
    header.writeUInt32LE (16, 16);
    header.writeUInt16LE (1, 20);
    header.writeUInt16LE (1, 22);
    header.writeUInt32LE (rate, 24);
    header.writeUInt32LE (rate * 2, 28);
    header.writeUInt16LE (2, 32);
    header.writeUInt16LE (16, 34);
    header.write ("data", 36);
    header.writeUInt32LE (data.length, 40);
    return Buffer.concat ([header, data]);
}

/** RMS of the first channel of a PCM WAV (16 or 24 bit) from `fromSecond` on. */
function wavRms (wav, fromSecond) {
    let offset = 12, channels = 0, bits = 0, rate = 0;
    while (offset + 8 <= wav.length) {
        const id = wav.toString ("ascii", offset, offset + 4);
        const size = wav.readUInt32LE (offset + 4);
        if (id === "fmt ") {
            channels = wav.readUInt16LE (offset + 10);
            rate = wav.readUInt32LE (offset + 12);
            bits = wav.readUInt16LE (offset + 22);
        } else if (id === "data") {
            const bytes = bits / 8, frameBytes = bytes * channels;
            const frames = Math.floor (Math.min (size, wav.length - offset - 8) / frameBytes);
            let sum = 0, count = 0;
            for (let frame = Math.round (fromSecond * rate); frame < frames; ++frame) {
                const at = offset + 8 + frame * frameBytes;
                const sample = bytes === 2 ? wav.readInt16LE (at) / 32768 : wav.readIntLE (at, 3) / 8388608;
                sum += sample * sample;
                ++count;
            }
            return Math.sqrt (sum / count);
        }
        offset += 8 + size + (size % 2);
    }
    throw new Error ("no audio in the WAV file");
}

test ("the curve is what the plug-in plays", { timeout: 120000 }, async (t) => {
    const renderPath = process.env.OVLO_RENDER;
    assert.ok (renderPath, "OVLO_RENDER names ovlo-render");

    await openPage ();
    await loadPresetAndWait ("Basic 4-Band Morph");
    const curveBefore = await curveOf ();
    await setHostValue (ui, "morph", 64);
    await setHostValue (ui, "gainScale", 2);
    await setHostValue (ui, "driveScale", 0); // the saturation stages are not part of the curve
    await page.waitForFunction ((before) => document.querySelector ("#display").dataset.curve !== before, curveBefore);
    const shown = (await settledCurve ()).split (" ").map (Number);
    assert.ok (Math.max (...shown) - Math.min (...shown) > 6, `a curve with some shape (${shown})`);

    // The page probes its curve at these frequencies (drawn for 48 kHz, the renderer's rate).
    const probes = [50, 200, 500, 2000, 8000];
    for (const [i, freq] of probes.entries ()) {
        const input = path.join (tempDir, `sine-${freq}.wav`), output = path.join (tempDir, `played-${freq}.wav`);
        await writeFile (input, sineWav (freq));
        const render = spawnSync (renderPath, [input, output, "--preset", "Basic 4-Band Morph", "--param", "morph=64",
                                               "--param", "gainScale=2", "--param", "driveScale=0"]);
        assert.equal (render.status, 0, String (render.stderr));

        const played = 20 * Math.log10 (wavRms (await readFile (output), 0.5) / wavRms (await readFile (input), 0.5));
        const comparison = `at ${freq} Hz the page shows ${shown[i]} dB and the plug-in plays ${played.toFixed (2)} dB`;
        t.diagnostic (comparison);
        assert.ok (Math.abs (played - shown[i]) < 0.2, comparison);
    }
    await screenshot ("curve-as-played");
    await setHostValue (ui, "gainScale", 1);
    await setHostValue (ui, "driveScale", 0.1);
});

test ("nothing overlaps or leaves the window at 500 x 300 and 2560 x 1440", { timeout }, async () => {
    await openPage ();

    // 500 x 272 is the web view of the smallest editor window, above its 28-pixel button strip.
    for (const [width, height] of [[500, 300], [500, 272], [2560, 1440], [760, 420]]) {
        await resizeAndSettle (page, width, height);

        const boxes = await visibleLeafBoxes (page, pagePieces);
        const layout = await page.evaluate (() => {
            const canvas = document.querySelector ("#display");
            return { scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
                     canvas: { width: canvas.width, height: canvas.height, cssWidth: canvas.clientWidth,
                               cssHeight: canvas.clientHeight, ratio: devicePixelRatio } };
        });

        const where = `at ${width} x ${height}`;
        assert.ok (boxes.length > 20, `${where}: the controls are visible (${boxes.length})`);
        assert.ok (layout.scroll.width <= width && layout.scroll.height <= height, `${where}: the page does not scroll`);

        assertBoxesFit (boxes, width, height, where);

        // The display takes the room that is left, and its canvas has a pixel for every device pixel.
        assert.ok (layout.canvas.cssHeight >= 40, `${where}: the display keeps its height (${layout.canvas.cssHeight})`);
        assert.equal (layout.canvas.width, Math.round (layout.canvas.cssWidth * layout.canvas.ratio));
        assert.equal (layout.canvas.height, Math.round (layout.canvas.cssHeight * layout.canvas.ratio));
        await screenshot (`layout-${width}x${height}`);
    }

    // At 500 x 300 the preset browser opens over the display and closes again.
    await page.setViewportSize ({ width: 500, height: 300 });
    await page.click ("#presetMenu");
    await page.waitForFunction (() => document.activeElement === document.querySelector ("#presetSearch"));
    const browser = await page.locator ("#browser").boundingBox ();
    assert.ok (browser.y + browser.height <= 300.5 && browser.x + browser.width <= 500.5);
    await screenshot ("layout-500x300-presets");
    await page.click ("#presetMenu");
    assert.equal (await page.locator ("#browser").isVisible (), false);
});

test ("links open in the user's browser, and the page stays", { timeout }, async () => {
    await openPage ();
    const address = page.url ();
    await page.evaluate (() => {
        const link = document.createElement ("a");
        link.id = "outside";
        link.href = "https://example.org/manual";
        link.textContent = "Manual";
        document.querySelector ("#topbar").append (link);
    });
    await page.click ("#outside");
    await waitUntil (async () => (await readFile (path.join (tempDir, "opened.txt"), "utf8").catch (() => "")).includes ("https://example.org/manual"),
                     "the default browser to be asked for the address");
    assert.equal (page.url (), address);
    assert.equal (await page.locator ("#logPanel").isVisible (), false, "the log shows only in debug builds");

    // The page offers itself in the default browser: the editor window gives it all its room.
    await page.click ("#openInBrowser");
    await waitUntil (async () => (await readFile (path.join (tempDir, "opened.txt"), "utf8").catch (() => "")).includes (address),
                     "the default browser to be asked for the page's own address");

    // The page's own help link opens the user manual the same way.
    await page.click ("#help");
    await waitUntil (async () => (await readFile (path.join (tempDir, "opened.txt"), "utf8").catch (() => "")).includes ("https://ovlo.audio/manual\n"),
                     "the default browser to be asked for the manual");
    assert.equal (page.url (), address);
});

test ("the Free edition shows no oversampling and no drive", { timeout }, async () => {
    const free = await startHost ("--edition", "free");
    await openPage (page, free.root);

    assert.equal (await page.textContent ("#edition"), "Free");
    assert.equal (await page.locator ("#oversamplingFactor").count (), 0);
    assert.equal (await page.locator ("#driveScale").count (), 0);

    const handles = (await page.getAttribute ("#display", "data-handles")).split (" ")[0].split (",").map (Number);
    const box = await page.locator ("#display").boundingBox ();
    await page.mouse.move (box.x + handles[0], box.y + handles[1]);
    await page.waitForFunction (() => ! document.querySelector ("#readout").hidden);
    assert.doesNotMatch (await page.textContent ("#readout"), /Drive|Shape/);
    await screenshot ("free-edition");
    await page.goto ("about:blank"); // leave before the host goes, so the page does not reconnect
    free.process.kill ();
});

test ("the spectra from the feed move on the display while audio plays", { timeout }, async (t) => {
    if (demoLoopPath === undefined) {
        t.skip ("OVLO_DEMO_LOOP is not set");
        return;
    }

    const loop = path.join (tempDir, "loop.wav");
    assert.equal (spawnSync (demoLoopPath, [loop]).status, 0);
    const playing = await startHost ("--audio", loop);

    await openPage (page, playing.root);
    const framesAtOpen = Number (await page.getAttribute ("#spectrum", "data-frames"));
    await waitUntil (async () => Number (await page.getAttribute ("#spectrum", "data-frames")) > framesAtOpen + 3,
                     "the display to redraw with the feed");
    await screenshot ("spectra");

    await page.goto ("about:blank");
    playing.process.kill ();
});
