// The handles of the edited state, drawn over the EQ display: drag a handle to move its
// frequency (left and right, on the display's log axis) and gain (up and down), turn the wheel
// over it to change its Q. With the focus on the display the arrow keys move the selected
// point (Shift for fine steps), Page Up and Page Down change its Q, and [ and ] pick another.
// A double-click where no handle is (or Insert) adds a point there, in every state; Delete
// removes the selected one.
import type { EQPoint } from "../bridge/plugin";
import { frequencyOfX, gainOfY, xOfFrequency, yOfGain } from "../display/axes";
import { isPointOn, plainPoints, PointSettings } from "../display/response";
import { clamp, pointRanges } from "./editing";

const handleRadius = 8;
const grabRadius = handleRadius + 6;

export interface PointEditorCallbacks {
    /** The user moved a point; the values are already inside the plug-in's ranges. */
    onChange (index: number, point: EQPoint): void;
    onSelect (index: number): void;
    /** The user asked for a new point with these values. */
    onAdd (point: EQPoint): void;
    onRemove (index: number): void;
}

export class PointEditor {
    readonly canvas: HTMLCanvasElement;
    private readonly callbacks: PointEditorCallbacks;
    private points: EQPoint[] = [];
    private settings: PointSettings = plainPoints;
    private selected = 0;
    private dragging = -1;
    private dragOffset = { x: 0, y: 0 };
    private drawPending = false;

    constructor (container: HTMLElement, callbacks: PointEditorCallbacks) {
        this.callbacks = callbacks;
        this.canvas = document.createElement ("canvas");
        this.canvas.id = "pointEditor";
        this.canvas.className = "point-editor";
        this.canvas.tabIndex = 0;
        this.canvas.hidden = true;
        this.canvas.setAttribute ("role", "application");
        this.canvas.setAttribute ("aria-label", "Points of the edited state: drag, or use the arrow keys, "
                                                + "Page Up and Page Down for Q, [ and ] to pick a point, "
                                                + "Insert or a double-click adds a point, Delete removes one");
        container.append (this.canvas);

        new ResizeObserver (() => this.requestDraw()).observe (this.canvas);
        this.canvas.addEventListener ("pointerdown", (event) => this.pointerDown (event));
        this.canvas.addEventListener ("pointermove", (event) => this.pointerMove (event));
        this.canvas.addEventListener ("pointerup", (event) => this.pointerUp (event));
        this.canvas.addEventListener ("pointercancel", (event) => this.pointerUp (event));
        this.canvas.addEventListener ("wheel", (event) => this.wheel (event), { passive: false });
        this.canvas.addEventListener ("keydown", (event) => this.keyDown (event));
        this.canvas.addEventListener ("dblclick", (event) => {
            if (this.handleAt (event.offsetX, event.offsetY) < 0)
                this.callbacks.onAdd ({ freq: frequencyOfX (event.offsetX, this.width), q: 1,
                                        gain: gainOfY (event.offsetY, this.height), drive: 0, satType: "none" });
        });
    }

    show (shown: boolean): void {
        this.canvas.hidden = ! shown;
        this.requestDraw();
    }

    setPoints (points: EQPoint[], selected: number, settings: PointSettings = plainPoints): void {
        this.points = points;
        this.settings = settings;
        this.selected = Math.min (Math.max (0, selected), Math.max (0, points.length - 1));
        this.requestDraw();
    }

    //==============================================================================
    private get width (): number {
        return this.canvas.clientWidth;
    }

    private get height (): number {
        return this.canvas.clientHeight;
    }

    private position (point: EQPoint): { x: number; y: number } {
        return { x: xOfFrequency (clamp (point.freq, pointRanges.freq), this.width), y: yOfGain (point.gain, this.height) };
    }

    private handleAt (x: number, y: number): number {
        let nearest = -1;
        let nearestDistance = grabRadius * grabRadius;
        this.points.forEach ((point, i) => {
            const at = this.position (point);
            const distance = (at.x - x) ** 2 + (at.y - y) ** 2;
            // The selected point wins a tie, so a point on top of another can still be taken.
            if (distance < nearestDistance || (distance === nearestDistance && i === this.selected)) {
                nearest = i;
                nearestDistance = distance;
            }
        });
        return nearest;
    }

    private change (index: number, values: Partial<EQPoint>): void {
        const current = this.points[index];
        if (current === undefined)
            return;

        const point = { ...current, ...values };
        point.freq = clamp (point.freq, pointRanges.freq);
        point.q = clamp (point.q, pointRanges.q);
        point.gain = clamp (point.gain, pointRanges.gain);
        this.points[index] = point;
        this.requestDraw();
        this.callbacks.onChange (index, point);
    }

    private select (index: number): void {
        if (index !== this.selected) {
            this.selected = index;
            this.requestDraw();
        }
        this.callbacks.onSelect (index);
    }

