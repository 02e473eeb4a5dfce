// The page side of the plug-in's web bridge: the framework's page library, typed.
//
//   import { getNativeFunction, getSliderState, getToggleState, getComboBoxState,
//            ControlParameterIndexUpdater } from "./juce-bridge";
//
// It uses only window.__JUCE__ (./protocol.ts), which the plug-in's bridge script (./backend.ts)
// defines before any script of the page runs:
//   initialisationData   each key holds a list; __juce__functions, __juce__sliders,
//                        __juce__toggles and __juce__comboBoxes name what the plug-in offers
//   backend.emitEvent (eventId, payload)          sends {"eventId", "payload"} to the plug-in
//   backend.addEventListener (eventId, callback)  returns a token for removeEventListener
//
// Wire protocol:
//   native functions  "__juce__invoke" {name, params, resultId}, answered by
//                     "__juce__complete" {promiseId, result}, or {promiseId, error} when
//                     the plug-in refused the call's message (the promise is then rejected)
//   relays            "__juce__slider" + name, "__juce__toggle" + name and
//                     "__juce__comboBox" + name; the page sends eventType
//                     "requestInitialUpdate", "valueChanged" (value), "sliderDragStarted",
//                     "sliderDragEnded"; the plug-in sends "valueChanged" and
//                     "propertiesChanged" (the properties as members of the event)
//   control under the mouse  "__juce__controlParameterIndexChanged" with the index or -1
//
// The build keeps this module in a file of its own, juce-bridge.js, so that every importer of
// the page shares one instance (one table of pending calls).

import type { EventCallback } from "./protocol";

export type { EventCallback, JuceBackend, JuceGlobal } from "./protocol";

const juce = window.__JUCE__;

/** Listeners called in the order added; addListener returns an id for removeListener. */
export class ListenerList<Payload = void> {
    private listeners = new Map<number, (payload: Payload) => void>();
    private nextId = 0;

    addListener (callback: (payload: Payload) => void): number {
        const id = this.nextId++;
        this.listeners.set (id, callback);
        return id;
    }

    removeListener (id: number): void {
        this.listeners.delete (id);
    }

    callListeners (payload: Payload): void {
        for (const callback of Array.from (this.listeners.values()))
            callback (payload);
    }
}

//==============================================================================
interface PendingCall {
    resolve: (result: unknown) => void;
    reject: (error: Error) => void;
}

const pendingCalls = new Map<number, PendingCall>();
let nextResultId = 0;

juce.backend.addEventListener ("__juce__complete", (completion: { promiseId: number; result?: unknown; error?: string }) => {
    const call = pendingCalls.get (completion.promiseId);

    if (call === undefined)
        return;

    pendingCalls.delete (completion.promiseId);

    if (typeof completion.error === "string")
        call.reject (new Error (completion.error));
    else
        call.resolve (completion.result);
});

/** Returns an async function that calls the plug-in's native function of this name with its
    arguments and resolves to the answer (null for an answer of nothing). It rejects when the
    plug-in refuses the call's message (nesting too deep, for example). */
export function getNativeFunction<Result = any> (name: string): (...params: unknown[]) => Promise<Result> {
    if (! juce.initialisationData.__juce__functions.includes (name))
        console.warn (`The plug-in offers no native function '${name}'`);

    return (...params: unknown[]) => {
        const resultId = nextResultId++;
        const result = new Promise<Result> ((resolve, reject) =>
            pendingCalls.set (resultId, { resolve: resolve as (result: unknown) => void, reject }));
        juce.backend.emitEvent ("__juce__invoke", { name, params, resultId });
        return result;
    };
}

//==============================================================================
export interface SliderProperties {
    start: number;
    end: number;
    skew: number;
    name: string;
    label: string;
    numSteps: number;
    interval: number;
    parameterIndex: number;
}

interface RelayEvent {
    eventType: string;
    value?: unknown;
    [property: string]: unknown;
}

/** What every control the plug-in relays shares: its event id, the properties the plug-in
    sends and the events that tell of changes. Each kind keeps the value in its own form. */
