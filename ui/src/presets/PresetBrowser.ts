// The factory presets by category (each folds), with search as you type (saying when nothing
// matches; Enter picks the exact name first), keyboard navigation, next and previous through
// the factory and then the user presets, the current preset's name, undo and redo of the
// plug-in's one history, and the user presets folder.
import "../styles/presets-ux.css";
import { native, PresetListEntry, UndoRedoState } from "../bridge/plugin";
import { HistoryStep, historyStepEvent } from "../history/historyKeys";
import { bestMatch } from "./searchRank";

/** A user preset as next and previous step to it. */
export interface SteppablePreset {
    name: string;
    play: () => void;
}

export interface PresetBrowserElements {
    name: HTMLElement;
    previous: HTMLButtonElement;
    next: HTMLButtonElement;
    undo: HTMLButtonElement;
    redo: HTMLButtonElement;
    folder: HTMLButtonElement;
    search: HTMLInputElement;
    list: HTMLElement;
}

export class PresetBrowser {
    private readonly ui: PresetBrowserElements;
    private presets: PresetListEntry[] = [];
    private items: HTMLElement[] = [];
    /** Library indices in the order shown: by category, each in library order. */
    private order: number[] = [];
    private visible: number[] = [];
    private highlighted = -1;
    private current = "";
    private undoRefresh = 0;
    private categoryOf: string[] = [];
    private readonly folded = new Set<string>();
    private userPresets: readonly SteppablePreset[] = [];
    private editing: string | null = null;
    private readonly noMatch = document.createElement ("p");

    constructor (elements: PresetBrowserElements) {
        this.ui = elements;
        elements.search.addEventListener ("input", () => this.filter());
        elements.search.addEventListener ("keydown", (event) => this.handleKey (event));
        elements.list.addEventListener ("keydown", (event) => this.handleKey (event));
        elements.previous.addEventListener ("click", () => this.step (-1));
        elements.next.addEventListener ("click", () => this.step (1));
        elements.undo.addEventListener ("click", () => { void this.runHistory ("undo"); });
        elements.redo.addEventListener ("click", () => { void this.runHistory ("redo"); });
        elements.folder.addEventListener ("click", () => { void native.revealUserPresetsFolder(); });

        this.noMatch.id = "presetNoMatch";
        this.noMatch.className = "preset-no-match";
        this.noMatch.setAttribute ("role", "status");
        this.noMatch.hidden = true;
        elements.list.after (this.noMatch);
    }

    /** The user presets, in their list's order: next and previous go on into them. */
    setUserPresets (presets: readonly SteppablePreset[]): void {
        this.userPresets = presets;
    }

    /** Undoes or redoes one step of the plug-in's history, then tells the page's views. */
    async runHistory (step: HistoryStep): Promise<void> {
        await (step === "undo" ? native.undo() : native.redo());
        await this.refreshUndoState();
        window.dispatchEvent (new Event (historyStepEvent));
    }

    async load (): Promise<void> {
        const answer = await native.getPresetNames();
        this.presets = Array.isArray (answer) ? answer.filter ((entry) => typeof entry?.name === "string") : [];
        this.build();
        this.showCurrent (String ((await native.getCurrentPresetName()) ?? ""));
        await this.refreshUndoState();
    }

    getCurrent (): string {
        return this.current;
    }

    /** While a preset is edited the top bar names it; null names the playing preset again. */
    showEditing (name: string | null): void {
        this.editing = name;
        this.showName();
    }

    /** The plug-in reports the preset that plays now. */
    showCurrent (name: string): void {
        this.current = name;
        this.showName();
        // One item looks selected: a highlight left from the keyboard goes when another preset
        // starts to play, unless a search is choosing.
        if (this.highlighted >= 0 && this.presets[this.highlighted]?.name !== name && this.ui.search.value === "")
            this.highlight (-1);
        this.items.forEach ((item, index) => {
            const isCurrent = this.presets[index].name === name;
            item.classList.toggle ("current", isCurrent);
            item.setAttribute ("aria-selected", String (isCurrent));

            if (isCurrent && ! item.hidden && this.highlighted < 0)
                item.scrollIntoView ({ block: "nearest" });
        });
        this.scheduleUndoRefresh();
    }

    /** Something changed that may have added an undo step; ask soon, once for a burst. */
    scheduleUndoRefresh (): void {
        window.clearTimeout (this.undoRefresh);
        this.undoRefresh = window.setTimeout (() => { void this.refreshUndoState(); }, 120);
    }

    async refreshUndoState (): Promise<void> {
        const state: UndoRedoState | null = await native.getUndoRedoState();
        this.ui.undo.disabled = state?.canUndo !== true;
        this.ui.redo.disabled = state?.canRedo !== true;
    }

    //==============================================================================
    private showName (): void {
        const text = this.editing !== null ? `Editing: ${this.editing}` : this.current === "" ? "No preset" : this.current;
        if (this.ui.name.textContent !== text) {
            this.ui.name.textContent = text;
            this.ui.name.title = this.editing ?? this.current;
        }
        this.ui.name.classList.toggle ("editing", this.editing !== null);
    }

