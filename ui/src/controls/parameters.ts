// Every host parameter's control: what the page shows for it and its default.
import { slider, SliderParameter } from "../bridge/plugin";
import { choiceFormat, frequencyFormat, numberFormat, ValueFormat } from "./format";

export const oversamplingChoices = ["Off", "2x", "4x", "8x", "16x"];
export const slopeChoices = ["6 dB/oct", "12 dB/oct", "24 dB/oct", "48 dB/oct"];
export const scaleKeyChoices = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
export const scaleTypeChoices = ["Off", "Major", "Minor", "Harmonic Min", "Penta Maj", "Penta Min", "Blues"];

export interface SliderParameterInfo {
    label: string;
    format: ValueFormat;
    defaultValue: number;
}

export const sliderParameters: Record<Exclude<SliderParameter, "oversamplingFactor" | "highpassSlope" | "lowpassSlope" | "scaleKey" | "scaleType">, SliderParameterInfo> = {
    morph: { label: "Morph", format: numberFormat (0), defaultValue: 0 },
    gainScale: { label: "Intensity", format: numberFormat (2, "x"), defaultValue: 1 },
    qScale: { label: "Sharpness", format: numberFormat (2, "", true), defaultValue: 0 },
    driveScale: { label: "Drive", format: numberFormat (2, "x"), defaultValue: 0.1 },
    inputGain: { label: "Input", format: numberFormat (1, "dB", true), defaultValue: 0 },
    outputGain: { label: "Output", format: numberFormat (1, "dB", true), defaultValue: 0 },
    mix: { label: "Mix", format: numberFormat (1, "%"), defaultValue: 100 },
    highpassFreq: { label: "High-pass", format: frequencyFormat, defaultValue: 80 },
    lowpassFreq: { label: "Low-pass", format: frequencyFormat, defaultValue: 10000 },
};

export { choiceFormat, slider };
