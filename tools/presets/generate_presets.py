#!/usr/bin/env python3
"""Writes the factory presets into Resources/presets/ from the descriptions in library/, one
module per category, built from the blocks in presetkit.py.

Every preset is one function registered with @preset (file name, display name, number of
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
import collections
import json
import pathlib
import sys

import library  # noqa: F401  (registers the presets)
from presetkit import (EXPECTED_POINT_COUNTS, EXPECTED_STATE_COUNTS, HAND_WRITTEN, PRESETS, build,
                       document, state_response)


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


if __name__ == "__main__":
    main()
