"""The random-map templates of the tables (rmg_templates/) in the native template form: zones with
their owner, size, towns, terrain, guards, mines and treasure bands as score targets, the
connections with their guards, and a layout of the zone centres that the native form needs and
the legacy one leaves to its generator."""

import ast
import json
import math
import os
import random
import re
import sys

from . import layouts, treasure
from .common import record_id
from .facts import number, value_range
from .ids import faction_id, resource_id, terrain_id
from .mapobjects import NOT_GENERATED, PANDORA_MAP_LIMIT, reward_attr, visitable_id

# The frame the zone centres are given in; the generator rescales them to the chosen map size.
SIDE = 72

# Map sides of the legacy sizes; a template allows a side whose size code (side / 36)^2 lies in its range.
SIDES = (36, 72, 108, 144, 180, 216, 252)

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

# The score targets of the treasure bands are for this many free tiles of a zone: the generator
# scales them by the zone's free tiles, so a zone asks for what its free tiles can take.
FREE_TILES = 1000

# A zone is filled until its groups find no place, each a spacing from every object placed before
# it: floor(sqrt(800 / D)) distance units of two to an orthogonal step, D the summed densities of
# the zone's bands. A group then takes about PACKING times the spacing squared of free tiles (the
# legacy Ring map's zones hold 28 groups per 1000 land tiles at D = 13).
PACKING = 1.74

# Runs of the legacy fill over a zone's bands, seeded by the bands: the mean of what they draw.
ZONE_RUNS = 200


