"""Map content: the object defs of every map object, the terrains' tile sheets, creature banks,
dwellings, obstacles, visitables, town buildings, and the def mappings of the units, artifacts,
resources and towns that stand on the map."""

import functools
from collections import OrderedDict

from .basics import HERO_TEMPLATE
from .common import Lacks, is_hota, record_id
from .facts import items, number, pairs, value_range
from .graphics import is_legacy_name
from .ids import faction_id, resource_id, terrain_id, unit_id

# Records the generator and the conversion look up by id keep those ids.
VISITABLE_IDS = {
    "shrine_of_magic_incantation": "sod.visitable.shrine1",
    "shrine_of_magic_gesture": "sod.visitable.shrine2",
    "shrine_of_magic_thought": "sod.visitable.shrine3",
    "shrine_of_magic_mystery": "hota.visitable.shrine4",
    "witch_hut": "sod.visitable.witchHut",
}

# Objects the legacy generator's object list does not hold: it never places them as treasure.
NOT_IN_LEGACY_LIST = {"freelancers_guild", "trading_post_snow", "cover_of_darkness", "eye_of_the_magi",
                      "hut_of_the_magi", "lighthouse"}

# The legacy generator places at most 200 pandora boxes on a map, of all kinds together (the facts'
# "The legacy generator itself", limits; the rows give no figure per kind).
PANDORA_MAP_LIMIT = 200

# The hero defs of the tables' hero classes: the build makes them per faction from "hero".
HERO_CLASS = 34

# Classes whose objects a generator kind of its own makes (shrines, skill huts, scrolls,
# pandoras), that the conversion keeps in lists of their own (garrisons, signs, quests,
# controlled visitables, scholars) or that only a map maker places (events, grails, boats,
# keys, teleports, prisons): no score attribute, so the visitable generator leaves them out.
NOT_GENERATED = {6, 8, 9, 10, 26, 33, 36, 42, 43, 44, 45, 53, 59, 62, 81, 83, 87, 88, 89, 90, 91, 93, 103, 111,
                 113, 212, 215, 219, 220}

UNIT_CLASS, ARTIFACT_CLASS, RESOURCE_CLASS, MINE_CLASSES, TOWN_CLASS, WAR_MACHINE_FACTORY = 54, 5, 79, (53, 220), 98, 106

TERRAIN_CHARS = ("water", "lava", "subterranean", "rough", "swamp", "snow", "grass", "sand", "dirt")

# A HotA template of a class that neither SoD, the config nor other maps give its def: a map
# maker's reuse of the picture, so no record maps it.
OTHER_CLASS = "other_class"


def hota_changes(facts):
    """SoD key -> the HotA template that changes it: a current one of the same class and subclass,
    of the highest HotA sub-format, then found in the most maps, then first in the table. The
    other HotA templates of the def are templates of their own."""
    sod = facts.object_defs.by_key()
    best = {}
    for row in facts.object_defs_hota:
        key = row["replaces_sod_key"]
        if not key or row["status"] != "current":
            continue
        if (row["class_id"], row["subclass_id"]) != (sod[key]["class_id"], sod[key]["subclass_id"]):
            continue
        rank = (-number(row["hota_format"], 0), -number(row["maps"]), number(row["legacy_id"]))
        if key not in best or rank < best[key][0]:
            best[key] = (rank, row)
    return {key: row for key, (_, row) in best.items()}


def changed_row(sod_row, hota_row):
    """The SoD template as HotA has it: the HotA figures under the SoD key, legacy id and source."""
    row = dict(hota_row)
    for column in ("legacy_id", "key", "source", "edition"):
        row[column] = sod_row[column]
    return row


def editor_terrains_within(inner, outer):
    """Whether the editor tabs of one template are among another's, the wasteland tab aside."""
    return all(not (a == "1" and b == "0") for a, b in zip(inner[1:], outer[1:]))


