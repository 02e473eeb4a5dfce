// The modulators as the plug-in lists them, read defensively: every answer is checked and
// bounded before the panel uses it, so an odd or hostile answer shows as nothing (or as an
// unknown modulator) instead of breaking the page.
import { getInitialisationValue, getNativeFunction } from "../bridge/juce-bridge";

export enum Kind {
    lfo = 0,
    envelopeFollower = 1,
    stepSequencer = 2,
    mseg = 3,
}

export interface Target {
    targetId: string;
    depth: number;
}

export interface MSEGPoint {
    time: number;
    value: number;
    curveType: number;
    curveTension: number;
}

interface Common {
    id: number;
    enabled: boolean;
    targets: Target[];
}

export interface LfoConfig extends Common {
    type: Kind.lfo;
    rate: number;
    rateMode: number;
    syncedNoteValue: number;
    barCount: number;
    transportSync: boolean;
    phaseOffset: number;
    waveform: number;
}

export interface EnvelopeFollowerConfig extends Common {
    type: Kind.envelopeFollower;
    attackMs: number;
    releaseMs: number;
    sensitivity: number;
    detectionMode: number;
    audioSource: number;
    filterEnabled: boolean;
    filterType: number;
    filterFrequency: number;
}

export interface StepSequencerConfig extends Common {
    type: Kind.stepSequencer;
    stepCount: number;
    glide: number;
    syncedNoteValue: number;
    transportSync: boolean;
    stepValues: number[];
}

export interface MSEGConfig extends Common {
    type: Kind.mseg;
    durationMs: number;
    syncedNoteValue: number;
    tempoSync: boolean;
    transportSync: boolean;
    loopMode: number;
    points: MSEGPoint[];
}

/** A list entry of a kind this page does not know: shown, never edited. */
export interface UnknownModulator {
    type: "unknown";
    id: number;
    reportedType: string;
}

export type Modulator = LfoConfig | EnvelopeFollowerConfig | StepSequencerConfig | MSEGConfig;

export const maxModulators = 256;
export const maxTargets = 64;
export const maxSteps = 32;
export const maxMSEGPoints = 64;
const maxListedPoints = 1024;

export const kindNames: Record<Kind, string> = {
    [Kind.lfo]: "LFO",
    [Kind.envelopeFollower]: "Envelope follower",
    [Kind.stepSequencer]: "Step sequencer",
    [Kind.mseg]: "MSEG",
};

export const noteValues = ["1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars"];

//==============================================================================
const isObject = (value: unknown): value is Record<string, unknown> =>
    value !== null && typeof value === "object" && ! Array.isArray (value);

function numberOf (value: unknown, fallback: number, min = -1e9, max = 1e9): number {
    const number = typeof value === "number" ? value : typeof value === "boolean" ? Number (value) : NaN;
    return Number.isFinite (number) ? Math.min (max, Math.max (min, number)) : fallback;
}

const integerOf = (value: unknown, fallback: number, min = -1e9, max = 1e9) =>
    Math.round (numberOf (value, fallback, min, max));

const booleanOf = (value: unknown, fallback: boolean) => (typeof value === "boolean" ? value : fallback);

function targetsOf (value: unknown): Target[] {
    if (! Array.isArray (value))
        return [];

    const targets: Target[] = [];
    for (const entry of value.slice (0, maxTargets)) {
        if (isObject (entry) && typeof entry.targetId === "string" && entry.targetId.length <= 64
            && ! targets.some ((target) => target.targetId === entry.targetId))
            targets.push ({ targetId: entry.targetId, depth: numberOf (entry.depth, 0, -100, 100) });
    }
    return targets;
}

function pointsOf (value: unknown): MSEGPoint[] {
    if (! Array.isArray (value))
        return [];

    return value.slice (0, maxListedPoints).filter (isObject).map ((point) => ({
        time: numberOf (point.time, 0, -1e6, 1e6),
        value: numberOf (point.value, 0, -1e6, 1e6),
        curveType: integerOf (point.curveType, 0, -1e6, 1e6),
        curveTension: numberOf (point.curveTension, 0, -1e6, 1e6),
    }));
}

