// Controls bound to the plug-in's relays. Every control shows its value in real units, takes a
// typed value, moves finely with Shift (drag, wheel, arrow keys), resets to its default on
// double-click, makes each drag one host gesture, and carries its host parameter index for
// the host's parameter menus.
import type { SliderState, ToggleState } from "../bridge/juce-bridge";
import { rangeMessage, ValueFormat } from "./format";
import { element } from "../dom";

export const parameterIndexAttribute = "data-parameter-index";

/** Wheel steps or key presses on one control with no longer pause between them are one gesture. */
const gestureRunPauseMs = 600;

function markParameterIndex (target: HTMLElement, state: SliderState | ToggleState): void {
    const update = () => target.setAttribute (parameterIndexAttribute, String (state.properties.parameterIndex));
    state.propertiesChangedEvent.addListener (update);
    update();
}

export interface SliderControlOptions {
    id: string;
    label: string;
    state: SliderState;
    format: ValueFormat;
    defaultValue: number;
    className?: string;
    /** Shown in place of the name, for example the filter's on/off button. */
    headElement?: HTMLElement;
}

/** A horizontal bar with its name and an editable value. */
export class SliderControl {
    readonly root: HTMLElement;
    protected readonly state: SliderState;
    protected readonly bar: HTMLElement;
    private readonly fill: HTMLElement;
    private readonly input: HTMLInputElement;
    private readonly message: HTMLElement;
    private readonly format: ValueFormat;
    private readonly defaultValue: number;
    private dragging = false;
    private dragStart = { x: 0, normalised: 0 };
    private wheelGestureTimer = 0;
    private readonly headElement: HTMLElement | undefined;

    constructor (options: SliderControlOptions) {
        this.state = options.state;
        this.format = options.format;
        this.defaultValue = options.defaultValue;
        this.headElement = options.headElement;

        this.root = element ("div", "control slider " + (options.className ?? ""));
        this.root.id = options.id;
        this.root.title = options.label;
        const head = element ("div", "control-head");
        const label = element ("label", "control-label", options.label);
        this.input = element ("input", "control-value");
        this.input.type = "text";
        this.input.id = options.id + "-value";
        this.input.spellcheck = false;
        this.input.setAttribute ("aria-label", options.label + " value");
        label.htmlFor = this.input.id;
        head.append (options.headElement ?? label, this.input);

        this.bar = element ("div", "control-bar");
        this.bar.tabIndex = 0;
        this.bar.setAttribute ("role", "slider");
        this.bar.setAttribute ("aria-label", options.label);
        this.fill = element ("div", "control-fill");
        this.bar.append (this.fill);
        // Why a typed value was refused; it stays until the next value is typed.
        this.message = element ("div", "control-message");
        this.message.id = options.id + "-message";
        this.message.setAttribute ("role", "alert");
        this.message.hidden = true;
        this.root.append (head, this.bar, this.message);

        markParameterIndex (this.root, this.state);
        this.state.valueChangedEvent.addListener (() => this.show());
        this.state.propertiesChangedEvent.addListener (() => {
            this.showRange();
            this.show();
        });
        this.listen();
        this.showRange();
        this.show();
    }

    /** Sets a value in real units as one gesture. */
    setValue (value: number): void {
        this.endGestureRun();
        const { start, end } = this.state.properties;
        const limited = Math.min (end, Math.max (start, value));
        this.state.sliderDragStarted();
        this.state.setNormalisedValue (this.normalisedOf (limited));
        this.state.sliderDragEnded();
        this.show();
    }

    private showRange (): void {
        const { start, end } = this.state.properties;
        this.bar.setAttribute ("aria-valuemin", String (start));
        this.bar.setAttribute ("aria-valuemax", String (end));
    }

    protected show (): void {
        const value = this.state.getScaledValue();
        const normalised = Math.min (1, Math.max (0, this.state.getNormalisedValue() || 0));
        this.fill.style.transform = `scaleX(${normalised})`;
        this.bar.setAttribute ("aria-valuenow", String (Number (value.toPrecision (6))));
        this.bar.setAttribute ("aria-valuetext", this.format.format (value));

        if (document.activeElement !== this.input) {
            this.input.value = this.format.format (value);
            this.input.style.width = `calc(${Math.max (3, this.input.value.length)}ch + 6px)`;
        }
    }

