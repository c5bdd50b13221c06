"""Resources, players, terrains and the game rules."""

from .common import Lacks, is_hota, ratio, record_id
from .facts import number
from .ids import resource_id, terrain_id

RARITY = {"gold": "Gold", "common": "Common", "rare": "Rare"}

# The template of the hero object defs the database build makes for every faction: the tables'
# adventure-map hero of the first class, whose class and sub id the build sets per faction.
HERO_TEMPLATE = "ah00_e"


def resources(facts, db, lacks):
    result = {}
    for row in facts.resources:
        rid = resource_id(row["key"])
        legacy = number(row["legacy_id"])
        result[rid] = {
            "legacyId": legacy,
            "untranslatedName": row["name"],
            # Amounts on the map count in steps of the pile (gold in hundreds); the value is that of one step.
            "pileSize": number(row["pile_step"]),
            "value": number(row["trade_value"]) * number(row["pile_step"]),
            "rarity": RARITY[row["rarity"]],
            "pres": {"orderKingdom": legacy, "orderCommon": legacy, "name": {"ts": {"en_US": row["name"]}}},
        }
        lacks.add(db, "resources", Lacks.UNEXPRESSED, "pile amount range (pile_size)", rid)
        lacks.add(db, "resources", Lacks.UNEXPRESSED, "mine name and daily income", rid)
    return result


def players(facts, db, lacks):
    result = {}
    for row in facts.players:
        legacy = number(row["legacy_id"])
        playable = row["playable"] == "1"
        # The neutral colour is the player "None" that maps and the generator name.
        pid = record_id("sod", "player", row["key"]) if playable else "None"
        record = {
            "legacyId": legacy,
            "isPlayable": playable,
            "untranslatedName": row["name"],
            "pres": {"order": legacy if playable else 8, "name": {"ts": {"en_US": row["name"]}}},
        }
        if playable:
            record["pres"]["color"] = row["key"]
        result[pid] = record
        lacks.add(db, "players", Lacks.NO_FIGURE, "RGB colour and icon", pid)
    return result


def terrains(facts, db, lacks):
    result = {}
    for row in facts.terrains:
        if row["edition"] == "hota" and not is_hota(db):
            continue
        tid = terrain_id(row["key"])
        legacy = number(row["legacy_id"])
        record = {
            "legacyId": legacy,
            "untranslatedName": row["name"],
            "pres": {"order": legacy, "name": {"ts": {"en_US": row["name"]}}},
        }
        if row["movement_cost"]:
            record["moveCost"] = number(row["movement_cost"])
        if row["passable"] == "0":
            record["isObstacle"] = True
        result[tid] = record
    return result


class Rules:
    """The game_rules table by key, for the rows of one database (HotA rows are '<key>_hota')."""

    def __init__(self, facts, db):
        self.values = {}
        self.used = set()
        for row in facts.game_rules:
            key = row["key"]
            if row["edition"] == "hota":
                if not is_hota(db):
                    continue
                key = key[: -len("_hota")] if key.endswith("_hota") else key
            self.values[key] = row["value"]

    def get(self, key):
        self.used.add(key)
        return self.values[key]

    def has(self, key):
        return key in self.values


def chance(text):
    num, _, denom = text.partition("/")
    return ratio(int(num), int(denom)) if denom else ratio(int(num), 1)


def rng_rules(rules, name, lacks, db):
    low, high = int(rules.get(name + "_min")), int(rules.get(name + "_max"))
    positive = ["0/1"] + [chance(rules.get("%s_positive_chance_%d" % (name, i))) for i in range(1, high + 1)]
    negative = ["0/1"]
    for i in range(1, -low + 1):
        key = "%s_negative_chance_%d" % (name, i)
        if rules.has(key):
            negative.append(chance(rules.get(key)))
        else:
            # "no bad luck": one value for every level
            negative.append(chance(rules.get(name + "_negative_chance")))
    return {"positiveChances": positive, "negativeChances": negative, "maxEffectiveValue": high, "minEffectiveValue": low}


def game_rules(facts, db, lacks):
    rules = Rules(facts, db)
    record = {
        "luck": rng_rules(rules, "luck", lacks, db),
        "morale": rng_rules(rules, "morale", lacks, db),
        "physicalConst": {
            "maxEffectiveAttack": int(rules.get("attack_advantage_max_effective_points")),
            "maxEffectiveDefense": int(rules.get("defense_advantage_max_effective_points")),
            "attackValue": decimal_ratio(rules.get("attack_advantage_bonus_per_point")),
            "defenseValue": decimal_ratio(rules.get("defense_advantage_reduction_per_point")),
        },
        "limits": {"stacks": int(rules.get("army_stacks_max")), "maxHeroLevel": int(rules.get("max_hero_level"))},
    }
    lacks.add(db, "gameRules", Lacks.NO_FIGURE, "attack, defence, spell power and knowledge caps of heroes and units"
              " (0: no cap)", "gameRules")
    for key in rules.values:
        if key.startswith("level_") or key.startswith("experience_table") or key == "experience_formula_beyond_table":
            lacks.add(db, "gameRules", Lacks.UNEXPRESSED, "experience table rows (the rules model has its own table; it"
                      " differs from this one from level 14 on)", key)
        elif key not in rules.used:
            lacks.add(db, "gameRules", Lacks.UNEXPRESSED, "other game_rules rows (constants the record has no member"
                      " for; the rules model fixes some of them itself)", key)
    return {"": record}


def decimal_ratio(text):
    """A decimal fraction such as 0.025 as an exact ratio."""
    whole, _, fraction = text.partition(".")
    denom = 10 ** len(fraction)
    return ratio(int(whole or "0") * denom + int(fraction or "0"), denom)
