"""What every record builder shares: the databases, record ids, the list of what a pack lacks, and
the Lua formula helpers."""

DATABASES = ("sod_base", "hota_base", "hota_factory")

# A record of the HotA tables belongs to Factory when it names the Factory faction (or is one of
# its units, heroes or classes); every other HotA row belongs to hota_base.
FACTORY = "factory"


def is_hota(db):
    return db != "sod_base"


def is_factory(db):
    return db == "hota_factory"


def row_in(db, row, faction=None):
    """Whether a row of a table that mixes editions belongs to the database."""
    if row.get("edition") != "hota":
        return True
    if not is_hota(db):
        return False
    return is_factory(db) or faction != FACTORY


def record_id(prefix_edition, kind, key):
    prefix = "hota" if prefix_edition == "hota" else "sod"
    return prefix + "." + kind + "." + key


class Lacks:
    """What a pack leaves out: facts the record format cannot hold, and figures the tables lack
    (the record keeps its default). Each entry counts the records it concerns, per database."""

    UNEXPRESSED = "unexpressed"
    NO_FIGURE = "no_figure"

    def __init__(self):
        self.entries = {}

    def add(self, db, kind, category, text, record):
        per_db = self.entries.setdefault((category, kind, text), {})
        per_db.setdefault(db, set()).add(record)

    def rows(self, category):
        """(kind, text, count per database) in kind and text order."""
        result = []
        for (cat, kind, text), per_db in sorted(self.entries.items()):
            if cat == category:
                result.append((kind, text, [len(per_db.get(db, ())) for db in DATABASES]))
        return result


def ratio(num, denom):
    """A ratio in its text form, reduced the way the record reader reduces it."""
    from math import gcd
    g = gcd(num, denom) or 1
    num, denom = num // g, denom // g
    if denom < 0:
        num, denom = -num, -denom
    return "%d/%d" % (num, denom)


def lua_list(values):
    """A Lua table constructor of integers, indexed from 1."""
    return "{" + ", ".join(str(v) for v in values) + "}"


def by_mastery(values, index):
    """The Lua expression of a per-level figure: values indexed by a 0-based level expression."""
    if len(set(values)) == 1:
        return str(values[0])
    return "(%s)[%s + 1]" % (lua_list(values), index)
