// Preset editing in oVlo Pro: "New preset" and "Edit" in the preset browser, and while editing
// a bar above the display with the working preset's name, its states as tabs (add, move,
// remove), the morph-preview switch, saving into a category and leaving edit mode; the
// edited state's points as handles over the display, and the selected point's values below it.
//
// The plug-in plays the working preset while editing. With the preview switch off, choosing a
// state moves the morph control onto that state, so what is heard is the state being edited;
// with it on, the morph control stays where the user puts it.
import type { SliderState } from "../bridge/juce-bridge";
import type { EQPoint } from "../bridge/plugin";
import type { EqDisplay } from "../display/EqDisplay";
import { isPointOn, typeOfPoint } from "../display/response";
import type { PresetBrowser } from "../presets/PresetBrowser";
import { historyStepEvent } from "../history/historyKeys";
import { button, textInput } from "../dom";
import { clamp, editing, errorOf, limitPoint, maxNameLength, parseWorkingPreset, pointCountRange, Throttle,
         WorkingPreset } from "./editing";
import { NewPresetDialog } from "./NewPresetDialog";
import { PointEditor } from "./PointEditor";
import { PointInspector, type PointSettingChange } from "./PointInspector";
import { UserPresetList } from "./UserPresetList";

/** At most about thirty point updates a second reach the plug-in. */
const updateIntervalMs = 33;
/** The most points the EQ plays: points added while editing may go up to it. */
const maxPoints = 24;

export interface PresetEditingElements {
    /** The browser's last row; the user presets and the editing actions go above it. */
    folderButton: HTMLElement;
    displayBox: HTMLElement;
    display: EqDisplay;
    presets: PresetBrowser;
    morph: SliderState;
    /** The morph control's marks follow the working preset's states, and null gives them back. */
    showStateCount: (count: number | null) => void;
}

export class PresetEditor {
    private readonly ui: PresetEditingElements;
    private readonly userPresets = new UserPresetList ((entries) => this.ui.presets.setUserPresets (
        entries.map ((entry) => ({ name: entry.name, play: () => { void this.userPresets.play (entry); } }))));
    private readonly points: PointEditor;
    private readonly inspector: PointInspector;
    private readonly throttle = new Throttle (updateIntervalMs);

    private readonly newButton = button ("newPreset", "New preset\u2026", "Make a new preset");
    private readonly editButton = button ("editPreset", "Edit", "Edit a copy of the current preset");
    private readonly dialog = new NewPresetDialog ((name, count) => this.createNew (name, count));

    private readonly bar = document.createElement ("section");
    private readonly nameInput = textInput ("editName", "Preset name", "", maxNameLength);
    private readonly tabs = document.createElement ("div");
    private readonly addButton = button ("stateAdd", "+", "Add a state: a copy of what plays now", "icon-button");
    private readonly leftButton = button ("stateLeft", "\u25c2", "Move the state one place earlier", "icon-button");
    private readonly rightButton = button ("stateRight", "\u25b8", "Move the state one place later", "icon-button");
    private readonly removeButton = button ("stateRemove", "\u2715", "Remove the state", "icon-button");
    private readonly previewButton = button ("editPreview", "Preview", "Morph preview: on, the morph control moves "
                                             + "freely through the states; off, choosing a state plays it", "toggle");
    private readonly categoryInput = textInput ("editCategory", "Category (folders separated by /)", "User", maxNameLength);
    private readonly saveButton = button ("editSave", "Save", "Save into the user presets folder");
    private readonly closeButton = button ("editClose", "Done", "Leave edit mode");
    private readonly message = document.createElement ("p");

    private preset: WorkingPreset | null = null;
    private stateIndex = 0;
    private selectedPoint = 0;
    private preview = false;
    private unsaved = false;
    private current = "";

