// Which preset a search's Enter picks: the name the search spells exactly, else one that starts
// with it, else one with a word that starts with it, else the first match in the list's order.
// Case and surrounding spaces do not count.

/** 0 for the exact name, 1 for a name that starts with the query, 2 for a word of the name that
    does, 3 for anything else. */
export function searchRank (name: string, query: string): number {
    const wanted = query.trim().toLowerCase();
    const text = name.trim().toLowerCase();
    if (wanted === "" || text === wanted)
        return wanted === "" ? 3 : 0;
    if (text.startsWith (wanted))
        return 1;
    return text.split (/[\s\-_/]+/).some ((word) => word.startsWith (wanted)) ? 2 : 3;
}

/** The position in `names` (the matches in list order) that Enter picks; -1 for none. */
export function bestMatch (names: readonly string[], query: string): number {
    let best = -1, bestRank = 4;
    names.forEach ((name, position) => {
        const rank = searchRank (name, query);
        if (rank < bestRank) {
            best = position;
            bestRank = rank;
        }
    });
    return best;
}