def newer_templates(facts, record_ids):
    """Record id of an older HotA template -> the record id of the current template that HotA maps
    of the later sub-format hold in its place: the same def, class, subclass and editor group, with
    its editor tabs among the newer one's; of several, the one with the fewest tabs, then the first
    in the table."""
    current = {}
    for row in facts.object_defs_hota:
        if row["status"] == "current" and row["hota_format"] == "3":
            current.setdefault((row["def"].lower(), row["class_id"], row["subclass_id"], row["editor_group"]), []).append(row)
    result = {}
    for row in facts.object_defs_hota:
        if row["status"] != "older":
            continue
        candidates = [newer for newer in current.get((row["def"].lower(), row["class_id"], row["subclass_id"],
                                                      row["editor_group"]), [])
                      if editor_terrains_within(row["editor_terrains"], newer["editor_terrains"])]
        if candidates:
            newer = min(candidates, key=lambda r: (r["editor_terrains"].count("1"), number(r["legacy_id"])))
            result[record_ids[row["key"]]] = record_ids[newer["key"]]
    return result


HOTA_KEY_PREFIX = "hota_"


def hota_record_ids(facts, changes):
    """HotA key -> record id: the SoD key for the template that changes a SoD one; the key without
    its prefix for the templates of a def SoD does not have, so that a map's def name finds the
    def's first template as SoD names do (`avxtwngt`); the key for the other templates of SoD defs."""
    result = {row["key"]: key for key, row in changes.items()}
    for row in facts.object_defs_hota:
        if row["key"] not in result:
            new_def = not row["replaces_sod_key"] and row["key"].startswith(HOTA_KEY_PREFIX)
            result[row["key"]] = row["key"][len(HOTA_KEY_PREFIX):] if new_def else row["key"]
    return result


def all_def_rows(facts, db):
    """Every template the database holds, the hero ones included, in table order: the SoD rows,
    in HotA as HotA changes them, then the other HotA templates under their record ids."""
    return hota_def_rows(facts) if is_hota(db) else list(facts.object_defs)


@functools.lru_cache(maxsize=None)
def hota_def_rows(facts):
    """The templates of the HotA databases. An older HotA template is a substitute of the newer one
    ("substitute_for"), so that records map the newer one only."""
    changes = hota_changes(facts)
    record_ids = hota_record_ids(facts, changes)
    newer = newer_templates(facts, record_ids)
    used = {row["key"] for row in changes.values()}
    rows = [changed_row(row, changes[row["key"]]) if row["key"] in changes else row for row in facts.object_defs]
    for row in facts.object_defs_hota:
        if row["key"] in used:
            continue
        rid = record_ids[row["key"]]
        row = dict(row, key=rid)
        if rid in newer:
            row["substitute_for"] = newer[rid]
        rows.append(row)
    keys = [row["key"] for row in rows]
    if len(set(keys)) != len(keys):
        raise RuntimeError("object_defs_hota: two templates under one record id")
    return rows


def def_rows(facts, db):
    """The templates the database holds as records: every one but the hero ones, which the database
    build makes from "hero"."""
    return [row for row in all_def_rows(facts, db) if number(row["class_id"]) != HERO_CLASS]


def hero_template(facts, db):
    """The template the build copies for the hero defs: the first hero's, ah00_e."""
    return next(row for row in all_def_rows(facts, db) if row["key"] == HERO_TEMPLATE)


def class_templates(facts, key):
    """The current HotA hero templates of a hero class (the build names a hero def after the class's
    sprite with an "e" appended)."""
    return [row for row in facts.object_defs_hota
            if number(row["class_id"]) == HERO_CLASS and row["subclass_key"] == key and row["status"] == "current"]


def def_record(row):
    record = {
        "legacyId": number(row["legacy_id"]),
        "defFile": def_stem(row),
        "objId": number(row["class_id"]),
        "subId": number(row["subclass_id"], -1),
        "type": number(row["editor_group"]),
        "priority": number(row["overlay"]),
        "blockMap": [int(c) for c in row["block_mask"]],
        "visitMap": [int(c) for c in row["visit_mask"]],
        "terrainsHard": [int(c) for c in row["allowed_terrains"]],
        "terrainsSoft": [int(c) for c in row["editor_terrains"]],
    }
    if row.get("substitute_for"):
        record["substituteFor"] = row["substitute_for"]
        record["substituteKey"] = row["key"]
    return record


def stem(name, suffix):
    """A file name without its suffix (compared in any case): the resource id of the file."""
    return name[: -len(suffix)] if name.lower().endswith(suffix) else name


def def_stem(row):
    """The sprite of a def: its file name without the suffix, in lower case; a repeated def name
    keeps the sprite of the first."""
    return stem(row["def"], ".def").lower()


