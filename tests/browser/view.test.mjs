// What the page shows and how it reads: the level meters against a known sine, a curve far out
// of the display's range, the display's choices, typed values, the layout from 500 x 300 to
// 3840 x 2160 with type that grows, the keyboard's stops on the bands, and axe-core's checks of
// the main view, the edit bar and the modulation sidebar, and the spectra drawn by a worker or by
// the page. Screenshots go to the build's test-artefacts folder; the README's come from here too.

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { assertBoxesFit, feedTicks, pagePieces, pageTestSession, resizeAndSettle, setHostValue, settledValue, startUi,
         visibleLeafBoxes, waitUntil } from "./support.mjs";

const timeout = 90000;
const axePath = createRequire (import.meta.url).resolve ("axe-core/axe.min.js");

let tempDir;
let ui;
let page;

const session = pageTestSession ("view", {
    async prepare (started) {
        tempDir = started.tempDir;
        const sine = path.join (tempDir, "sine-6dbfs.wav");
        await writeFile (sine, stereoSineWav (1000, 0.5012, 2));
        ui = await startUi (tempDir, "--audio", sine);
        started.hosts.push (ui.process);
    },
});
const { screenshot } = session;
beforeEach (() => { page = session.page; });

/** A stereo 16-bit WAV of a sine at `freq` Hz, 48 kHz, with the peak `amplitude`. */
function stereoSineWav (freq, amplitude, seconds, rate = 48000) {
    const frames = Math.round (seconds * rate);
    const data = Buffer.alloc (frames * 4);
    for (let i = 0; i < frames; ++i) {
        const sample = Math.round (amplitude * 32767 * Math.sin (2 * Math.PI * freq * i / rate));
        data.writeInt16LE (sample, i * 4);
        data.writeInt16LE (sample, i * 4 + 2);
    }

    const header = Buffer.alloc (44);
    header.write ("RIFF", 0);
    header.writeUInt32LE (36 + data.length, 4);
    header.write ("WAVEfmt ", 8);
    for (const [offset, value, bytes] of [[16, 16, 4], [20, 1, 2], [22, 2, 2], [24, rate, 4], [28, rate * 4, 4],
                                         [32, 4, 2], [34, 16, 2]])
        bytes === 4 ? header.writeUInt32LE (value, offset) : header.writeUInt16LE (value, offset);
    header.write ("data", 36);
    header.writeUInt32LE (data.length, 40);
    return Buffer.concat ([header, data]);
}

async function openPage () {
    await session.open (ui.root);
    await page.waitForFunction (() => Number (document.querySelector ("#display").dataset.points) > 0);
}

const meterOf = (id) => page.evaluate ((id) => {
    const meter = document.getElementById (id);
    return { peak: Number (meter.getAttribute ("aria-valuenow")), rms: Number (meter.dataset.rms),
             text: meter.getAttribute ("aria-valuetext"), role: meter.getAttribute ("role"),
             min: Number (meter.getAttribute ("aria-valuemin")), max: Number (meter.getAttribute ("aria-valuemax")) };
}, id);

/** axe-core's violations on the page as it stands, one line each. */
async function axeViolations (where) {
    // Evaluated rather than added as a script element, which the page's content policy refuses.
    if (! await page.evaluate (() => "axe" in window))
        await page.evaluate (await readFile (axePath, "utf8"));
    const violations = await page.evaluate (async () => (await window.axe.run (document)).violations
        .map ((v) => `${v.id}: ${v.help} (${v.nodes.map ((node) => node.target.join (" ")).join (", ")})`));
    return violations.map ((line) => `${where}: ${line}`);
}

