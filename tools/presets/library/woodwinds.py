"""The factory presets of the category Woodwinds, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Woodwinds--breath-and-air.json", "Breath & Air", 5)
def _():
    """Flute and woodwind breath: less low-mid thickness, and breath at 5 kHz and air at 10 and
    15 kHz rising from state to state. Clean."""
    return [
        B(200, 1.0, ramp(-1, -3)),
        B(1000, 1.0, ramp(0, -1)),
        B(5000, 1.2, ramp(1, 3)),
        B(10000, 0.9, ramp(1, 4)),
        B(15000, 0.7, ramp(1, 4)),
    ]


@preset("Woodwinds--classical-to-jazz.json", "Classical to Jazz", 5)
def _():
    """From a natural, airy classical woodwind sound to a warm, dark jazz tone with a tube
    glow in the low mids and the top rolled off."""
    return [
        B(120, 0.9, ramp(0, 3)),
        B(400, 1.0, ramp(-1, 2), ramp(0, 1.0), "tube"),
        B(1500, 1.0, ramp(0, 1.5)),
        B(5000, 1.0, ramp(1, -2)),
        B(12000, 0.7, ramp(2, -5)),
    ]


@preset("Woodwinds--reed-character.json", "Reed Character", 5)
def _():
    """Brings out the buzz of reeds (sax, clarinet, oboe): soft-clipped bands at 1.2 and
    2.5 kHz whose drive grows, a little low-mid body and a smoother top."""
    return [
        B(300, 1.0, ramp(1, 2)),
        B(1200, 1.5, ramp(1, 4), ramp(0.3, 1.8), "softclip"),
        B(2500, 2.0, ramp(1, 3), ramp(0, 1.2), "softclip"),
        B(8000, 0.8, ramp(0, -3)),
    ]


@preset("Woodwinds--reed-resonance.json", "Reed Resonance", 5)
def _():
    """Resonances on the odd harmonics of a clarinet's G3 (196, 588, 980, 1372, 1764 Hz) grow
    sharper and louder, with a breath band at 6 kHz: a hollow, woody reed colour. Clean."""
    return [
        B(196 * h, ramp(3, 8), ramp(2, g)) for h, g in ((1, 6), (3, 6), (5, 5), (7, 4), (9, 3))
    ] + [B(6000, 1.0, ramp(0.5, 2))]


@preset("Woodwinds--solo-spotlight.json", "Solo Spotlight", 5)
def _():
    """Spotlights a woodwind solo: lows and mud trimmed, body at 900 Hz, presence at 2.5 kHz
    and air lifted. Clean."""
    return [
        B(100, 0.8, ramp(-1, -4)),
        B(300, 1.0, ramp(-1, -3)),
        B(900, 1.0, ramp(0.5, 2)),
        B(2500, 1.2, ramp(1, 4)),
        B(6000, 1.0, ramp(0.5, 2)),
        B(12000, 0.7, ramp(1, 3)),
    ]


@preset("Woodwinds--warmth-to-presence.json", "Warmth to Presence", 5)
def _():
    """From a warm woodwind tone (150-350 Hz up, highs down) to a present one (low mids
    trimmed, 3 kHz and air up). Clean."""
    return [
        B(150, 0.9, ramp(3, -1)),
        B(350, 1.0, ramp(2, -2)),
        B(1000, 1.0, ramp(0, 1)),
        B(3000, 1.2, ramp(-2, 4)),
        B(9000, 0.8, ramp(-3, 2)),
    ]
