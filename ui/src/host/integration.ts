// The page's duties towards its host: script errors reach the plug-in, outside links open in
// the user's browser, the host learns which parameter is under the mouse, and a debug build
// shows the plug-in's log.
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