test ("the meters follow a -6 dBFS sine within 0.5 dB, in and out, and say so in dBFS", { timeout }, async () => {
    await openPage ();
    await setHostValue (ui, "bypass", 1); // the output is then the input, delayed

    const expected = { peak: -6.0, rms: -9.01 };
    for (const id of ["inputMeter", "outputMeter"]) {
        await waitUntil (async () => {
            const meter = await meterOf (id);
            return Math.abs (meter.peak - expected.peak) < 0.5 && Math.abs (meter.rms - expected.rms) < 0.5;
        }, `${id} to read the sine`, 20000);

        const meter = await meterOf (id);
        assert.equal (meter.role, "meter");
        assert.deepEqual ([meter.min, meter.max], [-60, 6]);
        assert.match (meter.text, /^peak -6\.\d dBFS, RMS -9\.\d dBFS$/);
    }
    await screenshot ("meters");
    await setHostValue (ui, "bypass", 0);
});

test ("a low-pass at 20 Hz leaves the curve drawn along the bottom edge, at every range", { timeout }, async () => {
    await openPage ();
    for (const [id, value] of [["lowpassEnabled", 1], ["lowpassSlope", "48 dB/oct"], ["lowpassFreq", 20]])
        await setHostValue (ui, id, value);

    for (const range of ["0", "3"]) {
        await page.selectOption ("#viewRange", range);
        const ys = await settledValue (page, () => page.getAttribute ("#display", "data-curve-y"), "the curve to settle");
        const height = await page.evaluate (() => document.querySelector ("#display").clientHeight);
        assert.ok (ys.split (" ").every ((y) => Number (y) === height - 1), `range ${range}: curve at the bottom (${ys})`);

        // The curve's own colour is on the canvas's last rows at 1 kHz.
        const blue = await page.evaluate (() => {
            const canvas = document.querySelector ("#display");
            const x = Math.round (Math.log (1000 / 20) / Math.log (1000) * canvas.width);
            const copy = document.createElement ("canvas");
            copy.width = canvas.width;
            copy.height = canvas.height;
            const g = copy.getContext ("2d", { willReadFrequently: true });
            g.drawImage (canvas, 0, 0);
            const pixels = g.getImageData (x, canvas.height - 4, 1, 4).data;
            return Math.max (...[0, 1, 2, 3].map ((row) => pixels[row * 4 + 3] > 0 ? pixels[row * 4 + 2] : 0));
        });
        assert.ok (blue > 150, `range ${range}: the curve is drawn at the bottom (blue ${blue})`);
    }
    assert.equal (await page.getAttribute ("#display", "data-gain-range"), "36");
    await screenshot ("lowpass-20hz");

    await page.selectOption ("#viewRange", "2");
    await setHostValue (ui, "lowpassFreq", 10000);
    await setHostValue (ui, "lowpassSlope", "12 dB/oct");
    await setHostValue (ui, "lowpassEnabled", 0);
});

test ("the display's choices are kept with the project; freeze holds the spectra", { timeout }, async () => {
    await openPage ();
    await page.selectOption ("#viewRange", "1");
    await page.selectOption ("#viewSpectrum", "2");
    await page.selectOption ("#viewSpeed", "0");
    await page.selectOption ("#viewZoom", "4");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.spectrum === "post slow");

    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    assert.deepEqual (await page.$$eval (".view-select", (selects) => selects.map ((select) => select.value)), ["1", "2", "0", "4"]);
    await page.waitForFunction (() => document.querySelector ("#display").dataset.gainRange === "12");

    await page.click ("#viewFreeze");
    const frozen = await page.evaluate (() => document.querySelector ("#spectrum").toDataURL ());
    await feedTicks (page, 6);
    assert.equal (await page.evaluate (() => document.querySelector ("#spectrum").toDataURL ()), frozen, "frozen spectra hold still");
    assert.equal (await page.getAttribute ("#viewFreeze", "aria-pressed"), "true");

    await page.click ("#viewFreeze");
    for (const [id, value] of [["#viewRange", "2"], ["#viewSpectrum", "0"], ["#viewSpeed", "1"], ["#viewZoom", "2"]])
        await page.selectOption (id, value);
});

