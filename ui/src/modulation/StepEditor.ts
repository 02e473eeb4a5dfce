// A step sequencer's steps as bars: click or drag across them to draw values, or choose a step
// with the arrow keys and move it with Up/Down (Shift finely, Home/End for 0 and 1). Each
// changed step goes to the plug-in at once; the list is read back when the gesture ends.
import { element } from "../dom";
import { maxSteps, modulation, StepSequencerConfig } from "./model";

export class StepEditor {
    readonly root: HTMLElement;
    private readonly bars: HTMLElement[] = [];
    private values: number[] = [];
    private count = 0;
    private selected = 0;
    private dragging = false;
    private lastStep = -1;

    constructor (prefix: string, private readonly id: number, private readonly changed: () => void) {
        this.root = element ("div", "mod-steps");
        this.root.id = `${prefix}-steps`;
        this.root.tabIndex = 0;
        this.root.setAttribute ("role", "slider");
        this.root.setAttribute ("aria-label", "Step values: arrow keys choose a step and set it");
        this.root.setAttribute ("aria-valuemin", "0");
        this.root.setAttribute ("aria-valuemax", "1");
        for (let step = 0; step < maxSteps; ++step) {
            const bar = element ("div", "mod-step");
            bar.append (element ("div", "mod-step-fill"));
            this.bars.push (bar);
            this.root.append (bar);
        }
        this.listen();
    }

    setConfig (config: StepSequencerConfig): void {
        if (this.dragging)
            return;
        this.values = config.stepValues.slice();
        this.count = config.stepCount;
        this.selected = Math.min (this.selected, this.count - 1);
        this.show();
    }

    showCurrentStep (step: number): void {
        if (String (step) === this.root.dataset.currentStep)
            return;
        this.bars.forEach ((bar, index) => bar.classList.toggle ("playing", index === step));
        this.root.dataset.currentStep = String (step);
    }

    private show (): void {
        this.bars.forEach ((bar, index) => {
            bar.hidden = index >= this.count;
            (bar.firstElementChild as HTMLElement).style.height = `${(this.values[index] * 100).toFixed (1)}%`;
            bar.classList.toggle ("selected", index === this.selected);
        });
        this.root.dataset.values = this.values.slice (0, this.count).map ((value) => value.toFixed (3)).join (" ");
        const value = this.values[this.selected] ?? 0;
        this.root.setAttribute ("aria-valuenow", value.toFixed (2));
        this.root.setAttribute ("aria-valuetext", `Step ${this.selected + 1} of ${this.count}: ${Math.round (value * 100)} %`);
    }

    private set (step: number, value: number): void {
        const limited = Math.min (1, Math.max (0, value));
        if (step < 0 || step >= this.count || limited === this.values[step])
            return;
        this.values[step] = limited;
        this.show();
        void modulation.setStepValue (this.id, step, limited);
    }

    /** The step and value under a pointer position. */
    private at (event: PointerEvent): { step: number; value: number } {
        const box = this.root.getBoundingClientRect();
        const step = Math.floor ((event.clientX - box.left) / box.width * this.count);
        return { step: Math.min (this.count - 1, Math.max (0, step)), value: 1 - (event.clientY - box.top) / box.height };
    }

    private listen (): void {
        this.root.addEventListener ("pointerdown", (event) => {
            if (event.button !== 0 || this.count < 1)
                return;
            event.preventDefault();
            this.root.focus();
            this.root.setPointerCapture (event.pointerId);
            this.dragging = true;
            const { step, value } = this.at (event);
            this.selected = step;
            this.lastStep = step;
            this.set (step, value);
            this.show();
        });

        this.root.addEventListener ("pointermove", (event) => {
            if (! this.dragging)
                return;
            const { step, value } = this.at (event);
            // A fast stroke skips bars: those it crossed take the value too, the bar it left keeps its own.
            const from = this.lastStep < 0 ? step : this.lastStep;
            const direction = step >= from ? 1 : -1;
            for (let s = from === step ? step : from + direction; s !== step + direction; s += direction)
                this.set (s, value);
            this.lastStep = step;
            this.selected = step;
            this.show();
        });

        const end = () => {
            if (this.dragging) {
                this.dragging = false;
                this.lastStep = -1;
                this.changed();
            }
        };
        this.root.addEventListener ("pointerup", end);
        this.root.addEventListener ("pointercancel", end);
        this.root.addEventListener ("lostpointercapture", end);

        this.root.addEventListener ("keydown", (event) => {
            if (this.count < 1)
                return;
            const fine = event.shiftKey ? 0.01 : 0.05;
            const current = this.values[this.selected] ?? 0;
            const actions: Record<string, () => void> = {
                ArrowLeft: () => { this.selected = Math.max (0, this.selected - 1); this.show(); },
                ArrowRight: () => { this.selected = Math.min (this.count - 1, this.selected + 1); this.show(); },
                ArrowUp: () => this.set (this.selected, current + fine),
                ArrowDown: () => this.set (this.selected, current - fine),
                Home: () => this.set (this.selected, 0),
                End: () => this.set (this.selected, 1),
            };
            const action = actions[event.key];
            if (action !== undefined) {
                event.preventDefault();
                action();
            }
        });
        this.root.addEventListener ("keyup", (event) => {
            if (event.key === "ArrowUp" || event.key === "ArrowDown" || event.key === "Home" || event.key === "End")
                this.changed();
        });
    }
}
