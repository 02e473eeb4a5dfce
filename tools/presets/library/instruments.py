"""The factory presets of the category Instruments, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Instruments--brass-bite.json", "Brass Bite", 5)
def _():
    """Brass that cuts: less low-mid thickness, more 1.5 kHz blare and a tanh-edged 3 kHz bite,
    with a little air."""
    return [
        B(250, 1.0, ramp(0, -3)),
        B(1500, 1.2, ramp(1, 3)),
        B(3000, 1.5, ramp(1, 5), ramp(0, 1.2), "tanh"),
        B(9000, 0.8, ramp(0, 2)),
    ]


@preset("Instruments--electric-keys.json", "Electric Keys", 5)
def _():
    """Electric piano character: warm low mids, a tube-driven bark at 1.2 kHz that grows with
    the states, tine sparkle at 4.5 kHz and a softened top."""
    return [
        B(200, 1.0, ramp(1, 3)),
        B(1200, 1.2, ramp(1, 4), ramp(0.2, 1.8), "tube"),
        B(4500, 1.5, ramp(1, 4)),
        B(12000, 0.7, ramp(-1, -5)),
    ]


@preset("Instruments--filter-sweep.json", "Filter Sweep Keys", 7)
def _():
    """A softer resonant low-pass sweep for instruments: the cut-off opens from 300 Hz to
    12 kHz with a +6 dB resonance and three roll-off bands. Clean."""
    def state(s, t):
        fc = 300.0 * (12000.0 / 300.0) ** t
        return [P(fc, 3.0, 6.0)] + lowpass(fc, 3)
    return per_state(7, state)


@preset("Instruments--organ-growl.json", "Organ Growl", 5)
def _():
    """A rock organ through a cranked rotary amp: tube-warmed low mids, a hard-clipped growl at
    700 Hz and a tanh-driven 2 kHz edge, with the top rolled off like the speaker cabinet."""
    return [
        B(80, 1.0, ramp(0, 2)),
        B(250, 1.2, ramp(1, 3), ramp(0.5, 2.0), "tube"),
        B(700, 1.5, ramp(1, 5), ramp(0.5, 2.5), "hardclip"),
        B(2000, 1.5, ramp(0, 3), ramp(0, 1.5), "tanh"),
        B(6000, 0.8, ramp(-2, -7)),
    ]


@preset("Instruments--pad-warmth.json", "Pad Warmth", 5)
def _():
    """Warms synth and string pads: fuller lows, tube-warmed 300 Hz, and less 3.5 kHz edge and
    fizz on top."""
    return [
        B(120, 0.8, ramp(1, 3)),
        B(300, 1.0, ramp(1, 3), ramp(0.2, 1.0), "tube"),
        B(3500, 1.0, ramp(-1, -4)),
        B(10000, 0.7, ramp(0, -4)),
    ]


@preset("Instruments--piano-presence.json", "Piano Presence", 5)
def _():
    """A piano that speaks clearly: a little low weight, less mud at 250 Hz, more 3 kHz
    presence and air. Clean."""
    return [
        B(70, 0.8, ramp(0, 1.5)),
        B(250, 1.0, ramp(-1, -4)),
        B(1000, 1.0, ramp(0, -1)),
        B(3000, 1.2, ramp(1, 4)),
        B(10000, 0.7, ramp(1, 3)),
    ]


@preset("Instruments--pluck-attack.json", "Pluck Attack", 5)
def _():
    """Sharpens plucked instruments (guitar, harp, pizzicato): body at 150 Hz, boxiness out,
    and a growing pluck transient at 3.5 kHz with air. Clean."""
    return [
        B(150, 1.0, ramp(1, 2)),
        B(350, 1.0, ramp(-1, -4)),
        B(3500, 1.2, ramp(1, 5)),
        B(9000, 0.8, ramp(0, 3)),
    ]


@preset("Instruments--resonant-sweep.json", "Resonant Sweep", 9)
def _():
    """A narrow, tanh-driven resonance with an octave partner sweeps from 150 Hz to 8 kHz, for
    whistling filter-sweep effects on any instrument."""
    def state(s, t):
        f = 150.0 * (8000.0 / 150.0) ** t
        partner = faded(2.0 * f, 5.0)
        return [P(f, 8.0, 12.0, 0.5 + t, "tanh"), P(partner[0], 6.0, partner[1])]
    return per_state(9, state)


@preset("Instruments--string-shimmer.json", "String Shimmer", 5)
def _():
    """Silky strings: a little 250 Hz warmth, a softer 3 kHz, and shimmer and air at 9 and
    14 kHz that grow from state to state. Clean."""
    return [
        B(250, 1.0, ramp(0, 1.5)),
        B(3000, 1.2, ramp(0, -2)),
        B(9000, 1.0, ramp(1, 3)),
        B(14000, 0.7, ramp(1, 5)),
    ]


@preset("Instruments--vowel-morph.json", "Vowel Morph", 6)
def _():
    """Three formant peaks make any instrument 'speak': the states walk through the vowels
    u, o, a, ae, e and i (first three formants of an adult voice), from dark to bright."""
    vowels = [(300, 870, 2240), (570, 840, 2410), (730, 1090, 2440), (660, 1720, 2410),
              (530, 1840, 2480), (270, 2290, 3010)]
    return [[P(f1, 6.0, 10), P(f2, 7.0, 8), P(f3, 8.0, 6)] for f1, f2, f3 in vowels]
