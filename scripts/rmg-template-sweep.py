#!/usr/bin/env python3
"""Generates every shipped random-map template on sod_base over seeds, map sizes and levels, saves
each map as an h3m and loads it back, and prints per template how many runs passed and the first
failure of each kind and the number of objects the generator left out for want of room, then the
passed runs per template and per size. Only the sizes the legacy template allows are run (its size
codes: (side/36)^2 times the levels).

    python3 scripts/rmg-template-sweep.py [--build build] [--seeds 20] [--sizes 72,144]
        [--levels 1,2] [--jobs N] [--templates key,...] [--out DIR] [--results FILE]
        [--smallest] [--strict] [--known-failures FILE] [--stats]

--smallest runs each template only at the smallest of the sizes that it allows (with --sizes all, of
36 to 252); --results writes every run's outcome as JSON. Exit status 0 when the sweep ran, whatever
the runs gave (the table is the result); with --strict 1 when a run failed. --known-failures names a
file of templates known to fail, one a line: the key, then the reason (lines starting with '#' and
blank ones are skipped; scripts/rmg-known-failures.txt is the one CI uses). With it --strict gives 1
when a run of a template not listed failed, or when every run of a listed template passed, so that
the list is kept to what still fails. --stats adds, per template and size, the mean objects per 1000
land tiles by kind of the passed runs (scripts/rmg-map-stats.py).
"""

import argparse
import concurrent.futures
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FACTS = os.path.join(ROOT, "content", "facts", "rmg_templates")


def allowed(key, side, levels):
    with open(os.path.join(FACTS, key + ".json"), encoding="utf-8") as f:
        legacy = json.load(f)
    code = (side // 36) ** 2 * levels
    return legacy["map_size_min"] <= code <= legacy["map_size_max"]


def map_stats():
    spec = importlib.util.spec_from_file_location("rmg_map_stats", os.path.join(ROOT, "scripts", "rmg-map-stats.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_stats_module = []


def stats_module():
    """scripts/rmg-map-stats.py, loaded once."""
    if not _stats_module:
        _stats_module.append(map_stats())
    return _stats_module[0]


def run(bin_dir, work, doc, key, side, levels, seed, stats=None):
    """One generation, its h3m and the h3m read back: None on success, else the failure text, and
    the numbers of objects the zones generated and left out for want of room; with stats (the
    statistics module) also the passed map's objects per 1000 land tiles by kind."""
    folder = os.path.join(work, "%s_%d_%d_%d" % (key, side, levels, seed))
    os.makedirs(folder, exist_ok=True)
    doc = json.loads(json.dumps(doc))
    doc["tileMap"]["depth"] = levels
    template = os.path.join(folder, "template.json")
    with open(template, "w", encoding="utf-8") as f:
        json.dump(doc, f)
    settings = os.path.join(folder, "settings.json")
    with open(settings, "w", encoding="utf-8") as f:
        json.dump({"players": {"sod.player.red": {"enabled": True, "team": 0},
                               "sod.player.blue": {"enabled": True, "team": 1}},
                   "mapSize": side, "hasUnderground": levels > 1}, f)
    env = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "home", "data"))
    env.pop("LOCALAPPDATA", None)
    steps = [
        [os.path.join(bin_dir, "MapGenerateTool"), "--input-zrTpl", template, "--rng-settings-file", settings,
         "--seed", str(seed), "--output-zrMap", os.path.join(folder, "map.json"),
         "--output-h3m", os.path.join(folder, "map.h3m"), "--tasks", "ZRTplToZRMap,SaveH3M"],
        [os.path.join(bin_dir, "MapConvertTool"), "--input-h3m", os.path.join(folder, "map.h3m"),
         "--output-zrMap", os.path.join(folder, "back.json"), "--tasks", "H3MToZRMap"],
    ]
    counts = (0, 0)
    for args in steps:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=600)
        generated, left_out = stats_module().generation_counts(done.stderr)
        counts = (counts[0] + generated, counts[1] + left_out)
        if done.returncode != 0:
            with open(os.path.join(folder, "log.txt"), "w", encoding="utf-8") as f:
                f.write(done.stderr)
            match = re.search(r"Exception thrown during execution of task '[^']*': (.*)", done.stderr)
            lines = done.stderr.strip().splitlines()
            failure = match.group(1) if match else (lines[-1] if lines else "exit %d" % done.returncode)
            return failure, counts, None
    figures = None
    if stats:
        counting = os.path.join(folder, "stats")
        os.makedirs(counting, exist_ok=True)
        figures = stats.figures(*stats.counts(stats.h3m_json(bin_dir, os.path.join(folder, "map.h3m"), counting)))
    shutil.rmtree(folder, ignore_errors=True)  # the maps of passed runs are not kept
    return None, counts, figures


def kind(text):
    """A failure with its numbers and names taken out, to group the runs."""
    return re.sub(r"'[^']*'", "'…'", re.sub(r"\d+", "N", text))


def read_known_failures(path):
    """Template key -> reason from a known-failures file; a line without a reason is an error."""
    known = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, reason = line.partition(" ")
            if not reason.strip():
                sys.exit("%s:%d: '%s' has no reason" % (path, number, key))
            if key in known:
                sys.exit("%s:%d: '%s' is listed twice" % (path, number, key))
            known[key] = reason.strip()
    return known


