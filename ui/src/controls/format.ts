// Values in real units: how each parameter is written and read back from typed text.
export interface ValueFormat {
    format (value: number): string;
    /** The value a typed text means, or null when it means none. */
    parse (text: string): number | null;
}

function parseNumber (text: string): number | null {
    const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+))\s*(k)?/i.exec (text);
    if (match === null)
        return null;

    const value = Number (match[1]) * (match[2] !== undefined ? 1000 : 1);
    return Number.isFinite (value) ? value : null;
}

export function numberFormat (decimals: number, unit = "", signed = false): ValueFormat {
    return {
        format: (value) => `${signed && value > 0 ? "+" : ""}${value.toFixed (decimals)}${unit === "" ? "" : " " + unit}`,
        parse: parseNumber,
    };
}

export const frequencyFormat: ValueFormat = {
    format: (value) => (value >= 1000 ? `${(value / 1000).toFixed (value >= 10000 ? 1 : 2)} kHz` : `${Math.round (value)} Hz`),
    parse: parseNumber,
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

            const number = parseNumber (text);
            return number !== null && Number.isInteger (number) && number >= 0 && number < choices.length ? number : null;
        },
    };
}
