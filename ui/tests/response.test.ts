import { describe, expect, test } from "vitest";
import type { EQPoint } from "../src/bridge/plugin";
import { type Biquad, bandResponses, designBand, designOutputSection, designPeaking, fillEmptySpectrumPoints,
         type FilterType, magnitudeDb, noteName, outputFilterResponse, quantiseGain, responseAt,
         sectionsForSlope } from "../src/display/response";

const flat = { enabled: false, frequency: 1000, slopeIndex: 1 };
const point = (freq: number, gain: number, q: number): EQPoint => ({ freq, gain, q, drive: 0, satType: "none" });
const halfPowerDb = 10 * Math.log10 (0.5);

describe ("magnitudeDb", () => {
    // Filters whose response has a closed form: |H| of a two-tap average is |cos (w / 2)|,
    // of a pure delay 1, of a first difference 2 |sin (w / 2)|.
    const cases: Array<[string, Biquad, number, number]> = [
        ["identity", { b0: 1, b1: 0, b2: 0, a1: 0, a2: 0 }, 5000, 0],
        ["two-tap average at fs/4", { b0: 0.5, b1: 0.5, b2: 0, a1: 0, a2: 0 }, 12000, halfPowerDb],
        ["two-tap average at fs/6", { b0: 0.5, b1: 0.5, b2: 0, a1: 0, a2: 0 }, 8000, 20 * Math.log10 (Math.cos (Math.PI / 6))],
        ["two-sample delay", { b0: 0, b1: 0, b2: 1, a1: 0, a2: 0 }, 3000, 0],
        ["first difference at fs/6", { b0: 1, b1: -1, b2: 0, a1: 0, a2: 0 }, 8000, 0],
        ["one-pole lowpass at DC", { b0: 0.5, b1: 0, b2: 0, a1: -0.5, a2: 0 }, 0, 0],
        ["one-pole lowpass at Nyquist", { b0: 0.5, b1: 0, b2: 0, a1: -0.5, a2: 0 }, 24000, 20 * Math.log10 (0.5 / 1.5)],
    ];

    test.each (cases) ("%s", (_, biquad, freq, expectedDb) => {
        expect (magnitudeDb (biquad, freq)).toBeCloseTo (expectedDb, 9);
    });

    test ("stays finite where the response is zero", () => {
        const notch = { b0: 0.5, b1: 0.5, b2: 0, a1: 0, a2: 0 };
        expect (Number.isFinite (magnitudeDb (notch, 24000))).toBe (true);
    });
});

describe ("quantiseGain follows the plug-in's gain table", () => {
    test.each ([
        [6.05, 6.0], [-6.05, -6.1], [0.04, 0], [-0.04, -0.1], [12, 12],
        [500, 102.4], [-500, -102.4], [Number.NaN, -102.4], [Number.POSITIVE_INFINITY, -102.4],
    ]) ("%f dB is played as %f dB", (gain, expected) => {
        expect (quantiseGain (gain)).toBeCloseTo (expected, 9);
    });
});

describe ("peaking band", () => {
    test.each ([
        [1000, 6, 1], [100, -12, 0.7], [8000, 18, 4], [40, 3.5, 0.3],
    ]) ("%f Hz, %f dB, Q %f: full gain at the centre, none at DC and Nyquist", (freq, gain, q) => {
        const biquad = designPeaking (point (freq, gain, q));
        expect (magnitudeDb (biquad, freq)).toBeCloseTo (quantiseGain (gain), 6);
        expect (magnitudeDb (biquad, 0)).toBeCloseTo (0, 9);
        expect (magnitudeDb (biquad, 24000)).toBeCloseTo (0, 9);
    });

    test ("a cut undoes the boost of the same size at every frequency", () => {
        const boost = designPeaking (point (2500, 9, 2));
        const cut = designPeaking (point (2500, -9, 2));
        for (const freq of [20, 300, 2000, 2500, 3100, 15000])
            expect (magnitudeDb (boost, freq) + magnitudeDb (cut, freq)).toBeCloseTo (0, 9);
    });

    test ("a wider Q lifts the skirts more", () => {
        const narrow = designPeaking (point (1000, 12, 4));
        const wide = designPeaking (point (1000, 12, 0.5));
        expect (magnitudeDb (wide, 500)).toBeGreaterThan (magnitudeDb (narrow, 500) + 3);
    });

    test ("hostile values give a finite, flat-at-DC curve", () => {
        for (const odd of [point (Number.NaN, 6, 1), point (1e9, 6, 1), point (-5, 6, 1), point (1000, 6, 0),
                           point (1000, 6, Number.NaN), point (1000, Number.POSITIVE_INFINITY, 1)]) {
            const biquad = designPeaking (odd);
            for (const value of Object.values (biquad))
                expect (Number.isFinite (value)).toBe (true);
            expect (magnitudeDb (biquad, 0)).toBeCloseTo (0, 6);
        }
    });
});