def judge(results, known):
    """The templates that failed a run without being listed, and the listed ones that were run and
    passed every run."""
    failed = {job[0] for job, (failure, _, _) in results.items() if failure is not None}
    ran = {job[0] for job in results}
    return sorted(failed - set(known)), sorted((ran & set(known)) - failed)


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seeds", type=int, default=20)
    parser.add_argument("--sizes", default="72,144", help="map sides, or 'all' for 36 to 252 in steps of 36")
    parser.add_argument("--levels", default="1,2")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--templates", default="")
    parser.add_argument("--out", help="folder for the logs of failed runs (default: a temporary one)")
    parser.add_argument("--results", help="file to write every run's outcome to, as JSON")
    parser.add_argument("--smallest", action="store_true", help="only each template's smallest allowed size")
    parser.add_argument("--strict", action="store_true", help="exit status 1 when a run failed")
    parser.add_argument("--known-failures", metavar="FILE",
                        help="templates known to fail, one a line: key, then the reason; with --strict a "
                             "failed run of another template, or a listed template whose runs all passed, "
                             "gives exit status 1")
    parser.add_argument("--stats", action="store_true",
                        help="objects per 1000 land tiles by kind, the mean of the passed runs")
    args = parser.parse_args()
    known = read_known_failures(args.known_failures) if args.known_failures else None

    bin_dir = os.path.join(args.build, "bin")
    keys = sorted(name[: -len(".json")] for name in os.listdir(os.path.join(bin_dir, "templates")) if name.endswith(".json"))
    if args.templates:
        keys = [key for key in keys if key in args.templates.split(",")]
    sizes = list(range(36, 253, 36)) if args.sizes == "all" else [int(s) for s in args.sizes.split(",")]
    levels = [int(s) for s in args.levels.split(",")]
    work = args.out or tempfile.mkdtemp(prefix="rmg-sweep-")
    docs = {}
    for key in keys:
        with open(os.path.join(bin_dir, "templates", key + ".json"), encoding="utf-8") as f:
            docs[key] = json.load(f)

    runs = [(key, side, level) for key in keys for level in levels for side in sizes if allowed(key, side, level)]
    if args.smallest:
        runs = [run_ for run_ in runs if run_ == min(r for r in runs if r[0] == run_[0] and r[2] == run_[2])]
    jobs = [(key, side, level, seed) for key, side, level in runs for seed in range(1, args.seeds + 1)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        stats = map_stats() if args.stats else None
        futures = {pool.submit(run, bin_dir, work, docs[job[0]], *job, stats=stats): job for job in jobs}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()

    print("| template | size | levels | passed | objects generated | left out | failures |")
    print("|---|---|---|---|---|---|---|")
    totals = [0, 0]
    objects = [0, 0]
    for key in keys:
        for side in sizes:
            for level in levels:
                runs = [(seed, results[(key, side, level, seed)][0]) for seed in range(1, args.seeds + 1)
                        if (key, side, level, seed) in results]
                if not runs:
                    continue
                generated = sum(results[(key, side, level, seed)][1][0] for seed, _ in runs)
                left = sum(results[(key, side, level, seed)][1][1] for seed, _ in runs)
                objects = [objects[0] + generated, objects[1] + left]
                passed = sum(1 for _, failure in runs if failure is None)
                totals[0] += passed
                totals[1] += len(runs)
                kinds = {}
                for seed, failure in runs:
                    if failure is not None:
                        kinds.setdefault(kind(failure), (seed, failure, []))[2].append(seed)
                text = "; ".join("%s (%d×, e.g. seed %d: %s)" % (k, len(seeds), seed, failure)
                                 for k, (seed, failure, seeds) in sorted(kinds.items()))
                share = 100.0 * left / generated if generated else 0.0
                print("| %s | %d | %d | %d/%d | %d | %d (%.1f %%) | %s |" % (key, side, level, passed, len(runs), generated,
                                                                          left, share, text))
    if args.stats:
        kinds = [name for name, _ in stats.KINDS]
        print("\nObjects per 1000 land tiles, the mean of the passed runs:\n")
        print("| template | size | levels | " + " | ".join(kinds) + " |")
        print("|---" * (3 + len(kinds)) + "|")
        for key in keys:
            for side in sizes:
                for level in levels:
                    rows = [figures for job, (_, _, figures) in results.items()
                            if job[:3] == (key, side, level) and figures]
                    if rows:
                        print("| %s | %d | %d | " % (key, side, level) + " | ".join(
                            "%.1f" % (sum(row[name] for row in rows) / len(rows)) for name in kinds) + " |")
    for title, part in (("template", lambda job: job[0]), ("size", lambda job: job[1])):
        counts = {}
        for job, (failure, _, _) in results.items():
            entry = counts.setdefault(part(job), [0, 0])
            entry[0] += failure is None
            entry[1] += 1
        print("\n| %s | passed | share |" % title)
        print("|---|---|---|")
        for name, (passed, total) in sorted(counts.items()):
            print("| %s | %d/%d | %.0f %% |" % (name, passed, total, 100.0 * passed / total))
    print("\n%d of %d runs passed; %s; the maps and logs of failed runs are in %s"
          % (totals[0], totals[1], stats_module().generation_text(*objects), work))
    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            json.dump({"%s %d %d %d" % job: {"failure": failure, "generated": counts[0], "leftOut": counts[1],
                                             "stats": figures}
                       for job, (failure, counts, figures) in sorted(results.items())}, f, indent=1)
    if known is None:
        return 1 if args.strict and totals[0] != totals[1] else 0
    unexpected, stale = judge(results, known)
    for key in unexpected:
        print("%s failed and is not in %s" % (key, args.known_failures))
    for key in stale:
        print("%s passed every run; take it out of %s (%s)" % (key, args.known_failures, known[key]))
    for key in sorted(set(known) & {job[0] for job in results} - set(stale)):
        print("%s failed as known: %s" % (key, known[key]))
    return 1 if args.strict and (unexpected or stale) else 0


if __name__ == "__main__":
    sys.exit(main())
