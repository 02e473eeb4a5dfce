// The selected point's values as fields to type into: frequency, gain, Q, drive and shape, with
// its filter type and its on/off switch (both the same in every state).
// A typed value is taken on Enter or when the field is left, limited to the plug-in's range;
// text that means no number puts the old value back.
import type { EQPoint, SaturationType } from "../bridge/plugin";
import { frequencyFormat, numberFormat, ValueFormat } from "../controls/format";
import { type FilterType, filterTypes } from "../display/response";
import { clamp, pointRanges, saturationTypes } from "./editing";

const filterTypeNames: Record<FilterType, string> = {
    bell: "Bell", lowShelf: "Low shelf", highShelf: "High shelf", lowCut: "Low cut", highCut: "High cut",
    notch: "Notch",
};

/** A change of the selected point's type or switch. */
export interface PointSettingChange {
    type?: FilterType;
    enabled?: boolean;
}

type NumericField = "freq" | "gain" | "q" | "drive";

const fields: { key: NumericField; label: string; format: ValueFormat }[] = [
    { key: "freq", label: "Freq", format: frequencyFormat },
    { key: "gain", label: "Gain", format: numberFormat (1, "dB", true) },
    { key: "q", label: "Q", format: numberFormat (2) },
    { key: "drive", label: "Drive", format: numberFormat (2) },
];

function labelled (id: string, text: string, field: HTMLElement): HTMLElement {
    const wrapper = document.createElement ("div");
    wrapper.className = "inspector-field";
    const label = document.createElement ("label");
    label.htmlFor = id;
    label.textContent = text;
    wrapper.append (label, field);
    return wrapper;
}

export class PointInspector {
    readonly root: HTMLElement;
    private readonly pointSelect: HTMLSelectElement;
    private readonly inputs = new Map<NumericField, HTMLInputElement>();
    private readonly shape: HTMLSelectElement;
    private readonly type: HTMLSelectElement;
    private readonly enabled: HTMLInputElement;
    private point: EQPoint | null = null;

    constructor (private readonly onChange: (values: Partial<EQPoint>) => void,
                 private readonly onSelect: (index: number) => void,
                 private readonly onSetting: (change: PointSettingChange) => void) {
        this.root = document.createElement ("div");
        this.root.id = "pointInspector";
        this.root.className = "point-inspector";
        this.root.setAttribute ("role", "group");
        this.root.setAttribute ("aria-label", "Selected point");

        this.pointSelect = document.createElement ("select");
        this.pointSelect.id = "inspector-point";
        this.pointSelect.addEventListener ("change", () => this.onSelect (Number (this.pointSelect.value)));
        this.root.append (labelled (this.pointSelect.id, "Point", this.pointSelect));

        this.type = document.createElement ("select");
        this.type.id = "inspector-type";
        for (const type of filterTypes)
            this.type.add (new Option (filterTypeNames[type], type));
        this.type.addEventListener ("change", () => this.onSetting ({ type: this.type.value as FilterType }));
        this.root.append (labelled (this.type.id, "Type", this.type));

        this.enabled = document.createElement ("input");
        this.enabled.type = "checkbox";
        this.enabled.id = "inspector-enabled";
        this.enabled.title = "Off: the point plays nothing (no filter, no saturation)";
        this.enabled.addEventListener ("change", () => this.onSetting ({ enabled: this.enabled.checked }));
        this.root.append (labelled (this.enabled.id, "On", this.enabled));

        for (const { key, label, format } of fields) {
            const input = document.createElement ("input");
            input.id = `inspector-${key}`;
            input.type = "text";
            input.autocomplete = "off";
            input.spellcheck = false;
            input.addEventListener ("keydown", (event) => {
                if (event.key === "Enter") {
                    event.preventDefault();
                    this.commit (key, format);
                } else if (event.key === "Escape") {
                    delete input.dataset.typing;
                    this.show();
                }
            });
            input.addEventListener ("input", () => { input.dataset.typing = "true"; });
            input.addEventListener ("change", () => {
                if (input.dataset.typing === "true")
                    this.commit (key, format);
            });
            this.inputs.set (key, input);
            this.root.append (labelled (input.id, label, input));
        }

        this.shape = document.createElement ("select");
        this.shape.id = "inspector-shape";
        for (const type of saturationTypes)
            this.shape.add (new Option (type, type));
        this.shape.addEventListener ("change", () => this.onChange ({ satType: this.shape.value as SaturationType }));
        this.root.append (labelled (this.shape.id, "Shape", this.shape));
    }

    setPoint (point: EQPoint | null, index: number, count: number, type: FilterType, enabled: boolean): void {
        this.point = point;
        this.type.value = type;
        this.enabled.checked = enabled;
        if (this.pointSelect.options.length !== count)
            this.pointSelect.replaceChildren (...Array.from ({ length: count }, (_, i) => new Option (String (i + 1), String (i))));
        this.pointSelect.value = String (index);
        this.show();
    }

    private show (): void {
        for (const { key, format } of fields) {
            const input = this.inputs.get (key)!;
            input.classList.remove ("invalid");
            // A field being typed into keeps its text until it is taken.
            if (input.dataset.typing !== "true")
                input.value = this.point === null ? "" : format.format (this.point[key]);
        }
        this.shape.value = this.point?.satType ?? "none";
    }

    private commit (key: NumericField, format: ValueFormat): void {
        const input = this.inputs.get (key)!;
        const value = format.parse (input.value);
        delete input.dataset.typing;

        if (this.point === null || value === null) {
            input.classList.toggle ("invalid", value === null);
            input.value = this.point === null ? "" : format.format (this.point[key]);
            return;
        }

        const limited = clamp (value, pointRanges[key]);
        input.classList.remove ("invalid");
        input.value = format.format (limited);
        this.onChange ({ [key]: limited });
    }
}
