// The page side of the plug-in's web bridge, as a plain ES module (no build step):
//
//   import { getNativeFunction, getSliderState, getToggleState,
//            ControlParameterIndexUpdater } from "./juce-bridge.js";
//
// It uses only window.__JUCE__, which the plug-in defines before any script of the page runs:
//   initialisationData   each key holds a list; __juce__functions, __juce__sliders and
//                        __juce__toggles name what the plug-in offers
//   backend.emitEvent (eventId, payload)          sends {"eventId", "payload"} to the plug-in
//   backend.addEventListener (eventId, callback)  returns a token for removeEventListener
//
// Wire protocol:
//   native functions  "__juce__invoke" {name, params, resultId}, answered by
//                     "__juce__complete" {promiseId, result}
//   relays            "__juce__slider" + name and "__juce__toggle" + name; the page sends
//                     eventType "requestInitialUpdate", "valueChanged" (value),
//                     "sliderDragStarted", "sliderDragEnded"; the plug-in sends "valueChanged"
//                     and "propertiesChanged" (the properties as members of the event)
//   control under the mouse  "__juce__controlParameterIndexChanged" with the index or -1

const juce = window.__JUCE__;

/** Listeners called in the order added; addListener returns an id for removeListener. */
class ListenerList {
    #listeners = new Map ();
    #nextId = 0;

    addListener (callback) {
        const id = this.#nextId++;
        this.#listeners.set (id, callback);
        return id;
    }

    removeListener (id) {
        this.#listeners.delete (id);
    }

    callListeners (payload) {
        for (const callback of Array.from (this.#listeners.values ()))
            callback (payload);
    }
}

//==============================================================================
const pendingCalls = new Map ();
let nextResultId = 0;

juce.backend.addEventListener ("__juce__complete", (completion) => {
    const resolve = pendingCalls.get (completion.promiseId);

    if (resolve === undefined)
        return;

    pendingCalls.delete (completion.promiseId);
    resolve (completion.result);
});

/** Returns an async function that calls the plug-in's native function of this name with its
    arguments and resolves to the answer (null for an answer of nothing). */
export function getNativeFunction (name) {
    if (! juce.initialisationData.__juce__functions.includes (name))
        console.warn (`The plug-in offers no native function '${name}'`);

    return function (...params) {
        const resultId = nextResultId++;
        const result = new Promise ((resolve) => pendingCalls.set (resultId, resolve));
        juce.backend.emitEvent ("__juce__invoke", { name: name, params: params, resultId: resultId });
        return result;
    };
}

//==============================================================================
/** A slider of the plug-in. Values are kept in the parameter's real units ("scaled"); the
    normalised form (0 to 1) follows the parameter's range, skew and interval. */
class SliderState {
    constructor (name) {
        if (! juce.initialisationData.__juce__sliders.includes (name))
            console.warn (`The plug-in offers no slider '${name}'`);

        this.name = name;
        this.identifier = "__juce__slider" + name;
        this.scaledValue = 0;
        this.properties = { start: 0, end: 1, skew: 1, name: "", label: "",
                            numSteps: 100, interval: 0, parameterIndex: -1 };
        this.valueChangedEvent = new ListenerList ();
        this.propertiesChangedEvent = new ListenerList ();

        juce.backend.addEventListener (this.identifier, (event) => this.#handleEvent (event));
        juce.backend.emitEvent (this.identifier, { eventType: "requestInitialUpdate" });
    }

    /** Moves the slider to a position from 0 to 1 and tells the plug-in the resulting value. */
    setNormalisedValue (newValue) {
        const normalised = Math.min (1, Math.max (0, newValue));
        this.scaledValue = this.#snapToLegalValue (this.#normalisedToScaledValue (normalised));
        juce.backend.emitEvent (this.identifier, { eventType: "valueChanged", value: this.scaledValue });
    }

    /** Call around a continuous change: the plug-in makes it one gesture and one undo step. */
    sliderDragStarted () {
        juce.backend.emitEvent (this.identifier, { eventType: "sliderDragStarted" });
    }

    sliderDragEnded () {
        juce.backend.emitEvent (this.identifier, { eventType: "sliderDragEnded" });
    }

    getScaledValue () {
        return this.scaledValue;
    }

    getNormalisedValue () {
        const { start, end, skew } = this.properties;
        return Math.pow ((this.scaledValue - start) / (end - start), skew);
    }

    #normalisedToScaledValue (normalised) {
        const { start, end, skew } = this.properties;
        return Math.pow (normalised, 1 / skew) * (end - start) + start;
    }

    #snapToLegalValue (value) {
        const { start, end, interval } = this.properties;

        if (interval <= 0)
            return value;

        const snapped = start + interval * Math.floor ((value - start) / interval + 0.5);
        return Math.min (end, Math.max (start, snapped));
    }

    #handleEvent (event) {
        if (event.eventType === "valueChanged") {
            this.scaledValue = event.value;
            this.valueChangedEvent.callListeners ();
        } else if (event.eventType === "propertiesChanged") {
            const { eventType, ...properties } = event;
            this.properties = properties;
            this.propertiesChangedEvent.callListeners ();
        }
    }
}

