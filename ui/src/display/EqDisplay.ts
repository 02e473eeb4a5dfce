// The centre of the page: frequency and level grids, the input and output spectra, every
// band's own faint curve, the whole EQ curve with the output filters, and the points as
// handles with a readout under the mouse.
import type { EQPoint, SpectrumData } from "../bridge/plugin";
import { SpectrumView, SpectrumViewOptions } from "./SpectrumView";
import { SpectrumPainter } from "./SpectrumPainter";
import { spectrumFloorDb, yOfLevel } from "./spectrumDrawing";
import { bandResponses, fillEmptySpectrumPoints, isPointOn, noteName, outputFilterResponse,
         OutputFilterSettings, plainPoints, PointSettings, responseAt, totalResponse } from "./response";
import { curveRangeDb, formatFrequency, gainRanges, type GainRange, maxFreq, minFreq, setCurveRange, xOfFrequency,
         yOfGain } from "./axes";

const levelLines = [0, -20, -40, -60, -80];
const frequencyLines = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000];
const frequencyLabels = new Map ([[50, "50"], [100, "100"], [200, "200"], [500, "500"], [1000, "1k"],
                                  [2000, "2k"], [5000, "5k"], [10000, "10k"]]);
/** The gain grid's spacing for each range. */
const gainGridSteps: Record<GainRange, number> = { 6: 2, 12: 3, 24: 6, 36: 12 };
const handleRadius = 7;
const curveProbeFrequencies = [50, 200, 500, 2000, 8000];

const colours = {
    grid: "#262a38",
    gridZero: "#3a3f52",
    label: "#7d8399",
    band: "rgba(111, 195, 255, 0.22)",
    curve: "#6fc3ff",
    curveBypassed: "#59607a",
    played: "rgba(200, 205, 225, 0.55)",
    filter: "rgba(255, 184, 108, 0.55)",
    handle: "#15171f",
    handleRing: "#6fc3ff",
    handleHot: "#ffd479",
};

export interface DisplayOptions {
    showDrive: boolean;
}

/** Two stacked canvases: the spectra below, redrawn with every feed update (by a worker where
    the engine allows), and the grid, curves and handles above, redrawn only when they change. */
export class EqDisplay {
    private readonly canvas: HTMLCanvasElement;
    private readonly spectrumCanvas: HTMLCanvasElement;
    private readonly spectrumPainter: SpectrumPainter;
    private readonly readout: HTMLElement;
    private readonly options: DisplayOptions;
    private points: EQPoint[] = [];
    private editedPoints: EQPoint[] | null = null;
    private playingSettings: PointSettings = plainPoints;
    private editedSettings: PointSettings | null = null;
    private readonly spectra = new SpectrumView();
    private highpass: OutputFilterSettings = { enabled: false, frequency: 80, slopeIndex: 1 };
    private lowpass: OutputFilterSettings = { enabled: false, frequency: 10000, slopeIndex: 1 };
    private scaleOn = false;
    private bypassed = false;
    private hovered = -1;
    private handlesShown = true;
    private observedSize = { width: 0, height: 0 };
    private cssWidth = 0;
    private cssHeight = 0;
    private pixelRatio = 1;
    private drawPending = false;
    private curveDirty = true;
    private spectrumDirty = true;
    private responseValid = false;
    private frequencies: Float64Array = new Float64Array (0);
    private bands: Float64Array[] = [];
    private total: Float64Array = new Float64Array (0);
    private playedTotal: Float64Array | null = null;
    private filterCurves: (Float64Array | null)[] = [];

    private framesDrawn = 0;
    private curveMarked = false;
    private readonly curveListeners: (() => void)[] = [];
    /** How much the page's type has grown from its base of 13 px. */
    private typeScale = 1;

    constructor (canvas: HTMLCanvasElement, spectrumCanvas: HTMLCanvasElement, readout: HTMLElement,
                 options: DisplayOptions) {
        this.canvas = canvas;
        this.spectrumCanvas = spectrumCanvas;
        this.spectrumPainter = new SpectrumPainter (spectrumCanvas);
        this.readout = readout;
        this.options = options;

        // The size comes from the observer, so that drawing a frame never asks for a layout
        // after the feed has changed the page.
        const observer = new ResizeObserver ((entries) => {
            const box = entries[entries.length - 1].contentRect;
            this.observedSize = { width: Math.round (box.width), height: Math.round (box.height) };
            this.refreshTypeScale();
        });
        observer.observe (canvas);
        window.addEventListener ("resize", () => this.refreshTypeScale());
        canvas.addEventListener ("pointermove", (event) => this.hover (event.offsetX, event.offsetY));
        canvas.addEventListener ("pointerleave", () => this.setHovered (-1));
    }

