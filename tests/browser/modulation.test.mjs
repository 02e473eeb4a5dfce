// The modulation sidebar as a producer uses it, in Debian's headless Chromium against ovlo-ui
// playing a loop (so the modulators run): an LFO with a typed rate and a target, its live value,
// step values drawn with the mouse, envelope points added, moved and removed on the canvas,
// removing a modulator, the sidebar's open state kept by the plug-in across a reload, odd
// answers from the plug-in, and the layout at the smallest and a large window. Each test keeps a
// screenshot in the build's test-artefacts folder (OVLO_ARTEFACTS).

import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { assertBoxesFit, callNativeOn, editingPieces, feedTicks, pageTestSession, resizeAndSettle, startUi,
         visibleLeafBoxes, waitUntil } from "./support.mjs";

/** The sidebar's pieces, for the layout check. */
const sidebarPieces = ".mod-head, .mod-adders > *, .mod-card-head > *, .mod-settings > :not([hidden]), "
                    + ".mod-steps, .mod-mseg-canvas, .mod-target > *, .mod-target-add > *";

const timeout = 60000;

let tempDir;
let ui;
let page;

const session = pageTestSession ("modulation", {
    async prepare (started) {
        tempDir = started.tempDir;
        const loop = path.join (tempDir, "loop.wav");
        assert.ok (process.env.OVLO_DEMO_LOOP, "OVLO_DEMO_LOOP names ovlo-demo-loop");
        assert.equal (spawnSync (process.env.OVLO_DEMO_LOOP, [loop]).status, 0);

        ui = await startUi (tempDir, "--audio", loop);
        started.hosts.push (ui.process);
    },
    beforePageClose: (closing) => closing.goto ("about:blank"),
});
const { hosts, screenshot } = session;
beforeEach (() => { page = session.page; });

async function openPage (root = ui.root) {
    await page.goto (root);
    await page.waitForFunction (() => document.body.dataset.ready === "true");
}

const callNative = (name, ...args) => callNativeOn (page, name, ...args);

/** Opens the sidebar with its button, unless it is open. */
async function openSidebar () {
    if (await page.getAttribute ("#modulationToggle", "aria-expanded") !== "true")
        await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: "visible" });
}

/** Removes every modulator through the plug-in, so each test starts from none, and reloads. */
async function removeAllModulators () {
    const removers = ["removeModulator", "removeEnvelopeFollower", "removeStepSequencer", "removeMSEG"];
    for (const modulator of await callNative ("getModulators"))
        await callNative (removers[modulator.type], modulator.id);
    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true");
}

/** Adds a modulator with the sidebar's button; resolves to its card's selector and id. */
async function addWithButton (kind) {
    const before = await page.$$eval (`.mod-card[data-kind="${kind}"]`, (cards) => cards.map ((card) => card.dataset.id));
    await page.click (`#mod-add-${kind}`);
    await page.waitForFunction (([kind, count]) => document.querySelectorAll (`.mod-card[data-kind="${kind}"]`).length > count,
                                [kind, before.length]);
    const ids = await page.$$eval (`.mod-card[data-kind="${kind}"]`, (cards) => cards.map ((card) => card.dataset.id));
    const id = Number (ids.find ((candidate) => ! before.includes (candidate)));
    return { card: `#mod-${kind}-${id}`, id, prefix: `#mod-${kind}-${id}` };
}

async function typeInto (selector, text) {
    await page.click (selector);
    await page.keyboard.press ("Control+A");
    await page.keyboard.type (text);
    await page.keyboard.press ("Enter");
}

const near = (actual, expected, tolerance = 1e-6) => Math.abs (actual - expected) <= tolerance;

