// One card per modulator: its settings in real units, its targets with their depths, its live
// value, and for step sequencers and MSEGs their steps and points. A card sends each change to
// the plug-in and then asks the panel to read the modulators back, so what it shows is what the
// engine holds.
import { frequencyFormat, numberFormat, parseTypedNumber, ValueFormat } from "../controls/format";
import { element } from "../dom";
import { ChoiceField, NumberField, ToggleField } from "./fields";
import { configArguments, Kind, KindFunctions, kindFunctions, kindNames, Modulator, noteValues, readLiveValue, Target,
         UnknownModulator } from "./model";
import { MSEGEditor } from "./MSEGEditor";
import { StepEditor } from "./StepEditor";

export interface CardContext {
    /** Target identifiers this edition offers, with their names. */
    targets: ReadonlyArray<{ id: string; label: string }>;
    /** Reads the modulators back after a change. */
    refresh: () => void;
    sidechainConnected: () => boolean;
}

export const kindSlugs: Record<Kind, string> = {
    [Kind.lfo]: "lfo",
    [Kind.envelopeFollower]: "env",
    [Kind.stepSequencer]: "steps",
    [Kind.mseg]: "mseg",
};

const percent = numberFormat (0, "%");
const barsFormat: ValueFormat = {
    format: (value) => `${Math.round (value)} ${Math.round (value) === 1 ? "bar" : "bars"}`,
    parse: (text) => parseTypedNumber (text, ["bar", "bars"]),
};
const signedPercent = numberFormat (0, "%", true);

/** Keeps a part of a card in step with a config read back from the plug-in. */
type Binder = (config: Modulator) => void;

export class ModulatorCard {
    readonly root: HTMLElement;
    private config: Modulator;
    private readonly functions: KindFunctions;
    private readonly binders: Binder[] = [];
    private readonly meter: HTMLElement;
    private readonly meterDot: HTMLElement;
    private readonly meterText: HTMLElement;
    private readonly targetList: HTMLElement;
    private readonly addTargetRow: HTMLElement;
    private readonly addTargetSelect: HTMLSelectElement;
    private targetRows = new Map<string, { row: HTMLElement; depth: NumberField }>();
    private steps: StepEditor | null = null;
    private mseg: MSEGEditor | null = null;
    private readonly prefix: string;

    constructor (config: Modulator, private readonly context: CardContext) {
        this.config = config;
        this.functions = kindFunctions[config.type];
        const name = `${kindNames[config.type]} ${config.id}`;
        const shortName = `${config.type === Kind.envelopeFollower ? "Envelope" : kindNames[config.type]} ${config.id}`;
        this.prefix = `mod-${kindSlugs[config.type]}-${config.id}`;

        this.root = element ("section", "mod-card");
        this.root.id = this.prefix;
        this.root.dataset.kind = kindSlugs[config.type];
        this.root.dataset.id = String (config.id);
        this.root.setAttribute ("aria-label", name);

        const head = element ("div", "mod-card-head");
        const title = element ("h3", "mod-card-title", shortName);
        title.title = name;
        const enabled = new ToggleField (`${this.prefix}-enabled`, "On", (on) => this.change ({ enabled: on }));
        enabled.root.title = `${name} on/off`;
        this.binders.push ((c) => enabled.setValue (c.enabled));

        this.meter = element ("div", "mod-meter" + (config.type === Kind.lfo ? " bipolar" : ""));
        this.meter.setAttribute ("role", "meter");
        this.meter.setAttribute ("aria-label", `${name} value`);
        this.meter.setAttribute ("aria-valuemin", config.type === Kind.lfo ? "-1" : "0");
        this.meter.setAttribute ("aria-valuemax", "1");
        this.meter.setAttribute ("aria-valuenow", "0"); // a meter always has a value, also before the first one plays
        this.meterDot = element ("div", "mod-meter-dot");
        this.meter.append (this.meterDot);
        this.meterText = element ("span", "mod-meter-text", "–");

        const remove = element ("button", "mod-remove", "×");
        remove.type = "button";
        remove.setAttribute ("aria-label", `Remove ${name}`);
        remove.title = `Remove ${name}`;
        remove.addEventListener ("click", () => {
            remove.disabled = true;
            void this.functions.remove (config.id).finally (() => context.refresh());
        });
        head.append (title, enabled.root, this.meter, this.meterText, remove);

        const settings = element ("div", "mod-settings");
        this.buildSettings (settings);

        const targets = element ("div", "mod-targets");
        targets.setAttribute ("role", "group");
        targets.setAttribute ("aria-label", `${name} targets`);
        this.targetList = element ("div", "mod-target-list");
        this.addTargetRow = element ("div", "mod-target-add");
        this.addTargetSelect = element ("select", "mod-select");
        this.addTargetSelect.id = `${this.prefix}-new-target`;
        this.addTargetSelect.setAttribute ("aria-label", `Target to add to ${name}`);
        const addTarget = element ("button", "mod-add-target", "Add target");
        addTarget.type = "button";
        addTarget.id = `${this.prefix}-add-target`;
        addTarget.addEventListener ("click", () => this.addTarget (this.addTargetSelect.value));
        this.addTargetRow.append (this.addTargetSelect, addTarget);
        targets.append (this.targetList, this.addTargetRow);

        this.root.append (head, settings);
        if (this.steps !== null)
            this.root.append (this.steps.root);
        if (this.mseg !== null)
            this.root.append (this.mseg.root);
        this.root.append (targets);
        this.update (config);
    }

