// The "User" section of the preset browser: the presets saved in the user presets folder with
// their categories; choosing one plays it. A file that cannot be played says why.
import { editing, errorOf, UserPresetEntry } from "./editing";

export class UserPresetList {
    readonly root: HTMLElement;
    private readonly list: HTMLElement;
    private readonly message: HTMLElement;
    private entries: UserPresetEntry[] = [];
    private current = "";

    constructor () {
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
            item.append (button);
            return item;
        }));
    }

    private async play (entry: UserPresetEntry): Promise<void> {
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