    constructor (elements: PresetEditingElements) {
        this.ui = elements;

        // In the browser: the user presets, then the two ways into edit mode.
        const actions = document.createElement ("div");
        actions.className = "edit-actions";
        actions.append (this.newButton, this.editButton);
        elements.folderButton.before (this.userPresets.root, actions);
        this.newButton.addEventListener ("click", () => this.dialog.open());
        this.editButton.addEventListener ("click", () => { void this.editCurrent(); });

        this.buildBar();

        this.points = new PointEditor (elements.displayBox, {
            onChange: (index, point) => this.changePoint (index, point),
            onSelect: (index) => this.selectPoint (index),
            onAdd: (point) => { void this.addPoint (point); },
            onRemove: (index) => { void this.removePoint (index); },
        });
        this.inspector = new PointInspector ((values) => this.changePoint (this.selectedPoint, values),
                                             (index) => this.selectPoint (index),
                                             (change) => { void this.changePointSetting (this.selectedPoint, change); });
        this.inspector.root.hidden = true;
        elements.displayBox.after (this.inspector.root);

        // An undo or redo may have changed the working preset's points or states.
        window.addEventListener (historyStepEvent, () => { void this.readBackAfterHistoryStep(); });
    }

    /** Reads the user presets and takes up an editing session that outlived an earlier page. */
    async load (): Promise<void> {
        await this.userPresets.refresh();
        const status = await editing.getEditModeStatus();
        if (status?.isEditing === true)
            await this.begin (Math.max (0, Math.round (Number (status.stateIndex) || 0)));
        this.updateActions();
    }

    /** The plug-in reports the preset that plays now. */
    showCurrent (name: string): void {
        this.current = name;
        this.userPresets.showCurrent (name);
        this.updateActions();
    }

    //==============================================================================
    private buildBar (): void {
        this.bar.id = "editBar";
        this.bar.className = "edit-bar";
        this.bar.setAttribute ("aria-label", "Preset editing");
        this.bar.hidden = true;

        const badge = document.createElement ("span");
        badge.className = "edit-badge";
        badge.textContent = "Editing";

        this.tabs.id = "editStates";
        this.tabs.className = "edit-states";
        this.tabs.setAttribute ("role", "tablist");
        this.tabs.setAttribute ("aria-label", "States");
        this.tabs.addEventListener ("keydown", (event) => this.tabKey (event));

        this.previewButton.setAttribute ("aria-pressed", "false");
        this.message.id = "editMessage";
        this.message.className = "edit-message";
        this.message.setAttribute ("role", "status");
        this.message.hidden = true;

        const group = (className: string, ...children: HTMLElement[]) => {
            const element = document.createElement ("div");
            element.className = className;
            element.append (...children);
            return element;
        };

        this.bar.append (group ("edit-group edit-name", badge, this.nameInput),
                         group ("edit-group", this.tabs, this.addButton, this.leftButton, this.rightButton,
                                this.removeButton, this.previewButton),
                         group ("edit-group edit-save", this.categoryInput, this.saveButton, this.closeButton),
                         this.message);
        this.ui.displayBox.before (this.bar);

        this.nameInput.addEventListener ("change", () => { void this.rename(); });
        this.nameInput.addEventListener ("keydown", (event) => {
            if (event.key === "Enter")
                void this.rename();
        });
        this.categoryInput.addEventListener ("keydown", (event) => {
            if (event.key === "Enter")
                void this.save();
        });
        this.addButton.addEventListener ("click", () => { void this.addState(); });
        this.leftButton.addEventListener ("click", () => { void this.moveState (-1); });
        this.rightButton.addEventListener ("click", () => { void this.moveState (1); });
        this.removeButton.addEventListener ("click", () => { void this.removeState(); });
        this.previewButton.addEventListener ("click", () => { void this.setPreview (! this.preview); });
        this.saveButton.addEventListener ("click", () => { void this.save(); });
        this.closeButton.addEventListener ("click", () => { void this.close(); });
    }

    //==============================================================================
    get isEditing (): boolean {
        return this.preset !== null;
    }

    private updateActions (): void {
        this.newButton.disabled = this.isEditing;
        const editable = this.current !== "";
        this.editButton.disabled = this.isEditing || ! editable;
        this.editButton.title = this.isEditing ? "Already editing"
                              : editable ? `Edit a copy of ${this.current}` : "Choose a preset to edit";
    }