    /** Takes the page's type size again (the window or the zoom changed) and redraws. Frames only
        read the kept value, so drawing never asks for a style pass after the feed changed the page. */
    refreshTypeScale (): void {
        const size = parseFloat (getComputedStyle (document.documentElement).fontSize);
        this.typeScale = Number.isFinite (size) && size > 0 ? size / 13 : 1; // base: styles/scaling.css
        this.requestDraw();
    }

    setPoints (points: EQPoint[]): void {
        this.points = points;
        this.invalidateResponse();
        this.setHovered (this.hovered < points.length ? this.hovered : -1);
    }

    /** The types and switches of the playing preset's points. */
    setPointSettings (settings: PointSettings): void {
        this.playingSettings = settings;
        this.invalidateResponse();
    }

    /** While a preset is edited, the edited state's points with the preset's types and switches:
        the curve follows them, and what plays (the morphed state) becomes a faint second trace.
        Null when editing ends. */
    setEditedState (edited: { points: EQPoint[]; settings: PointSettings } | null): void {
        this.editedPoints = edited?.points ?? null;
        this.editedSettings = edited?.settings ?? null;
        this.invalidateResponse();
    }

    /** The points the curve and the handles show: the edited state's while editing. */
    private get shownPoints (): EQPoint[] {
        return this.editedPoints ?? this.points;
    }

    private get settings (): PointSettings {
        return this.editedSettings ?? this.playingSettings;
    }

    getPoints (): readonly EQPoint[] {
        return this.points;
    }

    setSpectrum (spectrum: SpectrumData): void {
        if (! this.spectra.wantsCoarse())
            return;

        if (this.spectra.takeCoarse ({ input: fillEmptySpectrumPoints (spectrum.input, spectrumFloorDb),
                                       output: fillEmptySpectrumPoints (spectrum.output, spectrumFloorDb) }))
            this.requestDraw ("spectrum");
    }

    /** The finer spectra; once they arrive they are drawn instead of the 64 levels. */
    setSpectrumDetail (spectrum: SpectrumData): void {
        if (this.spectra.takeDetail (spectrum))
            this.requestDraw ("spectrum");
    }

    setSpectrumOptions (options: SpectrumViewOptions): void {
        this.spectra.setOptions (options);
        this.canvas.dataset.spectrum = `${options.show} ${options.speed}${options.frozen ? " frozen" : ""}`;
        this.requestDraw ("spectrum");
    }

    /** The gain either side of 0 dB that the display's height spans. */
    setGainRange (range: number): void {
        const chosen = gainRanges.find ((candidate) => candidate === range);
        if (chosen !== undefined && chosen !== curveRangeDb) {
            setCurveRange (chosen);
            this.invalidateResponse();
            this.updateReadout();
        }
    }

    getGainRange (): GainRange {
        return curveRangeDb;
    }

    setOutputFilters (highpass: OutputFilterSettings, lowpass: OutputFilterSettings): void {
        this.highpass = highpass;
        this.lowpass = lowpass;
        this.invalidateResponse();
    }

    setScaleOn (on: boolean): void {
        this.scaleOn = on;
        this.updateReadout();
    }

    setBypassed (bypassed: boolean): void {
        if (bypassed !== this.bypassed) {
            this.bypassed = bypassed;
            this.requestDraw ("curve");
        }
    }

    /** Off while another layer draws the handles that can be edited. */
    setHandlesShown (shown: boolean): void {
        this.handlesShown = shown;
        this.setHovered (-1);
        this.requestDraw ("curve");
    }

    /** Calls `listener` after every redraw of the curve and handles. */
    addCurveListener (listener: () => void): void {
        this.curveListeners.push (listener);
    }

    /** The handles' centres in CSS pixels, or null while another layer draws the handles. */
    handleLayout (): { x: number; y: number }[] | null {
        return this.handlesShown ? this.points.map ((_, i) => this.handlePosition (i)) : null;
    }

