"""The factory presets of the category Vocals, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Vocals--background-shaper.json", "Background Vocal Shaper", 5)
def _():
    """Tucks background vocals behind the lead: lows and mud thinned, the 1-2.5 kHz range the
    lead lives in pulled back, sibilance softened, and airy highs lifted so the stack floats.
    Clean."""
    return [
        B(80, 0.7, ramp(-4, -12)),
        B(180, 0.9, ramp(-1, -4)),
        B(350, 1.0, ramp(-1, -3)),
        B(1200, 1.0, ramp(-0.5, -2)),
        B(2500, 1.2, ramp(-1, -3)),
        B(7000, 2.0, ramp(-1, -4)),
        B(11000, 0.8, ramp(1, 3)),
        B(16000, 0.7, ramp(1, 3)),
    ]


@preset("Vocals--de-esser.json", "Vocal De-Esser", 5)
def _():
    """A static de-esser: five narrow cuts cover the 5-9 kHz sibilance band, deepest at
    6-7.5 kHz, while 2.5 kHz intelligibility and the air above 10 kHz are kept. From a light
    touch to a firm cut. Clean."""
    return [
        B(2500, 1.5, ramp(0, 1)),
        B(4000, 4.0, ramp(0, -1)),
        B(5000, 5.0, ramp(-1, -4)),
        B(5800, 5.0, ramp(-1.5, -6)),
        B(6700, 5.0, ramp(-2, -7)),
        B(7700, 5.0, ramp(-1.5, -6)),
        B(8800, 5.0, ramp(-1, -4)),
        B(12000, 1.0, ramp(0, 1.5)),
    ]


@preset("Vocals--formant-sweep.json", "Formant Sweep", 12)
def _():
    """Sweeps a voice through twelve vowels from the darkest (u) to the brightest (female i):
    three formant peaks move as in speech, with a dip between the first two, and the lows and
    extreme highs trimmed so the formants carry the sound."""
    vowels = [(300, 870, 2240), (440, 1020, 2240), (570, 840, 2410), (730, 1090, 2440),
              (640, 1190, 2390), (490, 1350, 1690), (660, 1720, 2410), (530, 1840, 2480),
              (390, 1990, 2550), (270, 2290, 3010), (430, 2480, 3070), (310, 2790, 3310)]
    return [[P(f1, 5.0, 9), P(f2, 6.0, 8), P(f3, 7.0, 6), P(math.sqrt(f1 * f2), 2.0, -4),
             P(100, 0.7, -6), P(9000, 0.7, -6)] for f1, f2, f3 in vowels]


@preset("Vocals--glitch.json", "Vocal Glitch", 12)
def _():
    """Twelve deliberately abrupt filter patterns for stuttering, glitched vocals. Each state is
    a pattern over twelve bands from 80 Hz to 12 kHz: '+' a +8 dB peak, '-' a -14 dB cut, '.'
    untouched. Some patterns hard-clip their two lowest peaks. Step morph for the glitch."""
    patterns = [
        ("....+..+....", 0.0),   # faint resonances
        ("--..+..+..--", 0.0),   # band-limited
        ("+-+-+-+-+-+-", 0.0),   # comb
        ("---++++-----", 1.0),   # telephone
        ("-+-+-+-+-+-+", 0.0),   # inverted comb
        ("++---------+", 0.0),   # hollow
        ("----++------", 2.5),   # narrow radio, clipped
        ("+.+.+.+.+.+.", 0.0),
        ("------+++++-", 2.5),   # thin and bright, clipped
        ("++++--------", 0.0),   # muffled
        ("-+--+--+--+-", 0.0),   # sparse
        ("+--+--+--+--", 3.0),   # crushed comb
    ]
    freqs = log_spaced(80.0, 12000.0, 12)
    states = []
    for pattern, drive in patterns:
        clipped = [i for i, c in enumerate(pattern) if c == "+"][:2]
        states.append([P(f, 3.0, {"+": 8.0, "-": -14.0, ".": 0.0}[c],
                         drive if i in clipped else 0.0, "hardclip")
                       for i, (f, c) in enumerate(zip(freqs, pattern))])
    return states


@preset("Vocals--presence-boost.json", "Vocal Presence", 4)
def _():
    """Brings a lead vocal forward: rumble and mud out, presence at 3 and 5 kHz and air at
    12 kHz, in four steps. Clean."""
    return [
        B(80, 0.7, ramp(-2, -6)),
        B(250, 1.0, ramp(-1, -3)),
        B(1000, 1.0, ramp(0, 0.5)),
        B(3000, 1.2, ramp(1.5, 4)),
        B(5000, 1.2, ramp(1, 3)),
        B(12000, 0.7, ramp(1, 3)),
    ]


@preset("Vocals--radio-ready.json", "Radio Ready", 5)
def _():
    """A polished, broadcast-ready vocal: a low cut, a little chest at 150 Hz, mud and boxiness
    trimmed, presence and air lifted and sibilance held back at 7 kHz. Clean."""
    return [
        B(60, 0.7, ramp(-4, -10)),
        B(150, 1.0, ramp(0.5, 2)),
        B(300, 1.0, ramp(-1, -3)),
        B(600, 1.0, ramp(0, -1)),
        B(1200, 1.0, ramp(0, 1)),
        B(3000, 1.2, ramp(1, 4)),
        B(5000, 1.5, ramp(0, 2)),
        B(7000, 4.0, ramp(-1, -4)),
        B(11000, 0.8, ramp(1, 3)),
        B(16000, 0.7, ramp(0.5, 2)),
    ]


@preset("Vocals--resonant-character.json", "Resonant Character", 5)
def _():
    """Gives a voice a strong, characterful resonance: two tanh-driven resonant peaks near
    850 Hz and 2.5 kHz sharpen and grow, with a dip between them and an edge at 4.5 kHz."""
    return [
        B(100, 0.8, ramp(0, -3)),
        B(ramp(800, 900), ramp(2, 6), ramp(2, 7), ramp(0, 1.0), "tanh"),
        B(1500, 2.0, ramp(0, -3)),
        B(ramp(2400, 2700), ramp(3, 8), ramp(2, 8), ramp(0, 1.2), "tanh"),
        B(4500, 3.0, ramp(1, 4)),
        B(10000, 0.8, ramp(0, -3)),
    ]


@preset("Vocals--telephone-lofi.json", "Telephone Lo-Fi", 5)
def _():
    """A voice down a phone line: the band is cut to about 300 Hz - 3.4 kHz (-6 dB points),
    with 20 dB and more below 100 Hz and above 5 kHz, and a clipped, nasal mid bump around
    1-1.8 kHz. From a clean landline to a distorted, cheap handset whose band narrows further."""
    return [
        B(25, 0.7, -24),
        B(60, 1.0, -24),
        B(ramp(150, 200), 1.6, ramp(-18, -22)),                   # the line's low cut
        B(1000, 1.0, ramp(3, 5), ramp(0.5, 1.5), "softclip"),     # nasal body
        B(1800, 1.2, ramp(4, 8), ramp(0.5, 2.5), "hardclip"),     # honk of the earpiece
        B(3000, 2.0, 3),                                          # holds the band up to 3.4 kHz
        B(ramp(6000, 5000), 2.0, ramp(-20, -24)),                 # the line's high cut
        B(10000, 1.2, -24),
        B(15000, 1.0, -24),
        B(19500, 1.0, -24),
    ]


@preset("Vocals--vintage-mic.json", "Vintage Mic Character", 5)
def _():
    """The colour of an old tube microphone: a tube-warmed proximity bump at 150 Hz, the
    classic 3.5-5.5 kHz presence rise, and a top that falls away like an aged capsule."""
    return [
        B(40, 0.7, ramp(-2, -6)),
        B(150, 1.0, ramp(1, 3), ramp(0.2, 1.0), "tube"),
        B(400, 1.0, ramp(0, 1)),
        B(1500, 1.0, ramp(0, -1)),
        B(3500, 1.2, ramp(1, 3)),
        B(5500, 1.5, ramp(0.5, 2), ramp(0, 0.5), "tube"),
        B(10000, 0.8, ramp(-1, -5)),
        B(15000, 0.7, ramp(-2, -8)),
    ]


@preset("Vocals--vovcal-formants.json", "Vowel Formants", 5)
def _():
    """Imposes the vowels a, e, i, o and u: each of four formants is a peak with two shoulder
    bands, and four dips (below F1, between F1 and F2, between F2 and F3, above F4) carve the
    valleys between them."""
    vowels = [(730, 1090, 2440, 3400), (530, 1840, 2480, 3500), (270, 2290, 3010, 3700),
              (570, 840, 2410, 3300), (300, 870, 2240, 3200)]
    states = []
    for f1, f2, f3, f4 in vowels:
        points = []
        for f, gain in ((f1, 9), (f2, 8), (f3, 6), (f4, 4)):
            points += [P(f * 0.87, 4.0, 3), P(f, 6.0, gain), P(f * 1.15, 4.0, 3)]
        points += [P(f1 * 0.5, 1.0, -6), P(math.sqrt(f1 * f2), 2.0, -6),
                   P(math.sqrt(f2 * f3), 3.0, -5), P(f4 * 1.6, 1.0, -8)]
        states.append(points)
    return states


@preset("Vocals--warmth.json", "Vocal Warmth", 4)
def _():
    """Warms a thin or harsh vocal: a tube-glowing 180 Hz, fuller 350 Hz, and softened 2.5 and
    5 kHz, in four steps."""
    return [
        B(80, 0.8, ramp(0, -2)),
        B(180, 1.0, ramp(1, 3), ramp(0.2, 0.8), "tube"),
        B(350, 1.0, ramp(0.5, 1.5)),
        B(2500, 1.2, ramp(0, -1.5)),
        B(5000, 1.2, ramp(-1, -3)),
        B(12000, 0.7, ramp(0, 1)),
    ]
