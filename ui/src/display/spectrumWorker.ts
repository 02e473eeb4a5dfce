// Draws the spectra off the page's main thread, on the canvas the page hands over. The page
// starts sending frames once this worker says it can draw; each frame's levels come as typed
// arrays whose buffers are moved here, not copied.
import { paintSpectrumFrame, SpectrumFrame } from "./spectrumDrawing";

/** Larger than any screen's canvas: a frame beyond it is not drawn. */
const largestSide = 16384;
const longestSpectrum = 4096;

// The worker's global scope, typed by hand: the page's type library is the window's.
const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage (message: unknown): void };
let canvas: OffscreenCanvas | null = null;

const levelsOrNull = (value: unknown): Float64Array | null =>
    value instanceof Float64Array && value.length >= 2 && value.length <= longestSpectrum ? value : null;

const inRange = (value: unknown, low: number, high: number): value is number =>
    typeof value === "number" && Number.isFinite (value) && value >= low && value <= high;

function frameOf (data: Partial<SpectrumFrame>): SpectrumFrame | null {
    if (! inRange (data.pixelRatio, 0.1, 16) || ! inRange (data.cssWidth, 0, largestSide / data.pixelRatio)
        || ! inRange (data.cssHeight, 0, largestSide / data.pixelRatio))
        return null;

    return { input: levelsOrNull (data.input), output: levelsOrNull (data.output), cssWidth: data.cssWidth,
             cssHeight: data.cssHeight, pixelRatio: data.pixelRatio };
}

scope.onmessage = (event: MessageEvent) => {
    const message = event.data ?? {};

    if (message.type === "canvas" && message.canvas instanceof OffscreenCanvas) {
        canvas = message.canvas;
    } else if (message.type === "frame" && canvas !== null) {
        const frame = frameOf (message.frame ?? {});
        if (frame !== null)
            paintSpectrumFrame (canvas, frame);
    }
};

// Some engines have OffscreenCanvas without its 2D drawing: the page then keeps drawing itself.
const canDraw = typeof OffscreenCanvas === "function" && new OffscreenCanvas (1, 1).getContext ("2d") !== null;
scope.postMessage ({ type: canDraw ? "ready" : "unable" });
