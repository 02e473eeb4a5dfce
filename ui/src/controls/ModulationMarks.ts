// What the modulators do to a control, drawn on its bar: a band over the range they sweep and a
// mark at the value the sound plays now, both fed by the plug-in's "modulation" event. They move
// by transforms only, so a feed tick costs no layout.
import "../styles/modulation-marks.css";
import type { SliderState } from "../bridge/juce-bridge";
import type { ModulationFeed, ModulationTarget } from "../bridge/plugin";
import { element } from "../dom";
import { modulatedSpan } from "./modulationRange";

export interface ModulatedControl {
    root: HTMLElement;
    state: SliderState;
    target: ModulationTarget;
}

class Marks {
    private readonly band = element ("span", "mod-band");
    private readonly track = element ("span", "mod-live-track");
    private readonly live = element ("span", "mod-live");
    private shown = false;
    private lastBand = "";
    private lastLive = "";

    constructor (private readonly control: ModulatedControl) {
        this.track.append (this.live);
        this.band.setAttribute ("aria-hidden", "true");
        this.track.setAttribute ("aria-hidden", "true");
        const bar = control.root.querySelector (".control-bar") ?? control.root;
        bar.append (this.band, this.track);
        this.show (undefined, 0);
    }

    show (range: [number, number] | undefined, offset: number): void {
        const span = range === undefined ? null
                                         : modulatedSpan (this.control.target, this.control.state.properties,
                                                          this.control.state.getScaledValue(), range, offset);
        if (span === null) {
            if (this.shown || this.control.root.dataset.modulated === undefined) {
                this.band.hidden = this.track.hidden = true;
                this.control.root.dataset.modulated = "false";
                this.live.removeAttribute ("data-value");
                this.shown = false;
            }
            return;
        }

        if (! this.shown) {
            this.band.hidden = this.track.hidden = false;
            this.control.root.dataset.modulated = "true";
            this.shown = true;
        }
        const percent = (fraction: number) => (fraction * 100).toFixed (2);
        const band = `translateX(${percent (span.low)}%) scaleX(${Math.max (0.004, span.high - span.low).toFixed (4)})`;
        const live = `translateX(${percent (span.live)}%)`;
        // Only what changed is written.
        if (band !== this.lastBand)
            this.band.style.transform = this.lastBand = band;
        if (live !== this.lastLive) {
            this.track.style.transform = this.lastLive = live;
            this.live.dataset.value = span.liveValue.toPrecision (4);
        }
    }
}

/** The marks of every modulated control. */
export class ModulationMarks {
    private readonly marks: Array<{ target: ModulationTarget; marks: Marks }>;

    constructor (controls: ModulatedControl[]) {
        this.marks = controls.map ((control) => ({ target: control.target, marks: new Marks (control) }));
    }

    show (feed: ModulationFeed | null | undefined): void {
        for (const { target, marks } of this.marks) {
            const range = feed?.ranges?.[target];
            const offset = Number (feed?.offsets?.[target] ?? 0);
            marks.show (Array.isArray (range) && range.length === 2 ? [Number (range[0]), Number (range[1])] : undefined,
                        Number.isFinite (offset) ? offset : 0);
        }
    }
}
