#!/usr/bin/env python3
"""Runs scripts/rmg-map-stats.py on a small map built from tests/data/maps/dydzio__HotA_Untitled.h3m:
its two top rows made water (the five artifacts and the bank on them are water objects) and its
last row rock, so that 1188 of its 1296 tiles are land. The figures of the h3m, of the same map
converted to the native form, and the comparison with itself are checked, the counts read from a
generator's log, and a missing map must fail.

    python3 scripts/tests/rmg_map_stats_check.py BUILD_DIR
"""

import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "rmg-map-stats.py")
SOURCE = os.path.join(ROOT, "tests", "data", "maps", "dydzio__HotA_Untitled.h3m")
WATER, ROCK, GRASS = 8, 9, 2


def tool(build, work, *args):
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"))
    done = subprocess.run([os.path.join(build, "bin", "MapConvertTool")] + list(args), env=env, capture_output=True,
                          text=True)
    if done.returncode != 0:
        sys.exit("MapConvertTool %s failed:\n%s" % (" ".join(args), done.stderr))


def stats(build, *args):
    return subprocess.run([sys.executable, SCRIPT, "--build", build] + list(args), capture_output=True, text=True)


def main():
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix="rmg-stats-check-")
    failures = []
    try:
        h3m = os.path.join(work, "fixture.h3m")
        shutil.copyfile(SOURCE, h3m)
        tool(build, work, "--input-h3m", h3m, "--output-h3m", h3m, "--tasks", "ConvertH3MToJson")
        with open(h3m + ".json", "rb") as f:
            data = f.read()
        doc = json.loads(gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data)
        side = doc["tiles"]["size"]
        for index, tile in enumerate(doc["tiles"]["tiles"]):
            y = index // side % side
            tile["terType"] = WATER if y < 2 else ROCK if y == side - 1 else GRASS
        with open(h3m + ".json", "w", encoding="utf-8") as f:
            json.dump(doc, f)
        # The edited map goes beside the fixture: no output names the input it comes from.
        edited = os.path.join(work, "edited.h3m")
        tool(build, work, "--input-h3m", h3m, "--output-h3m", edited, "--tasks", "ConvertJsonToH3M")
        h3m = edited
        native = os.path.join(work, "fixture.json")
        tool(build, work, "--input-h3m", h3m, "--output-zrMap", native, "--tasks", "H3MToZRMap")

        # 16 artifacts, 5 of them on water; 4 dwellings; the bank stands on water; the town, hero,
        # prison, teleports and decorations are of no kind.
        expected = {"artifacts": 11 * 1000 / 1188, "dwellings": 4 * 1000 / 1188}
        for path in (h3m, native):
            done = stats(build, "--json", path)
            if done.returncode != 0:
                failures.append("%s: exit %d: %s" % (path, done.returncode, done.stderr))
                continue
            figures = json.loads(done.stdout)
            for kind, value in figures.items():
                if abs(value - expected.get(kind, 0.0)) > 1e-9:
                    failures.append("%s: %s is %r, expected %r" % (os.path.basename(path), kind, value,
                                                                    expected.get(kind, 0.0)))

        done = stats(build, h3m, "--compare", native)
        if done.returncode != 0 or "| artifacts (5, 65, 66, 67, 68, 69) | 9.3 | 9.3 | 1.00 |" not in done.stdout \
                or "median ratio over the 2 kinds the reference holds: 1.00" not in done.stdout:
            failures.append("comparison table:\n" + done.stdout + done.stderr)

        # Two zones' draws (the one that a zone measured only and drew again keeps no such line) and
        # two objects left out.
        log = os.path.join(work, "generation.log")
        with open(log, "w", encoding="utf-8") as f:
            f.write("      Total generated:30, remainScore={} (sum=0)\n"
                    "         Left out the object= id=gold, heat=2->2, size=23: no tile of a segment takes it\n"
                    "         Total generated: 29, placed: 29\n"
                    "      Total generated:10, remainScore={} (sum=0)\n"
                    "         Left out the object= id=sod.resource.ore, heat=1->1, size=1: no free cell is left for it\n")
        done = stats(build, h3m, "--log", log)
        if done.returncode != 0 or "generated 40 objects, left out 2 for want of room (5.0 %)" not in done.stdout:
            failures.append("generation counts:\n" + done.stdout + done.stderr)
        done = stats(build, "--json", h3m, "--log", log)
        if done.returncode != 0 or json.loads(done.stdout).get("leftOut") != 2:
            failures.append("generation counts as JSON:\n" + done.stdout + done.stderr)

        missing = stats(build, os.path.join(work, "none.h3m"))
        if missing.returncode != 1 or "none.h3m" not in missing.stderr:
            failures.append("a missing map: exit %d, %r" % (missing.returncode, missing.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
