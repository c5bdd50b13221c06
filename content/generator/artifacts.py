"""Artifacts: slots, class, cost, parts and their bonuses as rules-model formulas."""

import re

from .common import Lacks, is_hota, record_id
from .facts import items, number
from .ids import resource_id

KIND = "artifacts"

SLOTS = {"head": "helm", "shoulders": "cape", "neck": "neck", "right_hand": "sword", "left_hand": "shield",
         "torso": "torso", "ring": "ring", "feet": "boots", "misc": "misc", "machine_1": "bmShoot",
         "machine_2": "bmAmmo", "machine_3": "bmTent", "none": "bagOnly",
         # No slot kind of the record: read as the unnamed slot, which no hero slot takes.
         "machine_4": "none", "spell_book": "none"}

STATS = (("attack", "stat_attack"), ("defense", "stat_defense"), ("spell_power", "stat_spell_power"),
         ("knowledge", "stat_knowledge"))

# Bonus tokens that become one formula line: (member of "h", kind).
LINES = {
    "morale": lambda v: "h.rngParams:incMorale(%d)" % v,
    "luck": lambda v: "h.rngParams:incLuck(%d)" % v,
    "enemy_morale": lambda v: "h.rngParamsOpp:incMorale(%d)" % v,
    "enemy_luck": lambda v: "h.rngParamsOpp:incLuck(%d)" % v,
    "enemy_spell_power_percent": lambda v: "h.spReduceOpp:add(%d, 100)" % -v,
    "scouting_radius": lambda v: "h.scoutingRadius = h.scoutingRadius + %d" % v,
    "necromancy_percent": lambda v: "h.necromancy:add(%d, 100)" % v,
    "magic_resistance_percent": lambda v: "h.magicResistChance:add(%d, 100)" % v,
    # The only source of a ranged bonus before the artifacts' formulas is the archery skill.
    "archery_percent": lambda v: "if h.rangedAttack:num() > 0 then h.rangedAttack:add(%d, 100) end" % v,
    "eagle_eye_percent": lambda v: "h.eagleEyeChance:add(%d, 100)" % v,
    "surrender_discount_percent": lambda v: "h.surrenderDiscount:add(%d, 100)" % v,
    "unit_speed": lambda v: "h.unitSpeedAbs = h.unitSpeedAbs + %d" % v,
    "hp": lambda v: "h.unitLifeAbs = h.unitLifeAbs + %d" % v,
    "hp_percent": lambda v: "h.unitLife:add(%d, 100)" % v,
    "movement_land": lambda v: "h.extraMP = h.extraMP + %d" % v,
    "movement_sea": lambda v: "h.extraMPWater = h.extraMPWater + %d" % v,
    "mana_per_day": lambda v: "h.manaRegenAbs = h.manaRegenAbs + %d" % v,
    "spell_duration": lambda v: "h.extraRounds = h.extraRounds + %d" % v,
}

UNEXPRESSED = {
    "army_strength_factor": "shown army strength for neutrals and the thieves' guild",
    "retreat_surrender_always_allowed": "retreat and surrender always allowed",
    "grail": "building the grail",
    "growth_percent": "town growth",
    "spell_book": "carrying a spell book",
    "mana_regen_percent_per_day": "full mana each day",
    "dragon_attack": "attack and defence of dragons", "dragon_defense": "attack and defence of dragons",
    "free_boarding": "boarding a boat without losing movement",
    "necromancy_raises": None, "no_mixed_alignment_penalty": None, "negates": None, "fly": None, "water_walk": None,
    "whirlpool_protection": None, "terrain_penalty_reduction": None,
}


def artifact_id(row):
    return record_id(row["edition"], "artifact", row["base_key"] or row["key"])


def artifact_rows(facts, db):
    """Rows by record id as the database sees them: a HotA change replaces its SoD row, and HotA
    artifacts with the legacy ids of the unused SoD ones take their place."""
    rows = {}
    hota_ids = {number(r["legacy_id"]) for r in facts.artifacts if r["edition"] == "hota" and not r["base_key"]}
    for row in facts.artifacts:
        if row["edition"] == "hota":
            if not is_hota(db):
                continue
            if row["base_key"]:
                rows[record_id("sod", "artifact", row["base_key"])] = row
                continue
        elif is_hota(db) and number(row["legacy_id"]) in hota_ids:
            continue
        rows.setdefault(artifact_id(row), row)
    return rows


