// Where a modulated control plays: the plug-in adds each target's offset, scaled, to the
// control's value and limits the sum to the control's range (morph by 127 steps per unit,
// Intensity and Drive by 3, Sharpness by 6).
import type { ModulationTarget } from "../bridge/plugin";

export const offsetScale: Record<ModulationTarget, number> = { morph: 127, gain: 3, q: 6, drive: 3 };

export interface ControlRange {
    start: number;
    end: number;
    skew: number;
}

/** The band and the live mark as fractions of the bar (0..1), and the value played; null when
    nothing usable is given. */
export function modulatedSpan (target: ModulationTarget, range: ControlRange, value: number,
                               reach: [number, number], offset: number):
    { low: number; high: number; live: number; liveValue: number } | null {
    const { start, end, skew } = range;
    const scale = offsetScale[target];
    if (! (end > start) || ! [value, reach[0], reach[1], offset, skew].every (Number.isFinite))
        return null;

    const limit = (v: number) => Math.min (end, Math.max (start, v));
    const fraction = (v: number) => Math.pow ((limit (v) - start) / (end - start), skew > 0 ? skew : 1);
    const liveValue = limit (value + scale * offset);
    return { low: fraction (value + scale * Math.min (reach[0], reach[1])),
             high: fraction (value + scale * Math.max (reach[0], reach[1])),
             live: fraction (liveValue), liveValue };
}
