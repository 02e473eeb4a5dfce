#!/usr/bin/env python3
"""Writes the factory presets into Resources/presets/ from the descriptions in this file.

Every preset below is one function registered with @preset (file name, display name, number of
states). Its docstring says what the preset is for and how its states travel from the first to
the last; its body returns either
  - a list of bands, B(freq, q, gain, drive, sat), where each value is a constant, a ramp(...)
    of key values spread evenly over the states (frequencies glide geometrically, everything
    else linearly) or an explicit list with one value per state, or
  - a list of complete states, each a list of P(freq, q, gain, drive, sat) points, or
  - graphic(...) bands at fixed frequencies whose gains are fitted to a target curve per state.

The hand-written default preset "General--basic-4band-morph.json" is not generated and never
touched. Usage (standard library only):

    python3 tools/presets/generate_presets.py            # write the 120 files
    python3 tools/presets/generate_presets.py --report   # also print levels per preset
"""

import argparse
import cmath
import collections
import json
import math
import pathlib
import sys

SAMPLE_RATE = 48000.0
SAT_TYPES = ("none", "tanh", "softclip", "hardclip", "tube")
FREQ_RANGE = (20.0, 20000.0)
Q_RANGE = (0.5, 10.0)
GAIN_RANGE = (-24.0, 24.0)
DRIVE_RANGE = (0.0, 3.0)
HAND_WRITTEN = {"General--basic-4band-morph.json"}
MAX_DRIVEN_BANDS = 4

# Point and state counts over the whole factory set, the default preset included.
EXPECTED_POINT_COUNTS = {2: 3, 3: 4, 4: 14, 5: 17, 6: 29, 7: 2, 8: 22, 10: 9, 12: 5, 16: 13,
                         20: 1, 24: 2}
EXPECTED_STATE_COUNTS = {4: 11, 5: 80, 6: 10, 7: 5, 8: 3, 9: 2, 10: 2, 12: 4, 16: 4}

Point = collections.namedtuple("Point", "freq q gain drive sat")


# ---------------------------------------------------------------------------------------------
# Building blocks


def P(freq, q, gain, drive=0.0, sat="none"):
    """One point of one state."""
    return Point(float(freq), float(q), float(gain), float(drive), sat)


class ramp:
    """Key values spread evenly over the states and interpolated between them."""

    def __init__(self, *keys):
        self.keys = keys

    def values(self, n, geometric):
        if len(self.keys) == 1 or n == 1:
            return [self.keys[0]] * n
        out = []
        for s in range(n):
            x = s * (len(self.keys) - 1) / (n - 1)
            i = min(int(x), len(self.keys) - 2)
            a, b = self.keys[i], self.keys[i + 1]
            t = x - i
            out.append(a * (b / a) ** t if geometric else a + (b - a) * t)
        return out


def expand(value, n, geometric=False):
    if isinstance(value, ramp):
        return value.values(n, geometric)
    if isinstance(value, (list, tuple)):
        if len(value) != n:
            raise ValueError(f"{len(value)} values given for {n} states")
        return list(value)
    return [value] * n


class B:
    """One band across all states."""

    def __init__(self, freq, q, gain, drive=0.0, sat="none"):
        self.args = (freq, q, gain, drive, sat)

    def points(self, n):
        freq, q, gain, drive, sat = self.args
        return [P(*v) for v in zip(expand(freq, n, True), expand(q, n), expand(gain, n),
                                   expand(drive, n), expand(sat, n))]


def per_state(n, make_state):
    """States from a rule: make_state(index, t) with t running from 0 (first) to 1 (last)."""
    return [make_state(s, s / (n - 1)) for s in range(n)]