//==============================================================================
test ("an LFO made in the sidebar is what the engine holds, and its value moves", { timeout }, async (t) => {
    await openPage ();
    await callNative ("setModulationSidebarCollapsed", true);
    await removeAllModulators ();
    assert.equal (await page.locator ("#modulation").isVisible (), false, "a new instance starts collapsed");

    // By keyboard: the toggle in the top bar, then the add button.
    await page.focus ("#modulationToggle");
    await page.keyboard.press ("Enter");
    await page.waitForSelector ("#modulation", { state: "visible" });
    assert.equal (await callNative ("getModulationSidebarCollapsed"), false, "the plug-in keeps the sidebar open");
    assert.equal (await page.locator (".mod-empty").isVisible (), true, "an empty sidebar says how to start");

    const lfo = await addWithButton ("lfo");
    await typeInto (`${lfo.prefix}-rate`, "2.5 Hz");
    await page.selectOption (`${lfo.prefix}-shape`, { label: "Triangle" });
    await page.selectOption (`${lfo.prefix}-new-target`, "morph");
    await page.click (`${lfo.prefix}-add-target`);
    await page.waitForSelector (`${lfo.prefix}-target-0`);
    await typeInto (`${lfo.prefix}-target-0`, "-30 %");

    await waitUntil (async () => {
        const [entry] = await callNative ("getModulators");
        return entry?.targets?.[0]?.depth !== undefined && near (entry.targets[0].depth, -0.3);
    }, "the depth to reach the engine");
    const modulators = await callNative ("getModulators");
    assert.equal (modulators.length, 1, "exactly one modulator");
    const [held] = modulators;
    assert.equal (held.id, lfo.id);
    assert.equal (held.type, 0);
    assert.equal (held.rate, 2.5);
    assert.equal (held.waveform, 1);
    assert.equal (held.rateMode, 0);
    assert.equal (held.enabled, true);
    assert.equal (held.targets.length, 1);
    assert.equal (held.targets[0].targetId, "morph");
    assert.ok (near (held.targets[0].depth, -0.3), `depth -0.3 (${held.targets[0].depth})`);
    assert.equal (await callNative ("hasModulatorsFor", "morph"), true);
    assert.equal (await page.inputValue (`${lfo.prefix}-rate`), "2.50 Hz");
    assert.equal (await page.inputValue (`${lfo.prefix}-target-0`), "-30 %");
    assert.equal (await page.locator (`${lfo.prefix}-new-target option`).count (), 3, "morph is no longer offered");

    // Text that is no number leaves the rate alone; a value beyond the range is limited to it.
    await typeInto (`${lfo.prefix}-rate`, "fast");
    assert.equal (await page.getAttribute (`${lfo.prefix}-rate`, "class"), "mod-number invalid");
    await typeInto (`${lfo.prefix}-rate`, "500");
    await waitUntil (async () => (await callNative ("getModulators"))[0].rate === 20, "the rate limited to 20 Hz");

    // The live value moves while the loop plays, and is polled at most about 30 times a second.
    const values = new Set ();
    await waitUntil (async () => {
        values.add (await page.getAttribute (`${lfo.card} .mod-meter`, "data-value"));
        values.delete (null);
        return values.size >= 4;
    }, "the LFO's value to move");

    const pollsAt = async () => Number (await page.getAttribute ("#modulation", "data-polls"));
    const start = await pollsAt (), startTime = Date.now ();
    await waitUntil (async () => await pollsAt () >= start + 30, "30 polls of the live values");
    const rate = (await pollsAt () - start) / ((Date.now () - startTime) / 1000);
    t.diagnostic (`live values polled ${rate.toFixed (1)} times a second with the sidebar open`);
    assert.ok (rate > 5 && rate <= 31, `polled ${rate.toFixed (1)} times a second`);

    // Closed, the sidebar polls nothing: over a dozen ticks of the plug-in's 30 Hz feed at most
    // the poll already under way ends.
    await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: "hidden" });
    const closed = await pollsAt ();
    await feedTicks (page, 12);
    assert.ok (await pollsAt () <= closed + 1, "no polling while the sidebar is closed");
    await openSidebar ();
    await screenshot ("lfo");
});

