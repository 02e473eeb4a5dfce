"""The factory presets of the category Strings, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Strings--cello-body.json", "Cello Body", 5)
def _():
    """A cello's body and bow: the 180-200 Hz body resonance grows, a little boxiness goes, and
    the bow's 2.5 kHz detail and air come up. Clean."""
    return [
        B(70, 0.8, ramp(0, 1)),
        B(ramp(180, 200), 1.2, ramp(1, 4)),
        B(450, 1.2, ramp(0, -2)),
        B(2500, 1.2, ramp(0, 2)),
        B(9000, 0.7, ramp(0, 1.5)),
    ]


@preset("Strings--cinematic-swell.json", "Cinematic Swell", 6)
def _():
    """A swell from distant to huge: the first state is band-limited and mid-heavy like a far
    away section, the last has deep lows, open air and presence, for film-score builds. Clean."""
    return [
        B(40, 0.8, ramp(-6, 3)),
        B(100, 1.0, ramp(-3, 3)),
        B(300, 1.0, ramp(0, -1)),
        B(800, 1.0, ramp(2, 0)),
        B(2000, 1.2, ramp(1, 2)),
        B(5000, 1.0, ramp(-4, 2)),
        B(10000, 0.8, ramp(-8, 3)),
        B(15000, 0.7, ramp(-10, 3)),
    ]


@preset("Strings--orchestral-warm-bright.json", "Orchestral Warm to Bright", 5)
def _():
    """An orchestral string balance from warm (lows and low mids up, top down) to bright
    (lows trimmed, presence and air up). Clean."""
    return [
        B(80, 0.8, ramp(2, -1)),
        B(250, 1.0, ramp(2.5, -1.5)),
        B(700, 1.0, ramp(0.5, -0.5)),
        B(2500, 1.2, ramp(-1.5, 2)),
        B(6000, 1.0, ramp(-2, 2.5)),
        B(12000, 0.7, ramp(-3, 3)),
    ]


@preset("Strings--resonance-bloom.json", "Resonance Bloom", 5)
def _():
    """Four resonances on the octaves of A (220 Hz - 1.76 kHz) bloom from broad and soft to
    sharp and singing, with a touch of tanh at the end."""
    return [
        B(f, ramp(2, 8), ramp(2, g), ramp(0, 0.8), "tanh")
        for f, g in ((220, 7), (440, 6), (880, 5), (1760, 4))
    ]


@preset("Strings--rosin-texture.json", "Rosin Texture", 5)
def _():
    """Brings out the bow's rosin grit: a lighter low end and soft-clipped 2-3.5 kHz bands and
    a hard-clipped 6 kHz band whose drive grows from smooth to scratchy."""
    return [
        B(150, 0.9, ramp(0, -2)),
        B(500, 1.0, ramp(0, -1)),
        B(2000, 1.5, ramp(0, 2), ramp(0, 1.5), "softclip"),
        B(3500, 2.0, ramp(1, 4), ramp(0.2, 2.0), "softclip"),
        B(6000, 1.5, ramp(1, 3), ramp(0, 1.0), "hardclip"),
        B(11000, 0.8, ramp(0, 2)),
    ]


@preset("Strings--solo-violin.json", "Solo Violin", 5)
def _():
    """A solo violin made sweet and present: less boom, more 450 Hz body, the nasal 1.2 kHz
    tucked, presence at 3 kHz and air. Clean."""
    return [
        B(200, 1.0, ramp(-1, -3)),
        B(450, 1.2, ramp(1, 2.5)),
        B(1200, 1.5, ramp(-0.5, -2.5)),
        B(3000, 1.2, ramp(1, 3)),
        B(10000, 0.7, ramp(1, 3)),
    ]
