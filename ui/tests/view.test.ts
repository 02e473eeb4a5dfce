import { describe, expect, test } from "vitest";
import { describeBand } from "../src/display/BandHandles";
import { yOfGain } from "../src/display/axes";
import { averageInto, spectrumLevels, SpectrumView } from "../src/display/SpectrumView";
import { formatDbfs, meterPosition } from "../src/meters/LevelMeters";
import { defaultViewSettings, readViewSettings } from "../src/view/viewSettings";

describe ("the curve's vertical axis", () => {
    // At the default range of ±24 dB on a 300-pixel display, 0 dB is the middle, 24 dB lies
    // 8 pixels short of the top, and anything beyond the display is drawn on the edge it passed.
    test.each ([
        [0, 150], [24, 8], [-24, 292], [36, 1], [-300, 299], [Infinity, 1], [-Infinity, 299], [NaN, 299],
    ]) ("%f dB lies at y = %f", (db, y) => {
        expect (yOfGain (db, 300)).toBeCloseTo (y, 6);
    });
});

describe ("spectra", () => {
    test ("payload arrays become bounded levels, and anything else is refused", () => {
        expect (Array.from (spectrumLevels ([-10, 5, -200, "x", null]) ?? [])).toEqual ([-10, 0, -90, -90, -90]);
        for (const refused of [undefined, null, "[-10, -20]", [-10], { length: 64 }, new Array (5000).fill (0)])
            expect (spectrumLevels (refused)).toBeNull();
    });

    test ("the average moves toward each new frame by the speed's weight", () => {
        const average = averageInto (null, Float64Array.of (-90, -90), 0.3);
        expect (Array.from (average)).toEqual ([-90, -90]);
        averageInto (average, Float64Array.of (-60, -90), 0.3);
        expect (average[0]).toBeCloseTo (-81, 9);
        expect (Array.from (averageInto (average, Float64Array.of (-1, -2, -3), 0.3))).toEqual ([-1, -2, -3]);
    });

    test ("finer levels take over from the coarse ones; freeze holds; the choice hides a side", () => {
        const view = new SpectrumView();
        view.setOptions ({ show: "both", speed: "fast", frozen: false });
        expect (view.takeCoarse ({ input: [-50, -50], output: [-40, -40] })).toBe (true);
        expect (view.takeDetail ({ input: [-30, -30, -30], output: [-20, -20, -20] })).toBe (true);
        expect (view.takeCoarse ({ input: [-50, -50], output: [-40, -40] })).toBe (false);
        expect (Array.from (view.shown()?.output ?? [])).toEqual ([-20, -20, -20]);

        view.setOptions ({ show: "post", speed: "fast", frozen: true });
        expect (view.takeDetail ({ input: [-1, -1, -1], output: [-1, -1, -1] })).toBe (false);
        expect (view.shown()?.input).toBeNull();
        expect (Array.from (view.shown()?.output ?? [])).toEqual ([-20, -20, -20]);

        view.setOptions ({ show: "off", speed: "fast", frozen: false });
        expect (view.shown()).toBeNull();
    });
});

describe ("meters", () => {
    test.each ([[-60, 0], [6, 1], [-27, 0.5], [-90, 0], [20, 1], [NaN, 0]]) ("%f dBFS lies at %f", (db, position) => {
        expect (meterPosition (db)).toBeCloseTo (position, 9);
    });

    test.each ([[-6.02, "-6.0 dBFS"], [0, "0.0 dBFS"], [-90, "-inf dBFS"], [NaN, "-inf dBFS"]]) ("%f reads %s", (db, text) => {
        expect (formatDbfs (db)).toBe (text);
    });
});

describe ("view settings", () => {
    test ("known choices are kept and anything else falls back member by member", () => {
        expect (readViewSettings ({ gainRange: 6, spectrum: "post", speed: "slow", zoom: 1.5 }))
            .toEqual ({ gainRange: 6, spectrum: "post", speed: "slow", zoom: 1.5 });
        expect (readViewSettings ({ gainRange: 7, spectrum: "POST", speed: 2, zoom: 1e9, extra: true }))
            .toEqual (defaultViewSettings);
        for (const answer of [undefined, null, "{}", 42, []])
            expect (readViewSettings (answer)).toEqual (defaultViewSettings);
    });
});

test ("a band is spoken with its frequency, gain and Q, and its drive where the edition has it", () => {
    const point = { freq: 1200, gain: 3, q: 0.7071, drive: 0.25, satType: "tanh" as const };
    expect (describeBand (1, point, false)).toBe ("Band 2: 1.20 kHz, +3.0 dB, Q 0.71");
    expect (describeBand (0, { ...point, gain: -4.25 }, true)).toBe ("Band 1: 1.20 kHz, -4.3 dB, Q 0.71, drive 0.25 tanh");
});
