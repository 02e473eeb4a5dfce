// The magnitude response that the plug-in plays, computed the way its filters are designed:
// audio-EQ-cookbook biquads (bilinear transform, gain quantised down to 0.1 dB steps) for the
// bands, each a bell (constant-Q peaking), shelf, second-order cut or notch, and Butterworth
// sections for the output filters.
import type { EQPoint } from "../bridge/plugin";

export type FilterType = "bell" | "lowShelf" | "highShelf" | "lowCut" | "highCut" | "notch";

export const filterTypes: FilterType[] = ["bell", "lowShelf", "highShelf", "lowCut", "highCut", "notch"];

/** Per point, the same in every state: its filter type and whether it plays. Points beyond the
    end of either list are bells and on. */
export interface PointSettings {
    types: FilterType[];
    enabled: boolean[];
}

export const plainPoints: PointSettings = { types: [], enabled: [] };

export function isPointOn (settings: PointSettings, index: number): boolean {
    return settings.enabled[index] !== false;
}

export function typeOfPoint (settings: PointSettings, index: number): FilterType {
    return settings.types[index] ?? "bell";
}

/** The page does not know the host's sample rate; the curve is drawn for 48 kHz. */
export const displaySampleRate = 48000;

export interface Biquad {
    b0: number;
    b1: number;
    b2: number;
    a1: number;
    a2: number;
}

/** Gain in dB as the plug-in's gain table looks it up: truncated toward zero to 0.1 dB steps
    within -102.4 to +102.4 dB. */
export function quantiseGain (gainDb: number): number {
    if (! Number.isFinite (gainDb))
        return -102.4;

    const index = Math.min (Math.trunc (Math.max (0, (gainDb + 102.4) * 10)), 2048);
    return (index - 1024) * 0.1;
}

export function designPeaking (point: EQPoint, sampleRate = displaySampleRate): Biquad {
    return designBand (point, "bell", sampleRate);
}

function normalised (b0: number, b1: number, b2: number, a0: number, a1: number, a2: number): Biquad {
    return { b0: b0 / a0, b1: b1 / a0, b2: b2 / a0, a1: a1 / a0, a2: a2 / a0 };
}

/** A point's biquad for its type, with the plug-in's limits: frequency 20 Hz to 0.49 x the
    sample rate, Q at least 0.1, the gain in 0.1 dB steps (shelves use it with Q as their slope;
    cuts and the notch ignore it). */
