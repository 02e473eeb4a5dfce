// How the page shows each slider: its label and value format. Ranges, choices and defaults come
// from the plug-in (bridge/plugin.ts).
import { parameterChoices, parameterDefault, slider, SliderParameter } from "../bridge/plugin";
import { choiceFormat, frequencyFormat, numberFormat, ValueFormat } from "./format";

export interface SliderParameterInfo {
    label: string;
    format: ValueFormat;
}

export const sliderParameters: Record<Exclude<SliderParameter, "oversamplingFactor" | "highpassSlope" | "lowpassSlope" | "scaleKey" | "scaleType">, SliderParameterInfo> = {
    morph: { label: "Morph", format: numberFormat (0) },
    gainScale: { label: "Intensity", format: numberFormat (2, "x") },
    qScale: { label: "Sharpness", format: numberFormat (2, "", true) },
    driveScale: { label: "Drive", format: numberFormat (2, "x") },
    inputGain: { label: "Input", format: numberFormat (1, "dB", true) },
    outputGain: { label: "Output", format: numberFormat (1, "dB", true) },
    mix: { label: "Mix", format: numberFormat (1, "%") },
    highpassFreq: { label: "High-pass", format: frequencyFormat },
    lowpassFreq: { label: "Low-pass", format: frequencyFormat },
};

export { choiceFormat, parameterChoices, parameterDefault, slider };
