"""Writing the databases as a resource pack: one database index per database id, segments per layer
(what SoD gives, what HotA adds or changes, what Factory adds), records in the compact-column form
where every record of a block has the columns, and a check that the container's merge of the
written files gives back exactly the records that were built."""

import copy
import json

from .common import DATABASES

# Segments of a layer: the kinds each one holds; map content (terrains with their tile sheets, the
# object defs, banks, dwellings, obstacles, visitables and town buildings) is the last group.
GROUPS = (
    ("rules", ("gameRules", "resources", "players")),
    ("factions", ("factions", "units")),
    ("heroes", ("specialities", "heroes")),
    ("magic", ("skills", "spells")),
    ("artifacts", ("artifacts",)),
    ("map", ("terrains", "objectDefs", "mapBanks", "dwellings", "mapObstacles", "mapVisitables", "buildings")),
)

LAYERS = {"sod_base": "sod", "hota_base": "hota", "hota_factory": "factory"}

# Columns of the compact form per kind: the members every record of the kind has.
COMPACT = {
    "units": ["legacyId", "untranslatedName", "factionId", "level", "growth", "value", "cost",
              {"primary": [{"dmg": ["min", "max"]}, {"ad": ["attack", "defense"]}, "maxHealth", "speed", "shoots"]},
              "upgrades", {"pres": ["name", "namePlural"]}],
    "heroes": ["legacyId", "untranslatedName", "factionId", "isWarrior", "specId", "secondarySkills", "startStacks",
               "isEnabledByDefault", {"pres": ["order", "gender", "name"]}],
    "specialities": ["type"],
    "skills": ["legacyId", "untranslatedName", "handler", {"pres": ["order", "name"]}],
    "spells": ["legacyId", "untranslatedName", "isTeachable", "type", "school", "level", "manaCost", "value",
               {"pres": ["configOrder", "name", "shortName"]}],
    "artifacts": ["legacyId", "untranslatedName", "slot", "class", {"pres": ["order", "name"]}],
    "objectDefs": ["legacyId", "defFile", "objId", "subId", "type", "priority", "blockMap", "visitMap", "terrainsHard",
                   "terrainsSoft"],
    "mapObstacles": ["objectDefs", "type"],
}


def column_name(column):
    return column if isinstance(column, str) else next(iter(column))


def extract(record, columns):
    """The compact values of the record and what is left of it; None when a column is missing."""
    values = []
    rest = copy.deepcopy(record)
    for column in columns:
        name = column_name(column)
        if name not in rest:
            return None
        if isinstance(column, str):
            values.append(rest.pop(name))
            continue
        inner = extract(rest[name], column[name])
        if inner is None:
            return None
        inner_values, inner_rest = inner
        values.append(inner_values)
        if inner_rest:
            rest[name] = inner_rest
        else:
            del rest[name]
    return values, rest


def diff(old, new):
    """The merge patch that turns old into new (null removes a member)."""
    if isinstance(old, dict) and isinstance(new, dict):
        patch = {}
        for key in old:
            if key not in new:
                patch[key] = None
        for key, value in new.items():
            if key not in old:
                patch[key] = value
            elif old[key] != value:
                patch[key] = diff(old[key], value)
        return patch
    return new


def merge_patch(target, patch):
    if not isinstance(patch, dict):
        return copy.deepcopy(patch)
    result = dict(target) if isinstance(target, dict) else {}
    for key, value in patch.items():
        if value is None:
            result.pop(key, None)
        else:
            result[key] = merge_patch(result.get(key), value)
    return result


def apply_column(target, column, value):
    if isinstance(column, str):
        return copy.deepcopy(value)
    result = dict(target) if isinstance(target, dict) else {}
    for sub, sub_value in zip(column[column_name(column)], value):
        name = column_name(sub)
        result[name] = apply_column(result.get(name), sub, sub_value)
    return result


def blocks_of_layer(databases, db, previous):
    """The blocks of the layer that turns the previous database into this one, per group."""
    records, before = databases[db], databases.get(previous, {})
    result = {}
    for group, kinds in GROUPS:
        blocks = []
        for kind in kinds:
            now, was = records.get(kind, {}), before.get(kind, {})
            compact, plain = {}, {}
            for rid in sorted(now):
                if rid in was:
                    if now[rid] != was[rid]:
                        plain[rid] = diff(was[rid], now[rid])
                    continue
                parts = extract(now[rid], COMPACT[kind]) if kind in COMPACT else None
                if parts is None:
                    plain[rid] = now[rid]
                else:
                    compact[rid], rest = parts
                    if rest:
                        plain[rid] = rest
            for rid in sorted(was):
                if rid not in now:
                    plain[rid] = None
            if compact:
                blocks.append({"scope": kind, "compactCols": COMPACT[kind], "records": compact})
            if plain:
                blocks.append({"scope": kind, "records": plain})
        if blocks:
            result[LAYERS[db] + "_" + group] = blocks
    return result


def segments(databases):
    """Segment id -> blocks, and database id -> index, for the three databases."""
    all_segments, indexes, chain, previous = {}, {}, [], None
    for db in DATABASES:
        layer = blocks_of_layer(databases, db, previous)
        all_segments.update(layer)
        chain = chain + sorted(layer, key=lambda s: [g for g, _ in GROUPS].index(s.split("_", 1)[1]))
        indexes[db] = {"segments": list(chain), "optional": []}
        previous = db
    return all_segments, indexes


def merged(all_segments, index):
    """The database tree the container builds from an index: compact records write their columns,
    plain records are merge-patched."""
    tree = {}
    for segment in index["segments"]:
        for block in all_segments[segment]:
            table = tree.setdefault(block["scope"], {})
            columns = block.get("compactCols")
            for rid in sorted(block["records"]):
                value = block["records"][rid]
                if columns is not None:
                    target = table.get(rid)
                    for column, item in zip(columns, value):
                        target = dict(target) if isinstance(target, dict) else {}
                        name = column_name(column)
                        target[name] = apply_column(target.get(name), column, item)
                    table[rid] = target
                else:
                    table[rid] = merge_patch(table.get(rid), value)
    return {scope: {rid: r for rid, r in table.items() if r is not None} for scope, table in tree.items()}


def dumps(value):
    return json.dumps(value, ensure_ascii=False, sort_keys=True, separators=(", ", ": "))


def segment_text(blocks):
    out = ["["]
    for i, block in enumerate(blocks):
        out.append("    {")
        out.append('        "scope": %s,' % dumps(block["scope"]))
        if "compactCols" in block:
            out.append('        "compactCols": %s,' % dumps(block["compactCols"]))
        out.append('        "records": {')
        rids = sorted(block["records"])
        for j, rid in enumerate(rids):
            comma = "," if j + 1 < len(rids) else ""
            out.append("            %s: %s%s" % (dumps(rid), dumps(block["records"][rid]), comma))
        out.append("        }")
        out.append("    }" + ("," if i + 1 < len(blocks) else ""))
    out.append("]")
    return "\n".join(out) + "\n"


def index_text(index):
    return "{\n    \"segments\": %s,\n    \"optional\": %s\n}\n" % (dumps(index["segments"]), dumps(index["optional"]))