def band_spacing(density):
    """The legacy spacing of a zone's groups in tiles, for the summed density of its bands."""
    return math.floor(math.sqrt(800 // max(1, density))) / 2


def zone_groups(density):
    """The groups the legacy fill puts on FREE_TILES free tiles of a zone."""
    return FREE_TILES / (PACKING * band_spacing(density) ** 2) if density > 0 else 0


def guard_threshold(zone):
    """Objects (and groups) ask for a guard from the least value the legacy rule guards at the
    zone's strength on a normal map, at twice the value; the user's guard percent moves it."""
    return 2 * treasure.least_guarded(protection_index(zone))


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
    for key, reward in treasure.PANDORAS:
        row = rows[key]
        if "resources" in reward:
            reward = {"resources": ",".join("%s=%d" % (resource_id(name), amount)
                                            for name, amount in reward["resources"].items())}
        pandoras[key] = {"reward": reward, "frequency": number(row["rmg_frequency"]),
                         "guard": 2 * number(row["rmg_value"])}
    for tier, budget in sorted(treasure.PANDORA_CREATURE_BUDGETS.items()):
        # Creatures of the zone's faction of one level, plain or upgraded, for the level's budget.
        key = "pandora_creatures_level%d" % tier
        pandoras[key] = {"reward": {"randomUnits": [{"levels": [tier * 10, tier * 10 + 1], "value": budget}]},
                         "frequency": number(rows[key]["rmg_frequency"]), "guard": 2 * budget}
    return {
        "banks": {"isEnabled": True},
        # An artifact of the class is drawn from the pool of the class.
        "artifacts": {"isEnabled": True,
                      "records": {name: {"filter": {"classes": [name]}, "pool": {"classes": [name]},
                                         "frequency": number(rows[key]["rmg_frequency"])}
                                  for name, key in treasure.ARTIFACT_KEYS.items()}},
        "resources": {"isEnabled": True, "records": resources},
        "pandoras": {"isEnabled": True, "records": pandoras},
        "shrines": {"isEnabled": True,
                    "records": {"level%d" % level: {"filter": {"levels": [level], "teachableOnly": True},
                                                    "visualLevel": level,
                                                    "frequency": number(rows[key]["rmg_frequency"]),
                                                    "guard": 2 * number(rows[key]["rmg_value"])}
                                for level, key in treasure.SHRINE_KEYS.items()}},
        # A scroll's spell is drawn from those its group names.
        "scrolls": {"isEnabled": True},
        # A hut has an entry per teachable skill: they share the legacy frequency.
        "skillHuts": {"isEnabled": True, "value": number(rows[treasure.WITCH_HUT]["rmg_value"]),
                      "frequency": max(1, number(rows[treasure.WITCH_HUT]["rmg_frequency"]) // teachable_skills(facts)),
                      "guard": 2 * number(rows[treasure.WITCH_HUT]["rmg_value"])},
        # A dwelling's value and guard derive from its creatures' growth and worth.
        "dwellings": {"isEnabled": True,
                      "records": {"level%d" % tier: {"level": tier * 10, "value": -1, "guard": -1,
                                                     "frequency": number(rows["creature_generator_1"]["rmg_frequency"])}
                                  for tier in range(1, 8)}},
        # What the legacy list never guards keeps no guard (the zone's records leave the others as
        # the database has them).
        "visitables": {"isEnabled": True,
                       "records": {row["key"]: {"id": visitable_id_of(facts, row), "frequency": -1, "guard": 0}
                                   for row in rows.values() if row["guarded"] == "no" and row["links"].startswith("visitables:")}},
    }


def visitable_id_of(facts, rmg_row):
    """The visitable record an rmg_objects row links to."""
    key = rmg_row["links"].split(";")[0][len("visitables:"):]
    return visitable_id(next(row for row in facts.visitables if row["key"] == key))


def teachable_skills(facts):
    """The number of SoD skills a witch hut can teach."""
    return max(1, sum(1 for row in facts.skills if row["edition"] != "hota" and "witch_hut_banned" not in row["flags"]))


def mine_values(facts):
    """Score of a mine (its daily income at the resource's trade value) and its legacy value."""
    rows = rmg_rows(facts)
    return {row["key"]: (number(row["mine_income"]) * number(row["trade_value"]),
                         number(rows["mine_" + row["mine_key"]]["rmg_value"]), treasure.pile_worth(row))
            for row in facts.resources}


def pickup_visitables(facts):
    """The ids of the generated visitables a hero picks up (chests, campfires): a group of
    scattered objects may hold them."""
    return sorted(visitable_id(row) for row in facts.visitables
                  if row["edition"] != "hota" and number(row["class_id"]) in treasure.PICKUP_CLASSES
                  and number(row["class_id"]) not in NOT_GENERATED)


def protection_index(zone):
    """The legacy protection index of the zone's guards on a normal map."""
    return treasure.ZONE_STRENGTH.get(zone["monsters"].get("strength"), 0) + treasure.MAP_STRENGTH_NORMAL


def active_bands(zone):
    """The zone's treasure bands as (min, max, density); a band with a max under 100 or without
    density forms no groups."""
    return [(band.get("min", 0), band.get("max", 0), band.get("density", 0)) for band in zone["treasure"]]


def guard_percent(zone):
    """The zone's guard percent: objects are guarded at twice their value, and the legacy guard
    rule, taken at the zone's mean group value (the bands' groups in proportion to their densities)
    without its minimum, gives what share of that the guard is; guards under the rule's minimum
    strength are not placed (the zone's "guardMinStrength")."""
    groups = [(density, (low + high) / 2) for low, high, density in active_bands(zone) if high >= 100 and density > 0]
    count = sum(n for n, _ in groups)
    if count <= 0:
        return 100
    mean = sum(n * v for n, v in groups) / count
    return max(1, int(round(100 * treasure.raw_guard(mean, protection_index(zone)) / (2 * mean))))


def attribute_scores(pool, counts, families, kinds):
    """Per score attribute of the candidates of the families and kinds ("pickup", "structure"),
    drawn counts[i] times: (summed score, least worth of one object, number of objects, greatest
    worth of one object)."""
    result = {}
    for candidate, n in zip(pool, counts):
        if n <= 0 or candidate.family not in families or ("pickup" if candidate.pickup else "structure") not in kinds:
            continue
        for attr, share, worth, low, high in candidate.entries:
            total, least, count, most = result.get(attr, (0.0, low, 0.0, 0))
            result[attr] = (total + n * share * worth, min(least, low), count + n * share, max(most, high))
    return result


def score_of(scores, high):
    """The targets of a group: the summed scores; single objects between the least and the greatest
    worth drawn (at least the band's max); the target counts whole units of the mean worth of the
    objects drawn for it, so that a zone expecting less than one of them still makes them."""
    return {attr: {"target": int(total), "minSingle": int(least), "maxSingle": int(max(high, most)), "maxRemain": int(total),
                   "consumeRemain": True, "wholeUnit": int(math.ceil(total / count))}
            for attr, (total, least, count, most) in sorted(scores.items()) if int(total) > 0 and count > 0}


def room_attributes(boxes):
    """Of boxes that score several attributes (a box of spells scores its best offensive spell and its
    best other one), the attribute that counts them, one that all of them score, and the others,
    which only give them room (each of those belongs to such boxes only)."""
    several = [box for box in boxes if len(box.entries) > 1]
    if not several:
        return None, set()
    shared = set.intersection(*({attr for attr, *_ in box.entries} for box in several))
    if not shared:
        raise RuntimeError("boxes %s share no score attribute to count them by" % sorted(box.key for box in several))
    counted = min(shared)
    room = {attr for box in several for attr, *_ in box.entries} - {counted}
    alone = sorted(box.key for box in boxes if len(box.entries) == 1 and box.entries[0][0] in room)
    if alone:
        raise RuntimeError("boxes %s score only an attribute that other boxes are given room in" % alone)
    return counted, room


def compact_objects(pool, low, high):
    """The candidates a band (low, high) draws in the legacy fill's compact mode, which forms its last
    groups once groups no longer fit: those whose value per occupied tile is at least 3/4 of the
    best of the candidates a group of the band may start with (worth a quarter of its least value
    up to its greatest)."""
    reach = max(low, high - 1)
    drawable = [i for i, c in enumerate(pool) if low / 4 <= c.value <= reach]
    best = max((pool[i].value / pool[i].tiles for i in drawable), default=0)
    return {i for i in drawable if 4 * pool[i].value >= 3 * best * pool[i].tiles}


def band_targets(zone, pool, spells, pickups, max_heat):
    """The score targets of a zone's treasure bands for FREE_TILES free tiles (perFreeTiles): the
    groups the legacy fill forms there (zone_groups, each band in proportion to its density) and
    what they hold (treasure.zone_draws, the limits per zone held over the zone). Of each band,
    its structures and the pickups of its guarded groups are placed as objects of their own
    (pickups grouped under one guard); the pickups of groups the legacy rule leaves unguarded at
    the strong map are scattered over the zone's free cells. Shrines, scrolls and pandora boxes,
    which score otherwise, have targets of their own per zone. Every target has the same
    placement order, so that a full zone leaves out some of each."""
    bands = active_bands(zone)
    density = sum(d for _, high, d in bands if high >= 100 and d > 0)
    strong = treasure.ZONE_STRENGTH.get(zone["monsters"].get("strength"), 0) + treasure.MAP_STRENGTH_STRONG
    threshold = treasure.least_guarded(strong) if zone["monsters"].get("strength") != "none" else float("inf")
    draws = zone_draws_cached(pool, bands, threshold, zone_groups(density))
    guards = {"guardThreshold": guard_threshold(zone), "guardMinToGroup": 1}
    common = {"isEnabled": True, "placementOrder": 1, "perFreeTiles": FREE_TILES}
    targets, heats_of = {}, {}
    spell_counts = {"shrine": [0.0] * len(pool), "scroll": [0.0] * len(pool), "scroll_open": [0.0] * len(pool),
                    "pandora": [0.0] * len(pool)}
    # Per kind, the richest band that draws it and whether that band's compact mode draws it too:
    # such a kind of one-tile objects is what the legacy fill goes on placing once groups no longer
    # fit, so its target is compact (a zone short of room asks for all of it).
    compact_of = {}
    for i, ((low, high, _), drawn) in enumerate(zip(bands, draws)):
        if drawn.groups <= 0:
            continue
        # The richest band lies farthest from the entrances, the poorest nearest.
        third = max_heat // len(bands)
        heats = list(range(max_heat - (i + 1) * third + 1, max_heat - i * third + 1))
        band = dict(common, guardGroupLimit=2 * high, preferredHeats=heats, **guards)
        whole = [g + o for g, o in zip(drawn.guarded, drawn.open)]
        # The band's structures and the pickups of its guarded groups share a target: objects of a
        # score take the place of those the zone's terrain leaves out, as in the legacy draw.
        # Banks have a target of their own: their scores fall on the attributes of the pickups, which
        # would take the room of the rarer banks.
        banks = [n if c.bank else 0 for c, n in zip(pool, whole)]
        bank_score = score_of(attribute_scores(pool, banks, ("band",), ("structure",)), high)
        if bank_score:
            targets["band%d_banks" % (i + 1)] = dict(band, generatorsInclude=["banks"], score=bank_score)
        placed = attribute_scores(pool, [0 if c.bank else n for c, n in zip(pool, whole)], ("band",), ("structure",))
        for attr, value in attribute_scores(pool, drawn.guarded, ("band",), ("pickup",)).items():
            old = placed.get(attr, (0.0, value[1], 0.0, 0))
            placed[attr] = (old[0] + value[0], min(old[1], value[1]), old[2] + value[2], max(old[3], value[3]))
        score = score_of(placed, high)
        if score:
            targets["band%d" % (i + 1)] = dict(band, generatorsExclude=["banks", "mines", "shrines", "scrolls", "pandoras"],
                                               score=score)
        scattered = score_of(attribute_scores(pool, drawn.open, ("band",), ("pickup",)), high)
        if scattered:
            targets["band%d_open" % (i + 1)] = dict(common, objectType="SegmentScatter", preferredHeats=heats,
                                                    generatorsInclude=["artifacts", "resources", "visitables"],
                                                    objectIdInclude=pickups, score=scattered)
        compact = compact_objects(pool, low, high)
        for kind, family, counts in (("shrine", "shrine", whole), ("pandora", "pandora", whole),
                                     ("scroll", "scroll", drawn.guarded), ("scroll_open", "scroll", drawn.open)):
            drawn_here = [k for k, c in enumerate(pool) if c.family == family and counts[k] > 0]
            if drawn_here and high > compact_of.get(kind, (0, False))[0]:
                compact_of[kind] = (high, any(k in compact for k in drawn_here)
                                    and all(pool[k].pickup and pool[k].tiles == 1 for k in drawn_here))
        for k, candidate in enumerate(pool):
            if candidate.family == "shrine":
                spell_counts["shrine"][k] += whole[k]
            elif candidate.family == "scroll":
                spell_counts["scroll"][k] += drawn.guarded[k]
                spell_counts["scroll_open"][k] += drawn.open[k]
            elif candidate.family == "pandora":
                spell_counts["pandora"][k] += whole[k]
        for kind, counts in spell_counts.items():
            if any(counts):
                heats_of.setdefault(kind, set()).update(heats)
    high = max((h for _, h, _ in bands), default=0)
    # A box worth more than the richest group the zone's bands draw (the box of all spells, say) is
    # not among the zone's records.
    reach = max((max(low, high - 1) for low, high, density in bands if high >= 100 and density > 0), default=0)
    undrawn = sorted(c.key for c in pool if c.family == "pandora" and c.value > reach)
    # A zone expects less than one pandora box: the targets count whole boxes of each kind's richest
    # worth, which the generator rounds with the chance of the fraction. Boxes of spells score two
    # attributes: one counts them, the other has room for as many boxes as a map may hold.
    pandoras = attribute_scores(pool, spell_counts["pandora"], ("pandora",), ("pickup",))
    if pandoras:
        score = {}
        counted, room = room_attributes([c for c, n in zip(pool, spell_counts["pandora"]) if n > 0 and c.family == "pandora"])
        for attr, (total, *_) in sorted(pandoras.items()):
            richest = max(worth for c, n in zip(pool, spell_counts["pandora"]) if n > 0
                          for a, _, worth, *_ in c.entries if a == attr)
            name = attr[len("pandora:"):]
            if attr in room:
                room_total = PANDORA_MAP_LIMIT * int(richest)
                score[name] = {"target": room_total, "maxRemain": room_total, "consumeRemain": True}
            elif int(total) > 0:
                score[name] = {"target": int(total), "maxRemain": int(total), "consumeRemain": True,
                               "wholeUnit": int(richest)}
        if counted and counted[len("pandora:"):] not in score:
            # Nothing counts the boxes that the room is for.
            score = {name: value for name, value in score.items() if "pandora:" + name not in room}
        if score:
            targets["pandoras"] = dict(common, generatorsInclude=["pandoras"], guardGroupLimit=2 * high,
                                       preferredHeats=sorted(heats_of["pandora"]), score=score, **guards)
            if compact_of.get("pandora", (0, False))[1]:
                targets["pandoras"]["compact"] = True
    # Shrines and scrolls score their spell's worth: a zone has a target of each kind, asking for
    # the number drawn at the mean worth of their spells; the scrolls name the spells of the levels drawn.
    for kind, counted, family in (("shrines", "shrine", "shrine"), ("scrolls", "scroll", "scroll"),
                                  ("scrolls_open", "scroll_open", "scroll")):
        counts = spell_counts[counted]
        total = sum(n * worth for c, n in zip(pool, counts) if c.family == family for _, _, worth, *_ in c.entries)
        target = int(total)
        if target <= 0:
            continue
        group = dict(common, generatorsInclude=[family + "s"], preferredHeats=sorted(heats_of[counted]),
                     score={"SpellCommon": {"target": target, "maxRemain": target, "consumeRemain": True}})
        if compact_of.get(counted, (0, False))[1]:
            group["compact"] = True
        if kind == "scrolls_open":
            group["objectType"] = "SegmentScatter"
        else:
            group.update(guardGroupLimit=2 * high, **guards)
        if family == "scroll":
            levels = {c.level for c, n in zip(pool, counts) if c.family == "scroll" and n > 0}
            group["objectIdInclude"] = sorted(spell for level in levels for spell in spells[level][2])
        targets[kind] = group
        if kind == "shrines":
            # The map holds at most 32 shrines of a level: what the zone's shrines cannot take once
            # their limit is met goes to scrolls of the same spells, which have no limit, as in the
            # legacy draw.
            group["score"]["SpellCommon"]["consumeRemain"] = False
            levels = {c.level for c, n in zip(pool, counts) if c.family == "shrine" and n > 0}
            targets["shrines_scrolls"] = dict(
                common, generatorsInclude=["scrolls"], preferredHeats=sorted(heats_of[counted]), guardGroupLimit=2 * high,
                objectIdInclude=sorted(spell for level in levels for spell in spells[level][2]),
                score={"SpellCommon": {"target": 0, "maxRemain": target, "consumeRemain": True}}, **guards)
    return targets, undrawn


_zone_cache = {}


def zone_draws_cached(pool, bands, threshold, groups):
    key = (tuple(bands), threshold, round(groups, 6))
    if key not in _zone_cache:
        _zone_cache[key] = treasure.zone_draws(pool, bands, threshold, groups, ZONE_RUNS)
    return _zone_cache[key]


# The legacy generator puts up to three piles of a mine's resource on the strip of tiles below the
# mine, each with an even chance.
MINE_PILE_TILES = 3
MINE_PILE_CHANCE = 0.5


def mines_of(zone, values, key, notes):
    """The zone's minimum mines of each resource, each scored at its value and guarded at twice its
    legacy value, and the piles beside them: on average the strip's tiles at their chance per
    mine, at the pile's worth (piles of any resource: a group cannot name the mine's); the mine
    density (more mines by the size of the zone) the native zone cannot hold."""
    records, target, piles = {}, 0, {}
    for name, low in sorted(zone.get("mines_min", {}).items()):
        if low <= 0:
            continue
        value, legacy, pile = values[name]
        records[name] = {"resourceId": resource_id(name), "frequency": low, "minZone": low, "maxZone": low,
                         "value": value, "guard": 2 * legacy}
        target += low * value
        attr = "Gold" if name == "gold" else "Resource"
        piles[attr] = piles.get(attr, 0) + int(low * MINE_PILE_TILES * MINE_PILE_CHANCE * pile)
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


def zone_record(zone, key, players, values, candidates, spells, pickups, mains, notes):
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
    sod_factions = [f for f in factions if f in treasure.FACTION_KEYS]
    if len(sod_factions) == 1:
        z["mainTownFaction"] = faction_id(sod_factions[0])
    elif factions and set(sod_factions) != set(treasure.FACTION_KEYS):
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
        z["zoneGuardPercent"] = guard_percent(zone)
        z["guardMinStrength"] = treasure.MIN_GUARD
    if monsters.get("match_to_town") or (monsters.get("factions") and set(monsters["factions"]) - {"cove", "factory",
                                                                                                 "bulwark"}
                                          != set(treasure.FACTION_KEYS)):
        notes.add("factions of the guards", key)
    targets, undrawn = band_targets(zone, candidates, spells, pickups, 10)
    generators = {}
    if undrawn and "pandoras" in targets:
        generators["pandoras"] = {"records": {name: None for name in undrawn}}
    mines, target, piles = mines_of(zone, values, key, notes)
    if mines:
        generators["mines"] = {"isEnabled": True, "records": mines}
        score = {"ResourceGen": {"target": target, "maxRemain": target, "consumeRemain": True}}
        score.update({attr: {"target": amount, "maxRemain": amount, "consumeRemain": True}
                      for attr, amount in piles.items()})
        targets["mines"] = {"isEnabled": True, "generatorsInclude": ["mines", "resources"], "preferredHeats": [1, 2, 3],
                            "placementOrder": 0, "perZone": True,
                            "guardThreshold": guard_threshold(zone), "score": score}
    if generators:
        z["generators"] = generators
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


def native_template(facts, records, template, notes, store, search=()):
    key = template["key"]
    players = player_ids(facts)
    values = mine_values(facts)
    candidates = treasure.candidates(facts, records)
    spells = treasure.spell_levels(facts)
    pickups = pickup_visitables(facts)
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
        z = zone_record(zone, key, players, values, candidates, spells, pickups, mains, notes)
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
        path = {"guard": int(treasure.legacy_guard(c.get("guard_value", 0), treasure.MAP_STRENGTH_NORMAL))}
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


def all_templates(facts, records, folder, store, search=()):
    """The native templates of the tables, generated on the records of the SoD database."""
    notes = Notes()
    result = {}
    for template in load(folder):
        native, sizes = native_template(facts, records, template, notes, store, search)
        result[template["key"]] = (native, sizes)
    return result, notes


def dumps(doc):
    return json.dumps(doc, ensure_ascii=False, sort_keys=True, indent=4) + "\n"
