"""Units: figures, costs, upgrades, traits and the abilities the unit record can hold."""

from .common import FACTORY, Lacks, is_factory, is_hota, ratio, record_id
from .facts import items, number, pairs
from .ids import WAR_MACHINE_FACTION, faction_id, resource_id, unit_id

KIND = "units"


# Ability tokens the record has no member for, with the README wording.
UNEXPRESSED_ABILITIES = {
    "accurate_shot": "accurate shot chance", "accurate_shot_penalized": "accurate shot chance",
    "attack_always_zero": "arrow tower attack rules", "no_ranged_damage_bonus": "arrow tower attack rules",
    "cpu_controlled": "war machine control", "healer": "first aid tent healing", "inactive": "war machine control",
    "no_luck": "no luck", "crystal_generation": "weekly crystal (no amount in the tables)",
    "death_blow": "death blow", "death_stare": "death stare", "extra_wall_shots": "extra shots at walls",
    "fear": "fear", "fearless": "fearless", "ferocity": "ferocity", "fire_shield": "fire shield damage",
    "first_strike": "first strike", "jousting_immunity": "immunity to jousting", "life_drain": "life drain",
    "luck_bonus_percent": "luck damage bonus", "magic_mirror": "magic mirror", "mana_channel": "mana channel",
    "mana_drain": "mana drain", "no_terrain_penalty": "no terrain penalty", "random_caster": "casts a random spell",
    "ranged_retaliation": "ranged retaliation", "rebirth": "rebirth", "revenge": "revenge",
    "transformer_target": "skeleton transformer result", "visions_heroes": "visions range",
    "visions_monsters": "visions range", "visions_towns": "visions range", "wide_breath": "wide breath",
    "enchanter": "mass casts of several spells", "no_ranged_retaliation": "blocks ranged retaliation",
    "enchanted": "permanent spell effect", "no_morale": "no morale", "spell_resistance_aura": None, "jousting": None,
    "spell_power_x100": "spell power per creature", "spell_power": None, "spell_duration": None, "casts": None,
    "caster": None, "cast_on_hit": None, "regeneration": None, "spell_like_attack": None,
}

HANDLED_ABILITIES = {
    "teleports", "attacks_twice", "shoots_twice", "no_enemy_retaliation", "strike_and_return", "gargoyle",
    "no_melee_penalty", "no_distance_penalty", "no_wall_penalty", "breath_attack", "attacks_all_adjacent",
    "three_headed_attack", "unlimited_retaliations", "never_retaliates", "extra_retaliations", "army_morale",
    "ally_spell_cost", "enemy_morale", "enemy_luck", "enemy_spell_cost", "min_morale", "min_luck", "hate",
    "enemy_defense_reduction", "enemy_attack_reduction", "vulnerable", "immune", "school_immunity",
    "spell_immunity_level", "mind_immunity", "spell_damage_reduction", "spell_resistance",
}

UNEXPRESSED_FLAGS = {"king_1": "slayer target", "king_2": "slayer target", "king_3": "slayer target",
                     "dragon": "dragon nature (only artifact and speciality bonuses use it)"}


class UnitView:
    """A units.csv row as one database sees it: the HotA changes applied where they belong."""

    def __init__(self, row, db, factory_units):
        self.row = row
        self.key = row["key"]
        self.edition = row["edition"]
        hota = is_hota(db)

        def changed(column):
            value = row.get("hota_" + column, "")
            if not (hota and value):
                return None
            # A change that brings in Factory content belongs to hota_factory.
            mentions_factory = value == FACTORY or any(item in factory_units for item in items(value))
            if mentions_factory and not is_factory(db):
                return None
            return value

        self.faction = changed("faction") or row["faction"]
        self.upgrades_to = items(changed("upgrades_to") or row["upgrades_to"])
        self.growth = number(changed("growth") or row["growth"], 0)
        self.ai_value = number(changed("ai_value") or row["ai_value"], 0)
        self.cost = changed("cost") or row["cost"]
        self.flags = set(items(changed("flags_vcmi") or row["flags_vcmi"]))
        self.abilities = pairs(changed("abilities") or row["abilities"])
        self.changed_horde = changed("horde_growth")


