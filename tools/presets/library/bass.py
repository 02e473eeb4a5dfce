"""The factory presets of the category Bass, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Bass--808-character.json", "808 Character", 5)
def _():
    """Gives an 808 its character: from a round, clean sub to a gritty one whose harmonics cut
    through small speakers. The sub stays full, the bands on the first harmonic and the upper
    harmonics pick up tube and soft-clip drive, mud and boxiness are cut, a click band adds
    definition and the fizz the saturation brings is tamed at the top."""
    return [
        B(42, 1.0, ramp(2, 5), ramp(0.2, 1.2), "tube"),       # sub body
        B(62, 1.4, ramp(1, 2.5)),                            # upper sub
        B(110, 1.2, ramp(0, 4), ramp(0.4, 2.0), "tube"),     # first harmonic: the audible note
        B(250, 1.0, ramp(-2, -6)),                           # mud
        B(520, 1.5, ramp(-1, -3)),                           # boxiness
        B(1200, 1.0, ramp(0, 3), ramp(0, 1.5), "softclip"),  # upper harmonics, growl
        B(3200, 1.2, ramp(0, 4)),                            # click
        B(9500, 0.7, ramp(-1, -5)),                          # tame fizz
    ]


@preset("Bass--electric-bass.json", "Electric Bass Presence", 5)
def _():
    """Brings a DI'd electric bass forward in a mix without adding low end: mud at 250 Hz goes
    down while the growl (700 Hz - 1.5 kHz) and the finger and pick attack (2-4 kHz) come up;
    string noise above 8 kHz is trimmed. Clean, from a light touch to an upfront rock tone."""
    return graphic(GRAPHIC16, 1.8, [
        G({30: 0, 60: 1, 120: 0, 250: -1, 800: 1, 2000: 1, 5000: 0, 10000: -1}),
        G({30: 0, 60: 1.5, 120: 0.5, 250: -2, 800: 2, 1500: 2.5, 3000: 1.5, 6000: 0, 10000: -2}),
        G({40: 1, 80: 2, 250: -3, 700: 3, 1500: 4, 2500: 3, 5000: 1, 10000: -3}),
        G({40: 1, 80: 2, 250: -4, 700: 4, 1500: 5, 2500: 5, 4000: 3, 8000: -1, 12000: -4}),
        G({40: 0, 80: 2, 250: -5, 600: 3, 1000: 5, 2500: 7, 4000: 5, 7000: 0, 12000: -5}),
    ])


@preset("Bass--growl-sweep.json", "Bass Growl", 10)
def _():
    """A growling bass 'wow': a resonant, driven formant sweeps up from 250 Hz to 2 kHz with a
    partner formant 2.5 times higher and a dip trailing below it, while the sub stays anchored.
    Drive rises with the sweep; put an LFO on morph for a talking wobble."""
    return [
        B(60, 1.0, 2, ramp(0.3, 1.0), "tube"),                           # sub anchor
        B(ramp(250, 2000), 4.0, ramp(8, 11), ramp(0.8, 2.5), "tanh"),    # main formant
        B(ramp(625, 5000), 5.0, ramp(4, 7)),                            # second formant
        B(ramp(150, 1100), 2.0, -6),                                    # dip below the formant
    ]


@preset("Bass--harmonic-sweep.json", "Harmonic Sweep", 7)
def _():
    """Six narrow bands sit on the harmonics of A1 (55, 110 ... 330 Hz). A driven spotlight
    walks from the fundamental up to the sixth harmonic while the other harmonics dip a little,
    so the bass note's colour changes from round to nasal."""
    def state(s, t):
        spot = t * 5.0
        points = []
        for h in range(6):
            weight = math.exp(-((h - spot) ** 2) / 0.6)
            points.append(P(55.0 * (h + 1), 4.0, -2.0 + 10.0 * weight, 1.5 * weight, "tanh"))
        return points
    return per_state(7, state)


@preset("Bass--sub-bass-enhancer.json", "Sub Bass Enhancer", 5)
def _():
    """Lifts and saturates the 30-80 Hz sub region: the low bands climb from +2 to +8 dB and the
    three bands between 38 and 86 Hz are driven by a tube stage whose harmonics make the sub
    audible on small speakers; the 130 Hz band adds a softer tanh glow, and the low mids are kept
    clean with a small cut at 300 Hz."""
    def sub(lift, low_mid, drive):
        return G({25: lift * 0.3, 35: lift, 70: lift * 0.9, 100: lift * 0.35, 160: low_mid,
                  300: -0.45 * lift, 600: 0},
                 drive=(30, 95, drive), sat="tube")
    states = graphic(GRAPHIC16, 1.8, [sub(2, 0, 0.3), sub(3.5, 0.3, 0.7), sub(5, 0.6, 1.1),
                                     sub(6.5, 0.8, 1.6), sub(8, 1.0, 2.0)])
    harmonics = ramp(0.0, 0.8).values(5, False)
    return [[p._replace(drive=harmonics[s], sat="tanh") if 100 <= p.freq <= 150 else p
             for p in state] for s, state in enumerate(states)]


