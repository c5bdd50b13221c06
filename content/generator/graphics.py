"""Record graphics: the resource ids the records name (battle, map and missile sprites, portraits and
icons cut from the frames of shared sheets, tile sheets) and the importer's two known-resources
tables, which give each of those legacy files its id, its folder in the pack and its
post-processing.

A converted file keeps its legacy name, lower-cased as the archives give it, as its id, so a record
names a sprite by that id and a frame of a shared sheet by "id:group:frame" (group 0 here). The
known-resources tables file the same names, so that the importer puts each file where it belongs
and post-processes it as the programs draw it."""

import json

from .common import Lacks
from .facts import items, number

# The folders of the converted files inside a resource pack.
UNIT_BATTLE = "Units/Battle"
UNIT_MISSILES = "Units/Missiles"
UNIT_PORTRAITS = "Units/Portraits"
UNIT_MAP = "Units/Map"
HERO_PORTRAITS = "Heroes/Portraits"
HERO_SPECIALITIES = "Heroes/Specialities"
HERO_BATTLE = "Heroes/Battle"
HERO_MAP = "Heroes/Map"
ARTIFACTS = "Artifacts"
ARTIFACTS_MAP = "Artifacts/Map"
SPELLS = "Spells"
SPELL_ANIMATIONS = "Spells/Animations"
SKILLS = "Skills"
RESOURCES = "Resources"
RESOURCES_MAP = "Resources/Map"
FACTIONS = "Factions"
TERRAINS = "Terrains"
BATTLEFIELDS = "Terrains/Battlefields"

# The road and river sheets the map view draws by these ids, one group per view like the terrains.
MAP_VIEW_SHEETS = ("clrrvr", "icyrvr", "mudrvr", "lavrvr", "dirtrd", "gravrd", "cobbrd")

# One group per frame of the sheet's single group: the map view asks for a tile's view as a group.
TRANSPOSE = {"transpose": True}


def resource_name(file_name):
    """The id of a legacy file: its name without extension, lower-cased as the archives list it."""
    name = file_name.strip()
    dot = name.rfind(".")
    if dot > 0:
        name = name[:dot]
    return name.lower()


def is_legacy_name(cell):
    """A mod path ("factory/TPCASFAC.bmp") is no legacy resource; a bare file name is."""
    return bool(cell) and "/" not in cell


def frame_key(def_name, frame):
    """The pixmap key of a frame of group 0 of a sheet."""
    return "%s:0:%d" % (resource_name(def_name), number(frame))


class KnownResources:
    """The entries of both tables: legacy name -> [id, folder], legacy name -> post-processing."""

    def __init__(self):
        self.resources = {}
        self.post = {}

    def add(self, file_name, folder, post=None):
        name = resource_name(file_name)
        entry = [name, folder]
        if self.resources.setdefault(name, entry) != entry:
            raise ValueError("'%s' is filed in two folders: %s and %s" % (name, self.resources[name][1], folder))
        if post is not None and self.post.setdefault(name, post) != post:
            raise ValueError("'%s' has two post-processings: %s and %s" % (name, self.post[name], post))
        if post is None and name in self.post:
            raise ValueError("'%s' is post-processed for one record and not for another" % name)
        return name

    def texts(self):
        """The two files' texts, one entry per line, in key order."""
        def text(table):
            lines = ["  %s: %s" % (json.dumps(key), json.dumps(value, sort_keys=True)) for key, value in sorted(table.items())]
            return "{\n" + ",\n".join(lines) + "\n}\n" if lines else "{}\n"
        return text(self.resources), text(self.post)


def key_of(record_id):
    """The table key of a record id ("sod.unit.pikeman" -> "pikeman")."""
    return record_id.split(".", 2)[2]