def named_templates(rows):
    """Def name -> the template a map's def of that name finds first: the one whose record id is
    the name."""
    return {row["key"]: row for row in rows if row["key"] == def_stem(row)}


def found_under_another_class(row, named):
    found = named.get(def_stem(row))
    return found is not None and found["class_id"] != row["class_id"]


def object_defs(facts, db, lacks):
    result = {}
    rows = def_rows(facts, db)
    named = named_templates(rows)
    for row in rows:
        result[row["key"]] = def_record(row)
        if row["edition"] != "hota":
            continue
        if row["source"] == "vcmi_config":
            lacks.add(db, "objectDefs", Lacks.NO_FIGURE, "allowed terrains of the HotA templates known from the mod's"
                      " config only (none; the editor terrains as the config gives them)", row["key"])
        if row["status"] == OTHER_CLASS:
            lacks.add(db, "objectDefs", Lacks.UNEXPRESSED, "HotA templates that reuse a picture under another class"
                      " (map makers' templates): no record maps them", row["key"])
        if found_under_another_class(row, named) and row["status"] != OTHER_CLASS:
            lacks.add(db, "objectDefs", Lacks.UNEXPRESSED, "HotA templates of a def whose name finds its template of"
                      " another class: no record maps them", row["key"])
        if number(row["subclass_id"]) is None:
            lacks.add(db, "objectDefs", Lacks.NO_FIGURE, "subclass of HotA templates known from the mod's config only"
                      " (-1; no record maps them)", row["key"])
    return result


def database_object_defs(facts, db, lacks):
    """Every template of the tables (the build makes the hero ones per faction from "hero")."""
    result = object_defs(facts, db, lacks)
    result["hero"] = def_record(hero_template(facts, db))
    for name in ("ava0128w", "avwtprsn", "avxboat5", "avxhcamp"):
        if name not in result:
            lacks.add(db, "objectDefs", Lacks.NO_FIGURE, "defs the conversion names for a pandora box, prison or random hero on"
                      " water and a hero camp (not in the tables: such objects cannot be written)", name)
    lacks.add(db, "objectDefs", Lacks.NO_FIGURE, "hero-on-boat template \"heroboat\": no boat sprite of a hero in the tables,"
              " so the build makes no boat defs", "heroboat")
    return result


def mapping(keys):
    """Def mappings of a record: the first def is the default variant, the others are named by
    their def id (the compact form when there is one)."""
    keys = list(keys)
    if not keys:
        return None
    if len(keys) == 1:
        return keys[0]
    return {"m": {("" if i == 0 else key): key for i, key in enumerate(keys)}}


class Defs:
    """The database's defs that records map, by class and subclass, in table order: neither the
    substitutes of other templates, nor the templates of another class than their def's, nor those
    without a subclass, nor those whose def name finds a template of another class (a map's def
    is looked up by its name first)."""

    def __init__(self, facts, db):
        rows = def_rows(facts, db)
        named = named_templates(rows)
        self.rows = [row for row in rows if row.get("status") != OTHER_CLASS and number(row["subclass_id"]) is not None
                     and not row.get("substitute_for") and not found_under_another_class(row, named)]
        self.by_key = {row["key"]: row for row in self.rows}
        self.sod_keys = set(facts.object_defs.by_key())
        self.by_class = OrderedDict()
        for row in self.rows:
            self.by_class.setdefault(number(row["class_id"]), []).append(row)

    def of(self, class_id, subclass_id=None):
        return [row["key"] for row in self.rows_of(class_id, subclass_id)]

    def rows_of(self, class_id, subclass_id=None):
        return [row for row in self.by_class.get(class_id, [])
                if subclass_id is None or number(row["subclass_id"]) == subclass_id]

    def water_only(self, keys):
        return bool(keys) and all(self.by_key[key]["allowed_terrain_keys"] == "water" for key in keys)