@preset("Bass--sub-harmonics.json", "Sub Harmonics", 5)
def _():
    """Adds weight below and harmonics above a bass: a driven 35 Hz band generates harmonics
    that its octave and twelfth bands (70, 105 Hz) reinforce; mud and the saturation's fizz are
    cut. From a subtle lift to a heavy, harmonically rich sub."""
    return [
        B(35, 1.2, ramp(3, 7), ramp(0.4, 2.2), "tube"),    # sub fundamental, driven
        B(70, 1.5, ramp(1, 4), ramp(0.2, 1.5), "tanh"),    # octave
        B(105, 2.0, ramp(0, 3), ramp(0, 1.0), "tanh"),     # twelfth
        B(220, 1.0, ramp(-2, -5)),                         # mud
        B(800, 0.8, ramp(0, -2)),                          # keep the mids out of the way
        B(5000, 0.7, ramp(-1, -3)),                        # fizz from the saturation
    ]


@preset("Bass--synth-bass-growl.json", "Synth Bass Growl", 5)
def _():
    """A comb of ten narrow resonances alternating with notches (300 Hz - 3 kHz, the two lowest
    peaks hard-clipped) over a tube-driven sub foundation: the comb shifts upward and deepens
    from state to state, turning a plain synth bass into a snarling, moving growl. Fizz above
    4 kHz is reined in."""
    shift = ramp(1.0, 1.6).values(5, True)
    depth = ramp(0.5, 1.0).values(5, False)
    drive = ramp(0.3, 2.5).values(5, False)

    def state(s, t):
        points = [P(50, 1.0, 2 + 2 * t, 0.5 + t, "tube"), P(95, 1.2, 1 + 2 * t)]
        for k, f in enumerate(log_spaced(300.0, 3000.0, 10)):
            peak = k % 2 == 0
            points.append(P(f * shift[s], 5.0, (7.0 if peak else -6.0) * depth[s],
                            drive[s] if k in (0, 2) else 0.0, "hardclip"))
        points += [P(4000, 1.0, -1.5 - 1.5 * t), P(6000, 1.0, -2 - 2 * t),
                   P(9000, 0.8, -2.5 - 2.5 * t), P(14000, 0.7, -3 - 3 * t)]
        return points
    return per_state(5, state)


@preset("Bass--upright-bass.json", "Upright Bass Warmth", 5)
def _():
    """Warms an upright (double) bass: more woody body at 80-150 Hz with a light tube glow,
    a touch less boxiness at 600 Hz, and progressively softer finger and string noise above
    3 kHz. From natural to a round, dark, vintage-jazz tone."""
    def warm(a):
        return G({40: 0.3 * a, 80: a, 150: a, 300: 0.3 * a, 600: -0.4 * a, 1500: 0.5 - 0.4 * a,
                  3000: 0.5 - 0.7 * a, 6000: -1.0 * a, 12000: -1.4 * a},
                 drive=(80, 210, 0.2 * a), sat="tube")
    return graphic(GRAPHIC16, 1.8, [warm(1), warm(2), warm(3), warm(4), warm(5)])


@preset("Bass-808-shaper.json", "808 Bass Shaper", 5)
def _():
    """Shapes an 808 from deep to aggressive: first a clean, deep sub; then a rounder tone with
    tube warmth; a punchy one with the 1 kHz harmonics out front; a gritty tanh-driven one; and
    finally a hard-clipped, mid-forward 808 that cuts through any mix."""
    return graphic(GRAPHIC16, 1.8, [
        G({30: 4, 50: 6, 80: 3, 150: 0, 300: -2, 1000: 0, 3000: 0, 10000: -1}),
        G({30: 3, 50: 5, 80: 3, 120: 1, 300: -3, 1000: 0.5, 3000: 1},
          drive=(50, 140, 0.5), sat="tube"),
        G({30: 2, 50: 4, 80: 4, 120: 2, 250: -3, 600: 0, 1200: 2, 3000: 2, 10000: -1},
          drive=(50, 140, 1.0), sat="tube"),
        G({30: 1, 50: 3, 80: 4, 150: 3, 300: -2, 800: 2, 1500: 3, 3000: 3, 10000: -2},
          drive=(80, 210, 1.5), sat="tanh"),
        G({30: 0, 50: 2, 80: 4, 150: 4, 300: -1, 800: 3, 1500: 4, 3000: 4, 6000: 1, 10000: -3},
          drive=(120, 310, 2.5), sat="hardclip"),
    ])
