"""Pictures of the meadows' shrubs, for crossed quads seen from a few tens
to a few hundred metres:

    {"kind": "shrub", "size": [w, h], "seed": s, "form": "dome" | "spread" | "upright" | "clump",
     "leaves": [dark, light, glow], "stems": colour, "flowers": {"color": c, "share": s}}

A shrub seen from the air reads by its outline, its lit and shaded sides
and the dark where it meets the ground; a flat disc of one green reads as
a blob. So a shrub here is heaped of lobes of leaves whose outline frays
into sprigs, lit as a whole from the upper left (the low sky's light) and
each lobe a little on its own top, darker inward and much darker toward
its foot, where its own mass hides the sky (a dark base on the grass);
a few stems show under the leaves. The forms: a "dome" (hawthorn, hazel:
rounded, wider than tall), a "spread" (blackthorn, bramble: low, long,
humped), an "upright" (juniper, broom: taller than wide, narrowing up)
and a "clump" (two or three bushes of unlike size grown together).
"flowers" strews flecks of blossom over the share of the lit side given.
The third colour of "leaves" is the one the most lit leaves turn toward.
With "ground": colour the outermost texels turn some way toward the
meadow's colour round the shrub, so that its outline is soft on the grass.
The picture's bottom row is the ground; the shrub is centred, at most as
wide as the picture, and see-through round it, the clear texels carrying
its mean colour so filtering never darkens its rim."""

import math

import numpy as np

from .errors import DescriptionError
from .noise import _hash, value_noise
from .paintings import _color, _num, _size

FORMS = ("dome", "spread", "upright", "clump")

# The low sky's light from the upper left and a little toward the viewer.
LIGHT = np.array([-0.55, 0.62, 0.56]) / np.linalg.norm([-0.55, 0.62, 0.56])


def _draws(seed, stream, count):
    with np.errstate(over="ignore"):
        return _hash(np.arange(count, dtype=np.int64), np.full(count, stream, dtype=np.int64), seed * 1009 + 17)