def cost_text(cell):
    parts = []
    for name, value in pairs(cell):
        parts.append("%s=%s" % (resource_id(name), value))
    return ",".join(parts)


def is_war_machine(view):
    return "siege_weapon" in view.flags or view.key == "arrow_tower"


def unit_rows(facts, db):
    """The rows of the units the database holds."""
    return [row for row in facts.units
            if (row["edition"] != "hota" or is_hota(db)) and (row["faction"] != FACTORY or is_factory(db))]


def build(facts, db, lacks, spell_ids, artifact_for_unit):
    rows = {row["key"]: row for row in facts.units}
    factory_units = {row["key"] for row in facts.units if row["faction"] == FACTORY}
    views = {row["key"]: UnitView(row, db, factory_units) for row in unit_rows(facts, db)}

    upgrade_of = {}
    for view in views.values():
        for target in view.upgrades_to:
            if target in views:
                upgrade_of[target] = view.key

    def depth(key):
        steps = 0
        while key in upgrade_of:
            key = upgrade_of[key]
            steps += 1
        return steps

    result = {}
    for key, view in views.items():
        row = view.row
        uid = unit_id(row)
        note = lambda category, text: lacks.add(db, KIND, category, text, uid)
        if is_war_machine(view):
            faction = WAR_MACHINE_FACTION
        else:
            faction = faction_id(view.faction)
        record = {
            "legacyId": number(row["legacy_id"]),
            "untranslatedName": row["name_singular"],
            "factionId": faction,
            "level": number(row["level"]) * 10 + depth(key),
            "growth": view.growth,
            "value": view.ai_value,
            "cost": cost_text(view.cost),
            "primary": {
                "dmg": {"min": number(row["damage_min"]), "max": number(row["damage_max"])},
                "ad": {"attack": number(row["attack"]), "defense": number(row["defense"])},
                "maxHealth": number(row["health"]),
                "speed": number(row["speed"]),
                "shoots": number(row["shots"], 0),
            },
            "upgrades": [unit_id(rows[target]) for target in view.upgrades_to if target in views],
            "pres": {"name": {"ts": {"en_US": row["name_singular"]}}, "namePlural": {"ts": {"en_US": row["name_plural"]}}},
        }
        if key in artifact_for_unit:
            record["bmArtifact"] = artifact_for_unit[key]
        traits, abilities = traits_and_abilities(view, note, spell_ids, rows, views)
        if traits:
            record["traits"] = traits
        if abilities:
            record["abilities"] = abilities

        note(Lacks.UNEXPRESSED, "fight value")
        note(Lacks.UNEXPRESSED, "wandering stack size on the map (advmap range)")
        if number(row["horde_growth"], 0) or view.changed_horde:
            note(Lacks.UNEXPRESSED, "horde growth")
        if row["week_of_eligible"] == "1":
            note(Lacks.UNEXPRESSED, "week-of eligibility")
        note(Lacks.NO_FIGURE, "guard multipliers guardMult1 and guardMult100 (kept at 100)")
        result[uid] = record
    return result