    private say (text: string, isError = false): void {
        this.message.hidden = text === "";
        this.message.textContent = text;
        this.message.title = text;
        this.message.classList.toggle ("error", isError);
    }

    /** Makes the preset the dialog asked for and starts editing it; why not, when it fails. */
    private async createNew (name: string, count: number): Promise<string | null> {
        const answer = await editing.createNewPreset (name, count);
        const error = errorOf (answer);
        if (error !== null || parseWorkingPreset (answer) === null)
            return error ?? "The plug-in made no preset.";

        await editing.enterEditMode();
        this.dialog.close();
        this.categoryInput.value = "User";
        this.unsaved = true;
        await this.begin (0);
        return null;
    }

    /** Edits a copy of the current preset: a factory preset directly, a user preset by
        rebuilding it as a new working preset of the same name, states and points. */
    private async editCurrent (): Promise<void> {
        const name = this.current;
        const entered = await editing.enterEditMode (name);
        if (entered !== null && entered !== undefined) {
            this.categoryInput.value = "User";
            this.unsaved = true;
            await this.begin (0);
            return;
        }

        const entry = this.userPresets.find (name);
        const copy = entry === undefined ? null : parseWorkingPreset (await editing.loadUserPreset (entry.filePath));
        if (entry === undefined || copy === null || copy.states.length < 2
            || copy.numPoints < pointCountRange.min || copy.numPoints > pointCountRange.max) {
            this.say ("");
            this.userPresets.say (`${name} cannot be edited here.`);
            return;
        }

        await editing.createNewPreset (copy.name, copy.numPoints);
        await editing.enterEditMode();
        for (let states = 2; states < copy.states.length; ++states)
            await editing.addState();
        await Promise.all (copy.states.flatMap ((state, s) => state.map ((point, p) => this.sendPoint (s, p, point))));
        this.categoryInput.value = entry.categoryPath.join ("/");
        this.unsaved = false;
        await this.begin (0);
    }

    private async begin (stateIndex: number): Promise<void> {
        const preset = parseWorkingPreset (await editing.getWorkingPreset());
        if (preset === null) {
            await editing.exitEditMode();
            return;
        }

        this.preset = preset;
        this.preview = false;
        this.previewButton.setAttribute ("aria-pressed", "false");
        this.nameInput.value = preset.name;
        this.selectedPoint = 0;
        this.say ("");
        document.body.classList.add ("editing");
        // On a narrow window the browser was opened over the display to get here; it makes way.
        document.body.classList.remove ("browser-open");
        document.getElementById ("presetMenu")?.setAttribute ("aria-expanded", "false");
        this.bar.hidden = false;
        this.inspector.root.hidden = false;
        this.ui.display.setHandlesShown (false);
        this.points.show (true);
        this.updateActions();
        await this.selectState (Math.min (stateIndex, preset.states.length - 1));
        this.nameInput.focus();
    }

    private end (): void {
        this.preset = null;
        document.body.classList.remove ("editing");
        this.bar.hidden = true;
        this.inspector.root.hidden = true;
        this.points.show (false);
        this.ui.display.setEditedState (null);
        this.ui.display.setHandlesShown (true);
        this.ui.showStateCount (null);
        this.ui.presets.showEditing (null);
        this.updateActions();
    }

    private async readBackAfterHistoryStep (): Promise<void> {
        if (this.preset === null || ! await this.refetch() || this.preset === null)
            return;
        const preset: WorkingPreset = this.preset;
        this.stateIndex = clamp (this.stateIndex, { min: 0, max: preset.states.length - 1 });
        this.render();
    }

    private async refetch (): Promise<boolean> {
        const preset = parseWorkingPreset (await editing.getWorkingPreset());
        if (preset === null)
            return false;
        this.preset = preset;
        return true;
    }

    //==============================================================================
    private async selectState (index: number): Promise<void> {
        if (this.preset === null)
            return;

        this.stateIndex = clamp (index, { min: 0, max: this.preset.states.length - 1 });
        this.render();
        await editing.setEditStateIndex (this.stateIndex);
        if (! this.preview)
            this.moveMorphToState();
    }

