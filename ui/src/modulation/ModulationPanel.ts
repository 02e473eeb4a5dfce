// The modulation sidebar: the plug-in's modulators as cards, buttons to add each kind, and the
// live value of each. Whether the sidebar is open is kept by the plug-in with the host project.
// The list is read back after every own change, whenever the plug-in reports a change, and when
// the feed's live values name other modulators than the cards (another page of the same
// instance changed them). Live values come with the plug-in's feed, about 30 times a second;
// they are shown about 15 times a second (their text about 8), only while the sidebar is open
// and the page is visible, and only on the cards in the sidebar's view.
import "../styles/modulation-live.css";
import { onFeedEvent } from "../bridge/plugin";
import { CardContext, kindSlugs, ModulatorCard, unknownCard } from "./cards";
import { element } from "../dom";
import { errorOf } from "../editing/editing";
import { Kind, kindFunctions, keyOf, modulation, Modulator, readModulatorList, UnknownModulator } from "./model";

export interface ModulationPanelElements {
    toggle: HTMLButtonElement;
    panel: HTMLElement;
}

/** The shortest time between two reads of the list for changes made outside this page. */
const foreignListIntervalMs = 1000;
/** The shortest time between two showings of the live values (about every other tick of the
    feed): each showing costs the page a new frame of its own, and a meter's dot moving 15 times a
    second reads as smooth motion. */
const liveIntervalMs = 60;
/** The shortest time between two changes of the live values' text: a new text costs its card a
    layout and the page a paint, and nobody reads numbers that change more often. */
const liveTextIntervalMs = 120;
/** Below this width the sidebar opens over the display instead of beside it. */
const overlayQuery = "(max-width: 1099px)";

export class ModulationPanel {
    private readonly list: HTMLElement;
    private readonly empty: HTMLElement;
    /** Why the last add was refused; empty after an add that worked. */
    private readonly message: HTMLElement;
    private readonly cards = new Map<string, ModulatorCard | HTMLElement>();
    private readonly context: CardContext;
    private open = false;
    private sidechain = false;
    private refreshing: Promise<void> | null = null;
    private refreshAgain = false;
    private listReadAt = 0;
    private liveShownAt = 0;
    private liveTextAt = 0;
    /** Live values shown, counted for the page's tests and benchmark. */
    private polls = 0;
    /** Cards scrolled into the sidebar's view: only their values are shown. */
    private readonly inView = new WeakSet<Element>();
    private readonly viewObserver: IntersectionObserver;

    constructor (private readonly ui: ModulationPanelElements, isPro: boolean) {
        this.context = {
            targets: [{ id: "morph", label: "Morph" }, { id: "gain", label: "Intensity" }, { id: "q", label: "Sharpness" },
                      ...(isPro ? [{ id: "drive", label: "Drive" }] : [])],
            refresh: () => { void this.refresh(); },
            sidechainConnected: () => this.sidechain,
        };

        const panel = ui.panel;
        this.viewObserver = new IntersectionObserver ((entries) => {
            for (const entry of entries) {
                if (entry.isIntersecting)
                    this.inView.add (entry.target);
                else
                    this.inView.delete (entry.target);
            }
        }, { root: panel });
        const head = element ("div", "mod-head");
        head.append (element ("h2", "mod-heading", "Modulation"));
        const adders = element ("div", "mod-adders");
        adders.setAttribute ("role", "group");
        adders.setAttribute ("aria-label", "Add a modulator");
        const addLabels: Array<[Kind, string, string]> = [
            [Kind.lfo, "+ LFO", "Add an LFO"], [Kind.envelopeFollower, "+ Env", "Add an envelope follower"],
            [Kind.stepSequencer, "+ Steps", "Add a step sequencer"], [Kind.mseg, "+ MSEG", "Add a multi-segment envelope"]];
        for (const [kind, text, title] of addLabels) {
            const button = element ("button", "mod-add", text);
            button.type = "button";
            button.id = `mod-add-${kindSlugs[kind]}`;
            button.title = title;
            // The spoken name starts with the visible text, so that speech control finds the button.
            button.setAttribute ("aria-label", `${text}: ${title[0].toLowerCase()}${title.slice (1)}`);
            button.addEventListener ("click", () => { void this.add (kind); });
            adders.append (button);
        }
        this.empty = element ("p", "mod-note mod-empty", "No modulators yet. Add one to move Morph, Intensity, Sharpness"
                                                         + (isPro ? " or Drive." : "."));
        this.message = element ("p", "mod-note mod-message");
        this.message.id = "mod-message";
        this.message.setAttribute ("role", "status");
        this.message.hidden = true;
        this.list = element ("div", "mod-list");
        panel.append (head, adders, this.message, this.empty, this.list);

        ui.toggle.addEventListener ("click", () => this.setOpen (! this.open, true));
        onFeedEvent ("modulatorsChanged", () => { void this.refresh(); });
        onFeedEvent ("modulation", (payload) => this.showLive (payload?.values));

        // On a narrow window only one panel opens over the display at a time.
        document.getElementById ("presetMenu")?.addEventListener ("click", () => {
            if (this.open && document.body.classList.contains ("browser-open") && window.matchMedia (overlayQuery).matches)
                this.setOpen (false, true);
        });
        this.show();
    }