/** One entry of "getModulators", or null when it is not a modulator at all. */
export function readModulator (entry: unknown): Modulator | UnknownModulator | null {
    if (! isObject (entry) || typeof entry.id !== "number" || ! Number.isInteger (entry.id)
        || Math.abs (entry.id) > 2147483647)
        return null;

    const common = { id: entry.id, enabled: booleanOf (entry.enabled, true), targets: targetsOf (entry.targets) };

    switch (entry.type) {
        case Kind.lfo:
            return { ...common, type: Kind.lfo, rate: numberOf (entry.rate, 1, 0, 1e6),
                     rateMode: integerOf (entry.rateMode, 0), syncedNoteValue: integerOf (entry.syncedNoteValue, 3, 0, 7),
                     barCount: integerOf (entry.barCount, 1, 1, 32), transportSync: booleanOf (entry.transportSync, true),
                     phaseOffset: numberOf (entry.phaseOffset, 0, 0, 1), waveform: integerOf (entry.waveform, 0) };
        case Kind.envelopeFollower:
            return { ...common, type: Kind.envelopeFollower, attackMs: numberOf (entry.attackMs, 10, 0, 1e6),
                     releaseMs: numberOf (entry.releaseMs, 100, 0, 1e6), sensitivity: numberOf (entry.sensitivity, 1, 0, 1e6),
                     detectionMode: integerOf (entry.detectionMode, 0), audioSource: integerOf (entry.audioSource, 0),
                     filterEnabled: booleanOf (entry.filterEnabled, false), filterType: integerOf (entry.filterType, 0),
                     filterFrequency: numberOf (entry.filterFrequency, 100, 0, 1e6) };
        case Kind.stepSequencer: {
            const listed = Array.isArray (entry.stepValues) ? entry.stepValues.slice (0, maxSteps) : [];
            const stepValues = Array.from ({ length: maxSteps }, (_, step) => numberOf (listed[step], 0.5, 0, 1));
            return { ...common, type: Kind.stepSequencer, stepCount: integerOf (entry.stepCount, 16, 1, maxSteps),
                     glide: numberOf (entry.glide, 0.2, 0, 1), syncedNoteValue: integerOf (entry.syncedNoteValue, 1, 0, 7),
                     transportSync: booleanOf (entry.transportSync, false), stepValues };
        }
        case Kind.mseg:
            return { ...common, type: Kind.mseg, durationMs: numberOf (entry.durationMs, 1000, 0, 1e7),
                     syncedNoteValue: integerOf (entry.syncedNoteValue, 5, 0, 7), tempoSync: booleanOf (entry.tempoSync, false),
                     transportSync: booleanOf (entry.transportSync, false), loopMode: integerOf (entry.loopMode, 1),
                     points: pointsOf (entry.points) };
        default:
            return { type: "unknown", id: entry.id, reportedType: String (entry.type).slice (0, 20) };
    }
}

/** The answer of "getModulators" as a list, each kind and id once. */
export function readModulatorList (answer: unknown): Array<Modulator | UnknownModulator> {
    if (! Array.isArray (answer))
        return [];

    const seen = new Set<string>();
    const list: Array<Modulator | UnknownModulator> = [];
    for (const entry of answer.slice (0, maxModulators)) {
        const modulator = readModulator (entry);
        const key = modulator === null ? "" : keyOf (modulator);
        if (modulator !== null && ! seen.has (key)) {
            seen.add (key);
            list.push (modulator);
        }
    }
    return list;
}

export const keyOf = (modulator: Modulator | UnknownModulator) => `${modulator.type}-${modulator.id}`;

//==============================================================================
/** The plug-in's modulation functions, by kind where each kind has its own. A call the plug-in
    refuses answers null, as an unusable answer would: the panel then reads the list back. */
function call (name: string): (...args: unknown[]) => Promise<unknown> {
    const native = getNativeFunction<unknown> (name);
    return (...args) => native (...args).catch (() => null);
}