describe ("output filters", () => {
    test.each ([
        ["lowpass", 0, 0, 24000], ["lowpass", 1, 0, 24000], ["highpass", 0, 24000, 0], ["highpass", 1, 24000, 0],
    ] as const) ("%s, slope %i: half power at the cutoff, flat in the pass band, closed at the far end",
                  (type, slopeIndex, passFreq, stopFreq) => {
        const section = designOutputSection (type, slopeIndex === 0, 1000);
        expect (magnitudeDb (section, 1000)).toBeCloseTo (halfPowerDb, 6);
        expect (magnitudeDb (section, passFreq)).toBeCloseTo (0, 6);
        expect (magnitudeDb (section, stopFreq)).toBeLessThan (-200);
    });

    test ("the slope choices run 6, 12, 24 and 48 dB/oct", () => {
        // Far below a high-pass cutoff each octave down loses the slope's dB.
        const slopes = [0, 1, 2, 3].map ((slopeIndex) => {
            const response = outputFilterResponse ("highpass", { enabled: true, frequency: 8000, slopeIndex },
                                                   Float64Array.of (50, 100))!;
            return response[1] - response[0];
        });
        slopes.forEach ((slope, i) => expect (slope).toBeCloseTo ([6, 12, 24, 48][i], 0));
        expect ([0, 1, 2, 3, -4, 9].map (sectionsForSlope)).toEqual ([1, 1, 2, 4, 1, 4]);
    });

    test ("a disabled filter has no response", () => {
        expect (outputFilterResponse ("lowpass", flat, Float64Array.of (100))).toBeNull();
    });
});

test ("the whole response adds the bands and the enabled filters", () => {
    const bands = [point (200, 6, 1), point (5000, -4, 2)];
    const lowpass = { enabled: true, frequency: 10000, slopeIndex: 2 };

    for (const freq of [30, 200, 1000, 5000, 10000]) {
        const expected = bands.reduce ((sum, band) => sum + magnitudeDb (designPeaking (band), freq), 0)
                         + 2 * magnitudeDb (designOutputSection ("lowpass", false, 10000), freq);
        expect (responseAt (bands, flat, lowpass, freq)).toBeCloseTo (expected, 9);
    }

    expect (responseAt ([], flat, flat, 1000)).toBe (0);
});

test ("the curves follow the frequencies asked for, also when an array is reused with new ones", () => {
    const bands = [point (200, 6, 1), point (5000, -4, 2)];
    const lowpass = { enabled: true, frequency: 10000, slopeIndex: 2 };
    const frequencies = Float64Array.of (30, 200, 1000);
    const expectAt = (freqs: Float64Array) => {
        const [low, high] = bandResponses (bands, freqs);
        const filter = outputFilterResponse ("lowpass", lowpass, freqs);
        freqs.forEach ((freq, i) => {
            expect (low[i]).toBeCloseTo (magnitudeDb (designPeaking (bands[0]), freq), 12);
            expect (high[i]).toBeCloseTo (magnitudeDb (designPeaking (bands[1]), freq), 12);
            expect (filter?.[i]).toBeCloseTo (2 * magnitudeDb (designOutputSection ("lowpass", false, 10000), freq), 12);
        });
    };

    expectAt (frequencies);
    expectAt (Float64Array.of (5000, 10000, 20000));
    frequencies[1] = 12000;
    expectAt (frequencies);
    expectAt (Float64Array.of (50));
});

