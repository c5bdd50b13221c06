"""The legacy generator's treasure rules: the objects a treasure band draws, the group rule and the
fill of a zone by its bands, as the facts describe the legacy program.

A zone's bands are taken in a weighted round robin by their densities, so each forms groups in
proportion to its density until the zone is full. A group's value is drawn in the band's range;
its first object (a structure or a pickup) is worth a quarter of that value up to all of it, and
pickups follow while the group lacks 1500 or more, or a third or more of its value: each worth a
quarter to five fourths of what it lacks. Objects are drawn by frequency among those whose limits
per zone leave room. A group worth the least guarded value or more is guarded as one unit.
"""

import bisect
import itertools
import random
import zlib

from .common import record_id
from .facts import number
from .mapobjects import NOT_GENERATED, NOT_IN_LEGACY_LIST, reward_attr, visitable_id

# h3m classes of the objects a hero picks up (removed on the visit); everything else is a structure.
PICKUP_CLASSES = {5, 6, 12, 29, 59, 62, 65, 66, 67, 68, 69, 76, 79, 81, 82, 86, 93, 101}

# The group rule: pickups follow while the group lacks this much or more (or a third of its value).
GROUP_REMAINDER = 1500

# Guard rule per protection index 1..5: the guard of a value V is max(0, V - m1) * c1 +
# max(0, V - m2) * c2, none below MIN_GUARD.
GUARD_M1 = (2500, 1500, 1000, 500, 0)
GUARD_C1 = (0.5, 0.75, 1.0, 1.5, 1.5)
GUARD_M2 = (7500, 7500, 7500, 5000, 5000)
GUARD_C2 = (0.5, 0.75, 1.0, 1.0, 1.5)
MIN_GUARD = 2000
ZONE_STRENGTH = {"weak": -1, "avg": 0, "strong": 1}
MAP_STRENGTH_NORMAL = 3
MAP_STRENGTH_STRONG = 4

SPELL_SCHOOLS = ("air", "earth", "fire", "water")
# Pandora boxes the generator makes: (key in rmg_objects, reward). A box of spells holds every
# allowed spell its filter selects, as the legacy box does.
PANDORAS = [("pandora_gold_%d" % (5000 * i), {"resources": {"gold": 5000 * i}}) for i in range(1, 5)] + \
           [("pandora_exp_%d" % (5000 * i), {"exp": 5000 * i}) for i in range(1, 5)] + \
           [("pandora_spells_level%d" % level, {"spells": {"levels": [level]}}) for level in range(1, 6)] + \
           [("pandora_spells_" + school, {"spells": {"schools": [school]}}) for school in SPELL_SCHOOLS] + \
           [("pandora_spells_60", {"spells": {"all": True}})]
# Creature boxes: the budget of each unit level (count = budget / the unit's worth).
PANDORA_CREATURE_BUDGETS = {1: 5000, 2: 7000, 3: 9000, 4: 12000, 5: 16000, 6: 21000, 7: 27000}

WITCH_HUT = "witch_hut"
SHRINE_KEYS = {1: "shrine_of_magic_incantation", 2: "shrine_of_magic_gesture", 3: "shrine_of_magic_thought"}
ARTIFACT_KEYS = {"treasure": "artifact_treasure", "minor": "artifact_minor", "major": "artifact_major",
                 "relic": "artifact_relic"}
FACTION_KEYS = ("castle", "rampart", "tower", "inferno", "necropolis", "dungeon", "stronghold", "fortress", "conflux")


def raw_guard(value, index):
    """The legacy guard of a value at a protection index (1..5), before the minimum."""
    i = min(max(index, 1), 5) - 1
    return max(0, value - GUARD_M1[i]) * GUARD_C1[i] + max(0, value - GUARD_M2[i]) * GUARD_C2[i]


def legacy_guard(value, index):
    """The legacy guard of a value; 0 when below the minimum."""
    guard = raw_guard(value, index)
    return guard if guard >= MIN_GUARD else 0