def link_defs(facts, db, lacks, records, defs):
    """Def mappings of the units, artifacts, resources and towns."""
    for row in facts.units:
        uid = record_id(row["edition"], "unit", row["key"])
        if uid in records["units"]:
            keys = defs.of(UNIT_CLASS, number(row["legacy_id"]))
            if keys:
                records["units"][uid]["objectDefs"] = mapping(keys)
            else:
                lacks.add(db, "units", Lacks.NO_FIGURE, "adventure-map object def (no def of the unit in the tables)", uid)
    for aid, artifact in records["artifacts"].items():
        keys = defs.of(ARTIFACT_CLASS, artifact["legacyId"]) if artifact.get("legacyId", -1) >= 0 else []
        if keys:
            artifact["objectDefs"] = mapping(keys)
        elif artifact.get("legacyId", -1) >= 0:
            lacks.add(db, "artifacts", Lacks.NO_FIGURE, "adventure-map object def (no def of the artifact in the tables)", aid)
    for row in facts.resources:
        resource = records["resources"][resource_id(row["key"])]
        legacy = number(row["legacy_id"])
        resource["objectDefs"] = mapping(defs.of(RESOURCE_CLASS, legacy))
        mines = [key for class_id in MINE_CLASSES for key in defs.of(class_id, legacy)]
        resource["minesDefs"] = mapping(mines)
    for row in facts.factions:
        fid = faction_id(row["key"])
        if fid not in records["factions"] or number(row["legacy_id"]) < 0:
            continue
        town = town_defs(defs, number(row["legacy_id"]))
        if town:
            records["factions"][fid]["objectDefs"] = town
        else:
            lacks.add(db, "factions", Lacks.NO_FIGURE, "town object defs (no town def of the faction in the tables)", fid)


def town_defs(defs, legacy):
    """A town's defs: the SoD one without a fort is the default variant, the one with a fort "FORT"
    (the variant the generator and the conversion name); a faction with one SoD town def has it as
    the default. The HotA templates follow under their def ids; of a faction that SoD does not
    have, the one found in the most HotA maps is the default."""
    rows = defs.rows_of(TOWN_CLASS, legacy)
    fortified = [row["key"] for row in rows if row["key"] in defs.sod_keys and row["source"] == "zobjcts"]
    plain = [row["key"] for row in rows if row["key"] in defs.sod_keys and row["source"] != "zobjcts"]
    hota = [row for row in rows if row["key"] not in defs.sod_keys]
    if plain and fortified:
        result = {"": plain[0], "FORT": fortified[0]}
    elif plain or fortified:
        result = {"": (plain + fortified)[0]}
    elif hota:
        first = min(hota, key=lambda row: (row["status"] != "current", -number(row["maps"]), number(row["legacy_id"])))
        result = {"": first["key"]}
    else:
        return None
    for row in hota:
        if row["key"] not in result.values():
            result[row["key"]] = row["key"]
    return result[""] if len(result) == 1 else {"m": result}


def terrain_pres(row, db, lacks, tid):
    pres = {}
    if row["tile_def"]:
        pres["defFile"] = stem(row["tile_def"], ".def").lower()
    else:
        lacks.add(db, "terrains", Lacks.NO_FIGURE, "tile sheet name (the HotA sheets are not named in the tables)", tid)
    if row["music"]:
        pres["music"] = stem(row["music"], ".mp3")
    backgrounds = [stem(name, ".bmp").lower() for name in items(row["battlefield_backgrounds"]) if is_legacy_name(name)]
    if backgrounds:
        pres["backgroundsBattle"] = backgrounds
    elif row["battlefield_backgrounds"]:
        lacks.add(db, "terrains", Lacks.NO_FIGURE, "battle backgrounds (the tables name no archive file of them)", tid)
    for column, key in (("dirt_border_offset", "dirtBorderTilesOffset"), ("sand_border_offset", "sandBorderTilesOffset"),
                        ("mixed_border_offset", "mixedBorderTilesOffset"),
                        ("special_border_offset", "specialBorderTilesOffset"), ("center_offset", "centerTilesOffset"),
                        ("center_count", "centerTilesCount"), ("center_clear_count", "centerTilesClearCount")):
        pres[key] = number(row[column])
    counts = {name: int(value) for name, value in pairs(row["border_counts"])}
    if counts:
        pres["borderCounts"] = counts
    if row["has_rotations"] == "1":
        pres["hasRotations"] = True
    for column, key in (("minimap_unblocked", "minimapUnblocked"), ("minimap_blocked", "minimapBlocked")):
        if row[column]:
            pres[key] = [int(v) for v in items(row[column])]
    return pres


