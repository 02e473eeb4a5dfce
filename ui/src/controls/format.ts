// Values in real units: how each parameter is written and read back from typed text.
export interface ValueFormat {
    format (value: number): string;
    /** The value a typed text means, or null when it means none. */
    parse (text: string): number | null;
}

/** Longer texts are no value anyone types; they are refused before any pattern runs. */
const longestTypedValue = 40;

/** A whole typed value: a number (with an optional exponent), an optional "k" (kilo) and an
    optional unit; nothing may follow. */
const typedValuePattern = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(k)?\s*([a-z%/°]*)$/i;

/** The number a whole typed text means when its unit, if any, is one of `units` (compared
    without case); null for anything else, so that no text is ever taken in part. */
export function parseTypedNumber (text: string, units: readonly string[] = []): number | null {
    const trimmed = text.trim();
    if (trimmed.length === 0 || trimmed.length > longestTypedValue)
        return null;

    const match = typedValuePattern.exec (trimmed);
    if (match === null)
        return null;

    const unit = match[3].toLowerCase();
    if (unit !== "" && ! units.some ((allowed) => allowed.toLowerCase() === unit))
        return null;

    const value = Number (match[1]) * (match[2] !== undefined ? 1000 : 1);
    return Number.isFinite (value) ? value : null;
}

export function numberFormat (decimals: number, unit = "", signed = false): ValueFormat {
    const units = unit === "" ? [] : [unit];
    return {
        format: (value) => `${signed && value > 0 ? "+" : ""}${value.toFixed (decimals)}${unit === "" ? "" : " " + unit}`,
        parse: (text) => parseTypedNumber (text, units),
    };
}

export const frequencyFormat: ValueFormat = {
    format: (value) => (value >= 1000 ? `${(value / 1000).toFixed (value >= 10000 ? 1 : 2)} kHz` : `${Math.round (value)} Hz`),
    parse: (text) => parseTypedNumber (text, ["Hz"]),
};

/** Choice parameters: the value is the choice's index; text matches a choice's name. */
export function choiceFormat (choices: readonly string[]): ValueFormat {
    return {
        format: (value) => choices[Math.round (value)] ?? "",
        parse: (text) => {
            const wanted = text.trim().toLowerCase();
            const index = choices.findIndex ((choice) => choice.toLowerCase() === wanted);
            if (index >= 0)
                return index;

            const number = parseTypedNumber (text);
            return number !== null && Number.isInteger (number) && number >= 0 && number < choices.length ? number : null;
        },
    };
}

/** Why a typed value is not taken, or null when `value` lies within start..end. */
export function rangeMessage (value: number | null, start: number, end: number, format: ValueFormat): string | null {
    if (value === null)
        return `Not a value: type a number from ${format.format (start)} to ${format.format (end)}`;
    if (value < start || value > end)
        return `Out of range: ${format.format (start)} to ${format.format (end)}`;
    return null;
}
