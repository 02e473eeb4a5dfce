// The keyboard's way into the plug-in's one history: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo
// (Cmd on a Mac keyboard), wherever the focus is, except in a field that edits text, which keeps
// its own undo of what is typed.
export type HistoryStep = "undo" | "redo";

export interface HistoryKey {
    key: string;
    ctrlKey: boolean;
    metaKey: boolean;
    shiftKey: boolean;
    altKey: boolean;
}

/** The history step a key press asks for, or null. */
export function historyStepOf (event: HistoryKey): HistoryStep | null {
    if (! (event.ctrlKey || event.metaKey) || event.altKey)
        return null;

    const key = event.key.toLowerCase();
    if (key === "z")
        return event.shiftKey ? "redo" : "undo";
    return key === "y" && ! event.shiftKey ? "redo" : null;
}

const textInputTypes = new Set (["text", "search", "number", "email", "password", "tel", "url", ""]);

/** True for an element whose own undo edits text: text fields, text areas, editable content. */
export function editsText (target: EventTarget | null): boolean {
    if (target instanceof HTMLTextAreaElement)
        return ! target.readOnly;
    if (target instanceof HTMLInputElement)
        return textInputTypes.has (target.type) && ! target.readOnly;
    return target instanceof HTMLElement && target.isContentEditable;
}

/** Runs `step` for every history key pressed outside a text field. */
export function listenForHistoryKeys (root: Document, step: (which: HistoryStep) => void): void {
    root.addEventListener ("keydown", (event) => {
        const which = historyStepOf (event);
        if (which === null || event.defaultPrevented || editsText (event.target))
            return;

        event.preventDefault();
        step (which);
    });
}

/** Sent on the window after each undo or redo, so views that keep a copy read it again. */
export const historyStepEvent = "ovlo-history-step";