abstract class RelayState<Properties> {
    readonly name: string;
    readonly identifier: string;
    properties: Properties;
    readonly valueChangedEvent = new ListenerList();
    readonly propertiesChangedEvent = new ListenerList();

    protected constructor (name: string, eventIdPrefix: string, announced: readonly string[], kindName: string,
                           defaultProperties: Properties) {
        if (! announced.includes (name))
            console.warn (`The plug-in offers no ${kindName} '${name}'`);

        this.name = name;
        this.identifier = eventIdPrefix + name;
        this.properties = defaultProperties;
        juce.backend.addEventListener (this.identifier, (event: RelayEvent) => this.handleEvent (event));
        this.send ({ eventType: "requestInitialUpdate" });
    }

    /** Takes a value that the plug-in sent. */
    protected abstract receiveValue (value: unknown): void;

    protected send (event: RelayEvent): void {
        juce.backend.emitEvent (this.identifier, event);
    }

    private handleEvent (event: RelayEvent): void {
        if (event.eventType === "valueChanged") {
            this.receiveValue (event.value);
            this.valueChangedEvent.callListeners();
        } else if (event.eventType === "propertiesChanged") {
            const { eventType, ...properties } = event;
            this.properties = properties as unknown as Properties;
            this.propertiesChangedEvent.callListeners();
        }
    }
}

/** A slider of the plug-in. Values are kept in the parameter's real units ("scaled"); the
    normalised form (0 to 1) follows the parameter's range, skew and interval. */
export class SliderState extends RelayState<SliderProperties> {
    private scaledValue = 0;
    private gestureOpen = false;

    constructor (name: string) {
        super (name, "__juce__slider", juce.initialisationData.__juce__sliders, "slider",
               { start: 0, end: 1, skew: 1, name: "", label: "", numSteps: 100, interval: 0, parameterIndex: -1 });
    }

    /** Moves the slider to a position from 0 to 1 and tells the plug-in the resulting value. */
    setNormalisedValue (newValue: number): void {
        const normalised = Math.min (1, Math.max (0, newValue));
        this.scaledValue = this.snapToLegalValue (this.normalisedToScaledValue (normalised));
        this.send ({ eventType: "valueChanged", value: this.scaledValue });
    }

    /** Call around a continuous change: the plug-in makes it one gesture and one undo step. */
    sliderDragStarted (): void {
        this.gestureOpen = true;
        this.send ({ eventType: "sliderDragStarted" });
    }

    sliderDragEnded (): void {
        this.gestureOpen = false;
        this.send ({ eventType: "sliderDragEnded" });
    }

    getScaledValue (): number {
        return this.scaledValue;
    }

    getNormalisedValue (): number {
        const { start, end, skew } = this.properties;
        return Math.pow ((this.scaledValue - start) / (end - start), skew);
    }

    protected receiveValue (value: unknown): void {
        // During a gesture the page leads: the plug-in's echoes of earlier steps, still on their
        // way, must not move the slider back (a quick run of key presses would lose steps).
        if (! this.gestureOpen)
            this.scaledValue = Number (value);
    }

    private normalisedToScaledValue (normalised: number): number {
        const { start, end, skew } = this.properties;
        return Math.pow (normalised, 1 / skew) * (end - start) + start;
    }

    private snapToLegalValue (value: number): number {
        const { start, end, interval } = this.properties;

        if (interval <= 0)
            return value;

        const snapped = start + interval * Math.floor ((value - start) / interval + 0.5);
        return Math.min (end, Math.max (start, snapped));
    }
}

export interface ToggleProperties {
    name: string;
    parameterIndex: number;
}

/** An on/off control of the plug-in. */
export class ToggleState extends RelayState<ToggleProperties> {
    private value = false;

    constructor (name: string) {
        super (name, "__juce__toggle", juce.initialisationData.__juce__toggles, "toggle", { name: "", parameterIndex: -1 });
    }

    getValue (): boolean {
        return this.value;
    }

    /** Sets the state and tells the plug-in. */
    setValue (newValue: boolean): void {
        this.value = newValue;
        this.send ({ eventType: "valueChanged", value: newValue });
    }

    protected receiveValue (value: unknown): void {
        this.value = Boolean (value);
    }
}

