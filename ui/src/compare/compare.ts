// Hearing a change rather than making one: the solo of one band and the A/B comparison of two
// settings. Both editions have them; what the plug-in plays is told by its feed, so several
// pages (or undo) stay in step.
import { addBackendListener, getNativeFunction } from "../bridge/juce-bridge";
import { xOfFrequency, yOfGain } from "../display/axes";
import type { EQPoint } from "../bridge/plugin";

export type CompareSlot = "A" | "B";

interface CompareState {
    active: CompareSlot;
}

const compareNative = {
    setSoloPoint: getNativeFunction<boolean> ("setSoloPoint"),
    setCompareSlot: getNativeFunction<CompareState | false> ("setCompareSlot"),
    copyCompareSlot: getNativeFunction<boolean> ("copyCompareSlot"),
};

/** A press shorter than this toggles the solo; a longer one listens while held. */
const holdThresholdMs = 300;

export interface SoloOptions {
    canvas: HTMLCanvasElement;
    getPoints: () => readonly EQPoint[];
}

/** The solo button of the display: it names the band last under the mouse (or chosen with the
    keys [ and ] while it has the focus) and listens to it. A click toggles the solo; holding
    the button listens only while it is held. */
export class SoloButton {
    readonly root = document.createElement ("button");
    private band = 0;
    private soloed = -1;
    private pressedAt = -1;
    private wasOnAtPress = false;

    constructor (private readonly options: SoloOptions) {
        this.root.type = "button";
        this.root.id = "solo";
        this.root.className = "solo-button";
        this.root.title = "Listen to this band alone: click to toggle, hold to listen while held";

        options.canvas.addEventListener ("pointermove", (event) => this.follow (event.offsetX, event.offsetY));
        this.root.addEventListener ("pointerdown", () => this.press());
        this.root.addEventListener ("pointerup", () => this.release());
        this.root.addEventListener ("pointerleave", () => this.release());
        this.root.addEventListener ("click", (event) => this.toggleFromKeyboard (event));
        this.root.addEventListener ("keydown", (event) => this.key (event));
        addBackendListener ("soloPoint", (point) => this.show (typeof point === "number" ? point : -1));
        addBackendListener ("interpolatedState", () => this.show (this.soloed));
        this.show (-1);
    }

    /** The band the button would listen to, from 0. */
    getBand (): number {
        return this.band;
    }

    private follow (x: number, y: number): void {
        const points = this.options.getPoints();
        const width = this.options.canvas.clientWidth, height = this.options.canvas.clientHeight;
        let nearest = -1, nearestDistance = 20 * 20;
        points.forEach ((point, i) => {
            const distance = (xOfFrequency (point.freq, width) - x) ** 2 + (yOfGain (point.gain, height) - y) ** 2;
            if (distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        });
        if (nearest >= 0 && nearest !== this.band) {
            this.band = nearest;
            // A solo moves with the mouse to the band now named.
            if (this.soloed >= 0)
                void compareNative.setSoloPoint (nearest);
            this.show (this.soloed);
        }
    }

    private press (): void {
        this.pressedAt = performance.now();
        this.wasOnAtPress = this.soloed >= 0;
        void compareNative.setSoloPoint (this.wasOnAtPress ? -1 : this.band);
    }

    /** A short press that started the solo leaves it on; a long one was listening while held. */
    private release (): void {
        if (this.pressedAt < 0)
            return;
        const held = performance.now() - this.pressedAt >= holdThresholdMs;
        if (! this.wasOnAtPress && held)
            void compareNative.setSoloPoint (-1);
        this.pressedAt = -1;
    }

    /** Enter or space on the focused button toggles. */
    private toggleFromKeyboard (event: MouseEvent): void {
        if (event.detail === 0)
            void compareNative.setSoloPoint (this.soloed >= 0 ? -1 : this.band);
    }

    private key (event: KeyboardEvent): void {
        const count = this.options.getPoints().length;
        if (count === 0 || (event.key !== "[" && event.key !== "]"))
            return;
        this.band = (this.band + (event.key === "]" ? 1 : count - 1)) % count;
        if (this.soloed >= 0)
            void compareNative.setSoloPoint (this.band);
        this.show (this.soloed);
    }

    private show (soloed: number): void {
        this.soloed = soloed;
        const count = this.options.getPoints().length;
        if (count > 0 && this.band >= count)
            this.band = count - 1;
        const on = soloed >= 0;
        this.root.textContent = on ? `Solo ${soloed + 1}` : `Solo ${this.band + 1}`;
        this.root.classList.toggle ("on", on);
        this.root.setAttribute ("aria-pressed", String (on));
        this.root.disabled = count === 0;
    }
}

/** The A/B buttons of the top bar and the copy of the playing setting over the other. */
export class CompareBar {
    readonly root = document.createElement ("div");
    private readonly buttons: Record<CompareSlot, HTMLButtonElement>;
    private readonly copy = document.createElement ("button");
    private active: CompareSlot = "A";

    /** `changed` runs after every switch and copy (each is a step of the undo history). */
    constructor (private readonly changed: () => void) {
        this.root.className = "compare";
        this.root.setAttribute ("role", "group");
        this.root.setAttribute ("aria-label", "A/B compare");
        const slotButton = (slot: CompareSlot) => {
            const button = document.createElement ("button");
            button.type = "button";
            button.id = `compare${slot}`;
            button.textContent = slot;
            button.title = `Play setting ${slot}`;
            button.addEventListener ("click", () => void this.switchTo (slot));
            return button;
        };
        this.buttons = { A: slotButton ("A"), B: slotButton ("B") };
        this.copy.type = "button";
        this.copy.id = "compareCopy";
        this.copy.addEventListener ("click", () => void this.copyActive());
        this.root.append (this.buttons.A, this.buttons.B, this.copy);

        addBackendListener ("compareState", (state) => {
            if (state?.active === "A" || state?.active === "B")
                this.show (state.active);
        });
        this.show ("A");
    }

    private async switchTo (slot: CompareSlot): Promise<void> {
        const state = await compareNative.setCompareSlot (slot);
        if (state !== false)
            this.show (state.active);
        this.changed();
    }

    private async copyActive (): Promise<void> {
        await compareNative.copyCompareSlot (this.active, other (this.active));
        this.changed();
    }

    private show (active: CompareSlot): void {
        this.active = active;
        for (const slot of ["A", "B"] as const) {
            this.buttons[slot].classList.toggle ("on", slot === active);
            this.buttons[slot].setAttribute ("aria-pressed", String (slot === active));
        }
        // On narrow windows only the arrow shows.
        const from = document.createElement ("span"), to = document.createElement ("span");
        from.className = to.className = "copy-text";
        from.textContent = active;
        to.textContent = other (active);
        this.copy.replaceChildren (from, "\u2192", to);
        this.copy.title = `Copy setting ${active} over setting ${other (active)}`;
    }
}

function other (slot: CompareSlot): CompareSlot {
    return slot === "A" ? "B" : "A";
}
