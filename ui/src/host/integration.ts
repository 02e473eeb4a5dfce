// The page's duties towards its host: script errors reach the plug-in, outside links open in
// the user's browser, the host learns which parameter is under the mouse, the web view helper
// learns when the keyboard belongs to the host, and a debug build shows the plug-in's log.
import { ControlParameterIndexUpdater } from "../bridge/juce-bridge";
import { isDebug, native, onFeedEvent } from "../bridge/plugin";
import { parameterIndexAttribute } from "../controls/controls";

export function reportScriptErrors (): void {
    const report = (error: unknown, message: unknown, source = "", line = 0, column = 0) => {
        const stack = error instanceof Error ? String (error.stack ?? "") : "";
        void native.reportJsError ({ message: String (message ?? error), source, line, column, stack,
                                     userAgent: navigator.userAgent });
    };

    window.addEventListener ("error", (event) => report (event.error, event.message, event.filename,
                                                          event.lineno, event.colno));
    window.addEventListener ("unhandledrejection", (event) => {
        const reason = event.reason;
        report (reason, reason instanceof Error ? reason.message : reason);
    });
}

/** Links open through the plug-in: the editor's web view never leaves the page. */
export function openLinksInBrowser (): void {
    document.addEventListener ("click", (event) => {
        const link = (event.target as Element | null)?.closest?.("a[href]") as HTMLAnchorElement | null;
        if (link === null || link.href === "" || link.getAttribute ("href")?.startsWith ("#"))
            return;

        event.preventDefault();
        void native.openUrlInBrowser (link.href);
    });
}

/** The page itself, in the user's default browser (for hosts whose window is too small or
    cannot take the keyboard): the same address, served by the same plug-in. */
export function offerPageInBrowser (button: HTMLButtonElement): void {
    button.addEventListener ("click", () => { void native.openUrlInBrowser (window.location.href); });
}

/** Tells the editor's web view helper whether an element of the page has the keyboard focus.
    With none, the keys the web view would spend on scrolling a page that fits its window (the
    space bar, arrows, Home, End, Page Up and Down) go on to the host, as the keys the page does
    not handle at all always do. Outside the helper (in a browser) there is nobody to tell. */
export function tellHelperWhetherAnElementHasFocus (): void {
    const helper = (window as { webkit?: { messageHandlers?: Record<string, { postMessage (value: unknown): void }> } })
        .webkit?.messageHandlers?.ovloFocus;
    if (helper === undefined)
        return;

    let told: boolean | null = null;
    const tell = () => {
        const focused = document.activeElement !== null && document.activeElement !== document.body
                        && document.activeElement !== document.documentElement;
        if (focused !== told) {
            told = focused;
            helper.postMessage (focused);
        }
    };

    // While focus moves, it is on nothing between focusout and focusin: look once both are over.
    document.addEventListener ("focusin", () => queueMicrotask (tell));
    document.addEventListener ("focusout", () => queueMicrotask (tell));
    tell();
}

export function reportParameterUnderMouse (): void {
    const updater = new ControlParameterIndexUpdater (parameterIndexAttribute);
    document.addEventListener ("mousemove", (event) => updater.handleMouseMove (event));
}

/** The plug-in's log lines, shown only when the build is a debug build. */
export function showBackendLog (panel: HTMLElement, list: HTMLElement): void {
    const maxLines = 200;
    panel.hidden = ! isDebug();
    document.body.classList.toggle ("debug", isDebug());

    onFeedEvent ("backendLog", (line) => {
        if (panel.hidden)
            return;

        const item = document.createElement ("li");
        item.textContent = line;
        list.append (item);

        while (list.children.length > maxLines)
            list.firstElementChild?.remove();

        list.scrollTop = list.scrollHeight;
    });
}
