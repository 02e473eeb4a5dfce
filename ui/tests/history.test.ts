import { describe, expect, it } from "vitest";
import { historyStepOf } from "../src/history/historyKeys";
import { modulatedSpan } from "../src/controls/modulationRange";

describe ("the history keys", () => {
    const key = (text: string, modifiers: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }>) =>
        ({ key: text, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...modifiers });

    it.each ([
        ["z", { ctrlKey: true }, "undo"],
        ["Z", { ctrlKey: true, shiftKey: true }, "redo"],   // Shift gives the capital letter
        ["y", { ctrlKey: true }, "redo"],
        ["z", { metaKey: true }, "undo"],
        ["z", {}, null],                                     // typing a z
        ["z", { ctrlKey: true, altKey: true }, null],        // AltGr layouts send Ctrl+Alt
        ["Y", { ctrlKey: true, shiftKey: true }, null],
        ["x", { ctrlKey: true }, null],
    ] as const) ("%s with %j is %s", (text, modifiers, expected) => {
        expect (historyStepOf (key (text, modifiers))).toBe (expected);
    });
});

describe ("where a modulated control plays", () => {
    const morph = { start: 0, end: 127, skew: 1 };

    it ("spans the control's value plus the scaled reach, limited to the bar", () => {
        expect (modulatedSpan ("morph", morph, 63.5, [-0.25, 0.25], 0.1)).toEqual (
            { low: 0.25, high: 0.75, live: (63.5 + 12.7) / 127, liveValue: 63.5 + 12.7 });
        const edge = modulatedSpan ("morph", morph, 120, [-1, 1], 1);
        expect (edge).toEqual ({ low: 0, high: 1, live: 1, liveValue: 127 });
    });

    it ("scales Sharpness by 6 on its bipolar range and follows a skewed range", () => {
        expect (modulatedSpan ("q", { start: -3, end: 3, skew: 1 }, 0, [0, 0.25], -0.25)?.liveValue).toBe (-1.5);
        const skewed = modulatedSpan ("gain", { start: 0, end: 3, skew: 0.5 }, 0, [0, 0.25], 0.25);
        expect (skewed?.high).toBeCloseTo (Math.sqrt (0.25));
    });

    it ("draws nothing for values that are not finite or an empty range", () => {
        expect (modulatedSpan ("morph", morph, Number.NaN, [0, 1], 0)).toBeNull();
        expect (modulatedSpan ("morph", morph, 0, [0, Number.POSITIVE_INFINITY], 0)).toBeNull();
        expect (modulatedSpan ("drive", { start: 1, end: 1, skew: 1 }, 1, [0, 1], 0)).toBeNull();
    });
});