describe ("fillEmptySpectrumPoints", () => {
    test ("holes at the low end take the measured neighbours", () => {
        expect (fillEmptySpectrumPoints ([-90, -90, -30, -90, -90, -60, -20, -90, -10, -10, -90, -90]))
            .toEqual ([-30, -30, -30, -40, -50, -60, -20, -90, -10, -10, -90, -90]);
    });

    test ("levels are bounded and unmeasured spectra stay at the floor", () => {
        expect (fillEmptySpectrumPoints ([Number.NaN, 12, -500])).toEqual ([0, 0, -90]);
        expect (fillEmptySpectrumPoints ([-90, -90])).toEqual ([-90, -90]);
        expect (fillEmptySpectrumPoints ([])).toEqual ([]);
    });
});

test.each ([
    [440, "A4"], [261.63, "C4"], [27.5, "A0"], [30.87, "B0"], [32.7, "C1"], [466.16, "A#4"], [16.35, "C0"], [8.66, "C#-1"],
]) ("%f Hz is the note %s", (freq, name) => {
    expect (noteName (freq)).toBe (name);
});

describe ("band types", () => {
    // Closed forms of the cookbook designs: a shelf reaches half its gain (in dB) at its
    // frequency, its full gain at the far end and none at the near one; a second-order cut
    // reaches 20 log10 (Q) at its frequency; a notch is silent there; all pass the other end.
    const far = 1e-6;
    const cases: Array<[FilterType, number, number, number]> = [
        ["lowShelf", 200, 12, 0.707],
        ["lowShelf", 80, -9, 2],
        ["highShelf", 6000, 6, 0.5],
        ["highShelf", 300, -15, 1],
        ["lowCut", 100, 0, 0.707],
        ["lowCut", 2000, 0, 4],
        ["highCut", 8000, 0, 0.707],
        ["highCut", 150, 0, 2],
        ["notch", 1000, 0, 1],
        ["notch", 60, 0, 10],
    ];

    test.each (cases) ("%s at %f Hz, %f dB, Q %f", (type, freq, gain, q) => {
        const biquad = designBand (point (freq, gain, q), type);
        const g = quantiseGain (gain);
        const expected: Record<FilterType, [number | null, number | null, number | null]> = {
            bell: [0, g, 0],
            lowShelf: [g, g / 2, 0],
            highShelf: [0, g / 2, g],
            lowCut: [null, 20 * Math.log10 (q), 0],
            highCut: [0, 20 * Math.log10 (q), null],
            notch: [0, null, 0],
        };
        const [atDc, atFreq, atNyquist] = expected[type];
        const levels = [magnitudeDb (biquad, far), magnitudeDb (biquad, freq), magnitudeDb (biquad, 24000)];

        [atDc, atFreq, atNyquist].forEach ((level, i) => {
            if (level === null)
                expect (levels[i]).toBeLessThan (-60);
            else
                expect (levels[i]).toBeCloseTo (level, 4);
        });
    });

    test ("cuts and the notch ignore the gain; a bell is the peaking design", () => {
        for (const type of ["lowCut", "highCut", "notch"] as FilterType[])
            expect (designBand (point (500, 12, 2), type)).toEqual (designBand (point (500, -6, 2), type));
        expect (designBand (point (500, 6, 2), "bell")).toEqual (designPeaking (point (500, 6, 2)));
    });

    test ("a point that is off adds nothing; types come from the settings", () => {
        const points = [point (100, 12, 0.7), point (3000, -6, 2)];
        const settings = { types: ["lowShelf" as FilterType], enabled: [true, false] };
        const curve = responseAt (points, flat, flat, 30, settings);
        expect (curve).toBeCloseTo (magnitudeDb (designBand (points[0], "lowShelf"), 30), 9);
        expect (responseAt (points, flat, flat, 3000, settings))
            .toBeCloseTo (magnitudeDb (designBand (points[0], "lowShelf"), 3000), 9);

        const bands = bandResponses (points, new Float64Array ([30, 3000]), settings);
        expect (Array.from (bands[1])).toEqual ([0, 0]);
        expect (bands[0][0]).toBeCloseTo (curve, 9);
    });
});