def log_spaced(lo, hi, n):
    return [lo * (hi / lo) ** (i / (n - 1)) for i in range(n)]


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def faded(freq, gain):
    """Keeps a band that a rule pushes outside 20 Hz..20 kHz at the edge, fading its gain out
    over the octave beyond, so moving shapes leave the audible range smoothly."""
    if freq > FREQ_RANGE[1]:
        return FREQ_RANGE[1], gain * max(0.0, 1.0 - math.log2(freq / FREQ_RANGE[1]))
    if freq < FREQ_RANGE[0]:
        return FREQ_RANGE[0], gain * max(0.0, 1.0 - math.log2(FREQ_RANGE[0] / freq))
    return freq, gain


def lowpass(fc, n, depth=1.0):
    """n cut bands that roll off above fc (about -8 dB at fc, -25 dB an octave above): the first
    an octave above fc, the rest spread up to 16 kHz at least an octave apart."""
    first = 2.0 * fc
    ratio = max(2.0, (16000.0 / first) ** (1.0 / (n - 1))) if n > 1 else 2.0
    q = min(1.0, max(0.5, 1.0 / math.log2(ratio)))
    cuts = [-12.0, -18.0, -20.0, -20.0, -20.0, -20.0, -20.0, -20.0]
    bands = []
    for k in range(n):
        f, g = faded(first * ratio ** k, cuts[k] * depth)
        bands.append(P(f, 1.0 if k == 0 else q, g))
    return bands


def highpass(fc, n, depth=1.0):
    """Mirror of lowpass: n cut bands that roll off below fc, down to 25 Hz."""
    first = fc / 2.0
    ratio = max(2.0, (first / 25.0) ** (1.0 / (n - 1))) if n > 1 else 2.0
    q = min(1.0, max(0.5, 1.0 / math.log2(ratio)))
    cuts = [-12.0, -18.0, -20.0, -20.0, -20.0, -20.0]
    bands = []
    for k in range(n):
        f, g = faded(first / ratio ** k, cuts[k] * depth)
        bands.append(P(f, 1.0 if k == 0 else q, g))
    return bands


# ---------------------------------------------------------------------------------------------
# Response of the EQ's peaking bands (audio-EQ-cookbook peaking filter, as the plug-in designs it)


def band_db(f, point):
    w0 = 2.0 * math.pi * min(max(point.freq, 20.0), 0.49 * SAMPLE_RATE) / SAMPLE_RATE
    a = 10.0 ** (point.gain / 40.0)
    alpha = math.sin(w0) / (2.0 * max(point.q, 0.1))
    c = math.cos(w0)
    z = cmath.exp(-1j * 2.0 * math.pi * f / SAMPLE_RATE)
    h = ((1 + alpha * a) - 2 * c * z + (1 - alpha * a) * z * z) / \
        ((1 + alpha / a) - 2 * c * z + (1 - alpha / a) * z * z)
    return 20.0 * math.log10(max(abs(h), 1e-12))


GRID = log_spaced(20.0, 20000.0, 160)


def state_response(state):
    return [sum(band_db(f, p) for p in state[:24]) for f in GRID]


# ---------------------------------------------------------------------------------------------
# Graphic presets: fixed bands, gains fitted to a target curve per state


def curve(points):
    """Target in dB from {frequency: dB}, straight lines on a log-frequency axis, flat beyond
    the outermost points."""
    keys = sorted(points.items())

    def at(f):
        if not keys:
            return 0.0
        if f <= keys[0][0]:
            return keys[0][1]
        for (f0, g0), (f1, g1) in zip(keys, keys[1:]):
            if f <= f1:
                t = math.log(f / f0) / math.log(f1 / f0)
                return g0 + (g1 - g0) * t
        return keys[-1][1]

    return at


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    m = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(col + 1, n):
            factor = m[r][col] / m[col][col]
            for c in range(col, n + 1):
                m[r][c] -= factor * m[col][c]
    x = [0.0] * n
    for r in reversed(range(n)):
        x[r] = (m[r][n] - sum(m[r][c] * x[c] for c in range(r + 1, n))) / m[r][r]
    return x


SMOOTHING = 0.5