test ("drawing over the steps stores the step values", { timeout }, async () => {
    await openPage ();
    await removeAllModulators ();
    await openSidebar ();
    const steps = await addWithButton ("steps");
    await typeInto (`${steps.prefix}-count`, "8");
    await page.waitForFunction ((selector) => document.querySelector (selector).dataset.values.split (" ").length === 8,
                                `${steps.prefix}-steps`);

    // A stroke from the first step at 80 % to the fourth at 20 %.
    const box = await page.locator (`${steps.prefix}-steps`).boundingBox ();
    const x = (step) => box.x + (step + 0.5) * box.width / 8;
    const y = (value) => box.y + (1 - value) * box.height;
    await page.mouse.move (x (0), y (0.8));
    await page.mouse.down ();
    for (let step = 1; step <= 3; ++step)
        await page.mouse.move (x (step), y (0.8 - step * 0.2));
    await page.mouse.up ();

    const expected = [0.8, 0.6, 0.4, 0.2];
    await waitUntil (async () => near (await callNative ("getStepSequencerStepValue", steps.id, 3), 0.2, 0.03),
                     "the fourth step to reach the engine");
    for (const [step, value] of expected.entries ()) {
        const stored = await callNative ("getStepSequencerStepValue", steps.id, step);
        assert.ok (near (stored, value, 0.03), `step ${step + 1} holds ${stored}, drawn at ${value}`);
    }
    assert.equal (await callNative ("getStepSequencerStepValue", steps.id, 4), 0.5, "the fifth step is untouched");

    // The keyboard: the fourth step is chosen; End raises it to 1.
    await page.keyboard.press ("End");
    await waitUntil (async () => await callNative ("getStepSequencerStepValue", steps.id, 3) === 1, "step 4 at 1");
    const [held] = await callNative ("getModulators");
    assert.equal (held.stepCount, 8);
    assert.equal (held.stepValues.length, 8);

    // The step that plays is marked.
    await page.waitForFunction ((selector) => Number (document.querySelector (selector).dataset.currentStep) >= 0,
                                `${steps.prefix}-steps`);
    await screenshot ("steps");
});

test ("envelope points are added, moved and removed on the canvas", { timeout }, async () => {
    await openPage ();
    await removeAllModulators ();
    await openSidebar ();
    const mseg = await addWithButton ("mseg");
    const canvas = `${mseg.prefix}-envelope`;
    const pointsHeld = async () => (await callNative ("getModulators"))[0].points;

    const box = await page.locator (canvas).boundingBox ();
    const inset = 6;
    const at = (time, value) => ({ x: box.x + inset + time * (box.width - 2 * inset),
                                   y: box.y + inset + (1 - value) * (box.height - 2 * inset) });

    let point = at (0.5, 0.8);
    await page.mouse.dblclick (point.x, point.y);
    await waitUntil (async () => (await pointsHeld ()).length === 3, "a third point");
    let middle = (await pointsHeld ())[1];
    assert.ok (near (middle.time, 0.5, 0.02) && near (middle.value, 0.8, 0.02), `the point at (0.5, 0.8): ${JSON.stringify (middle)}`);

    // Dragged to (0.25, 0.2).
    const target = at (0.25, 0.2);
    await page.mouse.move (point.x, point.y);
    await page.mouse.down ();
    for (let step = 1; step <= 5; ++step)
        await page.mouse.move (point.x + (target.x - point.x) * step / 5, point.y + (target.y - point.y) * step / 5);
    await page.mouse.up ();
    await waitUntil (async () => near ((await pointsHeld ())[1].time, 0.25, 0.02), "the point moved");
    middle = (await pointsHeld ())[1];
    assert.ok (near (middle.value, 0.2, 0.02), `the point's value 0.2: ${JSON.stringify (middle)}`);

    // Its segment's curve.
    await page.selectOption (`${mseg.prefix}-curve`, { label: "Ease out" });
    await waitUntil (async () => (await pointsHeld ())[1].curveType === 2, "the segment eased out");

    // Right-click removes it; the end points stay.
    point = at (0.25, 0.2);
    await page.mouse.click (point.x, point.y, { button: "right" });
    await waitUntil (async () => (await pointsHeld ()).length === 2, "back to two points");
    const start = at (0, 0);
    await page.mouse.click (start.x, start.y, { button: "right" });

    // With the keyboard: Insert adds a point after the chosen one, Delete removes it. The page
    // sends its edits in order, so three points after the Insert also show that the right-click
    // on the end point removed nothing.
    await page.focus (canvas);
    await page.keyboard.press ("Insert");
    await waitUntil (async () => (await pointsHeld ()).length === 3, "a point added by key, and no end point removed");
    await page.keyboard.press ("ArrowUp");
    await waitUntil (async () => near ((await pointsHeld ())[1].value, 0.55, 0.011), "the point raised by key");
    await page.keyboard.press ("Delete");
    await waitUntil (async () => (await pointsHeld ()).length === 2, "the point removed by key");

    await typeInto (`${mseg.prefix}-duration`, "250 ms");
    await page.selectOption (`${mseg.prefix}-loop`, { label: "Ping-pong" });
    await waitUntil (async () => {
        const [held] = await callNative ("getModulators");
        return held.durationMs === 250 && held.loopMode === 2;
    }, "the playback settings in the engine");
    await screenshot ("mseg");
});

