// The display's axes in CSS pixels: frequency on a log scale from 20 Hz to 20 kHz across the
// width, gain with 0 dB in the middle and the chosen range a little short of either edge. The
// display, the edited handles and the compare trace all place their points with these.

export const minFreq = 20;
export const maxFreq = 20000;
/** The gain ranges the display offers, in dB either side of 0. */
export const gainRanges = [6, 12, 24, 36] as const;
export type GainRange = typeof gainRanges[number];

export let curveRangeDb: GainRange = 24;

export function setCurveRange (range: GainRange): void {
    curveRangeDb = range;
}

export function xOfFrequency (freq: number, width: number): number {
    return Math.log (freq / minFreq) / Math.log (maxFreq / minFreq) * width;
}

export function frequencyOfX (x: number, width: number): number {
    return minFreq * Math.pow (maxFreq / minFreq, Math.min (1, Math.max (0, x / Math.max (1, width))));
}

/** A gain beyond the range lies on the edge it passed, one pixel inside, so that a curve far out
    of range is still drawn; a NaN lies on the bottom edge. */
export function yOfGain (db: number, height: number): number {
    const half = height / 2;
    const y = half - db / curveRangeDb * (half - 8);
    return Number.isNaN (y) ? height - 1 : Math.min (height - 1, Math.max (1, y));
}

export function gainOfY (y: number, height: number): number {
    const half = height / 2;
    const db = (half - y) / Math.max (1, half - 8) * curveRangeDb;
    return Math.max (-curveRangeDb * 1.5, Math.min (curveRangeDb * 1.5, db));
}

export function formatFrequency (freq: number): string {
    return freq >= 1000 ? `${(freq / 1000).toFixed (freq >= 10000 ? 1 : 2)} kHz` : `${Math.round (freq)} Hz`;
}
