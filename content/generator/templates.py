"""The random-map templates of the tables (rmg_templates/) in the native template form: zones with
their owner, size, towns, terrain, guards, mines and treasure bands as score targets, the
connections with their guards, and a layout of the zone centres that the native form needs and
the legacy one leaves to its generator."""

import ast
import bisect
import itertools
import json
import math
import os
import random
import re
import sys
import zlib

from . import layouts
from .basics import resource_id, terrain_id
from .common import record_id
from .facts import number, value_range
from .heroes import faction_id

# The frame the zone centres are given in; the generator rescales them to the chosen map size.
SIDE = 72

# Map sides of the legacy sizes; a template allows a side whose size code (side / 36)^2 lies in its range.
SIDES = (36, 72, 108, 144, 180, 216, 252)

FACTION_KEYS = ("castle", "rampart", "tower", "inferno", "necropolis", "dungeon", "stronghold", "fortress", "conflux")


def template_files(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".json"))


def load(folder):
    return [json.load(open(os.path.join(folder, name), encoding="utf-8")) for name in template_files(folder)]


class Notes:
    """What a template holds that the native form has no field for: (what, template key) pairs."""

    def __init__(self):
        self.entries = {}

    def add(self, text, key, count=1):
        per = self.entries.setdefault(text, {})
        per[key] = per.get(key, 0) + count

    def rows(self):
        return [(text, len(per), sum(per.values())) for text, per in sorted(self.entries.items())]


