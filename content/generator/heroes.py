"""Factions with their hero classes, heroes and hero specialities."""

from .common import FACTORY, Lacks, is_factory, is_hota, record_id, row_in
from .facts import flag, items, number, pairs, value_range
from .ids import HOTA_FACTIONS, WAR_MACHINE_FACTION, faction_id, resource_id, skill_id, terrain_id, unit_id
from .mapobjects import class_templates


def class_id(row):
    return record_id(row["edition"], "class", row["key"])


def hero_id(row):
    return record_id(row["edition"], "hero", row["key"])


def spec_id(row):
    return record_id(row["edition"], "spec", row["key"])


def unit_id_of(facts, key):
    return unit_id(facts.units.by_key()[key])


def sprite(def_name):
    """A def file name as the object-def id stem the build appends "e" to."""
    return def_name.lower()[: -len(".def")] if def_name.lower().endswith(".def") else def_name.lower()


PRIMARY = (("attack", "attack"), ("defense", "defense"), ("power", "sp"), ("knowledge", "int"))


def adventure_sprite(facts, row, db):
    """The class's adventure-map sprite; a HotA class the hero_classes table gives none has the one
    its hero template names, the template less the "e" the build appends (as AH00_ names ah00_e)."""
    if row["adventure_def"]:
        return sprite(row["adventure_def"])
    if not is_hota(db):
        return None
    templates = [sprite(t["def"]) for t in class_templates(facts, row["key"])]
    return templates[0][:-1] if templates and templates[0].endswith("e") else None


def hero_class(facts, row, db, lacks, skill_keys):
    cid = class_id(row)
    note = lambda category, text: lacks.add(db, "heroClasses", category, text, cid)
    record = {
        "id": cid,
        "untranslatedName": row["name"],
        "startParams": {"ad": {"attack": number(row["start_attack"]), "defense": number(row["start_defense"])},
                        "magic": {"sp": number(row["start_power"]), "int": number(row["start_knowledge"])}},
        "skills": {},
        "lowLevelIncrease": {name: number(row["low_" + column]) for column, name in PRIMARY},
        "highLevelIncrease": {name: number(row["high_" + column]) for column, name in PRIMARY},
        "pres": {"name": {"ts": {"en_US": row["name"]}}},
    }
    for key in skill_keys:
        column = "skill_interference_hota" if key == "interference" else "skill_" + key
        weight = number(row[column])
        if weight is not None:
            record["skills"][skill_id(key)] = weight
        elif key == "interference":
            note(Lacks.NO_FIGURE, "interference weight (0)")
    adventure = adventure_sprite(facts, row, db)
    if adventure:
        record["pres"]["adventureSpriteMale"] = adventure
        record["pres"]["adventureSpriteFemale"] = adventure
    else:
        note(Lacks.NO_FIGURE, "adventure-map sprite (no hero template of the class in the tables, so no hero object defs)")
    note(Lacks.UNEXPRESSED, "aggression and tavern chances")
    if "interference" in skill_keys and row["edition"] != "hota" and number(row["skill_resistance"]):
        note(Lacks.UNEXPRESSED, "HotA hero pools offering interference in place of resistance (the class keeps both weights)")
    return record


def factions(facts, db, lacks, skill_keys):
    classes = facts.hero_classes.by_key()
    result = {}
    previous = None
    for row in facts.factions:
        key = row["key"]
        if key in HOTA_FACTIONS and not (is_factory(db) if key == FACTORY else is_hota(db)):
            continue
        fid = faction_id(key)
        note = lambda category, text: lacks.add(db, "factions", category, text, fid)
        record = {"legacyId": number(row["legacy_id"]), "untranslatedName": row["name"],
                  "alignment": "independent" if row["alignment"] == "none" else row["alignment"],
                  "pres": {"name": {"ts": {"en_US": row["name"]}}}}
        terrain = row["native_terrain_hota"] if is_hota(db) and row["native_terrain_hota"] else row["native_terrain"]
        if terrain:
            record["nativeTerrain"] = terrain_id(terrain)
        if row["warrior_class"]:
            record["warriorClass"] = hero_class(facts, classes[row["warrior_class"]], db, lacks, skill_keys)
            record["mageClass"] = hero_class(facts, classes[row["mage_class"]], db, lacks, skill_keys)
        if number(row["legacy_id"]) >= 0:
            if previous:
                record["pres"]["goesAfterId"] = previous
            previous = fid
        note(Lacks.UNEXPRESSED, "mage guild levels, resource silo and the creature lines per level")
        result[fid] = record
    # War machines and the arrow tower: a faction of special alignment keeps them out of map
    # generation and unit pickers.
    result[WAR_MACHINE_FACTION] = {"untranslatedName": "War machines", "alignment": "special",
                                   "pres": {"name": {"ts": {"en_US": "War machines"}}}}
    lacks.add(db, "factions", Lacks.UNEXPRESSED, "the tables' neutral war machines are in a faction of special"
              " alignment (not a table row), which keeps them out of map generation", WAR_MACHINE_FACTION)
    return result