export const modulation = {
    getModulators: call ("getModulators"),
    getSidechainStatus: call ("getSidechainStatus"),
    getCollapsed: call ("getModulationSidebarCollapsed"),
    setCollapsed: call ("setModulationSidebarCollapsed"),
    setStepValue: call ("setStepSequencerStepValue"),
    setMSEGPoints: call ("setMSEGPoints"),
    addMSEGPoint: call ("addMSEGPoint"),
    removeMSEGPoint: call ("removeMSEGPoint"),
    updateMSEGPoint: call ("updateMSEGPoint"),
};

export interface KindFunctions {
    add: (...args: unknown[]) => Promise<unknown>;
    remove: (...args: unknown[]) => Promise<unknown>;
    setConfig: (...args: unknown[]) => Promise<unknown>;
    addTarget: (...args: unknown[]) => Promise<unknown>;
    removeTarget: (...args: unknown[]) => Promise<unknown>;
    setDepth: (...args: unknown[]) => Promise<unknown>;
    value: (...args: unknown[]) => Promise<unknown>;
}

/** The names of one kind's functions, as the plug-in lists them in its initialisation value
    "modulatorFunctions". */
interface KindFunctionNames {
    kind: number;
    add: string;
    remove: string;
    setConfig: string;
    addTarget: string;
    removeTarget: string;
    setTargetDepth: string;
    getValue: string;
}

function kindFunctionsOf (kind: Kind): KindFunctions {
    const listed = getInitialisationValue ("modulatorFunctions");
    const names = (Array.isArray (listed) ? listed : []).find (
        (entry): entry is KindFunctionNames => isObject (entry) && entry.kind === kind);

    if (names === undefined)
        console.warn (`The plug-in lists no functions for modulator kind ${kind}`);

    const named = (name: string | undefined) => call (String (name ?? ""));
    return { add: named (names?.add), remove: named (names?.remove), setConfig: named (names?.setConfig),
             addTarget: named (names?.addTarget), removeTarget: named (names?.removeTarget),
             setDepth: named (names?.setTargetDepth), value: named (names?.getValue) };
}

export const kindFunctions: Record<Kind, KindFunctions> = {
    [Kind.lfo]: kindFunctionsOf (Kind.lfo),
    [Kind.envelopeFollower]: kindFunctionsOf (Kind.envelopeFollower),
    [Kind.stepSequencer]: kindFunctionsOf (Kind.stepSequencer),
    [Kind.mseg]: kindFunctionsOf (Kind.mseg),
};

/** The arguments of each kind's configuration function, in their positions. */
export function configArguments (modulator: Modulator): unknown[] {
    switch (modulator.type) {
        case Kind.lfo:
            return [modulator.id, modulator.rate, modulator.rateMode, modulator.syncedNoteValue, modulator.barCount,
                    modulator.transportSync, modulator.phaseOffset, modulator.waveform, modulator.enabled];
        case Kind.envelopeFollower:
            return [modulator.id, modulator.attackMs, modulator.releaseMs, modulator.sensitivity, modulator.detectionMode,
                    modulator.enabled, modulator.audioSource, modulator.filterEnabled, modulator.filterType,
                    modulator.filterFrequency];
        case Kind.stepSequencer:
            return [modulator.id, modulator.stepCount, modulator.glide, modulator.syncedNoteValue, modulator.transportSync,
                    modulator.enabled];
        case Kind.mseg:
            return [modulator.id, modulator.durationMs, modulator.syncedNoteValue, modulator.tempoSync,
                    modulator.transportSync, modulator.loopMode, modulator.enabled];
    }
}

/** A live value answer: finite members only. */
export function readLiveValue (answer: unknown): { value: number; phase: number; step: number } | null {
    if (! isObject (answer))
        return null;
    return { value: numberOf (answer.value, 0, -1, 1), phase: numberOf (answer.phase ?? answer.stepPhase, 0, 0, 1),
             step: integerOf (answer.currentStep, -1, -1, maxSteps) };
}
