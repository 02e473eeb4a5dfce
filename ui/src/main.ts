// oVlo's editor page: the EQ display, the controls of every host parameter, the preset
// browser, and the host integration. Panels talk to the plug-in only through ./bridge.
import "./styles/main.css";
import { getEdition, getCompanyWebsite, getManualUrl, getPluginVersion, native, onFeedEvent, parsePresetDocument,
         toggle } from "./bridge/plugin";
import { ChoiceControl, SliderControl, ToggleControl } from "./controls/controls";
import { MorphControl } from "./controls/MorphControl";
import { ModulationMarks } from "./controls/ModulationMarks";
import { parameterChoices, parameterDefault, slider, sliderParameters } from "./controls/parameters";
import { EqDisplay } from "./display/EqDisplay";
import { listenForHistoryKeys } from "./history/historyKeys";
import { LevelMeter } from "./meters/LevelMeters";
import { BandHandles } from "./display/BandHandles";
import { ViewBar } from "./view/ViewBar";
import { offerPageInBrowser, openLinksInBrowser, reportParameterUnderMouse, reportScriptErrors,
         showBackendLog, tellHelperWhetherAnElementHasFocus } from "./host/integration";
import { ModulationPanel } from "./modulation/ModulationPanel";
import { PresetBrowser } from "./presets/PresetBrowser";
import { pointSettingsOf } from "./editing/editing";
import { PresetEditor } from "./editing/PresetEditor";
import { CompareBar, SoloButton } from "./compare/compare";

reportScriptErrors();

const byId = <T extends HTMLElement = HTMLElement> (id: string) => document.getElementById (id) as T;
const edition = getEdition();
const isPro = edition === "Pro";
document.body.classList.add (edition.toLowerCase());
byId ("edition").textContent = edition;

const website = byId<HTMLAnchorElement> ("website");
website.textContent = `v${getPluginVersion()}`;
if (getCompanyWebsite() !== "") {
    website.href = getCompanyWebsite();
    website.title = getCompanyWebsite();
}

const help = byId<HTMLAnchorElement> ("help");
if (getManualUrl() !== "") {
    help.href = getManualUrl();
    help.hidden = false;
}

//==============================================================================
// Display
const display = new EqDisplay (byId<HTMLCanvasElement> ("display"), byId<HTMLCanvasElement> ("spectrum"),
                               byId ("readout"), { showDrive: isPro });

onFeedEvent ("interpolatedState", (points) => display.setPoints (Array.isArray (points) ? points : []));
onFeedEvent ("spectrumData", (spectrum) => {
    if (Array.isArray (spectrum?.input) && Array.isArray (spectrum?.output))
        display.setSpectrum (spectrum);
});
onFeedEvent ("spectrumDetail", (spectrum) => display.setSpectrumDetail (spectrum));
const viewBar = new ViewBar (byId ("viewBar"), display);
new BandHandles (byId ("displayBox"), display, { showDrive: isPro }); // follows each redraw of the curve

//==============================================================================
// Controls
const controls = byId ("controls");
const sliderControl = (parameter: keyof typeof sliderParameters, className = "", headElement?: HTMLElement) => {
    const info = sliderParameters[parameter];
    return new SliderControl ({ id: parameter, label: info.label, state: slider (parameter), format: info.format,
                                defaultValue: parameterDefault (parameter), className, headElement });
};
const choiceControl = (id: "oversamplingFactor" | "highpassSlope" | "lowpassSlope" | "scaleKey" | "scaleType",
                       label: string) =>
    new ChoiceControl ({ id, label, state: slider (id), choices: parameterChoices (id),
                         defaultIndex: parameterDefault (id) });

const morph = new MorphControl ({ id: "morph", label: "Morph", state: slider ("morph"),
                                  format: sliderParameters.morph.format, defaultValue: parameterDefault ("morph") });
byId ("morphSlot").append (morph.root);

const bypass = new ToggleControl ("bypass", "Bypass", toggle ("bypass"), "bypass");
byId ("bypassSlot").append (bypass.root);

