// The factory presets by category, with search as you type, keyboard navigation, next and
// previous, the current preset's name, undo and redo of preset loads, and the user presets
// folder.
import { native, PresetListEntry, UndoRedoState } from "../bridge/plugin";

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

    constructor (elements: PresetBrowserElements) {
        this.ui = elements;
        elements.search.addEventListener ("input", () => this.filter());
        elements.search.addEventListener ("keydown", (event) => this.handleKey (event));
        elements.list.addEventListener ("keydown", (event) => this.handleKey (event));
        elements.previous.addEventListener ("click", () => this.step (-1));
        elements.next.addEventListener ("click", () => this.step (1));
        elements.undo.addEventListener ("click", () => this.undoOrRedo (native.undo));
        elements.redo.addEventListener ("click", () => this.undoOrRedo (native.redo));
        elements.folder.addEventListener ("click", () => { void native.revealUserPresetsFolder(); });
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

    /** The plug-in reports the preset that plays now. */
    showCurrent (name: string): void {
        this.current = name;
        this.ui.name.textContent = name === "" ? "No preset" : name;
        this.ui.name.title = name;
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
    private build (): void {
        const categories = new Map<string, number[]>();
        this.presets.forEach ((preset, index) => {
            const category = preset.categoryPath.join (" / ");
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
            const shown = words.every ((word) => text.includes (word));
            this.items[index].hidden = ! shown;
            if (shown)
                this.visible.push (index);
        });

        // A category heading shows while one of its presets does.
        for (const heading of Array.from (this.ui.list.querySelectorAll<HTMLElement> (".preset-category"))) {
            let sibling = heading.nextElementSibling as HTMLElement | null;
            let any = false;
            while (sibling !== null && ! sibling.classList.contains ("preset-category")) {
                any = any || ! sibling.hidden;
                sibling = sibling.nextElementSibling as HTMLElement | null;
            }
            heading.hidden = ! any;
        }

        this.highlight (words.length > 0 && this.visible.length > 0 ? this.visible[0] : -1);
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
        } else if (event.key === "Escape" && this.ui.search.value !== "") {
            event.preventDefault();
            this.ui.search.value = "";
            this.filter();
        }
    }

    /** Next or previous preset in the list's order, among those the search shows. */
    private step (delta: number): void {
        const order = this.visible.length > 0 ? this.visible : this.order;
        if (order.length === 0)
            return;

        const position = order.findIndex ((index) => this.presets[index].name === this.current);
        const next = position < 0 ? (delta > 0 ? 0 : order.length - 1)
                                  : (position + delta + order.length) % order.length;
        this.choose (order[next]);
    }

    private choose (index: number): void {
        const preset = this.presets[index];
        if (preset === undefined)
            return;

        this.highlight (index);
        void native.loadPreset (preset.name).then (() => this.scheduleUndoRefresh());
    }

    private async undoOrRedo (action: () => Promise<boolean>): Promise<void> {
        await action();
        await this.refreshUndoState();
    }
}
