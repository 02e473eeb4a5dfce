"""The factory presets of the category Synths, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Synths--lead-presence.json", "Lead Presence", 5)
def _():
    """Puts a synth lead in front: low end trimmed, a tanh-driven 1 kHz core, and presence at
    2.5 and 5 kHz with air."""
    return [
        B(150, 0.8, ramp(-1, -3)),
        B(1000, 1.2, ramp(1, 3), ramp(0.2, 1.0), "tanh"),
        B(2500, 1.5, ramp(1, 4)),
        B(5000, 1.2, ramp(0, 2)),
        B(12000, 0.7, ramp(0, 2)),
    ]


@preset("Synths--pad-evolution.json", "Pad Evolution", 6)
def _():
    """A pad that evolves from dark to bright over six states: warm low mids fade, a resonant
    sheen climbs from 1 to 3 kHz and the upper bands open from deep cuts to a shining lift.
    Clean."""
    return [
        B(100, 0.8, ramp(2, 0)),
        B(ramp(400, 250), 1.5, ramp(3, -1)),
        B(ramp(1000, 3000), 2.5, ramp(1, 5)),
        B(ramp(3000, 8000), 1.5, ramp(-6, 3)),
        B(13000, 0.7, ramp(-9, 4)),
    ]


@preset("Synths--pluck-attack.json", "Pluck Attack Synth", 5)
def _():
    """Sharper synth plucks: a little weight, less boxiness and a growing 2.8 kHz snap with
    brightness above. Clean."""
    return [
        B(120, 1.0, ramp(0, 2)),
        B(500, 1.0, ramp(-1, -3)),
        B(2800, 1.5, ramp(1, 5)),
        B(7000, 1.0, ramp(1, 3)),
    ]


@preset("Synths--resonant-filter-sweep.json", "Resonant Filter Sweep", 10)
def _():
    """A squelchy synth filter: a tanh-driven, +12 dB resonance with two roll-off bands above
    it sweeps from 120 Hz to 10 kHz over ten states."""
    def state(s, t):
        fc = 120.0 * (10000.0 / 120.0) ** t
        first = faded(2.0 * fc, -12.0)
        second = faded(4.0 * fc, -20.0)
        return [P(fc, 6.0, 12.0, 0.5 + t, "tanh"), P(first[0], 0.8, first[1]),
                P(second[0], 0.6, second[1])]
    return per_state(10, state)


@preset("Synths--sub-bass-focus.json", "Sub Bass Focus", 5)
def _():
    """Focuses a synth bass on its sub: a tube-warmed 45 Hz lift while 200 Hz, 800 Hz and the
    top are cut back more and more."""
    return [
        B(45, 1.2, ramp(2, 5), ramp(0, 0.8), "tube"),
        B(200, 1.0, ramp(-1, -4)),
        B(800, 0.9, ramp(0, -3)),
        B(5000, 0.7, ramp(-2, -8)),
    ]


@preset("Synths--supersaw-sculptor.json", "Supersaw Sculptor", 5)
def _():
    """Sculpts wide supersaw stacks: tighter lows, less mud and 1 kHz honk, more presence, and a
    soft-clipped 7 kHz sheen with air."""
    return [
        B(80, 0.8, ramp(0, -2)),
        B(300, 1.0, ramp(-1, -4)),
        B(1000, 1.0, ramp(0, -1.5)),
        B(3000, 1.2, ramp(1, 3)),
        B(7000, 1.0, ramp(1, 4), ramp(0, 0.8), "softclip"),
        B(13000, 0.7, ramp(1, 4)),
    ]