    get kind (): Kind {
        return this.config.type;
    }

    get id (): number {
        return this.config.id;
    }

    update (config: Modulator): void {
        this.config = config;
        for (const bind of this.binders)
            bind (config);
        this.showTargets (config.targets);
        if (this.steps !== null && config.type === Kind.stepSequencer)
            this.steps.setConfig (config);
        if (this.mseg !== null && config.type === Kind.mseg)
            this.mseg.setConfig (config);
    }

    /** Shows a live value as the plug-in's feed brings it; its text only when `withText` is set. */
    showLive (answer: unknown, withText: boolean): void {
        const live = readLiveValue (answer);
        if (live === null)
            return;

        // Only what changed is written, and the dot moves by a transform: no layout per update.
        const bipolar = this.config.type === Kind.lfo;
        const position = Math.min (1, Math.max (0, bipolar ? (live.value + 1) / 2 : live.value));
        const text = `${bipolar && live.value > 0 ? "+" : ""}${live.value.toFixed (2)}`;
        this.meterDot.style.transform = `translateX(${(position * 100).toFixed (1)}%)`;
        this.meter.dataset.value = String (live.value);
        if (withText && text !== this.meterText.textContent) {
            this.meterText.textContent = text;
            this.meter.setAttribute ("aria-valuenow", live.value.toFixed (2));
        }
        this.steps?.showCurrentStep (live.step);
        this.mseg?.showPhase (live.phase);
    }

    //==============================================================================
    private change (fields: Partial<Modulator>): void {
        this.config = { ...this.config, ...fields } as Modulator;
        void this.functions.setConfig (...configArguments (this.config)).finally (() => this.context.refresh());
        for (const bind of this.binders)
            bind (this.config);
    }

    private number (key: string, label: string, format: ValueFormat, range: [number, number, number],
                    read: (config: any) => number, write: (value: number) => Partial<Modulator>,
                    logarithmic = false): NumberField {
        const field = new NumberField ({ id: `${this.prefix}-${key}`, label, format, min: range[0], max: range[1],
                                         step: range[2], logarithmic, onChange: (value) => this.change (write (value)) });
        this.binders.push ((config) => field.setValue (read (config)));
        return field;
    }

    private choice (key: string, label: string, choices: readonly string[], read: (config: any) => number,
                    write: (index: number) => Partial<Modulator>, values?: readonly number[]): ChoiceField {
        const field = new ChoiceField (`${this.prefix}-${key}`, label, choices, (index) => this.change (write (index)), values);
        this.binders.push ((config) => field.setValue (read (config)));
        return field;
    }

    private toggle (key: string, label: string, title: string, read: (config: any) => boolean,
                    write: (on: boolean) => Partial<Modulator>): ToggleField {
        const field = new ToggleField (`${this.prefix}-${key}`, label, (on) => this.change (write (on)));
        field.root.title = title;
        this.binders.push ((config) => field.setValue (read (config)));
        return field;
    }

    /** Shows `field` only while `visible` holds for the config. */
    private showWhen (field: { root: HTMLElement }, visible: (config: any) => boolean): HTMLElement {
        this.binders.push ((config) => { field.root.hidden = ! visible (config); });
        return field.root;
    }

