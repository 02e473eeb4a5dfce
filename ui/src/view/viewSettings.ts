// The display and zoom choices that are kept with the project: the curve's gain range, which
// spectra show and how fast they follow, and the page's zoom. The plug-in keeps them; the page
// reads them once and writes every change.
import { gainRanges, GainRange } from "../display/axes";
import { SpectrumShow, spectrumShows, SpectrumSpeed, spectrumSpeeds } from "../display/SpectrumView";

export const zoomSteps = [0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2] as const;

export interface ViewSettings {
    gainRange: GainRange;
    spectrum: SpectrumShow;
    speed: SpectrumSpeed;
    zoom: number;
}

export const defaultViewSettings: ViewSettings = { gainRange: 24, spectrum: "both", speed: "medium", zoom: 1 };

/** The settings an answer holds, each member that is missing or not one of its choices at its
    default. */
export function readViewSettings (value: unknown): ViewSettings {
    const object = (value !== null && typeof value === "object" ? value : {}) as Record<string, unknown>;
    const pick = <T> (choices: readonly T[], member: unknown, fallback: T): T =>
        choices.find ((choice) => choice === member) ?? fallback;

    return {
        gainRange: pick (gainRanges, object.gainRange, defaultViewSettings.gainRange),
        spectrum: pick (spectrumShows, object.spectrum, defaultViewSettings.spectrum),
        speed: pick (spectrumSpeeds, object.speed, defaultViewSettings.speed),
        zoom: pick (zoomSteps as readonly number[], object.zoom, defaultViewSettings.zoom),
    };
}