test ("typed values are taken whole or refused with a message", { timeout }, async () => {
    await openPage ();
    const typeInto = async (id, text) => {
        await page.fill (`#${id}-value`, text);
        await page.press (`#${id}-value`, "Enter");
    };

    for (const [text, shown] of [["1e4", "10.0 kHz"], ["5k", "5.00 kHz"], ["12 kHz", "12.0 kHz"], ["800 Hz", "800 Hz"]]) {
        await typeInto ("lowpassFreq", text);
        await page.waitForFunction ((shown) => document.querySelector ("#lowpassFreq-value").value === shown, shown);
        assert.equal (await page.isVisible ("#lowpassFreq-message"), false, `${text} is taken`);
        assert.equal (await page.getAttribute ("#lowpassFreq .control-bar", "aria-valuetext"), shown);
    }

    for (const [text, message] of [["1e6", /Out of range: 20 Hz to 20\.0 kHz/], ["7 kHz extra", /Not a value/],
                                   ["1e4 dB", /Not a value/]]) {
        await typeInto ("lowpassFreq", text);
        await page.waitForSelector ("#lowpassFreq-message", { state: "visible" });
        assert.match (await page.textContent ("#lowpassFreq-message"), message);
        assert.equal (await page.inputValue ("#lowpassFreq-value"), "800 Hz", `${text} changes nothing`);
    }
    await screenshot ("refused-value");
    await typeInto ("lowpassFreq", "10 kHz");
    await page.waitForSelector ("#lowpassFreq-message", { state: "hidden" });
});

test ("sliders, bands and the limiter lamp tell assistive technology their values", { timeout }, async () => {
    await openPage ();
    const bar = (id) => page.evaluate ((id) => {
        const element = document.querySelector (`#${id} .control-bar`);
        return ["aria-valuemin", "aria-valuemax", "aria-valuenow", "aria-valuetext"].map ((name) => element.getAttribute (name));
    }, id);
    assert.deepEqual (await bar ("lowpassFreq"), ["20", "20000", "10000", "10.0 kHz"]);
    assert.deepEqual (await bar ("driveScale"), ["0", "3", "0.1", "0.10 x"]);
    assert.equal (await page.getAttribute ("#limiter", "role"), "switch");
    assert.match (await page.getAttribute ("#limiter", "aria-checked"), /^(true|false)$/);

    // Tab from the last control of the top bar reaches the first band, which names its values.
    await page.focus ("#presetSearch");
    const band = page.locator (".band-handle").first ();
    await band.focus ();
    assert.match (await band.getAttribute ("aria-label"), /^Band 1: [\d.]+ k?Hz, [+-][\d.]+ dB, Q [\d.]+/);
    await page.waitForSelector ("#readout", { state: "visible" });
    await screenshot ("band-focus");
});

