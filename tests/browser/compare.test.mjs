// Listening on the editor page, in Debian's headless Chromium against ovlo-ui: the solo button
// on a band plays that band's region (seen in the output spectrum of the feed while white noise
// plays), and the A/B buttons switch and copy whole settings, each switch and copy one undo step.
// Screenshots go to the build's test-artefacts folder (OVLO_ARTEFACTS).

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { pageTestSession, startUi, waitUntil } from "./support.mjs";

const timeout = 90000;

let tempDir;
let ui;
let page;

/** Two seconds of stereo white noise at 48 kHz, 16 bits, a third of full scale. */
async function writeNoise (file) {
    const rate = 48000, frames = 2 * rate, channels = 2;
    const data = Buffer.alloc (frames * channels * 2);
    let seed = 12345;
    for (let i = 0; i < frames * channels; ++i) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        data.writeInt16LE (Math.round ((seed / 1073741824 - 1) * 10000), i * 2);
    }
    const header = Buffer.alloc (44);
    header.write ("RIFF", 0, "ascii");
    header.writeUInt32LE (36 + data.length, 4);
    header.write ("WAVEfmt ", 8, "ascii");
    header.writeUInt32LE (16, 16);
    header.writeUInt16LE (1, 20);
    header.writeUInt16LE (channels, 22);
    header.writeUInt32LE (rate, 24);
    header.writeUInt32LE (rate * channels * 2, 28);
    header.writeUInt16LE (channels * 2, 32);
    header.writeUInt16LE (16, 34);
    header.write ("data", 36, "ascii");
    header.writeUInt32LE (data.length, 40);
    await writeFile (file, Buffer.concat ([header, data]));
}

const session = pageTestSession ("compare", {
    async prepare (started) {
        tempDir = started.tempDir;
        const noise = path.join (tempDir, "noise.wav");
        await writeNoise (noise);
        ui = await startUi (tempDir, "--audio", noise);
        started.hosts.push (ui.process);
    },
});
const { screenshot, callNative } = session;
beforeEach (() => { page = session.page; });

async function openPage () {
    await session.open (ui.root);
    await page.waitForFunction (() => Number (document.querySelector ("#display").dataset.points) > 0);
}

/** Loads a preset and answers the points the feed sends for it. */
function loadPresetPoints (name) {
    return page.evaluate (async (name) => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        return new Promise ((resolve) => {
            const stop = bridge.addBackendListener ("interpolatedState", (points) => { stop (); resolve (points); });
            bridge.getNativeFunction ("loadPreset") (name);
        });
    }, name);
}

/** The output spectrum of the feed, averaged in dB over `count` of its events. */
function averageOutputSpectrum (count) {
    return page.evaluate (async (count) => {
        const bridge = await import (new URL ("juce-bridge.js", location.href).href);
        const sums = new Array (64).fill (0);
        await new Promise ((resolve) => {
            let seen = 0;
            const stop = bridge.addBackendListener ("spectrumData", (spectrum) => {
                spectrum.output.forEach ((level, i) => { sums[i] += level; });
                if (++seen === count) {
                    stop ();
                    resolve ();
                }
            });
        });
        return sums.map ((sum) => sum / count);
    }, count);
}

/** The spectrum's point nearest to a frequency: they lie at 20 Hz x 1000^(i / 63). */
const spectrumPointOf = (freq) => Math.round (63 * Math.log (freq / 20) / Math.log (1000));

