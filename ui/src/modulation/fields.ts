// The small controls of the modulation panel: a typed number in real units (arrow keys step
// it, Shift finely), a choice and an on/off button. Each reports a change through its callback
// and shows what it is given, except while the user is typing into it.
import type { ValueFormat } from "../controls/format";
import { element } from "../dom";

export interface NumberFieldOptions {
    id: string;
    label: string;
    format: ValueFormat;
    min: number;
    max: number;
    step: number;
    /** Steps multiply the value instead of adding to it (times, frequencies). */
    logarithmic?: boolean;
    onChange: (value: number) => void;
}

export class NumberField {
    readonly root: HTMLElement;
    readonly input: HTMLInputElement;
    private value = 0;

    constructor (private readonly options: NumberFieldOptions) {
        this.root = element ("div", "mod-field");
        const label = element ("label", "mod-label", options.label);
        this.input = element ("input", "mod-number");
        this.input.type = "text";
        this.input.id = options.id;
        this.input.spellcheck = false;
        this.input.autocomplete = "off";
        this.input.title = `${options.label}: ${options.format.format (options.min)} to ${options.format.format (options.max)}; arrow keys step`;
        label.htmlFor = options.id;
        this.root.append (label, this.input);

        this.input.addEventListener ("focus", () => this.input.select());
        this.input.addEventListener ("change", () => this.commit());
        this.input.addEventListener ("blur", () => this.show());
        this.input.addEventListener ("keydown", (event) => {
            if (event.key === "Enter") {
                event.preventDefault();
                this.commit();
            } else if (event.key === "Escape") {
                event.preventDefault();
                this.show (true);
            } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
                event.preventDefault();
                this.stepBy (event.key === "ArrowUp" ? 1 : -1, event.shiftKey);
            }
        });
    }

    setValue (value: number): void {
        this.value = value;
        this.show();
    }

    private show (evenWhileTyping = false): void {
        if (evenWhileTyping || document.activeElement !== this.input) {
            this.input.value = this.options.format.format (this.value);
            this.input.classList.remove ("invalid");
        }
    }

    private limit (value: number): number {
        return Math.min (this.options.max, Math.max (this.options.min, value));
    }

    private stepBy (direction: number, fine: boolean): void {
        const { step, logarithmic } = this.options;
        const size = fine ? step / 10 : step;
        const next = logarithmic ? this.value * Math.pow (1 + size, direction) : this.value + direction * size;
        this.apply (this.limit (Number (next.toPrecision (6))));
        this.show (true);
    }

    private commit (): void {
        const parsed = this.options.format.parse (this.input.value);
        if (parsed === null) {
            this.input.classList.add ("invalid");
            return;
        }
        this.apply (this.limit (parsed));
        this.show (true);
    }

    private apply (value: number): void {
        if (value !== this.value) {
            this.value = value;
            this.options.onChange (value);
        }
    }
}

export class ChoiceField {
    readonly root: HTMLElement;
    readonly select: HTMLSelectElement;

    constructor (id: string, label: string, choices: readonly string[], onChange: (index: number) => void,
                 values: readonly number[] = choices.map ((_, index) => index)) {
        this.root = element ("div", "mod-field");
        const labelElement = element ("label", "mod-label", label);
        this.select = element ("select", "mod-select");
        this.select.id = id;
        labelElement.htmlFor = id;
        choices.forEach ((choice, index) => {
            const option = element ("option", "", choice);
            option.value = String (values[index]);
            this.select.append (option);
        });
        this.root.append (labelElement, this.select);
        this.select.addEventListener ("change", () => onChange (Number (this.select.value)));
    }

    /** A value that is none of the choices shows as an extra entry, so nothing is misreported. */
    setValue (value: number): void {
        const wanted = String (value);
        if (! Array.from (this.select.options).some ((option) => option.value === wanted)) {
            Array.from (this.select.options).filter ((option) => option.dataset.unknown === "true")
                .forEach ((option) => option.remove());
            const option = element ("option", "", `Other (${wanted})`);
            option.value = wanted;
            option.dataset.unknown = "true";
            option.disabled = true;
            this.select.append (option);
        }
        this.select.value = wanted;
    }
}

export class ToggleField {
    readonly root: HTMLButtonElement;
    private on = false;

    constructor (id: string, label: string, onChange: (on: boolean) => void) {
        this.root = element ("button", "mod-toggle", label);
        this.root.type = "button";
        this.root.id = id;
        this.root.addEventListener ("click", () => {
            this.setValue (! this.on);
            onChange (this.on);
        });
    }

    setValue (on: boolean): void {
        this.on = on;
        this.root.setAttribute ("aria-pressed", String (on));
    }
}
