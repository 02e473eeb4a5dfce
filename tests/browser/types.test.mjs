// Filter types and per-point switches on the editor page, in Debian's headless Chromium against
// ovlo-ui with HOME in a temporary folder: a low shelf, a bell and a high cut made while editing,
// a point switched off and on again, the preset saved and played back from the user list, and the
// page's curve compared with what ovlo-render plays from the saved file. Screenshots go to the
// build's test-artefacts folder (OVLO_ARTEFACTS).

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { pageTestSession, settledValue, startUi, waitUntil } from "./support.mjs";

const timeout = 120000;
const rate = 48000;

let tempDir;
let ui;
let page;

const session = pageTestSession ("types", {
    async prepare (started) {
        tempDir = started.tempDir;
        ui = await startUi (tempDir);
        started.hosts.push (ui.process);
    },
});
const { screenshot, callNative } = session;
beforeEach (() => { page = session.page; });

async function workingPreset () {
    return JSON.parse (await callNative ("getWorkingPreset")).preset;
}

/** Types into one of the selected point's fields and takes the value. */
async function typeInto (field, text) {
    await page.fill (`#inspector-${field}`, text);
    await page.press (`#inspector-${field}`, "Enter");
}

/** The display's curve at its probe frequencies once it has stopped changing. */
async function settledCurve () {
    return (await settledValue (page, () => page.getAttribute ("#display", "data-curve"), "a still curve"))
        .split (" ").map (Number);
}

/** 1.5 s of a 0.1 sine at `freq` as a mono 24-bit WAV file. */
function sineWav (freq) {
    const frames = 1.5 * rate;
    const wav = Buffer.alloc (44 + 3 * frames);
    wav.write ("RIFF", 0);
    wav.writeUInt32LE (36 + 3 * frames, 4);
    wav.write ("WAVEfmt ", 8);
    wav.writeUInt32LE (16, 16);
    wav.writeUInt16LE (1, 20);
    wav.writeUInt16LE (1, 22);
    wav.writeUInt32LE (rate, 24);
    wav.writeUInt32LE (3 * rate, 28);
    wav.writeUInt16LE (3, 32);
    wav.writeUInt16LE (24, 34);
    wav.write ("data", 36);
    wav.writeUInt32LE (3 * frames, 40);
    for (let i = 0; i < frames; ++i)
        wav.writeIntLE (Math.round (0.1 * Math.sin (2 * Math.PI * freq * i / rate) * 8388607), 44 + 3 * i, 3);
    return wav;
}

/** RMS of channel 0 of a 24-bit WAV over [0.5 s, 1.5 s): whole periods of every probe tone. */
function wavRms (wav) {
    let offset = 12, channels = 1;
    while (offset + 8 <= wav.length) {
        const id = wav.toString ("ascii", offset, offset + 4);
        const size = wav.readUInt32LE (offset + 4);
        if (id === "fmt ") {
            channels = wav.readUInt16LE (offset + 10);
            assert.equal (wav.readUInt16LE (offset + 22), 24);
        } else if (id === "data") {
            let sum = 0;
            for (let frame = 0.5 * rate; frame < 1.5 * rate; ++frame) {
                const sample = wav.readIntLE (offset + 8 + 3 * channels * frame, 3) / 8388608;
                sum += sample * sample;
            }
            return Math.sqrt (sum / rate);
        }
        offset += 8 + size + (size % 2);
    }
    throw new Error ("no audio in the WAV file");
}

