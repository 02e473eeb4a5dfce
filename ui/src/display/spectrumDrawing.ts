// Drawing the spectra on a canvas, the same for the page's own canvas and for one handed to a
// worker: a frame carries everything the picture depends on, so either side draws it alike.

export const spectrumFloorDb = -90;

const colours = {
    inputSpectrum: "rgba(120, 130, 160, 0.22)",
    outputSpectrum: "rgba(170, 180, 210, 0.65)",
};

/** One picture of the spectra: the levels (null for a part not shown, both null for a cleared
    canvas), the size in CSS pixels and the device pixels per CSS pixel. */
export interface SpectrumFrame {
    input: Float64Array | null;
    output: Float64Array | null;
    cssWidth: number;
    cssHeight: number;
    pixelRatio: number;
}

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

// Each canvas's context, asked for once: Firefox refuses a second getContext on a canvas handed
// to a worker.
const contexts = new WeakMap<HTMLCanvasElement | OffscreenCanvas, Context2D | null>();

function contextOf (canvas: HTMLCanvasElement | OffscreenCanvas): Context2D | null {
    if (! contexts.has (canvas))
        contexts.set (canvas, canvas.getContext ("2d") as Context2D | null);
    return contexts.get (canvas) ?? null;
}

/** Sizes the canvas's backing store to the device pixels, so lines stay sharp on high-DPI
    screens, and draws the frame on it. */
export function paintSpectrumFrame (canvas: HTMLCanvasElement | OffscreenCanvas, frame: SpectrumFrame): void {
    const deviceWidth = Math.max (1, Math.round (frame.cssWidth * frame.pixelRatio));
    const deviceHeight = Math.max (1, Math.round (frame.cssHeight * frame.pixelRatio));
    if (canvas.width !== deviceWidth || canvas.height !== deviceHeight) {
        canvas.width = deviceWidth;
        canvas.height = deviceHeight;
    }

    const g = contextOf (canvas);
    if (g === null)
        return;

    g.setTransform (frame.pixelRatio, 0, 0, frame.pixelRatio, 0, 0);
    g.clearRect (0, 0, frame.cssWidth, frame.cssHeight);
    drawSpectra (g, frame);
}

/** The height in CSS pixels of a level in dBFS: 0 dBFS at the top, the floor at the bottom. */
export function yOfLevel (db: number, height: number): number {
    return Math.min (1, Math.max (0, db / spectrumFloorDb)) * height;
}

function drawSpectra (g: Context2D, frame: SpectrumFrame): void {
    const { input, output, cssWidth: width, cssHeight: height } = frame;

    const trace = (levels: Float64Array) => {
        g.beginPath();
        for (let i = 0; i < levels.length; ++i) {
            const x = i / (levels.length - 1) * width;
            const y = yOfLevel (levels[i], height);
            if (i === 0)
                g.moveTo (x, y);
            else
                g.lineTo (x, y);
        }
    };

    if (input !== null) {
        trace (input);
        g.lineTo (width, height);
        g.lineTo (0, height);
        g.closePath();
        g.fillStyle = colours.inputSpectrum;
        g.fill();
    }

    if (output !== null) {
        trace (output);
        g.strokeStyle = colours.outputSpectrum;
        g.lineWidth = 1.25;
        g.stroke();
    }
}