    /** Highlights a band and shows its values as the mouse would; -1 for none. */
    showBand (index: number): void {
        this.setHovered (index >= 0 && index < this.points.length ? index : -1);
    }

    /** The whole curve's level in dB at a frequency. */
    levelAt (freq: number): number {
        return responseAt (this.shownPoints, this.highpass, this.lowpass, freq, this.settings);
    }

    requestDraw (layer: "curve" | "spectrum" | "all" = "all"): void {
        this.curveDirty = this.curveDirty || layer !== "spectrum";
        this.spectrumDirty = this.spectrumDirty || layer !== "curve";

        if (! this.drawPending) {
            this.drawPending = true;
            requestAnimationFrame (() => this.draw());
        }
    }

    //==============================================================================
    private invalidateResponse (): void {
        this.responseValid = false;
        this.requestDraw ("curve");
    }

    private xOfFrequency (freq: number): number {
        return xOfFrequency (freq, this.cssWidth);
    }

    private yOfGain (db: number): number {
        return yOfGain (db, this.cssHeight);
    }

    private yOfLevel (db: number): number {
        return yOfLevel (db, this.cssHeight);
    }

    private updateResponse (): void {
        if (this.responseValid)
            return;

        // One response value for every two CSS pixels is finer than the eye can follow.
        const count = Math.max (2, Math.min (1024, Math.ceil (this.cssWidth / 2) + 1));
        if (this.frequencies.length !== count) {
            this.frequencies = new Float64Array (count);
            for (let i = 0; i < count; ++i)
                this.frequencies[i] = minFreq * Math.pow (maxFreq / minFreq, i / (count - 1));
        }

        this.bands = bandResponses (this.shownPoints, this.frequencies, this.settings);
        this.filterCurves = [outputFilterResponse ("highpass", this.highpass, this.frequencies),
                             outputFilterResponse ("lowpass", this.lowpass, this.frequencies)];
        this.total = totalResponse (this.bands, this.filterCurves, count);
        this.playedTotal = this.editedPoints === null ? null
            : totalResponse (bandResponses (this.points, this.frequencies, this.settings), this.filterCurves, count);
        this.responseValid = true;
    }

    /** Follows the element's size; a new size redraws both layers. */
    private resizeCanvases (): void {
        const ratio = window.devicePixelRatio || 1;
        const { width, height } = this.observedSize;

        if (width !== this.cssWidth || height !== this.cssHeight || ratio !== this.pixelRatio) {
            this.responseValid = this.responseValid && width === this.cssWidth;
            this.curveDirty = this.spectrumDirty = true;
        }

        this.cssWidth = width;
        this.cssHeight = height;
        this.pixelRatio = ratio;

        // The backing store follows the device pixels, so lines stay sharp on high-DPI screens;
        // the spectra's canvas is sized where they are drawn.
        const deviceWidth = Math.max (1, Math.round (width * ratio));
        const deviceHeight = Math.max (1, Math.round (height * ratio));
        if (this.canvas.width !== deviceWidth || this.canvas.height !== deviceHeight) {
            this.canvas.width = deviceWidth;
            this.canvas.height = deviceHeight;
        }
    }

    private context (canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
        const g = canvas.getContext ("2d");
        g?.setTransform (this.pixelRatio, 0, 0, this.pixelRatio, 0, 0);
        g?.clearRect (0, 0, this.cssWidth, this.cssHeight);
        return g;
    }

    private draw (): void {
        this.drawPending = false;
        this.resizeCanvases();

        if (this.cssWidth === 0 || this.cssHeight === 0)
            return;

        if (this.spectrumDirty) {
            this.spectrumDirty = false;
            this.paintSpectra();
            ++this.framesDrawn;
            this.spectrumCanvas.dataset.frames = String (this.framesDrawn);
        }

        if (this.curveDirty) {
            this.curveDirty = false;
            this.updateResponse();
            const g = this.context (this.canvas);
            if (g !== null) {
                this.drawGrid (g);
                this.drawCurves (g);
                if (this.handlesShown)
                    this.drawHandles (g);
            }
            this.publishState();
            for (const listener of this.curveListeners)
                listener();
        }
    }