class Graphics:
    """The graphics tables by key, and what each kind of record names."""

    def __init__(self, facts):
        self.units = facts.units_graphics.by_key()
        self.heroes = facts.heroes_graphics.by_key()
        self.classes = facts.hero_classes_graphics.by_key()
        self.artifacts = facts.artifacts_graphics.by_key()
        self.spells = facts.spells_graphics.by_key()
        self.skills = facts.skills_graphics.by_key()
        self.resources = {row["key"]: row for row in facts.resources_graphics}
        self.factions = facts.factions.by_key()
        self.terrains = facts.terrains.by_key()

    # Each method returns the record's presentation members and files them in `known`; `note`
    # lists what the tables do not give.

    def unit(self, key, known, note, record):
        row = self.units[key]
        pres = {}
        if row["battle_def"]:
            wide = record.get("traits", {}).get("large", False)
            # Battle units stand on their hex (or their two) after the shift; the tables have no
            # timings of the legacy animations, so every group keeps its default cycle.
            pres["spriteBattle"] = known.add(row["battle_def"], UNIT_BATTLE, {"battle_unit": {"wide": True} if wide else {}})
            note(Lacks.NO_FIGURE, "battle animation timings (no figures for the legacy units: the default cycles stand)")
        else:
            note(Lacks.NO_FIGURE, "battle sprite (the tables name no archive file of it)")
        if row["missile_def"]:
            pres["spriteProjectile"] = known.add(row["missile_def"], UNIT_MISSILES)
        elif row["missile_kind"] == "ray":
            note(Lacks.UNEXPRESSED, "missile drawn as a ray (no sprite)")
        elif row["missile_kind"]:
            note(Lacks.NO_FIGURE, "missile sprite (the tables name no archive file of it)")
        for column, member in (("portrait_small", "portraitSM"), ("portrait_large", "portrait")):
            if row[column + "_def"]:
                known.add(row[column + "_def"], UNIT_PORTRAITS)
                pres[member] = frame_key(row[column + "_def"], row[column + "_frame"])
        if not (row["portrait_small_def"] and row["portrait_large_def"]):
            note(Lacks.NO_FIGURE, "portraits (the tables name no archive file of them)")
        if row["map_def"]:
            known.add(row["map_def"], UNIT_MAP)
        note(Lacks.NO_FIGURE, "sounds (no resource ids in the tables)")
        return pres

    def hero(self, key, known, note, record):
        row = self.heroes[key]
        pres = {}
        for column, member in (("portrait_small", "portraitSmall"), ("portrait_large", "portrait")):
            if row[column]:
                pres[member] = known.add(row[column], HERO_PORTRAITS) + ":0:0"
        if not (row["portrait_small"] and row["portrait_large"]):
            note(Lacks.NO_FIGURE, "portraits (the tables name no archive file of them)")
        return pres

    def speciality(self, key, known, note, record):
        # The hero screens show the large form.
        row = self.heroes[key]
        pres = {}
        if row["speciality_icon_large_def"]:
            known.add(row["speciality_icon_large_def"], HERO_SPECIALITIES)
            pres["icon"] = frame_key(row["speciality_icon_large_def"], row["speciality_icon_frame"])
        else:
            note(Lacks.NO_FIGURE, "icon (the tables name no archive file of it)")
        return pres

    def hero_class(self, key, known, note):
        row = self.classes[key]
        pres = {}
        for column, member in (("battle_def_male", "battleSpriteMale"), ("battle_def_female", "battleSpriteFemale")):
            if row[column]:
                pres[member] = known.add(row[column], HERO_BATTLE)
        if not (row["battle_def_male"] and row["battle_def_female"]):
            note(Lacks.NO_FIGURE, "battle sprites (the tables name no archive file of them)")
        for column in ("adventure_def_male", "adventure_def_female", "adventure_def_editor"):
            if row[column]:
                known.add(row[column], HERO_MAP)
        return pres

    def faction(self, key, known, note):
        row = self.factions.get(key)
        if row is None:
            return {}
        # The unit window's background (the 130 pixel high form).
        if is_legacy_name(row["unit_background_130"]):
            return {"unitBackground": known.add(row["unit_background_130"], FACTIONS)}
        note(Lacks.NO_FIGURE, "unit window background (the tables name no archive file of it)")
        return {}

    def artifact(self, key, known, note, record):
        row = self.artifacts[key]
        pres = {}
        for column, member in (("icon", "iconStash"), ("bonus_icon", "iconBonus")):
            if row[column + "_def"]:
                known.add(row[column + "_def"], ARTIFACTS)
                pres[member] = frame_key(row[column + "_def"], row[column + "_frame"])
        if not row["icon_def"]:
            note(Lacks.NO_FIGURE, "icons (the tables name no archive file of them)")
        if row["map_def"]:
            known.add(row["map_def"], ARTIFACTS_MAP)
        return pres

    def spell(self, key, known, note, record):
        row = self.spells[key]
        pres = {}
        # The book shows the spell's own icon, the effect boxes its small form.
        for column, member in (("book_icon", "iconTrans"), ("effect_icon", "iconInt"), ("bonus_icon", "iconBonus"),
                               ("scroll_icon", "iconScroll")):
            if row[column + "_def"]:
                known.add(row[column + "_def"], SPELLS)
                pres[member] = frame_key(row[column + "_def"], row[column + "_frame"])
        if not row["book_icon_def"]:
            note(Lacks.NO_FIGURE, "icons (the tables name no archive file of them)")
        pres.update(self.spell_animation(row, known, note))
        return pres

    def spell_animation(self, row, known, note):
        """The cast animation: drawn on each target ("affect") or once on the place struck ("hit");
        of two sheets the one at the target's feet is the bottom animation."""
        pres = {}
        hit = items(row["anim_hit"])
        sheets = items(row["anim_affect"]) or hit
        bottom = set(resource_name(name) for name in items(row["anim_bottom"]))
        if sheets:
            names = [known.add(name, SPELL_ANIMATIONS) for name in sheets]
            main = names[-1]
            pres["animation"] = main
            if len(names) > 1:
                pres["bottomAnimation"] = names[0]
            if main in bottom:
                pres["bottomPosition"] = True
            if hit and not row["anim_affect"]:
                pres["animationOnMainPos"] = True
        projectile = items(row["anim_projectile"])
        if projectile:
            # By flight angle: the record holds one, the level flight's.
            by_angle = [(float(angle), name) for angle, _, name in (item.partition("=") for item in projectile) if name]
            name = min(by_angle)[1] if by_angle else projectile[0]
            pres["projectile"] = known.add(name, SPELL_ANIMATIONS)
            if len(projectile) > 1:
                note(Lacks.UNEXPRESSED, "projectile sheets by flight angle (the record holds the level one)")
        if row["anim_translucent"]:
            note(Lacks.UNEXPRESSED, "translucency of the cast animation")
        if row["anim_affect_secondary"]:
            note(Lacks.UNEXPRESSED, "animation on the second stack")
        if row["anim_ray"] or row["anim_vcmi_effect"]:
            note(Lacks.UNEXPRESSED, "cast effect drawn by the program, not a sprite (a ray, a tint)")
        return pres

    def skill(self, key, known, note, record):
        row = self.skills[key]
        if not row["icon_medium_def"]:
            note(Lacks.NO_FIGURE, "icons (the tables name no archive file of them)")
            return {}
        for size in ("small", "medium", "large"):
            known.add(row["icon_%s_def" % size], SKILLS)
        levels = []
        for level in ("basic", "advanced", "expert"):
            frame = row["icon_frame_" + level]
            levels.append({"icon" + size.capitalize(): frame_key(row["icon_%s_def" % size], frame)
                           for size in ("small", "medium", "large")})
        return {"levels": levels}

    def resource(self, key, known, note):
        row = self.resources[key]
        pres = {}
        # Small, large and the market's pictures.
        for column, member in (("icon_small_def", "icon"), ("icon_large_def", "iconLarge"), ("icon_def", "iconTrade")):
            if row[column]:
                known.add(row[column], RESOURCES)
                pres[member] = frame_key(row[column], row["icon_frame"])
        for name in [row["map_def"]] + items(row["mine_defs"]) + items(row["mine_defs_hota_maps"]):
            if name:
                known.add(name, RESOURCES_MAP)
        return pres

    def terrain(self, key, known):
        row = self.terrains[key]
        if row["tile_def"]:
            known.add(row["tile_def"], TERRAINS, TRANSPOSE)
        for name in items(row["battlefield_backgrounds"]):
            if is_legacy_name(name):
                known.add(name, BATTLEFIELDS)


