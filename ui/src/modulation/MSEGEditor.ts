// An MSEG's envelope on a small canvas. Double-click adds a point, dragging moves one (between
// its neighbours; the end points keep their times), right-click removes one. With the keyboard,
// Left/Right choose a point, Up/Down move its value, Shift+Left/Right its time, Delete removes
// it and Insert or + adds one after it. The curve of the segment that starts at the chosen point
// has its own choice and tension.
import { element } from "../dom";
import { ChoiceField, NumberField } from "./fields";
import { numberFormat } from "../controls/format";
import { maxMSEGPoints, modulation, MSEGConfig, MSEGPoint } from "./model";

export const curveNames = ["Linear", "Ease in", "Ease out", "S-curve", "Hold"];
const hitRadius = 8;
const inset = 6;

/** The envelope's value at `u`, as the plug-in plays sorted points. */
export function evaluate (points: MSEGPoint[], u: number): number {
    if (points.length === 0)
        return 0.5;
    if (points.length === 1)
        return points[0].value;

    const x = Math.min (1, Math.max (0, u));
    let i = points.length - 2;
    for (let j = 0; j < points.length - 1; ++j) {
        if (points[j].time <= x && x < points[j + 1].time) {
            i = j;
            break;
        }
    }
    const a = points[i], b = points[i + 1];
    if (b.time - a.time <= 0)
        return a.value;

    const t = (x - a.time) / (b.time - a.time), k = a.curveTension;
    const shaped = [t, Math.pow (t, 2 + 2 * k), 1 - Math.pow (1 - t, 2 - 2 * k),
                    0.5 + 0.5 * Math.tanh ((2 + 4 * Math.abs (k)) * (2 * t - 1)) / Math.tanh (2 + 4 * Math.abs (k)),
                    0][a.curveType] ?? t;
    return a.value + shaped * (b.value - a.value);
}

/** True when the list is what the plug-in plays: sorted, from time 0 to 1, values 0..1. */
function isPlayable (points: MSEGPoint[]): boolean {
    return points.length >= 2 && points[0].time === 0 && points[points.length - 1].time === 1
        && points.every ((point, index) => point.value >= 0 && point.value <= 1 && point.curveTension >= -1
                                          && point.curveTension <= 1 && (index === 0 || points[index - 1].time <= point.time));
}

function playable (points: MSEGPoint[]): MSEGPoint[] {
    if (points.length < 2)
        return [{ time: 0, value: 0, curveType: 0, curveTension: 0 }, { time: 1, value: 1, curveType: 0, curveTension: 0 }];
    const limit = (value: number, low: number, high: number) => Math.min (high, Math.max (low, value));
    const sorted = points.slice (0, maxMSEGPoints)
        .map ((point) => ({ ...point, time: limit (point.time, 0, 1), value: limit (point.value, 0, 1),
                            curveTension: limit (point.curveTension, -1, 1) }))
        .sort ((a, b) => a.time - b.time);
    sorted[0].time = 0;
    sorted[sorted.length - 1].time = 1;
    return sorted;
}

export class MSEGEditor {
    readonly root: HTMLElement;
    private readonly canvas: HTMLCanvasElement;
    /** The envelope without the play position, drawn when points or size change. */
    private readonly envelope = document.createElement ("canvas");
    private readonly note: HTMLElement;
    private readonly curve: ChoiceField;
    private readonly tension: NumberField;
    /** The canvas's size in CSS pixels, kept by a resize observer so that drawing never forces a layout. */
    private size = { width: 0, height: 0 };
    private points: MSEGPoint[] = [];
    private selected = 0;
    private phase = -1;
    private dragging = -1;
    private sending: Promise<unknown> = Promise.resolve();

    constructor (prefix: string, private readonly id: number, private readonly changed: () => void) {
        this.root = element ("div", "mod-mseg");
        this.canvas = element ("canvas", "mod-mseg-canvas");
        this.canvas.id = `${prefix}-envelope`;
        this.canvas.tabIndex = 0;
        this.canvas.setAttribute ("role", "application");
        this.canvas.setAttribute ("aria-label", "Envelope points: double-click adds, drag moves, right-click removes; "
                                               + "arrow keys choose and move, Delete removes, Insert adds");
        this.curve = new ChoiceField (`${prefix}-curve`, "Curve", curveNames, (curveType) => this.editSelected ({ curveType }));
        this.tension = new NumberField ({ id: `${prefix}-tension`, label: "Tension", format: numberFormat (0, "%", true),
                                          min: -100, max: 100, step: 10,
                                          onChange: (value) => this.editSelected ({ curveTension: value / 100 }) });
        this.note = element ("span", "mod-note");
        const segment = element ("div", "mod-settings");
        segment.append (this.curve.root, this.tension.root, this.note);
        this.root.append (this.canvas, segment);
        this.listen();
        new ResizeObserver ((entries) => {
            const { width, height } = entries[entries.length - 1].contentRect;
            this.size = { width, height };
            this.draw();
        }).observe (this.canvas);
    }

