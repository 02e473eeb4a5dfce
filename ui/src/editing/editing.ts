// The preset-editing and user-preset functions of oVlo Pro, typed, with the ranges the plug-in
// accepts for a point's values and the working preset as the page keeps it.
import { getNativeFunction } from "../bridge/juce-bridge";
import { EQPoint, parsePresetDocument, PresetDocument, SaturationType } from "../bridge/plugin";
import { type FilterType, filterTypes, PointSettings } from "../display/response";

export interface UserPresetEntry {
    name: string;
    categoryPath: string[];
    filePath: string;
}

export interface SaveAnswer {
    success: boolean;
    path?: string;
    error?: string;
}

export interface EditModeStatus {
    isEditing: boolean;
    presetName?: string;
    stateIndex?: number;
}

/** Looks the function up when it is called: oVlo Free has none of these, and its page must not
    ask for them. */
function proFunction<Result> (name: string): (...params: unknown[]) => Promise<Result> {
    return (...params) => getNativeFunction<Result> (name) (...params);
}

export const editing = {
    createNewPreset: proFunction<string> ("createNewPreset"),
    getWorkingPreset: proFunction<string> ("getWorkingPreset"),
    updateEQPoint: proFunction<boolean> ("updateEQPoint"),
    addState: proFunction<number> ("addState"),
    removeState: proFunction<boolean> ("removeState"),
    reorderState: proFunction<boolean> ("reorderState"),
    saveUserPreset: proFunction<SaveAnswer> ("saveUserPreset"),
    getEditModeStatus: proFunction<EditModeStatus> ("getEditModeStatus"),
    enterEditMode: proFunction<unknown> ("enterEditMode"),
    exitEditMode: proFunction<boolean> ("exitEditMode"),
    renameWorkingPreset: proFunction<boolean> ("renameWorkingPreset"),
    setEditStateIndex: proFunction<boolean> ("setEditStateIndex"),
    setEditMorphPreview: proFunction<boolean> ("setEditMorphPreview"),
    getUserPresets: proFunction<UserPresetEntry[]> ("getUserPresets"),
    loadUserPreset: proFunction<string> ("loadUserPreset"),
    setPointType: proFunction<boolean> ("setPointType"),
    setPointEnabled: proFunction<boolean> ("setPointEnabled"),
    addEQPoint: proFunction<number> ("addEQPoint"),
    removeEQPoint: proFunction<boolean> ("removeEQPoint"),
    renameUserPreset: proFunction<SaveAnswer> ("renameUserPreset"),
    deleteUserPreset: proFunction<SaveAnswer> ("deleteUserPreset"),
};

export const pointRanges = {
    freq: { min: 20, max: 20000 },
    q: { min: 0.1, max: 40 },
    gain: { min: -48, max: 48 },
    drive: { min: 0, max: 10 },
};

export const saturationTypes: SaturationType[] = ["none", "tanh", "softclip", "hardclip", "tube"];

export const pointCountRange = { min: 2, max: 16 };

/** The longest preset or category name the page lets the user type. */
export const maxNameLength = 120;

export function clamp (value: number, range: { min: number; max: number }): number {
    return Math.min (range.max, Math.max (range.min, value));
}

/** A point with every value finite and inside the range the plug-in accepts. */
export function limitPoint (point: EQPoint): EQPoint {
    const finite = (value: number, fallback: number) => (Number.isFinite (value) ? value : fallback);
    return {
        freq: clamp (finite (point.freq, 1000), pointRanges.freq),
        q: clamp (finite (point.q, 1), pointRanges.q),
        gain: clamp (finite (point.gain, 0), pointRanges.gain),
        drive: clamp (finite (point.drive, 0), pointRanges.drive),
        satType: saturationTypes.includes (point.satType) ? point.satType : "none",
    };
}

export interface WorkingPreset {
    name: string;
    numPoints: number;
    states: EQPoint[][];
    settings: PointSettings;
}

/** The points' types and switches of a preset document ("pointTypes", "pointEnabled"): what is
    missing or unknown is a bell that is on. */
export function pointSettingsOf (document: PresetDocument | null): PointSettings {
    const { pointTypes, pointEnabled } = document?.preset ?? {};
    const count = Math.min (Number (document?.preset.numPoints) || 0, 64);
    const entries = (list: unknown) => (Array.isArray (list) ? list.slice (0, count) : []);
    return {
        types: entries (pointTypes).map ((type): FilterType => (filterTypes.includes (type) ? type : "bell")),
        enabled: entries (pointEnabled).map ((on) => on !== false),
    };
}

/** The working preset from a document text; null for the text null and anything unusable. */
export function parseWorkingPreset (text: unknown): WorkingPreset | null {
    const document = parsePresetDocument (text);
    if (document === null)
        return null;

    const { name, numPoints, states } = document.preset;
    const usable = Number.isInteger (numPoints) && numPoints > 0 && states.length > 0
                   && states.every ((state) => Array.isArray (state) && state.length === numPoints);
    return usable ? { name: String (name ?? ""), numPoints, states: states.map ((state) => state.map (limitPoint)),
                      settings: pointSettingsOf (document) }
                  : null;
}

/** The message of an answer of the form {"error": message}, or null for any other answer. */
export function errorOf (answer: unknown): string | null {
    if (typeof answer !== "string" || ! answer.trimStart().startsWith ("{\"error\""))
        return null;

    try {
        const parsed = JSON.parse (answer);
        return typeof parsed?.error === "string" ? parsed.error : null;
    } catch {
        return null;
    }
}

/** Sends at most one call per interval: the latest values of each key wait for the next slot. */
export class Throttle {
    private readonly pending = new Map<string, () => void>();
    private timer = 0;
    private lastSent = -Infinity;

    constructor (private readonly intervalMs: number) {}

    send (key: string, call: () => void): void {
        this.pending.set (key, call);
        const wait = this.lastSent + this.intervalMs - performance.now();
        if (wait <= 0 && this.timer === 0)
            this.flush();
        else if (this.timer === 0)
            this.timer = window.setTimeout (() => this.flush(), Math.max (0, wait));
    }

    /** Sends what waits now, for example before the working preset is saved or left. */
    flush (): void {
        window.clearTimeout (this.timer);
        this.timer = 0;
        if (this.pending.size === 0)
            return;

        this.lastSent = performance.now();
        const calls = Array.from (this.pending.values());
        this.pending.clear();
        for (const call of calls)
            call();
    }
}
