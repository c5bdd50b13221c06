#!/usr/bin/env python3
"""Checks of the content generator itself: its modules import each other one way only (lazy imports
inside functions count too), and the legacy treasure rules of generator.treasure: a group holds one
structure at most, the bands form groups in proportion to their densities, a limit per zone holds
over the zone, and a group worth the least guarded value or more is guarded; a box of spells scores
as the generator scores the allowed spells its filter selects, and boxes that score several
attributes are counted by one they share; the compact mode of a band draws the objects worth at
least 3/4 of its best value per tile, and a kind of one-tile objects that the compact mode of its
richest band draws has compact targets.

    python3 content/tests/generator_check.py
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(os.path.dirname(HERE), "generator")
sys.path.insert(0, os.path.dirname(HERE))

from generator import templates, treasure  # noqa: E402


def import_cycles():
    """The cycles of the generator's imports, as lists of module names."""
    names = sorted(name[: -len(".py")] for name in os.listdir(GENERATOR) if name.endswith(".py"))
    edges = {}
    for name in names:
        with open(os.path.join(GENERATOR, name + ".py"), encoding="utf-8") as f:
            text = f.read()
        targets = set(re.findall(r"^\s*from \.(\w+) import", text, re.M))
        for group in re.findall(r"^\s*from \. import ([\w, ]+)", text, re.M):
            targets.update(part.strip() for part in group.split(","))
        edges[name] = sorted(t for t in targets if t in names)
    cycles, state = [], {}

    def visit(name, path):
        state[name] = "open"
        for target in edges[name]:
            if state.get(target) == "open":
                cycles.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path + [target])
        state[name] = "done"

    for name in names:
        if name not in state:
            visit(name, [name])
    return cycles


def pool():
    """A shrine (a structure) and two pickups, valued so that a group of 900 to 999 draws a first
    object and then pickups."""
    return [treasure.Candidate("shrine", 600, 100, False, "shrine", [("SpellCommon", 1.0, 10, 10, 10)]),
            treasure.Candidate("well", 500, 100, False, "band", [("Support", 1.0, 500, 500, 500)], zone_limit=1),
            treasure.Candidate("pile", 300, 100, True, "band", [("Resource", 1.0, 300, 300, 300)]),
            treasure.Candidate("scroll", 200, 100, True, "scroll", [("SpellCommon", 1.0, 5, 5, 5)])]