def tile_base(row):
    """Which border the neighbours of a terrain draw: sand towards the terrains whose sheet has no
    border group towards dirt (sand, water, rock), dirt towards the others."""
    if row["key"] == "dirt":
        return "Dirt"
    return "Sand" if number(row["dirt_border_offset"]) < 0 else "Dirt"


def complete_terrains(facts, db, lacks, terrains):
    for row in facts.terrains:
        tid = terrain_id(row["key"])
        if tid not in terrains:
            continue
        record = terrains[tid]
        record["pres"].update(terrain_pres(row, db, lacks, tid))
        record["tileBase"] = tile_base(row)
        lacks.add(db, "terrains", Lacks.UNEXPRESSED, "tile frame count (the sheet holds it)", tid)


def unit_ref(facts, key):
    return unit_id(facts.units.by_key()[key])


def amounts_text(cell):
    return ",".join("%s=%s" % (resource_id(name), value) for name, value in pairs(cell))


ARTIFACT_CLASSES = ("treasure", "minor", "major", "relic")


def bank_reward(facts, row):
    reward = {}
    if row["reward_resources"]:
        reward["resources"] = amounts_text(row["reward_resources"])
    filters = []
    for name, count in pairs(row["reward_artifacts"]):
        filters += [{"classes": [name]}] * int(count)
    if filters:
        reward["artifacts"] = filters
    units = [unit_ref(facts, name) + "=" + count for name, count in pairs(row["reward_units"])]
    if units:
        reward["units"] = units
    return reward


def banks(facts, db, lacks, defs):
    result = OrderedDict()
    for row in facts.creature_banks:
        if row["edition"] == "hota" and not is_hota(db):
            continue
        bid = record_id(row["edition"], "mapBank", row["bank_key"])
        class_id, subclass_id = number(row["class_id"]), number(row["subclass_id"])
        record = result.get(bid)
        if record is None:
            keys = defs.of(class_id, subclass_id)
            record = {"legacyId": number(row["legacy_id"]), "untranslatedName": row["name"],
                      "presentationParams": {"order": len(result), "name": {"ts": {"en_US": row["name"]}}},
                      "frequency": number(row["rmg_frequency"], 0), "rewards": [], "variants": []}
            if keys:
                record["objectDefs"] = mapping(keys)
                if defs.water_only(keys):
                    record["isWaterContent"] = True
            else:
                lacks.add(db, "mapBanks", Lacks.NO_FIGURE, "object defs (no def of the bank in the tables)", bid)
            if number(row["upgrade_chance"], 0) and row["upgrade_stack"]:
                record["upgradedStackIndex"] = number(row["upgrade_stack"]) - 1
            result[bid] = record
            lacks.add(db, "mapBanks", Lacks.UNEXPRESSED, "guard layout in the battle (narrow or wide)", bid)
            lacks.add(db, "mapBanks", Lacks.UNEXPRESSED, "combat, reward and AI values (the generator scores the reward)", bid)
            if number(row["upgrade_chance"], 0):
                lacks.add(db, "mapBanks", Lacks.UNEXPRESSED, "chance that a guard stack is upgraded (the generator draws"
                          " one in four)", bid)
        record["rewards"].append(bank_reward(facts, row))
        record["variants"].append({
            "name": row["key"], "rewardIndex": len(record["rewards"]) - 1, "frequencyRel": number(row["chance"]),
            "guards": [unit_ref(facts, name) + "=" + count for name, count in pairs(row["guard_stacks"])]})
    return dict(result)


def dwellings(facts, db, lacks, defs):
    result = {}
    for row in facts.dwellings:
        class_id = number(row["class_id"])
        if class_id not in (17, 20):
            continue  # random dwellings name their def directly
        if row["edition"] == "hota" and not is_hota(db):
            continue
        did = record_id(row["edition"], "dwelling", row["key"])
        keys = defs.of(class_id, number(row["subclass_id"]))
        if not keys:
            lacks.add(db, "dwellings", Lacks.NO_FIGURE, "object defs (not in the tables), so the dwelling is left out", did)
            continue
        record = {"creatureIds": [unit_ref(facts, key) for key in items(row["units"])], "objectDefs": mapping(keys)}
        if row["has_owner"] == "0":
            record["hasPlayer"] = False
        if row["guards"]:
            lacks.add(db, "dwellings", Lacks.UNEXPRESSED, "guards of the dwelling", did)
        result[did] = record
    # The war machine factory: the map format keeps it among the dwellings, with no owner.
    for row in facts.visitables:
        if number(row["class_id"]) == WAR_MACHINE_FACTORY:
            units = [name for token in items(row["reward"]) if token.startswith("recruit=")
                     for name in token[len("recruit="):].split("|")]
            result[record_id(row["edition"], "dwelling", row["key"])] = {
                "creatureIds": [unit_ref(facts, key) for key in units], "hasPlayer": False,
                "objectDefs": mapping(defs.of(WAR_MACHINE_FACTORY))}
    return result


