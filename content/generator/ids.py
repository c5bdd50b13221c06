"""The ids of the records other records and the templates name: resources, terrains, factions,
skills and units."""

from .common import FACTORY, record_id

HOTA_FACTIONS = ("cove", FACTORY)

# War machines and the arrow tower belong to a faction of special alignment, which keeps them out
# of map generation and unit pickers.
WAR_MACHINE_FACTION = "sod.faction.war_machines"


def resource_id(key):
    # Resource amounts give a bare number to "gold" (the compact amount form), so gold keeps that id.
    return "gold" if key == "gold" else record_id("sod", "resource", key)


def terrain_id(key):
    hota = key in ("highlands", "wasteland")
    return record_id("hota" if hota else "sod", "terrain", key)


def faction_id(key):
    return record_id("hota" if key in HOTA_FACTIONS else "sod", "faction", key)


def skill_id(key):
    return record_id("hota" if key == "interference" else "sod", "skill", key)


def unit_id(row):
    return record_id(row["edition"], "unit", row["key"])