    private buildSettings (settings: HTMLElement): void {
        const sync = (read: (c: any) => boolean, write: (on: boolean) => Partial<Modulator>) =>
            this.toggle ("sync", "Host sync", "Follow the host's position while it plays", read, write).root;

        switch (this.config.type) {
            case Kind.lfo: {
                const mode = this.choice ("mode", "Rate in", ["Hz", "Note value", "Bars"], (c) => c.rateMode,
                                          (rateMode) => ({ rateMode }));
                settings.append (
                    this.choice ("shape", "Shape", ["Sine", "Triangle", "Square", "Saw"], (c) => c.waveform,
                                 (waveform) => ({ waveform })).root,
                    mode.root,
                    this.showWhen (this.number ("rate", "Rate", numberFormat (2, "Hz"), [0.01, 20, 0.1], (c) => c.rate,
                                                (rate) => ({ rate }), true), (c) => c.rateMode !== 1 && c.rateMode !== 2),
                    this.showWhen (this.choice ("note", "Note", noteValues, (c) => c.syncedNoteValue,
                                                (syncedNoteValue) => ({ syncedNoteValue })), (c) => c.rateMode === 1),
                    this.showWhen (this.number ("bars", "Length", barsFormat, [1, 32, 1], (c) => c.barCount,
                                                (barCount) => ({ barCount: Math.round (barCount) })), (c) => c.rateMode === 2),
                    this.number ("phase", "Phase", numberFormat (0, "°"), [0, 360, 15], (c) => c.phaseOffset * 360,
                                 (degrees) => ({ phaseOffset: Math.min (1, degrees / 360) })).root,
                    sync ((c) => c.transportSync, (transportSync) => ({ transportSync })));
                break;
            }
            case Kind.envelopeFollower: {
                const source = this.choice ("source", "Listen to", ["Main input", "Side-chain"], (c) => (c.audioSource === 1 ? 1 : 0),
                                            (audioSource) => ({ audioSource }));
                const sidechainNote = element ("span", "mod-note", "No side-chain connected: listens to the main input");
                this.binders.push ((c: any) => { sidechainNote.hidden = c.audioSource !== 1 || this.context.sidechainConnected(); });
                settings.append (
                    this.number ("attack", "Attack", numberFormat (1, "ms"), [0.1, 500, 0.25], (c) => c.attackMs,
                                 (attackMs) => ({ attackMs }), true).root,
                    this.number ("release", "Release", numberFormat (0, "ms"), [1, 2000, 0.25], (c) => c.releaseMs,
                                 (releaseMs) => ({ releaseMs }), true).root,
                    this.number ("sensitivity", "Sensitivity", numberFormat (2, "x"), [0, 2, 0.05], (c) => c.sensitivity,
                                 (sensitivity) => ({ sensitivity })).root,
                    this.choice ("detection", "Detect", ["Peak", "RMS"], (c) => (c.detectionMode === 0 ? 0 : 1),
                                 (detectionMode) => ({ detectionMode })).root,
                    source.root,
                    this.toggle ("filter", "Filter", "Filter what the follower hears", (c) => c.filterEnabled,
                                 (filterEnabled) => ({ filterEnabled })).root,
                    this.showWhen (this.choice ("filter-type", "Filter type", ["High-pass", "Low-pass"],
                                                (c) => (c.filterType === 0 ? 0 : 1), (filterType) => ({ filterType })),
                                   (c) => c.filterEnabled),
                    this.showWhen (this.number ("filter-frequency", "Cutoff", frequencyFormat, [20, 20000, 0.1],
                                                (c) => c.filterFrequency, (filterFrequency) => ({ filterFrequency }), true),
                                   (c) => c.filterEnabled),
                    sidechainNote);
                break;
            }
            case Kind.stepSequencer:
                this.steps = new StepEditor (this.prefix, this.config.id, () => this.context.refresh());
                settings.append (
                    this.number ("count", "Steps", numberFormat (0), [1, 32, 1], (c) => c.stepCount,
                                 (stepCount) => ({ stepCount: Math.round (stepCount) })).root,
                    this.choice ("note", "Step length", noteValues, (c) => c.syncedNoteValue,
                                 (syncedNoteValue) => ({ syncedNoteValue })).root,
                    this.number ("glide", "Glide", percent, [0, 100, 5], (c) => c.glide * 100,
                                 (glide) => ({ glide: glide / 100 })).root,
                    sync ((c) => c.transportSync, (transportSync) => ({ transportSync })));
                break;
            case Kind.mseg:
                this.mseg = new MSEGEditor (this.prefix, this.config.id, () => this.context.refresh());
                settings.append (
                    this.choice ("loop", "Play", ["One-shot", "Loop", "Ping-pong"], (c) => c.loopMode,
                                 (loopMode) => ({ loopMode }), [0, 1, 2]).root,
                    this.toggle ("tempo", "Tempo", "Length in note values at the host's tempo", (c) => c.tempoSync,
                                 (tempoSync) => ({ tempoSync })).root,
                    this.showWhen (this.number ("duration", "Length", numberFormat (0, "ms"), [10, 60000, 0.25],
                                                (c) => c.durationMs, (durationMs) => ({ durationMs }), true),
                                   (c) => ! c.tempoSync),
                    this.showWhen (this.choice ("note", "Length", noteValues, (c) => c.syncedNoteValue,
                                                (syncedNoteValue) => ({ syncedNoteValue })), (c) => c.tempoSync),
                    sync ((c) => c.transportSync, (transportSync) => ({ transportSync })));
                break;
        }
    }