def fit_gains(freqs, q, target):
    """Band gains whose summed response follows target(f) over 20 Hz..20 kHz (Gauss-Newton on
    the exact band responses, regularised so neighbouring bands do not fight each other)."""
    goal = [target(f) for f in GRID]
    # Peaking bands cannot hold a level right up to the band edges; fitting the outermost
    # region as hard as the rest would make the top bands ring.
    weight = [1.0 if 30.0 <= f <= 14000.0 else 0.1 for f in GRID]
    gains = [target(f) for f in freqs]
    for _ in range(6):
        columns = []
        response = [0.0] * len(GRID)
        for f0, g in zip(freqs, gains):
            here = [band_db(f, P(f0, q, g)) for f in GRID]
            up = [band_db(f, P(f0, q, g + 0.5)) for f in GRID]
            down = [band_db(f, P(f0, q, g - 0.5)) for f in GRID]
            columns.append([u - d for u, d in zip(up, down)])
            response = [r + h for r, h in zip(response, here)]
        error = [t - r for t, r in zip(goal, response)]
        n = len(freqs)
        normal = [[sum(w * ci * cj for w, ci, cj in zip(weight, columns[i], columns[j]))
                   for j in range(n)] for i in range(n)]
        rhs = [sum(w * c * e for w, c, e in zip(weight, columns[i], error)) for i in range(n)]
        # Penalise differences between neighbouring gains (applied to the new gains).
        for i in range(n - 1):
            for a, b in ((i, i), (i + 1, i + 1)):
                normal[a][b] += SMOOTHING
            normal[i][i + 1] -= SMOOTHING
            normal[i + 1][i] -= SMOOTHING
            rhs[i] -= SMOOTHING * (gains[i] - gains[i + 1])
            rhs[i + 1] -= SMOOTHING * (gains[i + 1] - gains[i])
        for i in range(n):
            normal[i][i] += 0.05
        gains = [max(-24.0, min(24.0, g + d)) for g, d in zip(gains, solve(normal, rhs))]
    return gains


class G:
    """One state of a graphic preset: target curve, and drive on the bands between lo and hi Hz."""

    def __init__(self, points, drive=None, sat="none"):
        self.points = points
        self.drive = drive
        self.sat = sat


def graphic(freqs, q, states):
    result = []
    for state in states:
        gains = fit_gains(freqs, q, curve(state.points))
        points = []
        for f, g in zip(freqs, gains):
            drive = 0.0
            if state.drive is not None:
                lo, hi, amount = state.drive
                drive = amount if lo <= f <= hi else 0.0
            points.append(P(f, q, g, drive, state.sat))
        result.append(points)
    return result


GRAPHIC16 = log_spaced(25.0, 16000.0, 16)
GRAPHIC10 = log_spaced(31.25, 16000.0, 10)
GRAPHIC8 = log_spaced(40.0, 14000.0, 8)


# ---------------------------------------------------------------------------------------------
# Registry and output

PRESETS = []


def preset(file_name, name, states):
    def register(make):
        PRESETS.append((file_name, name, states, make))
        return make
    return register


def build(file_name, name, num_states, make):
    made = make()
    if made and isinstance(made[0], B):
        columns = [band.points(num_states) for band in made]
        states = [[column[s] for column in columns] for s in range(num_states)]
    else:
        states = made
    if len(states) != num_states:
        raise ValueError(f"{file_name}: {len(states)} states, {num_states} declared")
    num_points = len(states[0])
    clean = []
    for s, state in enumerate(states):
        if len(state) != num_points:
            raise ValueError(f"{file_name}: state {s} has {len(state)} points, not {num_points}")
        clean.append([tidy(file_name, s, p) for p in state])
        # Every driven band is a saturation stage in series with the others, each changing the
        # level; a few carry the colour, more would only pile up level and distortion.
        driven = sum(1 for p in clean[-1] if p.drive > 0.0)
        if driven > MAX_DRIVEN_BANDS:
            raise ValueError(f"{file_name}: state {s} drives {driven} bands")
    return num_points, clean