    private moveMorphToState (): void {
        const count = this.preset?.states.length ?? 0;
        if (count < 2)
            return;

        this.ui.morph.sliderDragStarted();
        this.ui.morph.setNormalisedValue (this.stateIndex / (count - 1));
        this.ui.morph.sliderDragEnded();
    }

    private render (): void {
        const preset = this.preset;
        if (preset === null)
            return;

        const count = preset.states.length;
        const tabHadFocus = this.tabs.contains (document.activeElement);
        this.tabs.replaceChildren (...preset.states.map ((_, i) => {
            const tab = button (`editState-${i}`, String (i + 1), `State ${i + 1}`, "edit-state");
            const selected = i === this.stateIndex;
            tab.setAttribute ("role", "tab");
            tab.setAttribute ("aria-selected", String (selected));
            tab.setAttribute ("aria-label", `State ${i + 1} of ${count}`);
            tab.tabIndex = selected ? 0 : -1;
            tab.addEventListener ("click", () => { void this.selectState (i); });
            return tab;
        }));
        if (tabHadFocus)
            this.tabs.querySelector<HTMLElement> ("[aria-selected=true]")?.focus();
        this.removeButton.disabled = count <= 2;
        this.removeButton.title = count <= 2 ? "A preset keeps at least two states" : `Remove state ${this.stateIndex + 1}`;
        this.leftButton.disabled = this.stateIndex === 0;
        this.rightButton.disabled = this.stateIndex === count - 1;
        this.closeButton.textContent = this.unsaved ? "Cancel" : "Done";
        this.closeButton.title = this.unsaved ? "Leave edit mode; unsaved changes are lost" : "Leave edit mode";
        this.bar.dataset.states = String (count);
        this.ui.showStateCount (count);
        this.ui.presets.showEditing (preset.name);
        this.bar.dataset.state = String (this.stateIndex);

        const state = preset.states[this.stateIndex];
        this.points.setPoints (state, this.selectedPoint, preset.settings);
        this.inspector.setPoint (state[this.selectedPoint] ?? null, this.selectedPoint, state.length,
                                 typeOfPoint (preset.settings, this.selectedPoint),
                                 isPointOn (preset.settings, this.selectedPoint));
        this.ui.display.setEditedState ({ points: state, settings: preset.settings });
    }

    /** Arrow keys move between the state tabs, as in any tab list. */
    private tabKey (event: KeyboardEvent): void {
        const count = this.preset?.states.length ?? 0;
        const next = { ArrowLeft: this.stateIndex - 1, ArrowRight: this.stateIndex + 1, Home: 0, End: count - 1 }[event.key];
        if (next === undefined || count === 0)
            return;

        event.preventDefault();
        void this.selectState ((next + count) % count);
    }

    private selectPoint (index: number): void {
        this.selectedPoint = index;
        this.render();
    }

    /** A point's type and switch hold in every state; the plug-in plays the change at once. */
    private async changePointSetting (index: number, change: PointSettingChange): Promise<void> {
        const settings = this.preset?.settings;
        if (settings === undefined || index >= (this.preset?.numPoints ?? 0))
            return;

        if (change.type !== undefined) {
            settings.types = Array.from ({ length: this.preset!.numPoints }, (_, i) => typeOfPoint (settings, i));
            settings.types[index] = change.type;
            await editing.setPointType (index, change.type);
        }
        if (change.enabled !== undefined) {
            settings.enabled = Array.from ({ length: this.preset!.numPoints }, (_, i) => isPointOn (settings, i));
            settings.enabled[index] = change.enabled;
            await editing.setPointEnabled (index, change.enabled);
        }
        this.markUnsaved();
        this.render();
    }

