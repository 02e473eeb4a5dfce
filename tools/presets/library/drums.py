"""The factory presets of the category Drums, in library order."""

from presetkit import *  # noqa: F401,F403  (the building blocks)


@preset("Drums--808-enhancer.json", "808 Enhancer", 4)
def _():
    """Makes 808 kicks and booms hit harder: a tube-driven 48 Hz fundamental and a tanh-driven
    octave for audible harmonics, cleaner low mids, and a click band so the attack reads on small
    speakers. Four steps from a polish to a heavy, saturated boom."""
    return [
        B(48, 1.0, ramp(2, 7), ramp(0.3, 1.8), "tube"),
        B(96, 1.5, ramp(1, 4), ramp(0.2, 1.2), "tanh"),
        B(150, 1.5, ramp(0, 2)),
        B(300, 1.0, ramp(-2, -5)),
        B(650, 1.2, ramp(-1, -3)),
        B(2500, 1.0, ramp(1, 4)),      # click
        B(5000, 1.0, ramp(0, 2)),
        B(11000, 0.7, ramp(-1, -4)),
    ]


@preset("Drums--drums-loop-morphs.json", "Drum Loop Morphs", 16)
def _():
    """Sixteen characters for a drum loop, to step or sweep through: natural, weight, punch,
    scooped, crisp, mid-forward, telephone, dusty radio, dark room, air lift, big room, sub-heavy,
    hi-hat focus, crunch, lo-fi crush and smashed. The last ones saturate."""
    return graphic(GRAPHIC16, 1.8, [
        G({100: 0}),                                                              # natural
        G({50: 3, 100: 2, 300: -1, 1000: 0}),                                     # weight
        G({60: 3, 120: 2, 350: -3, 1000: 0, 3000: 2, 6000: 0}),                   # punch
        G({60: 3, 200: 0, 500: -4, 1000: -3, 3000: 0, 6000: 3, 12000: 3}),        # scooped
        G({100: -2, 300: -2, 1000: 0, 5000: 4, 10000: 5}),                        # crisp
        G({60: -2, 300: 0, 800: 3, 1500: 4, 3000: 2, 10000: -2}),                 # mid-forward
        G({100: -15, 250: -8, 600: 2, 1500: 6, 3000: -2, 6000: -18},
          drive=(600, 1600, 1.0), sat="softclip"),                                # telephone
        G({100: -10, 300: -2, 1000: 4, 3000: 0, 5000: -10, 9000: -18},
          drive=(400, 1100, 1.5), sat="tube"),                                    # dusty radio
        G({80: 2, 200: 3, 1000: -1, 4000: -6, 10000: -10}),                       # dark room
        G({200: -2, 1000: 0, 4000: 1, 8000: 3, 14000: 6}),                        # air lift
        G({50: 4, 150: 2, 400: -3, 1000: 0, 3000: 1, 9000: 3},
          drive=(50, 100, 0.8), sat="tube"),                                      # big room
        G({40: 6, 70: 5, 200: -2, 2000: -1}),                                     # sub-heavy
        G({100: -18, 300: -12, 800: -4, 2000: 0, 6000: 4, 11000: 5}),             # hi-hat focus
        G({80: 3, 250: 0, 1000: 3, 3000: 4, 8000: 0},
          drive=(900, 2400, 2.0), sat="hardclip"),                                 # crunch
        G({60: -8, 150: 2, 800: 4, 3000: -4, 6000: -14, 12000: -20},
          drive=(400, 1100, 2.5), sat="hardclip"),                                # lo-fi crush
        G({50: 5, 120: 3, 400: -4, 2000: 3, 5000: 5, 12000: 3},
          drive=(250, 700, 3.0), sat="hardclip"),                                 # smashed
    ])