def tidy(file_name, s, p):
    """Rounds a point to the precision written, and checks it lies within the factory ranges."""
    freq = round(p.freq) if p.freq >= 100 else round(p.freq, 1)
    point = Point(freq, round(p.q, 2), round(p.gain, 1) + 0.0, round(p.drive, 2), p.sat)
    if point.drive == 0.0:
        point = point._replace(sat="none")
    for value, (lo, hi), what in ((point.freq, FREQ_RANGE, "freq"), (point.q, Q_RANGE, "q"),
                                  (point.gain, GAIN_RANGE, "gain"),
                                  (point.drive, DRIVE_RANGE, "drive")):
        if not lo <= value <= hi:
            raise ValueError(f"{file_name}: state {s}: {what} {value} outside {lo}..{hi}")
    if point.sat not in SAT_TYPES:
        raise ValueError(f"{file_name}: state {s}: unknown saturation type {point.sat}")
    return point


def number(value):
    return int(value) if float(value).is_integer() else value


def document(name, num_points, states):
    return {"preset": {
        "name": name,
        "numPoints": num_points,
        "states": [[{"freq": number(p.freq), "q": number(p.q), "gain": number(p.gain),
                     "drive": number(p.drive), "satType": p.sat} for p in state]
                   for state in states]}}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    repository = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", type=pathlib.Path, default=repository / "Resources" / "presets")
    parser.add_argument("--report", action="store_true", help="print the level range per preset")
    args = parser.parse_args()

    point_counts = collections.Counter()
    state_counts = collections.Counter({5: 1})
    point_counts[4] += 1  # the hand-written default preset
    written = set()

    for file_name, name, num_states, make in PRESETS:
        if file_name in HAND_WRITTEN or file_name in written:
            raise ValueError(f"{file_name} listed twice or hand-written")
        num_points, states = build(file_name, name, num_states, make)
        point_counts[num_points] += 1
        state_counts[num_states] += 1
        text = json.dumps(document(name, num_points, states), indent=2, ensure_ascii=False)
        (args.out / file_name).write_text(text + "\n", encoding="utf-8")
        written.add(file_name)

        if args.report:
            peaks = [state_response(state) for state in states]
            print(f"{name:28s} {num_points:2d}x{num_states:<2d} "
                  + "  ".join(f"{min(r):+6.1f}/{max(r):+5.1f}" for r in peaks))

    if dict(point_counts) != EXPECTED_POINT_COUNTS:
        sys.exit(f"point counts {dict(sorted(point_counts.items()))} differ from the library table")
    if dict(state_counts) != EXPECTED_STATE_COUNTS:
        sys.exit(f"state counts {dict(sorted(state_counts.items()))} differ from the library table")

    stale = sorted(p.name for p in args.out.glob("*.json")
                   if p.name not in written and p.name not in HAND_WRITTEN)
    if stale:
        sys.exit("files not described here: " + ", ".join(stale))

    print(f"wrote {len(written)} presets to {args.out}")


# ---------------------------------------------------------------------------------------------
# The presets, in library order

# --- Bass ------------------------------------------------------------------------------------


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


# --- Creative --------------------------------------------------------------------------------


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


# --- Drums -----------------------------------------------------------------------------------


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


# --- General ---------------------------------------------------------------------------------


@preset("General--body-vs-presence.json", "Body vs Presence", 5)
def _():
    """A balance control between body and presence: the first state thickens 80-600 Hz and
    softens 3-7 kHz, the middle state is almost flat, the last state thins the body and brings
    the presence forward. Clean."""
    return [
        B(80, 0.9, ramp(3, -1)),
        B(220, 1.0, ramp(4, -3)),
        B(600, 1.0, ramp(1, -1)),
        B(3000, 1.0, ramp(-3, 4)),
        B(7000, 0.8, ramp(-3, 3)),
    ]


