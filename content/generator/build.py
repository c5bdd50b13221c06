"""Building every record of the three databases from the facts tables."""

from . import artifacts, basics, graphics, heroes, mapobjects, skills, spells, units
from .common import DATABASES, Lacks
from .ids import unit_id


def unit_ids(facts, db):
    return {row["key"]: unit_id(row) for row in units.unit_rows(facts, db)}


def database(facts, db, lacks, known):
    spell_ids = spells.spell_ids(facts, db)
    ids = unit_ids(facts, db)
    machines = {unit: aid for unit, aid in artifacts.war_machine_artifacts(facts, db).items() if unit in ids}
    skill_keys = [row["key"] for row in skills.skill_rows(facts, db)]
    records = {
        "gameRules": basics.game_rules(facts, db, lacks),
        "resources": basics.resources(facts, db, lacks),
        "players": basics.players(facts, db, lacks),
        "terrains": basics.terrains(facts, db, lacks),
        "objectDefs": mapobjects.database_object_defs(facts, db, lacks),
        "factions": heroes.factions(facts, db, lacks, skill_keys),
        "units": units.build(facts, db, lacks, spell_ids, machines),
        "specialities": heroes.specialities(facts, db, lacks, spell_ids),
        "heroes": heroes.heroes(facts, db, lacks, spell_ids),
        "skills": skills.build(facts, db, lacks),
        "spells": spells.build(facts, db, lacks, ids),
        "artifacts": artifacts.build(facts, db, lacks, spell_ids, ids),
    }
    records.update(mapobjects.build(facts, db, lacks, records))
    graphics.complete(facts, db, lacks, records, known)
    return records


def all_databases(facts):
    """The records of every database, what they lack, and the known resources they name."""
    lacks = Lacks()
    known = graphics.KnownResources()
    return {db: database(facts, db, lacks, known) for db in DATABASES}, lacks, known