def main():
    failures = ["import cycle: " + " -> ".join(cycle) for cycle in import_cycles()]

    candidates = pool()
    structures = [i for i, c in enumerate(candidates) if not c.pickup]
    # One band, many groups: never two structures in a group, and the well's limit of one per zone.
    draws = treasure.zone_draws(candidates, [(900, 1000, 1)], threshold=10 ** 9, groups=20, runs=50)[0]
    per_group = sum(draws.open[i] for i in structures) / draws.groups
    if per_group > 1:
        failures.append("a group held %.2f structures on average" % per_group)
    if draws.open[1] > 1:
        failures.append("the well, one a zone, was drawn %.2f times a zone" % draws.open[1])
    if draws.guarded_groups:
        failures.append("groups under the threshold were guarded")

    # Two bands of densities 3 and 1 share 40 groups as 30 and 10; every group draws 500 or more (a
    # first object of 300 or more and a pickup after it), so all are guarded at 500.
    draws = treasure.zone_draws(candidates, [(900, 1000, 3), (900, 1000, 1)], threshold=500, groups=40, runs=20)
    if [round(d.groups) for d in draws] != [30, 10]:
        failures.append("the bands formed %s groups, not 30 and 10" % [d.groups for d in draws])
    if any(d.guarded_groups != d.groups for d in draws):
        failures.append("groups at the threshold were left unguarded")

    # Spells of a land map: the water spell and the one no hero can learn are not allowed; a spell
    # of every school is in each school's box; damage and summons score as offensive.
    spells = {"records": {"spells": {
        "arrow": {"level": 1, "school": "any", "value": 10, "type": "offensive"},
        "bless": {"level": 1, "school": "water", "value": 7, "type": "temp"},
        "boat": {"level": 1, "school": "water", "value": 90, "type": "adventure", "isWaterContent": True},
        "bolt": {"level": 5, "school": "air", "value": 75, "type": "offensive", "isTeachable": False},
        "haste": {"level": 1, "school": "air", "value": 5, "type": "temp"},
        "imp": {"level": 5, "school": "air", "value": 30, "type": "summon"}}}}["records"]
    for selection, expected in (({"levels": [1]}, {"SpellCommon": 10, "SpellOffensive": 15}),
                                ({"schools": ["air"]}, {"SpellCommon": 7, "SpellOffensive": 45}),
                                ({"schools": ["water"]}, {"SpellCommon": 10, "SpellOffensive": 15}),
                                ({"all": True}, {"SpellCommon": 10, "SpellOffensive": 45})):
        got = treasure.spell_box_score(spells, selection)
        if got != expected:
            failures.append("a box of %s scored %s, not %s" % (selection, got, expected))

    # Boxes of spells score two attributes: the first they share counts them, the other gives room;
    # a box that scored only a room attribute would have no count.
    box = lambda key, *attrs: treasure.Candidate(key, 5000, 2, True, "pandora", [(a, 1.0, 10, 10, 10) for a in attrs])
    spell_boxes = [box("a", "pandora:SpellCommon", "pandora:SpellOffensive"), box("b", "pandora:SpellCommon", "pandora:SpellOffensive")]
    if templates.room_attributes(spell_boxes + [box("gold", "pandora:Gold")]) != ("pandora:SpellCommon", {"pandora:SpellOffensive"}):
        failures.append("boxes of spells were not counted by their common spell")
    if templates.room_attributes([box("gold", "pandora:Gold")]) != (None, set()):
        failures.append("boxes of one attribute were given room")
    for boxes in (spell_boxes + [box("c", "pandora:SpellOffensive")], [box("a", "pandora:Gold", "pandora:Army"), box("b", "pandora:ArmyAux", "pandora:Experience")]):
        try:
            templates.room_attributes(boxes)
            failures.append("boxes %s were counted" % [b.key for b in boxes])
        except RuntimeError:
            pass

    # The compact mode: a bank of four tiles is worth less per tile than the box of 20000, which
    # leaves out the box of 5000 in the rich band; in the poor band the scroll and that box are the
    # best. The boxes' targets are compact in both zones, the scrolls' only where the compact mode
    # draws scrolls, and boxes that occupy two tiles are not.
    boxes = [treasure.Candidate("box", 20000, 20, True, "pandora", [("pandora:Gold", 1.0, 20000, 20000, 20000)]),
             treasure.Candidate("scroll", 5000, 30, True, "scroll", [("SpellCommon", 1.0, 50, 10, 100)], level=5),
             treasure.Candidate("bank", 24000, 100, False, "band", [("Gold", 1.0, 24000, 24000, 24000)], tiles=4),
             treasure.Candidate("small_box", 5000, 20, True, "pandora", [("pandora:Gold", 1.0, 5000, 5000, 5000)])]
    wide = boxes[:3] + [treasure.Candidate("small_box", 5000, 20, True, "pandora", [("pandora:Gold", 1.0, 5000, 5000, 5000)],
                                          tiles=2)]
    for band, candidates, compact, marked in (
            ((15000, 25000), boxes, {"box"}, {"pandoras"}),
            ((3000, 6000), boxes, {"scroll", "small_box"}, {"pandoras", "scrolls"}),
            ((3000, 6000), wide, {"scroll"}, {"scrolls"})):
        got = {candidates[i].key for i in templates.compact_objects(candidates, *band)}
        if got != compact:
            failures.append("the compact mode of %s drew %s, not %s" % (band, sorted(got), sorted(compact)))
        zone = {"id": 1, "treasure": [{"min": band[0], "max": band[1], "density": 1}], "monsters": {"strength": "avg"}}
        targets, _ = templates.band_targets(zone, candidates, {5: (0, 0, ["spell"])}, [], 10)
        got = {name for name, target in targets.items() if target.get("compact")}
        if got != marked:
            failures.append("the targets of %s compact in %s were %s, not %s" % (sorted(c.key for c in candidates), band,
                                                                                  sorted(got), sorted(marked)))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