def least_guarded(index):
    """The least value the legacy rule guards at a protection index."""
    low, high = 0, 10 ** 6
    while low < high:
        mid = (low + high) // 2
        if legacy_guard(mid, index):
            high = mid
        else:
            low = mid + 1
    return low


class Candidate:
    """One object a band may draw: its legacy value, frequency and limits, whether a hero picks it
    up, the target family that makes it ("band", "pandora", "shrine", "scroll", or None for what no
    kind of the generator makes: it takes its draws and leaves them empty), and its score entries
    (attribute, share of the draws, mean worth, least and greatest worth of one object)."""

    def __init__(self, key, value, frequency, pickup, family, entries, zone_limit=None, map_limit=None, level=None,
                 visitable=None, tiles=1):
        self.key, self.value, self.frequency = key, value, frequency
        # The tiles it occupies (blocked or visited) at its smallest def.
        self.tiles = tiles
        self.pickup, self.family, self.entries = pickup, family, entries
        self.zone_limit, self.map_limit, self.level = zone_limit, map_limit, level
        # The id of the visitable record of a structure the visitables' kind makes.
        self.visitable = visitable
        self.bank = key.startswith("bank_")


def pile_worths(resource):
    """What the generator counts for a pile of the resource at its least, mean and greatest amount
    (the amount at the trade value)."""
    low, high = (int(x) for x in (resource["pile_size"].split("-") + resource["pile_size"].split("-"))[:2])
    value = number(resource["trade_value"])
    return low * value, (low + high) / 2 * value, high * value


def pile_worth(resource):
    """What the generator counts for a pile of the resource: its mean amount at the trade value."""
    return pile_worths(resource)[1]


def pile_entry(resource, share):
    low, mean, high = pile_worths(resource)
    return ("Gold" if resource["key"] == "gold" else "Resource", share, mean, low, high)


def spell_levels(facts):
    """Per spell level: the number of teachable SoD spells, their summed worth, their ids, and their
    least and greatest worth."""
    result = {level: [0, 0, [], None, 0] for level in range(1, 6)}
    for row in facts.spells:
        if row["edition"] == "hota" or row["teachable"] != "1" or row["water_only"] == "1":
            continue
        entry = result.get(number(row["level"], 0))
        if entry is not None:
            worth = number(row["ai_value_none"], 0)
            entry[0] += 1
            entry[1] += worth
            entry[2].append(record_id("sod", "spell", row["key"]))
            entry[3] = worth if entry[3] is None else min(entry[3], worth)
            entry[4] = max(entry[4], worth)
    for entry in result.values():
        entry[3] = entry[3] or 0
    return result


def spell_attr(spell):
    """The score attribute of a spell record: offensive spells (the database counts damage and summons
    as offensive) and control spells have their own."""
    tags = spell.get("tags") or []
    if "offensive" in tags or spell.get("type") in ("offensive", "summon"):
        return "SpellOffensive"
    return "Control" if "control" in tags else "SpellCommon"