test ("removing a modulator and adding a target of each kind", { timeout }, async () => {
    await openPage ();
    await removeAllModulators ();
    await openSidebar ();
    const lfo = await addWithButton ("lfo");
    const env = await addWithButton ("env");

    await page.selectOption (`${env.prefix}-new-target`, "drive");
    await page.click (`${env.prefix}-add-target`);
    await page.click (`${env.prefix}-filter`);
    await typeInto (`${env.prefix}-attack`, "25");
    await waitUntil (async () => {
        const follower = (await callNative ("getModulators")).find ((entry) => entry.type === 1);
        return follower.targets.length === 1 && follower.filterEnabled && follower.attackMs === 25;
    }, "the follower's settings in the engine");
    const follower = (await callNative ("getModulators")).find ((entry) => entry.type === 1);
    assert.deepEqual (follower.targets, [{ targetId: "drive", depth: 0.5 }]);

    await page.click (`${lfo.card} .mod-card-head .mod-remove`);
    await page.waitForSelector (lfo.card, { state: "detached" });
    assert.deepEqual ((await callNative ("getModulators")).map ((entry) => entry.id), [env.id]);

    await page.click (`${env.card} .mod-target .mod-remove`);
    await waitUntil (async () => (await callNative ("getModulators"))[0].targets.length === 0, "the target removed");
    await screenshot ("follower");
});

test ("the sidebar stays as it was left across a reload", { timeout }, async () => {
    await openPage ();
    await openSidebar ();
    await page.click ("#modulationToggle");
    await waitUntil (async () => await callNative ("getModulationSidebarCollapsed") === true, "the plug-in to keep it collapsed");
    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    assert.equal (await page.locator ("#modulation").isVisible (), false);
    assert.equal (await page.getAttribute ("#modulationToggle", "aria-expanded"), "false");

    await page.click ("#modulationToggle");
    await page.reload ();
    await page.waitForFunction (() => document.body.dataset.ready === "true");
    assert.equal (await page.locator ("#modulation").isVisible (), true);
});

//==============================================================================
/** Makes the page's bridge answer "getModulators" with window.oddModulators (when set; "refuse"
    rejects the call as the bridge does for a refused message) and lets the test raise feed
    events: the plug-in itself never answers these shapes. */
function interceptModulatorList () {
    let juce;
    Object.defineProperty (window, "__JUCE__", {
        configurable: true,
        get: () => juce,
        set: (value) => {
            juce = value;
            const backend = value.backend;
            const names = new Map ();
            const listeners = new Map ();
            const emit = backend.emitEvent.bind (backend);
            const listen = backend.addEventListener.bind (backend);
            backend.emitEvent = (eventId, payload) => {
                if (eventId === "__juce__invoke")
                    names.set (payload.resultId, payload.name);
                emit (eventId, payload);
            };
            backend.addEventListener = (eventId, callback) => {
                listeners.set (eventId, [...(listeners.get (eventId) ?? []), callback]);
                return listen (eventId, eventId !== "__juce__complete" ? callback : (completion) => {
                    const odd = names.get (completion.promiseId) === "getModulators" && "oddModulators" in window;
                    if (odd && window.oddModulators === "refuse")
                        callback ({ promiseId: completion.promiseId, error: "refused" });
                    else
                        callback (odd ? { ...completion, result: window.oddModulators } : completion);
                });
            };
            window.raiseFeedEvent = (eventId, payload) => (listeners.get (eventId) ?? []).forEach ((callback) => callback (payload));
        },
    });
}

