#!/usr/bin/env python3
"""Draws the project's own placeholder pictures of the "Application" bundle.

back_brown.png: a 64 x 64 brown background texture (tileable value noise);
corner.png: a 24 x 24 golden corner ornament for the top-left corner of a frame;
Battle/replayPlay.png, replayPause.png, replayNext.png, replayStop.png: 32 x 24 golden symbols
of the battle replay buttons (a triangle, two bars, a triangle before a bar, a square).
Run it from this folder; the output is deterministic.
"""
import math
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


texture()
corner()
replay_icons()
