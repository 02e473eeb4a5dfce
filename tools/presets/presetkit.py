"""The building blocks of the factory presets: points, bands with values per state, the EQ's
response, graphic bands fitted to a curve, and the registry that @preset fills."""

import cmath
import collections
import math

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
