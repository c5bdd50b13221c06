"""How the map generator shares a one-level map among the zones of a template, done over again in
integer arithmetic: each zone's target area from its relative size, the split of the tiles by least
cost around the zones' start tiles with the area hints refined up to ten times, and the border strips
between the zones with the crossings of the connection paths. The template layout is checked with it
(templates.layout), so that every connected pair of zones shares a border at every size the template
allows."""

import math

# Side of the square blocks whose tiles share one list of candidate zones.
BLOCK = 8

_PROMILLE = []


def isqrt(n):
    return math.isqrt(n) if n > 0 else 0


def radius_promille(area):
    """The radius of a circle of the area, in thousandths of a tile."""
    return isqrt(area * 100000000 // 314)


def area_of(radius):
    return radius * radius * 314 // 100000000


def trunc_div(a, b):
    """Integer division towards zero, as the generator divides."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Grid:
    """The tiles of a side x side level, indexed y * side + x (the generator's tile order)."""

    def __init__(self, side):
        self.side = side
        self.count = side * side

    def promille(self, dx, dy):
        """posDistance with scale 1000 of an offset."""
        return self.promille_table(dx * dx + dy * dy)[dx * dx + dy * dy]

    def promille_table(self, largest):
        """The promille distance of every squared tile distance up to largest."""
        table = _PROMILLE
        if len(table) <= largest:
            table.extend(isqrt(s * 1000000) for s in range(len(table), largest + 1))
        return table

    def distance100(self, a, b):
        """posDistance with scale 100 between tile indexes."""
        ax, ay = a % self.side, a // self.side
        bx, by = b % self.side, b // self.side
        return isqrt((ax - bx) ** 2 * 10000 + (ay - by) ** 2 * 10000)

    def closest(self, tiles, x, y):
        """findClosestPoint: the tile at (x, y) when the set holds it, else the nearest, the first on ties."""
        at = y * self.side + x
        if 0 <= x < self.side and 0 <= y < self.side and at in tiles:
            return at
        best, best_d = None, None
        for t in sorted(tiles):
            d = isqrt(((t % self.side) - x) ** 2 * 10000 + ((t // self.side) - y) ** 2 * 10000)
            if best is None or d < best_d:
                best, best_d = t, d
        return best

    def centroid(self, tiles):
        """makeCentroid(true): the tile at the mean position, or the nearest tile of the set, then its
        neighbour of the set with the least sum of distances when that is smaller."""
        ordered = sorted(tiles)
        n = len(ordered)
        mx = sum(t % self.side for t in ordered) // n
        my = sum(t // self.side for t in ordered) // n
        centre = my * self.side + mx
        if centre not in tiles:
            centre = self.closest(tiles, mx, my)

        def distance_sum(c):
            return sum(self.distance100(t, c) for t in ordered)

        best, best_sum = centre, distance_sum(centre)
        cx, cy = centre % self.side, centre // self.side
        for dy, dx in ((-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)):
            x, y = cx + dx, cy + dy
            if not (0 <= x < self.side and 0 <= y < self.side) or (y * self.side + x) not in tiles:
                continue
            s = distance_sum(y * self.side + x)
            if s < best_sum:
                best, best_sum = y * self.side + x, s
        return best

    def orthogonal(self, t):
        x, y = t % self.side, t // self.side
        if y > 0:
            yield t - self.side
        if x > 0:
            yield t - 1
        if x < self.side - 1:
            yield t + 1
        if y < self.side - 1:
            yield t + self.side


class KMeans:
    """The extended k-means split of the whole level: cost 2 per thousandth of a tile up to half a
    zone's radius and 3 beyond it, the lowest zone number on equal cost, each centroid pulled to its
    start tile with twice the zone's target as weight."""

    def __init__(self, grid, items):
        self.grid = grid
        self.items = items  # (initial centroid, area hint, attractor, attractor weight)
        self.centroids = [(c % grid.side, c // grid.side) for c, _, _, _ in items]
        self.half = [radius_promille(hint) // 2 for _, hint, _, _ in items]
        self.assignment = [-1] * grid.count
        side = grid.side
        self.blocks = []
        for by in range(0, side, BLOCK):
            for bx in range(0, side, BLOCK):
                tiles = [y * side + x for y in range(by, min(by + BLOCK, side)) for x in range(bx, min(bx + BLOCK, side))]
                self.blocks.append((bx, by, min(bx + BLOCK, side) - 1, min(by + BLOCK, side) - 1, tiles))

    def cost(self, c, d):
        h = self.half[c]
        return 2 * d if d <= h else 3 * d - h

    def check_centroids(self):
        seen = set()
        reseat = False
        for x, y in self.centroids:
            if (x, y) in seen:
                reseat = True
                break
            seen.add((x, y))
        if not reseat:
            return
        remaining = set(range(self.grid.count))
        for i, (x, y) in enumerate(self.centroids):
            t = self.grid.closest(remaining, x, y)
            remaining.discard(t)
            self.centroids[i] = (t % self.grid.side, t // self.grid.side)

    def iterate(self, last):
        self.check_centroids()
        grid, side = self.grid, self.grid.side
        table = grid.promille_table(2 * side * side)
        half = self.half
        centroids = self.centroids
        assignment = self.assignment
        converged = True
        k = len(centroids)
        for bx0, by0, bx1, by1, tiles in self.blocks:
            lower, upper = [], None
            for c in range(k):
                x, y = centroids[c]
                h = half[c]
                near_x = max(0, bx0 - x, x - bx1)
                near_y = max(0, by0 - y, y - by1)
                far_x = max(abs(x - bx0), abs(x - bx1))
                far_y = max(abs(y - by0), abs(y - by1))
                d = table[near_x * near_x + near_y * near_y]
                lower.append(2 * d if d <= h else 3 * d - h)
                d = table[far_x * far_x + far_y * far_y]
                u = 2 * d if d <= h else 3 * d - h
                upper = u if upper is None or u < upper else upper
            candidates = [(c, centroids[c][0], centroids[c][1], half[c]) for c in range(k) if lower[c] <= upper]
            if len(candidates) == 1:
                only = candidates[0][0]
                for t in tiles:
                    if assignment[t] != only:
                        assignment[t] = only
                        converged = False
                continue
            for t in tiles:
                tx, ty = t % side, t // side
                best, best_cost = -1, 0
                for c, x, y, h in candidates:
                    dx, dy = x - tx, y - ty
                    d = table[dx * dx + dy * dy]
                    cost = 2 * d if d <= h else 3 * d - h
                    if best < 0 or cost < best_cost:
                        best, best_cost = c, cost
                if assignment[t] != best:
                    assignment[t] = best
                    converged = False

        sums = [[w * (a % side), w * (a // side), w] for _, _, a, w in self.items]
        for t, c in enumerate(assignment):
            s = sums[c]
            s[0] += t % side
            s[1] += t // side
            s[2] += 1
        for c, (sx, sy, n) in enumerate(sums):
            if n == 0:
                raise RuntimeError("no points")
            centroids[c] = (sx // n, sy // n)
        return converged

    def parts(self):
        result = [set() for _ in self.centroids]
        for t, c in enumerate(self.assignment):
            result[c].add(t)
        return result


def split(grid, items, iterations):
    kmeans = KMeans(grid, items)
    for i in range(iterations):
        if kmeans.iterate(i == iterations - 1):
            break
    return kmeans.parts()


def zone_areas(side, starts, relative):
    """The tiles of each zone (in the order given, which is the generator's zone order) on a side x
    side level, from the zones' start tiles (x, y) and relative sizes."""
    grid = Grid(side)
    total_relative = sum(relative)
    targets = [side * side * r // total_relative for r in relative]
    starts = [y * side + x for x, y in starts]
    items = [[s, t, s, 2 * t] for s, t in zip(starts, targets)]
    parts = split(grid, items, 1)
    for item, part in zip(items, parts):
        item[0] = grid.centroid(part)
    for _ in range(10):
        success = True
        for item, target, part in zip(items, targets, parts):
            placed, previous = len(part), item[1]
            r = max(radius_promille(target) + radius_promille(previous) - radius_promille(placed), 100)
            diff = abs(placed - target)
            item[1] = max(1, area_of(r))
            if diff > 10 and diff * 100 // target > 5:
                success = False
        if success:
            break
        parts = split(grid, items, 100)
    return grid, targets, parts


def start_tiles(centres, frame, side, flip=(False, False)):
    """Zone start tiles at the map side from centres in a frame x frame template, as the generator
    rescales and, with a flip, mirrors them (vertically, horizontally)."""
    result = []
    for x, y in centres:
        x, y = side * x // frame, side * y // frame
        if flip[1]:
            x = side - x - 1
        if flip[0]:
            y = side - y - 1
        result.append((x, y))
    return result


def border_strips(grid, parts):
    """The border strip of every pair of zones (i, j), i < j: the tiles of either zone beside the other."""
    owner = [0] * grid.count
    for z, part in enumerate(parts):
        for t in part:
            owner[t] = z
    strips = {}
    for t in range(grid.count):
        a = owner[t]
        for n in grid.orthogonal(t):
            b = owner[n]
            if a != b:
                strips.setdefault((min(a, b), max(a, b)), set()).add(t)
    return owner, strips


def crossing_failure(grid, owner, strip, a, b, radii):
    """Why the paths of a connection between zones a and b (their radii in path order) find no
    crossing on the strip, or None when each path crosses."""
    if not strip:
        return "no border"
    centre = grid.centroid(strip)
    cx, cy = centre % grid.side, centre // grid.side
    strip = set(strip)
    for number, radius in enumerate(radii):
        if not strip:
            return "no border left for path %d" % (number + 1)
        crossing = grid.closest(strip, cx, cy)
        partner = b if owner[crossing] == a else a
        neighbour = next((n for n in sorted(grid.orthogonal(crossing)) if owner[n] == partner), None)
        if neighbour is None:
            return "no neighbour tile"
        from_side = crossing if owner[crossing] == a else neighbour
        strip = {t for t in strip if grid.distance100(t, from_side) >= radius * 100}
    return None


def check(side, starts, relative, connections):
    """The zones' tiles at the side and the connections whose paths find no crossing: connections
    are (from zone, to zone, [radius of each path]) by zone number; the result is the grid, the
    targets, the zones' tiles, the border strips and the failing connections with the reason."""
    grid, targets, parts = zone_areas(side, starts, relative)
    owner, strips = border_strips(grid, parts)
    failures = []
    for a, b, radii in connections:
        why = crossing_failure(grid, owner, strips.get((min(a, b), max(a, b)), set()), a, b, radii)
        if why:
            failures.append((a, b, why))
    return grid, targets, parts, strips, failures