def obstacles(facts, db, lacks, defs):
    """One record per def, so that the obstacle stage finds every footprint and terrain."""
    result = {}
    for row in facts.obstacles:
        for key in defs.of(number(row["class_id"])):
            edition = row["edition"] if key in defs.sod_keys else "hota"
            result[record_id(edition, "obstacle", key)] = {"objectDefs": key, "type": row["obstacle_type"]}
    return result


def reward_attr(row):
    """The score under which the generator counts a visitable, by what it gives: weekly income,
    experience, hero upgrades, gold or resources, artifacts, creatures, spells, else support."""
    reward = row["reward"]
    if row["visit"] == "weekly" and any(t in reward for t in ("gold=", "wood=", "ore=", "mercury=", "sulfur=",
                                                              "crystal=", "gems=", "resource_any")):
        return "ResourceGen"
    if "exp=" in reward or "level=+1" in reward:
        return "Experience" if "gold=" not in reward else "Gold"
    if "primary=" in reward or "upgrade" in reward:
        return "Upgrade"
    first_gold = reward.find("gold=")
    first_resource = min([reward.find(t) for t in ("resource_any", "wood=", "ore=", "mercury=", "sulfur=", "crystal=",
                                                   "gems=") if t in reward] or [-1])
    if first_gold >= 0 and (first_resource < 0 or first_gold < first_resource) and "artifact=" not in reward:
        return "Gold"
    if "artifact=" in reward:
        return "ArtSupport"
    if first_resource >= 0:
        return "Resource"
    if "units=" in reward or "recruit=" in reward:
        return "Army"
    if "spell=" in reward:
        return "SpellCommon"
    return "Support"


def visitable_id(row):
    return VISITABLE_IDS.get(row["key"]) or record_id(row["edition"], "visitable", row["key"])


def visitables(facts, db, lacks, defs):
    rows = [row for row in facts.visitables if row["edition"] != "hota" or is_hota(db)]
    listed = {}
    for row in facts.visitables:
        listed.setdefault(number(row["class_id"]), set()).add(number(row["subclass_id"]))
    removable = {number(row["class_id"]): row["removable"] for row in facts.map_objects}
    # The legacy generator's limits of a visitable, by edition and key.
    limits = {}
    for row in facts.rmg_objects:
        for link in row["links"].split(";"):
            if link.startswith("visitables:"):
                limits.setdefault((row["edition"], link[len("visitables:"):]), row)
    result = {}
    for row in rows:
        class_id, subclass_id = number(row["class_id"]), number(row["subclass_id"])
        if class_id == WAR_MACHINE_FACTORY:
            continue  # a dwelling
        vid = visitable_id(row)
        keys = defs.of(class_id, subclass_id)
        if subclass_id == 0:
            # The other subclasses of the class (key colours, monolith pairs) share its record.
            keys += [row2["key"] for row2 in defs.rows_of(class_id)
                     if number(row2["subclass_id"]) not in listed[class_id] and row2["key"] not in keys]
        record = {}
        if subclass_id == 0:
            record["legacyId"] = class_id
        # The generator's value and frequency: those of its object list (the legacy program's own
        # where the tables read them from it); the SoD generator places only what has an SoD figure
        # and what its list holds, and HotA's list fills in for HotA.
        limit = limits.get(("hota" if row["edition"] == "hota" else "sod", row["key"]))
        value, frequency = number(row["rmg_value"]), number(row["rmg_frequency"])
        if limit and limit["rmg_value"]:
            value, frequency = number(limit["rmg_value"]), number(limit["rmg_frequency"])
        if row["key"] in NOT_IN_LEGACY_LIST and not is_hota(db):
            value = None
        if value is None and is_hota(db) and "-" not in row["hota_tpl_value"]:
            value, frequency = number(row["hota_tpl_value"]), number(row["hota_tpl_frequency"])
        generated = class_id not in NOT_GENERATED and value and frequency is not None
        if generated:
            record.update({"attr": reward_attr(row), "value": value, "frequency": frequency})
        # The witch hut's limits hold for the skill huts, the shrines' for the shrines of their level.
        limited = generated or row["key"] == "witch_hut" or row["key"] in VISITABLE_IDS
        if limit and limited:
            if number(limit["max_per_zone"]):
                record["maxZone"] = number(limit["max_per_zone"])
            if number(limit["max_per_map"]):
                record["maxMap"] = number(limit["max_per_map"])
        if row["key"] == "pandoras_box":
            record["maxMap"] = PANDORA_MAP_LIMIT
        if removable.get(class_id) == "pick":
            record["visitKind"] = "Pick"
        if keys:
            record["objectDefs"] = mapping(keys)
        else:
            lacks.add(db, "mapVisitables", Lacks.NO_FIGURE, "object defs (no def of the object in the tables)", vid)
        lacks.add(db, "mapVisitables", Lacks.UNEXPRESSED, "what a visit gives, costs and how often (the map object's"
                  " kind decides)", vid)
        result[vid] = record
    # The abandoned mine: a visitable of the mine classes.
    keys = [key for class_id in MINE_CLASSES for key in defs.of(class_id, 7)]
    result["sod.visitable.abandoned_mine"] = {"objectDefs": mapping(keys)}
    lacks.add(db, "mapVisitables", Lacks.UNEXPRESSED, "guards and income of the abandoned mine",
              "sod.visitable.abandoned_mine")
    return result


