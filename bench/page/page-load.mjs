// What the editor page costs in the browser: the archive's size, the first paint and the first
// frame with the curve, and the renderer main thread's load, its longest task and the display's
// redraws a second over five seconds of the 30 Hz feed with audio playing: the page alone, then
// with the modulation sidebar open and four modulators' live values, then with those modulators
// moving Morph, Intensity, Sharpness and Drive (the curve follows the sound, and the controls
// show their marks), then the same with the sidebar closed. Headless Chromium (Debian's) against
// `ovlo-ui --audio` playing the demo loop; nothing is asserted, the figures go to the README.
//
//   node bench/page/page-load.mjs <build dir>
//
// The build must hold ovlo-ui, ovlo-demo-loop and the page archive (targets ovlo-ui,
// ovlo-demo-loop, ovlo-gui-archive) and tests/browser its tools (target ovlo-browser-test-tools).
import { spawnSync } from "node:child_process";
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium, startUi, waitUntil } from "../../tests/browser/support.mjs";

const here = path.dirname (fileURLToPath (import.meta.url));
const buildDir = path.resolve (process.argv[2] ?? "build");
const traceSeconds = 5;

/** The renderer main thread's load during `seconds`, from a performance trace: the processor
    time of its top-level tasks (thread time) and their wall-clock busy time, which also counts
    the time the busy thread waited for a processor, in percent. */
async function mainThreadLoad (context, page, seconds) {
    const cdp = await context.newCDPSession (page);
    const traceEvents = [];
    cdp.on ("Tracing.dataCollected", (event) => traceEvents.push (...event.value));
    const complete = new Promise ((resolve) => cdp.once ("Tracing.tracingComplete", resolve));
    await cdp.send ("Tracing.start", { categories: "toplevel,devtools.timeline", transferMode: "ReportEvents" });
    const framesDrawn = () => page.getAttribute ("#spectrum", "data-frames").then (Number);
    const framesAtStart = await framesDrawn ();
    const start = Date.now ();
    await new Promise ((resolve) => setTimeout (resolve, seconds * 1000));
    const frames = await framesDrawn () - framesAtStart;
    await cdp.send ("Tracing.end");
    await complete;
    const elapsed = (Date.now () - start) / 1000;
    await cdp.detach ();

    const mainThreads = traceEvents.filter ((event) => event.ph === "M" && event.name === "thread_name"
                                                       && event.args?.name === "CrRendererMain");
    const isMain = (event) => mainThreads.some ((thread) => thread.pid === event.pid && thread.tid === event.tid);
    const tasks = traceEvents.filter ((event) => event.ph === "X" && isMain (event)
                                                 && (event.name === "ThreadControllerImpl::RunTask" || event.name === "RunTask"))
                             .sort ((a, b) => a.ts - b.ts);

    // Top-level tasks do not nest; each stretch of busy time counts once.
    let busy = 0, end = 0, threadTime = 0, longest = 0;
    for (const task of tasks) {
        longest = Math.max (longest, task.dur ?? 0);
        const taskEnd = task.ts + (task.dur ?? 0);
        if (task.ts >= end)
            threadTime += task.tdur ?? 0;
        busy += Math.max (0, taskEnd - Math.max (task.ts, end));
        end = Math.max (end, taskEnd);
    }

    if (tasks.length < 100)
        throw new Error (`the trace holds only ${tasks.length} of the renderer's tasks`);

    return { threadLoad: threadTime / 1e6 / elapsed * 100, wallLoad: busy / 1e6 / elapsed * 100, seconds: elapsed,
             longestMs: longest / 1000, redraws: frames / elapsed, loadAverage: os.loadavg ()[0] };
}

const describeLoad = (load) => `${load.threadLoad.toFixed (1)} % (wall-clock busy ${load.wallLoad.toFixed (1)} %) over `
                               + `${load.seconds.toFixed (1)} s, longest task ${load.longestMs.toFixed (0)} ms, `
                               + `${load.redraws.toFixed (1)} redraws a second (load average ${load.loadAverage.toFixed (1)})`;

async function toggleSidebar (page, open) {
    if ((await page.getAttribute ("#modulationToggle", "aria-expanded") === "true") !== open)
        await page.click ("#modulationToggle");
    await page.waitForSelector ("#modulation", { state: open ? "visible" : "hidden" });
}

