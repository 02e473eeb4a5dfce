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
    /** What each part shows now: a tick of the feed writes only the parts whose text changed. */
    private readonly written = new Map<string, string>();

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
        // The hold tick sits at the left edge of a layer as wide as the track, moved by a
        // transform: it moves with every tick of the feed and so must not lay anything out.
        this.hold = element ("div", "level-hold-track");
        this.hold.append (element ("div", "level-hold"));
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

        const position = (db: number) => meterPosition (db).toFixed (4);
        this.write ("peak", `scaleX(${position (peak)})`, (text) => { this.peak.style.transform = text; });
        this.write ("rms", `scaleX(${position (rms)})`, (text) => { this.rms.style.transform = text; });
        this.write ("hold", `translateX(${(meterPosition (hold) * 100).toFixed (2)}%)`,
                    (text) => { this.hold.style.transform = text; });
        this.write ("value", Number.isFinite (hold) && hold > -90 ? hold.toFixed (1) : "-inf",
                    (text) => { this.value.textContent = text; });
        this.write ("clip", String (clipped), () => this.clip.classList.toggle ("on", clipped));

        const now = Math.min (meterRange.maxDb, Math.max (meterRange.minDb, Number.isFinite (hold) ? hold : -90));
        for (const [name, text] of [["aria-valuenow", now.toFixed (1)],
                                    ["aria-valuetext", `peak ${formatDbfs (hold)}, RMS ${formatDbfs (rms)}${clipped ? ", clipped" : ""}`],
                                    ["data-peak", peak.toFixed (2)], ["data-rms", rms.toFixed (2)]])
            this.write (name, text, () => this.root.setAttribute (name, text));
    }

    private write (part: string, text: string, apply: (text: string) => void): void {
        if (this.written.get (part) !== text) {
            this.written.set (part, text);
            apply (text);
        }
    }

    private zeroMark (): HTMLElement {
        const mark = element ("div", "level-zero");
        mark.style.left = `${meterPosition (0) * 100}%`;
        return mark;
    }
}
