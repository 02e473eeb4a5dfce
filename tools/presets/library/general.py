"""The factory presets of the category General, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("General--body-vs-presence.json", "Body vs Presence", 5)
def _():
    """A balance control between body and presence: the first state thickens 80-600 Hz and
    softens 3-7 kHz, the middle state is almost flat, the last state thins the body and brings
    the presence forward. Clean."""
    return [
        B(80, 0.9, ramp(3, -1)),
        B(220, 1.0, ramp(4, -3)),
        B(600, 1.0, ramp(1, -1)),
        B(3000, 1.0, ramp(-3, 4)),
        B(7000, 0.8, ramp(-3, 3)),
    ]


@preset("General--focus-sweep.json", "Focus Sweep", 8)
def _():
    """A focus window sweeping up the spectrum: a +7 dB peak moves from 200 Hz to 8 kHz with
    gentle dips a little over an octave and a half either side, so each state spotlights one
    region."""
    def state(s, t):
        f = 200.0 * (8000.0 / 200.0) ** t
        below = faded(f / 3.0, -4.0)
        above = faded(f * 3.0, -4.0)
        return [P(f, 2.0, 7.0), P(below[0], 0.7, below[1]), P(above[0], 0.7, above[1])]
    return per_state(8, state)


@preset("General--frequency-sweep.json", "Frequency Sweep", 12)
def _():
    """A peak that travels across the whole spectrum: +9 dB from 40 Hz in the first state to
    16 kHz in the last, with a smaller partner an octave above (fading out at the top)."""
    def state(s, t):
        f = 40.0 * (16000.0 / 40.0) ** t
        partner = faded(2.0 * f, 4.0)
        return [P(f, 2.5, 9.0), P(partner[0], 3.0, partner[1])]
    return per_state(12, state)


@preset("General--gentle-tilt.json", "Gentle Tilt", 5)
def _():
    """A gentle tilt around 1 kHz: about 3 dB warmer in the first state, flat in the middle,
    about 3 dB brighter in the last. Clean, for subtle tonal balance."""
    return [
        B(60, 0.7, ramp(3, -3)),
        B(250, 0.7, ramp(1, -1)),
        B(4000, 0.7, ramp(-1, 1)),
        B(12000, 0.7, ramp(-3, 3)),
    ]


@preset("General--low-pass-to-high-pass-morph.json", "Low-Pass to High-Pass Morph", 7)
def _():
    """Three cut bands form a low-pass, three a high-pass. The low-pass opens from 500 Hz
    until it leaves the audible range in the middle state (fully open), then the high-pass
    closes in from below up to 1.5 kHz: dark and muffled, to open, to thin."""
    def state(s, t):
        lp = 500.0 * 40.0 ** min(1.0, t / 0.5)
        hp = 10.0 * 150.0 ** max(0.0, (t - 0.5) / 0.5)
        return lowpass(lp, 3) + highpass(hp, 3)
    return per_state(7, state)


@preset("General--mud-to-clarity.json", "Mud to Clarity", 4)
def _():
    """From muddy to clear: the first state piles up 200-450 Hz and dulls the top, the last
    cuts the mud and adds presence and air. Clean; the later states are the useful clean-up."""
    return [
        B(100, 0.9, ramp(2, -1)),
        B(ramp(220, 250), 1.2, ramp(4, -4)),
        B(450, 1.2, ramp(3, -3)),
        B(3500, 1.0, ramp(-2, 3)),
        B(10000, 0.7, ramp(-2, 3)),
    ]


@preset("General--resonant-peak.json", "Resonant Peak", 6)
def _():
    """One resonance that grows from a broad +4 dB bump at 600 Hz to a whistling, tanh-driven
    +15 dB peak at 1.8 kHz, with small dips an octave either side to make it stand out."""
    return [
        B(ramp(600, 1800), ramp(1.5, 10), ramp(4, 15), ramp(0, 1.5), "tanh"),
        B(ramp(300, 900), 0.8, ramp(-1, -4)),
        B(ramp(1200, 3600), 0.8, ramp(-1, -4)),
    ]


@preset("General--resonate-16-band.json", "Resonate 16-Band", 5)
def _():
    """Sixteen resonators on the notes of an A major triad from A2 (110 Hz) to A7 (3.5 kHz).
    They start as a faint tint and become sharper and louder until the input rings like a
    sympathetic string bank, with a little tanh drive on the lowest triad at the end."""
    notes = [45 + 12 * (i // 3) + (0, 4, 7)[i % 3] for i in range(16)]
    return [
        B(midi_hz(n), ramp(4, 10), ramp(3, 9) if n < 80 else ramp(2, 6),
          ramp(0, 0.8) if n < 57 else 0.0, "tanh")
        for n in notes
    ]


@preset("General--spectrum-focus.json", "Spectrum Focus", 5)
def _():
    """Narrows the spectrum onto the midrange: lows and highs are cut more and more while
    800 Hz - 2 kHz come forward, from a full-range sound to a focused, mid-only one. Clean."""
    return [
        B(50, 0.7, ramp(0, -10)),
        B(150, 0.8, ramp(0, -6)),
        B(ramp(800, 1000), 0.9, ramp(1, 5)),
        B(2000, 1.0, ramp(1, 4)),
        B(7000, 0.8, ramp(0, -6)),
        B(14000, 0.7, ramp(0, -10)),
    ]


@preset("General--top-loop-shaper.json", "Top Loop Shaper", 16)
def _():
    """Shapes percussion and hi-hat top loops over sixteen steps: the low cut rises from 80 Hz
    to 2.5 kHz, a presence lift moves from 3 kHz to 11 kHz and grows, and the air rises. The last
    four states add soft-clip sizzle."""
    def shape(s, t):
        hp = 80.0 * (2500.0 / 80.0) ** t
        presence = 3000.0 * (11000.0 / 3000.0) ** t
        lift = 1.0 + 4.0 * t
        points = {hp / 4: -18, hp / 2: -10, hp: -2, hp * 1.5: 0, presence: lift,
                  16000: 1.0 + 4.0 * t}
        if presence / 2 > hp * 1.5:
            points[presence / 2] = 0
        return G(points, drive=(4000, 20000, max(0.0, (s - 11) * 0.4)), sat="softclip")
    return graphic(GRAPHIC16, 1.8, per_state(16, shape))


@preset("General--vintage-rolloff.json", "Vintage Rolloff", 4)
def _():
    """The band-limits of vintage gear: the low roll-off climbs from 25 to 45 Hz, the top
    closes from about 14 kHz down to 6 kHz, and a tube-warmed bump near 170 Hz fills out the
    low mids."""
    return [
        B(ramp(25, 45), 0.5, ramp(-4, -14)),
        B(ramp(150, 200), 1.0, ramp(1, 3), ramp(0.3, 1.2), "tube"),
        B(ramp(9000, 5000), 0.8, ramp(-2, -8)),
        B(ramp(14000, 9000), 0.7, ramp(-4, -14)),
        B(ramp(19000, 15000), 0.6, ramp(-6, -18)),
    ]