    private pointerDown (event: PointerEvent): void {
        const index = this.handleAt (event.offsetX, event.offsetY);
        if (index < 0)
            return;

        event.preventDefault();
        this.canvas.focus();
        this.canvas.setPointerCapture (event.pointerId);
        const at = this.position (this.points[index]);
        this.dragOffset = { x: at.x - event.offsetX, y: at.y - event.offsetY };
        this.dragging = index;
        this.select (index);
    }

    private pointerMove (event: PointerEvent): void {
        if (this.dragging < 0) {
            this.canvas.style.cursor = this.handleAt (event.offsetX, event.offsetY) >= 0 ? "grab" : "";
            return;
        }

        const x = event.offsetX + this.dragOffset.x, y = event.offsetY + this.dragOffset.y;
        this.change (this.dragging, { freq: frequencyOfX (x, this.width), gain: gainOfY (y, this.height) });
    }

    private pointerUp (event: PointerEvent): void {
        if (this.dragging < 0)
            return;

        this.dragging = -1;
        if (this.canvas.hasPointerCapture (event.pointerId))
            this.canvas.releasePointerCapture (event.pointerId);
    }

    private wheel (event: WheelEvent): void {
        const index = this.handleAt (event.offsetX, event.offsetY);
        if (index < 0)
            return;

        event.preventDefault();
        this.select (index);
        const steps = Math.max (-5, Math.min (5, -event.deltaY / 100));
        this.change (index, { q: this.points[index].q * Math.pow (event.shiftKey ? 1.02 : 1.1, steps) });
    }

    private keyDown (event: KeyboardEvent): void {
        const point = this.points[this.selected];
        if (point === undefined)
            return;

        const fine = event.shiftKey;
        const octaves = fine ? 1 / 24 : 1 / 6;
        const handled: Record<string, () => void> = {
            ArrowLeft: () => this.change (this.selected, { freq: point.freq * Math.pow (2, -octaves) }),
            ArrowRight: () => this.change (this.selected, { freq: point.freq * Math.pow (2, octaves) }),
            ArrowUp: () => this.change (this.selected, { gain: point.gain + (fine ? 0.1 : 1) }),
            ArrowDown: () => this.change (this.selected, { gain: point.gain - (fine ? 0.1 : 1) }),
            PageUp: () => this.change (this.selected, { q: point.q * (fine ? 1.02 : 1.1) }),
            PageDown: () => this.change (this.selected, { q: point.q / (fine ? 1.02 : 1.1) }),
            "[": () => this.select ((this.selected + this.points.length - 1) % this.points.length),
            "]": () => this.select ((this.selected + 1) % this.points.length),
            Insert: () => this.callbacks.onAdd ({ ...point, freq: point.freq * Math.pow (2, 1 / 3) }),
            Delete: () => this.callbacks.onRemove (this.selected),
        };

        const action = handled[event.key];
        if (action !== undefined) {
            event.preventDefault();
            action();
        }
    }

    //==============================================================================
    private requestDraw (): void {
        if (! this.drawPending) {
            this.drawPending = true;
            requestAnimationFrame (() => this.draw());
        }
    }

    private draw (): void {
        this.drawPending = false;
        const ratio = window.devicePixelRatio || 1;
        const width = this.width, height = this.height;
        const deviceWidth = Math.max (1, Math.round (width * ratio)), deviceHeight = Math.max (1, Math.round (height * ratio));
        if (this.canvas.width !== deviceWidth || this.canvas.height !== deviceHeight) {
            this.canvas.width = deviceWidth;
            this.canvas.height = deviceHeight;
        }

        const g = this.canvas.getContext ("2d");
        if (g === null)
            return;

        g.setTransform (ratio, 0, 0, ratio, 0, 0);
        g.clearRect (0, 0, width, height);
        g.font = "bold 10px system-ui, sans-serif";
        g.textAlign = "center";
        g.textBaseline = "middle";

        const order = this.points.map ((_, i) => i).filter ((i) => i !== this.selected);
        if (this.selected < this.points.length)
            order.push (this.selected);

        for (const i of order) {
            const { x, y } = this.position (this.points[i]);
            const selected = i === this.selected;
            // A point that is off stays editable, dimmed.
            g.globalAlpha = isPointOn (this.settings, i) ? 1 : 0.4;
            g.beginPath();
            g.arc (x, y, selected ? handleRadius + 2 : handleRadius, 0, 2 * Math.PI);
            g.fillStyle = selected ? "#ffd479" : "#15171f";
            g.fill();
            g.lineWidth = 2;
            g.strokeStyle = selected ? "#ffd479" : "#ffb86c";
            g.stroke();
            g.fillStyle = selected ? "#15171f" : "#ffb86c";
            g.fillText (String (i + 1), x, y + 0.5);
        }
        g.globalAlpha = 1;

        // Where the handles are, in CSS pixels, for tests and measurements.
        this.canvas.dataset.handles = this.points.map ((point) => {
            const { x, y } = this.position (point);
            return `${x.toFixed (1)},${y.toFixed (1)}`;
        }).join (" ");
        this.canvas.dataset.selected = String (this.selected);
    }
}