async function addModulator (page, kind) {
    const cards = `.mod-card[data-kind="${kind}"]`;
    const before = await page.locator (cards).count ();
    await page.click (`#mod-add-${kind}`);
    await waitUntil (async () => await page.locator (cards).count () > before, `a new ${kind} card`);
}

/** Routes the last modulator of `kind` to `target`: the sound, the curve and the control's marks
    move with it from then on. */
async function addTarget (page, kind, target) {
    const card = page.locator (`.mod-card[data-kind="${kind}"]`).last ();
    await card.locator (".mod-target-add select").selectOption (target);
    await card.locator (".mod-add-target").click ();
}

async function measure (context, ui, archive) {
    const loadAtStart = os.loadavg ()[0];
    const page = await context.newPage ();
    await page.setViewportSize ({ width: 1280, height: 800 });
    await page.goto (ui.root);
    await page.waitForFunction (() => document.body.dataset.ready === "true"
                                      && Number (document.querySelector ("#display").dataset.points) > 0);
    const framesAtOpen = Number (await page.getAttribute ("#spectrum", "data-frames"));
    await waitUntil (async () => Number (await page.getAttribute ("#spectrum", "data-frames")) > framesAtOpen + 3,
                     "the spectra to move");

    const paint = await page.evaluate (() => ({
        firstContentfulPaint: performance.getEntriesByName ("first-contentful-paint")[0]?.startTime,
        curveDrawn: performance.getEntriesByName ("ovlo-curve-drawn")[0]?.startTime,
    }));
    const feedAlone = await mainThreadLoad (context, page, traceSeconds);

    await toggleSidebar (page, true);
    const routes = [["lfo", "morph"], ["env", "gain"], ["steps", "q"], ["mseg", "drive"]];
    for (const [kind] of routes)
        await addModulator (page, kind);
    const sidebarOpen = await mainThreadLoad (context, page, traceSeconds);
    for (const [kind, target] of routes)
        await addTarget (page, kind, target);
    await waitUntil (async () => await page.locator ('[data-modulated="true"]').count () === routes.length,
                     "every target's control marked");
    const routedOpen = await mainThreadLoad (context, page, traceSeconds);
    await toggleSidebar (page, false);
    const sidebarClosed = await mainThreadLoad (context, page, traceSeconds);

    return [
        `load average at the start: ${loadAtStart.toFixed (1)} on ${os.cpus ().length} cores`,
        `archive ${path.basename (archive)}: ${(await stat (archive)).size} bytes`,
        `first contentful paint: ${paint.firstContentfulPaint?.toFixed (0)} ms after navigation`,
        `first frame with the curve: ${paint.curveDrawn?.toFixed (0)} ms after navigation`,
        `main-thread load, feed and audio: ${describeLoad (feedAlone)}`,
        `main-thread load, sidebar open with four modulators' live values: ${describeLoad (sidebarOpen)}`,
        `main-thread load, the same modulating Morph, Intensity, Sharpness and Drive: ${describeLoad (routedOpen)}`,
        `main-thread load, the same with the sidebar closed: ${describeLoad (sidebarClosed)}`,
        `load average at the end: ${os.loadavg ()[0].toFixed (1)} on ${os.cpus ().length} cores`,
    ];
}

async function main () {
    process.env.OVLO_UI ??= path.join (buildDir, "ovlo-ui");
    const version = (await readFile (path.join (here, "../../VERSION"), "utf8")).trim ();
    const archive = path.join (buildDir, `ovlo-gui-${version}.zip`);
    const home = await mkdtemp (path.join (os.tmpdir (), "ovlo-page-bench-"));
    let ui, context;

    try {
        const loop = path.join (home, "loop.wav");
        if (spawnSync (path.join (buildDir, "ovlo-demo-loop"), [loop], { stdio: "inherit" }).status !== 0)
            throw new Error ("ovlo-demo-loop failed");

        ui = await startUi (home, "--audio", loop);
        context = await launchChromium (path.join (home, "profile"));
        console.log ((await measure (context, ui, archive)).join ("\n"));
    } finally {
        await context?.close ();
        ui?.process.kill ();
        await rm (home, { recursive: true, force: true });
    }
}

await main ();