def war_machine_artifacts(facts, db):
    """Unit key -> artifact id of the war machines."""
    return {row["war_machine_unit"]: aid for aid, row in artifact_rows(facts, db).items() if row["war_machine_unit"]}


def bonus_tokens(row):
    result = []
    for token in items(row["bonuses"]):
        match = re.fullmatch(r"([a-z_0-9]+)(?:=([^()]*))?(?:\((.*)\))?", token)
        if not match:
            raise ValueError("artifact '%s': bonus '%s'" % (row["key"], token))
        result.append((match.group(1), match.group(2) or "", match.group(3) or ""))
    return result


def build(facts, db, lacks, spell_ids, unit_ids):
    rows = artifact_rows(facts, db)
    key_to_id = {(row["base_key"] or row["key"]): aid for aid, row in rows.items()}
    # The random map generator values an artifact by its class, as the legacy generator does.
    class_values = {row["key"][len("artifact_"):]: number(row["rmg_value"]) for row in facts.rmg_objects
                    if row["edition"] == "sod" and row["key"].startswith("artifact_") and row["rmg_value"]}
    result = {}
    for aid, row in rows.items():
        note = lambda category, text: lacks.add(db, KIND, category, text, aid)
        slot = SLOTS[row["slot"]]
        is_machine = row["slot"].startswith("machine")
        record = {
            "legacyId": number(row["legacy_id"]),
            "untranslatedName": row["name"],
            "slot": slot,
            "class": "bm" if is_machine else row["class"],
            "pres": {"order": number(row["legacy_id"]), "name": {"ts": {"en_US": row["name"]}}},
        }
        if not is_machine and row["class"] in class_values:
            record["value"] = class_values[row["class"]]
        else:
            note(Lacks.NO_FIGURE, "worth (value) and guard (derived by the build from the stats)")
        if row["cost"]:
            record["cost"] = number(row["cost"])
        else:
            note(Lacks.NO_FIGURE, "price (cost derived by the build from the worth)")
        stats = {name: number(row[column], 0) for name, column in STATS}
        if any(stats.values()):
            record["statBonus"] = {"ad": {"attack": stats["attack"], "defense": stats["defense"]},
                                   "magic": {"sp": stats["spell_power"], "int": stats["knowledge"]}}
        if row["special"]:
            record["special"] = row["special"]
        if row["combined_parts"]:
            record["parts"] = [key_to_id[p] for p in items(row["combined_parts"])]
        if row["war_machine_unit"]:
            record["bmUnit"] = unit_ids[row["war_machine_unit"]]
        if row["water_only"] == "1":
            record["isWaterContent"] = True
        if slot == "none":
            note(Lacks.UNEXPRESSED, "slot (catapult and spell book: the record has no slot kind for them)")

        lines, provide, protect, forbid, casts, no_penalty = [], [], [], [], [], []
        own_stats = {name: 0 for name, _ in STATS}
        for name, value, condition in bonus_tokens(row):
            if name in ("attack", "defense", "spell_power", "knowledge"):
                own_stats[name] += int(value)
            elif name == "all_primary":
                for stat in own_stats:
                    own_stats[stat] += int(value)
            elif name == "regeneration":
                lines.append("h.regenerateStackHealth = true")
            elif name in LINES:
                lines.append(LINES[name](int(value)))
            elif name.endswith("_per_day") and name[: -len("_per_day")] in ("gold", "wood", "ore", "mercury", "sulfur",
                                                                             "crystal", "gems"):
                lines.append("h.dayIncome:incById(\"%s\", %d)" % (resource_id(name[: -len("_per_day")]), int(value)))
            elif name.startswith("spell_damage_percent_"):
                lines.append("h.magicIncrease.%s:add(%d, 100)" % (name[len("spell_damage_percent_"):], int(value)))
            elif name == "growth_percent" or name.startswith("growth_level_"):
                note(Lacks.UNEXPRESSED, "town growth")
            elif name == "provides_spells":
                provide.append(value)
            elif name == "immune_mind_spells":
                protect.append(("tags", "mind"))
            elif name == "immune_spells":
                if value in spell_ids:
                    protect.append(("onlySpells", spell_ids[value]))
                else:
                    note(Lacks.UNEXPRESSED, "protection from a creature ability without a spell record")
            elif name == "spell_immunity_level":
                low, high = value.split("-")
                protect.extend(("levels", level) for level in range(int(low), int(high) + 1))
            elif name == "blocks":
                forbid.append(value)
            elif name == "opening_spell":
                spell, _, power = value.partition(":")
                # A timed effect lasts as many rounds as its power.
                casts.append({"spell": spell_ids[spell], "sp": int(power)})
            elif name == "no_range_penalty":
                no_penalty.append("distance")
            elif name == "no_obstacle_penalty":
                no_penalty.append("obstacle")
            elif name == "shoot_when_adjacent":
                no_penalty.append("blocked")
            elif name in UNEXPRESSED:
                if UNEXPRESSED[name]:
                    note(Lacks.UNEXPRESSED, UNEXPRESSED[name])
            else:
                raise ValueError("artifact '%s': unknown bonus '%s'" % (row["key"], name))
        if own_stats != stats:
            raise ValueError("artifact '%s': bonus stats %s differ from the stat columns %s" % (row["key"], own_stats, stats))
        if lines:
            record["calc"] = lines
        provide_filter = spell_filter_of(provide, spell_ids, note)
        if provide_filter:
            record["provideSpells"] = provide_filter
        protect_filter = criteria_filter(protect, note, "spells it protects from")
        if protect_filter:
            record["protectSpells"] = protect_filter
        forbid_filter = forbid_filter_of(forbid, spell_ids, note)
        if forbid_filter:
            record["forbidSpells"] = forbid_filter
        if casts:
            record["spellCasts"] = casts
            note(Lacks.NO_FIGURE, "mastery of the spells cast at the start of a battle (kept at none)")
        if no_penalty:
            record["noPenalty"] = no_penalty
        note(Lacks.NO_FIGURE, "description (no texts in the tables)")
        result[aid] = record
    return result