export function designBand (point: EQPoint, type: FilterType, sampleRate = displaySampleRate): Biquad {
    const freq = Number.isFinite (point.freq) ? point.freq : 1000;
    const f = Math.max (Math.min (Math.max (freq, 20), 0.49 * sampleRate), 2);
    const w = 2 * Math.PI * f / sampleRate;
    const s = Math.sin (w);
    const c = Math.cos (w);
    const A = Math.sqrt (Math.max (Math.pow (10, quantiseGain (point.gain) / 20), 1e-15));
    const alpha = s / (2 * Math.max (Number.isFinite (point.q) ? point.q : 1, 0.1));
    const rootA = 2 * Math.sqrt (A) * alpha;

    switch (type) {
        case "lowShelf":
            return normalised (A * ((A + 1) - (A - 1) * c + rootA), 2 * A * ((A - 1) - (A + 1) * c),
                               A * ((A + 1) - (A - 1) * c - rootA), (A + 1) + (A - 1) * c + rootA,
                               -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - rootA);
        case "highShelf":
            return normalised (A * ((A + 1) + (A - 1) * c + rootA), -2 * A * ((A - 1) + (A + 1) * c),
                               A * ((A + 1) + (A - 1) * c - rootA), (A + 1) - (A - 1) * c + rootA,
                               2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - rootA);
        case "lowCut":
            return normalised ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        case "highCut":
            return normalised ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        case "notch":
            return normalised (1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha);
        default:
            return normalised (1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
    }
}

export type OutputFilterType = "highpass" | "lowpass";

/** One section of an output filter: first order for 6 dB/oct, else second-order Butterworth. */
export function designOutputSection (type: OutputFilterType, firstOrder: boolean, frequency: number,
                                     sampleRate = displaySampleRate): Biquad {
    const f = Math.min (Math.max (frequency, 20), 0.49 * sampleRate);
    const n = Math.tan (Math.PI * f / sampleRate);

    if (firstOrder) {
        const a0 = n + 1;
        return type === "highpass" ? { b0: 1 / a0, b1: -1 / a0, b2: 0, a1: (n - 1) / a0, a2: 0 }
                                   : { b0: n / a0, b1: n / a0, b2: 0, a1: (n - 1) / a0, a2: 0 };
    }

    if (type === "highpass") {
        const c = 1 / (1 + Math.SQRT2 * n + n * n);
        return { b0: c, b1: -2 * c, b2: c, a1: 2 * c * (n * n - 1), a2: c * (1 - Math.SQRT2 * n + n * n) };
    }

    const m = 1 / n;
    const c = 1 / (1 + Math.SQRT2 * m + m * m);
    return { b0: c, b1: 2 * c, b2: c, a1: 2 * c * (1 - m * m), a2: c * (1 - Math.SQRT2 * m + m * m) };
}

/** Sections that a slope choice (0 to 3: 6, 12, 24, 48 dB/oct) runs. */
export function sectionsForSlope (slopeIndex: number): number {
    return [1, 1, 2, 4][Math.min (3, Math.max (0, Math.round (slopeIndex)))];
}

/** A frequency's place on the unit circle, e^-jw and e^-2jw, as a biquad's response needs it. */
interface UnitCircleTerms {
    cos1: number;
    sin1: number;
    cos2: number;
    sin2: number;
}

function unitCircleTerms (freq: number, sampleRate: number): UnitCircleTerms {
    const w = 2 * Math.PI * freq / sampleRate;
    return { cos1: Math.cos (w), sin1: Math.sin (w), cos2: Math.cos (2 * w), sin2: Math.sin (2 * w) };
}

function magnitudeDbAt (c: Biquad, { cos1, sin1, cos2, sin2 }: UnitCircleTerms): number {
    const nr = c.b0 + c.b1 * cos1 + c.b2 * cos2, ni = -(c.b1 * sin1 + c.b2 * sin2);
    const dr = 1 + c.a1 * cos1 + c.a2 * cos2, di = -(c.a1 * sin1 + c.a2 * sin2);
    const power = (nr * nr + ni * ni) / Math.max (dr * dr + di * di, 1e-300);
    return 10 * Math.log10 (Math.max (power, 1e-30));
}

/** Response of a biquad at a frequency, in dB. */
export function magnitudeDb (c: Biquad, freq: number, sampleRate = displaySampleRate): number {
    return magnitudeDbAt (c, unitCircleTerms (freq, sampleRate));
}

/** The unit-circle terms of the last frequencies asked for. While modulation moves the bands the
    curve is computed again with every tick of the feed, at the same frequencies each time. */
let lastFrequencies = new Float64Array (0);
let lastTerms: UnitCircleTerms[] = [];

function termsOf (frequencies: Float64Array): UnitCircleTerms[] {
    const same = frequencies.length === lastFrequencies.length
                 && frequencies.every ((freq, i) => freq === lastFrequencies[i]);
    if (! same) {
        lastFrequencies = Float64Array.from (frequencies);
        lastTerms = Array.from (frequencies, (freq) => unitCircleTerms (freq, displaySampleRate));
    }
    return lastTerms;
}

export interface OutputFilterSettings {
    enabled: boolean;
    frequency: number;
    slopeIndex: number;
}

/** The response of an enabled output filter, in dB, at each frequency; null when disabled. */
export function outputFilterResponse (type: OutputFilterType, settings: OutputFilterSettings,
                                      frequencies: Float64Array): Float64Array | null {
    if (! settings.enabled)
        return null;

    const section = designOutputSection (type, settings.slopeIndex === 0, settings.frequency);
    const sections = sectionsForSlope (settings.slopeIndex);
    const terms = termsOf (frequencies);
    const response = new Float64Array (frequencies.length);

    for (let i = 0; i < frequencies.length; ++i)
        response[i] = sections * magnitudeDbAt (section, terms[i]);

    return response;
}

/** The whole EQ's response in dB at one frequency: the bands that are on and the enabled output
    filters. */
export function responseAt (points: readonly EQPoint[], highpass: OutputFilterSettings,
                            lowpass: OutputFilterSettings, freq: number,
                            settings: PointSettings = plainPoints): number {
    let total = 0;

    points.forEach ((point, i) => {
        if (isPointOn (settings, i))
            total += magnitudeDb (designBand (point, typeOfPoint (settings, i)), freq);
    });

    for (const [type, settings] of [["highpass", highpass], ["lowpass", lowpass]] as const) {
        if (settings.enabled) {
            const section = designOutputSection (type, settings.slopeIndex === 0, settings.frequency);
            total += sectionsForSlope (settings.slopeIndex) * magnitudeDb (section, freq);
        }
    }

    return total;
}

/** Each band's own response in dB at each frequency (flat for a band that is off). */
export function bandResponses (points: readonly EQPoint[], frequencies: Float64Array,
                               settings: PointSettings = plainPoints): Float64Array[] {
    const terms = termsOf (frequencies);
    return points.map ((point, index) => {
        const biquad = designBand (point, typeOfPoint (settings, index));
        const response = new Float64Array (frequencies.length);

        for (let i = 0; i < frequencies.length && isPointOn (settings, index); ++i)
            response[i] = magnitudeDbAt (biquad, terms[i]);

        return response;
    });
}

/** The whole EQ: the sum of the bands and of the enabled output filters. */
export function totalResponse (bands: readonly Float64Array[], filters: readonly (Float64Array | null)[],
                               length: number): Float64Array {
    const total = new Float64Array (length);

    for (const response of [...bands, ...filters]) {
        if (response === null)
            continue;

        for (let i = 0; i < length; ++i)
            total[i] += response[i];
    }

    return total;
}

//==============================================================================
/** Spectrum levels of -90 dB mark points whose frequency range held no FFT bin: they are
    filled from their measured neighbours (linear between them, the nearest at the ends). */
export function fillEmptySpectrumPoints (levels: readonly number[], floor = -90): number[] {
    const filled = levels.map ((level) => (Number.isFinite (level) ? Math.min (0, Math.max (floor, level)) : floor));
    const measured: number[] = [];

    filled.forEach ((level, i) => {
        if (level > floor)
            measured.push (i);
    });

    if (measured.length === 0)
        return filled;

    // Only points below the first measured one, or between two measured ones, can be holes at
    // the low end, where the FFT bins are sparser than the display's points.
    const lowestMeasured = measured[0];
    for (let i = 0; i < lowestMeasured; ++i)
        filled[i] = filled[lowestMeasured];

    for (let m = 0; m + 1 < measured.length && measured[m + 1] < filled.length / 2; ++m) {
        const from = measured[m], to = measured[m + 1];
        for (let i = from + 1; i < to; ++i)
            filled[i] = filled[from] + (filled[to] - filled[from]) * (i - from) / (to - from);
    }

    return filled;
}

//==============================================================================
const noteNames = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];

/** The nearest equal-tempered note (A4 = 440 Hz), for example "A4" or "C#2". */
export function noteName (freq: number): string {
    const midi = Math.round (69 + 12 * Math.log2 (freq / 440));
    return noteNames[((midi % 12) + 12) % 12] + String (Math.floor (midi / 12) - 1);
}