@preset("Drums--hihat-shimmer.json", "Hi-Hat Shimmer", 5)
def _():
    """Cleans and brightens hi-hats and cymbals: the kick and snare bleed below 350 Hz goes,
    the 2.5 kHz clang and 5 kHz harshness are tamed, and the 8-11 kHz shimmer and the air above
    rise, the shimmer band with a touch of soft-clip sparkle at the far end."""
    return [
        B(60, 0.7, ramp(-12, -18)),
        B(150, 0.8, ramp(-8, -14)),
        B(350, 1.0, ramp(-3, -6)),
        B(2500, 2.0, ramp(0, -3)),                                        # clang
        B(5000, 2.0, ramp(0, -2)),                                        # harshness
        B(ramp(7000, 8000), 1.5, ramp(1, 4)),
        B(ramp(10500, 11500), 2.0, ramp(1, 5), ramp(0, 0.8), "softclip"),  # shimmer
        B(15000, 0.8, ramp(1, 4)),                                        # air
    ]


@preset("Drums--kick-scultor.json", "Kick Sculptor", 16)
def _():
    """Sixteen kick drum shapes, from natural and deep through punchy, tight and clicky to
    styled and saturated ones: natural, deep sub, round, warm, punchy, tight, boomy, clicky,
    rock, metal beater, techno, house, dusty hip-hop, lo-fi, distorted trap and crushed."""
    return graphic(GRAPHIC16, 1.8, [
        G({40: 1, 60: 1, 300: -1, 1000: 0, 3000: 1, 6000: 0}),                   # natural
        G({35: 5, 50: 5, 90: 1, 300: -2, 1000: 0}),                              # deep sub
        G({50: 4, 80: 3, 250: -3, 1000: -1, 3000: 1, 6000: 0}),                  # round
        G({50: 3, 100: 4, 200: 1, 400: -2, 4000: 0, 10000: -2}),                 # warm
        G({55: 3, 100: 3, 300: -4, 700: -2, 2500: 3, 5000: 2, 10000: 0}),        # punchy
        G({30: -3, 60: 2, 120: 3, 350: -5, 1000: 0, 3000: 3, 6000: 2, 12000: 0}),  # tight
        G({45: 6, 70: 5, 150: 2, 400: -1, 1000: 0}),                             # boomy
        G({50: 2, 300: -4, 1000: -1, 3500: 6, 6000: 4, 10000: 2}),               # clicky
        G({60: 3, 120: 2, 400: -5, 1000: 0, 2500: 4, 5000: 3, 10000: 0}),        # rock
        G({40: -1, 80: 2, 400: -6, 800: -3, 3500: 6, 6000: 6, 9000: 3, 14000: 0}),  # metal beater
        G({50: 5, 100: 3, 300: -4, 1500: 1, 3000: 2, 8000: 0},
          drive=(50, 140, 1.5), sat="tanh"),                                     # techno
        G({55: 4, 110: 3, 300: -3, 1200: 1, 5000: 1, 10000: 1},
          drive=(50, 140, 0.8), sat="tube"),                                     # house
        G({50: 4, 100: 4, 300: -2, 2000: 0, 5000: -3, 10000: -8},
          drive=(80, 210, 1.5), sat="tube"),                                     # dusty hip-hop
        G({30: -6, 70: 3, 150: 3, 400: 0, 2000: -2, 5000: -8, 10000: -14},
          drive=(80, 210, 2.0), sat="tube"),                                     # lo-fi
        G({40: 6, 80: 5, 200: 2, 400: -2, 2000: 3, 4000: 2, 8000: 0},
          drive=(40, 140, 2.5), sat="hardclip"),                                 # distorted trap
        G({50: 5, 100: 5, 300: 0, 1000: 3, 3000: 5, 8000: 2},
          drive=(250, 700, 3.0), sat="hardclip"),                                # crushed
    ])


@preset("Drums--overhead-enhancer.json", "Overhead Enhancer", 4)
def _():
    """Opens up drum overheads: kick bleed and rumble go, the snare body gets a little help,
    boxiness and harshness are reduced, stick definition and cymbal shimmer come up. Clean, from
    a light clean-up to a wide, glossy overhead sound."""
    return [
        B(40, 0.7, ramp(-3, -10)),
        B(100, 1.0, ramp(-1, -4)),
        B(220, 1.2, ramp(0, 1.5)),     # snare body
        B(450, 1.2, ramp(-1, -4)),     # boxiness
        B(900, 1.0, ramp(0, -1.5)),
        B(2500, 1.5, ramp(0, -1)),     # harshness
        B(5000, 1.0, ramp(1, 3)),      # stick definition
        B(8000, 1.0, ramp(0, 1.5)),
        B(12000, 0.8, ramp(1, 4)),     # shimmer
        B(17000, 0.7, ramp(0.5, 3)),   # air
    ]