def criteria_filter(criteria, note, what):
    """One spell filter from (member, value) criteria; its criteria narrow each other, so only one
    member can be used."""
    if not criteria:
        return None
    members = []
    for member, _ in criteria:
        if member not in members:
            members.append(member)
    if len(members) > 1:
        note(Lacks.UNEXPRESSED, "a second kind of %s (one spell filter holds one kind)" % what)
    first = members[0]
    return {first: [value for member, value in criteria if member == first]}


def spell_filter_of(provides, spell_ids, note):
    criteria = []
    for value in provides:
        if value == "scroll_spell":
            continue  # the build gives each spell its own scroll artifact
        if value.startswith("school:"):
            criteria.append(("schools", value[len("school:"):]))
        elif value.startswith("level:"):
            criteria.append(("levels", int(value[len("level:"):])))
        else:
            spell, _, mastery = value.partition("@")
            if spell not in spell_ids:
                note(Lacks.UNEXPRESSED, "spell without a spell record")
                continue
            criteria.append(("onlySpells", spell_ids[spell]))
            if mastery:
                note(Lacks.UNEXPRESSED, "mastery of the provided spell")
    return criteria_filter(criteria, note, "provided spells")


def forbid_filter_of(blocks, spell_ids, note):
    criteria = []
    for value in blocks:
        if value == "all_spells":
            return {"all": True}
        if value.startswith("spell_levels_"):
            low, high = value[len("spell_levels_"):].split("-")
            criteria.extend(("levels", level) for level in range(int(low), int(high) + 1))
        elif value.startswith("spell:"):
            criteria.append(("onlySpells", spell_ids[value[len("spell:"):]]))
        else:
            note(Lacks.UNEXPRESSED, "blocking %s in the battle" % value.replace("_", " "))
    return criteria_filter(criteria, note, "forbidden spells")
