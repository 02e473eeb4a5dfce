// What the plug-in offers the page, by name: its relays, native functions, events and
// initialisation values, with the shapes of their payloads. Panels use these instead of
// spelling the names themselves.
import { addBackendListener, getInitialisationValue, getNativeFunction,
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
        pointTypes?: unknown[];
        pointEnabled?: unknown[];
    };
}

export interface SpectrumData {
    input: number[];
    output: number[];
}

/** One meter of "levelMeters", in dBFS (-90 is the floor): the peak, its hold, the RMS and
    whether a sample reached full scale lately. */
export interface LevelMeterReading {
    peak: number;
    hold: number;
    rms: number;
    clip: boolean;
}

export interface LevelMeterData {
    input: LevelMeterReading;
    output: LevelMeterReading;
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

/** The sound targets of the modulators. */
export type ModulationTarget = "morph" | "gain" | "q" | "drive";

/** What the modulators do now: per target the summed offset and the [low, high] it can reach
    (only for targets an enabled modulator routes to), and each modulator's live value. */
export interface ModulationFeed {
    offsets: Partial<Record<ModulationTarget, number>>;
    ranges: Partial<Record<ModulationTarget, [number, number]>>;
    values: Array<{ id: number; type: number; value: number; phase?: number; currentStep?: number }>;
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
    modulation: ModulationFeed;
    levelMeters: LevelMeterData;
    spectrumDetail: SpectrumData;
}

export function onFeedEvent<Id extends keyof FeedEvents> (eventId: Id, callback: (payload: FeedEvents[Id]) => void): () => void {
    return addBackendListener (eventId, callback);
}

//==============================================================================
/** One host parameter as the plug-in describes it in its initialisation value "parameters",
    in host order. Defaults are in the parameter's units: a number, a choice index, a boolean. */
export interface ParameterInfo {
    id: string;
    name: string;
    label: string;
    relay: string;
    type: "float" | "choice" | "bool";
    default: number | boolean;
    min?: number;
    max?: number;
    step?: number;
    skew?: number;
    choices?: string[];
}

/** The page's controls, by parameter id. */
export type SliderParameter = "morph" | "gainScale" | "qScale" | "driveScale" | "inputGain" | "outputGain" | "mix"
    | "oversamplingFactor" | "highpassFreq" | "lowpassFreq" | "highpassSlope" | "lowpassSlope" | "scaleKey"
    | "scaleType";
export type ToggleParameter = "bypass" | "delta" | "highpassEnabled" | "lowpassEnabled";

function listedParameters (): ParameterInfo[] {
    const listed = getInitialisationValue ("parameters");
    return Array.isArray (listed) ? listed.filter ((entry) => typeof entry?.id === "string") : [];
}

const parameters = new Map (listedParameters().map ((info) => [info.id, info]));

/** What the plug-in says about a parameter; undefined (with a warning) for one it does not have. */
export function parameterInfo (id: string): ParameterInfo | undefined {
    const info = parameters.get (id);

    if (info === undefined)
        console.warn (`The plug-in has no parameter '${id}'`);

    return info;
}

const relayOf = (id: string) => parameterInfo (id)?.relay ?? id;

/** A slider's default value, or a choice's default index. */
export function parameterDefault (id: SliderParameter): number {
    return Number (parameterInfo (id)?.default ?? 0);
}

export function parameterChoices (id: SliderParameter): string[] {
    return parameterInfo (id)?.choices ?? [];
}

export function slider (parameter: SliderParameter): SliderState {
    return getSliderState (relayOf (parameter));
}

export function toggle (parameter: ToggleParameter): ToggleState {
    return getToggleState (relayOf (parameter));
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

export function getEdition (): Edition {
    return getInitialisationValue ("edition") === "Pro" ? "Pro" : "Free";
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