test ("nothing is clipped from 500 x 300 to 3840 x 2160, and type grows with the window", { timeout }, async () => {
    await openPage ();
    const pieces = `${pagePieces}, .level-meter, #viewMenu, .view-options > *`;
    let previousSize = 0;
    const sizes = {}, zoomedSizes = {};

    // Each size at 100 % and at the largest zoom, which may only grow the type where there is room.
    for (const [width, height, zoom] of [[500, 300, 100], [500, 300, 200], [760, 420, 100], [760, 420, 200],
                                         [1920, 1080, 100], [1920, 1080, 200], [3840, 2160, 100], [3840, 2160, 200]]) {
        await resizeAndSettle (page, 900, 600); // where the zoom's choice is in the view bar
        await page.selectOption ("#viewZoom", { label: `${zoom} %` });
        await resizeAndSettle (page, width, height);
        const where = `at ${width} x ${height}, zoom ${zoom} %`;
        const layout = await page.evaluate ((selector) => {
            const visible = (element) => element.getClientRects ().length > 0;
            const clipped = Array.from (document.querySelectorAll (`${selector}, .control-label, .preset-name, .control-value`))
                .filter (visible)
                .filter ((element) => {
                    // What overflows a box that shows it or scrolls is not cut off; a field always cuts.
                    const style = getComputedStyle (element);
                    const cuts = (overflow) => element.tagName === "INPUT" || overflow === "hidden" || overflow === "clip";
                    return (element.scrollWidth > element.clientWidth && cuts (style.overflowX))
                        || (element.scrollHeight > element.clientHeight && cuts (style.overflowY));
                })
                .map ((element) => `${element.id || element.className}: ${element.scrollWidth} > ${element.clientWidth}`);
            return { clipped, labelSize: parseFloat (getComputedStyle (document.querySelector (".control-label")).fontSize),
                     barHeight: document.querySelector ("#gainScale .control-bar").getBoundingClientRect ().height,
                     scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
                     display: document.querySelector ("#display").clientHeight };
        }, pieces);

        assert.deepEqual (layout.clipped, [], `${where}: no text or control is cut off`);
        assert.ok (layout.scroll[0] <= width && layout.scroll[1] <= height, `${where}: the page does not scroll`);
        assertBoxesFit (await visibleLeafBoxes (page, pieces), width, height, where);
        if (zoom === 100) {
            assert.ok (layout.labelSize >= previousSize, `${where}: type never shrinks as the window grows`);
            previousSize = layout.labelSize;
            sizes[width] = layout;
        } else {
            assert.ok (layout.labelSize >= sizes[width].labelSize, `${where}: the zoom never shrinks the type`);
            zoomedSizes[width] = layout.labelSize;
        }
        await screenshot (`layout-${width}x${height}${zoom === 100 ? "" : `-zoom-${zoom}`}`);
    }
    await resizeAndSettle (page, 900, 600);
    await page.selectOption ("#viewZoom", { label: "100 %" });
    assert.ok (zoomedSizes[1920] >= 1.5 * sizes[1920].labelSize, `the zoom grows the type where there is room (${zoomedSizes[1920]} px)`);

    // In a small window the display's options open over the display from the View button.
    await resizeAndSettle (page, 500, 300);
    await page.click ("#viewMenu");
    await page.waitForSelector ("#viewOptions", { state: "visible" });
    assertBoxesFit (await visibleLeafBoxes (page, ".view-options > *"), 500, 300, "the options at 500 x 300");
    await page.selectOption ("#viewRange", "3");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.gainRange === "36");
    await screenshot ("view-options-500x300");
    await page.selectOption ("#viewRange", "2");
    await page.click ("#viewMenu");
    await page.waitForSelector ("#viewOptions", { state: "hidden" });

    assert.ok (sizes[3840].labelSize >= 2.5 * sizes[760].labelSize, `type grows (${sizes[760].labelSize} to ${sizes[3840].labelSize} px)`);
    assert.ok (sizes[3840].barHeight >= 2.5 * sizes[760].barHeight, "bars grow with the type");
    assert.ok (sizes[1920].display > sizes[760].display, "the display grows");

    // Between the narrow layout and 1100 px the sidebar sits beside the display.
    await resizeAndSettle (page, 900, 600);
    await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: "visible" });
    const sides = await page.evaluate (() => [document.querySelector ("#displayBox").getBoundingClientRect ().right,
                                              document.querySelector ("#modulation").getBoundingClientRect ().left]);
    assert.ok (sides[0] <= sides[1] + 0.5, `the sidebar leaves the display free (${sides})`);
    await screenshot ("sidebar-900x600");
    await page.click ("#modulationToggle");

    // Narrower or lower, the sidebar (and on a narrow window the preset browser) opens over the
    // display from the top bar's lower edge down, however tall the top bar grows with the zoom.
    const topBarHeights = new Set ();
    for (const [width, height, zoom] of [[500, 300, "100 %"], [760, 420, "100 %"], [1000, 400, "100 %"],
                                         [500, 300, "150 %"]]) {
        await resizeAndSettle (page, 900, 600);
        await page.selectOption ("#viewZoom", { label: zoom });
        await resizeAndSettle (page, width, height);
        const panels = [["#modulationToggle", "#modulation"], ...(width < 760 ? [["#presetMenu", "#browser"]] : [])];
        for (const [opener, panel] of panels) {
            await page.click (opener);
            await page.waitForSelector (panel, { state: "visible" });
            await waitUntil (async () => {
                const [topBar, opened] = await page.evaluate ((panel) => [document.querySelector ("#topbar"),
                    document.querySelector (panel)].map ((element) => element.getBoundingClientRect ().toJSON ()), panel);
                topBarHeights.add (Math.round (topBar.height));
                return Math.abs (opened.top - topBar.bottom) <= 0.5 && Math.abs (opened.bottom - height) <= 0.5;
            }, `${panel} at ${width} x ${height}, zoom ${zoom}, from the top bar's lower edge to the window's`);
            await screenshot (`${panel.slice (1)}-${width}x${height}-zoom-${parseInt (zoom)}`);
            await page.click (opener);
            await page.waitForSelector (panel, { state: "hidden" });
        }
    }
    assert.ok (topBarHeights.size >= 2, `the top bar's height changed on the way (${[...topBarHeights]})`);
    await resizeAndSettle (page, 900, 600);
    await page.selectOption ("#viewZoom", { label: "100 %" });
});

