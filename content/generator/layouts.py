"""Zone centres for the templates that the generator can use at every size a template allows: a
search over layouts scored by the zoning model (generator.zoning), and the committed file of the
layouts found (content/template_layouts.json), so that a generation does not search again while a
template's zones and connections stay the same.

The search starts from the spring layout of templates.layout. Each round it scores the layout on a
set of cases (map side and flip): every connection whose paths find no crossing counts ten, and a
zone that gets less than four fifths of its area counts the shortfall. It then tries, for a failing
connection, to swap one of its zones with a zone beside the other one, and otherwise moves every
centre half-way to the middle of its zone's tiles and the zones of the failing connections a fifth
of the way towards each other. A layout that the first look scores above zero is also walked
towards even areas (balanced) and kept when it then scores better. When the cases pass, every
allowed side is checked with every flip, and the cases that fail join the set. Integer arithmetic
only, so the layout is the same on every machine."""

import hashlib
import json

from . import zoning

# Bumped when the search changes, so that the stored layouts are searched again.
SEARCH_VERSION = 1

FLIPS = ((False, False), (False, True), (True, False), (True, True))
ROUNDS = 40
PHASES = 4


def signature(key, zones, relative, connections, sides, frame):
    """What a stored layout depends on."""
    text = json.dumps([SEARCH_VERSION, key, zones, relative, connections, sides, frame], sort_keys=True)
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


class Evaluation:
    def __init__(self, score, failures, parts, case, ratios):
        self.score = score
        self.failures = failures
        self.parts = parts
        self.side, self.flip = case
        self.ratios = ratios


