"""Reading the facts tables: rows by key, and the cell forms they use (lists, pairs, ranges)."""

import csv
import os


class Table:
    """One facts table: its rows in file order, and by key."""

    def __init__(self, path):
        with open(path, newline="", encoding="utf-8") as f:
            self.rows = list(csv.DictReader(f))
        self.name = os.path.splitext(os.path.basename(path))[0]

    def by_key(self):
        return {row["key"]: row for row in self.rows}

    def __iter__(self):
        return iter(self.rows)

    def __len__(self):
        return len(self.rows)


class Facts:
    """Every table the generator reads, loaded once."""

    TABLES = ("units", "factions", "heroes", "hero_classes", "specialities", "skills", "spells", "artifacts",
              "resources", "players", "game_rules", "terrains", "object_defs", "object_defs_hota", "map_objects",
              "creature_banks", "dwellings", "mines", "visitables", "obstacles", "buildings", "buildings_h3m_bits",
              "rmg_objects")
    # The legacy files that show the records, in graphics/.
    GRAPHICS_TABLES = ("units", "heroes", "hero_classes", "artifacts", "spells", "skills", "resources", "factions")

    def __init__(self, folder):
        for name in self.TABLES:
            setattr(self, name, Table(os.path.join(folder, name + ".csv")))
        for name in self.GRAPHICS_TABLES:
            setattr(self, name + "_graphics", Table(os.path.join(folder, "graphics", name + "_graphics.csv")))


def items(cell):
    """The ';' list of a cell, empty items dropped."""
    return [item.strip() for item in cell.split(";") if item.strip()]


def pairs(cell):
    """A ';' list of name=value pairs, in order (names may repeat)."""
    result = []
    for item in items(cell):
        name, _, value = item.partition("=")
        result.append((name.strip(), value.strip()))
    return result


def number(cell, default=None):
    """An integer cell; empty gives the default."""
    cell = cell.strip()
    if not cell:
        return default
    return int(cell)


def value_range(cell):
    """A min-max range (a single number is both)."""
    low, sep, high = cell.partition("-")
    return int(low), int(high if sep else low)


def flag(cell):
    return cell.strip() == "1"
