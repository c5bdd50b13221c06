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

from . import layouts
from .basics import resource_id, terrain_id
from .common import record_id
from .facts import number, value_range
from .heroes import faction_id

# The frame the zone centres are given in; the generator rescales them to the chosen map size.
SIDE = 72

# Map sides of the legacy sizes; a template allows a side whose size code (side / 36)^2 lies in its range.
SIDES = (36, 72, 108, 144, 180, 216, 252)

# Score attributes a treasure band is made of; the band's value is shared out evenly.
BAND_ATTRS = ("Gold", "Resource", "ResourceGen", "ArtStat", "ArtSupport", "Army", "ArmyDwelling", "Experience",
              "Upgrade", "SpellCommon", "SpellOffensive", "Control", "Support")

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

def common_generators(facts):
    resources = {}
    for row in facts.resources:
        low, high = value_range(row["pile_size"])
        step = number(row["pile_step"])
        resources[row["key"]] = {"resource": resource_id(row["key"]), "amounts": list(range(low, high + 1, step))}
    return {
        "banks": {"isEnabled": True},
        # An artifact of the class is drawn from the pool of the class.
        "artifacts": {"isEnabled": True,
                      "records": {name: {"filter": {"classes": [name]}, "pool": {"classes": [name]}}
                                  for name in ("treasure", "minor", "major", "relic")}},
        "resources": {"isEnabled": True, "records": resources},
        "shrines": {"isEnabled": True,
                    "records": {"level%d" % level: {"filter": {"levels": [level], "teachableOnly": True},
                                                    "visualLevel": level} for level in (1, 2, 3)}},
        # A dwelling's value and guard derive from its creatures' growth and worth.
        "dwellings": {"isEnabled": True,
                      "records": {"level%d" % tier: {"level": tier * 10, "value": -1, "guard": -1} for tier in range(1, 8)}},
        "visitables": {"isEnabled": True},
    }


def mine_values(facts):
    """Score of a mine: its daily income at the resource's trade value."""
    return {row["key"]: number(row["mine_income"]) * number(row["trade_value"]) for row in facts.resources}


def band_targets(zone, max_heat):
    """A treasure band (values min to max, density) asks for density objects of the band's mean
    value. Its total is shared evenly over as many score attributes as shares of at least the
    band's minimum fit, taken in turn from BAND_ATTRS from a place that moves on with the zone and
    the band; each attribute admits single objects of the band's range, and a shortfall passes."""
    targets = {}
    bands = zone["treasure"]
    for i, band in enumerate(bands):
        low, high, density = band.get("min", 0), band.get("max", 0), band.get("density", 0)
        total = density * (low + high) // 2
        if total <= 0:
            continue
        count = max(1, min(len(BAND_ATTRS), total // max(low, 1)))
        share = total // count
        first = (zone["id"] * len(bands) + i) * 5
        attrs = [BAND_ATTRS[(first + k) % len(BAND_ATTRS)] for k in range(count)]
        score = {attr: {"target": share, "minSingle": low, "maxSingle": high, "maxRemain": share, "consumeRemain": True}
                 for attr in attrs}
        # The richest band lies farthest from the entrances, the poorest nearest.
        third = max_heat // len(bands)
        heats = list(range(max_heat - (i + 1) * third + 1, max_heat - i * third + 1))
        targets["band%d" % (i + 1)] = {"isEnabled": True, "generatorsExclude": ["mines"], "preferredHeats": heats,
                                       "score": score}
    return targets


def mines_of(zone, values, key, notes):
    """The zone's minimum mines of each resource, each scored at its value; the mine density (more
    mines by the size of the zone) the native zone cannot hold."""
    records, target = {}, 0
    for name, low in sorted(zone.get("mines_min", {}).items()):
        if low <= 0:
            continue
        value = values[name]
        records[name] = {"resourceId": resource_id(name), "frequency": low, "minZone": low, "maxZone": low,
                         "value": value, "guard": 2 * value}
        target += low * value
    if any(zone.get("mines_density", {}).values()):
        notes.add("mine density (more mines by the size of the zone)", key)
    return records, target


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


def zone_record(zone, key, players, values, mains, notes):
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
        if len(allowed) == 1:
            z["terrain"] = terrain_id(allowed[0])
        elif allowed:
            notes.add("allowed terrains (the native zone names one terrain or the faction's)", key)
    monsters = zone["monsters"]
    strength = monsters.get("strength")
    if strength == "none":
        z["zoneGuardPercent"] = 0
    elif strength in ("weak", "strong"):
        notes.add("monster strength weak or strong (the native zone has a guard percent, no figure for it)", key)
    if monsters.get("match_to_town") or (monsters.get("factions") and set(monsters["factions"]) - {"cove", "factory",
                                                                                                 "bulwark"}
                                          != set(FACTION_KEYS)):
        notes.add("factions of the guards", key)
    targets = band_targets(zone, 10)
    mines, target = mines_of(zone, values, key, notes)
    if mines:
        z["generators"] = {"mines": {"isEnabled": True, "records": mines}}
        targets["mines"] = {"isEnabled": True, "generatorsInclude": ["mines"], "preferredHeats": [1, 2, 3],
                            "score": {"ResourceGen": {"target": target, "maxRemain": target, "consumeRemain": True}}}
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
        z = zone_record(zone, key, players, values, mains, notes)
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
        path = {"guard": c.get("guard_value", 0)}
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
