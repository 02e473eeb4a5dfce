// The "New preset" dialog: a name and a number of points, checked here so that the reasons show
// in the dialog's own words, and whatever the plug-in answers shown in it until a preset is made.
import { button, textInput } from "../dom";
import { maxNameLength, pointCountRange } from "./editing";

/** Makes the preset; null when it was made, otherwise why not. */
export type CreatePreset = (name: string, count: number) => Promise<string | null>;

export class NewPresetDialog {
    private readonly dialog = document.createElement ("dialog");
    private readonly name = textInput ("newPresetName", "Name", "New Preset", maxNameLength);
    private readonly points = document.createElement ("input");
    private readonly message = document.createElement ("p");

    constructor (private readonly create: CreatePreset) {
        this.dialog.id = "newPresetDialog";
        this.dialog.className = "new-preset-dialog";
        this.dialog.setAttribute ("aria-labelledby", "newPresetTitle");

        const form = document.createElement ("form");
        form.method = "dialog";
        form.noValidate = true;
        const title = document.createElement ("h2");
        title.id = "newPresetTitle";
        title.textContent = "New preset";

        this.name.required = true;
        this.points.type = "number";
        this.points.id = "newPresetPoints";
        this.points.min = String (pointCountRange.min);
        this.points.max = String (pointCountRange.max);
        this.points.step = "1";
        this.points.value = "4";
        this.points.required = true;

        const field = (text: string, input: HTMLInputElement) => {
            const label = document.createElement ("label");
            label.className = "dialog-field";
            label.append (text, input);
            return label;
        };

        this.message.id = "newPresetMessage";
        this.message.className = "edit-message error";
        this.message.setAttribute ("role", "alert");
        this.message.hidden = true;

        const cancel = button ("newPresetCancel", "Cancel", "Make no preset");
        const submit = button ("newPresetCreate", "Create", "Make the preset and start editing it");
        submit.type = "submit";
        cancel.addEventListener ("click", () => this.dialog.close());
        const row = document.createElement ("div");
        row.className = "dialog-buttons";
        row.append (cancel, submit);

        form.append (title, field ("Name", this.name),
                     field (`Points (${pointCountRange.min} to ${pointCountRange.max})`, this.points),
                     this.message, row);
        form.addEventListener ("submit", (event) => {
            event.preventDefault();
            void this.submit();
        });
        this.dialog.append (form);
        document.body.append (this.dialog);
    }

    open (): void {
        this.message.hidden = true;
        this.dialog.showModal();
        this.name.select();
    }

    close (): void {
        this.dialog.close();
    }

    private async submit (): Promise<void> {
        const name = this.name.value.trim();
        const count = Number (this.points.value);
        const problem = name === "" ? "The preset needs a name."
                      : ! Number.isInteger (count) || count < pointCountRange.min || count > pointCountRange.max
                          ? `Points: a whole number from ${pointCountRange.min} to ${pointCountRange.max}.`
                          : await this.create (name, count);

        this.message.hidden = problem === null;
        this.message.textContent = problem ?? "";
    }
}