const group = (name: string, ...children: HTMLElement[]) => {
    const section = document.createElement ("section");
    section.className = "group";
    section.setAttribute ("aria-label", name);
    section.append (...children);
    controls.append (section);
    return section;
};

group ("EQ", sliderControl ("gainScale").root, sliderControl ("qScale").root,
       ...(isPro ? [sliderControl ("driveScale").root] : []));
group ("Levels", sliderControl ("inputGain").root, sliderControl ("outputGain").root, sliderControl ("mix").root,
       new ToggleControl ("delta", "Delta", toggle ("delta")).root);
// Each output filter's on/off button names its frequency control.
const filterEnable = (id: "highpassEnabled" | "lowpassEnabled", text: string, title: string) => {
    const button = new ToggleControl (id, text, toggle (id), "filter-enable").root;
    button.title = title;
    return button;
};
group ("High-pass", sliderControl ("highpassFreq", "filter", filterEnable ("highpassEnabled", "HP", "High-pass on/off")).root,
       choiceControl ("highpassSlope", "HP slope").root);
group ("Low-pass", sliderControl ("lowpassFreq", "filter", filterEnable ("lowpassEnabled", "LP", "Low-pass on/off")).root,
       choiceControl ("lowpassSlope", "LP slope").root);

const scaleKey = choiceControl ("scaleKey", "Key");
const scaleType = choiceControl ("scaleType", "Scale");
group ("Scale and quality", scaleKey.root, scaleType.root,
       ...(isPro ? [choiceControl ("oversamplingFactor", "Oversampling").root] : []));

// The output filters' curves and the scale readout follow their parameters.
const filterParameters = [slider ("highpassFreq"), slider ("highpassSlope"), slider ("lowpassFreq"),
                          slider ("lowpassSlope")];
const filterToggles = [toggle ("highpassEnabled"), toggle ("lowpassEnabled")];
const showFilters = () => display.setOutputFilters (
    { enabled: filterToggles[0].getValue(), frequency: filterParameters[0].getScaledValue(),
      slopeIndex: filterParameters[1].getScaledValue() },
    { enabled: filterToggles[1].getValue(), frequency: filterParameters[2].getScaledValue(),
      slopeIndex: filterParameters[3].getScaledValue() });
for (const state of [...filterParameters, ...filterToggles])
    state.valueChangedEvent.addListener (showFilters);
showFilters();

const scaleTypeState = slider ("scaleType");
const showScale = () => display.setScaleOn (Math.round (scaleTypeState.getScaledValue()) > 0);
scaleTypeState.valueChangedEvent.addListener (showScale);

// Each modulated control shows the range its modulators sweep and the value that plays.
const modulationMarks = new ModulationMarks ([
    { root: morph.root, state: slider ("morph"), target: "morph" },
    { root: byId ("gainScale"), state: slider ("gainScale"), target: "gain" },
    { root: byId ("qScale"), state: slider ("qScale"), target: "q" },
    ...(isPro ? [{ root: byId ("driveScale"), state: slider ("driveScale"), target: "drive" as const }] : [])]);
onFeedEvent ("modulation", (feed) => modulationMarks.show (feed));

//==============================================================================
// Meters
const inputMeter = new LevelMeter ("inputMeter", "In", "Input level");
const outputMeter = new LevelMeter ("outputMeter", "Out", "Output level");
byId ("meters").append (inputMeter.root, outputMeter.root);
onFeedEvent ("levelMeters", (meters) => {
    inputMeter.show (meters?.input);
    outputMeter.show (meters?.output);
});

//==============================================================================
// Lamps
const limiter = byId ("limiter");
onFeedEvent ("limiterActive", (active) => {
    // Sent with every tick: the lamp changes only when the limiter does.
    if (limiter.classList.toggle ("on", active === true) !== (limiter.getAttribute ("aria-checked") === "true"))
        limiter.setAttribute ("aria-checked", String (active === true));
});
onFeedEvent ("bypassActive", (active) => {
    document.body.classList.toggle ("bypassed", active === true);
    display.setBypassed (active === true);
});