    //==============================================================================
    private labelOf (targetId: string): string {
        return this.context.targets.find ((target) => target.id === targetId)?.label ?? targetId;
    }

    private showTargets (targets: Target[]): void {
        const ids = targets.map ((target) => target.targetId);
        if (ids.join ("\n") !== Array.from (this.targetRows.keys()).join ("\n")) {
            this.targetRows.clear();
            this.targetList.textContent = "";
            targets.forEach ((target, index) => this.targetList.append (this.targetRow (target.targetId, index)));
        }
        for (const target of targets)
            this.targetRows.get (target.targetId)?.depth.setValue (target.depth * 100);

        // The choice is rebuilt only when what it offers changes, so that an open list stays open.
        const free = this.context.targets.filter ((target) => ! ids.includes (target.id));
        const offered = Array.from (this.addTargetSelect.options).map ((option) => option.value);
        if (offered.join ("\n") !== free.map ((target) => target.id).join ("\n")) {
            const chosen = this.addTargetSelect.value;
            this.addTargetSelect.textContent = "";
            for (const target of free) {
                const option = element ("option", "", target.label);
                option.value = target.id;
                this.addTargetSelect.append (option);
            }
            if (free.some ((target) => target.id === chosen))
                this.addTargetSelect.value = chosen;
        }
        this.addTargetRow.hidden = free.length === 0;
    }

    private targetRow (targetId: string, index: number): HTMLElement {
        const row = element ("div", "mod-target");
        row.dataset.target = targetId;
        const label = this.labelOf (targetId);
        const depth = new NumberField ({
            id: `${this.prefix}-target-${index}`, label, format: signedPercent, min: -100, max: 100, step: 5,
            onChange: (value) => {
                void this.functions.setDepth (this.config.id, targetId, value / 100).finally (() => this.context.refresh());
            },
        });
        depth.input.title = `Depth on ${label}: -100 % to +100 %`;
        const remove = element ("button", "mod-remove", "×");
        remove.type = "button";
        remove.setAttribute ("aria-label", `Remove target ${label}`);
        remove.title = `Remove target ${label}`;
        remove.addEventListener ("click", () => {
            remove.disabled = true;
            void this.functions.removeTarget (this.config.id, targetId).finally (() => this.context.refresh());
        });
        row.append (depth.root, remove);
        this.targetRows.set (targetId, { row, depth });
        return row;
    }

    private addTarget (targetId: string): void {
        if (targetId === "")
            return;
        void this.functions.addTarget (this.config.id, targetId, 0.5).finally (() => this.context.refresh());
    }
}

/** A modulator of a kind this page does not know: named, not editable. */
export function unknownCard (modulator: UnknownModulator): HTMLElement {
    const card = element ("section", "mod-card unknown");
    card.id = `mod-unknown-${modulator.id}`;
    card.setAttribute ("aria-label", `Modulator ${modulator.id}`);
    card.append (element ("h3", "mod-card-title", `Modulator ${modulator.id}`),
                 element ("p", "mod-note", `Of a kind (${modulator.reportedType}) this page cannot edit.`));
    return card;
}