@preset("Drums--parallel-crush.json", "Parallel Crush", 5)
def _():
    """The sound of a crushed parallel drum bus, in one insert: a tube-driven kick, hard-clipped
    snare and mid frequencies, a soft-clipped top, a smile-shaped lift of lows and highs, and
    the crush's harsh fizz filed off at 7 kHz and above 16 kHz. Blend with the mix control for
    classic parallel crushing."""
    return [
        B(45, 1.0, ramp(1, 4), ramp(0.5, 2.0), "tube"),
        B(90, 1.2, ramp(1, 3)),
        B(200, 1.0, ramp(0, -2)),
        B(400, 1.2, ramp(-1, -4)),
        B(800, 1.2, ramp(0, 2), ramp(1.0, 3.0), "hardclip"),
        B(1500, 1.5, ramp(0, 2), ramp(1.0, 3.0), "hardclip"),
        B(3000, 1.5, ramp(1, 3)),
        B(5000, 1.2, ramp(0, 3)),
        B(7000, 1.5, ramp(0, -2)),
        B(10000, 1.0, ramp(1, 4), ramp(0, 1.0), "softclip"),
        B(14000, 0.8, ramp(1, 3)),
        B(18000, 0.7, ramp(0, -3)),
    ]


@preset("Drums--resonant-shells.json", "Resonant Shells", 5)
def _():
    """Lets tom and snare shells ring: four narrow bands on the membrane modes (1, 1.59, 2.14
    and 2.65 times a 100-120 Hz fundamental) grow louder and sharper, the fundamental with a
    tube glow, while boxiness and cymbal bleed are reduced and the stick attack stays clear."""
    f0 = ramp(100.0, 120.0)
    return [
        B(f0, ramp(3, 8), ramp(3, 8), ramp(0, 1.0), "tube"),
        B(ramp(159, 191), ramp(4, 9), ramp(2, 6)),
        B(ramp(214, 257), ramp(4, 9), ramp(1, 5)),
        B(ramp(265, 318), ramp(5, 10), ramp(1, 4)),
        B(50, 0.8, ramp(0, -3)),
        B(500, 1.0, ramp(-1, -4)),     # boxiness
        B(4000, 1.0, ramp(1, 3)),      # stick attack
        B(9000, 0.7, ramp(-1, -4)),    # cymbal bleed
    ]


@preset("Drums--room-shaper.json", "Room Shaper", 5)
def _():
    """Shapes drum room mics from tight to big: the first state trims rumble, boom and boxiness
    and favours transient detail; the last lets the room bloom at 120 Hz with a little tube
    saturation and opens the air, for a large, live sound."""
    return [
        B(40, 0.8, ramp(-4, 1)),
        B(120, 1.0, ramp(-2, 4), ramp(0, 1.0), "tube"),   # room bloom
        B(250, 1.2, ramp(-4, 1)),
        B(500, 1.2, ramp(-3, -2)),
        B(1000, 1.0, ramp(0, -1)),
        B(2000, 1.2, ramp(1, -1)),
        B(3500, 1.0, ramp(2, 0)),                         # transient detail
        B(6000, 1.0, ramp(1, 2)),
        B(9000, 0.9, ramp(-2, 3)),                        # air of a big room
        B(15000, 0.7, ramp(-1, 2)),
    ]


