// What the display draws of the spectra: the input ("pre"), the output ("post"), both or none,
// averaged over time at the chosen speed, or held still while frozen. The finer levels replace
// the 64 coarse ones as soon as the plug-in sends them.
import type { SpectrumData } from "../bridge/plugin";

export const spectrumShows = ["both", "pre", "post", "off"] as const;
export const spectrumSpeeds = ["slow", "medium", "fast"] as const;
export type SpectrumShow = typeof spectrumShows[number];
export type SpectrumSpeed = typeof spectrumSpeeds[number];

export interface SpectrumViewOptions {
    show: SpectrumShow;
    speed: SpectrumSpeed;
    frozen: boolean;
}

/** How much of each new frame (about 30 a second) enters the average: "fast" shows every frame
    as it comes, "medium" settles within about a third of a second, "slow" within a second. */
export const speedWeights: Record<SpectrumSpeed, number> = { slow: 0.1, medium: 0.3, fast: 1 };

const floorDb = -90;
const longestSpectrum = 4096;

/** The levels of a payload array: finite numbers within -90..0, or null when it is no array of
    a sane length. */
export function spectrumLevels (values: unknown): Float64Array | null {
    if (! Array.isArray (values) || values.length < 2 || values.length > longestSpectrum)
        return null;

    const levels = new Float64Array (values.length);
    for (let i = 0; i < values.length; ++i) {
        const level: unknown = values[i];
        levels[i] = typeof level === "number" && Number.isFinite (level) ? Math.min (0, Math.max (floorDb, level)) : floorDb;
    }
    return levels;
}

/** `average` moved toward `latest` by `weight`, in place; a new length starts from `latest`. */
export function averageInto (average: Float64Array | null, latest: Float64Array, weight: number): Float64Array {
    if (average === null || average.length !== latest.length || weight >= 1)
        return latest.slice();

    for (let i = 0; i < latest.length; ++i)
        average[i] += (latest[i] - average[i]) * weight;
    return average;
}

export class SpectrumView {
    options: SpectrumViewOptions = { show: "both", speed: "medium", frozen: false };
    private input: Float64Array | null = null;
    private output: Float64Array | null = null;
    private detailSeen = false;

    setOptions (options: SpectrumViewOptions): void {
        this.options = { ...options };
    }

    /** Whether the 64 levels would be taken: not once finer ones have come, nor while frozen. */
    wantsCoarse (): boolean {
        return ! this.detailSeen && ! this.options.frozen;
    }

    /** The 64 levels; ignored once finer ones have come. True when something new is to be drawn. */
    takeCoarse (spectrum: SpectrumData): boolean {
        return this.wantsCoarse() && this.take (spectrum);
    }

    takeDetail (spectrum: SpectrumData): boolean {
        const taken = this.take (spectrum);
        this.detailSeen = this.detailSeen || taken;
        return taken;
    }

    /** The averaged levels to draw; null for a part that is not shown, or nothing at all. */
    shown (): { input: Float64Array | null; output: Float64Array | null } | null {
        const { show } = this.options;
        const input = show === "both" || show === "pre" ? this.input : null;
        const output = show === "both" || show === "post" ? this.output : null;
        return input === null && output === null ? null : { input, output };
    }

    private take (spectrum: SpectrumData): boolean {
        if (this.options.frozen)
            return false;

        const input = spectrumLevels (spectrum?.input), output = spectrumLevels (spectrum?.output);
        if (input === null || output === null)
            return false;

        const weight = speedWeights[this.options.speed];
        this.input = averageInto (this.input, input, weight);
        this.output = averageInto (this.output, output, weight);
        return true;
    }
}