    private build (): void {
        const categories = new Map<string, number[]>();
        this.categoryOf = this.presets.map ((preset) => preset.categoryPath.join (" / "));
        this.presets.forEach ((_, index) => {
            const category = this.categoryOf[index];
            categories.set (category, [...(categories.get (category) ?? []), index]);
        });
        this.order = Array.from (categories.values()).flat();

        const fragment = document.createDocumentFragment();
        this.items = this.presets.map ((preset, index) => {
            const item = document.createElement ("li");
            item.className = "preset";
            item.id = `preset-${index}`;
            item.setAttribute ("role", "option");
            item.textContent = preset.name;
            item.title = `${preset.name} (${preset.categoryPath.join (" / ")})`;
            item.dataset.name = preset.name;
            item.addEventListener ("click", () => this.choose (index));
            return item;
        });

        for (const [category, indices] of categories) {
            const heading = document.createElement ("li");
            heading.className = "preset-category";
            heading.setAttribute ("role", "presentation");
            heading.textContent = category === "" ? "Other" : category;
            heading.dataset.category = category;
            heading.title = "Fold or unfold (Left and Right arrows in the list)";
            heading.addEventListener ("click", () => this.fold (category, ! this.folded.has (category)));
            fragment.append (heading, ...indices.map ((index) => this.items[index]));
        }

        this.ui.list.replaceChildren (fragment);
        this.filter();
    }

    private filter (): void {
        const words = this.ui.search.value.toLowerCase().split (/\s+/).filter ((word) => word !== "");
        this.visible = [];
        this.order.forEach ((index) => {
            const preset = this.presets[index];
            const text = `${preset.name} ${preset.categoryPath.join (" ")}`.toLowerCase();
            const matches = words.every ((word) => text.includes (word));
            // A search looks into folded categories too.
            const shown = matches && (words.length > 0 || ! this.folded.has (this.categoryOf[index]));
            this.items[index].hidden = ! shown;
            this.items[index].dataset.match = String (matches);
            if (shown)
                this.visible.push (index);
        });

        // A category heading shows while one of its presets matches, folded or not.
        for (const heading of Array.from (this.ui.list.querySelectorAll<HTMLElement> (".preset-category"))) {
            let sibling = heading.nextElementSibling as HTMLElement | null;
            let any = false;
            while (sibling !== null && ! sibling.classList.contains ("preset-category")) {
                any = any || sibling.dataset.match === "true";
                sibling = sibling.nextElementSibling as HTMLElement | null;
            }
            heading.hidden = ! any;
            heading.classList.toggle ("folded", words.length === 0 && this.folded.has (heading.dataset.category ?? ""));
        }

        const query = this.ui.search.value.trim();
        this.noMatch.hidden = words.length === 0 || this.visible.length > 0;
        this.noMatch.textContent = this.noMatch.hidden ? "" : `No preset matches \u201c${query}\u201d`;
        const best = bestMatch (this.visible.map ((index) => this.presets[index].name), query);
        this.highlight (words.length > 0 && best >= 0 ? this.visible[best] : -1);
    }

    private fold (category: string, folded: boolean): void {
        if (folded)
            this.folded.add (category);
        else
            this.folded.delete (category);
        const highlighted = this.highlighted;
        this.filter();
        if (highlighted >= 0 && ! this.items[highlighted].hidden)
            this.highlight (highlighted);
    }

    private highlight (index: number): void {
        if (this.highlighted >= 0)
            this.items[this.highlighted]?.classList.remove ("highlighted");

        this.highlighted = index;
        const item = this.items[index];

        if (item === undefined) {
            this.ui.search.removeAttribute ("aria-activedescendant");
            return;
        }

        item.classList.add ("highlighted");
        this.ui.search.setAttribute ("aria-activedescendant", item.id);
        item.scrollIntoView ({ block: "nearest" });
    }

    private handleKey (event: KeyboardEvent): void {
        if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            if (this.visible.length === 0)
                return;

            const start = this.highlighted >= 0 ? this.highlighted
                                                : this.presets.findIndex ((preset) => preset.name === this.current);
            const position = this.visible.indexOf (start);
            const delta = event.key === "ArrowDown" ? 1 : -1;
            const next = position < 0 ? (delta > 0 ? 0 : this.visible.length - 1)
                                      : Math.min (this.visible.length - 1, Math.max (0, position + delta));
            this.highlight (this.visible[next]);
        } else if (event.key === "Enter") {
            event.preventDefault();
            if (this.highlighted >= 0)
                this.choose (this.highlighted);
        } else if ((event.key === "ArrowLeft" || event.key === "ArrowRight") && event.currentTarget !== this.ui.search
                   && this.highlighted >= 0) {
            event.preventDefault();
            this.fold (this.categoryOf[this.highlighted], event.key === "ArrowLeft");
        } else if (event.key === "Escape" && this.ui.search.value !== "") {
            event.preventDefault();
            this.ui.search.value = "";
            this.filter();
        }
    }

    /** Next or previous preset in the list's order, among those the search shows, then on
        through the user presets (while no search narrows the list) and round again. */
    private step (delta: number): void {
        const searching = this.ui.search.value.trim() !== "";
        const factory = searching ? this.visible : this.order;
        const order: SteppablePreset[] = [
            ...factory.map ((index) => ({ name: this.presets[index].name, play: () => this.choose (index) })),
            ...(searching ? [] : this.userPresets)];
        if (order.length === 0)
            return;

        // A user preset that shares a factory preset's name is found after it, once past it.
        const position = order.findIndex ((preset) => preset.name === this.current);
        const next = position < 0 ? (delta > 0 ? 0 : order.length - 1)
                                  : (position + delta + order.length) % order.length;
        order[next].play();
    }

    private choose (index: number): void {
        const preset = this.presets[index];
        if (preset === undefined)
            return;

        this.highlight (index);
        void native.loadPreset (preset.name).then (() => this.scheduleUndoRefresh());
    }
}