    setConfig (config: MSEGConfig): void {
        if (this.dragging >= 0)
            return;
        this.points = config.points.slice();
        this.selected = Math.min (this.selected, Math.max (0, this.points.length - 1));
        this.showSegment();
        this.draw();
    }

    /** Moves the play position; the envelope itself is redrawn only when it changes. */
    showPhase (phase: number): void {
        const moved = Math.abs (phase - this.phase) * this.size.width >= 0.5;
        this.phase = phase;
        if (moved)
            this.drawPlayhead();
    }

    //==============================================================================
    private shown (): MSEGPoint[] {
        return isPlayable (this.points) ? this.points : playable (this.points);
    }

    /** Brings the plug-in's list into playable form before an edit by index. */
    private async prepare (): Promise<void> {
        if (! isPlayable (this.points)) {
            this.points = playable (this.points);
            await modulation.setMSEGPoints (this.id, this.points);
        }
    }

    private box () {
        const { width, height } = this.size;
        return { x: inset, y: inset, width: Math.max (1, width - 2 * inset), height: Math.max (1, height - 2 * inset) };
    }

    private toCanvas (point: { time: number; value: number }) {
        const box = this.box();
        return { x: box.x + point.time * box.width, y: box.y + (1 - point.value) * box.height };
    }

    private fromEvent (event: MouseEvent) {
        const rect = this.canvas.getBoundingClientRect(), box = this.box();
        const limit = (value: number) => Math.min (1, Math.max (0, value));
        return { time: limit ((event.clientX - rect.left - box.x) / box.width),
                 value: limit (1 - (event.clientY - rect.top - box.y) / box.height) };
    }

    private hit (event: MouseEvent): number {
        const rect = this.canvas.getBoundingClientRect();
        let best = -1, bestDistance = hitRadius;
        this.shown().forEach ((point, index) => {
            const at = this.toCanvas (point);
            const distance = Math.hypot (at.x - (event.clientX - rect.left), at.y - (event.clientY - rect.top));
            if (distance <= bestDistance) {
                best = index;
                bestDistance = distance;
            }
        });
        return best;
    }

    /** Draws the envelope into `envelope`, then shows it with the play position. */
    private draw (): void {
        const ratio = window.devicePixelRatio || 1;
        const { width, height } = this.size;
        if (width === 0 || height === 0)
            return;
        for (const target of [this.canvas, this.envelope]) {
            if (target.width !== Math.round (width * ratio) || target.height !== Math.round (height * ratio)) {
                target.width = Math.round (width * ratio);
                target.height = Math.round (height * ratio);
            }
        }
        const g = this.envelope.getContext ("2d");
        if (g === null)
            return;
        g.setTransform (ratio, 0, 0, ratio, 0, 0);
        g.clearRect (0, 0, width, height);
        const box = this.box(), points = this.shown();

        g.strokeStyle = "#2e3345";
        g.lineWidth = 1;
        g.strokeRect (box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1);

        g.strokeStyle = "#6fc3ff";
        g.lineWidth = 1.5;
        g.beginPath();
        for (let x = 0; x <= box.width; ++x) {
            const y = box.y + (1 - evaluate (points, x / box.width)) * box.height;
            if (x === 0)
                g.moveTo (box.x + x, y);
            else
                g.lineTo (box.x + x, y);
        }
        g.stroke();

        points.forEach ((point, index) => {
            const at = this.toCanvas (point);
            g.beginPath();
            g.arc (at.x, at.y, index === this.selected ? 5 : 3.5, 0, Math.PI * 2);
            g.fillStyle = index === this.selected ? "#ffd479" : "#d9dce6";
            g.fill();
        });

        this.canvas.dataset.points = points.map ((point) => `${point.time.toFixed (3)},${point.value.toFixed (3)}`).join (" ");
        this.drawPlayhead();
    }

    private drawPlayhead (): void {
        const g = this.canvas.getContext ("2d");
        if (g === null || this.canvas.width === 0)
            return;
        g.setTransform (1, 0, 0, 1, 0, 0);
        g.clearRect (0, 0, this.canvas.width, this.canvas.height);
        g.drawImage (this.envelope, 0, 0);
        if (this.phase >= 0) {
            const ratio = window.devicePixelRatio || 1, box = this.box();
            g.setTransform (ratio, 0, 0, ratio, 0, 0);
            g.fillStyle = "#ffb86c";
            g.fillRect (box.x + this.phase * box.width - 0.5, box.y, 1, box.height);
        }
    }

    private showSegment (): void {
        const points = this.shown(), point = points[this.selected];
        const hasSegment = point !== undefined && this.selected < points.length - 1;
        this.curve.root.hidden = ! hasSegment;
        this.tension.root.hidden = ! hasSegment || ! [1, 2, 3].includes (point.curveType);
        if (hasSegment) {
            this.curve.setValue (point.curveType);
            this.tension.setValue (Math.round (point.curveTension * 100));
        }
        this.note.textContent = point === undefined ? ""
            : `Point ${this.selected + 1} of ${points.length}: ${Math.round (point.time * 100)} %, ${point.value.toFixed (2)}`;
    }

