// The bands for the keyboard: one focusable element per handle of the display, placed on it,
// that names the band's frequency, gain and Q, and shows the display's readout while focused.
// The mouse passes through them to the display.
import type { EQPoint } from "../bridge/plugin";
import { element } from "../dom";
import type { EqDisplay } from "./EqDisplay";
import { formatFrequency } from "./axes";

export interface BandHandlesOptions {
    showDrive: boolean;
}

/** How a band is spoken: "Band 2: 1.20 kHz, +3.0 dB, Q 0.71". */
export function describeBand (index: number, point: EQPoint, showDrive: boolean): string {
    const gain = `${point.gain >= 0 ? "+" : ""}${point.gain.toFixed (1)} dB`;
    const drive = showDrive ? `, drive ${point.drive.toFixed (2)} ${point.satType}` : "";
    return `Band ${index + 1}: ${formatFrequency (point.freq)}, ${gain}, Q ${point.q.toFixed (2)}${drive}`;
}

export class BandHandles {
    private readonly root: HTMLElement;
    private readonly display: EqDisplay;
    private readonly options: BandHandlesOptions;
    private focused = -1;
    /** The transform each handle was given last. */
    private readonly transforms: string[] = [];

    constructor (container: HTMLElement, display: EqDisplay, options: BandHandlesOptions) {
        this.display = display;
        this.options = options;
        this.root = element ("div", "band-handles");
        this.root.setAttribute ("role", "group");
        this.root.setAttribute ("aria-label", "EQ bands");
        container.append (this.root);
        display.addCurveListener (() => this.update());
    }

    update (): void {
        const layout = this.display.handleLayout();
        const points = this.display.getPoints();
        const count = layout === null ? 0 : layout.length;
        // Called with every tick of the feed and every redraw: only what changed is written.
        if (this.root.hidden !== (count === 0))
            this.root.hidden = count === 0;

        while (this.root.children.length > count)
            this.root.lastElementChild?.remove();
        this.transforms.length = Math.min (this.transforms.length, count);
        while (this.root.children.length < count)
            this.root.append (this.makeHandle (this.root.children.length));

        for (let i = 0; i < count && layout !== null; ++i) {
            const handle = this.root.children[i] as HTMLElement;
            const transform = `translate(${layout[i].x.toFixed (1)}px, ${layout[i].y.toFixed (1)}px)`;
            if (this.transforms[i] !== transform)
                handle.style.transform = this.transforms[i] = transform;
            const text = describeBand (i, points[i], this.options.showDrive);
            if (handle.getAttribute ("aria-label") !== text)
                handle.setAttribute ("aria-label", text);
        }
    }

    private makeHandle (index: number): HTMLElement {
        const handle = element ("div", "band-handle");
        handle.tabIndex = 0;
        handle.setAttribute ("role", "img");
        handle.addEventListener ("focus", () => {
            this.focused = index;
            this.display.showBand (index);
        });
        handle.addEventListener ("blur", () => {
            if (this.focused === index) {
                this.focused = -1;
                this.display.showBand (-1);
            }
        });
        return handle;
    }
}