    /** What the display shows, as attributes of the canvas, for tests and measurements: the
        number of points, the curve's level at a few frequencies and the handles'
        positions in CSS pixels. The first frame with a curve is marked in the performance
        timeline as "ovlo-curve-drawn". */
    private publishState (): void {
        const data = this.canvas.dataset;
        data.points = String (this.points.length);
        const levels = curveProbeFrequencies.map ((f) => this.levelAt (f));
        data.curve = levels.map ((level) => level.toFixed (2)).join (" ");
        data.curveY = levels.map ((level) => this.yOfGain (level).toFixed (1)).join (" ");
        data.gainRange = String (curveRangeDb);
        if (this.editedPoints !== null)
            data.playedCurve = curveProbeFrequencies.map ((f) => responseAt (this.points, this.highpass, this.lowpass, f,
                                                                             this.settings).toFixed (2)).join (" ");
        else
            delete data.playedCurve;
        data.handles = this.shownPoints.map ((_, i) => {
            const { x, y } = this.handlePosition (i);
            return `${x.toFixed (1)},${y.toFixed (1)}`;
        }).join (" ");
        data.pointsOff = this.shownPoints.map ((_, i) => i).filter ((i) => ! isPointOn (this.settings, i)).join (" ");

        if (this.points.length > 0 && ! this.curveMarked) {
            this.curveMarked = true;
            performance.mark ("ovlo-curve-drawn");
        }
    }

    private drawGrid (g: CanvasRenderingContext2D): void {
        g.lineWidth = 1;
        g.font = `${10 * this.typeScale}px system-ui, sans-serif`;
        g.fillStyle = colours.label;
        g.textBaseline = "bottom";

        for (const f of frequencyLines) {
            const x = Math.round (this.xOfFrequency (f)) + 0.5;
            g.strokeStyle = colours.grid;
            g.beginPath();
            g.moveTo (x, 0);
            g.lineTo (x, this.cssHeight);
            g.stroke();

            const label = frequencyLabels.get (f);
            if (label !== undefined && this.cssHeight > 60)
                g.fillText (label, x + 3, this.cssHeight - 2);
        }

        g.textBaseline = "middle";
        const step = gainGridSteps[curveRangeDb];
        for (let db = -curveRangeDb + step; db < curveRangeDb; db += step) {
            const y = Math.round (this.yOfGain (db)) + 0.5;
            g.strokeStyle = db === 0 ? colours.gridZero : colours.grid;
            g.beginPath();
            g.moveTo (0, y);
            g.lineTo (this.cssWidth, y);
            g.stroke();

            if (this.cssHeight > 160 || (this.cssHeight > 90 && db % (2 * step) === 0) || db === 0)
                g.fillText ((db > 0 ? "+" : "") + db, 4, y - 6);
        }

        this.drawLevelScale (g);
    }

    /** The spectra's own scale, in dBFS, along the right edge. */
    private drawLevelScale (g: CanvasRenderingContext2D): void {
        if (this.cssHeight < 120 || this.spectra.options.show === "off")
            return;

        g.textAlign = "right";
        g.strokeStyle = colours.label;
        for (const db of levelLines) {
            const y = Math.round (this.yOfLevel (db)) + 0.5;
            g.beginPath();
            g.moveTo (this.cssWidth - 4, y);
            g.lineTo (this.cssWidth, y);
            g.stroke();
            g.textBaseline = db === 0 ? "top" : "middle";
            g.fillText (db === 0 ? "0 dBFS" : String (db), this.cssWidth - 6, db === 0 ? y + 2 : y);
        }
        g.textAlign = "start";
    }

    /** Hands the painter copies of the averaged levels: they go to another thread, while the
        averages keep changing here. */
    private paintSpectra (): void {
        const shown = this.spectra.shown();
        this.spectrumPainter.paint ({ input: shown?.input?.slice() ?? null, output: shown?.output?.slice() ?? null,
                                      cssWidth: this.cssWidth, cssHeight: this.cssHeight, pixelRatio: this.pixelRatio });
    }

    private strokeResponse (g: CanvasRenderingContext2D, response: Float64Array): void {
        g.beginPath();
        for (let i = 0; i < response.length; ++i) {
            const x = i / (response.length - 1) * this.cssWidth;
            const y = this.yOfGain (response[i]);
            if (i === 0)
                g.moveTo (x, y);
            else
                g.lineTo (x, y);
        }
        g.stroke();
    }