def _lobes(form, top, seed):
    """The lobes (x, y, rx, ry) of a shrub, back to front, in picture units
    (x -1..1 across, y 0..top upward), and the shrub's body (x, y, rx, ry)
    its whole light is taken over."""
    r = _draws(seed, 0, 16)
    if form == "upright":
        body = (0.0, 0.47 * top, 0.42 + 0.08 * r[0], 0.47 * top)
        count, spread, size = 9, (0.3, 0.8), (0.2, 0.3)
    elif form == "spread":
        body = (0.0, 0.3 * top, 0.94, 0.3 * top)
        count, spread, size = 11, (0.85, 0.45), (0.2, 0.32)
    else:
        body = (0.0, 0.36 * top, 0.9, 0.36 * top)
        count, spread, size = 10, (0.75, 0.55), (0.24, 0.36)
    bodies = [body]
    if form == "clump":
        # Two or three bushes of unlike size grown into one another.
        small = 0.38 + 0.12 * r[1]
        side = 1.0 if r[2] < 0.5 else -1.0
        bodies = [(-side * (1.0 - small - 0.62) * 0.9, 0.33 * top, 0.62, 0.33 * top),
                  (side * (1.0 - small), small * 0.8 * top, small, small * 0.8 * top)]
        if r[3] < 0.6:
            bodies.append((side * 0.05, 0.22 * top, 0.4, 0.22 * top))
    lobes = []
    for b, (bx, by, brx, bry) in enumerate(bodies):
        a, d, s, k = (_draws(seed, 10 + 4 * b + j, count) for j in range(4))
        # A solid core, then lobes round its upper outline and sides, the
        # lowest few at its foot, so the outline is lumpy, never an ellipse.
        lobes.append((bx, by * 0.9, brx * 0.78, bry * 0.8))
        # Its foot broad on the ground: a shrub hovering on its stems
        # shows the grass under it, which no shrub grown there does.
        lobes.append((bx, 0.3 * bry, brx * 0.85, 0.5 * bry))
        for j in range(count):
            angle = math.pi * (-0.15 + 1.3 * a[j]) if k[j] > 0.2 else math.pi * (1.05 + 0.9 * a[j])
            reach = 0.55 + 0.35 * d[j]
            lx = bx + brx * reach * spread[0] * math.cos(angle) / max(spread)
            ly = by + bry * reach * math.sin(angle) * (1.0 + spread[1] - max(spread) * 0.5)
            rad = size[0] + (size[1] - size[0]) * s[j]
            lobes.append((max(-0.95 + rad * brx, min(0.95 - rad * brx, lx)),
                          max(rad * bry, min(top * 0.97 - rad * bry, ly)), rad * brx * 1.1, rad * bry * 1.6))
        # Sprays standing out past the outline, most over its top, so its
        # skyline is ragged and not one rounded heap.
        e, f, g = (_draws(seed, 70 + 4 * b + j, 8) for j in range(3))
        for j in range(8):
            angle = math.pi * (0.05 + 0.9 * e[j])
            rad = 0.07 + 0.07 * g[j]
            lx = bx + brx * (0.82 + 0.12 * f[j]) * math.cos(angle)
            ly = by + bry * (0.82 + 0.12 * f[j]) * math.sin(angle)
            lobes.append((max(-0.95 + rad, min(0.95 - rad, lx)), min(top * 0.97 - rad * 2.0, ly),
                          rad * brx, rad * bry * 1.6))
    # Back to front: lower and outer lobes first, the upper middle last.
    lobes.sort(key=lambda e: e[1] - 0.2 * abs(e[0]))
    outer = (min(x - rx for x, _, rx, _ in lobes), max(x + rx for x, _, rx, _ in lobes),
             max(y + ry for _, y, _, ry in lobes))
    middle = (outer[0] + outer[1]) / 2.0
    return lobes, (middle, outer[2] / 2.0, (outer[1] - outer[0]) / 2.0, outer[2] / 2.0)


def _sphere_light(dx, dy):
    """Lambert light with a soft wrap on a sphere's front at (dx, dy) of its
    radius."""
    nz = np.sqrt(np.clip(1.0 - dx * dx - dy * dy, 0.0, 1.0))
    lit = dx * LIGHT[0] + dy * LIGHT[1] + nz * LIGHT[2]
    return np.clip((lit + 0.35) / 1.35, 0.0, 1.0)


def _clumps(w, h, seed):
    """The leaves' own clumps, a few texels across, each lit on its upper
    left and dark in the gaps round it, as a factor on the shrub's light:
    a shrub's surface is a heap of sprays, not a smooth cloud."""
    count = w * h // 14
    cx, cy, cr = (_draws(seed, 30 + j, count) for j in range(3))
    cx, cy = cx * w, cy * h
    radius = 1.6 + 2.2 * cr
    out = np.full((h, w), 0.55)
    rows, cols = np.mgrid[0:h, 0:w]
    for x, y, r in zip(cx, cy, radius):
        c0, c1 = max(0, int(x - r) - 1), min(w, int(x + r) + 2)
        r0, r1 = max(0, int(y - r) - 1), min(h, int(y + r) + 2)
        if c0 >= c1 or r0 >= r1:
            continue
        dx = (cols[r0:r1, c0:c1] + 0.5 - x) / r
        dy = (y - rows[r0:r1, c0:c1] - 0.5) / r
        here = dx * dx + dy * dy < 1.0
        out[r0:r1, c0:c1] = np.where(here, 0.6 + 0.6 * _sphere_light(dx, dy), out[r0:r1, c0:c1])
    return out