export interface ComboBoxProperties {
    name: string;
    parameterIndex: number;
    choices: string[];
}

/** A choice control of the plug-in; the value is the index of the choice. */
export class ComboBoxState extends RelayState<ComboBoxProperties> {
    private value = 0;

    constructor (name: string) {
        super (name, "__juce__comboBox", juce.initialisationData.__juce__comboBoxes ?? [], "combo box",
               { name: "", parameterIndex: -1, choices: [] });
    }

    getChoiceIndex (): number {
        return Math.round (this.value * Math.max (0, this.properties.choices.length - 1));
    }

    /** Selects a choice by index and tells the plug-in (as a value from 0 to 1). */
    setChoiceIndex (index: number): void {
        const numChoices = this.properties.choices.length;
        this.value = numChoices > 1 ? index / (numChoices - 1) : 0;
        this.send ({ eventType: "valueChanged", value: this.value });
    }

    protected receiveValue (value: unknown): void {
        this.value = Number (value);
    }
}

// One state per name, created at once for everything the plug-in announces, so that every
// control has its initial values as early as possible.
const sliderStates = new Map<string, SliderState>();
const toggleStates = new Map<string, ToggleState>();
const comboBoxStates = new Map<string, ComboBoxState>();

for (const name of juce.initialisationData.__juce__sliders)
    sliderStates.set (name, new SliderState (name));

for (const name of juce.initialisationData.__juce__toggles)
    toggleStates.set (name, new ToggleState (name));

for (const name of juce.initialisationData.__juce__comboBoxes ?? [])
    comboBoxStates.set (name, new ComboBoxState (name));

function stateOf<State> (states: Map<string, State>, name: string, make: (name: string) => State): State {
    let state = states.get (name);

    if (state === undefined) {
        state = make (name);
        states.set (name, state);
    }

    return state;
}

/** The slider of this name; the same object on every call. */
export function getSliderState (name: string): SliderState {
    return stateOf (sliderStates, name, (n) => new SliderState (n));
}

/** The toggle of this name; the same object on every call. */
export function getToggleState (name: string): ToggleState {
    return stateOf (toggleStates, name, (n) => new ToggleState (n));
}

/** The combo box of this name; the same object on every call. */
export function getComboBoxState (name: string): ComboBoxState {
    return stateOf (comboBoxStates, name, (n) => new ComboBoxState (n));
}

/** Listens to an event that the plug-in sends; returns a function that stops listening. */
export function addBackendListener (eventId: string, callback: EventCallback): () => void {
    const token = juce.backend.addEventListener (eventId, callback);
    return () => juce.backend.removeEventListener (token);
}

/** The plug-in's initialisation value of this key (the first of its list), or undefined. */
export function getInitialisationValue (key: string): unknown {
    const values = juce.initialisationData[key];
    return Array.isArray (values) ? values[0] : undefined;
}

//==============================================================================
/** Tells the plug-in which host parameter belongs to the element under the mouse, for hosts
    that show or map it. Elements name their parameter with an attribute whose name is given
    here (its value is the parameterIndex from the control's properties); call
    handleMouseMove from a mousemove listener. */
export class ControlParameterIndexUpdater {
    private readonly annotation: string;
    private lastElement: Element | null = null;
    private lastIndex: string | number | null = null;

    constructor (controlParameterIndexAnnotation: string) {
        this.annotation = controlParameterIndexAnnotation;
    }

    handleMouseMove (event: MouseEvent): void {
        const element = document.elementFromPoint (event.clientX, event.clientY);

        if (element === this.lastElement)
            return;

        this.lastElement = element;
        const index = element === null ? -1 : this.findIndex (element);

        if (index === this.lastIndex)
            return;

        this.lastIndex = index;
        juce.backend.emitEvent ("__juce__controlParameterIndexChanged", index);
    }

    private findIndex (element: Element): string | number {
        for (let current: Element | null = element;
             current !== null && current !== document.documentElement;
             current = current.parentElement) {
            const value = current.getAttribute (this.annotation);
            if (value !== null)
                return value;
        }

        return -1;
    }
}
