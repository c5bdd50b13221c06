#!/usr/bin/env python3
"""The layout search's walk towards even areas (content/generator/layouts.py): a hub zone of twice
the area of its six ring neighbours, started with the ring pressed around it so that the zone stage
leaves the hub a fifth of its area, must come out with at least two thirds of it for every zone and
with every connection still finding a border.

    python3 content/tests/layout_balance_check.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True

from generator import layouts  # noqa: E402

FRAME = 72


def main():
    ring = ((9, 0), (4, 8), (-4, 8), (-9, 0), (-4, -8), (4, -8))
    centres = [(36, 36)] + [(36 + dx, 36 + dy) for dx, dy in ring]
    relative = [40] + [10] * len(ring)
    connections = [[0, i, [7]] for i in range(1, 7)] + [[i, i % 6 + 1, [7]] for i in range(1, 7)]
    case = (36, layouts.FLIPS[0])
    before = layouts.evaluate(case, centres, relative, connections, FRAME)
    if before.ratios[0] > 300:
        return "the fixture no longer squeezes the hub: %d of 1000 of its area" % before.ratios[0]
    after = layouts.evaluate(case, layouts.balanced(centres, case, relative, connections, FRAME, 40), relative,
                             connections, FRAME)
    if after.failures:
        return "connections without a border after the walk: %s" % after.failures
    if min(after.ratios) < 667:
        return "zones below two thirds of their area after the walk (of 1000): %s" % after.ratios
    print("hub %d -> %d of 1000 of its area; every zone at least %d" % (before.ratios[0], after.ratios[0],
                                                                        min(after.ratios)))
    return None


if __name__ == "__main__":
    failure = main()
    if failure:
        sys.exit("layout_balance_check: " + failure)