def buildings(facts, db, lacks):
    """One record per bit of the h3m town's building masks; what the bit means in each faction,
    and the buildings' costs and requirements, the record cannot hold."""
    result = {}
    for row in facts.buildings_h3m_bits:
        if not row["name"]:
            continue
        bid = record_id("sod", "building", row["key"])
        legacy = number(row["legacy_id"])
        result[bid] = {"legacyId": legacy, "untranslatedName": row["name"],
                       "pres": {"order": legacy, "name": {"ts": {"en_US": row["name"]}}}}
    for row in facts.buildings:
        if row["edition"] == "hota" and not is_hota(db):
            continue
        lacks.add(db, "buildings", Lacks.UNEXPRESSED, "per-faction building: name, cost, requirements and what it"
                  " provides (the record is the h3m bit, the same for every faction)", row["key"])
    return result


def build(facts, db, lacks, records):
    """The map kinds of the database; also completes the terrains and the def mappings of the
    records built before."""
    defs = Defs(facts, db)
    complete_terrains(facts, db, lacks, records["terrains"])
    link_defs(facts, db, lacks, records, defs)
    result = {
        "mapBanks": banks(facts, db, lacks, defs),
        "dwellings": dwellings(facts, db, lacks, defs),
        "mapObstacles": obstacles(facts, db, lacks, defs),
        "mapVisitables": visitables(facts, db, lacks, defs),
        "buildings": buildings(facts, db, lacks),
    }
    note_land_without_templates(facts, db, lacks, defs, records["resources"], result["dwellings"])
    return result


def mapped_keys(mappings):
    if not mappings:
        return []
    return [mappings] if isinstance(mappings, str) else list(mappings["m"].values())


def note_land_without_templates(facts, db, lacks, defs, resources, dwellings):
    """The land terrains on which a mine or a dwelling has no template of its editor tabs: the
    generator gives each such object a template of its zone's terrain and fails without one."""
    land = [row["key"] for row in facts.terrains if row["passable"] == "1" and row["is_water"] != "1"
            and (row["edition"] != "hota" or is_hota(db))]
    for kind, records, member in (("resources", resources, "minesDefs"), ("dwellings", dwellings, "objectDefs")):
        for rid, record in records.items():
            tabs = {key for def_key in mapped_keys(record.get(member))
                    for key in items(defs.by_key[def_key]["editor_terrain_keys"])}
            for terrain in land:
                if terrain not in tabs:
                    what = "mine" if kind == "resources" else "dwelling"
                    lacks.add(db, kind, Lacks.NO_FIGURE, "%s template for the %s (none in the tables: generating a"
                              " zone of that terrain fails when it draws one)" % (what, terrain), rid)
