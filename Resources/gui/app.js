// oVlo's page: the preset list, the morph and bypass controls, the spectrum with the EQ curve,
// and the plug-in's log. Everything goes through the page library of the plug-in's bridge.
import { getNativeFunction, getSliderState, getToggleState,
         ControlParameterIndexUpdater } from "./juce-bridge.js";

const backend = window.__JUCE__.backend;
const byId = (id) => document.getElementById (id);

//==============================================================================
// Script errors go to the plug-in, which logs them.
const reportJsError = getNativeFunction ("reportJsError");

function reportError (error, fields) {
    reportJsError ({ message: String (fields.message ?? error), source: fields.source ?? "",
                     line: fields.line ?? 0, column: fields.column ?? 0,
                     stack: error?.stack ?? "", userAgent: navigator.userAgent });
}

window.addEventListener ("error", (event) => reportError (event.error, {
    message: event.message, source: event.filename, line: event.lineno, column: event.colno }));
window.addEventListener ("unhandledrejection", (event) => reportError (event.reason, {
    message: event.reason?.message ?? event.reason }));

//==============================================================================
const functions = window.__JUCE__.initialisationData.__juce__functions;
byId ("edition").textContent = functions.includes ("createNewPreset") ? "Pro" : "Free";

//==============================================================================
// Presets
const presetList = byId ("presetList");
const loadPreset = getNativeFunction ("loadPreset");

function showCurrentPreset (name) {
    byId ("presetName").textContent = name === "" ? "(no preset)" : name;

    for (const item of presetList.children)
        item.classList.toggle ("current", item.dataset.name === name);
}

async function showPresetList () {
    const presets = await getNativeFunction ("getPresetNames") ();
    presetList.replaceChildren (...presets.map ((preset) => {
        const item = document.createElement ("li");
        item.textContent = preset.name;
        item.title = preset.categoryPath.join (" / ");
        item.dataset.name = preset.name;
        item.addEventListener ("click", () => loadPreset (preset.name));
        return item;
    }));
    showCurrentPreset (await getNativeFunction ("getCurrentPresetName") ());
}

backend.addEventListener ("presetChanged", (event) => showCurrentPreset (event.name));

//==============================================================================
// Controls, with the host parameter under the mouse reported for the host's menus.
function markParameterIndex (element, state) {
    const update = () => element.setAttribute ("data-parameter-index", state.properties.parameterIndex);
    state.propertiesChangedEvent.addListener (update);
    update ();
}

const morphInput = byId ("morph");
const morphState = getSliderState ("morphSlider");
markParameterIndex (byId ("morphControl"), morphState);

const showMorph = () => {
    morphInput.value = morphState.getNormalisedValue ();
    byId ("morphValue").textContent = morphState.getScaledValue ().toFixed (1);
};
morphState.valueChangedEvent.addListener (showMorph);
morphState.propertiesChangedEvent.addListener (showMorph);
morphInput.addEventListener ("pointerdown", () => morphState.sliderDragStarted ());
morphInput.addEventListener ("pointerup", () => morphState.sliderDragEnded ());
morphInput.addEventListener ("input", () => {
    morphState.setNormalisedValue (Number (morphInput.value));
    showMorph ();
});

const bypassInput = byId ("bypass");
const bypassState = getToggleState ("bypassToggle");
markParameterIndex (byId ("bypassControl"), bypassState);
bypassState.valueChangedEvent.addListener (() => { bypassInput.checked = bypassState.getValue (); });
bypassInput.addEventListener ("change", () => bypassState.setValue (bypassInput.checked));

const parameterIndexUpdater = new ControlParameterIndexUpdater ("data-parameter-index");
document.addEventListener ("mousemove", (event) => parameterIndexUpdater.handleMouseMove (event));

//==============================================================================
// Spectrum and EQ curve
const canvas = byId ("display");
let spectrum = null;
let points = [];
let drawPending = false;

/** Gain in dB of a peaking filter at frequency f (analogue prototype). */
function peakingGain (point, f) {
    const a = Math.pow (10, point.gain / 40);
    const w = f / point.freq;
    const q = Math.max (0.1, point.q);
    const re = 1 - w * w;
    const numerator = re * re + Math.pow (w * a / q, 2);
    const denominator = re * re + Math.pow (w / (a * q), 2);
    return 10 * Math.log10 (numerator / denominator);
}

function draw () {
    drawPending = false;
    const scale = window.devicePixelRatio || 1;
    const width = Math.max (1, Math.round (canvas.clientWidth * scale));
    const height = Math.max (1, Math.round (canvas.clientHeight * scale));

    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }

    const g = canvas.getContext ("2d");
    g.clearRect (0, 0, width, height);
    const xOfFrequency = (f) => Math.log (f / 20) / Math.log (1000) * width;

    g.strokeStyle = "#262a3a";
    for (const f of [50, 100, 200, 500, 1000, 2000, 5000, 10000]) {
        g.beginPath ();
        g.moveTo (xOfFrequency (f), 0);
        g.lineTo (xOfFrequency (f), height);
        g.stroke ();
    }

    if (spectrum !== null) {
        const yOfLevel = (db) => height * Math.min (1, Math.max (0, -db / 90));
        const trace = (values, style, fill) => {
            g.beginPath ();
            values.forEach ((db, i) => {
                const x = i / (values.length - 1) * width;
                i === 0 ? g.moveTo (x, yOfLevel (db)) : g.lineTo (x, yOfLevel (db));
            });
            if (fill) {
                g.lineTo (width, height);
                g.lineTo (0, height);
                g.fillStyle = style;
                g.fill ();
            } else {
                g.strokeStyle = style;
                g.stroke ();
            }
        };
        trace (spectrum.input, "rgba(138, 144, 166, 0.25)", true);
        trace (spectrum.output, "#8a90a6", false);
    }

    if (points.length > 0) {
        const yOfGain = (db) => height / 2 - db / 24 * (height / 2);
        g.strokeStyle = "#6fc3ff";
        g.lineWidth = 2 * scale;
        g.beginPath ();
        for (let x = 0; x <= width; x += 2) {
            const f = 20 * Math.pow (1000, x / width);
            const db = points.reduce ((sum, point) => sum + peakingGain (point, f), 0);
            x === 0 ? g.moveTo (x, yOfGain (db)) : g.lineTo (x, yOfGain (db));
        }
        g.stroke ();
        g.lineWidth = 1;
    }
}

function requestDraw () {
    if (! drawPending) {
        drawPending = true;
        requestAnimationFrame (draw);
    }
}

backend.addEventListener ("spectrumData", (data) => { spectrum = data; requestDraw (); });
backend.addEventListener ("interpolatedState", (state) => { points = state; requestDraw (); });
window.addEventListener ("resize", requestDraw);

//==============================================================================
// Lamps and log
backend.addEventListener ("limiterActive", (active) => byId ("limiter").classList.toggle ("on", active));
backend.addEventListener ("bypassActive", (active) => document.body.classList.toggle ("bypassed", active));

const log = byId ("log");
backend.addEventListener ("backendLog", (line) => {
    const item = document.createElement ("li");
    item.textContent = line;
    log.append (item);

    while (log.children.length > 200)
        log.firstElementChild.remove ();

    log.scrollTop = log.scrollHeight;
});

showPresetList ().then (() => { document.body.dataset.ready = "true"; });
requestDraw ();
