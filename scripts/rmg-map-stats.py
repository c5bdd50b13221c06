#!/usr/bin/env python3
"""Counts the objects of random maps per 1000 land tiles by kind (h3m object classes), so that a
generated map can be set beside a legacy one.

    python3 scripts/rmg-map-stats.py [--build build] [--compare MAP ...] [--log LOG ...] [--json] MAP [MAP ...]

A map is an h3m (gzip or not) or a native map (.json), which MapConvertTool of the build turns into
an h3m first. Land tiles are the tiles of all levels that are neither water nor rock; objects
standing on water are left out. With several maps the figures are their mean. --compare names the
maps to set beside them (the reference): the table then has the reference's figure, ours, and the
ratio, and the median of the ratios over the kinds the reference holds. --json prints the figures
as JSON instead of a table. --log names the generator's logs of the maps (MapGenerateTool's
standard error): the objects its zones generated (the "Total generated:" lines) and those left out
for want of room (the "Left out the object=" lines) are printed after the table. Exit status 1 when
a map or a log cannot be read.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Kind -> its h3m object classes.
KINDS = (
    ("guards", (54, 71, 72, 73, 74, 75, 162, 163, 164)),
    ("resource piles", (76, 79)),
    ("treasure chests and campfires", (101, 12)),
    ("lean-tos, wagons, corpses", (39, 105, 22)),
    ("artifacts", (5, 65, 66, 67, 68, 69)),
    ("pandora boxes", (6,)),
    ("spell scrolls", (93,)),
    ("spell shrines", (88, 89, 90)),
    ("witch huts", (113,)),
    ("creature banks", (16, 24, 25, 84, 85)),
    ("dwellings", (17, 20, 216, 217, 218)),
    ("mines", (53, 220)),
    ("other land visitables", (4, 7, 13, 14, 15, 23, 28, 30, 31, 32, 35, 37, 38, 41, 47, 48, 49, 51, 55, 56, 57, 58,
                               60, 61, 64, 78, 80, 81, 94, 95, 96, 97, 99, 100, 102, 104, 106, 107, 108, 109, 110,
                               112)),
)

WATER, ROCK = 8, 9


def h3m_json(bin_dir, path, work):
    """The h3m document of a map as JSON, through MapConvertTool."""
    with open(path, "rb") as f:
        head = f.read(2)
    name = os.path.join(work, "%d.h3m" % len(os.listdir(work)))
    if path.endswith(".json") and head[:1] == b"{":
        steps = [["--input-zrMap", path, "--output-h3m", name, "--tasks", "LoadZR,ZRMapToH3M,SaveH3M"]]
    else:
        shutil.copyfile(path, name)
        steps = []
    steps.append(["--input-h3m", name, "--output-h3m", name, "--tasks", "ConvertH3MToJson"])
    tool = os.path.join(bin_dir, "MapConvertTool")
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_DATA_HOME=os.path.join(work, "home", "data"))
    for args in steps:
        done = subprocess.run([tool] + args, env=env, capture_output=True, text=True)
        if done.returncode != 0:
            lines = done.stderr.strip().splitlines()
            raise RuntimeError("%s: %s" % (path, lines[-1] if lines else "MapConvertTool exit %d" % done.returncode))
    with open(name + ".json", "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return json.loads(data)


def counts(doc):
    """Land tiles and objects per h3m class of an h3m document."""
    side = doc["tiles"]["size"]
    tiles = doc["tiles"]["tiles"]
    kinds = [tile.get("terType", 0) for tile in tiles]
    land = sum(1 for t in kinds if t not in (WATER, ROCK))
    defs = [d.get("id", 0) for d in doc["objectDefs"]]
    per_class = {}
    for obj in doc["objects"]:
        number = obj.get("defnum", 0)
        if not 0 <= number < len(defs):
            continue
        pos = obj.get("pos", {})
        x, y, z = pos.get("x", 0), pos.get("y", 0), pos.get("z", 0)
        index = (z * side + y) * side + x
        if 0 <= x < side and 0 <= y < side and 0 <= index < len(kinds) and kinds[index] == WATER:
            continue
        per_class[defs[number]] = per_class.get(defs[number], 0) + 1
    return land, per_class


def generation_counts(log):
    """The objects the zones of one generation generated and those they left out, from its log."""
    generated = sum(int(n) for n in re.findall(r"Total generated:(\d+), remainScore", log))
    return generated, log.count("Left out the object=")


def generation_text(generated, left_out):
    share = 100.0 * left_out / generated if generated else 0.0
    return "generated %d objects, left out %d for want of room (%.1f %%)" % (generated, left_out, share)


def figures(land, per_class):
    """Objects per 1000 land tiles by kind."""
    return {name: 1000.0 * sum(per_class.get(c, 0) for c in classes) / max(land, 1) for name, classes in KINDS}


def mean_figures(bin_dir, paths, work):
    rows = [figures(*counts(h3m_json(bin_dir, path, work))) for path in paths]
    return {name: sum(row[name] for row in rows) / len(rows) for name, _ in KINDS}


def ratio(ours, reference):
    return ours / reference if reference > 0 else None


def table(ours, reference=None):
    lines = []
    if reference is None:
        lines += ["| kind (h3m class ids) | per 1000 land tiles |", "|---|---|"]
        lines += ["| %s (%s) | %.1f |" % (name, classes_text(classes), ours[name]) for name, classes in KINDS]
        return "\n".join(lines)
    lines += ["| kind (h3m class ids) | reference | ours | ratio |", "|---|---|---|---|"]
    ratios = []
    for name, classes in KINDS:
        r = ratio(ours[name], reference[name])
        if r is not None:
            ratios.append(r)
        lines.append("| %s (%s) | %.1f | %.1f | %s |" % (name, classes_text(classes), reference[name], ours[name],
                                                        "%.2f" % r if r is not None else "-"))
    if ratios:
        lines.append("\nmedian ratio over the %d kinds the reference holds: %.2f" % (len(ratios),
                                                                                     statistics.median(ratios)))
    return "\n".join(lines)


def classes_text(classes):
    return ", ".join(str(c) for c in classes) if len(classes) <= 9 else "%d classes" % len(classes)


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--compare", nargs="+", metavar="MAP", help="the reference maps")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    parser.add_argument("--log", nargs="+", metavar="LOG", help="the generator's logs of the maps")
    parser.add_argument("maps", nargs="+", metavar="MAP")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    work = tempfile.mkdtemp(prefix="rmg-stats-")
    try:
        ours = mean_figures(bin_dir, args.maps, work)
        reference = mean_figures(bin_dir, args.compare, work) if args.compare else None
        counts = [0, 0]
        for path in args.log or []:
            with open(path, encoding="utf-8", errors="replace") as f:
                generated, left_out = generation_counts(f.read())
            counts = [counts[0] + generated, counts[1] + left_out]
    except (OSError, RuntimeError, ValueError, KeyError) as error:
        print("rmg-map-stats: %s" % error, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.json:
        doc = {"ours": ours, "reference": reference} if reference else dict(ours)
        if args.log:
            doc = dict(doc, generated=counts[0], leftOut=counts[1])
        print(json.dumps(doc, indent=1, sort_keys=True))
    else:
        print(table(ours, reference))
        if args.log:
            print("\n" + generation_text(*counts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