test ("axe-core finds no violation on the main view, the edit bar and the sidebar", { timeout }, async () => {
    await openPage ();
    const violations = await axeViolations ("main view");
    await screenshot ("main");

    await page.click ("#editPreset");
    await page.waitForSelector ("#editBar", { state: "visible" });
    violations.push (...await axeViolations ("edit bar"));
    await screenshot ("edit-bar");
    assert.equal (await session.callNative ("exitEditMode"), true);

    await session.open (ui.root);
    await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: "visible" });
    await page.click ("#mod-add-lfo");
    await page.waitForSelector ("#modulation .mod-card");
    violations.push (...await axeViolations ("sidebar"));
    assert.deepEqual (violations, []);
});

test ("the spectra are drawn by a worker where the engine has one, else by the page, alike", { timeout }, async () => {
    // The tallest level drawn in a column of the spectra's canvas, as a fraction of its height from
    // the bottom: the sine's 1 kHz stands well above 100 Hz and 5 kHz.
    const heightAt = (target, freq) => target.evaluate ((freq) => {
        const canvas = document.querySelector ("#spectrum");
        const copy = document.createElement ("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const g = copy.getContext ("2d", { willReadFrequently: true });
        g.drawImage (canvas, 0, 0);
        const x = Math.round (Math.log (freq / 20) / Math.log (1000) * (canvas.width - 1));
        const alpha = g.getImageData (x, 0, 1, canvas.height).data.filter ((_, i) => i % 4 === 3);
        const top = alpha.findIndex ((a) => a > 0);
        return top < 0 ? 0 : 1 - top / canvas.height;
    }, freq);

    // Without OffscreenCanvas the page must draw them itself, with the same look.
    for (const [painter, hideOffscreen] of [["worker", false], ["page", true]]) {
        const target = await page.context ().newPage ();
        try {
            if (hideOffscreen)
                await target.addInitScript (() => { delete window.OffscreenCanvas; });
            await target.goto (ui.root);
            await target.waitForFunction (() => document.body.dataset.ready === "true");
            await target.waitForFunction (() => document.querySelector ("#spectrum").dataset.painter !== "starting");
            assert.equal (await target.getAttribute ("#spectrum", "data-painter"), painter);

            await waitUntil (async () => await heightAt (target, 1000) > 0.75
                                         && Math.max (await heightAt (target, 100), await heightAt (target, 5000)) < 0.6,
                             `the ${painter}'s spectra to show the 1 kHz sine`, 20000);
        } finally {
            await target.close ();
        }
    }
});
