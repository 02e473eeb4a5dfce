// The input and output level meters: a bar for the RMS, a lighter one for the peak, a tick at
// the peak hold and a clip lamp, in dBFS from -60 to +6. Each meter is an ARIA meter whose value
// is the peak hold, spoken with the RMS in its value text.
import type { LevelMeterReading } from "../bridge/plugin";
import { element } from "../dom";

export const meterRange = { minDb: -60, maxDb: 6 };

/** Where a level lies along a meter, 0 to 1. */
export function meterPosition (db: number): number {
    const position = (db - meterRange.minDb) / (meterRange.maxDb - meterRange.minDb);
    return Number.isFinite (position) ? Math.min (1, Math.max (0, position)) : 0;
}

/** A level as the meters write it: "-6.0 dBFS", or "-inf dBFS" at the floor. */
export function formatDbfs (db: number): string {
    return Number.isFinite (db) && db > -90 ? `${db.toFixed (1)} dBFS` : "-inf dBFS";
}

export class LevelMeter {
    readonly root: HTMLElement;
    private readonly track: HTMLElement;
    private readonly rms: HTMLElement;
    private readonly peak: HTMLElement;
    private readonly hold: HTMLElement;
    private readonly value: HTMLElement;
    private readonly clip: HTMLElement;
    private shown = "";

    constructor (id: string, label: string, accessibleName: string) {
        this.root = element ("div", "level-meter");
        this.root.id = id;
        this.root.setAttribute ("role", "meter");
        this.root.setAttribute ("aria-label", accessibleName);
        this.root.setAttribute ("aria-valuemin", String (meterRange.minDb));
        this.root.setAttribute ("aria-valuemax", String (meterRange.maxDb));

        this.track = element ("div", "level-track");
        this.peak = element ("div", "level-peak");
        this.rms = element ("div", "level-rms");
        this.hold = element ("div", "level-hold");
        this.track.append (this.peak, this.rms, this.hold, this.zeroMark());
        this.value = element ("span", "level-value");
        this.clip = element ("span", "level-clip", "CLIP");
        for (const part of [this.track, this.value, this.clip])
            part.setAttribute ("aria-hidden", "true");
        this.root.append (element ("span", "level-label", label), this.track, this.value, this.clip);
        this.show ({ peak: -90, hold: -90, rms: -90, clip: false });
    }

    show (reading: LevelMeterReading): void {
        const peak = Number (reading?.peak), hold = Number (reading?.hold), rms = Number (reading?.rms);
        const clipped = reading?.clip === true;
        const key = `${peak} ${hold} ${rms} ${clipped}`;
        if (key === this.shown)
            return;
        this.shown = key;

        this.peak.style.transform = `scaleX(${meterPosition (peak)})`;
        this.rms.style.transform = `scaleX(${meterPosition (rms)})`;
        this.hold.style.left = `${meterPosition (hold) * 100}%`;
        this.value.textContent = Number.isFinite (hold) && hold > -90 ? hold.toFixed (1) : "-inf";
        this.clip.classList.toggle ("on", clipped);

        const now = Math.min (meterRange.maxDb, Math.max (meterRange.minDb, Number.isFinite (hold) ? hold : -90));
        this.root.setAttribute ("aria-valuenow", now.toFixed (1));
        this.root.setAttribute ("aria-valuetext",
                                `peak ${formatDbfs (hold)}, RMS ${formatDbfs (rms)}${clipped ? ", clipped" : ""}`);
        this.root.dataset.peak = peak.toFixed (2);
        this.root.dataset.rms = rms.toFixed (2);
    }

    private zeroMark (): HTMLElement {
        const mark = element ("div", "level-zero");
        mark.style.left = `${meterPosition (0) * 100}%`;
        return mark;
    }
}
