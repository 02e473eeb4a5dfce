// Morph, the main control: a wide bar with a mark where each of the preset's states lies.
import { SliderControl, SliderControlOptions } from "./controls";

export class MorphControl extends SliderControl {
    private readonly marks: HTMLElement;

    constructor (options: SliderControlOptions) {
        super ({ ...options, className: "morph" });
        this.marks = document.createElement ("div");
        this.marks.className = "morph-marks";
        this.bar.append (this.marks);
    }

    /** Marks for a preset with this many states (state i lies at morph i x 127 / (states - 1)). */
    setStateCount (states: number): void {
        const marks = [];
        for (let i = 0; states > 1 && i < states; ++i) {
            const mark = document.createElement ("span");
            mark.className = "morph-mark";
            mark.style.left = `${(i / (states - 1)) * 100}%`;
            mark.title = `State ${i + 1}`;
            marks.push (mark);
        }
        this.marks.replaceChildren (...marks);
        this.root.dataset.states = String (states);
    }
}
