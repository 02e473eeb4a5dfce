// Building the page's elements in code.

/** A new element with an optional class name and text. */
export function element<K extends keyof HTMLElementTagNameMap> (tag: K, className = "", text = ""): HTMLElementTagNameMap[K] {
    const created = document.createElement (tag);
    if (className !== "")
        created.className = className;
    if (text !== "")
        created.textContent = text;
    return created;
}

/** A button that never submits a form. */
export function button (id: string, text: string, title: string, className = ""): HTMLButtonElement {
    const created = element ("button", className, text);
    created.type = "button";
    created.id = id;
    created.title = title;
    return created;
}

/** A one-line text field with a spoken name, no autocompletion and no spelling marks. */
export function textInput (id: string, label: string, value: string, maxLength: number): HTMLInputElement {
    const input = document.createElement ("input");
    input.type = "text";
    input.id = id;
    input.value = value;
    input.maxLength = maxLength;
    input.autocomplete = "off";
    input.spellcheck = false;
    input.setAttribute ("aria-label", label);
    return input;
}