    //==============================================================================
    /** Sends point edits one after another, then reads the modulators back. */
    private send (edit: () => Promise<unknown>, readBack = true): void {
        this.sending = this.sending.then (edit).catch (() => undefined);
        if (readBack)
            void this.sending.then (() => this.changed());
    }

    private add (time: number, value: number): void {
        if (this.shown().length >= maxMSEGPoints) {
            this.note.textContent = `An envelope holds at most ${maxMSEGPoints} points.`;
            return;
        }
        const points = this.shown().slice();
        points.push ({ time, value, curveType: 0, curveTension: 0 });
        points.sort ((a, b) => a.time - b.time);
        this.selected = points.findIndex ((point) => point.time === time && point.value === value);
        this.send (async () => {
            await this.prepare();
            await modulation.addMSEGPoint (this.id, time, value, 0, 0);
        });
    }

    private remove (index: number): void {
        const points = this.shown();
        if (index <= 0 || index >= points.length - 1)
            return;
        this.selected = Math.max (0, index - 1);
        this.send (async () => {
            await this.prepare();
            await modulation.removeMSEGPoint (this.id, index);
        });
    }

    /** Moves point `index` to (time, value): inner points stay between their neighbours. */
    private move (index: number, time: number, value: number, readBack: boolean): void {
        const points = this.shown().slice();
        const point = points[index];
        if (point === undefined)
            return;
        const last = points.length - 1;
        const low = index === 0 ? 0 : index === last ? 1 : points[index - 1].time;
        const high = index === 0 ? 0 : index === last ? 1 : points[index + 1].time;
        const moved = { ...point, time: Math.min (high, Math.max (low, time)), value: Math.min (1, Math.max (0, value)) };
        points[index] = moved;
        this.points = points;
        this.draw();
        this.showSegment();
        this.send (async () => {
            await this.prepare();
            await modulation.updateMSEGPoint (this.id, index, moved.time, moved.value, moved.curveType, moved.curveTension);
        }, readBack);
    }

    private editSelected (fields: Partial<MSEGPoint>): void {
        const point = this.shown()[this.selected];
        if (point === undefined)
            return;
        const edited = { ...point, ...fields };
        this.points = this.shown().slice();
        this.points[this.selected] = edited;
        this.showSegment();
        this.draw();
        const index = this.selected;
        this.send (async () => {
            await this.prepare();
            await modulation.updateMSEGPoint (this.id, index, edited.time, edited.value, edited.curveType, edited.curveTension);
        });
    }

    private listen (): void {
        const canvas = this.canvas;
        canvas.addEventListener ("dblclick", (event) => {
            event.preventDefault();
            if (this.hit (event) < 0) {
                const { time, value } = this.fromEvent (event);
                this.add (time, value);
            }
        });

        canvas.addEventListener ("contextmenu", (event) => {
            event.preventDefault();
            this.remove (this.hit (event));
        });

        canvas.addEventListener ("pointerdown", (event) => {
            if (event.button !== 0)
                return;
            canvas.focus();
            const index = this.hit (event);
            if (index < 0)
                return;
            event.preventDefault();
            this.selected = index;
            this.dragging = index;
            canvas.setPointerCapture (event.pointerId);
            this.showSegment();
            this.draw();
        });

        canvas.addEventListener ("pointermove", (event) => {
            if (this.dragging >= 0) {
                const { time, value } = this.fromEvent (event);
                this.move (this.dragging, time, value, false);
            } else {
                canvas.style.cursor = this.hit (event) >= 0 ? "grab" : "crosshair";
            }
        });

        const end = () => {
            if (this.dragging >= 0) {
                this.dragging = -1;
                this.send (() => Promise.resolve());
            }
        };
        canvas.addEventListener ("pointerup", end);
        canvas.addEventListener ("pointercancel", end);
        canvas.addEventListener ("lostpointercapture", end);

        canvas.addEventListener ("keydown", (event) => {
            const points = this.shown(), point = points[this.selected];
            if (point === undefined)
                return;
            const step = event.shiftKey ? 0.01 : 0.05;
            let handled = true;
            if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
                const direction = event.key === "ArrowLeft" ? -1 : 1;
                if (event.shiftKey)
                    this.move (this.selected, point.time + direction * 0.01, point.value, true);
                else {
                    this.selected = Math.min (points.length - 1, Math.max (0, this.selected + direction));
                    this.showSegment();
                    this.draw();
                }
            } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
                this.move (this.selected, point.time, point.value + (event.key === "ArrowUp" ? step : -step), true);
            } else if (event.key === "Delete" || event.key === "Backspace") {
                this.remove (this.selected);
            } else if (event.key === "Insert" || event.key === "+") {
                const next = points[Math.min (points.length - 1, this.selected + 1)];
                const time = this.selected === points.length - 1 ? (points[this.selected - 1].time + point.time) / 2
                                                                 : (point.time + next.time) / 2;
                this.add (time, evaluate (points, time));
            } else {
                handled = false;
            }
            if (handled)
                event.preventDefault();
        });
    }
}
