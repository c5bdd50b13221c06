"""Spells: schools, levels, costs and the battle effects the rules model can run, with the spell
specialities of heroes in their formulas."""

from .common import Lacks, by_mastery, is_hota, ratio, record_id
from .facts import items, number
from .heroes import specialists

KIND = "spells"
LEVELS = ("none", "basic", "advanced", "expert")


def spell_id(key):
    return record_id("sod", "spell", key)


def spell_rows(facts, db):
    """The hero spells (legacy ids 0-69) as the database sees them: a HotA row replaces its base."""
    rows = {}
    for row in facts.spells:
        if row["kind"] == "creature_ability":
            continue
        if row["edition"] == "hota":
            if is_hota(db):
                rows[row["base_key"]] = row
        else:
            rows.setdefault(row["key"], row)
    return rows


def spell_ids(facts, db):
    return {key: spell_id(key) for key in spell_rows(facts, db)}


def effects(row):
    return [number(row["effect_" + level]) for level in LEVELS]


# Timed effects on a battle stack "u": the line for the mastery figure E (a Lua expression).
TIMED = {
    "shield": lambda e: "u.meleeDefense:add(100 - %s, 100)" % e,
    "air_shield": lambda e: "u.rangedDefense:add(%s, 100)" % e,
    "protection_from_air": lambda e: "u.magicReduce.air:mult(%s, 100)" % e,
    "protection_from_fire": lambda e: "u.magicReduce.fire:mult(%s, 100)" % e,
    "protection_from_water": lambda e: "u.magicReduce.water:mult(%s, 100)" % e,
    "protection_from_earth": lambda e: "u.magicReduce.earth:mult(%s, 100)" % e,
    "bless": lambda e: "u.primary.dmg.min = u.primary.dmg.max + %s; u.primary.dmg.max = u.primary.dmg.max + %s" % (e, e),
    "curse": lambda e: "u.primary.dmg.max = u.primary.dmg.min",
    "bloodlust": lambda e: "u.adMelee:incAtt(%s)" % e,
    "precision": lambda e: "u.adRanged:incAtt(%s)" % e,
    "weakness": lambda e: "u.primary.ad:incAtt(-(%s))" % e,
    "stone_skin": lambda e: "u.primary.ad:incDef(%s)" % e,
    "disrupting_ray": lambda e: "u.primary.ad:incDef(-(%s))" % e,
    "prayer": lambda e: "u.primary.ad:incAll(%s); u.primary.speed = u.primary.speed + %s" % (e, e),
    "mirth": lambda e: "u.rng:incMorale(%s)" % e,
    "sorrow": lambda e: "u.rng:incMorale(-(%s))" % e,
    "fortune": lambda e: "u.rng:incLuck(%s)" % e,
    "misfortune": lambda e: "u.rng:incLuck(-(%s))" % e,
    "haste": lambda e: "u.primary.speed = u.primary.speed + %s" % e,
    "slow": lambda e: "u.primary.speed = u.primary.speed * %s // 100" % e,
    "frenzy": lambda e: "u.primary.ad.att = u.primary.ad.att + u.primary.ad.def * %s // 100; u.primary.ad.def = 0" % e,
    "counterstrike": lambda e: "if u.maxRetaliations >= 0 then u.maxRetaliations = u.maxRetaliations + %s end" % e,
    "blind": lambda e: "u.canMove = false; u.canAttackMelee = false; u.canAttackRanged = false",
    "forgetfulness": lambda e: "if level >= 2 then u.canAttackRanged = false else u.rangedAttack:add(-50, 100) end",
}

# The figure of a timed effect that the table gives as "damage taken": the reduction instead.
TAKEN_PERCENT = {"air_shield"}

UNEXPRESSED_EFFECTS = {
    "fire_shield": "reflected melee damage",
    "anti_magic": "immunity to lower spell levels",
    "magic_mirror": "reflection of spells",
    "slayer": "attack bonus against named kinds of units",
    "berserk": "attacking the nearest stack",
    "hypnotize": "control of the stack and the hit point limit",
    "sacrifice": "hit points from the sacrificed stack",
    "dispel": "removal of spell effects",
    "teleport": "teleporting a stack",
    "remove_obstacle": "removal of obstacles",
    "clone": "cloning a stack",
    "quicksand": "quicksand patches",
    "force_field": "force field obstacle",
    "earthquake": "damage to walls",
    "land_mine": "mines that hurt a stack stepping on them (the damage formula is kept)",
    "fire_wall": "walls of fire that hurt a stack in them (the damage formula is kept)",
}