def allowed_sides(template):
    """The one-level sides the template allows; its layout is made for those from 72 on, or for the
    smallest one when it allows none of them."""
    sides = [side for side in SIDES if template["map_size_min"] <= (side // 36) ** 2 <= template["map_size_max"]]
    return [side for side in sides if side >= 72] or sides[:1]


def named_connections(template, notes):
    """The connections between zones of the template. A connection whose zone number is not a zone
    of the template is a table fault: it takes the zones of the second source that the table lists
    against it, where that source names zones of the template, and is left out otherwise."""
    ids = {zone["id"] for zone in template["zones"]}
    # The table lists its disagreements with the second source as texts; the one on connections
    # gives both lists of (zone, zone, guard).
    second = {}
    for value in template.values():
        for text in value if isinstance(value, list) else []:
            match = isinstance(text, str) and re.match(r"connections: template (\[.*\]) vs \w+ (\[.*\])$", text)
            if match:
                second.update(zip(ast.literal_eval(match.group(1)), ast.literal_eval(match.group(2))))
    named = []
    for c in template["connections"]:
        if c["zone_a"] in ids and c["zone_b"] in ids:
            named.append(c)
            continue
        other = second.get((c["zone_a"], c["zone_b"], c.get("guard_value", 0)))
        if other and other[0] in ids and other[1] in ids and other[2] == c.get("guard_value", 0):
            named.append(dict(c, zone_a=other[0], zone_b=other[1]))
            notes.add("connection naming no zone of the template (a table fault; the zones of the second source taken)",
                      template["key"])
        else:
            notes.add("connection naming no zone of the template (a table fault, left out)", template["key"])
    return named


def player_ids(facts):
    return {number(row["legacy_id"]) + 1: record_id("sod", "player", row["key"]) for row in facts.players
            if row["playable"] == "1"}


# --- zone centres ---------------------------------------------------------------------------

def layout(zones, links):
    """Zone centres in the frame and the connected pairs that do not touch: a spring layout
    (connected zones pulled together, all zones pushed apart by their size) started on a circle in
    breadth-first order; after each round the frame is split among the zones the way the
    generator's area split does it (nearest centre, costlier beyond half the zone's radius, the
    centre kept near its start), and the springs of the connected pairs that do not touch are
    tightened. The round that leaves the fewest such pairs is kept. Plain arithmetic in a fixed
    order, so the layout is the same on every machine."""
    ids = [z["id"] for z in zones]
    total = float(sum(max(z["base_size"], 1) for z in zones))
    share = {z["id"]: max(z["base_size"], 1) / total for z in zones}
    radius = {z: math.sqrt(share[z] / math.pi) for z in ids}
    pairs = sorted({(min(a, b), max(a, b)) for a, b in links if a != b})
    neighbours = {i: sorted({b for a, b in pairs if a == i} | {a for a, b in pairs if b == i}) for i in ids}
    best = None
    hub = max(ids, key=lambda z: (len(neighbours[z]), -ids.index(z)))
    orders = [walk(ids, neighbours, ids[0], depth_first=True), walk(ids, neighbours, ids[0]),
              walk(ids, neighbours, hub, depth_first=True)]
    # Large templates try one start only, to keep the generation short.
    for order in orders[: 1 if len(ids) > 30 else len(orders)]:
        pos = circle(order)
        weight = {pair: 1.0 for pair in pairs}
        for round_ in range(10):
            relax(pos, ids, pairs, radius, weight, 120 if round_ == 0 else 40)
            missing = [pair for pair in pairs if pair not in touching(pos, ids, pairs, share)]
            if best is None or len(missing) < len(best[0]):
                best = (missing, {z: tuple(pos[z]) for z in ids})
            if not missing:
                break
            for pair in missing:
                weight[pair] *= 2
        if not best[0]:
            break
    centres = {z: (int(round(x * (SIDE - 1))), int(round(y * (SIDE - 1)))) for z, (x, y) in best[1].items()}
    return centres, best[0]


def spring_starts(zones, links, count):
    """More spring layouts for the search to start from: each started on a circle in the order of a
    walk from another zone, or in an order shuffled by a generator seeded with the number."""
    ids = [z["id"] for z in zones]
    total = float(sum(max(z["base_size"], 1) for z in zones))
    radius = {z["id"]: math.sqrt(max(z["base_size"], 1) / total / math.pi) for z in zones}
    pairs = sorted({(min(a, b), max(a, b)) for a, b in links if a != b})
    neighbours = {i: sorted({b for a, b in pairs if a == i} | {a for a, b in pairs if b == i}) for i in ids}
    orders = [walk(ids, neighbours, start, depth_first=depth) for start in ids[:4] for depth in (True, False)]
    for number in range(count - len(orders)):
        order = list(ids)
        random.Random(number).shuffle(order)
        orders.append(order)
    result = []
    for order in orders[:count]:
        pos = circle(order)
        relax(pos, ids, pairs, radius, {pair: 1.0 for pair in pairs}, 120)
        result.append({z: (int(round(x * (SIDE - 1))), int(round(y * (SIDE - 1)))) for z, (x, y) in pos.items()})
    return result


def walk(ids, neighbours, start, depth_first=False):
    """Zones in the order a breadth-first (or depth-first) walk from start meets them, unconnected
    ones after; a depth-first walk lays a ring of zones around the circle in ring order."""
    order, seen = [], set()
    for first in [start] + ids:
        queue = [first]
        while queue:
            z = queue.pop() if depth_first else queue.pop(0)
            if z in seen:
                continue
            seen.add(z)
            order.append(z)
            following = [n for n in neighbours[z] if n not in seen]
            queue += reversed(following) if depth_first else following
    return order


def circle(order):
    return {z: [0.5 + 0.35 * math.cos(2 * math.pi * k / len(order)), 0.5 + 0.35 * math.sin(2 * math.pi * k / len(order))]
            for k, z in enumerate(order)}


def relax(pos, ids, pairs, radius, weight, steps):
    n = len(ids)
    index = {z: i for i, z in enumerate(ids)}
    xs = [pos[z][0] for z in ids]
    ys = [pos[z][1] for z in ids]
    rs = [radius[z] for z in ids]
    springs = [(index[a], index[b], (radius[a] + radius[b]) * 0.6, weight[(a, b)]) for a, b in pairs]
    limits = [min(r, 0.45) for r in rs]
    for step in range(steps):
        cool = 0.04 * (1 - step / steps) + 0.002
        fx = [0.0] * n
        fy = [0.0] * n
        for i in range(n):
            xi, yi, ri = xs[i], ys[i], rs[i]
            for j in range(i + 1, n):
                want = (ri + rs[j]) * 0.8
                dx = xi - xs[j]
                if dx >= want or -dx >= want:
                    continue
                dy = yi - ys[j]
                if dy >= want or -dy >= want:
                    continue
                d = math.hypot(dx, dy) or 1e-6
                if d < want:
                    push = (want - d) / d * 0.5
                    fx[i] += dx * push
                    fy[i] += dy * push
                    fx[j] -= dx * push
                    fy[j] -= dy * push
        for i, j, want, w in springs:
            dx, dy = xs[j] - xs[i], ys[j] - ys[i]
            d = math.hypot(dx, dy) or 1e-6
            if d > want:
                pull = min((d - want) / d * 0.2 * w, 0.45)
                fx[i] += dx * pull
                fy[i] += dy * pull
                fx[j] -= dx * pull
                fy[j] -= dy * pull
        for i in range(n):
            length = math.hypot(fx[i], fy[i])
            ux, uy = (fx[i] / length * cool, fy[i] / length * cool) if length > cool else (fx[i], fy[i])
            r = limits[i]
            xs[i] = min(max(xs[i] + ux, r), 1 - r)
            ys[i] = min(max(ys[i] + uy, r), 1 - r)
    for i, z in enumerate(ids):
        pos[z][0], pos[z][1] = xs[i], ys[i]


def zone_cost(pos, half, z, x, y):
    """The cost the generator's area split gives a point for a zone: distance up to half the
    zone's radius counts 2, beyond it 3."""
    d = math.hypot(x - pos[z][0], y - pos[z][1])
    r = half[z]
    return 2 * d if d <= r else 2 * r + 3 * (d - r)


def touching(pos, ids, pairs, share):
    """The connected pairs whose parts meet when the frame is split among the zones by least
    cost: the point between the two centres where their costs are equal must lie in the frame
    and cost both clearly less than it costs any third zone."""
    half = {z: math.sqrt(share[z] / math.pi) / 2 for z in ids}
    result = set()
    for a, b in pairs:
        low, high = 0.0, 1.0
        for _ in range(14):
            t = (low + high) / 2
            x = pos[a][0] + (pos[b][0] - pos[a][0]) * t
            y = pos[a][1] + (pos[b][1] - pos[a][1]) * t
            if zone_cost(pos, half, a, x, y) < zone_cost(pos, half, b, x, y):
                low = t
            else:
                high = t
        cost = zone_cost(pos, half, a, x, y)
        if all(zone_cost(pos, half, c, x, y) > cost * 1.1 for c in ids if c != a and c != b):
            result.add((a, b))
    return result


# --- generators and score targets -------------------------------------------------------------

# Tiles per unit of a band's density: a band gets area * density / 400 groups.
DENSITY_TILES = 400

# Guard rule per protection index 1..5 (zone strength + map strength): the guard of a value V is
# max(0, V - m1) * c1 + max(0, V - m2) * c2, none below MIN_GUARD.
GUARD_M1 = (2500, 1500, 1000, 500, 0)
GUARD_C1 = (0.5, 0.75, 1.0, 1.5, 1.5)
GUARD_M2 = (7500, 7500, 7500, 5000, 5000)
GUARD_C2 = (0.5, 0.75, 1.0, 1.0, 1.5)
MIN_GUARD = 2000
ZONE_STRENGTH = {"weak": -1, "avg": 0, "strong": 1}
MAP_STRENGTH_NORMAL = 3

# Pandora boxes of gold and experience the generator makes: (key in rmg_objects, reward).
PANDORAS = [("pandora_gold_%d" % (5000 * i), {"resources": {"gold": 5000 * i}}) for i in range(1, 5)] + \
           [("pandora_exp_%d" % (5000 * i), {"exp": 5000 * i}) for i in range(1, 5)]

WITCH_HUT = "witch_hut"

SHRINE_KEYS = {1: "shrine_of_magic_incantation", 2: "shrine_of_magic_gesture", 3: "shrine_of_magic_thought"}
ARTIFACT_KEYS = {"treasure": "artifact_treasure", "minor": "artifact_minor", "major": "artifact_major",
                 "relic": "artifact_relic"}


def raw_guard(value, index):
    """The legacy guard of a value at a protection index (1..5), before the minimum."""
    i = min(max(index, 1), 5) - 1
    return max(0, value - GUARD_M1[i]) * GUARD_C1[i] + max(0, value - GUARD_M2[i]) * GUARD_C2[i]


def legacy_guard(value, index):
    """The legacy guard of a value; 0 when below the minimum."""
    guard = raw_guard(value, index)
    return guard if guard >= MIN_GUARD else 0


def guard_threshold(zone):
    """Objects (and groups) ask for a guard from the least value the legacy rule guards at the
    zone's strength on a normal map, at twice the value; the zone's minimum strength then leaves
    out those that a lower guard percent of the user keeps under it. (Asking from the strong map's
    least value, a guard tile for every group the strong map guards, leaves out a fourth of a
    zone's objects for want of room.)"""
    index = protection_index(zone)
    low, high = 0, 10 ** 6
    while low < high:
        mid = (low + high) // 2
        if legacy_guard(mid, index):
            high = mid
        else:
            low = mid + 1
    return 2 * low


def rmg_rows(facts):
    return {row["key"]: row for row in facts.rmg_objects if row["edition"] == "sod"}


def common_generators(facts):
    rows = rmg_rows(facts)
    resources = {}
    for row in facts.resources:
        low, high = value_range(row["pile_size"])
        step = number(row["pile_step"])
        amounts = list(range(low, high + 1, step))
        legacy = rows["resource_" + row["key"]]
        # The legacy frequency is the pile's; each amount takes its share.
        resources[row["key"]] = {"resource": resource_id(row["key"]), "amounts": amounts,
                                 "frequency": max(1, number(legacy["rmg_frequency"]) // len(amounts)),
                                 "guard": 2 * number(legacy["rmg_value"])}
    pandoras = {}
    for key, reward in PANDORAS:
        row = rows[key]
        if "resources" in reward:
            reward = {"resources": ",".join("%s=%d" % (resource_id(name), amount)
                                            for name, amount in reward["resources"].items())}
        pandoras[key] = {"reward": reward, "frequency": number(row["rmg_frequency"]),
                         "guard": 2 * number(row["rmg_value"])}
    return {
        "banks": {"isEnabled": True},
        # An artifact of the class is drawn from the pool of the class.
        "artifacts": {"isEnabled": True,
                      "records": {name: {"filter": {"classes": [name]}, "pool": {"classes": [name]},
                                         "frequency": number(rows[key]["rmg_frequency"])}
                                  for name, key in ARTIFACT_KEYS.items()}},
        "resources": {"isEnabled": True, "records": resources},
        "pandoras": {"isEnabled": True, "records": pandoras},
        "shrines": {"isEnabled": True,
                    "records": {"level%d" % level: {"filter": {"levels": [level], "teachableOnly": True},
                                                    "visualLevel": level,
                                                    "frequency": number(rows[key]["rmg_frequency"]),
                                                    "guard": 2 * number(rows[key]["rmg_value"])}
                                for level, key in SHRINE_KEYS.items()}},
        # A scroll's spell is drawn from those its group names.
        "scrolls": {"isEnabled": True},
        # A hut has an entry per teachable skill: they share the legacy frequency.
        "skillHuts": {"isEnabled": True, "value": number(rows[WITCH_HUT]["rmg_value"]),
                      "frequency": max(1, number(rows[WITCH_HUT]["rmg_frequency"]) // teachable_skills(facts)),
                      "guard": 2 * number(rows[WITCH_HUT]["rmg_value"])},
        # A dwelling's value and guard derive from its creatures' growth and worth.
        "dwellings": {"isEnabled": True,
                      "records": {"level%d" % tier: {"level": tier * 10, "value": -1, "guard": -1,
                                                     "frequency": number(rows["creature_generator_1"]["rmg_frequency"])}
                                  for tier in range(1, 8)}},
        "visitables": {"isEnabled": True},
    }


def teachable_skills(facts):
    """The number of SoD skills a witch hut can teach."""
    return max(1, sum(1 for row in facts.skills if row["edition"] != "hota" and "witch_hut_banned" not in row["flags"]))


def mine_values(facts):
    """Score of a mine (its daily income at the resource's trade value) and its legacy value."""
    rows = rmg_rows(facts)
    return {row["key"]: (number(row["mine_income"]) * number(row["trade_value"]),
                         number(rows["mine_" + row["mine_key"]]["rmg_value"]), pile_worth(row))
            for row in facts.resources}


def pile_worth(resource):
    """What the generator counts for a pile of the resource: its mean amount at the trade value."""
    low, high = value_range(resource["pile_size"])
    return (low + high) / 2 * number(resource["trade_value"])


def band_candidates(facts):
    """The objects a band draws from, as (score attribute, legacy value, legacy frequency, score,
    per-zone limit or None): the generated visitables of the land, resource piles (a random pile
    shared over the resources), artifacts by class, pandora boxes of gold and experience
    (attributes "pandora:Gold" and "pandora:Experience"), the witch hut, creature banks (their
    worth shared over what they give), dwellings by level (worth: growth times the unit's value),
    and shrines and scrolls by spell level (attributes "shrineN" and "scrollN"; they score their
    spell's worth). The score is what the generator counts for the object where it differs from
    the legacy value (resource piles: the mean amount at the trade value; experience: five fourths
    of it)."""
    from .mapobjects import NOT_GENERATED, reward_attr
    visitables = {row["key"]: row for row in facts.visitables}
    resources = {row["key"]: row for row in facts.resources}
    result = []
    for row in facts.rmg_objects:
        if row["edition"] != "sod" or not row["guarded"] or row["terrains"] == "water":
            continue
        value, frequency = number(row["rmg_value"]), number(row["rmg_frequency"])
        if not value or not frequency:
            continue
        class_id, key = number(row["class_id"]), row["key"]
        link = row["links"].split(";")[0]
        entries = []
        if key.startswith("resource_"):
            resource = resources[key[len("resource_"):]]
            entries.append(("Gold" if resource["key"] == "gold" else "Resource", value, frequency, pile_worth(resource)))
        elif key == "random_resource":
            # A random pile becomes a pile of any resource: each takes its share at its own worth.
            entries += [("Gold" if resource["key"] == "gold" else "Resource", value, frequency / len(resources),
                         pile_worth(resource)) for resource in facts.resources]
        elif key.startswith("artifact_"):
            entries += [("ArtStat", value, frequency / 2, value), ("ArtSupport", value, frequency / 2, value)]
        elif key in dict(PANDORAS):
            experience = dict(PANDORAS)[key].get("exp")
            entries.append(("pandora:Experience", value, frequency, experience * 5 // 4) if experience
                           else ("pandora:Gold", value, frequency, value))
        elif key == WITCH_HUT:
            entries.append(("Upgrade", value, frequency, value))
        elif link.startswith("creature_banks:"):
            bank = next(b for b in facts.creature_banks if b["bank_key"] == link.split(":")[1])
            attrs = [attr for attr, cell in (("Resource", bank["reward_resources"]), ("ArtStat", bank["reward_artifacts"]),
                                             ("Army", bank["reward_units"])) if cell]
            if "gold=" in bank["reward_resources"]:
                attrs.append("Gold")
            attrs = attrs or ["Army"]
            entries += [(attr, value, frequency / len(attrs), value) for attr in attrs]
        elif link.startswith("visitables:") and class_id not in NOT_GENERATED:
            entries.append((reward_attr(visitables[link.split(":")[1]]), value, frequency, value))
        # A limit holds for objects drawn whole (no shared entries have one).
        limit = number(row["max_per_zone"]) if len(entries) == 1 else None
        result += [entry + (limit or None,) for entry in entries]
    rows = rmg_rows(facts)
    spells = spell_levels(facts)
    for level, key in SHRINE_KEYS.items():
        result.append(("shrine%d" % level, number(rows[key]["rmg_value"]), number(rows[key]["rmg_frequency"]),
                       spells[level][1] / max(1, spells[level][0]), None))
    for level in range(1, 6):
        row = rows["spell_scroll_level%d" % level]
        result.append(("scroll%d" % level, number(row["rmg_value"]), number(row["rmg_frequency"]),
                       spells[level][1] / max(1, spells[level][0]), None))
    dwelling_frequency = number(rows["creature_generator_1"]["rmg_frequency"])
    for tier in range(1, 8):
        worths = [number(u["growth"]) * number(u["ai_value"]) for u in facts.units
                  if u["edition"] != "hota" and u["level"] == str(tier) and u["upgraded"] == "0"
                  and u["faction"] in FACTION_KEYS]
        if worths:
            worth = sum(worths) // len(worths)
            result.append(("ArmyDwelling", worth, dwelling_frequency, worth, None))
    return result


# Runs of the legacy group rule over a zone's bands, seeded by the bands: the mean of what they draw.
ZONE_RUNS = 200
_zone_cache = {}


def zone_draws(candidates, bands):
    """The mean number of each candidate a zone's bands draw, per band, by the legacy rule. A band
    (min, max, groups) forms its groups (the fraction of a group by its chance); a group's value is
    drawn in [min, max]; objects are added while what it lacks is at least 1500 or it holds less
    than half its value, each of a value between a quarter and five fourths of what it lacks (and
    not above the band's max), drawn by frequency among those whose per-zone limit the zone's
    earlier draws leave room for. A fixed seed keeps it the same on every machine."""
    key = tuple(bands)
    if key in _zone_cache:
        return _zone_cache[key]
    top = max((high for _, high, _ in bands), default=0)
    pool = sorted((value, index) for index, (_, value, _, _, _) in enumerate(candidates) if value <= top)
    values = [value for value, _ in pool]
    rng = random.Random(zlib.crc32(repr(key).encode()))
    sums = [[0] * len(candidates) for _ in bands]
    for _ in range(ZONE_RUNS):
        left = {index: candidates[index][4] for _, index in pool if candidates[index][4]}
        weights = [candidates[index][2] for _, index in pool]
        cumulative = list(itertools.accumulate(weights, initial=0.0))
        for counts, (low, high, groups) in zip(sums, bands):
            whole = int(groups)
            for _ in range(whole + (1 if rng.random() < groups - whole else 0)):
                total = rng.randint(low, high)
                group = 0
                while total - group >= 1500 or group < total / 2:
                    lack = total - group
                    first = bisect.bisect_left(values, lack / 4)
                    last = bisect.bisect_right(values, min(lack * 5 / 4, high))
                    if first >= last or cumulative[last] - cumulative[first] <= 0:
                        break
                    point = cumulative[first] + rng.random() * (cumulative[last] - cumulative[first])
                    pick = min(max(bisect.bisect_right(cumulative, point) - 1, first), last - 1)
                    while weights[pick] <= 0:
                        pick -= 1
                    group += values[pick]
                    index = pool[pick][1]
                    counts[index] += 1
                    if index in left:
                        left[index] -= 1
                        if left[index] <= 0:
                            weights[pick] = 0
                            cumulative = list(itertools.accumulate(weights, initial=0.0))
    result = [[count / ZONE_RUNS for count in counts] for counts in sums]
    _zone_cache[key] = result
    return result


def protection_index(zone):
    """The legacy protection index of the zone's guards on a normal map."""
    return ZONE_STRENGTH.get(zone["monsters"].get("strength"), 0) + MAP_STRENGTH_NORMAL


def guard_percent(zone, zones):
    """The zone's guard percent: objects are guarded at twice their value, and the legacy guard
    rule, taken at the zone's mean group value (groups weighted by their number) without its
    minimum, gives what share of that the guard is; guards under the rule's minimum strength are
    not placed (the zone's "guardMinStrength")."""
    area = frame_area(zone, zones)
    groups = [(area * band.get("density", 0) / DENSITY_TILES, (band.get("min", 0) + band.get("max", 0)) / 2)
              for band in zone["treasure"]]
    count = sum(n for n, _ in groups)
    if count <= 0:
        return 100
    mean = sum(n * v for n, v in groups) / count
    return max(1, int(round(100 * raw_guard(mean, protection_index(zone)) / (2 * mean))))


def frame_area(zone, zones):
    """The zone's share of the template's frame, in tiles."""
    total = sum(max(z["base_size"], 1) for z in zones)
    return SIDE * SIDE * max(zone["base_size"], 1) / total


def band_targets(zone, zones, candidates, spells, max_heat):
    """Each treasure band (values min to max, density) asks for area * density / 400 groups, the
    area being the zone's share of the frame (the generator scales the targets with the map's
    area). The groups hold the objects the legacy group rule draws on average (zone_draws, which
    keeps the per-zone limits over all the zone's bands); the band asks, per score attribute, for their summed score, single objects lying between the
    least value drawn and the band's max. Shrines and scrolls, which score their spell's worth
    (far below the legacy values), have a group of each kind per zone asking for the number drawn
    in all bands at the mean worth of their spells. Every object asks for a guard at twice its value and pickables are
    guarded in groups; the zone's guard percent and minimum strength (guard_percent) leave the
    weak ones out as the legacy rule does."""
    targets, spell_groups = {}, {}
    bands = zone["treasure"]
    area = frame_area(zone, zones)
    spans = [(band.get("min", 0), band.get("max", 0), max(0, area * band.get("density", 0) / DENSITY_TILES)
              if band.get("max", 0) > 0 else 0) for band in bands]
    draws = zone_draws(candidates, spans)
    for i, (band, drawn_counts) in enumerate(zip(bands, draws)):
        high = spans[i][1]
        drawn = [c for c, n in zip(candidates, drawn_counts) if n > 0]
        if not drawn:
            continue
        least = min(c[1] for c in drawn)
        sums, units = {}, {}
        for (attr, _, _, worth, _), n in zip(candidates, drawn_counts):
            sums[attr] = sums.get(attr, 0) + n * worth
            if n > 0:
                units[attr] = max(units.get(attr, 0), int(math.ceil(worth)))
        # The richest band lies farthest from the entrances, the poorest nearest.
        third = max_heat // len(bands)
        heats = list(range(max_heat - (i + 1) * third + 1, max_heat - i * third + 1))
        # Placed richest first, after the mines, as the legacy generator fills a zone.
        guards = {"guardThreshold": guard_threshold(zone), "guardMinToGroup": 1, "guardGroupLimit": 2 * high,
                  "placementOrder": i + 1}
        name = "band%d" % (i + 1)
        # A target under its richest object's worth would never make one: the generator rounds it
        # to whole units of that worth with the chance of the fraction.
        score = {attr: {"target": int(total), "minSingle": least, "maxSingle": high, "maxRemain": int(total),
                        "consumeRemain": True, "wholeUnit": units[attr]}
                 for attr, total in sorted(sums.items())
                 if int(total) > 0 and not attr.startswith(("shrine", "scroll", "pandora:"))}
        if score:
            targets[name] = dict(guards, isEnabled=True, generatorsExclude=["mines", "shrines", "scrolls", "pandoras"],
                                 preferredHeats=heats, score=score)
        for (attr, _, _, worth, _), n in zip(candidates, drawn_counts):
            if attr.startswith("pandora:") and n > 0:
                entry = spell_groups.setdefault("pandora", {"totals": {}, "count": 0, "heats": set(), "guards": guards})
                entry["totals"][attr[len("pandora:"):]] = entry["totals"].get(attr[len("pandora:"):], 0) + n * worth
                entry["count"] += n
                entry["heats"].update(heats)
        for kind in ("shrine", "scroll"):
            for attr, total in sums.items():
                if attr.startswith(kind) and total > 0:
                    entry = spell_groups.setdefault(kind, {"total": 0, "levels": set(), "heats": set(), "guards": guards})
                    entry["total"] += total
                    entry["levels"].add(int(attr[len(kind):]))
                    entry["heats"].update(heats)
    # A zone's shrines and scrolls make one group of each: a band alone asks for less than one.
    pandoras = spell_groups.pop("pandora", None)
    if pandoras and pandoras["count"] > 0:
        # Less than a box per zone is expected: the targets count whole boxes of their mean worth,
        # rounded by the map's generator with the chance of the fraction.
        unit = int(sum(pandoras["totals"].values()) / pandoras["count"])
        score = {attr: {"target": int(total), "maxRemain": int(total), "consumeRemain": True}
                 for attr, total in sorted(pandoras["totals"].items()) if int(total) > 0}
        if unit > 0 and score:
            targets["pandoras"] = dict(pandoras["guards"], isEnabled=True, generatorsInclude=["pandoras"],
                                       preferredHeats=sorted(pandoras["heats"]), wholeUnit=unit, score=score)
    for kind, entry in sorted(spell_groups.items()):
        target = int(entry["total"])
        if target <= 0:
            continue
        group = dict(entry["guards"], isEnabled=True, generatorsInclude=[kind + "s"], preferredHeats=sorted(entry["heats"]),
                     score={"SpellCommon": {"target": target, "maxRemain": target, "consumeRemain": True}})
        if kind == "scroll":
            group["objectIdInclude"] = sorted(spell for level in entry["levels"] for spell in spells[level][2])
        targets[kind + "s"] = group
    return targets


def spell_levels(facts):
    """Per spell level: the number of teachable SoD spells, their summed worth and their ids."""
    result = {level: [0, 0, []] for level in range(1, 6)}
    for row in facts.spells:
        if row["edition"] == "hota" or row["teachable"] != "1" or row["water_only"] == "1":
            continue
        entry = result.get(number(row["level"], 0))
        if entry is not None:
            entry[0] += 1
            entry[1] += number(row["ai_value_none"], 0)
            entry[2].append(record_id("sod", "spell", row["key"]))
    return result


# Resource piles the legacy generator adds next to each mine: 1 to 3 (randomMap.json's limit).
MINE_PILES = (1, 3)


def mines_of(zone, values, key, notes):
    """The zone's minimum mines of each resource, each scored at its value and guarded at twice its
    legacy value, and the piles beside them: on average the mean of MINE_PILES per mine, at the
    pile's worth (piles of any resource: a group cannot name the mine's); the mine density (more
    mines by the size of the zone) the native zone cannot hold."""
    records, target, piles = {}, 0, {}
    for name, low in sorted(zone.get("mines_min", {}).items()):
        if low <= 0:
            continue
        value, legacy, pile = values[name]
        records[name] = {"resourceId": resource_id(name), "frequency": low, "minZone": low, "maxZone": low,
                         "value": value, "guard": 2 * legacy}
        target += low * value
        attr = "Gold" if name == "gold" else "Resource"
        piles[attr] = piles.get(attr, 0) + int(low * sum(MINE_PILES) / 2 * pile)
    if any(zone.get("mines_density", {}).values()):
        notes.add("mine density (more mines by the size of the zone)", key)
    return records, target, piles


# --- zones and connections --------------------------------------------------------------------

def towns_of(zone, owned, main, key, notes):
    towns = {}
    same = zone["towns_same_type"]
    for group, controlled in (("player_towns", owned), ("neutral_towns", False)):
        spec = zone[group]
        prefix = "player" if group == "player_towns" else "neutral"
        for n in range(spec.get("min_castles", 0)):
            town = {"hasFort": True}
            if controlled and n == 0 and main:
                town["isMain"] = True
            towns["%s_castle%d" % (prefix, n + 1)] = {"playerControlled": controlled, "town": town,
                                                      "useZoneFaction": same or (controlled and n == 0)}
        for n in range(spec.get("min_towns", 0)):
            towns["%s_town%d" % (prefix, n + 1)] = {"playerControlled": controlled, "town": {},
                                                    "useZoneFaction": same}
        for density in ("town_density", "castle_density"):
            if spec.get(density):
                notes.add("%s (more towns by the size of the zone)" % density.replace("_", " "), key)
    return towns


def zone_record(zone, zones, key, players, values, candidates, spells, mains, notes):
    z = {"isNormal": True, "base": "common", "relativeSizeAvg": max(zone["base_size"], 1)}
    owner = zone.get("owner")
    if owner:
        z["player"] = players[owner]
        if zone.get("type") == "cpu_start":
            notes.add("computer-only start zone", key)
    # A player's first start zone holds the main town; a second zone of the same owner does not.
    main = bool(owner) and owner not in mains
    if main:
        mains.add(owner)
    towns = towns_of(zone, bool(owner), main, key, notes)
    if towns:
        z["towns"] = towns
    factions = zone.get("town_factions") or []
    sod_factions = [f for f in factions if f in FACTION_KEYS]
    if len(sod_factions) == 1:
        z["mainTownFaction"] = faction_id(sod_factions[0])
    elif factions and set(sod_factions) != set(FACTION_KEYS):
        notes.add("allowed town factions (the native zone names one faction or any)", key)
    terrain = zone["terrain"]
    allowed = terrain.get("allowed") or []
    if not terrain.get("match_to_town"):
        # The generator draws the zone's terrain from the allowed ones, as the legacy one does.
        if len(allowed) == 1:
            z["terrain"] = terrain_id(allowed[0])
        elif allowed:
            z["allowedTerrains"] = [terrain_id(name) for name in allowed]
    monsters = zone["monsters"]
    strength = monsters.get("strength")
    if strength == "none":
        z["zoneGuardPercent"] = 0
    else:
        z["zoneGuardPercent"] = guard_percent(zone, zones)
        z["guardMinStrength"] = MIN_GUARD
    if monsters.get("match_to_town") or (monsters.get("factions") and set(monsters["factions"]) - {"cove", "factory",
                                                                                                 "bulwark"}
                                          != set(FACTION_KEYS)):
        notes.add("factions of the guards", key)
    targets = band_targets(zone, zones, candidates, spells, 10)
    mines, target, piles = mines_of(zone, values, key, notes)
    if mines:
        z["generators"] = {"mines": {"isEnabled": True, "records": mines}}
        score = {"ResourceGen": {"target": target, "maxRemain": target, "consumeRemain": True}}
        score.update({attr: {"target": amount, "maxRemain": amount, "consumeRemain": True}
                      for attr, amount in piles.items()})
        targets["mines"] = {"isEnabled": True, "generatorsInclude": ["mines", "resources"], "preferredHeats": [1, 2, 3],
                            "placementOrder": 0, "perZone": True,
                            "guardThreshold": guard_threshold(zone), "score": score}
    if targets:
        z["scoreTargets"] = targets
    restrictions = zone.get("restrictions", {})
    if restrictions.get("min_human_positions", 1) > 1 or restrictions.get("min_total_positions", 2) > 2:
        notes.add("zone used only from a number of players", key)
    if zone.get("options"):
        notes.add("zone options (placement, repulsion, monster joining)", key)
    return z


def zone_layout(template, links, store, search):
    """Centres by zone id, and the connected pairs of zones the layout gives no border: the stored
    layout when the template's zones and connections are those it was made for, else the spring
    layout. A template named in search gets a layout searched over the zoning model
    (generator.layouts), which is stored."""
    key, zones = template["key"], template["zones"]
    order = sorted(zones, key=lambda z: str(z["id"]))  # the generator's zone order
    number = {z["id"]: i for i, z in enumerate(order)}
    relative = [max(z["base_size"], 1) for z in order]
    paths, ends = {}, {}
    for a, b in links:
        if a != b:
            pair = (min(a, b), max(a, b))
            paths[pair] = paths.get(pair, 0) + 1
            ends.setdefault(pair, (a, b))
    # Paths of one border keep a smaller distance (3) than a single path's default (7).
    connections = [[number[ends[pair][0]], number[ends[pair][1]], [7] if n == 1 else [3] * n]
                   for pair, n in sorted(paths.items())]
    sides = allowed_sides(template)
    signature = layouts.signature(key, [str(z["id"]) for z in order], relative, connections, sides, SIDE)
    entry = None if key in search else store.get(key, signature)
    if entry is None and key in search:
        print("generate.py: searching a zone layout for template '%s'" % key, file=sys.stderr)
        starts = [layout(zones, links)[0]] + spring_starts(zones, links, 16)
        centres, failing = layouts.search([[start[z["id"]] for z in order] for start in starts], relative, connections,
                                          sides, SIDE,
                                          lambda text: print("  " + text, file=sys.stderr))
        entry = store.put(key, signature, {str(z["id"]): list(c) for z, c in zip(order, centres)},
                          [[str(order[a]["id"]), str(order[b]["id"])] for a, b in failing])
    if entry is None:
        if store.stale(key):
            print("generate.py: the stored layout of template '%s' was made for other zones or connections; "
                  "the spring layout is used (search again with --search-layouts %s)" % (key, key), file=sys.stderr)
        return layout(zones, links)
    by_text = {str(z["id"]): z["id"] for z in zones}
    centres = {by_text[zone]: tuple(c) for zone, c in entry["centres"].items()}
    apart = [tuple(sorted((by_text[a], by_text[b]))) for a, b in entry["apart"]]
    return centres, apart


def native_template(facts, template, notes, store, search=()):
    key = template["key"]
    players = player_ids(facts)
    values = mine_values(facts)
    candidates = band_candidates(facts)
    spells = spell_levels(facts)
    zones = template["zones"]
    named = named_connections(template, notes)
    links = [(c["zone_a"], c["zone_b"]) for c in named]
    centres, apart = zone_layout(template, links, store, search)
    # The generator joins zones across a shared border only; a pair the layout cannot make touch
    # is left out when the zones stay connected without it.
    kept = sorted({(min(a, b), max(a, b)) for a, b in links if a != b})
    for pair in apart:
        rest = [p for p in kept if p != pair]
        if layouts.connected([z["id"] for z in zones], rest):
            kept = rest
            notes.add("connection between zones the layout cannot make neighbours (the generator joins zones"
                      " across a shared border)", key)
    named = [c for c in named if (min(c["zone_a"], c["zone_b"]), max(c["zone_a"], c["zone_b"])) in kept
             or c["zone_a"] == c["zone_b"]]
    result_zones = {"common": {"generators": common_generators(facts)}}
    mains = set()
    for zone in zones:
        z = zone_record(zone, zones, key, players, values, candidates, spells, mains, notes)
        x, y = centres[zone["id"]]
        z["centerAvg"] = {"x": x, "y": y}
        result_zones[str(zone["id"])] = z
    connections = {}
    for c in named:
        a, b = c["zone_a"], c["zone_b"]
        if a == b:
            notes.add("connection of a zone to itself", key)
            continue
        name = "c%d_%d" % (min(a, b), max(a, b))
        connection = connections.setdefault(name, {"from": str(a), "to": str(b), "paths": {}})
        # A connection's guard follows the legacy rule at the normal map strength.
        path = {"guard": int(legacy_guard(c.get("guard_value", 0), MAP_STRENGTH_NORMAL))}
        connection["paths"]["p%d" % (len(connection["paths"]) + 1)] = path
        if len(connection["paths"]) > 1:
            # Paths of one border keep a smaller distance than the default, so that short borders hold them.
            for p in connection["paths"].values():
                p["radius"] = 3
        if c["wide"]:
            notes.add("wide connection", key)
        if c["border_guard"]:
            notes.add("border guard on a connection", key)
        r = c.get("restrictions", {})
        if r.get("min_human_positions", 1) > 1 or r.get("min_total_positions", 2) > 2:
            notes.add("connection used only from a number of players", key)
    low, high = template["map_size_min"], template["map_size_max"]
    return {
        "format": "SOD",
        "name": template["name"],
        "descr": "%s: %d zones, map size codes %d to %d" % (template["name"], len(zones), low, high),
        "tileMap": {"width": SIDE, "height": SIDE, "depth": 1},
        "template": {"allowFlip": True, "zones": result_zones, "connections": connections},
    }, (low, high)


def all_templates(facts, folder, store, search=()):
    notes = Notes()
    result = {}
    for template in load(folder):
        native, sizes = native_template(facts, template, notes, store, search)
        result[template["key"]] = (native, sizes)
    return result, notes


def dumps(doc):
    return json.dumps(doc, ensure_ascii=False, sort_keys=True, indent=4) + "\n"