def complete(facts, db, lacks, records, known):
    """Sets the graphics members of every record of the database and files what they name."""
    graphics = Graphics(facts)

    def each(kind, method, lack_kind=None):
        for rid, record in records[kind].items():
            note = lambda category, text, rid=rid: lacks.add(db, lack_kind or kind, category, text, rid)
            record.setdefault("pres", {}).update(method(key_of(rid), known, note, record))

    each("units", graphics.unit)
    each("heroes", graphics.hero)
    each("specialities", graphics.speciality)
    each("artifacts", graphics.artifact)
    each("spells", graphics.spell)
    each("skills", graphics.skill)
    for rid, record in records["resources"].items():
        key = "gold" if rid == "gold" else key_of(rid)
        note = lambda category, text, rid=rid: lacks.add(db, "resources", category, text, rid)
        record.setdefault("pres", {}).update(graphics.resource(key, known, note))
    for fid, record in records["factions"].items():
        note = lambda category, text, fid=fid: lacks.add(db, "factions", category, text, fid)
        record.setdefault("pres", {}).update(graphics.faction(key_of(fid), known, note))
        for member in ("warriorClass", "mageClass"):
            if member in record:
                hero_class = record[member]
                note = lambda category, text, cid=hero_class["id"]: lacks.add(db, "heroClasses", category, text, cid)
                hero_class.setdefault("pres", {}).update(graphics.hero_class(key_of(hero_class["id"]), known, note))
    for tid in records["terrains"]:
        graphics.terrain(key_of(tid), known)
    for name in MAP_VIEW_SHEETS:
        known.add(name, TERRAINS, TRANSPOSE)
