"""The factory presets of the category Piano, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Piano--bright-modern.json", "Bright Modern", 5)
def _():
    """A bright, modern pop piano: tighter lows, less mud and honk, and more presence, sparkle
    and air. Clean."""
    return [
        B(60, 0.8, ramp(0, -1)),
        B(250, 1.0, ramp(-1, -4)),
        B(800, 1.2, ramp(0, -2)),
        B(3000, 1.2, ramp(1, 3)),
        B(7000, 1.0, ramp(1, 3)),
        B(12000, 0.7, ramp(1, 4)),
    ]


@preset("Piano--concert-grand.json", "Concert Grand", 5)
def _():
    """A full, natural concert grand: weight in the low strings, a slight low-mid trim, clear
    hammers at 2.5 kHz and open air. Clean and moderate."""
    return [
        B(60, 0.8, ramp(0.5, 2)),
        B(200, 1.0, ramp(0, 1)),
        B(500, 1.0, ramp(0, -1)),
        B(2500, 1.0, ramp(0.5, 2)),
        B(6000, 1.0, ramp(0, 1)),
        B(12000, 0.7, ramp(0.5, 2.5)),
    ]


@preset("Piano--lofi-tape.json", "Lo-Fi Tape", 5)
def _():
    """A piano played from a worn cassette: lows and highs roll off more and more, and the low
    mids are squashed by soft-clip tape saturation."""
    return [
        B(50, 0.7, ramp(-6, -18)),
        B(150, 0.9, ramp(-1, -6)),
        B(450, 1.0, ramp(1, 3), ramp(0.5, 2.0), "softclip"),
        B(4500, 0.9, ramp(-3, -12)),
        B(13000, 0.5, ramp(-6, -20)),
    ]


@preset("Piano--mix-cut-through.json", "Mix Cut-Through", 5)
def _():
    """Helps a piano cut through a busy mix: the low end is thinned, mud is cleared and the
    2.5-5 kHz presence rises. Clean."""
    return [
        B(80, 0.7, ramp(-2, -8)),
        B(300, 1.0, ramp(-1, -4)),
        B(1000, 1.2, ramp(0, 1)),
        B(2500, 1.2, ramp(1, 4)),
        B(5000, 1.2, ramp(1, 3)),
        B(11000, 0.7, ramp(1, 3)),
    ]


@preset("Piano--shimmer-sweep.json", "Shimmer Sweep", 6)
def _():
    """A shimmering peak sweeps through the piano's upper harmonics from 4 kHz to 16 kHz with a
    partner an octave below, over an air lift and a lightened low mid; a light soft-clip adds
    sparkle."""
    return [
        B(ramp(4000, 16000), 3.0, ramp(4, 7), ramp(0, 0.6), "softclip"),
        B(ramp(2000, 8000), 3.0, 2),
        B(12000, 0.7, ramp(1, 3)),
        B(300, 1.0, -2),
    ]


@preset("Piano--warm-vintage.json", "Warm Vintage", 5)
def _():
    """An old upright on a vintage recording: tube-warmed low mids, a softened 2.5 kHz and a
    top that rolls off more and more."""
    return [
        B(100, 0.9, ramp(1, 3)),
        B(250, 1.0, ramp(1, 2), ramp(0.3, 1.5), "tube"),
        B(2500, 1.2, ramp(0, -2)),
        B(7000, 0.8, ramp(-2, -7)),
        B(13000, 0.7, ramp(-3, -10)),
    ]
