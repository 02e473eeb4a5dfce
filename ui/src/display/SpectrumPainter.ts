// Where the spectra get drawn. Rasterising their long anti-aliased paths is the biggest part of
// a display frame, so where the engine can, a worker draws them on the canvas handed over to it
// and the page only passes the levels on. Until the worker says it can draw, frames wait; if it
// can't (no OffscreenCanvas, no module workers, a worker that fails to load or never answers),
// the page draws them itself with the same code.
import { paintSpectrumFrame, SpectrumFrame } from "./spectrumDrawing";

/** How long a worker may take to start before the page draws the spectra itself. */
const workerStartMs = 3000;

type Painter = "starting" | "worker" | "page";

export class SpectrumPainter {
    private readonly canvas: HTMLCanvasElement;
    private worker: Worker | null = null;
    private painter: Painter = "page";
    private waiting: SpectrumFrame | null = null;

    constructor (canvas: HTMLCanvasElement) {
        this.canvas = canvas;
        if (typeof Worker === "function" && typeof OffscreenCanvas === "function"
            && typeof canvas.transferControlToOffscreen === "function")
            this.startWorker();
        this.show();
    }

    /** Draws a frame, or hands it to the worker; the levels' arrays are the painter's from then on. */
    paint (frame: SpectrumFrame): void {
        if (this.painter === "worker" && this.worker !== null) {
            const buffers = [frame.input, frame.output].flatMap ((levels) => (levels === null ? [] : [levels.buffer]));
            this.worker.postMessage ({ type: "frame", frame }, buffers);
        } else if (this.painter === "starting") {
            this.waiting = frame;
        } else {
            paintSpectrumFrame (this.canvas, frame);
        }
    }

    private startWorker (): void {
        try {
            this.worker = new Worker (new URL ("./spectrumWorker.ts", import.meta.url), { type: "module" });
        } catch {
            return;
        }

        this.painter = "starting";
        const timeout = window.setTimeout (() => this.drawOnPage(), workerStartMs);
        this.worker.onerror = () => this.drawOnPage();
        this.worker.onmessage = (event: MessageEvent) => {
            if (this.painter !== "starting")
                return;

            window.clearTimeout (timeout);
            if (event.data?.type !== "ready") {
                this.drawOnPage();
                return;
            }

            const offscreen = this.canvas.transferControlToOffscreen();
            this.worker?.postMessage ({ type: "canvas", canvas: offscreen }, [offscreen]);
            this.painter = "worker";
            this.show();
            if (this.waiting !== null)
                this.paint (this.waiting);
            this.waiting = null;
        };
    }

    /** Leaves the worker for good: the canvas is still the page's, as it was only handed over on
        the worker's word that it can draw. */
    private drawOnPage (): void {
        if (this.painter !== "starting")
            return;

        this.worker?.terminate();
        this.worker = null;
        this.painter = "page";
        this.show();
        if (this.waiting !== null)
            paintSpectrumFrame (this.canvas, this.waiting);
        this.waiting = null;
    }

    private show (): void {
        this.canvas.dataset.painter = this.painter;
    }
}