@preset("General--focus-sweep.json", "Focus Sweep", 8)
def _():
    """A focus window sweeping up the spectrum: a +7 dB peak moves from 200 Hz to 8 kHz with
    gentle dips a little over an octave and a half either side, so each state spotlights one
    region."""
    def state(s, t):
        f = 200.0 * (8000.0 / 200.0) ** t
        below = faded(f / 3.0, -4.0)
        above = faded(f * 3.0, -4.0)
        return [P(f, 2.0, 7.0), P(below[0], 0.7, below[1]), P(above[0], 0.7, above[1])]
    return per_state(8, state)


@preset("General--frequency-sweep.json", "Frequency Sweep", 12)
def _():
    """A peak that travels across the whole spectrum: +9 dB from 40 Hz in the first state to
    16 kHz in the last, with a smaller partner an octave above (fading out at the top)."""
    def state(s, t):
        f = 40.0 * (16000.0 / 40.0) ** t
        partner = faded(2.0 * f, 4.0)
        return [P(f, 2.5, 9.0), P(partner[0], 3.0, partner[1])]
    return per_state(12, state)


@preset("General--gentle-tilt.json", "Gentle Tilt", 5)
def _():
    """A gentle tilt around 1 kHz: about 3 dB warmer in the first state, flat in the middle,
    about 3 dB brighter in the last. Clean, for subtle tonal balance."""
    return [
        B(60, 0.7, ramp(3, -3)),
        B(250, 0.7, ramp(1, -1)),
        B(4000, 0.7, ramp(-1, 1)),
        B(12000, 0.7, ramp(-3, 3)),
    ]


@preset("General--low-pass-to-high-pass-morph.json", "Low-Pass to High-Pass Morph", 7)
def _():
    """Three cut bands form a low-pass, three a high-pass. The low-pass opens from 500 Hz
    until it leaves the audible range in the middle state (fully open), then the high-pass
    closes in from below up to 1.5 kHz: dark and muffled, to open, to thin."""
    def state(s, t):
        lp = 500.0 * 40.0 ** min(1.0, t / 0.5)
        hp = 10.0 * 150.0 ** max(0.0, (t - 0.5) / 0.5)
        return lowpass(lp, 3) + highpass(hp, 3)
    return per_state(7, state)


@preset("General--mud-to-clarity.json", "Mud to Clarity", 4)
def _():
    """From muddy to clear: the first state piles up 200-450 Hz and dulls the top, the last
    cuts the mud and adds presence and air. Clean; the later states are the useful clean-up."""
    return [
        B(100, 0.9, ramp(2, -1)),
        B(ramp(220, 250), 1.2, ramp(4, -4)),
        B(450, 1.2, ramp(3, -3)),
        B(3500, 1.0, ramp(-2, 3)),
        B(10000, 0.7, ramp(-2, 3)),
    ]


@preset("General--resonant-peak.json", "Resonant Peak", 6)
def _():
    """One resonance that grows from a broad +4 dB bump at 600 Hz to a whistling, tanh-driven
    +15 dB peak at 1.8 kHz, with small dips an octave either side to make it stand out."""
    return [
        B(ramp(600, 1800), ramp(1.5, 10), ramp(4, 15), ramp(0, 1.5), "tanh"),
        B(ramp(300, 900), 0.8, ramp(-1, -4)),
        B(ramp(1200, 3600), 0.8, ramp(-1, -4)),
    ]