//==============================================================================
// Presets
const browser = new PresetBrowser ({
    name: byId ("presetName"),
    previous: byId<HTMLButtonElement> ("presetPrevious"),
    next: byId<HTMLButtonElement> ("presetNext"),
    undo: byId<HTMLButtonElement> ("undo"),
    redo: byId<HTMLButtonElement> ("redo"),
    folder: byId<HTMLButtonElement> ("userPresets"),
    search: byId<HTMLInputElement> ("presetSearch"),
    list: byId ("presetList"),
});

const showPresetStates = (documentText: unknown) => {
    const presetDocument = parsePresetDocument (documentText);
    morph.setStateCount (presetDocument?.preset.states.length ?? 0);
    display.setPointSettings (pointSettingsOf (presetDocument));
};

// Preset editing and user presets exist in Pro only.
const presetEditor = isPro
    ? new PresetEditor ({
          folderButton: byId ("userPresets"), displayBox: byId ("displayBox"), display, presets: browser,
          morph: slider ("morph"),
          showStateCount: (count) => (count === null ? void native.getCurrentPresetData().then (showPresetStates)
                                                     : morph.setStateCount (count)),
      })
    : null;

onFeedEvent ("presetChanged", (change) => {
    browser.showCurrent (String (change?.name ?? ""));
    presetEditor?.showCurrent (String (change?.name ?? ""));
    if (presetEditor?.isEditing !== true)
        showPresetStates (change?.data);
});

// Parameter changes log a line and may add an undo step: the buttons follow.
onFeedEvent ("backendLog", () => browser.scheduleUndoRefresh());
// Modulator and point edits log nothing: the buttons follow the user's actions instead.
for (const type of ["pointerup", "keyup", "change"])
    document.addEventListener (type, () => browser.scheduleUndoRefresh(), { passive: true });
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y walk the plug-in's one history.
listenForHistoryKeys (document, (step) => { void browser.runHistory (step); });

// The panels that open over the display (the browser on a narrow window, the modulation sidebar
// below 1100 px) start where the top bar ends, however many rows it wraps to.
new ResizeObserver (() => document.documentElement.style.setProperty (
    "--topbar-bottom", `${byId ("topbar").getBoundingClientRect().bottom}px`)).observe (byId ("topbar"));

// On a narrow window the browser is a panel that opens over the display.
const presetMenu = byId<HTMLButtonElement> ("presetMenu");
presetMenu.addEventListener ("click", () => {
    const open = ! document.body.classList.contains ("browser-open");
    document.body.classList.toggle ("browser-open", open);
    presetMenu.setAttribute ("aria-expanded", String (open));
    if (open)
        byId ("presetSearch").focus();
});

//==============================================================================
// Listening: band solo over the display, A/B compare in the top bar
const solo = new SoloButton ({ canvas: byId<HTMLCanvasElement> ("display"), getPoints: () => display.getPoints() });
byId ("displayBox").append (solo.root);
const compareBar = new CompareBar (() => browser.scheduleUndoRefresh());
byId ("topbar").insertBefore (compareBar.root, byId ("modulationToggle"));

//==============================================================================
// Modulation
const modulationPanel = new ModulationPanel ({ toggle: byId<HTMLButtonElement> ("modulationToggle"),
                                               panel: byId ("modulation") }, isPro);

//==============================================================================
openLinksInBrowser();
offerPageInBrowser (byId<HTMLButtonElement> ("openInBrowser"));
reportParameterUnderMouse();
tellHelperWhetherAnElementHasFocus();
showBackendLog (byId ("logPanel"), byId ("log"));

void Promise.all ([browser.load(), native.getCurrentPresetData().then (showPresetStates),
                   presetEditor?.load(), modulationPanel.load(), viewBar.load()]).then (() => {
    presetEditor?.showCurrent (browser.getCurrent());
    document.body.dataset.ready = "true";
});
