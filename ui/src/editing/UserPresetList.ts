// The "User" section of the preset browser: the presets saved in the user presets folder with
// their categories; choosing one plays it, and each can be renamed or deleted (a delete asks
// once more: it cannot be undone). A file that cannot be played or changed says why.
import { editing, errorOf, SaveAnswer, UserPresetEntry } from "./editing";

/** How long a delete button waits for the confirming second click. */
const confirmDeleteMs = 4000;

export class UserPresetList {
    readonly root: HTMLElement;
    private readonly list: HTMLElement;
    private readonly message: HTMLElement;
    private entries: UserPresetEntry[] = [];
    private current = "";

    /** `onListed` hears every new listing, so the browser can step through it. */
    constructor (private readonly onListed: (entries: readonly UserPresetEntry[]) => void = () => undefined) {
        this.root = document.createElement ("section");
        this.root.id = "userPresetSection";
        this.root.className = "user-presets";
        this.root.setAttribute ("aria-labelledby", "userPresetHeading");

        const head = document.createElement ("div");
        head.className = "user-presets-head";
        const heading = document.createElement ("h2");
        heading.id = "userPresetHeading";
        heading.textContent = "User";
        const refresh = document.createElement ("button");
        refresh.type = "button";
        refresh.className = "icon-button";
        refresh.id = "userPresetRefresh";
        refresh.textContent = "\u21bb";
        refresh.title = "Read the user presets folder again";
        refresh.setAttribute ("aria-label", "Refresh user presets");
        refresh.addEventListener ("click", () => { void this.refresh(); });
        head.append (heading, refresh);

        this.list = document.createElement ("ul");
        this.list.id = "userPresetList";
        this.list.setAttribute ("aria-label", "User presets");

        this.message = document.createElement ("p");
        this.message.id = "userPresetMessage";
        this.message.className = "edit-message";
        this.message.setAttribute ("role", "status");
        this.message.hidden = true;

        this.root.append (head, this.list, this.message);
    }

    async refresh (): Promise<void> {
        const answer = await editing.getUserPresets();
        this.entries = Array.isArray (answer)
            ? answer.filter ((entry) => typeof entry?.name === "string" && typeof entry?.filePath === "string")
                    .map ((entry) => ({ ...entry, categoryPath: Array.isArray (entry.categoryPath) ? entry.categoryPath.map (String) : [] }))
            : [];
        this.build();
        this.onListed (this.entries);
    }

    find (name: string): UserPresetEntry | undefined {
        return this.entries.find ((entry) => entry.name === name);
    }

    say (text: string): void {
        this.message.hidden = text === "";
        this.message.textContent = text;
    }

    /** The plug-in reports the preset that plays now. */
    showCurrent (name: string): void {
        this.current = name;
        for (const button of Array.from (this.list.querySelectorAll<HTMLButtonElement> ("button")))
            button.setAttribute ("aria-current", String (button.dataset.name === name));
    }

    private build (): void {
        if (this.entries.length === 0) {
            const empty = document.createElement ("li");
            empty.className = "user-presets-empty";
            empty.textContent = "No saved presets yet";
            this.list.replaceChildren (empty);
            return;
        }

        this.list.replaceChildren (...this.entries.map ((entry) => {
            const item = document.createElement ("li");
            const button = document.createElement ("button");
            button.type = "button";
            button.className = "user-preset";
            button.dataset.name = entry.name;
            button.dataset.filePath = entry.filePath;
            const category = entry.categoryPath.join (" / ");
            button.title = `${entry.name}${category === "" ? "" : ` (${category})`}\n${entry.filePath}`;
            const name = document.createElement ("span");
            name.textContent = entry.name;
            const path = document.createElement ("span");
            path.className = "user-preset-category";
            path.textContent = category;
            button.append (name, path);
            button.setAttribute ("aria-current", String (entry.name === this.current));
            button.addEventListener ("click", () => { void this.play (entry); });
            item.className = "user-preset-item";
            item.append (button, this.renameButton (item, entry), this.deleteButton (entry));
            return item;
        }));
    }

    private renameButton (item: HTMLElement, entry: UserPresetEntry): HTMLButtonElement {
        const rename = smallButton ("\u270e", `Rename ${entry.name}`, "user-preset-rename");
        rename.addEventListener ("click", () => {
            const field = document.createElement ("input");
            field.type = "text";
            field.className = "user-preset-name";
            field.value = entry.name;
            field.maxLength = 200;
            field.setAttribute ("aria-label", `New name for ${entry.name}`);
            let done = false;
            const finish = (commit: boolean) => {
                if (done)
                    return;
                done = true;
                if (commit && field.value.trim() !== entry.name)
                    void this.change (editing.renameUserPreset (entry.filePath, field.value), entry.name);
                else
                    this.build();
            };
            field.addEventListener ("keydown", (event) => {
                if (event.key === "Enter" || event.key === "Escape") {
                    event.preventDefault();
                    finish (event.key === "Enter");
                }
            });
            field.addEventListener ("blur", () => finish (true));
            item.replaceChildren (field);
            field.focus();
            field.select();
        });
        return rename;
    }

    private deleteButton (entry: UserPresetEntry): HTMLButtonElement {
        const remove = smallButton ("\u2715", `Delete ${entry.name}`, "user-preset-delete");
        let timer = 0;
        remove.addEventListener ("click", () => {
            if (timer !== 0) {
                window.clearTimeout (timer);
                void this.change (editing.deleteUserPreset (entry.filePath), entry.name);
                return;
            }
            remove.classList.add ("confirm");
            remove.textContent = "Delete?";
            remove.setAttribute ("aria-label", `Click again to delete ${entry.name}`);
            timer = window.setTimeout (() => {
                timer = 0;
                remove.classList.remove ("confirm");
                remove.textContent = "\u2715";
                remove.setAttribute ("aria-label", `Delete ${entry.name}`);
            }, confirmDeleteMs);
        });
        return remove;
    }

    /** Waits for a rename or delete, says why it failed, and lists the folder again. */
    private async change (call: Promise<SaveAnswer>, name: string): Promise<void> {
        let answer: SaveAnswer | null = null;
        try {
            answer = await call;
        } catch (error) {
            answer = { success: false, error: String (error) };
        }
        this.say (answer?.success === true ? "" : `${name}: ${answer?.error ?? "the plug-in did not answer"}`);
        await this.refresh();
    }

    async play (entry: UserPresetEntry): Promise<void> {
        let answer: unknown;
        try {
            answer = await editing.loadUserPreset (entry.filePath);
        } catch (error) {
            answer = JSON.stringify ({ error: String (error) });
        }

        const error = errorOf (answer);
        this.say (error === null ? "" : `${entry.name}: ${error}`);
        if (error !== null)
            await this.refresh();
    }
}

function smallButton (text: string, label: string, className: string): HTMLButtonElement {
    const button = document.createElement ("button");
    button.type = "button";
    button.className = `icon-button ${className}`;
    button.textContent = text;
    button.title = label;
    button.setAttribute ("aria-label", label);
    return button;
}
