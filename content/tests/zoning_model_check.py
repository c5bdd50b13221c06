#!/usr/bin/env python3
"""The zoning model the template layouts are searched with (content/generator/zoning.py) against the
built map generator: for a few shipped templates, sizes and seeds the generator stops after its zone
stage, and every zone's area deficit in its log must be the model's for the same start tiles; a
layout with two connected zones in opposite corners must fail the border stage on the connection
the model names first.

    python3 content/tests/zoning_model_check.py path/to/MapGenerateTool
"""

import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True

from generator import zoning  # noqa: E402

TEMPLATES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "src", "Programs", "templates")
FLIPS = ((False, False), (False, True), (True, False), (True, True))


def run(tool, folder, doc, side, seed, stop):
    template = os.path.join(folder, "template.json")
    settings = os.path.join(folder, "settings.json")
    with open(template, "w", encoding="utf-8") as f:
        json.dump(doc, f)
    with open(settings, "w", encoding="utf-8") as f:
        json.dump({"players": {"sod.player.red": {"enabled": True}, "sod.player.blue": {"enabled": True}},
                   "mapSize": side}, f)
    env = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "home", "data"))
    env.pop("LOCALAPPDATA", None)
    done = subprocess.run([tool, "--input-zrTpl", template, "--rng-settings-file", settings, "--seed", str(seed),
                           "--stage-stop-after", stop, "--output-zrMap", os.path.join(folder, "map.json"),
                           "--tasks", "ZRTplToZRMap"], env=env, capture_output=True, text=True, timeout=300)
    return done.stderr


def model_input(doc):
    zones = sorted(k for k, z in doc["template"]["zones"].items() if "isNormal" in z)
    centres = [(doc["template"]["zones"][k]["centerAvg"]["x"], doc["template"]["zones"][k]["centerAvg"]["y"]) for k in zones]
    relative = [doc["template"]["zones"][k].get("relativeSizeAvg", 100) for k in zones]
    return zones, centres, relative


def check_areas(tool, folder, key, side, seed):
    with open(os.path.join(TEMPLATES, key + ".json"), encoding="utf-8") as f:
        doc = json.load(f)
    log = run(tool, folder, doc, side, seed, "ZoneTilesInitial")
    starts = {m.group(1): (int(m.group(2)), int(m.group(3)))
              for m in re.finditer(r"zone \[([^\]]+)\] area=\d+, radius=[\d.]+, startTile=\((\d+), (\d+), 0\)", log)}
    deficits = {m.group(1): int(m.group(2)) for m in re.finditer(r"zone \[([^\]]+)\] areaDeficit=(-?\d+)", log)}
    zones, centres, relative = model_input(doc)
    frame = doc["tileMap"]["width"]
    for flip in FLIPS:
        tiles = zoning.start_tiles(centres, frame, side, flip)
        if all(starts.get(z) == tiles[i] for i, z in enumerate(zones)):
            _, targets, parts = zoning.zone_areas(side, tiles, relative)
            model = {z: targets[i] - len(parts[i]) for i, z in enumerate(zones)}
            if model != deficits:
                return "%s at %d, seed %d: the generator's deficits %s, the model's %s" % (key, side, seed, deficits, model)
            return None
    return "%s at %d, seed %d: no flip of the template gives the generator's start tiles %s" % (key, side, seed, starts)


def check_border(tool, folder):
    with open(os.path.join(TEMPLATES, "2sm4d_3.json"), encoding="utf-8") as f:
        doc = json.load(f)
    connection = doc["template"]["connections"][sorted(doc["template"]["connections"])[0]]
    doc["template"]["allowFlip"] = False
    doc["template"]["zones"][connection["from"]]["centerAvg"] = {"x": 2, "y": 2}
    doc["template"]["zones"][connection["to"]]["centerAvg"] = {"x": 69, "y": 69}
    zones, centres, relative = model_input(doc)
    number = {z: i for i, z in enumerate(zones)}
    connections = [(number[c["from"]], number[c["to"]], [p.get("radius", 7) for _, p in sorted(c["paths"].items())])
                   for _, c in sorted(doc["template"]["connections"].items())]
    failures = zoning.check(72, zoning.start_tiles(centres, 72, 72), relative, connections)[4]
    if not failures:
        return "the model finds a border for every connection of a layout with a pair in opposite corners"
    a, b, _ = failures[0]
    expected = "No border between '%s' and '%s'" % (zones[a], zones[b])
    log = run(tool, folder, doc, 72, 1, "BorderRoads")
    if expected not in log:
        return "the model expects \"%s\"; the generator said: %s" % (expected, log.strip().splitlines()[-1:])
    return None


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="zoning-check-") as folder:
        for key, side, seed in (("2sm4d_3", 108, 1), ("jebus_cross", 144, 3), ("ring", 72, 2), ("8sm0f", 72, 4)):
            failures.append(check_areas(tool, folder, key, side, seed))
        failures.append(check_border(tool, folder))
    failures = [f for f in failures if f]
    for failure in failures:
        print("zoning_model_check: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