    private normalisedOf (value: number): number {
        const { start, end, skew } = this.state.properties;
        return end > start ? Math.pow ((value - start) / (end - start), skew) : 0;
    }

    /** One step of the keyboard or the wheel, as a normalised distance. */
    private step (fine: boolean): number {
        const { start, end, interval } = this.state.properties;
        const steps = interval > 0 ? (end - start) / interval : 100;
        const coarse = Math.max (1 / 100, 1 / steps);
        return fine ? Math.max (1 / steps, coarse / 10) : coarse;
    }

    private moveBy (normalisedDelta: number): void {
        this.state.setNormalisedValue (this.state.getNormalisedValue() + normalisedDelta);
        this.show();
    }

    private listen (): void {
        this.listenToDrags();
        this.listenToWheelAndKeys();
        this.listenToTypedValues();

        this.root.addEventListener ("dblclick", (event) => {
            if (event.target !== this.input && ! (this.headElement?.contains (event.target as Node) ?? false))
                this.setValue (this.defaultValue);
        });
    }

    private listenToDrags (): void {
        const bar = this.bar;

        bar.addEventListener ("pointerdown", (event) => {
            if (event.button !== 0)
                return;
            event.preventDefault();
            bar.focus();
            bar.setPointerCapture (event.pointerId);
            this.dragging = true;
            this.state.sliderDragStarted();

            // A click on the bar jumps there; Shift starts a fine drag from the current value.
            const box = bar.getBoundingClientRect();
            if (! event.shiftKey)
                this.state.setNormalisedValue ((event.clientX - box.left) / box.width);
            this.dragStart = { x: event.clientX, normalised: this.state.getNormalisedValue() };
            this.show();
        });

        bar.addEventListener ("pointermove", (event) => {
            if (! this.dragging)
                return;
            const box = bar.getBoundingClientRect();
            const speed = event.shiftKey ? 0.1 : 1;
            const position = this.dragStart.normalised + (event.clientX - this.dragStart.x) / box.width * speed;
            this.state.setNormalisedValue (position);
            this.show();
        });

        const endDrag = () => {
            if (this.dragging) {
                this.dragging = false;
                this.state.sliderDragEnded();
            }
        };
        bar.addEventListener ("pointerup", endDrag);
        bar.addEventListener ("pointercancel", endDrag);
        bar.addEventListener ("lostpointercapture", endDrag);
    }

    private listenToWheelAndKeys (): void {
        const bar = this.bar;

        // A run of wheel steps or key presses is one gesture, so one undo step; it ends when they
        // pause, when the bar loses the focus, and before a shortcut (undo must not find it open).
        bar.addEventListener ("wheel", (event) => {
            event.preventDefault();
            const direction = event.deltaY < 0 || event.deltaX > 0 ? 1 : -1;
            this.continueGestureRun();
            this.moveBy (direction * this.step (event.shiftKey));
        }, { passive: false });
        bar.addEventListener ("blur", () => this.endGestureRun());

        bar.addEventListener ("keydown", (event) => {
            const keys: Record<string, number> = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1,
                                                   PageUp: 10, PageDown: -10 };
            if (event.ctrlKey || event.metaKey || event.altKey) {
                this.endGestureRun();
            } else if (event.key in keys) {
                event.preventDefault();
                this.continueGestureRun();
                this.moveBy (keys[event.key] * this.step (event.shiftKey));
            } else if (event.key === "Home" || event.key === "End") {
                event.preventDefault();
                const { start, end } = this.state.properties;
                this.setValue (event.key === "Home" ? start : end);
            } else if (event.key === "Delete" || event.key === "Backspace") {
                event.preventDefault();
                this.setValue (this.defaultValue);
            }
        });
    }

    private continueGestureRun (): void {
        if (this.wheelGestureTimer === 0)
            this.state.sliderDragStarted();
        window.clearTimeout (this.wheelGestureTimer);
        this.wheelGestureTimer = window.setTimeout (() => this.endGestureRun(), gestureRunPauseMs);
    }

    private endGestureRun (): void {
        if (this.wheelGestureTimer === 0)
            return;
        window.clearTimeout (this.wheelGestureTimer);
        this.wheelGestureTimer = 0;
        this.state.sliderDragEnded();
    }

    private listenToTypedValues (): void {
        this.input.addEventListener ("focus", () => this.input.select());
        this.input.addEventListener ("keydown", (event) => {
            if (event.key === "Enter") {
                event.preventDefault();
                this.commitTypedValue();
                this.input.blur();
            } else if (event.key === "Escape") {
                event.preventDefault();
                this.input.blur();
            }
        });
        this.input.addEventListener ("blur", () => this.show());
        this.input.addEventListener ("change", () => this.commitTypedValue());
    }

    private commitTypedValue (): void {
        const value = this.format.parse (this.input.value);
        const { start, end } = this.state.properties;
        const refusal = rangeMessage (value, start, end, this.format);
        if (refusal === null && value !== null && value !== this.state.getScaledValue())
            this.setValue (value);

        this.input.classList.toggle ("invalid", refusal !== null);
        this.input.setAttribute ("aria-invalid", String (refusal !== null));
        if (refusal !== null)
            this.input.setAttribute ("aria-describedby", this.message.id);
        else
            this.input.removeAttribute ("aria-describedby");
        this.message.textContent = refusal ?? "";
        this.message.hidden = refusal === null;
        this.input.value = this.format.format (this.state.getScaledValue());
    }
}

