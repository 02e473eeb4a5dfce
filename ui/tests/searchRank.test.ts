import { describe, expect, it } from "vitest";
import { bestMatch, searchRank } from "../src/presets/searchRank";

describe ("the preset a search's Enter picks", () => {
    const names = ["Gentle Tilt", "Air Lift", "Tilt EQ", "Tilt EQ Wide", "Sub-Tilt"];

    it.each ([
        ["tilt", "Tilt EQ"],          // a name that starts with it beats an earlier one with the word
        ["Tilt EQ", "Tilt EQ"],       // the exact name beats a longer one that starts the same
        ["  tilt eq wide ", "Tilt EQ Wide"],
        ["gentle", "Gentle Tilt"],
        ["lift", "Air Lift"],         // a word of the name
        ["ilt", "Gentle Tilt"],       // only inside words: the first in list order
    ]) ("%j picks %j", (query, expected) => {
        const shown = names.filter ((name) => name.toLowerCase().includes (query.trim().toLowerCase()));
        expect (shown[bestMatch (shown, query)]).toBe (expected);
    });

    it ("ranks words after separators and nothing for an empty search", () => {
        expect (searchRank ("Sub-Tilt", "tilt")).toBe (2);
        expect (searchRank ("Anything", "   ")).toBe (3);
        expect (bestMatch ([], "tilt")).toBe (-1);
    });
});