def steps_inward(solid, steps):
    """How many steps (four-neighbour) each texel of a mask lies in from its
    outline: 0 outside it, 1 on the outline, up to "steps", and steps + 1
    for every texel deeper in."""
    depth = np.zeros(solid.shape)
    inner = solid.copy()
    for _ in range(steps):
        depth += inner
        padded = np.pad(inner, 1)
        inner = inner & padded[:-2, 1:-1] & padded[2:, 1:-1] & padded[1:-1, :-2] & padded[1:-1, 2:]
    return np.where(inner, steps + 1, depth)


def _thinned_rim(colour, cover, ground, sprigs, depth=3):
    """The colours of a shrub whose outermost "depth" texels turn toward
    the ground's colour, the more the nearer its outline, unevenly by a
    noise of sprigs: where its leaves thin out the grass shows between
    them, so its edge melts into the meadow rather than standing cut hard
    out of it (the alpha test draws no soft edge of its own). The clear
    texels round it turn all the way, as the outline does."""
    inward = steps_inward(cover > 0.5, depth)
    near = np.where(inward == 0, depth, np.maximum(depth + 1 - inward, 0))
    share = np.clip(near / depth, 0.0, 1.0) * (0.35 + 0.4 * sprigs)
    return colour + (ground[None, None, :] - colour) * share[:, :, None]


