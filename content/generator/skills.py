"""Secondary skills, their effects as rules-model formulas, and the skill specialities in them."""

from .common import Lacks, by_mastery, is_hota, row_in
from .facts import items, number
from .heroes import skill_id, specialists

# How each skill changes the hero's estimated parameters "h": (handler, member, kind). A ratio
# member grows by value/100, an integer member grows by the value or is set to it.
EFFECTS = {
    "archery": ("stat", "rangedAttack", "ratio"),
    "logistics": ("stat", "mpIncrease", "ratio"),
    "scouting": ("stat", "scoutingRadius", "add"),
    "diplomacy": ("stat", "surrenderDiscount", "ratio"),
    "navigation": ("stat", "mpWaterIncrease", "ratio"),
    "leadership": ("stat", "rngParams", "morale"),
    "wisdom": ("wisdom", "maxLearningSpell", "set"),
    "mysticism": ("stat", "manaRegenAbs", "set"),
    "luck": ("stat", "rngParams", "luck"),
    "eagle_eye": ("stat", "eagleEyeChance", "ratio"),
    "necromancy": ("stat", "necromancy", "ratio"),
    "estates": ("stat", "dayIncome", "gold"),
    "fire_magic": ("school", "fire", "school"),
    "air_magic": ("school", "air", "school"),
    "water_magic": ("school", "water", "school"),
    "earth_magic": ("school", "earth", "school"),
    "scholar": ("stat", "maxTeachingSpell", "set"),
    "learning": ("stat", "bonusExperience", "ratio"),
    "offense": ("stat", "meleeAttack", "ratio"),
    "armorer": ("stat", "defense", "ratio"),
    "intelligence": ("stat", "manaIncrease", "ratio"),
    "sorcery": ("stat", "magicIncrease.all", "ratio"),
    "resistance": ("stat", "magicResistChance", "ratio"),
    "interference": ("stat", "spReduceOpp", "ratio"),
}

# Skills whose effect lives in parts of the game the rules model does not estimate.
SPECIAL = {
    "pathfinding": "terrain cost reduction",
    "ballistics": "catapult shots, hit chances and wall damage",
    "tactics": "deployment columns",
    "artillery": "war machine control and shots",
    "first_aid": "first aid tent healing",
}

NOTES = {
    "eagle_eye": "highest spell level learnt by eagle eye",
    "diplomacy": "joining chances of neutral creatures",
}


def skill_rows(facts, db):
    return [row for row in facts.skills if row_in(db, row)]


def skill_values(row, db):
    if is_hota(db) and row["hota_basic"] and row["key"] != "mysticism":
        return [number(row["hota_" + level]) for level in ("basic", "advanced", "expert")]
    return [number(row[level]) for level in ("basic", "advanced", "expert")]


def scaled(value, spec):
    """The Lua expression of a skill figure under the hero's speciality formula (integers)."""
    formula = spec["formula"]
    if formula == "skill_percent_per_level":
        return "%s * (100 + %s * heroLevel) // 100" % (value, spec["percent"])
    if formula == "skill_percent_flat":
        return "%s * (100 + %s) // 100" % (value, spec["percent"])
    return None


def calc_lines(key, values, specs, note):
    handler, member, kind = EFFECTS[key]
    v = by_mastery(values, "skillLevel")
    spec = specs[0] if specs else None
    extra = None
    if spec and spec["formula"] == "navigation_points_per_level":
        extra = "if isSpec then h.extraMPWater = h.extraMPWater + %s * heroLevel end" % spec["value"]
        spec = None
    elif spec and spec["formula"] == "skill_flat_per_levels":
        extra = "if isSpec then h.%s = h.%s + heroLevel // %s end" % (member, member, spec["step_levels"])
        spec = None
    elif spec and spec["formula"] == "none":
        spec = None

    if kind == "ratio":
        plain = "h.%s:add(%s, 100)" % (member, v)
        if spec and spec["formula"] == "skill_percent_per_level":
            special = "h.%s:add(%s * (100 + %s * heroLevel), 10000)" % (member, v, spec["percent"])
        elif spec:
            special = "h.%s:add(%s * (100 + %s), 10000)" % (member, v, spec["percent"])
        else:
            special = None
    else:
        amount = scaled(v, spec) if spec else None
        if kind == "add":
            make = lambda e: "h.%s = h.%s + %s" % (member, member, e)
        elif kind == "set":
            make = lambda e: "h.%s = %s" % (member, e)
        elif kind in ("morale", "luck"):
            make = lambda e: "h.%s:inc%s(%s)" % (member, kind.capitalize(), e)
        elif kind == "gold":
            make = lambda e: "h.dayIncome:incById(\"gold\", %s)" % e
        else:
            make = lambda e: "h.schoolLevels.%s = skillLevel + 1" % member
        plain = make(v)
        special = make(amount) if amount else None
    lines = ["if isSpec then %s else %s end" % (special, plain) if special else plain]
    if extra:
        lines.append(extra)
    return lines


def build(facts, db, lacks):
    result = {}
    for row in skill_rows(facts, db):
        key = row["key"]
        sid = skill_id(key)
        note = lambda category, text: lacks.add(db, "skills", category, text, sid)
        record = {"legacyId": number(row["legacy_id"]), "untranslatedName": row["name"],
                  "pres": {"order": number(row["legacy_id"]), "name": {"ts": {"en_US": row["name"]}}}}
        specs = specialists(facts, db, "skill", key)
        formulas = sorted({spec["formula"] for spec in specs})
        if key in SPECIAL:
            record["handler"] = "special"
            note(Lacks.UNEXPRESSED, "effect outside the rules model's estimates (%s)" % SPECIAL[key])
            if any(spec["formula"] != "none" for spec in specs):
                lacks.add(db, "specialities", Lacks.UNEXPRESSED, "speciality in a skill the rules model does not"
                          " estimate", sid)
        else:
            if len(formulas) > 1:
                # The formula sees only "the hero specialises in this skill": the most common form stands.
                counts = {f: sum(1 for spec in specs if spec["formula"] == f) for f in formulas}
                chosen = max(formulas, key=lambda f: (counts[f], f))
                for spec in specs:
                    if spec["formula"] != chosen:
                        lacks.add(db, "specialities", Lacks.UNEXPRESSED, "skill speciality of another form than the"
                                  " skill's other specialists'", "%s.%s" % (sid, spec["hero"]))
                specs = [spec for spec in specs if spec["formula"] == chosen]
            for spec in specs:
                if spec["formula"] not in ("skill_percent_per_level", "skill_percent_flat", "navigation_points_per_level",
                                           "skill_flat_per_levels", "none"):
                    raise ValueError("skill '%s': unknown speciality formula '%s'" % (key, spec["formula"]))
            record["handler"] = EFFECTS[key][0]
            record["calc"] = calc_lines(key, skill_values(row, db), specs, note)
        if key in NOTES:
            note(Lacks.UNEXPRESSED, NOTES[key])
        if key == "mysticism" and is_hota(db):
            note(Lacks.UNEXPRESSED, "HotA mysticism figures 5/10/15 (their unit is not stated; the SoD figures stay)")
        if "water_content" in items(row["flags"]):
            record["isWaterContent"] = True
        for ban in ("witch_hut_banned", "university_banned"):
            if ban in items(row["flags"]):
                note(Lacks.UNEXPRESSED, "ban from witch huts and universities")
        note(Lacks.NO_FIGURE, "worth (value) and the warrior and mage frequencies (the class weights carry the chances)")
        note(Lacks.NO_FIGURE, "descriptions (no texts in the tables)")
        result[sid] = record
    return result