/** An on/off control of the plug-in. */
class ToggleState {
    constructor (name) {
        if (! juce.initialisationData.__juce__toggles.includes (name))
            console.warn (`The plug-in offers no toggle '${name}'`);

        this.name = name;
        this.identifier = "__juce__toggle" + name;
        this.value = false;
        this.properties = { name: "", parameterIndex: -1 };
        this.valueChangedEvent = new ListenerList ();
        this.propertiesChangedEvent = new ListenerList ();

        juce.backend.addEventListener (this.identifier, (event) => this.#handleEvent (event));
        juce.backend.emitEvent (this.identifier, { eventType: "requestInitialUpdate" });
    }

    getValue () {
        return this.value;
    }

    /** Sets the state and tells the plug-in. */
    setValue (newValue) {
        this.value = newValue;
        juce.backend.emitEvent (this.identifier, { eventType: "valueChanged", value: newValue });
    }

    #handleEvent (event) {
        if (event.eventType === "valueChanged") {
            this.value = event.value;
            this.valueChangedEvent.callListeners ();
        } else if (event.eventType === "propertiesChanged") {
            const { eventType, ...properties } = event;
            this.properties = properties;
            this.propertiesChangedEvent.callListeners ();
        }
    }
}

// One state per name, created at once for everything the plug-in announces, so that every
// control has its initial values as early as possible.
const sliderStates = new Map ();
const toggleStates = new Map ();

for (const name of juce.initialisationData.__juce__sliders)
    sliderStates.set (name, new SliderState (name));

for (const name of juce.initialisationData.__juce__toggles)
    toggleStates.set (name, new ToggleState (name));

/** The slider of this name; the same object on every call. */
export function getSliderState (name) {
    if (! sliderStates.has (name))
        sliderStates.set (name, new SliderState (name));

    return sliderStates.get (name);
}

/** The toggle of this name; the same object on every call. */
export function getToggleState (name) {
    if (! toggleStates.has (name))
        toggleStates.set (name, new ToggleState (name));

    return toggleStates.get (name);
}

//==============================================================================
/** Tells the plug-in which host parameter belongs to the element under the mouse, for hosts
    that show or map it. Elements name their parameter with an attribute whose name is given
    here (its value is the parameterIndex from the control's properties); call
    handleMouseMove from a mousemove listener. */
export class ControlParameterIndexUpdater {
    #annotation;
    #lastElement = null;
    #lastIndex = null;

    constructor (controlParameterIndexAnnotation) {
        this.#annotation = controlParameterIndexAnnotation;
    }

    handleMouseMove (event) {
        const element = document.elementFromPoint (event.clientX, event.clientY);

        if (element === this.#lastElement)
            return;

        this.#lastElement = element;
        const index = element === null ? -1 : this.#findIndex (element);

        if (index === this.#lastIndex)
            return;

        this.#lastIndex = index;
        juce.backend.emitEvent ("__juce__controlParameterIndexChanged", index);
    }

    #findIndex (element) {
        for (let current = element;
             current !== null && current !== document.documentElement;
             current = current.parentElement) {
            if (current.hasAttribute (this.#annotation))
                return current.getAttribute (this.#annotation);
        }

        return -1;
    }
}