test ("odd answers from the plug-in show as nothing or as an unknown modulator", { timeout }, async () => {
    await page.addInitScript (interceptModulatorList);
    await openPage ();
    await openSidebar ();

    const many = Array.from ({ length: 100000 }, (_, id) => ({ id, type: 0 }));
    const cases = [
        { name: "not a list", answer: "[]", cards: 0 },
        { name: "nothing", answer: null, cards: 0 },
        { name: "an empty list", answer: [], cards: 0 },
        { name: "an unknown kind", answer: [{ id: 4, type: 9 }], cards: 1, unknown: 1 },
        { name: "a refused call", answer: "refuse", cards: 0 },
        { name: "ids that are no ids", answer: [{ id: "1", type: 0 }, { id: 1.5, type: 0 }, { type: 0 }, 7, null], cards: 0 },
        { name: "repeated ids", answer: [{ id: 2, type: 0 }, { id: 2, type: 0 }, { id: 2, type: 2 }], cards: 2 },
        { name: "values of the wrong kind", cards: 3,
          answer: [{ id: 3, type: 0, rate: "fast", targets: "morph", waveform: 12 },
                   { id: 5, type: 2, stepCount: 1e9, stepValues: [1e9, -5, "x", null] },
                   { id: 6, type: 3, points: [{ time: 9, value: -3 }, "point", { time: Infinity }] }] },
        { name: "a very long list", answer: many, cards: 256 },
    ];

    for (const entry of cases) {
        await page.evaluate ((answer) => {
            window.oddModulators = answer;
            window.raiseFeedEvent ("modulatorsChanged", true);
        }, entry.answer);
        await page.waitForFunction (
            (cards) => document.querySelectorAll ("#modulation .mod-card").length === cards
                       && document.querySelector ("#modulation").dataset.modulators === String (cards), entry.cards);
        assert.equal (await page.locator ("#modulation .mod-card.unknown").count (), entry.unknown ?? 0, entry.name);
        assert.equal (await page.locator (".mod-empty").isVisible (), entry.cards === 0, entry.name);
        if (entry.name === "values of the wrong kind") {
            assert.equal (await page.inputValue ("#mod-lfo-3-rate"), "1.00 Hz", "a rate that is no number shows the default");
            assert.equal (await page.inputValue ("#mod-steps-5-count"), "32", "a step count limited to 32");
            const values = await page.getAttribute ("#mod-steps-5-steps", "data-values");
            assert.equal (values.split (" ").slice (0, 4).join (" "), "1.000 0.000 0.500 0.500");
            await screenshot ("odd-answers");
        }
    }

    // The page keeps working once the plug-in answers normally again.
    await page.evaluate (() => { delete window.oddModulators; window.raiseFeedEvent ("modulatorsChanged", true); });
    await page.waitForFunction (() => document.querySelectorAll ("#modulation .mod-card.unknown").length === 0);
});

test ("the Free edition offers every modulator but no drive target", { timeout }, async () => {
    const free = await startUi (tempDir, "--edition", "free");
    hosts.push (free.process);
    await openPage (free.root);
    await openSidebar ();
    const lfo = await addWithButton ("lfo");
    const offered = await page.$$eval (`${lfo.prefix}-new-target option`, (options) => options.map ((option) => option.value));
    assert.deepEqual (offered, ["morph", "gain", "q"]);
    for (const kind of ["env", "steps", "mseg"])
        await addWithButton (kind);
    assert.equal (await page.locator ("#modulation .mod-card").count (), 4);
    await page.goto ("about:blank");
    free.process.kill ();
});

