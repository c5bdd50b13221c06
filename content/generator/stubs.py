"""The placeholder battle sprites a unit without its own picture stands as: "stub_unit_normal" (one
hex) and "stub_unit_wide" (two hexes), drawn here shape by shape, with every frame group the battle
view plays. They face right, as the attacker does; the view mirrors them for the defender.

A sprite is a description (.zrsprite.json) and a sheet (.png) of the trimmed frames; identical
frames share one place in the sheet. The drawing is plain integer and float arithmetic and the PNG is
written with fixed settings, so the same generator gives the same bytes."""

import json
import math
import struct
import zlib

# The canvas of an imported battle sprite; the view draws its centre on the stack's centre.
CANVAS = (450, 400)
# Where the feet stand, from the canvas centre: the field draws the canvas centre 40 pixels above
# the stack's centre, and an imported unit's feet stand about 56 pixels below it.
FEET = (0, 54)

# Frame groups of a battle sprite and their cycle in milliseconds, the defaults the import gives a
# legacy unit without timings (0 moving, 1 idle, 2 standing, 3 hit, 4 defend, 5 death, 7 turn,
# 11-13 attack up, straight, down, 14-16 shoot up, straight, down, 20 start and 21 stop moving).
MOVING, IDLE, STANDING, HIT, DEFEND, DEATH, TURN = 0, 1, 2, 3, 4, 5, 7
ATTACKS = (11, 12, 13)
SHOOTS = (14, 15, 16)
START, STOP = 20, 21


def cycle(group, frames):
    if group == MOVING:
        return 500
    if group in (HIT, DEFEND):
        return 400
    if group == DEATH:
        return 600
    if group in ATTACKS + SHOOTS:
        return 500
    return 100 * frames


# ---- drawing ----

SUB = 4  # sub-rows per pixel row


