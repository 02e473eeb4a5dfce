// What the plug-in offers the page, by name: its relays, native functions, events and
// initialisation values, with the shapes of their payloads. Panels use these instead of
// spelling the names themselves.
import { addBackendListener, getInitialisationValue, getNativeFunction, getNativeFunctionNames,
         getSliderState, getToggleState, SliderState, ToggleState } from "./juce-bridge";

export type SaturationType = "none" | "tanh" | "softclip" | "hardclip" | "tube";

/** One EQ point as the plug-in sends it. */
export interface EQPoint {
    freq: number;
    q: number;
    gain: number;
    drive: number;
    satType: SaturationType;
}

export interface PresetListEntry {
    name: string;
    categoryPath: string[];
}

export interface PresetDocument {
    preset: {
        name: string;
        categoryPath?: string[];
        numPoints: number;
        states: EQPoint[][];
    };
}

export interface SpectrumData {
    input: number[];
    output: number[];
}

export interface PresetChange {
    name: string;
    data: string;
}

export interface UndoRedoState {
    canUndo: boolean;
    canRedo: boolean;
}

export interface ScriptError {
    message: string;
    source: string;
    line: number;
    column: number;
    stack: string;
    userAgent: string;
}

/** The events of the plug-in's feed and their payloads. */
export interface FeedEvents {
    backendLog: string;
    interpolatedState: EQPoint[];
    presetChanged: PresetChange;
    modulatorsChanged: boolean;
    spectrumData: SpectrumData;
    limiterActive: boolean;
    bypassActive: boolean;
}

export function onFeedEvent<Id extends keyof FeedEvents> (eventId: Id, callback: (payload: FeedEvents[Id]) => void): () => void {
    return addBackendListener (eventId, callback);
}

//==============================================================================
export const sliderNames = {
    morph: "morphSlider",
    gainScale: "gainScaleSlider",
    qScale: "qScaleSlider",
    driveScale: "driveScaleSlider",
    inputGain: "inputGainSlider",
    outputGain: "outputGainSlider",
    mix: "mixSlider",
    oversamplingFactor: "oversamplingFactor",
    highpassFreq: "highpassFreqSlider",
    lowpassFreq: "lowpassFreqSlider",
    highpassSlope: "highpassSlopeSlider",
    lowpassSlope: "lowpassSlopeSlider",
    scaleKey: "scaleKeySlider",
    scaleType: "scaleTypeSlider",
} as const;

export const toggleNames = {
    bypass: "bypassToggle",
    delta: "deltaToggle",
    highpassEnabled: "highpassEnabledToggle",
    lowpassEnabled: "lowpassEnabledToggle",
} as const;

export type SliderParameter = keyof typeof sliderNames;
export type ToggleParameter = keyof typeof toggleNames;

export function slider (parameter: SliderParameter): SliderState {
    return getSliderState (sliderNames[parameter]);
}

export function toggle (parameter: ToggleParameter): ToggleState {
    return getToggleState (toggleNames[parameter]);
}

//==============================================================================
export const native = {
    getPresetNames: getNativeFunction<PresetListEntry[]> ("getPresetNames"),
    getCurrentPresetName: getNativeFunction<string> ("getCurrentPresetName"),
    getCurrentPresetData: getNativeFunction<string | null> ("getCurrentPresetData"),
    loadPreset: getNativeFunction<string> ("loadPreset"),
    undo: getNativeFunction<boolean> ("undo"),
    redo: getNativeFunction<boolean> ("redo"),
    getUndoRedoState: getNativeFunction<UndoRedoState> ("getUndoRedoState"),
    revealUserPresetsFolder: getNativeFunction<boolean> ("revealUserPresetsFolder"),
    openUrlInBrowser: getNativeFunction<boolean> ("openUrlInBrowser"),
    reportJsError: getNativeFunction<boolean> ("reportJsError"),
    getBackendLogs: getNativeFunction<string[]> ("getBackendLogs"),
};

/** Parses a preset document answered as text; null for "{}", errors and anything unusable. */
export function parsePresetDocument (text: unknown): PresetDocument | null {
    if (typeof text !== "string" || text.length > 4 * 1024 * 1024)
        return null;

    try {
        const document = JSON.parse (text);
        const preset = document?.preset;
        return preset !== null && typeof preset === "object" && Array.isArray (preset.states)
            ? document as PresetDocument : null;
    } catch {
        return null;
    }
}

//==============================================================================
export type Edition = "Pro" | "Free";

/** The Free build registers no preset-editing functions; that is how the page tells them apart. */
export function getEdition (): Edition {
    return getNativeFunctionNames().includes ("createNewPreset") ? "Pro" : "Free";
}

export function getPluginVersion (): string {
    return String (getInitialisationValue ("pluginVersion") ?? "");
}

export function getCompanyWebsite (): string {
    return String (getInitialisationValue ("companyWebsite") ?? "");
}

/** Where the user manual is published (empty when the build names no address). */
export function getManualUrl (): string {
    return String (getInitialisationValue ("manualUrl") ?? "");
}

/** "isDebug" is the text "true" or "false". */
export function isDebug (): boolean {
    return getInitialisationValue ("isDebug") === "true";
}