    private changePoint (index: number, values: Partial<EQPoint>): void {
        const state = this.preset?.states[this.stateIndex];
        const current = state?.[index];
        if (state === undefined || current === undefined)
            return;

        const point = limitPoint ({ ...current, ...values });
        state[index] = point;
        this.selectedPoint = index;
        this.markUnsaved();
        this.render();

        const stateIndex = this.stateIndex;
        this.throttle.send (`${stateIndex}:${index}`, () => { void this.sendPoint (stateIndex, index, point); });
    }

    /** Drive and shape always go along: a call without them would reset them. */
    private sendPoint (stateIndex: number, pointIndex: number, point: EQPoint): Promise<boolean> {
        return editing.updateEQPoint (stateIndex, pointIndex, point.freq, point.q, point.gain, point.drive, point.satType);
    }

    private markUnsaved (): void {
        this.unsaved = true;
    }

    //==============================================================================
    private async addState (): Promise<void> {
        this.throttle.flush();
        const index = await editing.addState();
        if (typeof index !== "number" || index < 0 || ! await this.refetch()) {
            this.say ("No state could be added.", true);
            return;
        }
        this.markUnsaved();
        this.say ("");
        await this.selectState (index);
    }

    /** Points are added and removed in every state at once, up to the 24 the EQ plays. */
    private async addPoint (point: EQPoint): Promise<void> {
        this.throttle.flush();
        const limited = limitPoint (point);
        const index = await editing.addEQPoint (limited.freq, limited.q, limited.gain, limited.drive, limited.satType);
        if (typeof index !== "number" || index < 0 || ! await this.refetch()) {
            this.say (`A preset plays at most ${maxPoints} points.`, true);
            return;
        }
        this.markUnsaved();
        this.say ("");
        this.selectPoint (index);
    }

    private async removePoint (index: number): Promise<void> {
        this.throttle.flush();
        if (! await editing.removeEQPoint (index) || ! await this.refetch()) {
            this.say (`A preset keeps at least ${pointCountRange.min} points.`, true);
            return;
        }
        this.markUnsaved();
        this.selectPoint (Math.min (index, (this.preset?.numPoints ?? 1) - 1));
    }

    private async removeState (): Promise<void> {
        this.throttle.flush();
        if (! await editing.removeState (this.stateIndex) || ! await this.refetch()) {
            this.say ("A preset keeps at least two states.", true);
            return;
        }
        this.markUnsaved();
        await this.selectState (Math.min (this.stateIndex, (this.preset?.states.length ?? 1) - 1));
    }

    private async moveState (delta: number): Promise<void> {
        this.throttle.flush();
        const to = this.stateIndex + delta;
        if (! await editing.reorderState (this.stateIndex, to) || ! await this.refetch())
            return;
        this.markUnsaved();
        await this.selectState (to);
    }

    private async setPreview (on: boolean): Promise<void> {
        this.preview = on;
        this.previewButton.setAttribute ("aria-pressed", String (on));
        await editing.setEditMorphPreview (on);
        if (! on)
            this.moveMorphToState();
    }

    private async rename (): Promise<void> {
        const name = this.nameInput.value.trim();
        if (this.preset === null || name === this.preset.name)
            return;
        if (name === "") {
            this.nameInput.value = this.preset.name;
            this.say ("The preset needs a name.", true);
            return;
        }

        await editing.renameWorkingPreset (name);
        this.preset.name = name;
        this.markUnsaved();
        this.render();
    }

    private async save (): Promise<void> {
        this.throttle.flush();
        await this.rename();

        const category = this.categoryInput.value.trim();
        let answer;
        try {
            answer = await editing.saveUserPreset (category);
        } catch (error) {
            answer = { success: false, error: String (error) };
        }

        if (answer?.success === true) {
            this.unsaved = false;
            this.say (`Saved to ${answer.path ?? ""}`);
        } else {
            this.say (`Not saved: ${answer?.error ?? "the plug-in gave no answer"}`, true);
        }
        this.render();

        // A saved copy of a factory preset takes its place in the list.
        await Promise.all ([this.userPresets.refresh(), this.ui.presets.load()]);
    }

    private async close (): Promise<void> {
        this.throttle.flush();
        await editing.exitEditMode();
        this.end();
        this.editButton.focus();
    }
}
