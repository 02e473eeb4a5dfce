import { describe, expect, test } from "vitest";
import { choiceFormat, frequencyFormat, numberFormat, rangeMessage } from "../src/controls/format";

describe ("numbers", () => {
    const gain = numberFormat (1, "dB", true);
    const percent = numberFormat (0, "%");

    test.each ([
        [gain, 3, "+3.0 dB"], [gain, -3.25, "-3.3 dB"], [gain, 0, "0.0 dB"],
        [percent, 42.4, "42 %"], [numberFormat (2), 0.5, "0.50"],
    ]) ("write %j as %s and read it back", (format, value, text) => {
        expect (format.format (value)).toBe (text);
        expect (format.parse (text)).toBeCloseTo (Number (format.format (value).replace (/[^\d.+-]/g, "")), 9);
    });

    test.each ([
        ["12", 12], [" -4.5 dB", -4.5], ["+.5", 0.5], ["3.", 3], ["2k", 2000], ["1.5K", 1500], ["-4.5DB", -4.5],
        ["1e1", 10], ["2.5E-1 dB", 0.25],
    ]) ("%j reads as %f", (text, value) => {
        expect (gain.parse (text)).toBe (value);
    });

    // A text is taken whole or not at all: a number followed by anything but the unit is refused.
    test.each (["", "   ", "dB", "abc", "k", "-", ".", "Infinity", "NaN", "--3", "1".repeat (400), "7 dB extra",
                "3 %", "1e", "1e400", "0x10", "1,5", "12 Hz", "3 dB dB", "1..2", "5-", " 4 kk", "1e4 dB\u0000"])
        ("%j is refused", (text) => {
        expect (gain.parse (text)).toBeNull();
    });
});

describe ("frequencies", () => {
    test.each ([
        [20, "20 Hz", 20], [999.6, "1000 Hz", 1000], [1000, "1.00 kHz", 1000], [1234, "1.23 kHz", 1230],
        [9999, "10.00 kHz", 10000], [12345, "12.3 kHz", 12300], [20000, "20.0 kHz", 20000],
    ]) ("%f Hz is written %s and read back as %f Hz", (value, text, readBack) => {
        expect (frequencyFormat.format (value)).toBe (text);
        expect (frequencyFormat.parse (text)).toBeCloseTo (readBack, 9);
    });

    test ("a kilo suffix multiplies, with or without the unit", () => {
        expect (frequencyFormat.parse ("2.5k")).toBe (2500);
        expect (frequencyFormat.parse ("2.5 kHz")).toBe (2500);
        expect (frequencyFormat.parse ("440 Hz")).toBe (440);
        expect (frequencyFormat.parse ("Hz")).toBeNull();
    });

    test.each ([
        ["1e4", 10000], ["10k", 10000], ["10 kHz", 10000], ["10kHz", 10000], ["10 khz", 10000], ["1.5e3 Hz", 1500],
        ["20", 20], ["  440hz ", 440],
    ]) ("%j reads as %f Hz", (text, value) => {
        expect (frequencyFormat.parse (text)).toBe (value);
    });

    test.each (["1e4 dB", "10 k Hz x", "10 kilohertz", "10 kHzz", "1 MHz", "ten", "10k5", "1e4Hz5"]) ("%j is refused", (text) => {
        expect (frequencyFormat.parse (text)).toBeNull();
    });
});

describe ("the range of a typed value", () => {
    test.each ([
        [1000, null], [20, null], [20000, null],
        [19.9, "Out of range: 20 Hz to 20.0 kHz"], [1e6, "Out of range: 20 Hz to 20.0 kHz"],
        [null, "Not a value: type a number from 20 Hz to 20.0 kHz"],
    ]) ("%j gives %j", (value, message) => {
        expect (rangeMessage (value, 20, 20000, frequencyFormat)).toBe (message);
    });
});

describe ("choices", () => {
    const slopes = choiceFormat (["6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct"]);

    test ("every choice round-trips through its name", () => {
        for (let index = 0; index < 4; ++index)
            expect (slopes.parse (slopes.format (index))).toBe (index);
    });

    test.each ([
        ["24 dB/OCT", 2], ["  12 db/oct ", 1], ["0", 0], ["3", 3],
    ]) ("%j selects choice %i", (text, index) => {
        expect (slopes.parse (text)).toBe (index);
    });

    test.each (["4", "-1", "1.5", "", "96 dB/oct", "oct"]) ("%j is refused", (text) => {
        expect (slopes.parse (text)).toBeNull();
    });

    test ("values are rounded to a choice; outside the list there is none", () => {
        expect (slopes.format (1.4)).toBe ("12 dB/oct");
        expect (slopes.format (2.6)).toBe ("48 dB/oct");
        expect (slopes.format (4)).toBe ("");
        expect (slopes.format (-1)).toBe ("");
        expect (choiceFormat ([]).parse ("0")).toBeNull();
    });
});