@preset("General--resonate-16-band.json", "Resonate 16-Band", 5)
def _():
    """Sixteen resonators on the notes of an A major triad from A2 (110 Hz) to A7 (3.5 kHz).
    They start as a faint tint and become sharper and louder until the input rings like a
    sympathetic string bank, with a little tanh drive on the lowest triad at the end."""
    notes = [45 + 12 * (i // 3) + (0, 4, 7)[i % 3] for i in range(16)]
    return [
        B(midi_hz(n), ramp(4, 10), ramp(3, 9) if n < 80 else ramp(2, 6),
          ramp(0, 0.8) if n < 57 else 0.0, "tanh")
        for n in notes
    ]


@preset("General--spectrum-focus.json", "Spectrum Focus", 5)
def _():
    """Narrows the spectrum onto the midrange: lows and highs are cut more and more while
    800 Hz - 2 kHz come forward, from a full-range sound to a focused, mid-only one. Clean."""
    return [
        B(50, 0.7, ramp(0, -10)),
        B(150, 0.8, ramp(0, -6)),
        B(ramp(800, 1000), 0.9, ramp(1, 5)),
        B(2000, 1.0, ramp(1, 4)),
        B(7000, 0.8, ramp(0, -6)),
        B(14000, 0.7, ramp(0, -10)),
    ]


@preset("General--top-loop-shaper.json", "Top Loop Shaper", 16)
def _():
    """Shapes percussion and hi-hat top loops over sixteen steps: the low cut rises from 80 Hz
    to 2.5 kHz, a presence lift moves from 3 kHz to 11 kHz and grows, and the air rises. The last
    four states add soft-clip sizzle."""
    def shape(s, t):
        hp = 80.0 * (2500.0 / 80.0) ** t
        presence = 3000.0 * (11000.0 / 3000.0) ** t
        lift = 1.0 + 4.0 * t
        points = {hp / 4: -18, hp / 2: -10, hp: -2, hp * 1.5: 0, presence: lift,
                  16000: 1.0 + 4.0 * t}
        if presence / 2 > hp * 1.5:
            points[presence / 2] = 0
        return G(points, drive=(4000, 20000, max(0.0, (s - 11) * 0.4)), sat="softclip")
    return graphic(GRAPHIC16, 1.8, per_state(16, shape))


@preset("General--vintage-rolloff.json", "Vintage Rolloff", 4)
def _():
    """The band-limits of vintage gear: the low roll-off climbs from 25 to 45 Hz, the top
    closes from about 14 kHz down to 6 kHz, and a tube-warmed bump near 170 Hz fills out the
    low mids."""
    return [
        B(ramp(25, 45), 0.5, ramp(-4, -14)),
        B(ramp(150, 200), 1.0, ramp(1, 3), ramp(0.3, 1.2), "tube"),
        B(ramp(9000, 5000), 0.8, ramp(-2, -8)),
        B(ramp(14000, 9000), 0.7, ramp(-4, -14)),
        B(ramp(19000, 15000), 0.6, ramp(-6, -18)),
    ]


# --- Genre -----------------------------------------------------------------------------------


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


# --- Guitars ---------------------------------------------------------------------------------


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


# --- Instruments -----------------------------------------------------------------------------


@preset("Instruments--brass-bite.json", "Brass Bite", 5)
def _():
    """Brass that cuts: less low-mid thickness, more 1.5 kHz blare and a tanh-edged 3 kHz bite,
    with a little air."""
    return [
        B(250, 1.0, ramp(0, -3)),
        B(1500, 1.2, ramp(1, 3)),
        B(3000, 1.5, ramp(1, 5), ramp(0, 1.2), "tanh"),
        B(9000, 0.8, ramp(0, 2)),
    ]


@preset("Instruments--electric-keys.json", "Electric Keys", 5)
def _():
    """Electric piano character: warm low mids, a tube-driven bark at 1.2 kHz that grows with
    the states, tine sparkle at 4.5 kHz and a softened top."""
    return [
        B(200, 1.0, ramp(1, 3)),
        B(1200, 1.2, ramp(1, 4), ramp(0.2, 1.8), "tube"),
        B(4500, 1.5, ramp(1, 4)),
        B(12000, 0.7, ramp(-1, -5)),
    ]


@preset("Instruments--filter-sweep.json", "Filter Sweep Keys", 7)
def _():
    """A softer resonant low-pass sweep for instruments: the cut-off opens from 300 Hz to
    12 kHz with a +6 dB resonance and three roll-off bands. Clean."""
    def state(s, t):
        fc = 300.0 * (12000.0 / 300.0) ** t
        return [P(fc, 3.0, 6.0)] + lowpass(fc, 3)
    return per_state(7, state)


@preset("Instruments--organ-growl.json", "Organ Growl", 5)
def _():
    """A rock organ through a cranked rotary amp: tube-warmed low mids, a hard-clipped growl at
    700 Hz and a tanh-driven 2 kHz edge, with the top rolled off like the speaker cabinet."""
    return [
        B(80, 1.0, ramp(0, 2)),
        B(250, 1.2, ramp(1, 3), ramp(0.5, 2.0), "tube"),
        B(700, 1.5, ramp(1, 5), ramp(0.5, 2.5), "hardclip"),
        B(2000, 1.5, ramp(0, 3), ramp(0, 1.5), "tanh"),
        B(6000, 0.8, ramp(-2, -7)),
    ]


@preset("Instruments--pad-warmth.json", "Pad Warmth", 5)
def _():
    """Warms synth and string pads: fuller lows, tube-warmed 300 Hz, and less 3.5 kHz edge and
    fizz on top."""
    return [
        B(120, 0.8, ramp(1, 3)),
        B(300, 1.0, ramp(1, 3), ramp(0.2, 1.0), "tube"),
        B(3500, 1.0, ramp(-1, -4)),
        B(10000, 0.7, ramp(0, -4)),
    ]


@preset("Instruments--piano-presence.json", "Piano Presence", 5)
def _():
    """A piano that speaks clearly: a little low weight, less mud at 250 Hz, more 3 kHz
    presence and air. Clean."""
    return [
        B(70, 0.8, ramp(0, 1.5)),
        B(250, 1.0, ramp(-1, -4)),
        B(1000, 1.0, ramp(0, -1)),
        B(3000, 1.2, ramp(1, 4)),
        B(10000, 0.7, ramp(1, 3)),
    ]


@preset("Instruments--pluck-attack.json", "Pluck Attack", 5)
def _():
    """Sharpens plucked instruments (guitar, harp, pizzicato): body at 150 Hz, boxiness out,
    and a growing pluck transient at 3.5 kHz with air. Clean."""
    return [
        B(150, 1.0, ramp(1, 2)),
        B(350, 1.0, ramp(-1, -4)),
        B(3500, 1.2, ramp(1, 5)),
        B(9000, 0.8, ramp(0, 3)),
    ]


@preset("Instruments--resonant-sweep.json", "Resonant Sweep", 9)
def _():
    """A narrow, tanh-driven resonance with an octave partner sweeps from 150 Hz to 8 kHz, for
    whistling filter-sweep effects on any instrument."""
    def state(s, t):
        f = 150.0 * (8000.0 / 150.0) ** t
        partner = faded(2.0 * f, 5.0)
        return [P(f, 8.0, 12.0, 0.5 + t, "tanh"), P(partner[0], 6.0, partner[1])]
    return per_state(9, state)


@preset("Instruments--string-shimmer.json", "String Shimmer", 5)
def _():
    """Silky strings: a little 250 Hz warmth, a softer 3 kHz, and shimmer and air at 9 and
    14 kHz that grow from state to state. Clean."""
    return [
        B(250, 1.0, ramp(0, 1.5)),
        B(3000, 1.2, ramp(0, -2)),
        B(9000, 1.0, ramp(1, 3)),
        B(14000, 0.7, ramp(1, 5)),
    ]


@preset("Instruments--vowel-morph.json", "Vowel Morph", 6)
def _():
    """Three formant peaks make any instrument 'speak': the states walk through the vowels
    u, o, a, ae, e and i (first three formants of an adult voice), from dark to bright."""
    vowels = [(300, 870, 2240), (570, 840, 2410), (730, 1090, 2440), (660, 1720, 2410),
              (530, 1840, 2480), (270, 2290, 3010)]
    return [[P(f1, 6.0, 10), P(f2, 7.0, 8), P(f3, 8.0, 6)] for f1, f2, f3 in vowels]


# --- Mix and Master --------------------------------------------------------------------------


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


# --- Piano -----------------------------------------------------------------------------------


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


# --- Strings ---------------------------------------------------------------------------------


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


# --- Synths ----------------------------------------------------------------------------------


@preset("Synths--lead-presence.json", "Lead Presence", 5)
def _():
    """Puts a synth lead in front: low end trimmed, a tanh-driven 1 kHz core, and presence at
    2.5 and 5 kHz with air."""
    return [
        B(150, 0.8, ramp(-1, -3)),
        B(1000, 1.2, ramp(1, 3), ramp(0.2, 1.0), "tanh"),
        B(2500, 1.5, ramp(1, 4)),
        B(5000, 1.2, ramp(0, 2)),
        B(12000, 0.7, ramp(0, 2)),
    ]


@preset("Synths--pad-evolution.json", "Pad Evolution", 6)
def _():
    """A pad that evolves from dark to bright over six states: warm low mids fade, a resonant
    sheen climbs from 1 to 3 kHz and the upper bands open from deep cuts to a shining lift.
    Clean."""
    return [
        B(100, 0.8, ramp(2, 0)),
        B(ramp(400, 250), 1.5, ramp(3, -1)),
        B(ramp(1000, 3000), 2.5, ramp(1, 5)),
        B(ramp(3000, 8000), 1.5, ramp(-6, 3)),
        B(13000, 0.7, ramp(-9, 4)),
    ]


@preset("Synths--pluck-attack.json", "Pluck Attack Synth", 5)
def _():
    """Sharper synth plucks: a little weight, less boxiness and a growing 2.8 kHz snap with
    brightness above. Clean."""
    return [
        B(120, 1.0, ramp(0, 2)),
        B(500, 1.0, ramp(-1, -3)),
        B(2800, 1.5, ramp(1, 5)),
        B(7000, 1.0, ramp(1, 3)),
    ]


@preset("Synths--resonant-filter-sweep.json", "Resonant Filter Sweep", 10)
def _():
    """A squelchy synth filter: a tanh-driven, +12 dB resonance with two roll-off bands above
    it sweeps from 120 Hz to 10 kHz over ten states."""
    def state(s, t):
        fc = 120.0 * (10000.0 / 120.0) ** t
        first = faded(2.0 * fc, -12.0)
        second = faded(4.0 * fc, -20.0)
        return [P(fc, 6.0, 12.0, 0.5 + t, "tanh"), P(first[0], 0.8, first[1]),
                P(second[0], 0.6, second[1])]
    return per_state(10, state)


@preset("Synths--sub-bass-focus.json", "Sub Bass Focus", 5)
def _():
    """Focuses a synth bass on its sub: a tube-warmed 45 Hz lift while 200 Hz, 800 Hz and the
    top are cut back more and more."""
    return [
        B(45, 1.2, ramp(2, 5), ramp(0, 0.8), "tube"),
        B(200, 1.0, ramp(-1, -4)),
        B(800, 0.9, ramp(0, -3)),
        B(5000, 0.7, ramp(-2, -8)),
    ]


@preset("Synths--supersaw-sculptor.json", "Supersaw Sculptor", 5)
def _():
    """Sculpts wide supersaw stacks: tighter lows, less mud and 1 kHz honk, more presence, and a
    soft-clipped 7 kHz sheen with air."""
    return [
        B(80, 0.8, ramp(0, -2)),
        B(300, 1.0, ramp(-1, -4)),
        B(1000, 1.0, ramp(0, -1.5)),
        B(3000, 1.2, ramp(1, 3)),
        B(7000, 1.0, ramp(1, 4), ramp(0, 0.8), "softclip"),
        B(13000, 0.7, ramp(1, 4)),
    ]


# --- Vocals ----------------------------------------------------------------------------------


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


# --- Woodwinds -------------------------------------------------------------------------------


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


if __name__ == "__main__":
    main()
