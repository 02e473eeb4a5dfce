"""The factory presets of the category Mix and Master, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Mix and Master--air-presence.json", "Air & Presence", 5)
def _():
    """Opens a mix or bus: a touch less subsonic energy and mud, presence at 2-6 kHz and air
    at 10-18 kHz rising gently to a few dB. Clean."""
    return [
        B(30, 0.7, ramp(0, -2)),
        B(250, 0.9, ramp(0, -1)),
        B(2000, 1.0, ramp(0.5, 1.5)),
        B(3500, 1.0, ramp(0.5, 2)),
        B(6000, 1.0, ramp(0, 1)),
        B(10000, 0.9, ramp(0.5, 2)),
        B(14000, 0.8, ramp(0.5, 2.5)),
        B(18000, 0.7, ramp(0.5, 2.5)),
    ]


@preset("Mix and Master--analog-glue.json", "Analog Glue", 5)
def _():
    """The gentle colour of an analog bus: tube saturation at 120 Hz and 1.5 kHz with small
    lifts, a hair less low-mid build-up, and a tanh-softened air band. Subtle to warm."""
    return [
        B(40, 0.8, ramp(0.5, 1.5)),
        B(120, 1.0, ramp(0.5, 1.5), ramp(0.2, 0.8), "tube"),
        B(400, 0.9, ramp(0, -1)),
        B(1500, 0.8, ramp(0, 0.5), ramp(0.2, 1.0), "tube"),
        B(5000, 0.8, ramp(0, 1)),
        B(14000, 0.7, ramp(0.5, 2), ramp(0.1, 0.6), "tanh"),
    ]


@preset("Mix and Master--console-warmth.json", "Console Warmth", 5)
def _():
    """A mixing console's channel colour: a subsonic trim, small tanh-saturated bumps at 70 and
    150 Hz and 1.5 kHz, tiny dips and lifts through the mids and a gentle top roll-off. The
    saturation grows from a hint to an obviously driven desk."""
    return [
        B(25, 0.7, ramp(0, -2)),
        B(70, 1.0, ramp(0.5, 2), ramp(0.3, 1.2), "tanh"),
        B(150, 1.0, ramp(0.5, 1.5), ramp(0.3, 1.2), "tanh"),
        B(300, 1.0, ramp(0, 1)),
        B(700, 1.0, ramp(0, -0.5)),
        B(1500, 1.0, ramp(0, 0.5), ramp(0.2, 1.0), "tanh"),
        B(3000, 1.0, ramp(0, -0.5)),
        B(6000, 1.0, ramp(0, 0.5)),
        B(12000, 0.8, ramp(0, -1)),
        B(18000, 0.7, ramp(-0.5, -3)),
    ]


@preset("Mix and Master--glue-bus.json", "Glue Bus", 5)
def _():
    """Small moves that make a bus sit together: a trimmed sub, a little weight at 70 Hz, less
    250 Hz mud and 3 kHz edge, and a gentle top. Clean and subtle (at most about 2 dB)."""
    return [
        B(35, 0.7, ramp(0, -1.5)),
        B(70, 1.0, ramp(0.5, 1.5)),
        B(250, 1.0, ramp(-0.5, -2)),
        B(600, 1.0, ramp(0, -0.5)),
        B(1200, 1.0, ramp(0, 0.5)),
        B(3000, 1.2, ramp(-0.5, -1.5)),
        B(8000, 1.0, ramp(0, 1)),
        B(14000, 0.7, ramp(0.5, 2)),
    ]


@preset("Mix and Master--harshness-tamer.json", "Harshness Tamer", 5)
def _():
    """Takes the sting out of harsh mixes and recordings: overlapping cuts across 2-8 kHz,
    deepest at 3.5 kHz, with a little warmth and air kept so the result does not turn dull.
    Clean."""
    return [
        B(250, 0.8, ramp(0, 1)),
        B(2000, 2.0, ramp(-0.5, -2)),
        B(2800, 3.0, ramp(-1, -3.5)),
        B(3500, 3.0, ramp(-1.5, -4.5)),
        B(4500, 3.0, ramp(-1, -3.5)),
        B(6000, 3.0, ramp(-0.5, -3)),
        B(8000, 2.5, ramp(-0.5, -2)),
        B(12000, 0.8, ramp(0, 1)),
    ]


@preset("Mix and Master--loudness-contour.json", "Loudness Contour", 5)
def _():
    """The 'loudness' curve for listening quietly: lows and highs are lifted more and more as
    the ear loses them at low levels, the midrange a touch lower. Clean."""
    return [
        B(30, 0.8, ramp(1, 5)),
        B(60, 0.9, ramp(0.5, 3)),
        B(120, 1.0, ramp(0, 1.5)),
        B(400, 1.0, ramp(0, -1)),
        B(2500, 1.2, ramp(0, -1)),
        B(6000, 1.0, ramp(0, 1)),
        B(11000, 0.8, ramp(1, 3)),
        B(16000, 0.7, ramp(1, 4)),
    ]


@preset("Mix and Master--master-polish.json", "Master Polish", 5)
def _():
    """A gentle mastering curve: subsonic clean-up, a little sub weight, tidier low mids, a
    touch of presence, softened harshness around 5 kHz and a silky air lift. Clean, at most
    about 2.5 dB."""
    return [
        B(22, 0.7, ramp(-1, -4)),
        B(50, 1.0, ramp(0.5, 1.5)),
        B(100, 1.0, ramp(0, 0.5)),
        B(220, 1.0, ramp(-0.5, -1.5)),
        B(400, 1.0, ramp(0, -1)),
        B(900, 1.0, ramp(0, 0.5)),
        B(1800, 1.0, ramp(0, -0.5)),
        B(3000, 1.0, ramp(0.5, 1.5)),
        B(5000, 1.2, ramp(-0.5, -1)),
        B(8000, 1.0, ramp(0.5, 1.5)),
        B(12000, 0.8, ramp(0.5, 2)),
        B(17000, 0.7, ramp(0.5, 2.5)),
    ]


@preset("Mix and Master--mid-scoop-focus.json", "Mid Scoop / Focus", 5)
def _():
    """One control from a scooped mix (mids 500 Hz - 1.2 kHz down, lows and highs up) through
    flat to a mid-focused one (mids up, extremes down). Clean."""
    def state(s, t):
        k = 2.0 * t - 1.0   # -1 scoop, 0 flat, +1 focus
        return [P(60, 0.8, -2 * k), P(150, 1.0, -1 * k), P(400, 1.0, 2 * k),
                P(700, 1.0, 3 * k), P(1200, 1.0, 3 * k), P(2500, 1.0, 1.5 * k),
                P(6000, 1.0, -1 * k), P(12000, 0.8, -2 * k)]
    return per_state(5, state)


@preset("Mix and Master--spectrum-sweep.json", "Spectrum Sweep", 6)
def _():
    """A broad, +4 dB spotlight that walks from the lows (60 Hz) to the highs (10 kHz) over six
    states, the rest of the spectrum a little lower: for finding and featuring a region. Clean."""
    def spot(s, t):
        centre = 60.0 * (10000.0 / 60.0) ** t
        return G({f: 5.0 * math.exp(-(math.log2(f / centre) ** 2) / 1.5) - 1.0
                  for f in log_spaced(20.0, 20000.0, 31)})
    return graphic(GRAPHIC8, 1.0, per_state(6, spot))


@preset("Mix and Master--sub-to-punch.json", "Sub to Punch", 5)
def _():
    """From sub weight to punch: the first state lifts 30-50 Hz, the last trades it for
    120 Hz punch and a clearer 4 kHz attack. Clean."""
    return [
        B(30, 0.9, ramp(4, -3)),
        B(50, 1.0, ramp(3, -1)),
        B(80, 1.2, ramp(1, 2)),
        B(120, 1.2, ramp(0, 4)),
        B(250, 1.0, ramp(-1, -3)),
        B(2000, 1.2, ramp(0, 1.5)),
        B(4000, 1.2, ramp(0, 3)),
        B(9000, 0.8, ramp(0, 1)),
    ]


@preset("Mix and Master--tape-character.json", "Tape Character", 5)
def _():
    """Analog tape: the head bump at 70-90 Hz with the dip below it, soft-clip tape saturation
    on the bump and the mids (tube on the low mids), and the gentle high-frequency loss of tape.
    From a fresh, fast tape to a saturated, worn one."""
    return [
        B(25, 0.7, ramp(-1, -4)),
        B(ramp(70, 90), 1.2, ramp(1, 3), ramp(0.2, 1.0), "softclip"),   # head bump
        B(40, 2.0, ramp(0, -1)),                                       # dip below the bump
        B(200, 1.0, ramp(0, 0.5), ramp(0.2, 1.0), "tube"),
        B(800, 1.0, ramp(0, 0.5), ramp(0.3, 1.5), "softclip"),
        B(2500, 1.0, ramp(0, 0.5)),
        B(6000, 1.0, ramp(0, -0.5)),
        B(10000, 0.9, ramp(-0.5, -2)),
        B(14000, 0.8, ramp(-1, -4)),
        B(18000, 0.7, ramp(-2, -7)),
    ]


@preset("Mix and Master--tilt-eq.json", "Tilt EQ", 7)
def _():
    """A tilt around 1 kHz over seven states: from 1.5 dB per octave darker (lows up, highs
    down) through flat in the middle state to 1.5 dB per octave brighter. Clean."""
    return graphic(GRAPHIC10, 0.9, [
        G({f: slope * math.log2(f / 1000.0) for f in (31.25, 1000.0, 16000.0)})
        for slope in (-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5)
    ])