test ("a low shelf and a high cut while editing, a point off and on, saved, played back and rendered alike", { timeout }, async (t) => {
    await session.open (ui.root);

    await page.click ("#newPreset");
    await page.fill ("#newPresetName", "Shelf And Cut");
    await page.fill ("#newPresetPoints", "3");
    await page.click ("#newPresetCreate");
    await page.waitForFunction (() => ! document.querySelector ("#editBar").hidden);

    // Point 1 a low shelf, point 2 a bell, point 3 a high cut, in the first state.
    const edits = [
        { type: "lowShelf", freq: "120", gain: "9", q: "0.7" },
        { type: "bell", freq: "800", gain: "-4", q: "2" },
        { type: "highCut", freq: "5000", gain: "0", q: "0.9" },
    ];
    for (const [index, edit] of edits.entries ()) {
        await page.selectOption ("#inspector-point", { value: String (index) });
        await page.selectOption ("#inspector-type", edit.type);
        for (const field of ["freq", "gain", "q"])
            await typeInto (field, edit[field]);
    }
    let edited = null;
    await waitUntil (async () => {
        const preset = edited = await workingPreset ();
        // Values are single precision, widened: 0.9 reads back as 0.8999999761581421.
        return preset.pointTypes?.join () === "lowShelf,bell,highCut" && Math.abs (preset.states[0][2].q - 0.9) < 1e-6
               && preset.states[0][0].freq === 120 && preset.states[0][1].gain === -4;
    }, "the types and values in the working preset").catch ((error) => {
        throw new Error (`${error.message}: ${JSON.stringify (edited)}`);
    });
    await screenshot ("editing");

    // Point 2 off: dimmed, out of the curve and of the working preset; then on again.
    const curveOn = await settledCurve ();
    await page.selectOption ("#inspector-point", { value: "1" });
    await page.uncheck ("#inspector-enabled");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.pointsOff === "1");
    assert.deepEqual ((await workingPreset ()).pointEnabled, [true, false, true]);
    const curveOff = await settledCurve ();
    assert.ok (curveOff[2] - curveOn[2] > 0.5, `the 800 Hz cut leaves the curve at 500 Hz (${curveOn} / ${curveOff})`);
    await screenshot ("point-off");
    await page.check ("#inspector-enabled");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.pointsOff === "");
    assert.deepEqual (await settledCurve (), curveOn);

    await page.click ("#editSave");
    await page.waitForFunction (() => document.querySelector ("#editMessage").textContent.startsWith ("Saved to"));
    const file = (await page.textContent ("#editMessage")).replace (/^Saved to /, "");
    const saved = JSON.parse (await readFile (file, "utf8")).preset;
    assert.deepEqual (saved.pointTypes, ["lowShelf", "bell", "highCut"]);
    assert.deepEqual (saved.pointEnabled, [true, true, true]);

    // Leave, play a factory preset, then the saved one from the user list.
    await page.click ("#editClose");
    await page.waitForFunction (() => document.querySelector ("#editBar").hidden);
    await page.click ('#presetList li.preset[data-name="Tilt EQ"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Tilt EQ");
    await page.click ('#userPresetList button[data-name="Shelf And Cut"]');
    await page.waitForFunction (() => document.querySelector ("#presetName").textContent === "Shelf And Cut");
    await page.waitForFunction (() => document.querySelector ("#display").dataset.points === "3");
    const shown = await settledCurve ();
    assert.deepEqual (shown, curveOn, "the played user preset draws as it did while editing");

    // What ovlo-render plays from the saved file, tone by tone at the page's probe frequencies.
    const probes = [50, 200, 500, 2000, 8000];
    for (const [i, freq] of probes.entries ()) {
        const input = path.join (tempDir, `sine-${freq}.wav`), output = path.join (tempDir, `typed-${freq}.wav`);
        await writeFile (input, sineWav (freq));
        const render = spawnSync (process.env.OVLO_RENDER, [input, output, "--preset-file", file, "--param", "morph=0",
                                                            "--oversampling", "off", "--quiet"], { timeout: 60000 });
        assert.equal (render.status, 0, String (render.stderr));

        const played = 20 * Math.log10 (wavRms (await readFile (output)) / wavRms (await readFile (input)));
        const comparison = `at ${freq} Hz the page shows ${shown[i]} dB and ovlo-render plays ${played.toFixed (3)} dB`;
        t.diagnostic (comparison);
        assert.ok (Math.abs (played - shown[i]) <= 0.05, comparison);
    }
});
