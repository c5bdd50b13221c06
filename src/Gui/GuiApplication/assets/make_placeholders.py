#!/usr/bin/env python3
"""Draws the project's own placeholder pictures of the "Application" bundle.

back_brown.png: a 64 x 64 brown background texture (tileable value noise);
corner.png: a 24 x 24 golden corner ornament for the top-left corner of a frame;
Battle/replayPlay.png, replayPause.png, replayNext.png, replayStop.png: 32 x 24 golden symbols
of the battle replay buttons (a triangle, two bars, a triangle before a bar, a square);
Battle/attack.png, defense.png, shoots.png, damage.png, hp.png, speed.png: 20 x 20 symbols of the
unit card's stat rows (a sword, a shield, an arrow, a burst, a heart, two chevrons);
Application/puppet_back.png: the 273 x 332 background of the hero's artifact doll, a figure whose
head, hands and feet lie behind the helm, weapon, shield and boots slots;
Application/Logo/64.png, 64_battle.png, 64_map.png, 64_sound.png: 64 x 64 window icons (a "Z",
crossed swords, a compass rose, a note on a framed disc).
Run it from this folder; the output is deterministic.
"""
import math
import os
import struct
import zlib


def write_png(path, width, height, rows, alpha):
    """rows: a list of rows, each a list of (r, g, b) or (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel[:4] if alpha else pixel[:3])
    colour_type = 6 if alpha else 2

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def lattice(seed, size):
    state = seed
    values = []
    for _ in range(size * size):
        state = (state * 1103515245 + 12345) & 0x7fffffff
        values.append((state >> 8) / float(1 << 23))
    return values


def texture():
    size = 64
    layers = [(4, 0.5, 7), (8, 0.3, 11), (32, 0.2, 13)]
    grids = [(cells, weight, lattice(seed, cells)) for cells, weight, seed in layers]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            value = 0.0
            for cells, weight, grid in grids:
                fx, fy = x * cells / size, y * cells / size
                x0, y0 = int(fx), int(fy)
                tx, ty = fx - x0, fy - y0
                tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

                def at(i, j):
                    return grid[(j % cells) * cells + (i % cells)]

                top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx
                bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx
                value += weight * (top * (1 - ty) + bottom * ty)
            shade = 0.75 + 0.5 * value
            row.append(tuple(max(0, min(255, int(c * shade))) for c in (92, 56, 22)))
        rows.append(row)
    write_png('Application/back_brown.png', size, size, rows, False)


def corner():
    size = 24
    light, mid, dark = (255, 239, 150), (173, 140, 66), (82, 60, 24)
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(x, y, colour, a=255):
        if 0 <= x < size and 0 <= y < size:
            pixels[y][x] = colour + (a,)

    # An L-shaped bracket of two gold bars with a dark edge.
    for i in range(size):
        fade = 255 if i < 16 else 255 - (i - 15) * 28
        for t, colour in ((0, dark), (1, light), (2, mid), (3, dark)):
            put(i, t, colour, fade)
            put(t, i, colour, fade)
    # A diamond in the corner's inside.
    cx = cy = 8
    for y in range(size):
        for x in range(size):
            d = abs(x - cx) + abs(y - cy)
            if d <= 4:
                put(x, y, light if d <= 1 else mid if d <= 3 else dark)
    # A quarter ring joining the bars to the diamond.
    for step in range(64):
        angle = step * (math.pi / 2) / 63
        put(int(round(4 + 9 * math.cos(angle))), int(round(4 + 9 * math.sin(angle))), mid)
    write_png('Application/corner.png', size, size, pixels, True)


def replay_icons():
    width, height = 32, 24
    light, dark = (255, 226, 120), (96, 66, 20)

    def inside_triangle(x, y, left, right):
        # A triangle pointing right, from left to right, over the middle rows.
        if x < left or x > right:
            return False
        half = (right - x) * 8.0 / (right - left)
        return abs(y - 11.5) <= half

    shapes = {
        'replayPlay': lambda x, y: inside_triangle(x, y, 10, 23),
        'replayPause': lambda x, y: 4 <= y <= 19 and (9 <= x <= 13 or 18 <= x <= 22),
        'replayNext': lambda x, y: inside_triangle(x, y, 7, 19) or (4 <= y <= 19 and 21 <= x <= 24),
        'replayStop': lambda x, y: 5 <= y <= 18 and 9 <= x <= 22,
    }
    for name, shape in shapes.items():
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                if shape(x, y):
                    edge = not all(shape(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                    row.append((dark if edge else light) + (255,))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        write_png('Battle/%s.png' % name, width, height, rows, True)


# Shapes as signed distances (negative inside), painted with 4 x 4 samples along their edges.

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return d


def polygon(points):
    def d(x, y):
        inside = False
        best = float('inf')
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
            best = min(best, capsule(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def star(cx, cy, outer, inner, spikes, turn=0.0):
    points = []
    for i in range(spikes * 2):
        angle = turn + math.pi * i / spikes
        r = outer if i % 2 == 0 else inner
        points.append((cx + r * math.sin(angle), cy - r * math.cos(angle)))
    return polygon(points)


def canvas(width, height, colour=(0, 0, 0, 0)):
    return [[list(colour) for _ in range(width)] for _ in range(height)]


def paint(pixels, shape, colour, inset=0.0):
    """Blends colour (r, g, b[, a]) over every pixel by the share of it inside shape, shrunk by inset."""
    r, g, b = colour[:3]
    a = colour[3] if len(colour) > 3 else 255
    for y, row in enumerate(pixels):
        for x, pixel in enumerate(row):
            d = shape(x + 0.5, y + 0.5) + inset
            if d >= 1.0:
                continue
            if d <= -1.0:
                cover = 1.0
            else:
                cover = sum(shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4) + inset < 0
                            for i in range(4) for j in range(4)) / 16.0
            if cover == 0:
                continue
            alpha = cover * a / 255.0
            below = pixel[3] / 255.0
            out = alpha + below * (1 - alpha)
            for k, c in enumerate((r, g, b)):
                pixel[k] = (c * alpha + pixel[k] * below * (1 - alpha)) / out if out else 0
            pixel[3] = out * 255


def emblem(pixels, shape, fill, edge, rim=1.0):
    """A shape with an edge of the rim's width around it (grown outwards: inside a union the
    distances are not exact, outside they are)."""
    paint(pixels, shape, edge, -rim)
    paint(pixels, shape, fill)


def save(path, pixels):
    rows = [[tuple(max(0, min(255, int(round(c)))) for c in pixel) for pixel in row] for row in pixels]
    write_png(path, len(rows[0]), len(rows), rows, True)


GOLD, GOLD_DARK = (255, 226, 120), (96, 66, 20)


def stat_icons():
    sword = union(capsule(6.5, 13.5, 16.5, 3.5, 1.5), capsule(3.5, 10.5, 9.5, 16.5, 1.3),
                  capsule(6.0, 14.0, 3.2, 16.8, 1.2), circle(2.6, 17.4, 1.6))
    shield = polygon([(3, 2.5), (17, 2.5), (17, 9.5), (10, 18), (3, 9.5)])
    arrow = union(capsule(3, 17, 14, 6, 0.9), polygon([(17.5, 2.5), (10.5, 5.5), (14.5, 9.5)]),
                  capsule(3, 17, 2.5, 12.5, 0.9), capsule(3, 17, 7.5, 17.5, 0.9),
                  capsule(5.5, 14.5, 5, 10.5, 0.8), capsule(5.5, 14.5, 9.5, 15, 0.8))
    burst = star(10, 10, 9.3, 4.0, 8)
    heart = union(circle(6.6, 7.5, 4.1), circle(13.4, 7.5, 4.1), polygon([(2.9, 9.2), (17.1, 9.2), (10, 17.5)]))
    chevrons = union(polygon([(2, 4), (6, 4), (11, 10), (6, 16), (2, 16), (7, 10)]),
                     polygon([(9, 4), (13, 4), (18, 10), (13, 16), (9, 16), (14, 10)]))
    icons = {
        'attack': (sword, GOLD),
        'defense': (shield, GOLD),
        'shoots': (arrow, GOLD),
        'damage': (burst, (255, 170, 70)),
        'hp': (heart, (220, 60, 50)),
        'speed': (chevrons, GOLD),
    }
    for name, (shape, fill) in icons.items():
        pixels = canvas(20, 20)
        emblem(pixels, shape, fill, GOLD_DARK)
        if name == 'defense':
            paint(pixels, union(capsule(10, 5, 10, 14, 0.9), capsule(6, 8.5, 14, 8.5, 0.9)), GOLD_DARK)
        save('Battle/%s.png' % name, pixels)


def puppet_back():
    width, height = 273, 332
    pixels = canvas(width, height)
    # A dark panel, lighter towards its middle, with a thin golden rim.
    for y, row in enumerate(pixels):
        for x, pixel in enumerate(row):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            fall = math.hypot((x - width / 2) / width, (y - height / 2) / height)
            shade = max(0.55, 1.0 - fall * 0.9)
            pixel[:] = [(30, 22, 14), (173, 140, 66)][edge] + (255,) if edge < 2 else [
                64 * shade, 48 * shade, 31 * shade, 255]
    # The figure: head behind the helm, hands behind the weapon and the shield, feet behind the boots.
    figure = union(
        circle(143, 26, 20),
        capsule(143, 40, 143, 62, 8),
        polygon([(104, 66), (182, 66), (172, 200), (114, 200)]),
        capsule(108, 74, 76, 104, 10), capsule(76, 104, 54, 72, 8), circle(50, 66, 9),
        capsule(178, 74, 194, 122, 10), capsule(194, 122, 198, 168, 8), circle(199, 176, 9),
        capsule(128, 196, 126, 280, 11), capsule(158, 196, 160, 280, 11),
        capsule(116, 292, 130, 292, 10), capsule(156, 292, 170, 292, 10))
    emblem(pixels, figure, (88, 68, 44), (140, 110, 60), 2.0)
    paint(pixels, capsule(118, 168, 168, 168, 3), (60, 45, 28))
    save('Application/puppet_back.png', pixels)


def logos():
    def disc():
        pixels = canvas(64, 64)
        paint(pixels, circle(32, 32, 31), GOLD_DARK)
        paint(pixels, circle(32, 32, 29.5), (230, 190, 90))
        paint(pixels, circle(32, 32, 27), (110, 28, 24))
        return pixels

    z = union(capsule(19, 18, 45, 18, 3.5), capsule(45, 18, 19, 46, 3.5), capsule(19, 46, 45, 46, 3.5))
    swords = union(
        capsule(17, 17, 45, 45, 2.4), capsule(47, 17, 19, 45, 2.4),
        capsule(37, 43, 43, 37, 2.0), capsule(21, 37, 27, 43, 2.0),
        capsule(45, 45, 49, 49, 2.2), capsule(19, 45, 15, 49, 2.2))
    rose = union(star(32, 32, 21, 5, 4), star(32, 32, 12, 4, 4, math.pi / 4))
    note = union(circle(25, 43, 7), capsule(30.5, 42, 30.5, 15, 2.2),
                 capsule(30.5, 16, 41, 25, 2.2), capsule(41, 25, 40, 33, 2.2))
    for name, shape in (('64', z), ('64_battle', swords), ('64_map', rose), ('64_sound', note)):
        pixels = disc()
        emblem(pixels, shape, GOLD, GOLD_DARK, 1.4)
        save('Application/Logo/%s.png' % name, pixels)


os.makedirs('Application/Logo', exist_ok=True)
texture()
corner()
replay_icons()
stat_icons()
puppet_back()
logos()