def evaluate(case, centres, relative, connections, frame):
    side, flip = case
    grid, targets, parts, _, failures = zoning.check(side, zoning.start_tiles(centres, frame, side, flip), relative,
                                                     connections)
    ratios = [len(part) * 1000 // target for part, target in zip(parts, targets)]
    score = 10000 * len(failures) + sum(max(0, 800 - r) for r in ratios) * 10
    return Evaluation(score, [(a, b) for a, b, _ in failures], parts, case, ratios)


def evaluate_all(cases, centres, relative, connections, frame):
    results = [evaluate(case, centres, relative, connections, frame) for case in cases]
    return sum(r.score for r in results), results


def neighbours_of(parts, side, zone):
    owner = {}
    for i, part in enumerate(parts):
        for t in part:
            owner[t] = i
    result = set()
    for t in parts[zone]:
        x = t % side
        for n in ((t - 1) if x > 0 else -1, (t + 1) if x < side - 1 else -1, t - side, t + side):
            other = owner.get(n)
            if other is not None and other != zone:
                result.add(other)
    return sorted(result)


def clamp(v, frame):
    return min(max(v, 1), frame - 2)


def relaxed(centres, evaluation, frame):
    """Every centre half-way to the middle of its zone's tiles, the zones of the failing
    connections a fifth of the way towards each other."""
    side = evaluation.side
    vertical, horizontal = evaluation.flip
    moved = [list(c) for c in centres]
    for i, part in enumerate(evaluation.parts):
        n = len(part)
        sx = sum(t % side for t in part)
        sy = sum(t // side for t in part)
        # The tiles of a flipped case mirrored back into the frame.
        if horizontal:
            sx = n * (side - 1) - sx
        if vertical:
            sy = n * (side - 1) - sy
        mx = sx * frame // (n * side)
        my = sy * frame // (n * side)
        moved[i][0] += zoning.trunc_div(mx - centres[i][0], 2)
        moved[i][1] += zoning.trunc_div(my - centres[i][1], 2)
    for a, b in evaluation.failures:
        for u, v in ((a, b), (b, a)):
            moved[u][0] += zoning.trunc_div(centres[v][0] - centres[u][0], 5)
            moved[u][1] += zoning.trunc_div(centres[v][1] - centres[u][1], 5)
    return [(clamp(x, frame), clamp(y, frame)) for x, y in moved]


def swaps(centres, evaluation, turn):
    """Layouts where a zone of a failing connection (each round the next one) trades places with a
    zone beside its partner."""
    a, b = evaluation.failures[turn % len(evaluation.failures)]
    result = []
    for u, v in ((a, b), (b, a)):
        for c in neighbours_of(evaluation.parts, evaluation.side, v):
            if c != u:
                swapped = list(centres)
                swapped[u], swapped[c] = swapped[c], swapped[u]
                result.append(swapped)
    return result


def distinct(centres):
    """Zones on the same centre would share a start tile; the later ones move aside."""
    seen, result = set(), []
    for x, y in centres:
        while (x, y) in seen:
            x = x + 1 if x < 60 else x - 20
        seen.add((x, y))
        result.append((x, y))
    return result


def balanced(centres, case, relative, connections, frame, rounds):
    """A walk that evens out the zones' areas: each round, of every two zones that share a border,
    the one with more of its target area moves away from the other by up to two tiles (by the
    difference), every centre a quarter of the way to the middle of its tiles, and the zones of the
    failing connections a fifth of the way towards each other. The centres are kept in thousandths
    of a tile between rounds; the result is the best layout met on the case."""
    side, flip = case
    fine = [(x * 1000 + 500, y * 1000 + 500) for x, y in centres]
    best = None
    for _ in range(rounds):
        current = distinct([(x // 1000, y // 1000) for x, y in fine])
        _, targets, parts, strips, failures = zoning.check(side, zoning.start_tiles(current, frame, side, flip),
                                                            relative, connections)
        ratios = [len(part) * 1000 // target for part, target in zip(parts, targets)]
        score = 10000 * len(failures) + sum(max(0, 800 - r) for r in ratios) * 10
        if best is None or score < best[0]:
            best = (score, current)
        if score == 0:
            break
        moved = [list(c) for c in fine]
        for a, b in sorted(strips):
            for u, v in ((a, b), (b, a)):
                if ratios[u] > ratios[v]:
                    dx, dy = fine[u][0] - fine[v][0], fine[u][1] - fine[v][1]
                    distance = zoning.isqrt(dx * dx + dy * dy) or 1
                    push = min(ratios[u] - ratios[v], 1000) * 2
                    moved[u][0] += zoning.trunc_div(dx * push, distance)
                    moved[u][1] += zoning.trunc_div(dy * push, distance)
        for a, b, _ in failures:
            for u, v in ((a, b), (b, a)):
                moved[u][0] += zoning.trunc_div(fine[v][0] - fine[u][0], 5)
                moved[u][1] += zoning.trunc_div(fine[v][1] - fine[u][1], 5)
        for i, part in enumerate(parts):
            n = len(part)
            sx = sum(t % side for t in part)
            sy = sum(t // side for t in part)
            if flip[1]:
                sx = n * (side - 1) - sx
            if flip[0]:
                sy = n * (side - 1) - sy
            moved[i][0] += zoning.trunc_div(sx * frame * 1000 // (n * side) - fine[i][0], 4)
            moved[i][1] += zoning.trunc_div(sy * frame * 1000 // (n * side) - fine[i][1], 4)
        fine = [(min(max(x, 1000), (frame - 2) * 1000), min(max(y, 1000), (frame - 2) * 1000)) for x, y in moved]
    return best[1]


def improve(centres, cases, relative, connections, frame, rounds):
    """A greedy walk from the centres: a swap that lowers the score, else the relaxed layout when
    it does; stops when neither helps."""
    score, results = evaluate_all(cases, centres, relative, connections, frame)
    for turn in range(rounds):
        if score == 0:
            break
        worst = max(results, key=lambda r: r.score)
        candidates = swaps(centres, worst, turn) if worst.failures else []
        found = None
        for candidate in [distinct(c) for c in candidates] + [distinct(relaxed(centres, worst, frame))]:
            s, r = evaluate_all(cases, candidate, relative, connections, frame)
            if s < score and (found is None or s < found[0]):
                found = (s, r, candidate)
        if found is None:
            if not worst.failures or turn >= len(worst.failures) * 2:
                break
            continue
        score, results, centres = found
    return score, centres


def connected(ids, pairs):
    """Whether the pairs join every zone of ids."""
    seen, stack = {ids[0]}, [ids[0]]
    while stack:
        z = stack.pop()
        for a, b in pairs:
            for u, v in ((a, b), (b, a)):
                if u == z and v not in seen:
                    seen.add(v)
                    stack.append(v)
    return len(seen) == len(ids)


def search(initials, relative, connections, sides, frame, log=None):
    """Centres (in the frame) from the best of the initial layouts, and the connections (as zone
    number pairs) that fail at some allowed side and flip. connections are (from, to, [path radii])
    by zone number. The connections that fail at the first look are left out of the later ones
    where the zones stay connected without them, as the template leaves them out."""
    count = len(relative)
    all_cases = [(side, flip) for side in sides for flip in FLIPS]
    # The first look is at the smallest allowed side, where borders are shortest.
    cases = [(sides[0], FLIPS[0])]
    ranked = sorted((evaluate_all(cases, distinct(c), relative, connections, frame)[0], i) for i, c in enumerate(initials))
    best = None
    for _, i in ranked[:3]:
        score, centres = improve(distinct(initials[i]), cases, relative, connections, frame, ROUNDS)
        if best is None or score < best[0]:
            best = (score, centres)
    # Zones squeezed between their neighbours are given room by evening out the areas.
    if best[0]:
        even = balanced(distinct(initials[ranked[0][1]]), cases[0], relative, connections, frame, ROUNDS)
        score, centres = improve(even, cases, relative, connections, frame, ROUNDS)
        if score < best[0]:
            best = (score, centres)
    current = best[1]

    # The connections still failing at the smallest allowed side are left out where they can be.
    dropped = set()
    pairs = sorted((min(a, b), max(a, b)) for a, b, _ in connections)
    for pair in sorted(set(evaluate((sides[0], FLIPS[0]), current, relative, connections, frame).failures)):
        pair = (min(pair), max(pair))
        rest = [p for p in pairs if p != pair and p not in dropped]
        if connected(list(range(count)), rest):
            dropped.add(pair)
    kept = [c for c in connections if (min(c[0], c[1]), max(c[0], c[1])) not in dropped]

    for phase in range(PHASES):
        failing = [case for case in all_cases if evaluate(case, current, relative, kept, frame).failures]
        if log:
            log("phase %d: %d connections left out, %d of %d cases fail" % (phase, len(dropped), len(failing),
                                                                           len(all_cases)))
        if not failing:
            break
        cases = [case for case in cases if case in failing] + [case for case in failing if case not in cases][:2]
        current = improve(current, cases, relative, kept, frame, ROUNDS)[1]
    failures = set(dropped)
    for case in all_cases:
        failures.update((min(a, b), max(a, b)) for a, b in evaluate(case, current, relative, kept, frame).failures)
    return current, sorted(failures)


class Store:
    """The stored layouts, by template key: the signature of what the layout was made from, the
    centres by zone id and the connections that no layout could give a border."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, encoding="utf-8") as f:
                self.entries = json.load(f)
        except FileNotFoundError:
            self.entries = {}
        self.used = {}

    def get(self, key, sig):
        entry = self.entries.get(key)
        if entry and entry["signature"] == sig:
            self.used[key] = entry
            return entry
        return None

    def stale(self, key):
        """Whether a layout is stored for the key under another signature."""
        return key in self.entries and key not in self.used

    def put(self, key, sig, centres, apart):
        self.used[key] = {"signature": sig, "centres": centres, "apart": apart}
        return self.used[key]

    def text(self):
        return json.dumps(self.used, sort_keys=True, indent=1) + "\n"
