"""The factory presets of the category Creative, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Creative--am-radio.json", "AM Radio", 5)
def _():
    """An old AM receiver: the band is squeezed to roughly 200 Hz - 5 kHz, a nasal tube-driven
    bump sits around 1.2 kHz, and the cuts at both ends deepen from a warm broadcast to a
    distant, distorted, narrow-band transmission."""
    return [
        B(40, 0.7, ramp(-12, -24)),
        B(90, 0.8, ramp(-8, -18)),
        B(180, 1.0, ramp(-3, -10)),
        B(400, 1.0, ramp(1, 2), ramp(0.3, 1.0), "tube"),     # warmth of the little speaker
        B(1200, 1.2, ramp(2, 6), ramp(0.5, 2.0), "tube"),    # nasal centre
        B(2500, 1.5, ramp(1, 3)),
        B(4800, 1.0, ramp(-3, -12)),
        B(7000, 0.8, ramp(-8, -20)),
        B(10500, 0.7, ramp(-12, -24)),
        B(18000, 0.7, ramp(-12, -24)),
    ]


@preset("Creative--bit-crusher.json", "Bit Crusher Sim", 4)
def _():
    """Imitates a bit crusher with filters and clipping: thin lows like a cheap converter,
    hard-clipped mids for the crunch, a jagged row of narrow peaks and notches in the highs for
    the aliasing glitter, and the top cut away as by a low sample rate. Four steps of crushing."""
    jagged = [(3000, 1), (4200, -1), (5600, 1), (7500, -1), (9800, 1), (12500, -1)]
    return [
        B(60, 0.7, ramp(-3, -12)),
        B(150, 1.0, ramp(-1, -6)),
        B(800, 1.0, ramp(1, 4), ramp(0.5, 3.0), "hardclip"),
        B(1600, 2.0, ramp(1, 5), ramp(0.5, 3.0), "hardclip"),
    ] + [
        B(f, 6.0, ramp(3, 9) if sign > 0 else ramp(-3, -9))
        for f, sign in jagged
    ] + [
        B(15000, 1.0, ramp(0, -10)),
        B(18500, 0.7, ramp(-3, -20)),
    ]


@preset("Creative--broken-speaker.json", "Broken Speaker", 4)
def _():
    """A torn, blown speaker: no lows, no highs, a hard-clipped cone break-up resonance near
    700 Hz and a rattling dust-cap resonance near 2.5 kHz. From a tired speaker to a completely
    blown one."""
    return [
        B(45, 0.7, ramp(-10, -24)),
        B(100, 0.8, ramp(-6, -18)),
        B(220, 1.2, ramp(-2, -8)),
        B(ramp(700, 620), ramp(3, 6), ramp(4, 10), ramp(0.8, 3.0), "hardclip"),   # cone break-up
        B(1400, 2.0, ramp(-2, -6)),
        B(ramp(2600, 2300), ramp(4, 8), ramp(3, 9), ramp(0.5, 2.5), "hardclip"),  # dust-cap rattle
        B(4000, 1.0, ramp(0, -6)),
        B(6500, 0.8, ramp(-6, -18)),
        B(10000, 0.7, ramp(-10, -24)),
        B(18000, 0.7, ramp(-12, -24)),
    ]


@preset("Creative--comb-filter.json", "Comb Filter", 6)
def _():
    """A comb of 24 narrow bands alternating between peaks and notches, a little over a quarter
    octave apart from 120 Hz to 9.6 kHz. Over the six states the whole comb slides up by one
    peak-to-peak step (so a morph LFO gives a seamless phaser-like motion) while the teeth grow
    from a gentle ripple to a deep, hollow comb."""
    step = 80.0 ** (1.0 / 23.0)

    def state(s, t):
        depth = 0.4 + 0.6 * t
        shift = step ** (2.0 * t)
        return [P(120.0 * step ** i * shift, 7.0, (6.0 if i % 2 == 0 else -12.0) * depth)
                for i in range(24)]
    return per_state(6, state)


@preset("Creative--feedback-sim.json", "Feedback Simulator", 8)
def _():
    """Live-sound feedback building up: razor-thin resonances at typical ringing frequencies
    appear one after the other and grow louder from state to state; the two that started first
    soft-clip like an overdriven PA once they are loud."""
    rings = [(630, 0), (1250, 1), (250, 2), (2500, 3), (3150, 4), (5000, 5)]

    def state(s, t):
        points = []
        for f, start in rings:
            gain = 0.0 if s < start else min(15.0, 4.0 + 3.0 * (s - start))
            clipped = start <= 1  # the first two rings become the loudest
            points.append(P(f, 10.0, gain, max(0.0, (gain - 9.0) / 4.0) if clipped else 0.0,
                            "softclip"))
        return points
    return per_state(8, state)


@preset("Creative--filter-sweep.json", "Filter Sweep", 7)
def _():
    """A resonant low-pass sweep: the cut-off opens from 150 Hz to 12 kHz, a tanh-driven
    resonance rides on the cut-off, and seven cut bands above it roll the top off. Automate morph
    for the classic build-up."""
    def state(s, t):
        fc = 150.0 * (12000.0 / 150.0) ** t
        return [P(fc, 4.0, 9.0 - 3.0 * t, 0.5 + 0.5 * t, "tanh")] + lowpass(fc, 7)
    return per_state(7, state)


@preset("Creative--industrial.json", "Industrial", 4)
def _():
    """Metal and machinery: eight narrow resonances on the inharmonic mode ratios of struck bars
    and plates (base rising from 420 to 520 Hz; the two lowest hard-clipped), a driven thud, a
    hollowed-out body and a grinding, clipped top. From rusty to a full industrial crush."""
    ratios = [1.0, 1.59, 2.14, 2.76, 3.5, 5.4, 8.93, 13.34]
    return [
        B(40, 0.7, ramp(-6, -18)),
        B(90, 1.0, ramp(-3, -10)),
        B(ramp(150, 180), 2.0, ramp(2, 6), ramp(0.5, 2.5), "hardclip"),   # thud
        B(300, 1.0, ramp(-2, -6)),                                       # hollow body
        B(1800, 2.5, ramp(-3, -9)),
    ] + [
        B(ramp(420 * r, 520 * r), ramp(6, 10), ramp(3, 9),
          ramp(0.5, 3.0) if r < 2.0 else 0.0, "hardclip")
        for r in ratios
    ] + [
        B(7000, 1.0, ramp(0, 4), ramp(0, 2.0), "hardclip"),                # grinding top
        B(11000, 0.8, ramp(-2, -8)),
        B(16000, 0.7, ramp(-3, -12)),
    ]


@preset("Creative--lofi-to-hifi.json", "Lo-Fi to Hi-Fi", 6)
def _():
    """Travels from a band-limited, saturated lo-fi sound (roll-offs at about 250 Hz and 3 kHz,
    a tube-driven mid hump, a little wobbly nasal peak) to a clean, open hi-fi polish with a
    gentle sub and air lift."""
    def state(s, t):
        lofi = 1.0 - t
        hp = 250.0 * (20.0 / 250.0) ** t
        lp = 3000.0 * (20000.0 / 3000.0) ** t
        return highpass(hp, 3) + lowpass(lp, 5) + [
            P(1000, 0.8, 4 * lofi, 1.5 * lofi, "tube"),     # mid hump
            P(550, 1.5, 2 * lofi, 1.0 * lofi, "tanh"),      # nasal wobble
            P(45, 0.8, 2 * t),                             # hi-fi sub
            P(12000, 0.7, 3 * t),                          # hi-fi air
        ]
    return per_state(6, state)


@preset("Creative--resonator.json", "Resonator", 4)
def _():
    """A bank of 24 tuned resonators: four chord tones in six octaves (110 Hz - 6.3 kHz) ring
    along with the input. It starts on a soft A minor 7, rings harder, glides to F major 7 and
    ends on a C major 7 whose lowest octave is tanh-driven."""
    chords = [
        ([45, 48, 52, 55], 4.0, 8.0, 0.0),     # A C E G
        ([45, 48, 52, 55], 7.0, 9.0, 0.0),
        ([41, 45, 48, 52], 8.0, 10.0, 0.3),    # F A C E
        ([48, 52, 55, 59], 8.0, 10.0, 1.0),    # C E G B
    ]

    def state(s, t):
        notes, gain, q, drive = chords[s]
        return [P(midi_hz(notes[i % 4] + 12 * (i // 4)), q, gain * (1.0 - 0.06 * (i // 4)),
                  drive if i < 4 else 0.0, "tanh") for i in range(24)]
    return per_state(4, state)


@preset("Creative--robotic.json", "Robotic", 12)
def _():
    """A robot voice: the input is band-limited like a vocoder and five narrow resonances on the
    harmonics of a robot pitch give it a metallic, monotone buzz. Each of the twelve states moves
    the robot pitch to the next note of a minor-pentatonic phrase; the buzz band is hard-clipped
    harder as it goes."""
    phrase = [45, 48, 50, 52, 55, 57, 60, 57, 55, 52, 50, 48]

    def state(s, t):
        f0 = midi_hz(phrase[s])
        return [P(90, 0.7, -15), P(7500, 0.7, -15)] + [
            P(f0 * h, 9.0, g) for h, g in ((2, 8), (3, 7), (5, 6), (7, 6), (9, 5))
        ] + [P(1200, 1.0, 3, 1.0 + 1.5 * t, "hardclip")]
    return per_state(12, state)


@preset("Creative--shimmer.json", "Shimmer", 5)
def _():
    """Glittering highs: twelve narrow peaks a quarter octave apart from 2.5 kHz up to 17 kHz,
    a broad air lift and a lighter low end. The peaks drift upward, sharpen and gain a soft-clip
    sparkle on the two highest from a subtle sheen to a glassy shimmer."""
    shift = ramp(1.0, 1.06).values(5, True)

    def state(s, t):
        points = [P(60, 0.7, -4 * t), P(250, 0.8, -3 * t), P(1000, 0.7, -1.5 * t),
                  P(12000, 0.6, 0.5 + 2.0 * t)]
        for k in range(12):
            f = min(20000.0, 2500.0 * 2.0 ** (k / 4.0) * shift[s])
            points.append(P(f, 4.0 + 5.0 * t, 1.0 + 2.0 * t, 0.8 * t if k >= 10 else 0.0,
                            "softclip"))
        return points
    return per_state(5, state)


@preset("Creative--spectral-freeze.json", "Spectral Freeze", 6)
def _():
    """Holds a D chord in the spectrum: ten resonances on D, F sharp and A from 147 Hz to
    1.76 kHz ring while ten cuts between them and above them hollow out everything else. From a
    faint tint to a frozen, glassy chord."""
    partials = [midi_hz(n) for n in (50, 57, 62, 66, 69, 74, 78, 81, 86, 93)]

    def state(s, t):
        a = 0.15 + 0.85 * t
        points = [P(f, 4.0 + 6.0 * t, 12.0 * a) for f in partials]
        for lo, hi in zip(partials, partials[1:]):
            points.append(P(math.sqrt(lo * hi), min(8.0, 2.0 / math.log2(hi / lo)), -9.0 * a))
        points.append(P(5000, 0.5, -12.0 * a))
        return points
    return per_state(6, state)


@preset("Creative--spectral-inversion.json", "Spectral Inversion", 5)
def _():
    """Turns the usual spectrum inside out: it starts as a familiar warm smile (lows and highs
    up, mids down), passes through flat, and ends inverted: thin lows, honking mids, dull top."""
    return graphic(GRAPHIC8, 0.9, [
        G({40: 4, 100: 3, 300: 0, 1000: -3, 3000: 0, 8000: 3, 14000: 4}),
        G({40: 1, 100: 1, 300: 0, 1000: -1, 3000: 0, 8000: 1, 14000: 1}),
        G({40: -2, 100: -2, 300: 0, 1000: 2, 3000: 1, 8000: -1, 14000: -2}),
        G({40: -5, 100: -4, 300: 0, 1000: 4, 3000: 2.5, 8000: -2.5, 14000: -5}),
        G({40: -8, 100: -6, 300: 0, 1000: 6, 3000: 4, 8000: -4, 14000: -8}),
    ])


@preset("Creative--spectral-tilt.json", "Spectral Tilt", 5)
def _():
    """A steep tilt around 1 kHz, from very dark (+2 dB per octave toward the lows) through flat
    to very bright (+2 dB per octave toward the highs)."""
    return graphic(GRAPHIC8, 0.9, [
        G({f: slope * math.log2(f / 1000) for f in (40, 1000, 14000)})
        for slope in (-2.0, -1.0, 0.0, 1.0, 2.0)
    ])


@preset("Creative--underwater.json", "Underwater", 4)
def _():
    """Sinking under water: a low-pass closes from 3 kHz to 350 Hz, a tube-softened low
    resonance gets boomier and a 'bubble' resonance drifts down. From just below the surface to
    deep down."""
    def state(s, t):
        fc = 3000.0 * (350.0 / 3000.0) ** t
        return lowpass(fc, 5, 0.7 + 0.3 * t) + [
            P(60, 0.8, 3 * t),
            P(220 + 80 * t, 1.5, 3 + 3 * t, 0.3 + 0.7 * t, "tube"),
            P(900 * (0.5 ** t), 4.0, 2 + 3 * t),
        ]
    return per_state(4, state)
