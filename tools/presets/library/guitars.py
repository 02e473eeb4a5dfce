"""The factory presets of the category Guitars, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Guitars--acoustic-body.json", "Acoustic Body", 5)
def _():
    """Gives a thin (piezo or small-diaphragm) acoustic guitar its body back: from a bright,
    thin first state to a full one with the 150-180 Hz body resonance and the lower mids lifted
    and the boom below kept in check. Clean."""
    return [
        B(80, 0.8, ramp(-3, 0)),
        B(ramp(150, 180), 1.2, ramp(0, 4)),
        B(300, 1.2, ramp(0, 1.5)),
        B(3000, 1.0, ramp(2, 1)),
        B(10000, 0.8, ramp(3, 1.5)),
    ]


@preset("Guitars--cabinet-morph.json", "Cabinet Morph", 6)
def _():
    """Six guitar speaker cabinets for a DI or amp signal, each band keeping its role (low cut,
    thump, low mids, mids, presence, and three bands for the speaker's steep top roll-off):
    open-back 1x12, British 2x12, closed 4x12, vintage greenback, modern metal and a tiny
    practice amp. The later cabs add speaker break-up."""
    def cab(low_cut, thump, low_mid, mid, presence, roll_off):
        return [P(*low_cut), P(*thump), P(*low_mid), P(*mid), P(*presence),
                P(roll_off, 2.0, -14), P(roll_off * 1.7, 1.2, -22), P(19500, 0.8, -24)]
    return [
        # open-back 1x12: loose lows, bright
        cab((35, 1.0, -12), (110, 1.4, 4), (400, 1.0, -1), (1200, 1.0, 1), (2800, 1.5, 6), 6500),
        # British 2x12: more mids
        cab((40, 1.0, -12), (110, 1.5, 4), (450, 1.0, -2), (1500, 1.2, 3), (2600, 1.6, 5), 6000),
        # closed-back 4x12: thump, darker top, a little break-up
        cab((40, 1.0, -12), (100, 1.8, 6, 0.5, "tube"), (500, 1.0, -3), (1200, 1.0, 2),
            (3000, 1.8, 6), 5500),
        # vintage greenback: mid hump, early roll-off
        cab((50, 1.0, -12), (120, 1.4, 4, 0.8, "tube"), (400, 1.2, 0),
            (1500, 1.0, 5, 0.5, "softclip"), (2400, 2.0, 3), 4800),
        # modern metal: tight thump, scooped, aggressive presence
        cab((45, 1.0, -12), (90, 1.8, 6, 0.5, "tube"), (550, 1.0, -5), (1200, 1.0, 0),
            (3500, 1.8, 7, 0.5, "softclip"), 7000),
        # tiny practice amp: no lows, nasal, breaking up
        cab((130, 0.6, -18), (250, 1.5, 2), (600, 1.0, 3, 1.5, "hardclip"),
            (1500, 1.2, 5, 1.0, "hardclip"), (2500, 1.5, 2), 4000),
    ]


@preset("Guitars--clean-to-driven.json", "Clean to Driven", 5)
def _():
    """From a clean guitar to an overdriven one: a tube-driven mid hump at 800 Hz (the classic
    overdrive-pedal voicing) and a tanh stage at 1.6 kHz come in, the lows tighten and the fizz
    above 6 kHz is filed off as the drive grows."""
    return [
        B(90, 0.8, ramp(0, -4)),
        B(250, 1.0, ramp(0, -2)),
        B(800, 1.0, ramp(0, 5), ramp(0, 2.5), "tube"),
        B(1600, 1.2, ramp(0, 2), ramp(0, 2.0), "tanh"),
        B(3000, 1.5, ramp(1, 2)),
        B(7000, 0.8, ramp(0, -8)),
    ]


@preset("Guitars--mid-scoop.json", "Mid Scoop", 5)
def _():
    """The scooped rhythm-guitar curve: a 500-650 Hz dip that deepens and widens, with lows and
    highs lifted around it. Clean."""
    return [
        B(90, 0.9, ramp(1, 4)),
        B(ramp(500, 650), ramp(0.8, 1.2), ramp(-2, -9)),
        B(1200, 1.2, ramp(0, -3)),
        B(4000, 1.0, ramp(1, 4)),
        B(9000, 0.8, ramp(0, 3)),
    ]


@preset("Guitars--presence-bite.json", "Presence Bite", 5)
def _():
    """Bite for guitars that hide in a mix: mud out, and the 2.2 and 3.5 kHz bite bands come
    up with a growing tanh edge; the top above 10 kHz is kept smooth."""
    return [
        B(80, 0.8, ramp(0, -3)),
        B(250, 1.0, ramp(-1, -4)),
        B(2200, 1.5, ramp(1, 4), ramp(0, 1.0), "tanh"),
        B(3500, 1.5, ramp(1, 5), ramp(0, 1.2), "tanh"),
        B(6000, 1.2, ramp(0, 2)),
        B(10000, 0.8, ramp(0, -3)),
    ]


@preset("Guitars--solo-presence.json", "Solo Presence", 5)
def _():
    """Lifts a guitar solo out of the mix: a tube-warmed 800 Hz push, 1.5 kHz and 3.2 kHz
    presence, less low end and a smoother top."""
    return [
        B(100, 0.8, ramp(-1, -4)),
        B(800, 1.0, ramp(1, 3), ramp(0, 0.8), "tube"),
        B(1500, 1.2, ramp(1, 4)),
        B(3200, 1.5, ramp(1, 3)),
        B(8000, 0.8, ramp(-1, -4)),
    ]


@preset("Guitars--wah-sweep.json", "Wah Sweep", 9)
def _():
    """A wah pedal from heel to toe: a +12 dB, Q 5 resonance sweeps from 400 Hz to 2.2 kHz over
    the nine states while the lows dip like a wah's band-pass. Automate morph to rock the pedal."""
    return [
        B(ramp(400, 2200), 5.0, 12),
        B(ramp(120, 200), 0.7, -8),
    ]
