import { describe, expect, test } from "vitest";
import { Kind, maxModulators, maxSteps, maxTargets, readLiveValue, readModulator,
         readModulatorList } from "../src/modulation/model";

const lfo = (id: number, extra: Record<string, unknown> = {}) => ({ id, type: Kind.lfo, enabled: true, targets: [], ...extra });

describe ("readModulator", () => {
    test.each ([
        ["nothing", null], ["a number", 5], ["a list", [1, 2]], ["no id", { type: 0 }], ["a text id", { id: "1", type: 0 }],
        ["a fractional id", { id: 1.5, type: 0 }], ["an id beyond 32 bits", { id: 2 ** 31, type: 0 }],
        ["a NaN id", { id: Number.NaN, type: 0 }],
    ]) ("%s is no modulator", (_, entry) => {
        expect (readModulator (entry)).toBeNull();
    });

    test ("a kind this page does not know is listed as unknown, its name bounded", () => {
        expect (readModulator ({ id: 3, type: "x".repeat (100) })).toEqual ({ type: "unknown", id: 3, reportedType: "x".repeat (20) });
        expect (readModulator ({ id: 4, type: 9 })).toEqual ({ type: "unknown", id: 4, reportedType: "9" });
    });

    test ("missing or odd members take their defaults; numbers are kept in range", () => {
        expect (readModulator ({ id: 1, type: Kind.lfo, rate: "fast", phaseOffset: 7, barCount: -3, syncedNoteValue: 2.6,
                                 transportSync: 1, enabled: "no" }))
            .toEqual ({ id: 1, type: Kind.lfo, enabled: true, targets: [], rate: 1, rateMode: 0, syncedNoteValue: 3,
                        barCount: 1, transportSync: true, phaseOffset: 1, waveform: 0 });
    });

    test ("targets: objects with a short id, each id once, depth within +-100, at most the limit", () => {
        const targets = [
            { targetId: "gain", depth: 500 }, { targetId: "gain", depth: 1 }, { targetId: "x".repeat (65), depth: 1 },
            { targetId: 7, depth: 1 }, "freq", { targetId: "q", depth: "deep" }, { targetId: "mix", depth: -30 },
        ];
        expect (readModulator (lfo (1, { targets }))).toMatchObject ({
            targets: [{ targetId: "gain", depth: 100 }, { targetId: "q", depth: 0 }, { targetId: "mix", depth: -30 }],
        });

        const many = Array.from ({ length: 200 }, (_, i) => ({ targetId: `t${i}`, depth: 1 }));
        expect ((readModulator (lfo (1, { targets: many })) as { targets: unknown[] }).targets).toHaveLength (maxTargets);
    });

    test ("a step sequencer always has every step, missing ones in the middle", () => {
        const read = readModulator ({ id: 2, type: Kind.stepSequencer, stepCount: 99, stepValues: [0, 1, 2, -1, "a", null] });
        expect (read).toMatchObject ({ stepCount: maxSteps });
        const steps = (read as { stepValues: number[] }).stepValues;
        expect (steps).toHaveLength (maxSteps);
        expect (steps.slice (0, 7)).toEqual ([0, 1, 1, 0, 0.5, 0.5, 0.5]);
    });

    test ("MSEG points are bounded in number and value", () => {
        const points = Array.from ({ length: 5000 }, () => ({ time: 1e12, value: -1e12, curveType: 2.4, curveTension: "t" }));
        const read = readModulator ({ id: 2, type: Kind.mseg, points: [...points.slice (0, 3), 5, ...points.slice (3)] });
        const listed = (read as { points: unknown[] }).points;
        expect (listed.length).toBeLessThanOrEqual (1024);
        expect (listed[0]).toEqual ({ time: 1e6, value: -1e6, curveType: 2, curveTension: 0 });
    });
});

describe ("readModulatorList", () => {
    test ("anything but a list is an empty list", () => {
        for (const answer of [null, "[]", { 0: lfo (1) }, 3])
            expect (readModulatorList (answer)).toEqual ([]);
    });

    test ("each kind and id once, in the order listed, unreadable entries left out", () => {
        const answer = [lfo (1), { id: 1, type: Kind.mseg }, lfo (1, { rate: 5 }), null, { id: 9, type: "new" }, { id: 9, type: "new" }];
        expect (readModulatorList (answer).map ((m) => [m.type, m.id])).toEqual ([[Kind.lfo, 1], [Kind.mseg, 1], ["unknown", 9]]);
        expect (readModulatorList (answer)[0]).toMatchObject ({ rate: 1 });
    });

    test ("a long answer is cut at the limit", () => {
        const answer = Array.from ({ length: maxModulators + 50 }, (_, id) => lfo (id));
        expect (readModulatorList (answer)).toHaveLength (maxModulators);
    });
});

test.each ([
    [null, null],
    [{ value: 0.25, phase: 0.5, currentStep: 3 }, { value: 0.25, phase: 0.5, step: 3 }],
    [{ value: 9, stepPhase: -1, currentStep: 1e9 }, { value: 1, phase: 0, step: maxSteps }],
    [{ value: "high" }, { value: 0, phase: 0, step: -1 }],
]) ("live value %j reads as %j", (answer, expected) => {
    expect (readLiveValue (answer)).toEqual (expected);
});