    private drawCurves (g: CanvasRenderingContext2D): void {
        g.lineWidth = 1;
        g.strokeStyle = colours.band;
        this.bands.forEach ((band, i) => {
            g.strokeStyle = i === this.hovered ? colours.handleHot : colours.band;
            this.strokeResponse (g, band);
        });

        g.strokeStyle = colours.filter;
        for (const filter of this.filterCurves)
            if (filter !== null)
                this.strokeResponse (g, filter);

        if (this.points.length === 0 && this.filterCurves.every ((filter) => filter === null))
            return;

        if (this.playedTotal !== null) {
            g.lineWidth = 1.25;
            g.strokeStyle = colours.played;
            g.setLineDash ([4, 3]);
            this.strokeResponse (g, this.playedTotal);
            g.setLineDash ([]);
        }

        g.lineWidth = 2;
        g.strokeStyle = this.bypassed ? colours.curveBypassed : colours.curve;
        this.strokeResponse (g, this.total);
    }

    private handlePosition (index: number): { x: number; y: number } {
        const point = this.shownPoints[index];
        return { x: this.xOfFrequency (Math.min (maxFreq, Math.max (minFreq, point.freq))),
                 y: this.yOfGain (point.gain) };
    }

    private drawHandles (g: CanvasRenderingContext2D): void {
        g.font = `bold ${9 * Math.min (this.typeScale, 1.3)}px system-ui, sans-serif`;
        g.textAlign = "center";
        g.textBaseline = "middle";

        this.points.forEach ((_, i) => {
            const { x, y } = this.handlePosition (i);
            const hot = i === this.hovered;
            // A point that is off is drawn dimmed.
            g.globalAlpha = isPointOn (this.settings, i) ? 1 : 0.35;
            g.beginPath();
            g.arc (x, y, hot ? handleRadius + 1.5 : handleRadius, 0, 2 * Math.PI);
            g.fillStyle = colours.handle;
            g.fill();
            g.lineWidth = 1.5;
            g.strokeStyle = hot ? colours.handleHot : colours.handleRing;
            g.stroke();
            g.fillStyle = hot ? colours.handleHot : colours.handleRing;
            g.fillText (String (i + 1), x, y + 0.5);
        });

        g.globalAlpha = 1;
        g.textAlign = "start";
    }

    //==============================================================================
    private hover (x: number, y: number): void {
        if (! this.handlesShown)
            return;

        let nearest = -1;
        let nearestDistance = (handleRadius + 5) * (handleRadius + 5);

        this.points.forEach ((_, i) => {
            const position = this.handlePosition (i);
            const distance = (position.x - x) ** 2 + (position.y - y) ** 2;
            if (distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        });

        this.setHovered (nearest);
    }

    private setHovered (index: number): void {
        if (index !== this.hovered) {
            this.hovered = index;
            this.requestDraw ("curve");
        }
        this.updateReadout();
    }

    private updateReadout (): void {
        const point = this.points[this.hovered];

        if (point === undefined) {
            this.readout.hidden = true;
            return;
        }

        const rows: [string, string][] = [
            ["Band", String (this.hovered + 1)],
            ["Freq", formatFrequency (point.freq) + (this.scaleOn ? `  ${noteName (point.freq)}` : "")],
            ["Gain", `${point.gain >= 0 ? "+" : ""}${point.gain.toFixed (1)} dB`],
            ["Q", point.q.toFixed (2)],
        ];

        if (this.options.showDrive)
            rows.push (["Drive", point.drive.toFixed (2)], ["Shape", point.satType]);

        this.readout.replaceChildren (...rows.map (([name, value]) => {
            const row = document.createElement ("div");
            const label = document.createElement ("span");
            const text = document.createElement ("b");
            label.textContent = name;
            text.textContent = value;
            row.append (label, text);
            return row;
        }));

        const { x, y } = this.handlePosition (this.hovered);
        this.readout.hidden = false;
        const width = this.readout.offsetWidth, height = this.readout.offsetHeight;
        const left = x + 14 + width > this.cssWidth ? x - 14 - width : x + 14;
        const top = Math.min (Math.max (0, y - height / 2), Math.max (0, this.cssHeight - height));
        this.readout.style.transform = `translate(${Math.max (0, Math.round (left))}px, ${Math.round (top)}px)`;
    }
}
