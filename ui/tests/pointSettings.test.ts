import { describe, expect, test } from "vitest";
import { parseWorkingPreset, pointSettingsOf } from "../src/editing/editing";
import type { PresetDocument } from "../src/bridge/plugin";

const documentWith = (members: Record<string, unknown>): PresetDocument =>
    ({ preset: { name: "P", numPoints: 3, states: [[], []], ...members } }) as PresetDocument;

describe ("pointSettingsOf reads a document's point types and switches", () => {
    test.each ([
        ["neither member", {}, [], []],
        ["every entry", { pointTypes: ["lowShelf", "bell", "notch"], pointEnabled: [true, false, true] },
         ["lowShelf", "bell", "notch"], [true, false, true]],
        ["unknown and non-text types are bells", { pointTypes: ["shelf", 3, null] }, ["bell", "bell", "bell"], []],
        ["anything but false is on", { pointEnabled: [0, "false", false] }, [], [true, true, false]],
        ["no more entries than points", { pointTypes: ["notch", "notch", "notch", "notch"] },
         ["notch", "notch", "notch"], []],
        ["members that are not lists", { pointTypes: "notch", pointEnabled: false }, [], []],
    ]) ("%s", (_, members, types, enabled) => {
        expect (pointSettingsOf (documentWith (members))).toEqual ({ types, enabled });
    });

    test ("nothing for no document; the working preset carries them", () => {
        expect (pointSettingsOf (null)).toEqual ({ types: [], enabled: [] });
        const text = JSON.stringify ({ preset: { name: "W", numPoints: 1, states: [[{ freq: 100, q: 1, gain: 0, drive: 0, satType: "none" }]],
                                                 pointTypes: ["highCut"], pointEnabled: [false] } });
        expect (parseWorkingPreset (text)?.settings).toEqual ({ types: ["highCut"], enabled: [false] });
    });
});