test ("solo a band and the output spectrum is the band's region", { timeout }, async () => {
    await openPage ();
    const points = await loadPresetPoints ("Basic 4-Band Morph");
    const band = points.findIndex ((point) => point.freq > 300 && point.freq < 3000);
    assert.ok (band >= 0, `a band in the middle of the spectrum: ${JSON.stringify (points)}`);
    const freq = points[band].freq;

    const whole = await averageOutputSpectrum (12);

    // Hovering the band names it on the button; a click listens to it.
    const box = await page.locator ("#display").boundingBox ();
    const x = box.x + Math.log (freq / 20) / Math.log (1000) * box.width;
    const half = box.height / 2;
    const y = box.y + half - Math.max (-36, Math.min (36, points[band].gain)) / 24 * (half - 8);
    await page.mouse.move (x, y);
    await page.waitForFunction ((text) => document.querySelector ("#solo").textContent === text, `Solo ${band + 1}`);
    await page.click ("#solo");
    await page.waitForFunction (() => document.querySelector ("#solo").getAttribute ("aria-pressed") === "true");
    assert.equal (await callNative ("getSoloPoint"), band);

    await averageOutputSpectrum (6); // the fade and the analyser's window pass
    const soloed = await averageOutputSpectrum (12);
    await screenshot ("solo");

    const centre = spectrumPointOf (freq);
    assert.ok (Math.abs (soloed[centre] - whole[centre]) < 3,
               `the band's own frequency stays: ${soloed[centre]} dB against ${whole[centre]} dB`);
    // Far below and far above the band (more than three octaves away) the spectrum is gone; the
    // lowest points of the display, which hold no bin of the analyser, read -90 dB either way.
    const pointFrequency = (i) => 20 * Math.pow (1000, i / 63);
    const mean = (levels, points) => points.reduce ((sum, i) => sum + levels[i], 0) / points.length;
    for (const [side, isFar] of [["below", (f) => f < freq / 8], ["above", (f) => f > freq * 8]]) {
        const far = whole.map ((_, i) => i).filter ((i) => isFar (pointFrequency (i)) && whole[i] > -85);
        assert.ok (far.length > 0, `points ${side} the band`);
        assert.ok (mean (soloed, far) < mean (whole, far) - 12,
                   `${side} the band the spectrum is gone: ${mean (soloed, far)} dB against ${mean (whole, far)} dB`);
    }

    // A second click ends the solo, and the whole spectrum plays again.
    await page.click ("#solo");
    await page.waitForFunction (() => document.querySelector ("#solo").getAttribute ("aria-pressed") === "false");
    assert.equal (await callNative ("getSoloPoint"), -1);
    await averageOutputSpectrum (6);
    const after = await averageOutputSpectrum (12);
    const far = spectrumPointOf (freq * 10);
    assert.ok (Math.abs (after[far] - whole[far]) < 3, `${after[far]} dB against ${whole[far]} dB`);
});

test ("A/B switch and copy, each an undo step", { timeout }, async () => {
    await openPage ();
    await callNative ("loadPreset", "Basic 4-Band Morph");
    const presetName = () => page.textContent ("#presetName");
    const showsPreset = (name) => page.waitForFunction (
        (name) => document.querySelector ("#presetName").textContent === name, name);
    const plays = (slot) => page.waitForFunction (
        (slot) => document.querySelector (`#compare${slot}`).getAttribute ("aria-pressed") === "true", slot);

    await plays ("A");
    assert.equal (await page.textContent ("#compareCopy"), "A\u2192B");

    // B starts as a copy of A; what is changed in B stays in B.
    await page.click ("#compareB");
    await plays ("B");
    assert.equal (await presetName (), "Basic 4-Band Morph");
    await page.click ("#presetNext");
    await waitUntil (async () => (await presetName ()) !== "Basic 4-Band Morph", "the next preset");
    const inB = await presetName ();
    await page.click ("#compareA");
    await plays ("A");
    await showsPreset ("Basic 4-Band Morph");
    await page.click ("#compareB");
    await showsPreset (inB);
    await screenshot ("b");

    // B over A, then A plays B's setting.
    await page.waitForFunction (() => document.querySelector ("#compareCopy").textContent === "B\u2192A");
    await page.click ("#compareCopy");
    await page.click ("#compareA");
    await plays ("A");
    await showsPreset (inB);

    // Undo walks back through the switch and the copy.
    await page.waitForFunction (() => ! document.querySelector ("#undo").disabled);
    await page.click ("#undo");
    await plays ("B");
    await page.waitForFunction (() => ! document.querySelector ("#undo").disabled);
    await page.click ("#undo");
    await page.click ("#compareA");
    await plays ("A");
    await showsPreset ("Basic 4-Band Morph");
});
