#!/usr/bin/env python3
"""Generates the game databases the programs ship (sod_base, hota_base, hota_factory) from the facts
tables in content/facts, the importer's known-resources tables and the generated part of
content/README.md.

    python3 content/generate.py            # writes the pack (databases, placeholder sprites), the known resources and the README
    python3 content/generate.py --check    # exit 1 when a shipped file differs from a fresh generation
    python3 content/generate.py --out DIR  # writes the database files into DIR, the templates into DIR/templates
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # the generator runs from the source tree, also under CTest

from generator.build import all_databases
from generator.common import DATABASES, Lacks
from generator.facts import Facts
from generator.pack import merged, segments, segment_text, index_text
from generator.stubs import stub_files
from generator.layouts import Store
from generator.templates import all_templates, dumps as template_text

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUNDLED = os.path.join(ROOT, "src", "Programs", "gameResources", "bundled.zrmod")
PACK = os.path.join(BUNDLED, "database")
STUBS = os.path.join(BUNDLED, "Units", "Battle")
TEMPLATES = os.path.join(ROOT, "src", "Programs", "templates")
KNOWN_RESOURCES = os.path.join(ROOT, "src", "LegacyImport", "ClassicImporterUtil", "gameResources")
README = os.path.join(HERE, "README.md")
LAYOUTS = os.path.join(HERE, "template_layouts.json")
MARKER = "<!-- Everything below is written by content/generate.py. -->\n"


def files(databases):
    """File name -> text of the pack's database folder."""
    all_segments, indexes = segments(databases)
    for db in DATABASES:
        if merged(all_segments, indexes[db]) != {k: v for k, v in databases[db].items() if v}:
            raise RuntimeError("the segments of '%s' do not merge into its records" % db)
    result = {sid + ".zrdb.json": segment_text(blocks) for sid, blocks in all_segments.items()}
    result.update({db + ".zrdbindex.json": index_text(indexes[db]) for db in DATABASES})
    return result


def table(rows):
    out = ["| kind | what | " + " | ".join(DATABASES) + " |", "|---|---|" + "---|" * len(DATABASES)]
    for kind, text, counts in rows:
        out.append("| %s | %s | %s |" % (kind, text.replace("|", "/"), " | ".join(str(c) for c in counts)))
    return "\n".join(out) + "\n"


def templates_part(templates, notes):
    out = ["## What the templates hold that the native template cannot\n",
           "With the number of templates and of their zones or connections it concerns:\n",
           "| what | templates | zones or connections |", "|---|---|---|"]
    for text, count, total in notes.rows():
        out.append("| %s | %d | %d |" % (text, count, total))
    out.append("")
    return "\n".join(out)


def readme_part(databases, lacks):
    kinds = sorted({kind for records in databases.values() for kind in records})
    out = ["## Records per kind\n", "| kind | " + " | ".join(DATABASES) + " |", "|---|" + "---|" * len(DATABASES)]
    for kind in kinds:
        out.append("| %s | %s |" % (kind, " | ".join(str(len(databases[db].get(kind, {}))) for db in DATABASES)))
    out.append("")
    out.append("## What the record format cannot hold\n")
    out.append("Left out of the records; the count is the number of records (or table rows) it concerns.\n")
    out.append(table(lacks.rows(Lacks.UNEXPRESSED)))
    out.append("## Where the tables have no figure\n")
    out.append("The record keeps its default; the count is the number of records it concerns.\n")
    out.append(table(lacks.rows(Lacks.NO_FIGURE)))
    return "\n".join(out)


def readme_text(databases, lacks, templates, notes):
    with open(README, encoding="utf-8") as f:
        text = f.read()
    head = text.split(MARKER)[0]
    return head + MARKER + "\n" + readme_part(databases, lacks) + "\n" + templates_part(templates, notes)


def read(path, binary=False):
    try:
        if binary:
            with open(path, "rb") as f:
                return f.read()
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(content, bytes):
        with open(path, "wb") as f:
            f.write(content)
        return
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare the shipped files with a fresh generation")
    parser.add_argument("--out", help="folder for the database files (default: the programs' pack)")
    parser.add_argument("--search-layouts", default="", metavar="KEY,...",
                        help="search the zone layouts of these templates again and store them (minutes each)")
    args = parser.parse_args()

    facts = Facts(os.path.join(HERE, "facts"))
    databases, lacks, known = all_databases(facts)
    store = Store(LAYOUTS)
    search = set(filter(None, args.search_layouts.split(",")))
    templates, notes = all_templates(facts, databases["sod_base"], os.path.join(HERE, "facts", "rmg_templates"), store, search)
    pack = args.out or PACK
    template_folder = os.path.join(args.out, "templates") if args.out else TEMPLATES
    outputs = {os.path.join(pack, name): text for name, text in files(databases).items()}
    outputs.update({os.path.join(template_folder, key + ".json"): template_text(doc) for key, (doc, _) in templates.items()})
    if not args.out:
        outputs[README] = readme_text(databases, lacks, templates, notes)
        resources, post_process = known.texts()
        outputs[os.path.join(KNOWN_RESOURCES, "knownResources.json")] = resources
        outputs[os.path.join(KNOWN_RESOURCES, "knownResourcesPostProcess.json")] = post_process
        outputs[LAYOUTS] = store.text()
        outputs.update({os.path.join(BUNDLED, name): content for name, content in stub_files().items()})
    folders = [(pack, (".zrdb.json", ".zrdbindex.json")), (template_folder, (".json",))]
    if not args.out:
        folders.append((STUBS, (".zrsprite.json", ".png")))

    if args.check:
        stale = [path for path, content in sorted(outputs.items())
                 if read(path, isinstance(content, bytes)) != content]
        extra = [os.path.join(folder, name) for folder, _ in folders if os.path.isdir(folder)
                 for name in sorted(os.listdir(folder)) if os.path.join(folder, name) not in outputs]
        for path in stale + extra:
            print("generate.py: %s is not what the facts give; run python3 content/generate.py" % os.path.relpath(path, ROOT))
        return 1 if stale or extra else 0

    for folder, suffixes in folders:
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if os.path.join(folder, name) not in outputs and name.endswith(suffixes):
                os.remove(os.path.join(folder, name))
    for path, text in sorted(outputs.items()):
        write(path, text)
    print("generate.py: wrote %d files" % len(outputs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