def specialists(facts, db, kind, subject):
    """The speciality rows of the database's heroes of the kind ("skill", "spell") in the subject."""
    heroes_by_key = facts.heroes.by_key()
    result = []
    for spec in facts.specialities:
        hero = heroes_by_key[spec["hero"]]
        if spec["type"] == kind and spec["subject"] == subject and row_in(db, hero, hero["faction"]):
            result.append(spec)
    return result


def hero_rows(facts, db):
    for row in facts.heroes:
        if row_in(db, row, row["faction"]):
            yield row


def start_stacks(facts, cell, hid, lacks, db):
    stacks = []
    for unit, size in pairs(cell):
        low, high = value_range(size)
        stacks.append("%s=%d-%d" % (unit_id_of(facts, unit), low, high))
    lacks.add(db, "heroes", Lacks.UNEXPRESSED, "chances of the second and third starting stack", hid)
    return stacks


def enabled_by_default(row, db):
    notes = items(row["notes"])
    if is_hota(db):
        if "hota_disabled_by_default" in notes:
            return False
        if "hota_default_roster_instead_of_sir_mullich" in notes:
            return True
    if flag(row["campaign_hero"]):
        return False
    return row["edition"] == "hota" or flag(row["available_expansion"])


def heroes(facts, db, lacks, spell_ids):
    result = {}
    for row in hero_rows(facts, db):
        hid = hero_id(row)
        note = lambda category, text: lacks.add(db, "heroes", category, text, hid)
        skills = row["hota_secondary_skills"] if is_hota(db) and row["hota_secondary_skills"] else row["secondary_skills"]
        army = row["hota_army"] if is_hota(db) and row["hota_army"] else row["army"]
        record = {
            "legacyId": number(row["legacy_id"]),
            "untranslatedName": row["name"],
            "factionId": faction_id(row["faction"]),
            "isWarrior": flag(row["is_warrior"]),
            "specId": spec_id(row),
            "secondarySkills": [{"skillId": skill_id(key), "level": int(level) - 1} for key, level in pairs(skills)],
            "startStacks": start_stacks(facts, army, hid, lacks, db),
            "isEnabledByDefault": enabled_by_default(row, db),
            "pres": {"order": number(row["legacy_id"]), "gender": row["gender"][0],
                     "name": {"ts": {"en_US": row["name"]}}},
        }
        if row["start_spell"]:
            record["startSpellId"] = spell_ids[row["start_spell"]]
        if is_hota(db) and flag(row["hota_water_only"]):
            record["isWaterContent"] = True
        if flag(row["spellbook"]):
            note(Lacks.UNEXPRESSED, "starts with a spell book")
        note(Lacks.UNEXPRESSED, "race")
        note(Lacks.NO_FIGURE, "biography (no texts in the tables)")
        result[hid] = record
    return result


def specialities(facts, db, lacks, spell_ids):
    units = facts.units.by_key()
    heroes_by_key = facts.heroes.by_key()
    result = {}
    for row in facts.specialities:
        hero = heroes_by_key[row["hero"]]
        if not row_in(db, hero, hero["faction"]):
            continue
        sid = spec_id(hero)
        note = lambda category, text: lacks.add(db, "specialities", category, text, sid)
        kind = row["type"]
        record = {"type": kind}
        subject = row["subject"]
        formula = row["formula"]
        if kind in ("unit", "unitNonStd", "unitUpgrade", "specialBallista", "specialCannon"):
            record["unitId"] = unit_id_of(facts, subject)
        elif kind == "skill":
            record["skillId"] = skill_id(subject)
        elif kind == "spell":
            record["spellId"] = spell_ids[subject]
        elif kind == "income":
            record["dayIncome"] = ",".join("%s=%s" % (resource_id(res), amount) for res, amount in pairs(row["day_income"]))

        if kind == "unit":
            unit = units[subject]
            tier = number(unit["level"])
            if unit["upgrade_of"] or row["percent"] != "5" or number(row["step_levels"]) != tier or row["speed"] != "1":
                note(Lacks.UNEXPRESSED, "unit speciality figures other than the rules' (5 % per tier step, +1 speed)")
        elif kind == "unitNonStd":
            note(Lacks.UNEXPRESSED, "flat bonuses of a unit speciality (%s)" % formula)
        elif kind == "unitUpgrade":
            note(Lacks.UNEXPRESSED, "which units the hero may upgrade into the speciality's unit")
        elif kind in ("specialBallista", "specialCannon"):
            note(Lacks.UNEXPRESSED, "war machine speciality bonus")
        elif kind == "specialDragons":
            note(Lacks.UNEXPRESSED, "flat attack and defence of dragons")
        elif kind == "specialSpeed":
            if row["speed"] != "2":
                note(Lacks.UNEXPRESSED, "all-units speed other than the rules' +2")
        note(Lacks.NO_FIGURE, "name (no texts in the tables)")
        result[sid] = record
    return result