class Canvas:
    """An RGBA float image; shapes are polygons filled with coverage anti-aliasing."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [None] * (w * h)  # None: transparent

    def polygon(self, points, colour, alpha=1.0):
        coverage = {}
        ys = [p[1] for p in points]
        y0 = max(0, int(math.floor(min(ys))))
        y1 = min(self.h - 1, int(math.ceil(max(ys))))
        n = len(points)
        for py in range(y0, y1 + 1):
            for s in range(SUB):
                y = py + (s + 0.5) / SUB
                xs = []
                for i in range(n):
                    ax, ay = points[i]
                    bx, by = points[(i + 1) % n]
                    if (ay <= y) != (by <= y):
                        xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for k in range(0, len(xs) - 1, 2):
                    a, b = max(0.0, xs[k]), min(float(self.w), xs[k + 1])
                    if b <= a:
                        continue
                    for px in range(int(a), min(self.w - 1, int(math.ceil(b) - 1)) + 1):
                        part = min(b, px + 1) - max(a, px)
                        if part > 0:
                            key = py * self.w + px
                            coverage[key] = coverage.get(key, 0.0) + part / SUB
        r, g, b = colour
        for key, c in coverage.items():
            a = min(1.0, c) * alpha
            dst = self.px[key]
            if dst is None:
                dst = self.px[key] = [0.0, 0.0, 0.0, 0.0]
            out = a + dst[3] * (1 - a)
            if out <= 0:
                continue
            for i, v in enumerate((r, g, b)):
                dst[i] = (v * a + dst[i] * dst[3] * (1 - a)) / out
            dst[3] = out

    def outline(self, darken):
        """Darkens the opaque pixels at the figure's edge, and marks the transparent pixels around
        it with the alpha the view's selection outline looks for (1 modulo 16)."""
        w, h, px = self.w, self.h, self.px
        solid = [p is not None and p[3] >= 0.5 for p in px]
        used = [i for i, p in enumerate(px) if p is not None]
        x0, x1 = max(1, min(i % w for i in used) - 1), min(w - 2, max(i % w for i in used) + 1)
        y0, y1 = max(1, min(i // w for i in used) - 1), min(h - 2, max(i // w for i in used) + 1)
        edge, ring = [], []
        for y in range(y0, y1 + 1):
            for i in range(y * w + x0, y * w + x1 + 1):
                near = (solid[i - 1], solid[i + 1], solid[i - w], solid[i + w])
                if solid[i]:
                    if not all(near):
                        edge.append(i)
                elif px[i] is None and any(near):
                    ring.append(i)
        for i in edge:
            p = px[i]
            p[0], p[1], p[2] = p[0] * darken, p[1] * darken, p[2] * darken
        for i in ring:
            px[i] = [255.0, 255.0, 255.0, 1 / 255]

    def rgba(self):
        out = []
        empty = (0, 0, 0, 0)
        for p in self.px:
            if p is None:
                out.append(empty)
                continue
            a = int(round(p[3] * 255))
            if a % 16 == 1 and p[3] * 255 > 1.5:
                a += 1  # only the outline ring has alpha 1 modulo 16
            if a == 0:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(max(0, min(255, int(round(v)))) for v in p[:3]) + (a,))
        return out


def ellipse(cx, cy, rx, ry, steps=28):
    return [(cx + rx * math.cos(2 * math.pi * k / steps), cy + ry * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def bar(ax, ay, bx, by, half):
    """A straight limb of width 2 * half from a to b."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * half, dx / length * half
    return [(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]


def turn_point(p, angle, centre):
    c, s = math.cos(angle), math.sin(angle)
    x, y = p[0] - centre[0], p[1] - centre[1]
    return (centre[0] + x * c - y * s, centre[1] + x * s + y * c)


SHADOW = (0, 0, 0)
STEEL = (150, 160, 182)
STEEL_DARK = (96, 104, 126)
SKIN = (214, 196, 166)
WOOD = (128, 88, 44)
TIP = (222, 226, 234)
HURT = (226, 80, 64)
FLASH = (255, 232, 120)


class Pose:
    """What a frame changes on the figure: a lean around the feet (radians, positive forwards), the
    body lowered and squeezed, the legs' swing, the weapon's angle (radians, positive downwards), a
    thrust of the weapon, a horizontal squeeze (turning), a tint (hurt) and a shot's flash."""

    def __init__(self, lean=0.0, drop=0.0, swing=0.0, weapon=0.0, thrust=0.0, squeeze=1.0, hurt=0.0, flash=False,
                 bob=0.0, fade=1.0):
        self.lean, self.drop, self.swing, self.weapon, self.thrust = lean, drop, swing, weapon, thrust
        self.squeeze, self.hurt, self.flash, self.bob, self.fade = squeeze, hurt, flash, bob, fade


def tint(colour, hurt):
    return tuple(c + (h - c) * hurt for c, h in zip(colour, HURT))


def narrow_shapes(pose):
    """A figure with a spear, about one hex wide, in coordinates around its feet (0, 0)."""
    shapes = []
    lift = -pose.bob
    hip = (0.0, -30.0 + pose.drop * 0.6 + lift)
    for side in (-1, 1):
        foot = (side * 7 + side * pose.swing * 9, 0.0)
        shapes.append((bar(hip[0] + side * 5, hip[1], foot[0], foot[1] - 2, 4.5), STEEL_DARK))
    neck = (0.0, -66.0 + pose.drop + lift)
    body = [(-13, hip[1] + 2), (13, hip[1] + 2), (15, neck[1] + 8), (-15, neck[1] + 8)]
    shapes.append((body, STEEL))
    shapes.append((ellipse(0, neck[1] - 8, 9.5, 10.5), SKIN))
    shapes.append((ellipse(5, neck[1] - 10, 2, 2, 8), (40, 34, 30)))  # the eye: the side it faces
    shoulder = (6.0, neck[1] + 12)
    hand = (shoulder[0] + 16 + pose.thrust * 0.4, shoulder[1] + 14)
    shapes.append((bar(shoulder[0], shoulder[1], hand[0], hand[1], 4), STEEL_DARK))
    angle = pose.weapon
    back = (hand[0] - 22 * math.cos(angle), hand[1] - 22 * math.sin(angle))
    front = (hand[0] + (34 + pose.thrust) * math.cos(angle), hand[1] + (34 + pose.thrust) * math.sin(angle))
    shapes.append((bar(back[0], back[1], front[0], front[1], 2), WOOD))
    tip = [(front[0] + 12 * math.cos(angle), front[1] + 12 * math.sin(angle)),
           (front[0] + 5 * math.cos(angle + 1.9), front[1] + 5 * math.sin(angle + 1.9)),
           (front[0] + 5 * math.cos(angle - 1.9), front[1] + 5 * math.sin(angle - 1.9))]
    shapes.append((tip, TIP))
    if pose.flash:
        shapes.append((ellipse(front[0] + 18 * math.cos(angle), front[1] + 18 * math.sin(angle), 8, 8, 12), FLASH))
    return shapes


def wide_shapes(pose):
    """A four-legged beast about two hexes wide, its head to the right, around its feet (0, 0)."""
    shapes = []
    lift = -pose.bob
    top = -34.0 + pose.drop + lift
    shapes.append((ellipse(-40, top + 4, 13, 4, 12), STEEL_DARK))  # tail
    for x, phase in ((-28, 1), (-16, -1), (18, -1), (30, 1)):
        foot = (x + phase * pose.swing * 8, 0.0)
        shapes.append((bar(x, top + 10, foot[0], foot[1] - 2, 4.5), STEEL_DARK))
    shapes.append((ellipse(0, top + 2, 38, 15), STEEL))
    head = (40.0 + pose.thrust * 0.5, top - 10 + math.sin(pose.weapon) * 14)
    shapes.append((bar(26, top - 2, head[0] - 4, head[1] + 2, 7), STEEL))
    shapes.append((ellipse(head[0] + 4, head[1], 12, 9), SKIN))
    shapes.append((ellipse(head[0] + 8, head[1] - 3, 2, 2, 8), (40, 34, 30)))
    horn = [(head[0] + 2, head[1] - 7), (head[0] + 16 + pose.thrust * 0.3, head[1] - 16), (head[0] + 8, head[1] - 5)]
    shapes.append((horn, TIP))
    if pose.flash:
        shapes.append((ellipse(head[0] + 24, head[1] - 4, 8, 8, 12), FLASH))
    return shapes


def render(shapes_of, pose, width, shadow_rx):
    """The pose drawn into a box around the feet; returns the box's RGBA rows and its top-left in
    the canvas."""
    w, h = width, 150
    feet = (w / 2, h - 22)
    canvas = Canvas(w, h)
    canvas.polygon(ellipse(feet[0], feet[1], shadow_rx, shadow_rx * 0.32), SHADOW, 0.25 * pose.fade)
    for points, colour in shapes_of(pose):
        moved = []
        for x, y in points:
            x *= pose.squeeze
            p = turn_point((x, y), pose.lean, (0, 0))
            moved.append((feet[0] + p[0], feet[1] + p[1]))
        canvas.polygon(moved, tint(colour, pose.hurt), pose.fade)
    canvas.outline(0.45)
    left = CANVAS[0] // 2 + FEET[0] - int(feet[0])
    top = CANVAS[1] // 2 + FEET[1] - int(feet[1])
    return canvas.w, canvas.h, canvas.rgba(), (left, top)


def poses():
    """Group id -> the poses of its frames."""
    walk = [Pose(swing=math.sin(2 * math.pi * k / 8), bob=abs(math.sin(2 * math.pi * k / 8)) * 3) for k in range(8)]
    groups = {
        MOVING: walk,
        IDLE: [Pose(), Pose(weapon=-0.15, bob=1), Pose(weapon=-0.3, bob=2), Pose(weapon=-0.15, bob=1)],
        STANDING: [Pose()],
        HIT: [Pose(lean=-0.12, hurt=0.5), Pose(lean=-0.22, hurt=0.8), Pose(lean=-0.1, hurt=0.3)],
        DEFEND: [Pose(drop=5, weapon=-0.6), Pose(drop=9, weapon=-0.9, lean=-0.06), Pose(drop=5, weapon=-0.6)],
        DEATH: [Pose(lean=-0.2, hurt=0.6, weapon=0.3), Pose(lean=-0.55, hurt=0.7, drop=4, weapon=0.8),
                Pose(lean=-0.95, hurt=0.6, drop=8, weapon=1.2), Pose(lean=-1.3, hurt=0.5, drop=10, weapon=1.4),
                Pose(lean=-1.5, hurt=0.4, drop=12, weapon=1.5, fade=0.85)],
        TURN: [Pose(squeeze=0.7), Pose(squeeze=0.35)],
        START: [Pose(swing=0.3), Pose(swing=0.6, bob=1)],
        STOP: [Pose(swing=0.6, bob=1), Pose(swing=0.3)],
    }
    for group, angle in zip(ATTACKS, (-0.7, 0.0, 0.7)):
        groups[group] = [Pose(lean=0.05, weapon=angle * 0.5), Pose(lean=0.12, weapon=angle, thrust=6),
                         Pose(lean=0.2, weapon=angle, thrust=16), Pose(lean=0.12, weapon=angle, thrust=8),
                         Pose(lean=0.04, weapon=angle * 0.5)]
    for group, angle in zip(SHOOTS, (-0.6, -0.1, 0.5)):
        groups[group] = [Pose(weapon=angle * 0.5), Pose(weapon=angle, lean=-0.05),
                         Pose(weapon=angle, lean=-0.08, flash=True), Pose(weapon=angle * 0.5)]
    return groups


def wide_poses():
    """The beast's groups: as the figure's, but it sinks down where the figure falls over."""
    groups = poses()
    groups[DEATH] = [Pose(drop=5, hurt=0.6), Pose(drop=11, hurt=0.7, lean=-0.03), Pose(drop=17, hurt=0.6, lean=-0.05),
                     Pose(drop=22, hurt=0.5, lean=-0.06), Pose(drop=25, hurt=0.4, lean=-0.06, fade=0.85)]
    return groups


def png(width, height, pixels):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for p in pixels[y * width:(y + 1) * width]:
            rows.extend(p)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def trim(w, h, pixels):
    """The smallest box holding every pixel that is not fully transparent: (x, y, w, h, pixels)."""
    xs = [i % w for i, p in enumerate(pixels) if p[3]]
    ys = [i // w for i, p in enumerate(pixels) if p[3]]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    cut = [pixels[y * w + x] for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1, cut


def sprite(shapes_of, groups_of, width, shadow_rx):
    """The description text and the sheet bytes of one stub sprite."""
    images, places, groups = [], {}, {}
    for group, frames in sorted(groups_of().items()):
        entries = []
        for pose in frames:
            w, h, pixels, (left, top) = render(shapes_of, pose, width, shadow_rx)
            x, y, cw, ch, cut = trim(w, h, pixels)
            key = (cw, ch, tuple(cut))
            if key not in places:
                places[key] = len(images)
                images.append((cw, ch, cut))
            entries.append((places[key], (left + x, top + y)))
        groups[group] = entries

    # Shelf packing in the order the frames were drawn.
    sheet_w = 512
    offsets, x, y, shelf = [], 0, 0, 0
    for cw, ch, _ in images:
        if x + cw > sheet_w:
            x, y, shelf = 0, y + shelf, 0
        offsets.append((x, y))
        x += cw
        shelf = max(shelf, ch)
    sheet_h = y + shelf
    sheet = [(0, 0, 0, 0)] * (sheet_w * sheet_h)
    for (cw, ch, cut), (ox, oy) in zip(images, offsets):
        for row in range(ch):
            start = (oy + row) * sheet_w + ox
            sheet[start:start + cw] = cut[row * cw:(row + 1) * cw]

    description = {
        "boundarySize": {"h": CANVAS[1], "w": CANVAS[0]},
        "groups": [],
        "mask": {},
    }
    for group, entries in sorted(groups.items()):
        frames = []
        for index, (px, py) in entries:
            cw, ch, _ = images[index]
            ox, oy = offsets[index]
            frame = {"bitmapSize": {"h": ch, "w": cw}, "padding": {"x": px, "y": py}}
            if ox or oy:
                frame["bitmapOffset"] = {k: v for k, v in (("x", ox), ("y", oy)) if v}
            frames.append(frame)
        value = {"frames": frames, "params": {"animationCycleDuration": cycle(group, len(frames))}}
        if group:
            value["groupId"] = group
        description["groups"].append({"key": group, "value": value})
    text = json.dumps(description, indent=4, sort_keys=True) + "\n"
    return text, png(sheet_w, sheet_h, sheet)


def stub_files():
    """File name (below the pack) -> text or bytes of the two stub sprites."""
    out = {}
    for name, shapes_of, groups_of, width, shadow_rx in (("stub_unit_normal", narrow_shapes, poses, 200, 22),
                                                         ("stub_unit_wide", wide_shapes, wide_poses, 220, 50)):
        text, sheet = sprite(shapes_of, groups_of, width, shadow_rx)
        out["Units/Battle/%s.zrsprite.json" % name] = text
        out["Units/Battle/%s.png" % name] = sheet
    return out
