// The page in Debian's Firefox ESR, driven through Firefox's own WebDriver BiDi endpoint
// (--remote-debugging-port; no driver is downloaded): the main view with its curve, meters and
// the spectra of the demo loop (drawn by a worker or by the page), a preset load with the › button and a typed control value that reaches the host, without a
// script error. Its screenshot goes to the build's test-artefacts folder.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { hostValue, startUi, waitUntil } from "./support.mjs";

const firefoxPath = "/usr/bin/firefox-esr";
const timeout = 120000;

let tempDir;
let ui;
let firefox;
let bidi;

/** A WebDriver BiDi session over one WebSocket: `send (method, params)` resolves to the command's
    result; `events` collects every event. */
async function connectBidi (address) {
    const socket = new WebSocket (`${address}/session`);
    await new Promise ((resolve, reject) => {
        socket.addEventListener ("open", resolve, { once: true });
        socket.addEventListener ("error", () => reject (new Error (`no BiDi connection at ${address}`)), { once: true });
    });

    let nextId = 1;
    const pending = new Map ();
    const events = [];
    socket.addEventListener ("message", (message) => {
        const data = JSON.parse (String (message.data));
        if (data.id === undefined) {
            events.push (data);
            return;
        }
        const waiting = pending.get (data.id);
        pending.delete (data.id);
        if (data.type === "error")
            waiting?.reject (new Error (`${data.error}: ${data.message}`));
        else
            waiting?.resolve (data.result);
    });

    const send = (method, params = {}) => new Promise ((resolve, reject) => {
        const id = nextId++;
        pending.set (id, { resolve, reject });
        socket.send (JSON.stringify ({ id, method, params }));
    });
    return { send, events, close: () => socket.close () };
}

/** Starts Firefox ESR headless with a fresh profile; resolves to its process and BiDi address. */
async function startFirefox (profile) {
    await mkdir (profile, { recursive: true });
    await writeFile (path.join (profile, "user.js"), [
        ["browser.shell.checkDefaultBrowser", false], ["browser.startup.page", 0],
        ["datareporting.policy.dataSubmissionEnabled", false], ["toolkit.telemetry.reportingpolicy.firstRun", false],
        ["app.update.disabledForTesting", true], ["browser.aboutwelcome.enabled", false],
    ].map (([name, value]) => `user_pref(${JSON.stringify (name)}, ${JSON.stringify (value)});`).join ("\n"));

    const child = spawn (firefoxPath, ["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port", "0"],
                         { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, HOME: tempDir, MOZ_CRASHREPORTER_DISABLE: "1" } });
    const lines = readline.createInterface ({ input: child.stderr });
    const address = await Promise.race ([
        new Promise ((resolve) => lines.on ("line", (line) => {
            const match = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec (line);
            if (match)
                resolve (match[1]);
        })),
        new Promise ((_, reject) => child.once ("exit", (code) => reject (new Error (`Firefox exited with ${code}`)))),
    ]);
    return { child, address };
}

before (async () => {
    assert.ok ((await import ("node:fs")).existsSync (firefoxPath), "install the Debian package firefox-esr");
    tempDir = await mkdtemp (path.join (os.tmpdir (), "ovlo-firefox-"));
    const loop = path.join (tempDir, "loop.wav");
    assert.ok (process.env.OVLO_DEMO_LOOP, "OVLO_DEMO_LOOP names ovlo-demo-loop");
    assert.equal (spawnSync (process.env.OVLO_DEMO_LOOP, [loop]).status, 0);
    ui = await startUi (tempDir, "--audio", loop);
    firefox = await startFirefox (path.join (tempDir, "profile"));
    bidi = await connectBidi (firefox.address);
    await bidi.send ("session.new", { capabilities: {} });
    await bidi.send ("session.subscribe", { events: ["log.entryAdded"] });
});

after (async () => {
    await bidi?.send ("browser.close").catch (() => undefined);
    bidi?.close ();
    if (firefox !== undefined && firefox.child.exitCode === null) {
        const exited = new Promise ((resolve) => firefox.child.once ("exit", resolve));
        firefox.child.kill ();
        await exited;
    }
    ui?.process.kill ();
    if (tempDir !== undefined)
        await rm (tempDir, { recursive: true, force: true });
});

test ("Firefox ESR shows the page, loads a preset and sends a typed value to the host", { timeout }, async (t) => {
    const { contexts } = await bidi.send ("browsingContext.getTree");
    const context = contexts[0].context;
    await bidi.send ("browsingContext.setViewport", { context, viewport: { width: 1280, height: 800 } });
    await bidi.send ("browsingContext.navigate", { context, url: ui.root, wait: "complete" });

    const evaluate = async (expression) => {
        const answer = await bidi.send ("script.evaluate", { expression, target: { context }, awaitPromise: true });
        if (answer.type === "exception")
            throw new Error (`${expression}: ${answer.exceptionDetails.text}`);
        return answer.result.value;
    };
    const until = (expression, what) => waitUntil (() => evaluate (expression), what, 30000);

    await until (`document.body.dataset.ready === "true" && Number (document.querySelector ("#display").dataset.points) > 0`,
                 "the page to draw its curve");
    assert.equal (await evaluate (`document.querySelectorAll ("[role=meter]").length`), 2);
    assert.ok (await evaluate (`document.querySelector ("#presetList").children.length`) > 10, "the preset list is filled");

    // The spectra's canvas shows levels well above its floor, whichever side draws them.
    await until (`document.querySelector ("#spectrum").dataset.painter !== "starting"`, "the spectra's painter to start");
    const painter = await evaluate (`document.querySelector ("#spectrum").dataset.painter`);
    t.diagnostic (`the spectra are drawn by the ${painter}`);
    await until (`(() => {
        const canvas = document.querySelector ("#spectrum");
        const copy = document.createElement ("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const g = copy.getContext ("2d");
        g.drawImage (canvas, 0, 0);
        const alpha = g.getImageData (0, 0, copy.width, Math.round (copy.height / 2)).data.filter ((_, i) => i % 4 === 3);
        return alpha.some ((a) => a > 0);
    }) ()`, `the spectra drawn by the ${painter}`);

    const first = await evaluate (`document.querySelector ("#presetName").textContent`);
    await evaluate (`document.querySelector ("#presetNext").click ()`);
    await until (`(() => { const name = document.querySelector ("#presetName").textContent;
                           return name !== "" && name !== ${JSON.stringify (first)}; }) ()`, "the next preset to load");

    await evaluate (`(() => { const input = document.querySelector ("#outputGain-value");
                              input.focus (); input.value = "-3.5 dB";
                              input.dispatchEvent (new KeyboardEvent ("keydown", { key: "Enter", bubbles: true })); }) ()`);
    await waitUntil (async () => Math.abs (await hostValue (ui, "outputGain") + 3.5) < 0.01, "the host to take -3.5 dB", 30000);

    const artefacts = process.env.OVLO_ARTEFACTS;
    if (artefacts) {
        const shot = await bidi.send ("browsingContext.captureScreenshot", { context });
        await mkdir (artefacts, { recursive: true });
        await writeFile (path.join (artefacts, "firefox-main.png"), Buffer.from (shot.data, "base64"));
    }

    const errors = bidi.events.filter ((event) => event.method === "log.entryAdded"
                                                  && ["error", "warn"].includes (event.params.level))
                              .map ((event) => event.params.text);
    assert.deepEqual (errors, [], "the page ran without errors or warnings");
});