//==============================================================================
export interface ChoiceControlOptions {
    id: string;
    label: string;
    state: SliderState;
    choices: readonly string[];
    defaultIndex: number;
}

/** A choice parameter (bound through a slider relay whose value is the choice's index). */
export class ChoiceControl {
    readonly root: HTMLElement;
    private readonly select: HTMLSelectElement;
    private readonly state: SliderState;
    private readonly choices: readonly string[];

    constructor (options: ChoiceControlOptions) {
        this.state = options.state;
        this.choices = options.choices;
        this.root = element ("div", "control choice");
        this.root.id = options.id;
        const label = element ("label", "control-label", options.label);
        this.select = element ("select", "control-select");
        this.select.id = options.id + "-select";
        label.htmlFor = this.select.id;
        options.choices.forEach ((choice, index) => {
            const option = element ("option", "", choice);
            option.value = String (index);
            this.select.append (option);
        });
        this.root.append (label, this.select);

        markParameterIndex (this.root, this.state);
        this.state.valueChangedEvent.addListener (() => this.show());
        this.select.addEventListener ("change", () => this.setIndex (Number (this.select.value)));
        this.root.addEventListener ("dblclick", () => this.setIndex (options.defaultIndex));
        this.select.addEventListener ("wheel", (event) => {
            event.preventDefault();
            this.setIndex (this.index() + (event.deltaY < 0 ? 1 : -1));
        }, { passive: false });
        this.show();
    }

    index (): number {
        return Math.round (this.state.getScaledValue());
    }

    setIndex (index: number): void {
        const limited = Math.min (this.choices.length - 1, Math.max (0, Math.round (index)));
        const { start, end } = this.state.properties;
        this.state.sliderDragStarted();
        this.state.setNormalisedValue (end > start ? (limited - start) / (end - start) : 0);
        this.state.sliderDragEnded();
        this.show();
    }

    private show (): void {
        this.select.value = String (this.index());
    }
}

//==============================================================================
/** An on/off button. */
export class ToggleControl {
    readonly root: HTMLButtonElement;
    private readonly state: ToggleState;

    constructor (id: string, label: string, state: ToggleState, className = "") {
        this.state = state;
        this.root = element ("button", "toggle " + className, label);
        this.root.id = id;
        this.root.type = "button";
        markParameterIndex (this.root, state);
        state.valueChangedEvent.addListener (() => this.show());
        this.root.addEventListener ("click", () => {
            state.setValue (! state.getValue());
            this.show();
        });
        this.show();
    }

    private show (): void {
        this.root.setAttribute ("aria-pressed", String (this.state.getValue()));
    }
}