# Obstacle spells act on stacks that walk into them, never at once; they keep their damage figure.
OBSTACLE_DAMAGE = {"land_mine", "fire_wall"}


def speciality(facts, db, key):
    found = specialists(facts, db, "spell", key)
    formulas = {spec["formula"] for spec in found}
    if len(formulas) > 1:
        raise ValueError("spell '%s' has specialities of several formulas: %s" % (key, sorted(formulas)))
    return found[0] if found else None


def with_level_ratio(value, spec):
    """value + ceil(floor(heroLevel / unitLevel) * value * percent / 100) for a specialist."""
    return "%s + (isSpec and unitLevel > 0 and (heroLevel // unitLevel * (%s) * %s + 99) // 100 or 0)" % (
        value, value, spec["percent"])


def figure_with_spec(e, spec):
    """A timed effect's figure E under the hero's speciality; None when the formula does not fit."""
    formula = spec["formula"]
    if formula == "spell_tier_table":
        return "%s + (isSpec and (%s)[unitLevel] or 0)" % (e, "{" + spec["tier_values"].replace(";", ", ") + "}")
    if formula == "spell_level_ratio_percent":
        return with_level_ratio(e, spec)
    if formula == "spell_flat_add":
        return "%s + (isSpec and %s or 0)" % (e, spec["value"])
    if formula == "spell_fixed_result":
        return "(isSpec and %s or %s)" % (spec["value"], e)
    return None


def damage_with_spec(damage, spec):
    formula = spec["formula"]
    if formula == "spell_level_ratio_percent":
        return with_level_ratio(damage, spec)
    if formula == "spell_damage_percent":
        return "(isSpec and (%s) * (100 + %s) // 100 or %s)" % (damage, spec["percent"], damage)
    return None


def calc(row, key, spec, note):
    """The formula lines of the spell and whether the speciality took part in them."""
    e = by_mastery(effects(row), "level")
    power = number(row["power"], 0)
    meaning = row["effect_meaning"]
    if key in TIMED:
        figure = "(100 - %s)" % e if key in TAKEN_PERCENT else e
        used = False
        if spec:
            special = figure_with_spec(figure, spec)
            if special:
                figure, used = special, True
        if key in TAKEN_PERCENT:
            return [TIMED[key](figure)], used
        return [TIMED[key](figure)], used
    if meaning.startswith("damage=effect"):
        return ["damage = %s" % e], False
    if meaning.startswith("damage=") or meaning.startswith("hp_") and key != "sacrifice":
        damage = "%d * spellPower + %s" % (power, e) if power else e
        used = False
        if spec:
            special = damage_with_spec(damage, spec)
            if special:
                damage, used = special, True
        if key == "chain_lightning":
            return ["damage = (%s) / 2 ^ index" % damage], used
        return ["damage = %s" % damage], used
    if meaning.startswith("summoned_count"):
        return ["damage = %s * spellPower" % e], False
    return [], False


def condition(name):
    """The Lua test of one target condition flag, or None when the formula cannot see it."""
    return {
        "undead": "nonLivingType == NLType.Undead",
        "nonliving": "(type == CType.NonLiving and nonLivingType ~= NLType.Undead)",
        "mechanical": "(type == CType.NonLiving and nonLivingType ~= NLType.Undead)",
        "gargoyle": "nonLivingType == NLType.Gargoyle",
        "war_machine": "nonLivingType == NLType.BattleMachine",
    }.get(name)


def filter_lines(row, note):
    lines = []
    for part in items(row["target_condition"]):
        mode, _, flags = part.partition("=")
        tests = []
        for entry in flags.split("|"):
            name = entry.rsplit(":", 1)[0]
            test = condition(name)
            if test:
                if test not in tests:
                    tests.append(test)
            else:
                note(Lacks.UNEXPRESSED, "target conditions the formula cannot test (units by name, shooters, mind"
                     " immunity, hit points, magic mirror)")
        if not tests:
            continue
        if mode == "excludes":
            lines.append("result = result and not (%s)" % " or ".join(tests))
        else:
            lines.append("result = result and (%s)" % " and ".join(tests))
    return lines