def traits_and_abilities(view, note, spell_ids, rows, views):
    flags = view.flags
    tokens = {}
    for name, value in view.abilities:
        tokens.setdefault(name, []).append(value)
    has = lambda name: name in tokens

    traits = {}
    for trait, present in (("large", "double_wide" in flags), ("ranged", "shooting" in flags), ("fly", "flying" in flags),
                           ("teleport", has("teleports")),
                           ("dblAttack", "two_attacks" in flags or has("attacks_twice") or has("shoots_twice")),
                           ("freeAttack", "free_attack" in flags or has("no_enemy_retaliation")),
                           ("catapultShoot", "catapult" in flags), ("autoReturn", has("strike_and_return"))):
        if present:
            traits[trait] = True

    ab = {}
    if is_war_machine(view):
        ab["type"] = "arrowTower" if view.key == "arrow_tower" else "siege"
        ab["nonLivingType"] = "bm"
    elif "undead" in flags:
        ab["type"] = "nonLiving"
        ab["nonLivingType"] = "undead"
    elif has("gargoyle"):
        ab["type"] = "nonLiving"
        ab["nonLivingType"] = "gargoyle"
    elif "non_living" in flags:
        ab["type"] = "nonLiving"
        name = view.row["name_singular"].lower()
        if "golem" in name:
            ab["nonLivingType"] = "golem"
        elif "elemental" in name:
            ab["nonLivingType"] = "elemental"
        else:
            note(Lacks.UNEXPRESSED, "kind of non-living unit (neither golem, elemental, undead nor gargoyle)")
    living = "type" not in ab

    no_penalty = []
    for token, penalty in (("no_melee_penalty", "melee"), ("no_distance_penalty", "distance"), ("no_wall_penalty", "obstacle")):
        if token in flags or has(token):
            no_penalty.append(penalty)
    if no_penalty:
        ab["noPenalty"] = no_penalty

    if has("breath_attack") or "extended_attack" in flags:
        ab["splash"] = "dragon"
    elif has("attacks_all_adjacent") or "multi_headed" in flags:
        ab["splash"] = "neighbours"
    elif has("three_headed_attack"):
        ab["splash"] = "sides"
    for spell in tokens.get("spell_like_attack", []):
        ab["splash"] = "ranged"
        if spell == "fireball":
            ab["splashSpell"] = spell_ids["fireball"]
            ab["splashElement"] = "fire"
        elif spell == "death_cloud":
            # The cloud spares what is not alive: the "undead" element.
            ab["splashElement"] = "undead"
        else:
            note(Lacks.UNEXPRESSED, "effect of the ranged area attack (%s)" % spell)

    if has("unlimited_retaliations"):
        ab["retaliations"] = -1
    elif has("never_retaliates"):
        ab["retaliations"] = 0
    elif has("extra_retaliations"):
        ab["retaliations"] = 1 + int(tokens["extra_retaliations"][0])
    if has("jousting") or "jousting" in flags:
        ab["chargeAttack"] = True
        note(Lacks.UNEXPRESSED, "jousting bonus per hex")

    squad, opponent = {}, {}
    for token, target, field in (("army_morale", squad, "morale"), ("ally_spell_cost", squad, "manaCost"),
                                 ("enemy_morale", opponent, "morale"), ("enemy_luck", opponent, "luck"),
                                 ("enemy_spell_cost", opponent, "manaCost")):
        if has(token):
            target[field] = int(tokens[token][0])
    if squad:
        ab["squadBonus"] = squad
    if opponent:
        ab["opponentBonus"] = opponent
    if has("min_morale"):
        ab["minimalMoraleLevel"] = int(tokens["min_morale"][0])
    if has("min_luck"):
        ab["minimalLuckLevel"] = int(tokens["min_luck"][0])

    hates = [value.split(":") for value in tokens.get("hate", [])]
    if hates:
        bonuses = {int(percent) for _, percent in hates}
        enemies = [rows[unit] for unit, _ in hates if unit in views]
        if len(bonuses) == 1 and enemies:
            ab["extraDamage"] = {"enemies": [unit_id(r) for r in enemies], "bonus": ratio(bonuses.pop(), 100)}
        elif enemies:
            note(Lacks.UNEXPRESSED, "hatred with different bonuses per enemy")
    if has("enemy_defense_reduction"):
        ab["reduceTargetDefense"] = ratio(100 - int(tokens["enemy_defense_reduction"][0]), 100)
    if has("enemy_attack_reduction"):
        ab["reduceAttackerAttack"] = ratio(100 - int(tokens["enemy_attack_reduction"][0]), 100)

    vulnerable = [value.split(":") for value in tokens.get("vulnerable", [])]
    known = [(spell, int(p)) for spell, p in vulnerable if spell in spell_ids]
    if len(known) < len(vulnerable):
        note(Lacks.UNEXPRESSED, "vulnerability to effects without a spell record")
    if known:
        percents = {p for _, p in known}
        if len(percents) == 1:
            ab["vulnerable"] = {"onlySpells": [spell_ids[spell] for spell, _ in known]}
            ab["vulnerableBonus"] = ratio(percents.pop(), 100)
        else:
            note(Lacks.UNEXPRESSED, "vulnerabilities with different bonuses")

    immunes = immunity_filter(tokens, flags, living, note, spell_ids)
    if immunes:
        ab["immunes"] = immunes

    reduce = {}
    for value in tokens.get("spell_damage_reduction", []):
        school, _, percent = value.rpartition(":")
        reduce[school or "all"] = ratio(100 - int(percent), 100)
    if reduce:
        ab["magicReduce"] = reduce
    if has("spell_resistance"):
        ab["magicOppSuccessChance"] = ratio(100 - int(tokens["spell_resistance"][0]), 100)
    if has("spell_resistance_aura"):
        ab["magicOppSuccessChanceNeighbours"] = ratio(100 - int(tokens["spell_resistance_aura"][0]), 100)
    if has("regeneration"):
        ab["regenerate"] = True
        note(Lacks.UNEXPRESSED, "hit points regenerated each round")

    casts_on_hit = []
    for value in tokens.get("cast_on_hit", []):
        spell, _, percent = value.partition(":")
        if spell in spell_ids:
            casts_on_hit.append({"params": {"spell": spell_ids[spell]}, "chance": ratio(int(percent), 100)})
        else:
            note(Lacks.UNEXPRESSED, "cast on hit of a creature ability without a spell record")
    if casts_on_hit:
        ab["castsOnHit"] = casts_on_hit
        note(Lacks.NO_FIGURE, "power and mastery of casts on hit (kept at 1 and none)")

    fixed = fixed_cast(tokens, note, spell_ids)
    if fixed:
        ab["fixedCast"] = fixed

    for token in tokens:
        if token not in HANDLED_ABILITIES and token not in UNEXPRESSED_ABILITIES:
            raise ValueError("unit '%s': unknown ability token '%s'" % (view.key, token))
        text = UNEXPRESSED_ABILITIES.get(token)
        if text:
            note(Lacks.UNEXPRESSED, text)
    for flag_name in flags:
        text = UNEXPRESSED_FLAGS.get(flag_name)
        if text:
            note(Lacks.UNEXPRESSED, text)
    return traits, ab


