// The wire protocol between the page and the plug-in, shared by the two halves of the bridge:
// backend.ts (window.__JUCE__ over the loopback WebSocket, served by the plug-in as
// __juce__/bridge.js) and juce-bridge.ts (the typed page library built on it).
//
// Every WebSocket message, in both directions, is the JSON text of a BridgeMessage.

/** One message on the bridge's WebSocket. */
export interface BridgeMessage {
    eventId: string;
    payload: unknown;
}

export type EventCallback = (payload: any) => void;

/** What addEventListener returns, for removeEventListener. */
export type ListenerToken = [eventId: string, listenerId: number];

export interface JuceBackend {
    /** Sends {"eventId", "payload"} to the plug-in. */
    emitEvent (eventId: string, payload: unknown): void;
    addEventListener (eventId: string, callback: EventCallback): ListenerToken;
    removeEventListener (token: ListenerToken): void;
    /** Calls this event's listeners with the payload given as JSON text. */
    emitByBackend (eventId: string, payloadText: string): void;
}

/** The plug-in's initialisation data: each key holds a list of values. */
export type InitialisationData = Record<string, unknown[]> & {
    __juce__functions: string[];
    __juce__sliders: string[];
    __juce__toggles: string[];
    __juce__comboBoxes?: string[];
};

export interface JuceGlobal {
    initialisationData: InitialisationData;
    /** Sends a message's JSON text, or keeps it until the connection is open. */
    postMessage (text: string): void;
    backend: JuceBackend;
}

declare global {
    interface Window {
        __JUCE__: JuceGlobal;
    }
}