def build(facts, db, lacks, unit_ids):
    rows = spell_rows(facts, db)
    ids = {key: spell_id(key) for key in rows}
    result = {}
    for key, row in rows.items():
        sid = ids[key]
        note = lambda category, text: lacks.add(db, KIND, category, text, sid)
        level = number(row["level"])
        costs = [number(row["cost_" + m]) for m in LEVELS]
        effect_type = row["effect_type"]
        if key in OBSTACLE_DAMAGE:
            effect_type = "special"
        record = {
            "legacyId": number(row["legacy_id"]),
            "untranslatedName": row["name"],
            "isTeachable": row["teachable"] == "1",
            "type": effect_type,
            "school": "any" if row["school"] == "all" else row["school"],
            "level": level,
            "manaCost": costs[0],
            "value": number(row["ai_value_none"], 0),
            "pres": {"configOrder": number(row["legacy_id"]), "name": {"ts": {"en_US": row["name"]}},
                     "shortName": {"ts": {"en_US": row["short_name"]}}},
        }
        if row["qualify"] in ("good", "bad"):
            record["qualify"] = row["qualify"]
        if row["target_class"]:
            record["targetClass"] = row["target_class"]
        tags = items(row["tags"])
        if tags:
            record["tags"] = tags
        if effect_type == "offensive" and row["target"] in ("area", "battlefield", "single_chain"):
            # A spell that strikes a place or the whole field hits whatever stands there.
            record["indistinctive"] = True
        ranges = [row["range_" + m] for m in LEVELS]
        if all(ranges):
            record["rangeByLevel"] = ranges

        spec = speciality(facts, db, key)
        lines, used = calc(row, key, spec, note)
        if lines:
            record["calc"] = lines
        if spec and not used:
            lacks.add(db, "specialities", Lacks.UNEXPRESSED, "spell speciality outside the spell's formula (%s)"
                      % spec["formula"], sid)
        checks = filter_lines(row, note)
        if checks:
            record["filter"] = checks

        duration = row["duration"]
        ends = []
        if "rounds=" in duration or effect_type == "temp":
            ends.append("time")
        if "until_attacked" in duration:
            ends.append("getHit")
        if "until_own_attack" in duration:
            ends.append("makingAttack")
        if effect_type == "temp" and ends:
            record["endConditions"] = ends
            if "rounds=" not in duration:
                note(Lacks.UNEXPRESSED, "duration other than one round per point of spell power")
        counters = [ids[c] for c in items(row["counters"]) if c in ids]
        if len(counters) < len(items(row["counters"])):
            note(Lacks.UNEXPRESSED, "effects it removes that have no spell record")
        if counters:
            record["counterSpells"] = counters
        if key == "blind":
            record["retaliationWhenCancel"] = [ratio(e, 100) for e in effects(row)]
        if row["summon_unit"]:
            record["summonUnit"] = unit_ids[row["summon_unit"]]
        if row["water_only"] == "1":
            record["isWaterContent"] = True

        if row["kind"] == "adventure":
            note(Lacks.UNEXPRESSED, "adventure-map effect")
        elif key in UNEXPRESSED_EFFECTS:
            note(Lacks.UNEXPRESSED, "battle effect: " + UNEXPRESSED_EFFECTS[key])
        if key == "curse":
            note(Lacks.UNEXPRESSED, "the improved curse of advanced and expert mastery (the table's 1 has no stated"
                 " effect)")
        if costs[1] != costs[0] - level or costs[2] != costs[1] or costs[3] != costs[1]:
            note(Lacks.UNEXPRESSED, "mana cost by mastery other than the base cost less the spell level")
        note(Lacks.UNEXPRESSED, "mage guild chances per faction, AI values by mastery")
        note(Lacks.NO_FIGURE, "sounds and descriptions (no resource ids or texts in the tables)")
        result[sid] = record
    return result