@preset("Drums--snare-sculptor.json", "Snare Sculptor", 16)
def _():
    """Sixteen snare shapes, from natural through body, crack and wires to styled and saturated
    ones: natural, fat body, tight, crack, snappy wires, boxiness removed, ring, deep rock, funk,
    bright pop, vintage, trap, lo-fi, gated eighties, industrial and smashed."""
    return graphic(GRAPHIC16, 1.8, [
        G({100: -1, 200: 1, 1000: 0, 5000: 1, 10000: 1}),                         # natural
        G({60: -3, 180: 4, 250: 3, 800: -1, 5000: 0}),                            # fat body
        G({80: -6, 200: 2, 400: -3, 2000: 1, 5000: 3, 10000: 0}),                 # tight
        G({100: -4, 200: 1, 900: -2, 2000: 4, 4000: 4, 8000: 2}),                 # crack
        G({100: -4, 200: 1, 500: -2, 2000: 0, 5000: 4, 8000: 5, 12000: 3}),       # snappy wires
        G({100: 0, 200: 2, 450: -6, 800: -2, 3000: 2, 8000: 0}),                  # boxiness removed
        G({80: -2, 200: 4, 350: 2, 600: -3, 2000: 0, 4000: 2, 8000: 0}),          # ring
        G({80: -2, 150: 4, 250: 3, 600: -4, 3000: 3, 6000: 2, 12000: 0}),         # deep rock
        G({100: -6, 200: 0, 1000: 2, 3000: 4, 6000: 3, 12000: 0}),                # funk
        G({100: -4, 200: 2, 500: -3, 3000: 3, 8000: 4, 14000: 4}),                # bright pop
        G({100: 0, 200: 3, 600: 1, 2000: 0, 6000: -4, 12000: -8},
          drive=(180, 460, 1.0), sat="tube"),                                     # vintage
        G({100: -8, 300: -2, 1500: 3, 3000: 4, 7000: 4, 14000: 0}),               # trap
        G({100: -8, 250: 3, 800: 2, 3000: -2, 6000: -10, 12000: -16},
          drive=(180, 460, 2.0), sat="tube"),                                    # lo-fi
        G({100: -4, 200: 5, 300: 3, 1000: 0, 5000: 3, 10000: 4},
          drive=(180, 310, 1.0), sat="tanh"),                                    # gated eighties
        G({100: -6, 250: 2, 800: 4, 2500: 6, 6000: 2, 12000: 0},
          drive=(900, 2400, 2.5), sat="hardclip"),                                # industrial
        G({120: -4, 220: 5, 800: 3, 2500: 5, 6000: 4, 12000: 2},
          drive=(180, 460, 3.0), sat="hardclip"),                                # smashed
    ])


@preset("Drums--tom-body.json", "Tom Body", 8)
def _():
    """Tunes the EQ to a tom: the body band (with a light tube glow) and its second mode follow
    the tom's pitch from a 70 Hz floor tom up to a 240 Hz rack tom over the eight states, while
    the sub bleed under it, the box resonance and the cymbal bleed are cut and the stick attack
    is lifted."""
    body = ramp(70.0, 240.0)
    return [
        B(body, 2.0, 6, ramp(0.3, 0.8), "tube"),
        B(ramp(105, 360), 3.0, 2),                 # second mode, 1.5 x body
        B(ramp(35, 120), 0.8, -4),                 # below the fundamental
        B(ramp(350, 700), 1.2, -4),                # box
        B(ramp(3000, 5000), 1.2, 4),               # stick attack
        B(9000, 0.7, -5),                          # cymbal bleed
    ]


@preset("Drums--transient-attack.json", "Transient Attack", 5)
def _():
    """Puts the attack of drums in front: space is cleared at 250 and 600 Hz, and the snap
    (1.2 kHz), stick (2.5 kHz) and click (4.5 kHz) bands rise, with air on top. Clean."""
    return [
        B(50, 0.8, ramp(0, -2)),
        B(250, 1.0, ramp(-1, -4)),
        B(600, 1.2, ramp(0, -2)),
        B(1200, 1.2, ramp(1, 3)),
        B(2500, 1.2, ramp(1, 4)),
        B(4500, 1.2, ramp(1, 5)),
        B(8000, 1.0, ramp(0, 3)),
        B(13000, 0.8, ramp(0, 2)),
    ]