//==============================================================================
test ("with the sidebar open, and a preset being edited, nothing overlaps or leaves the window from 500 x 300 to 2560 x 1440", { timeout }, async () => {
    await openPage ();
    // With a preset being edited as well, so that the edit bar and its fields are on the page too.
    await callNative ("enterEditMode", "Tilt EQ");
    await removeAllModulators ();
    await page.waitForSelector ("#editBar", { state: "visible" });
    await openSidebar ();
    for (const kind of ["lfo", "env", "steps", "mseg"])
        await addWithButton (kind);
    await page.selectOption ("#modulation .mod-card .mod-target-add select", "morph");
    await page.click ("#modulation .mod-card .mod-add-target");
    await page.waitForSelector ("#modulation .mod-target");

    for (const [width, height] of [[500, 300], [500, 272], [2560, 1440], [1100, 600], [1100, 420], [1099, 600], [760, 420]]) {
        await resizeAndSettle (page, width, height);

        const layout = await page.evaluate (() => {
            const sidebar = document.querySelector ("#modulation");
            const panel = sidebar.getBoundingClientRect ();
            return {
                panel: { name: "the sidebar", left: panel.left, top: panel.top, right: panel.right, bottom: panel.bottom,
                         scrollWidth: sidebar.scrollWidth, clientWidth: sidebar.clientWidth,
                         overlay: getComputedStyle (sidebar).position === "fixed" },
                topbarBottom: document.querySelector ("#topbar").getBoundingClientRect ().bottom,
                scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
            };
        });
        const { panel } = layout;
        const pageBoxes = await visibleLeafBoxes (page, editingPieces);
        // The sidebar scrolls: what lies in its view counts, clipped to it as it shows.
        const sidebarBoxes = (await visibleLeafBoxes (page, sidebarPieces))
            .filter ((box) => box.bottom > panel.top + 0.5 && box.top < panel.bottom - 0.5)
            .map ((box) => ({ ...box, top: Math.max (box.top, panel.top), bottom: Math.min (box.bottom, panel.bottom) }));

        const where = `at ${width} x ${height}`;
        assert.ok (sidebarBoxes.length >= 10, `${where}: the sidebar shows its pieces (${sidebarBoxes.length})`);
        assert.ok (layout.scroll.width <= width && layout.scroll.height <= height, `${where}: the page does not scroll`);
        assert.ok (panel.scrollWidth <= panel.clientWidth, `${where}: the sidebar does not scroll sideways`);
        assert.ok (panel.top >= layout.topbarBottom - 0.5, `${where}: the sidebar leaves the top bar free`);

        // An overlay covers the display on purpose; beside the display, nothing may touch.
        const groups = panel.overlay ? [pageBoxes, sidebarBoxes] : [[...pageBoxes, ...sidebarBoxes]];
        for (const boxes of groups)
            assertBoxesFit (boxes, width, height, where);
        assertBoxesFit ([panel], width, height, where);
        // Beside the display from 760 px wide, except in windows too low for both (then from 1100 px).
        assert.equal (panel.overlay, width < 760 || (width < 1100 && height <= 420), `${where}: the sidebar's place`);
        await screenshot (`layout-${width}x${height}`);
    }
    assert.equal (await callNative ("exitEditMode"), true);
});

test ("an add beyond what a project keeps is refused on the page, and the count stays", { timeout }, async () => {
    await openPage ();
    await removeAllModulators ();
    const limit = 256;
    const ids = [];
    for (let i = 0; i < limit; ++i)
        ids.push (await callNative ("addModulator"));
    assert.ok (ids.every (Number.isInteger), "every add up to the limit answers an id");
    await openSidebar ();
    await page.waitForFunction ((count) => document.querySelectorAll ('.mod-card[data-kind="lfo"]').length === count, limit);
    assert.equal (await page.locator ("#mod-message").isVisible (), false);

    await page.click ("#mod-add-lfo");
    await page.waitForSelector ("#mod-message", { state: "visible" });
    assert.match (await page.textContent ("#mod-message"), /No more LFOs can be added: a project keeps at most 256/);
    assert.equal ((await callNative ("getModulators")).length, limit, "nothing was added");
    assert.equal (await page.locator ('.mod-card[data-kind="lfo"]').count (), limit);
    await screenshot ("modulation-limit");

    // Once there is room again, an add works and the message goes.
    await callNative ("removeModulator", ids[0]);
    await page.click ("#mod-add-lfo");
    await page.waitForSelector ("#mod-message", { state: "hidden" });
    assert.equal ((await callNative ("getModulators")).length, limit);
    await removeAllModulators ();
});