def spell_box_score(records, selection):
    """What the generator counts for a box of the allowed spells (teachable, of land maps) that the
    filter selects: per attribute the best spell's worth, times 3/2."""
    best = {}
    for spell in records["spells"].values():
        if not spell.get("isTeachable", True) or spell.get("isWaterContent") or spell.get("isEnabledByDefault") is False:
            continue
        if not selection.get("all") and (
                spell["level"] not in selection.get("levels", [spell["level"]])
                or (spell["school"] != "any" and spell["school"] not in selection.get("schools", [spell["school"]]))):
            continue
        attr = spell_attr(spell)
        best[attr] = max(best.get(attr, 0), spell["value"])
    return {attr: value * 3 // 2 for attr, value in sorted(best.items())}


def dwelling_worths(facts):
    """Per creature level, the mean, least and greatest worth of a dwelling of the SoD factions'
    plain units: its weekly growth times the unit's value (the legacy value without the share of the
    map's zones of the unit's faction, which depends on the map)."""
    result = {}
    for tier in range(1, 8):
        worths = [number(u["growth"]) * number(u["ai_value"]) for u in facts.units
                  if u["edition"] != "hota" and u["level"] == str(tier) and u["upgraded"] == "0"
                  and u["faction"] in FACTION_KEYS]
        if worths:
            result[tier] = (sum(worths) // len(worths), min(worths), max(worths))
    return result


def spell_entry(spells, level):
    """The score of a shrine or scroll of the spell level: its spell's worth."""
    count, total, _, low, high = spells[level]
    mean = total / max(1, count)
    return ("SpellCommon", 1.0, mean, low, high)


def amounts(text):
    """The (id, amount) pairs of a compact amount text ("gold=1500,sod.resource.wood=5")."""
    result = []
    for part in filter(None, text.split(",")):
        name, _, amount = part.partition("=")
        result.append((name.strip(), int(amount)))
    return result


def artifact_shares(records):
    """Per artifact class: the shares of its artifacts the generator scores as ArtStat (those with
    statistics) and as ArtSupport."""
    result = {}
    for artifact in records["artifacts"].values():
        entry = result.setdefault(artifact.get("class"), [0, 0])
        entry[0 if artifact.get("statBonus") else 1] += 1
    return {name: (stat / (stat + other), other / (stat + other)) for name, (stat, other) in result.items() if stat + other}


def reward_score(reward, records, classes):
    """What the generator counts for a reward: gold and resources by their pieces at their worth,
    creatures at their value, artifacts at their class's value under the class's shares."""
    score = {}
    for name, amount in amounts(reward.get("resources", "")):
        resource = records["resources"][name]
        attr = "Gold" if resource["rarity"] == "Gold" else "Resource"
        score[attr] = score.get(attr, 0) + amount // resource["pileSize"] * resource["value"]
    for unit in reward.get("units", []):
        name, _, count = unit.partition("=")
        score["Army"] = score.get("Army", 0) + int(count) * records["units"][name]["value"]
    for filter_ in reward.get("artifacts", []):
        for name in filter_.get("classes", []):
            value, (stat, support) = classes[name]
            score["ArtStat"] = score.get("ArtStat", 0) + value * stat / len(filter_["classes"])
            score["ArtSupport"] = score.get("ArtSupport", 0) + value * support / len(filter_["classes"])
    return score


def bank_scores(records, classes):
    """Per bank record and attribute: the mean score of its variants (weighted by their chances), and
    the least and greatest score of one variant."""
    result = {}
    for bid, bank in records["mapBanks"].items():
        total = sum(v["frequencyRel"] for v in bank["variants"]) or 1
        mean, bounds = {}, {}
        for variant in bank["variants"]:
            for attr, value in reward_score(bank["rewards"][variant["rewardIndex"]], records, classes).items():
                mean[attr] = mean.get(attr, 0) + value * variant["frequencyRel"] / total
                low, high = bounds.get(attr, (value, value))
                bounds[attr] = (min(low, value), max(high, value))
        result[bid] = {attr: (value, *bounds[attr]) for attr, value in mean.items() if value > 0}
    return result


def footprints(facts):
    """The tiles an object occupies (blocked or visited) at its smallest def, per (class, subclass)
    and per class."""
    result = {}
    for row in facts.object_defs:
        tiles = len(set(filter(None, (row["blocked_tiles"] + ";" + row["visitable_tiles"]).split(";"))))
        if tiles <= 0:
            continue
        for key in ((number(row["class_id"]), number(row["subclass_id"])), number(row["class_id"])):
            result[key] = min(result.get(key, tiles), tiles)
    return result


def candidates(facts, records):
    """Every object of the legacy object list that a land zone's bands draw (the SoD rows), scored
    as the generator scores it in the database records."""
    visitables = {row["key"]: row for row in facts.visitables}
    shares = artifact_shares(records)
    classes = {row["key"][len("artifact_"):]: (number(row["rmg_value"]), shares.get(row["key"][len("artifact_"):], (0.5, 0.5)))
               for row in facts.rmg_objects if row["edition"] == "sod" and row["key"].startswith("artifact_")}
    banks = bank_scores(records, classes)
    resources = {row["key"]: row for row in facts.resources}
    spells = spell_levels(facts)
    sizes = footprints(facts)
    result = []
    for row in facts.rmg_objects:
        if row["edition"] != "sod" or not row["guarded"] or row["terrains"] == "water":
            continue
        key, class_id = row["key"], number(row["class_id"])
        value, frequency = number(row["rmg_value"]), number(row["rmg_frequency"])
        if key in NOT_IN_LEGACY_LIST or not frequency:
            continue
        pickup = class_id in PICKUP_CLASSES
        limits = dict(zone_limit=number(row["max_per_zone"]), map_limit=number(row["max_per_map"]),
                      tiles=sizes.get((class_id, number(row["subclass_id"])), sizes.get(class_id, 1)))
        link = row["links"].split(";")[0]
        if key.startswith("creature_generator_"):
            # A dwelling of each creature level of the zone faction, each at the frequency.
            for tier, worth in sorted(dwelling_worths(facts).items()):
                result.append(Candidate("dwelling_level%d" % tier, worth[0], frequency, False, "band",
                                        [("ArmyDwelling", 1.0, *worth)], level=tier, tiles=sizes.get(class_id, 1)))
            continue
        if key.startswith("pandora_creatures_level"):
            tier = int(key[len("pandora_creatures_level"):])
            budget = PANDORA_CREATURE_BUDGETS[tier]
            result.append(Candidate(key, budget, frequency, True, "pandora", [("pandora:ArmyAux", 1.0, budget, budget, budget)],
                                    level=tier, **limits))
            continue
        if not value:
            continue
        entries, family = [], "band"
        if key.startswith("resource_"):
            resource = resources[key[len("resource_"):]]
            entries.append(pile_entry(resource, 1.0))
        elif key == "random_resource":
            # A random pile becomes a pile of any resource: each takes its share at its own worth.
            entries += [pile_entry(r, 1.0 / len(facts.resources)) for r in facts.resources]
        elif key.startswith("artifact_"):
            stat, support = classes[key[len("artifact_"):]][1]
            entries += [(attr, share, value, value, value) for attr, share in (("ArtStat", stat), ("ArtSupport", support))
                        if share > 0]
        elif key in dict(PANDORAS):
            reward = dict(PANDORAS)[key]
            family = "pandora"
            if "spells" in reward:
                entries += [("pandora:" + attr, 1.0, worth, worth, worth)
                            for attr, worth in spell_box_score(records, reward["spells"]).items()]
            else:
                experience = reward.get("exp")
                worth = experience * 5 // 4 if experience else value
                entries.append(("pandora:Experience" if experience else "pandora:Gold", 1.0, worth, worth, worth))
        elif key == WITCH_HUT:
            entries.append(("Upgrade", 1.0, value, value, value))
        elif key in SHRINE_KEYS.values():
            level = next(lv for lv, k in SHRINE_KEYS.items() if k == key)
            family = "shrine"
            entries.append(spell_entry(spells, level))
            result.append(Candidate(key, value, frequency, pickup, family, entries, level=level, **limits))
            continue
        elif key.startswith("spell_scroll_level"):
            level = int(key[len("spell_scroll_level"):])
            family = "scroll"
            entries.append(spell_entry(spells, level))
            result.append(Candidate(key, value, frequency, pickup, family, entries, level=level, **limits))
            continue
        elif link.startswith("creature_banks:"):
            # A bank scores all that its reward holds.
            score = banks.get(record_id("sod", "mapBank", link.split(":")[1]), {})
            entries += [(attr, 1.0, *worths) for attr, worths in sorted(score.items())]
        elif link.startswith("visitables:") and class_id not in NOT_GENERATED:
            row_visitable = visitables[link.split(":")[1]]
            entries.append((reward_attr(row_visitable), 1.0, value, value, value))
            if not pickup:
                result.append(Candidate(key, value, frequency, pickup, family, entries, visitable=visitable_id(row_visitable),
                                        **limits))
                continue
        else:
            # Prisons, seer's huts and the like: drawn, but no kind of the generator makes them.
            family = None
        result.append(Candidate(key, value, frequency, pickup, family, entries, **limits))
    return result


class Draws:
    """What a zone's bands draw, per band: the mean number of each candidate per group, in guarded
    and in unguarded groups, and the mean number of groups that were guarded."""

    def __init__(self, count):
        self.guarded = [0.0] * count
        self.open = [0.0] * count
        self.groups = 0.0
        self.guarded_groups = 0.0
        self.values = 0.0


def zone_draws(pool, bands, threshold, groups, runs=200):
    """The legacy fill of a zone over runs: bands (min, max, density) form groups in the weighted
    round robin by density, `groups` groups in all (the fraction of a last group by its chance);
    limits per zone hold over the zone. A group worth `threshold` or more is guarded. Returns one
    Draws per band, as means per zone. A fixed seed keeps it the same on every machine."""
    active = [i for i, (low, high, density) in enumerate(bands) if high >= 100 and density > 0]
    result = [Draws(len(pool)) for _ in bands]
    if not active or groups <= 0:
        return result
    order = sorted(range(len(pool)), key=lambda i: (pool[i].value, i))
    values = [pool[i].value for i in order]
    rng = random.Random(zlib.crc32(repr((bands, threshold, round(groups, 6))).encode()))
    product = 1
    for i in active:
        product *= bands[i][2]
    for _ in range(runs):
        left = {i: pool[i].zone_limit for i in range(len(pool)) if pool[i].zone_limit}
        weights = {True: [pool[i].frequency if pool[i].pickup else 0 for i in order],
                   False: [pool[i].frequency for i in order]}
        cumulative = {k: list(itertools.accumulate(w, initial=0.0)) for k, w in weights.items()}
        counters = {i: 0 for i in active}
        whole = int(groups)
        count = whole + (1 if rng.random() < groups - whole else 0)
        for _ in range(count):
            # The unfinished band with the lowest counter goes next; its step is the product over its density.
            band = min(active, key=lambda i: (counters[i], i))
            counters[band] += product / bands[band][2]
            low, high, _ = bands[band]
            total = rng.randint(low, max(low, high - 1))
            drawn, value = [], 0
            while True:
                lack = total - value
                if drawn and (value >= total or (lack < GROUP_REMAINDER and lack < value / 2)):
                    break
                # A group holds one structure at most; it leads the group.
                pickups_only = any(not pool[d].pickup for d in drawn)
                first_value, last_value = (total / 4, total) if not drawn else (lack / 4, lack * 5 / 4)
                first = bisect.bisect_left(values, first_value)
                last = bisect.bisect_right(values, last_value)
                cum = cumulative[pickups_only]
                if first >= last or cum[last] - cum[first] <= 0:
                    break
                point = cum[first] + rng.random() * (cum[last] - cum[first])
                pick = min(max(bisect.bisect_right(cum, point) - 1, first), last - 1)
                while weights[pickups_only][pick] <= 0:
                    pick -= 1
                index = order[pick]
                drawn.append(index)
                value += pool[index].value
                if index in left:
                    left[index] -= 1
                    if left[index] <= 0:
                        for kind in (True, False):
                            weights[kind][pick] = 0
                            cumulative[kind] = list(itertools.accumulate(weights[kind], initial=0.0))
            draws = result[band]
            draws.groups += 1
            draws.values += value
            guarded = value >= threshold
            if guarded:
                draws.guarded_groups += 1
            counts = draws.guarded if guarded else draws.open
            for index in drawn:
                counts[index] += 1
    for draws in result:
        draws.guarded = [n / runs for n in draws.guarded]
        draws.open = [n / runs for n in draws.open]
        draws.groups /= runs
        draws.guarded_groups /= runs
        draws.values /= runs
    return result