def shrub(desc, where):
    w, h = _size(desc, where)
    form = desc.get("form", "dome")
    if form not in FORMS:
        raise DescriptionError(where, f"\"form\" is one of {', '.join(FORMS)}")
    seed = int(_num(desc, "seed", where, 0))
    leaves = [_color(c, f"{where}.leaves")[:3] for c in desc.get("leaves", ["#16201A", "#46583A"])]
    if len(leaves) < 2:
        raise DescriptionError(where, "\"leaves\" is [dark, light] or [dark, light, glow]")
    stems = _color(desc.get("stems", "#201A14"), f"{where}.stems")[:3]
    top = 2.0 * h / w
    lobes, body = _lobes(form, top, seed)
    side = max(w, h)
    sprigs = value_noise(side, side, max(8, side // 3), 2, seed + 5)[side - h:, :w]
    leafy = value_noise(side, side, max(4, side // 10), 3, seed + 6)[side - h:, :w]

    # 2 x 2 samples a texel: the frayed outline's coverage, and the light
    # and depth of the front-most lobe at each sample.
    cover = np.zeros((h, w))
    light = np.zeros((h, w))
    rows, cols = np.mgrid[0:h, 0:w]
    # Sprigs standing out of the outline and bays between them: a shrub
    # frayed into twigs, not a rounded stone.
    fray = 0.7 + 0.5 * sprigs ** 1.5 + 0.16 * (leafy - 0.5)
    for oy in (0.25, 0.75):
        for ox in (0.25, 0.75):
            u = (cols + ox) / w * 2.0 - 1.0
            y = (h - rows - oy) / h * top
            inside = np.zeros((h, w), dtype=bool)
            lit = np.zeros((h, w))
            for n, (lx, ly, rx, ry) in enumerate(lobes):
                dx, dy = (u - lx) / rx, (y - ly) / ry
                here = dx * dx + dy * dy < fray * fray
                if not here.any():
                    continue
                own = _sphere_light(dx / 1.1, dy / 1.1)
                # The lobes behind (drawn first) sit deeper in the shrub.
                depth = 0.7 + 0.3 * n / max(1, len(lobes) - 1)
                lit = np.where(here, own * depth, lit)
                inside |= here
            bx, by, brx, bry = body
            whole = _sphere_light(np.clip((u - bx) / brx, -1.0, 1.0) * 0.9, np.clip((y - by) / bry, -1.0, 1.0) * 0.9)
            # The foot in the shrub's own shade, darkest where it meets the grass.
            foot = np.clip(y / (0.45 * bry * 2.0), 0.0, 1.0) ** 0.8
            shade = (0.35 * lit + 0.65 * whole) * (0.2 + 0.8 * foot)
            cover += inside
            light += np.where(inside, shade, 0.0)
    light = np.where(cover > 0, light / np.maximum(cover, 1), 0.0)
    cover /= 4.0
    # Spread about its middle: a shrub whose lit side stays at a third of
    # the ramp reads from the air as one flat dark cut-out on the grass.
    light = np.clip(1.35 * (light * _clumps(w, h, seed) * (0.8 + 0.4 * leafy) * (0.9 + 0.2 * sprigs) - 0.1),
                    0.0, 1.0)

    colour = leaves[0][None, None, :] + (leaves[1] - leaves[0])[None, None, :] * light[:, :, None]
    if len(leaves) > 2:
        glow = np.clip((light - 0.7) / 0.3, 0.0, 1.0)[:, :, None] ** 1.4
        colour = colour + (leaves[2] - colour) * glow

    if "ground" in desc:
        colour = _thinned_rim(colour, cover, _color(desc["ground"], f"{where}.ground")[:3], sprigs)

    # Stems showing under the leaves at the foot.
    stem = np.zeros((h, w))
    ends = _draws(seed, 40, 12)
    u = (cols + 0.5) / w * 2.0 - 1.0
    y = (h - rows - 0.5) / h * top
    reach = body[3] * 0.6
    for k in range(3):
        x0 = body[0] + body[2] * 0.6 * (ends[k] - 0.5)
        x1 = x0 + body[2] * 0.5 * (ends[k + 5] - 0.5)
        f = np.clip(y / reach, 0.0, 1.0)
        stem = np.maximum(stem, ((np.abs(u - (x0 + (x1 - x0) * f)) < 1.2 / w + 0.6 / w * (1.0 - f))
                                 & (y < reach)).astype(float))
    stem *= 1.0 - cover
    colour = np.where(stem[:, :, None] > 0, stems[None, None, :] * (0.7 + 0.3 * leafy[:, :, None]), colour)
    cover = np.clip(cover + stem, 0.0, 1.0)

    flowers = desc.get("flowers")
    if flowers is not None:
        fw = f"{where}.flowers"
        if not isinstance(flowers, dict) or "color" not in flowers:
            raise DescriptionError(fw, "is {\"color\", \"share\"}")
        tint = _color(flowers["color"], f"{fw}.color")[:3]
        share = _num(flowers, "share", fw, 0.3)
        if not 0.0 <= share <= 1.0:
            raise DescriptionError(fw, "\"share\" is 0 to 1")
        # Flecks a texel or two across over the lit side, where blossom
        # catches the light; few in the shade.
        count = int(w * h * 0.04)
        fx, fy, keep = (_draws(seed, 50 + j, count) for j in range(3))
        fc = np.clip((fx * w).astype(int), 0, w - 1)
        fr = np.clip((fy * h).astype(int), 0, h - 1)
        ok = (cover[fr, fc] > 0.9) & (keep < share * np.clip(light[fr, fc] * 1.6, 0.2, 1.0))
        for r, c in zip(fr[ok], fc[ok]):
            lit = 0.55 + 0.45 * light[r, c]
            colour[r, c] = tint * lit
            if c + 1 < w and cover[r, c + 1] > 0.9 and keep[0] < 2.0:
                colour[r, c + 1] = colour[r, c + 1] * 0.5 + tint * lit * 0.5

    rgba = np.zeros((h, w, 4))
    rgba[:, :, :3] = colour
    # The top row and the sides stay clear, so filtering never carries
    # the shrub into a neighbour's cell.
    cover[0] = cover[:, 0] = cover[:, -1] = 0.0
    solid = cover > 0.5
    mean = colour[solid].mean(axis=0) if solid.any() else leaves[0]
    rgba[:, :, :3] = np.where(cover[:, :, None] > 0.0, rgba[:, :, :3], mean[None, None, :])
    rgba[:, :, 3] = 255.0 * cover
    return rgba