    async load (): Promise<void> {
        const [collapsed, sidechain] = await Promise.all ([modulation.getCollapsed(), modulation.getSidechainStatus()]);
        this.sidechain = (sidechain as { connected?: unknown } | null)?.connected === true;
        // A new instance starts collapsed; anything but a boolean counts as that.
        this.setOpen (collapsed === false, false);
        await this.refresh();
    }

    /** Reads the modulators; calls made during a read lead to one more read after it. */
    async refresh (): Promise<void> {
        if (this.refreshing !== null) {
            this.refreshAgain = true;
            return this.refreshing;
        }
        this.refreshing = (async () => {
            do {
                this.refreshAgain = false;
                let answer: unknown = [];
                try {
                    answer = await modulation.getModulators();
                } catch {
                    answer = [];
                }
                this.render (readModulatorList (answer));
                this.listReadAt = performance.now();
            } while (this.refreshAgain);
        }) ();
        try {
            await this.refreshing;
        } finally {
            this.refreshing = null;
        }
    }

    //==============================================================================
    private setOpen (open: boolean, store: boolean): void {
        this.open = open;
        if (store)
            void modulation.setCollapsed (! open);
        if (open && window.matchMedia (overlayQuery).matches && document.body.classList.contains ("browser-open")) {
            document.body.classList.remove ("browser-open");
            document.getElementById ("presetMenu")?.setAttribute ("aria-expanded", "false");
        }
        this.show();
        // While closed the list is not followed: it is read again on opening.
        if (open)
            void this.refresh();
    }

    private show (): void {
        this.ui.panel.hidden = ! this.open;
        document.body.classList.toggle ("modulation-open", this.open);
        this.ui.toggle.setAttribute ("aria-expanded", String (this.open));
        this.ui.toggle.title = this.open ? "Hide modulation" : "Show modulation";
    }

    private async add (kind: Kind): Promise<void> {
        const id = await kindFunctions[kind].add();
        const refusal = errorOf (id);
        this.message.textContent = refusal ?? "";
        this.message.hidden = refusal === null;
        await this.refresh();
        const card = typeof id === "number" ? this.cards.get (`${kind}-${id}`) : undefined;
        if (card instanceof ModulatorCard)
            card.root.scrollIntoView ({ block: "nearest" });
    }

    private render (modulators: Array<Modulator | UnknownModulator>): void {
        const wanted = new Set (modulators.map (keyOf));
        for (const [key, card] of Array.from (this.cards)) {
            if (! wanted.has (key)) {
                const root = card instanceof ModulatorCard ? card.root : card;
                this.viewObserver.unobserve (root);
                root.remove();
                this.cards.delete (key);
            }
        }

        let previous: Element | null = null;
        for (const modulator of modulators) {
            const key = keyOf (modulator);
            let card = this.cards.get (key);
            if (card === undefined) {
                card = modulator.type === "unknown" ? unknownCard (modulator) : new ModulatorCard (modulator, this.context);
                this.cards.set (key, card);
                if (card instanceof ModulatorCard)
                    this.viewObserver.observe (card.root);
            } else if (card instanceof ModulatorCard && modulator.type !== "unknown") {
                card.update (modulator);
            }
            const root = card instanceof ModulatorCard ? card.root : card;
            // Moves only what is out of place, so that a focused field keeps its focus.
            const expected: Element | null = previous === null ? this.list.firstElementChild : previous.nextElementSibling;
            if (expected !== root)
                this.list.insertBefore (root, expected);
            previous = root;
        }

        this.empty.hidden = modulators.length > 0;
        this.ui.panel.dataset.modulators = String (modulators.length);
    }

    private showLive (values: unknown): void {
        if (! Array.isArray (values) || this.refreshing !== null || ! this.open || document.visibilityState !== "visible")
            return;

        const now = performance.now();
        if (now - this.liveShownAt < liveIntervalMs)
            return;

        const named = values.filter ((value) => typeof value?.id === "number" && typeof value?.type === "number");
        const keys = new Set (named.map ((value) => `${value.type}-${value.id}`));
        const known = Array.from (this.cards.keys()).filter ((key) => ! key.startsWith ("unknown"));
        if (keys.size !== known.length || known.some ((key) => ! keys.has (key))) {
            // Changes from elsewhere come in bursts (a host, a script): the list follows once a second.
            if (now - this.listReadAt >= foreignListIntervalMs)
                void this.refresh();
            return;
        }

        this.liveShownAt = now;
        const withText = now - this.liveTextAt >= liveTextIntervalMs;
        if (withText)
            this.liveTextAt = now;
        for (const value of named) {
            const card = this.cards.get (`${value.type}-${value.id}`);
            if (card instanceof ModulatorCard && this.inView.has (card.root))
                card.showLive (value, withText);
        }
        this.ui.panel.dataset.polls = String (++this.polls);
    }
}