def immunity_filter(tokens, flags, living, note, spell_ids):
    """The one spell filter of the unit's immunities. Its criteria narrow each other, so only one
    kind of criterion can stand: spell levels over a school, over named spells, over mind spells."""
    spells, missing = [], False
    for spell in tokens.get("immune", []):
        if spell in spell_ids:
            spells.append(spell_ids[spell])
        else:
            missing = True
    if missing:
        note(Lacks.UNEXPRESSED, "immunity to effects without a spell record")
    criteria = []
    if "spell_immunity_level" in tokens:
        criteria.append({"levels": list(range(1, int(tokens["spell_immunity_level"][0]) + 1))})
    schools = sorted(set(tokens.get("school_immunity", []) + (["fire"] if "immune_to_fire" in flags else [])))
    if schools:
        criteria.append({"schools": schools})
    if spells:
        criteria.append({"onlySpells": spells})
    # Mind spells skip every non-living unit by their own target check.
    if living and ("mind_immunity" in tokens or "immune_to_mind" in flags):
        criteria.append({"tags": ["mind"]})
    if len(criteria) > 1:
        note(Lacks.UNEXPRESSED, "a second kind of immunity (one spell filter holds one kind)")
    return criteria[0] if criteria else None


def fixed_cast(tokens, note, spell_ids):
    casters = [value.split(":") for value in tokens.get("caster", [])]
    if not casters:
        return None
    if len(casters) > 1:
        note(Lacks.UNEXPRESSED, "a choice of several spells to cast")
        return None
    spell, mastery = casters[0][0], int(casters[0][1])
    if spell not in spell_ids:
        note(Lacks.UNEXPRESSED, "cast of a creature ability without a spell record")
        return None
    params = {"spell": spell_ids[spell], "level": mastery}
    if "spell_duration" in tokens:
        # A timed effect lasts as many rounds as its power.
        params["sp"] = int(tokens["spell_duration"][0])
    elif "spell_power" in tokens:
        note(Lacks.UNEXPRESSED, "power of the creature's cast (its meaning differs from a hero's spell power)")
    return {"params": params, "count": int(tokens["casts"][0]) if "casts" in tokens else 1}
