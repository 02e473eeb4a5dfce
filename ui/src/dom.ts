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
