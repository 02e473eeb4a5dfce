"""The factory presets of the category Genre, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Genre--ambient.json", "Ambient", 5)
def _():
    """Soft and spacious for ambient textures and pads: the sub is kept out of the wash, the
    low mids get warmer, the harsh 2.8 kHz region recedes and the air opens. Clean, from a light
    softening to a dreamy, airy wash."""
    return [
        B(40, 0.7, ramp(0, -3)),
        B(200, 0.9, ramp(1, 3)),
        B(800, 1.0, ramp(0, -2)),
        B(2800, 1.2, ramp(-1, -5)),
        B(7000, 1.0, ramp(1, 3)),
        B(13000, 0.7, ramp(2, 5)),
    ]


@preset("Genre--drum-and-bass.json", "Drum and Bass", 5)
def _():
    """Drum and bass energy: a tube-warmed 50 Hz sub, mud out at 250 Hz, a tanh-driven reese
    growl band that climbs from 500 to 700 Hz, a cracking snare at 1.8 kHz and bright break
    hats on top."""
    return [
        B(50, 1.2, ramp(2, 5), ramp(0.2, 1.0), "tube"),
        B(110, 1.5, ramp(0, 2)),
        B(250, 1.0, ramp(-2, -5)),
        B(ramp(500, 700), 2.0, ramp(1, 4), ramp(0.3, 1.8), "tanh"),   # reese growl
        B(1800, 1.5, ramp(1, 4)),                                    # snare crack
        B(5000, 1.2, ramp(0, 2)),
        B(11000, 0.7, ramp(1, 4)),
    ]


@preset("Genre--dubstep.json", "Dubstep", 5)
def _():
    """Dubstep bass design: a tube-driven sub, a hard-clipped wobble formant that opens from
    400 Hz to 1.4 kHz with a second formant and a vowel dip following it, and a soft-clipped
    upper bite. Put an LFO on morph for the wobble."""
    return [
        B(45, 1.2, ramp(2, 5), ramp(0.3, 1.2), "tube"),
        B(200, 1.0, ramp(-2, -6)),
        B(ramp(400, 1400), 4.0, ramp(5, 10), ramp(0.5, 2.5), "hardclip"),   # wobble formant
        B(ramp(1000, 3500), 5.0, ramp(3, 6)),                              # second formant
        B(ramp(250, 800), 2.5, -5),                                        # vowel dip
        B(6000, 1.0, ramp(0, 3), ramp(0, 1.0), "softclip"),
        B(14000, 0.7, ramp(-2, -5)),
    ]


@preset("Genre--edm-big-room.json", "EDM Big Room", 5)
def _():
    """From build-up to drop: a big 50 Hz kick, cleared low mids, forward leads at 3 kHz and a
    soft-clipped, shining top end grow into a wide smile curve."""
    return [
        B(50, 1.0, ramp(2, 5)),
        B(300, 1.0, ramp(-2, -5)),
        B(1000, 1.0, ramp(0, -1)),
        B(3000, 1.2, ramp(1, 4)),
        B(8000, 1.0, ramp(1, 3), ramp(0, 0.8), "softclip"),
        B(14000, 0.7, ramp(1, 4)),
    ]


@preset("Genre--future-bass.json", "Future Bass", 5)
def _():
    """Lush future-bass chords: warm, tube-glowing weight at 180 Hz, boxiness out at 450 Hz,
    a slightly tucked 2.5 kHz, and a soft-clipped sparkle at 6.5 kHz with bright air above."""
    return [
        B(60, 1.0, ramp(1, 3)),
        B(180, 1.0, ramp(1, 3), ramp(0.2, 0.8), "tube"),
        B(450, 1.2, ramp(-2, -4)),
        B(2500, 1.5, ramp(0, -2)),
        B(6500, 1.0, ramp(1, 4), ramp(0, 1.0), "softclip"),
        B(12000, 0.7, ramp(2, 5)),
    ]


@preset("Genre--house.json", "House", 5)
def _():
    """Classic house warmth: a tube-warmed 60 Hz kick, a round 120 Hz bass, less boxiness at
    350 Hz, and gentle lifts for the groove's mids, claps and hats."""
    return [
        B(60, 1.0, ramp(1, 4), ramp(0.2, 0.8), "tube"),
        B(120, 1.2, ramp(0, 2)),
        B(350, 1.2, ramp(-1, -4)),
        B(1500, 1.0, ramp(0, 1)),
        B(4000, 1.2, ramp(0, 2)),
        B(10000, 0.8, ramp(1, 3)),
    ]


@preset("Genre--lo-fi.json", "Lo-Fi", 5)
def _():
    """Lo-fi hip-hop: the lows below 100 Hz and the highs above 5 kHz are rolled off more and
    more, the low mids are warmed by a tube stage and the midrange is softly saturated, like a
    dusty sample through old gear."""
    return [
        B(40, 0.7, ramp(-6, -18)),
        B(110, 0.9, ramp(-2, -8)),
        B(300, 1.0, ramp(1, 3), ramp(0.5, 2.0), "tube"),
        B(1500, 1.0, ramp(0, -2), ramp(0.3, 1.5), "tanh"),
        B(5000, 0.9, ramp(-3, -12)),
        B(13000, 0.5, ramp(-6, -20)),
    ]


@preset("Genre--synthwave.json", "Synthwave", 5)
def _():
    """Eighties synthwave sheen: tube-warmed lows, a gated-snare body at 220 Hz, a little
    scoop at 500 Hz, and bright, tanh-glossed synths at 6 kHz with air on top."""
    return [
        B(80, 1.0, ramp(1, 3), ramp(0.3, 1.0), "tube"),
        B(220, 1.2, ramp(1, 3)),
        B(500, 1.0, ramp(-1, -3)),
        B(2500, 1.2, ramp(0, 2)),
        B(6000, 1.0, ramp(1, 4), ramp(0, 0.6), "tanh"),
        B(12000, 0.7, ramp(1, 3)),
    ]


@preset("Genre--techno.json", "Techno", 5)
def _():
    """Driving techno: a tanh-driven kick and rumble (55 and 130 Hz), mids cleared at 400 Hz,
    a soft-clipped metallic edge at 3.5 kHz and crisp hats, while the very top is kept in check."""
    return [
        B(55, 1.2, ramp(2, 5), ramp(0.3, 1.5), "tanh"),
        B(130, 1.5, ramp(0, 2), ramp(0.3, 1.5), "tanh"),
        B(400, 1.0, ramp(-2, -5)),
        B(3500, 1.5, ramp(1, 4), ramp(0.2, 1.5), "softclip"),
        B(9000, 1.0, ramp(1, 3)),
        B(15000, 0.7, ramp(0, -2)),
    ]


@preset("Genre--trance.json", "Trance", 5)
def _():
    """Uplifting trance: a tight 50 Hz kick, cleaned low mids, a slight 1 kHz tuck, and bright
    supersaw leads (4 kHz) and airy highs that grow into a euphoric top end. Clean."""
    return [
        B(50, 1.2, ramp(1, 4)),
        B(250, 1.0, ramp(-2, -4)),
        B(1000, 1.0, ramp(0, -2)),
        B(4000, 1.2, ramp(1, 4)),
        B(8000, 1.0, ramp(1, 3)),
        B(13000, 0.7, ramp(2, 5)),
    ]
