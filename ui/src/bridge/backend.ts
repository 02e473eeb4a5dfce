// window.__JUCE__ for the plug-in's page on Linux: the backend of the page library over the
// loopback server's WebSocket. The plug-in serves the built script as __juce__/bridge.js and
// puts it first in the page's head, so that it runs before any script of the page.
//
// The build leaves the placeholder below as it is; the plug-in puts the JSON text of its
// initialisation data in its place when it serves the script.
import type { BridgeMessage, EventCallback, InitialisationData, JuceBackend, ListenerToken } from "./protocol";

declare const __OVLO_INITIALISATION_DATA__: InitialisationData;

const firstRetryDelayMs = 100;
const longestRetryDelayMs = 2000;

/** Throws outside the caller, so that one failing listener stops neither the others nor the socket. */
function reportLater (error: unknown): void {
    setTimeout (() => { throw error; });
}

function makeBackend (): JuceBackend {
    const listenersById = new Map<string, Map<number, EventCallback>>();
    let nextListenerId = 0;

    return {
        addEventListener (eventId: string, callback: EventCallback): ListenerToken {
            let listeners = listenersById.get (eventId);

            if (listeners === undefined) {
                listeners = new Map();
                listenersById.set (eventId, listeners);
            }

            const listenerId = nextListenerId++;
            listeners.set (listenerId, callback);
            return [eventId, listenerId];
        },

        removeEventListener (token: ListenerToken): void {
            const [eventId, listenerId] = token;
            const listeners = listenersById.get (eventId);

            if (listeners === undefined)
                return;

            listeners.delete (listenerId);

            if (listeners.size === 0)
                listenersById.delete (eventId);
        },

        emitEvent (eventId: string, payload: unknown): void {
            const message: BridgeMessage = { eventId, payload };
            window.__JUCE__.postMessage (JSON.stringify (message));
        },

        emitByBackend (eventId: string, payloadText: string): void {
            const listeners = listenersById.get (eventId);

            if (listeners === undefined)
                return;

            const payload: unknown = JSON.parse (payloadText);

            for (const callback of Array.from (listeners.values())) {
                try {
                    callback (payload);
                } catch (error) {
                    reportLater (error);
                }
            }
        },
    };
}

/** The WebSocket beside this script: "<root>__juce__/ws". */
function socketUrlBesideThisScript (): string {
    const script = document.currentScript as HTMLScriptElement;
    const url = new URL ("ws", script.src);
    url.protocol = "ws:";
    return url.href;
}

interface Connection {
    /** Sends a message's text now, or when the connection is next open. */
    postMessage (text: string): void;
    connect (): void;
}

/** One connection to the plug-in while the page is shown: messages sent while it is closed wait
    for the next one, and a lost connection is retried with a growing delay. */
function makeConnection (socketUrl: string, backend: JuceBackend): Connection {
    const waiting: string[] = [];
    let socket: WebSocket | null = null;
    let retryDelay = firstRetryDelayMs;
    let leaving = false;

    function postMessage (text: string): void {
        if (socket !== null && socket.readyState === WebSocket.OPEN)
            socket.send (text);
        else
            waiting.push (text);
    }

    function connect (): void {
        const current = new WebSocket (socketUrl);
        socket = current;

        current.onopen = () => {
            retryDelay = firstRetryDelayMs;

            for (const text of waiting.splice (0))
                current.send (text);
        };

        current.onmessage = (message: MessageEvent) => {
            let parsed: Partial<BridgeMessage>;

            try {
                parsed = JSON.parse (message.data);
            } catch (error) {
                reportLater (error);
                return;
            }

            const payload = parsed.payload === undefined ? null : parsed.payload;
            backend.emitByBackend (parsed.eventId as string, JSON.stringify (payload));
        };

        current.onclose = () => {
            if (socket !== current)
                return;

            socket = null;

            if (leaving)
                return;

            setTimeout (connect, retryDelay);
            retryDelay = Math.min (retryDelay * 2, longestRetryDelayMs);
        };
    }

    window.addEventListener ("pagehide", () => {
        leaving = true;

        if (socket !== null)
            socket.close();
    });

    window.addEventListener ("pageshow", (event: PageTransitionEvent) => {
        if (event.persisted && socket === null) {
            leaving = false;
            connect();
        }
    });

    return { postMessage, connect };
}

function install (): void {
    const initialisationData = __OVLO_INITIALISATION_DATA__;
    const backend = makeBackend();
    const connection = makeConnection (socketUrlBesideThisScript(), backend);

    window.__JUCE__ = {
        initialisationData,
        postMessage: connection.postMessage,
        backend,
    };

    connection.connect();
}

// A page that already has a backend (the script included twice) keeps it.
if ((window as Partial<Window>).__JUCE__?.backend === undefined)
    install();
