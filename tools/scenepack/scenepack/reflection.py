"""Reflections of things standing over a lake, laid on its water.

    {"generator": "mirror", "of": [object names, or {"object": name, "meshes": [i, ...], "eye": [x, y, h]}],
     "ground": {"center": [x, y], "radius": m, "cell": m, "fade": m},
     "shape": name, "basin": i,
     "below": m, "eye": [x, y, height over the water], "lift": metres,
     "lattice": metres, "uvTile": metres,
     "shade": {"near": share, "far": share, "metres": m, "shore": {"metres": m, "share": s}},
     "glints": {"reach": m, "spread": share, "share": s, "rows": n}}

The lake mirrors its sky through one cube cast from its middle: it cannot
show the jetty, the boat or anything else close over the water, whose
mirror images depend on where one looks from. This flattens those images
onto the water instead: every point of the named objects (as the pack
places them) is turned over about the water's level ("basin" and "below",
as the water's mesh lies) and moved along the ray from "eye" to the water,
"lift" metres over it, where the eye sees it. From that eye the flat copy
covers exactly the water the mirror image would; from others near it the
image shifts by the objects' height over the water times the change in the
angle, little for low things like a jetty or a boat. The parts under the
water mirror nothing: they are cut off at its level first.

An object named in "of" with an "eye" of its own is cast from that eye
instead, and one object may be named more than once, cast from eyes on
either side of it: an image lies on the side of the thing toward the eye
it was cast for, so from an eye on the other side, looking down at it at
a lower angle, the thing itself hides that image, and each side sees the
image cast for it (one eye for both, from over the water off the jetty's
end, and the deck hid its own image from the slope behind the cabin, so
the jetty stood on the water with no image at all from there).

Texture set 0 runs over the water as the lake's does ("uvTile" metres a
repeat, v down the world's Y), and set 1 spans the basin's circle as the
lake's second set does, so a material painting the lake's own ripples
over a dark tone reads as the same water mirroring something dark.
The cube is cast from the lake's middle, so near a bank it shows the far
ranges where the bank itself would mirror. "ground" flattens the shape's
own surface within "radius" of "center" (a lattice of "cell" metres cut
along the water's level, the parts under it left out, and so are the
triangles whose images all fall on dry land, where the ground hides
them); over its last "fade" metres toward the rim the image pales into the
lake's own water, so the bank's image does not end in a cut edge on it.

Every image is cut along the shore where it meets dry ground: an image
lies "lift" over the water's level, so over a flat shore a few centimetres
above the water it would stand over the ground as a dark sheet.

"lattice" (metres) takes the ground as its tiles draw it (a lattice of
that spacing cut into flat triangles, as a drape's "lattice"), not the
smooth field, both for the bank that is mirrored and for the shore the
images are cut along: where the drawn ground's long flat cells dip under
the water short of the field's own shoreline, the bank's image, begun at
that shoreline, lay out on the drawn water as a thin dark line.

"shade" gives each point a white diffuse colour whose alpha is the share
of the water's own look (ripples over the cube) the material keeps over
its dark tone (the lake's water effect): "near" where an image touches
what it mirrors, rising to "far" once it lies "metres" away from it, as a
real mirror image breaks up and pales where the ripples tilt the water
further from the angle that shows it; times the lake's own shade toward
its shore ("shore", as the water generator's "shoreShade"), so the image
is never lighter than the water round it.

"glints" lays, instead of the images, the light of lamps: each lit window
of the named meshes (their points gathered into windows a metre or so
across) that faces the eye. A lamp is far brighter than the dusk, so the
ripples, which tilt the water a few degrees either way, throw its light to
the eye from a long column of water between the window's own image and
the eye: a streak down the water under the window, the warm light seen on
a lake at night under a lit house. From a camera some 20 m up the image of
a window a few metres over a gentle bank lies on the bank, hidden, while
its light on the ripples still shows on the water off the shore. Each
streak runs from the image of the window's foot toward the eye, "reach"
metres past the image of its head, widening by "spread" of its width by
its end; its alpha is "share" down its middle over the window's own
image, fading to nothing at the end and at its sides, half the window's
width again out on either side. Such a streak points at whoever sees it,
so the object carrying it is one the player turns toward each camera
about its upright axis (a name beginning "bb_"), placed so that its own
Y points at "eye": the streaks are not cut along the shore, where they
would be cut for that one eye only; over the bank, which rises over
them, the ground's depth hides them. Its colour is
black, so that a material's own (emissive) colour is all it shows.
Texture set 0 runs across a streak (u, 0..1) and along it (v, "uvTile"
metres a repeat); set 1 as the other images' set 1.
"""

import numpy as np

from .errors import DescriptionError
from . import drape, shapes

MIRROR_KEYS = {"generator", "of", "ground", "shape", "basin", "below", "eye", "lift", "lattice", "uvTile", "shade",
               "glints"}
GROUND_KEYS = {"center", "radius", "cell", "fade"}
SHADE_KEYS = {"near", "far", "metres", "shore"}
GLINT_KEYS = {"reach", "spread", "share", "rows"}


def _number(desc, key, where, default):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" is a number")
    return float(value)


def _eye(value, where):
    if not (isinstance(value, list) and len(value) == 3 and all(isinstance(v, (int, float)) and not isinstance(v, bool)
                                                                for v in value)) or value[2] <= 0:
        raise DescriptionError(where, "\"eye\" is [x, y, height over the water], over it")
    return tuple(float(v) for v in value)


def water_level(desc, where):
    shape = shapes.lookup(desc.get("shape"), f"{where}.shape")
    basin = int(_number(desc, "basin", where, 0))
    if not 0 <= basin < len(getattr(shape, "basins", [])):
        raise DescriptionError(where, "\"basin\" must number a basin of the shape")
    return shape.basins[basin][3] - _number(desc, "below", where, 4.0)


def flatten(points, level, eye, lift):
    """World points of things over the water -> where their mirror images
    meet the plane "lift" over "level", seen from eye (x, y, z)."""
    p = np.asarray(points, dtype=np.float64).copy()
    p[:, 2] = 2.0 * level - np.maximum(p[:, 2], level)
    eye = np.asarray(eye, dtype=np.float64)
    plane = level + lift
    t = (eye[2] - plane) / (eye[2] - p[:, 2])
    return eye[None, :] + t[:, None] * (p - eye[None, :])


def face_up(p, indices):
    """Triangles turned to face +Z (flattening turns some over), those with
    no area left out."""
    tri = np.asarray(indices, dtype=np.int64).reshape(-1, 3)
    a, b, c = p[tri[:, 0]], p[tri[:, 1]], p[tri[:, 2]]
    up = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
    keep = np.abs(up) > 1e-6
    tri = tri[keep]
    flip = up[keep] < 0
    tri[flip] = tri[flip][:, [0, 2, 1]]
    return tri.reshape(-1)


def _point(value, where, key):
    if not (isinstance(value, list) and len(value) == 2 and all(isinstance(v, (int, float)) for v in value)):
        raise DescriptionError(where, f"\"{key}\" is [x, y]")
    return float(value[0]), float(value[1])


def _settings(desc, keys, where, what):
    if not isinstance(desc, dict) or not set(desc) <= keys:
        raise DescriptionError(where, f"{what} has only " + ", ".join(f'"{k}"' for k in sorted(keys)))
    return desc


def ground_patch(desc, shape, level, where, height=None):
    """(world points, triangles, rim weights) of the shape's surface over a
    disc, on a square lattice; triangles wholly under the water are left
    out. A point's rim weight rises from 0 to 1 over the last "fade"
    metres to the disc's rim."""
    _settings(desc, GROUND_KEYS, where, "\"ground\"")
    cx, cy = _point(desc.get("center"), where, "center")
    radius, cell = _number(desc, "radius", where, 0), _number(desc, "cell", where, 5)
    fade = _number(desc, "fade", where, 0)
    if radius <= 0 or cell <= 0 or radius / cell > 400 or not 0 <= fade <= radius:
        raise DescriptionError(where, "\"radius\" and \"cell\" are above 0, no more than 400 cells a radius, "
                               "\"fade\" from 0 to the radius")
    n = int(np.ceil(radius / cell))
    axis = np.arange(-n, n + 1) * cell
    x, y = np.meshgrid(cx + axis, cy + axis)
    z = (height or shape.height)(x, y)
    p = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    side = 2 * n + 1
    corner = (np.arange(side - 1)[:, None] * side + np.arange(side - 1)[None, :]).ravel()
    quads = np.stack([corner, corner + 1, corner + side + 1, corner + side], axis=1)
    tri = np.concatenate([quads[:, [0, 1, 2]], quads[:, [0, 2, 3]]])
    middle = p[tri].mean(axis=1)
    keep = (np.hypot(middle[:, 0] - cx, middle[:, 1] - cy) <= radius) & (p[tri][:, :, 2].max(axis=1) > level)
    # Reaches 1 at the outermost lattice points whose triangles are kept.
    rim = radius - cell * 0.5 * np.sqrt(2.0)
    out = np.hypot(p[:, 0] - cx, p[:, 1] - cy)
    weight = np.clip((out - (rim - fade)) / fade, 0.0, 1.0) if fade > 0 else np.zeros(len(p))
    q, tri = clip_where(np.concatenate([p, weight[:, None]], axis=1), tri[keep], p[:, 2] - level)
    return q[:, :3], tri, q[:, 3]


def clip_where(p, tri, value):
    """The triangles (n x 3 corner indices into the rows of p) cut where
    "value" (one a row) passes 0, their parts below it left out; a new
    point's every column blended along its edge. The lattice cut along the
    water's level (a point under the water turned over onto the level would
    keep its place out over the water, and its image would run out there
    in a spike), and the images cut along the shore."""
    tri = np.asarray(tri, dtype=np.int64).reshape(-1, 3)
    below = value < 0
    points, out = [p], [tri[~below[tri].any(axis=1)]]
    for corners in tri[below[tri].any(axis=1)]:
        ring = []
        for k in range(3):
            a, b = corners[k], corners[(k + 1) % 3]
            if not below[a]:
                ring.append(a)
            if below[a] != below[b]:
                t = value[a] / (value[a] - value[b])
                points.append((p[a] + t * (p[b] - p[a]))[None, :])
                ring.append(len(p) + len(points) - 2)
        out += [np.array([[ring[0], ring[i], ring[i + 1]]]) for i in range(1, len(ring) - 1)]
    return np.concatenate(points), np.concatenate(out).reshape(-1, 3)


def shading(desc, where, flat, turned, shape, basin, rim=None):
    """The images' white diffuse colours, their alpha the share of the
    water's own look kept (see the module's notes)."""
    _settings(desc, SHADE_KEYS, where, "\"shade\"")
    near, far = _number(desc, "near", where, 0.5), _number(desc, "far", where, 1.0)
    metres = _number(desc, "metres", where, 20.0)
    if not (0 <= near <= 1 and 0 <= far <= 1) or metres <= 0:
        raise DescriptionError(where, "\"near\" and \"far\" are shares of 0..1, \"metres\" above 0")
    away = np.clip(np.linalg.norm(flat - turned, axis=1) / metres, 0.0, 1.0)
    colour = np.ones((len(flat), 4))
    colour[:, 3] = near + (far - near) * away * away * (3.0 - 2.0 * away)
    if rim is not None:
        # Toward a ground patch's rim the image pales into the water.
        colour[:, 3] += (1.0 - colour[:, 3]) * rim
    if "shore" in desc:
        cx, cy, radius, _ = shape.basins[basin]
        lake = shapes._shore_shade(desc["shore"], f"{where}.shore", flat, shape.shores[basin], (cx, cy, radius))
        colour[:, 3] *= lake[:, 3]
    return colour


def windows(points):
    """The lit windows among the world points of a mesh, as lists of
    indices: points 2 m or less apart, or joined through others that are,
    are one window (a window's panes and frame share no vertices but lie
    close together, its corners up to its width apart, and windows stand
    metres apart)."""
    points = np.asarray(points, dtype=np.float64)
    left = np.ones(len(points), bool)
    out = []
    while left.any():
        window = np.zeros(len(points), bool)
        window[np.argmax(left)] = True
        grown = window.copy()
        while grown.any():
            close = np.linalg.norm(points[:, None, :] - points[None, grown, :], axis=2).min(axis=1) <= 2.0
            grown = close & ~window
            window |= close
        out.append(np.nonzero(window)[0])
        left &= ~window
    return out


def glint_streaks(desc, where, world, middle, level, eye, lift):
    """(flat points, their (across, along) texture coordinates, alphas,
    triangles) of the streaks of light the lit windows among the world
    points throw on the water toward eye (x, y, z)."""
    _settings(desc, GLINT_KEYS, where, "\"glints\"")
    reach, spread = _number(desc, "reach", where, 30.0), _number(desc, "spread", where, 1.0)
    share, rows = _number(desc, "share", where, 0.6), int(_number(desc, "rows", where, 12))
    if reach <= 0 or spread < 0 or not 0 < share <= 1 or not 1 <= rows <= 100:
        raise DescriptionError(where, "\"reach\" is metres above 0, \"spread\" a share of 0 or more, \"share\" "
                               "above 0 to 1, \"rows\" from 1 to 100")
    eye = np.asarray(eye, dtype=np.float64)
    points, uv, alpha, tri = [], [], [], []
    for window in windows(world):
        p = world[window]
        centre = p.mean(axis=0)
        toward = eye[:2] - centre[:2]
        out = centre[:2] - np.asarray(middle, dtype=np.float64)[:2]
        if np.dot(toward, out) <= 0 or p[:, 2].min() <= level:
            continue  # facing away from the eye, or not over the water
        toward /= np.linalg.norm(toward)
        side = np.array([-toward[1], toward[0]])
        width = float(np.abs((p[:, :2] - centre[:2]) @ side).max()) * 2.0
        foot, head = flatten(np.array([[centre[0], centre[1], p[:, 2].min()],
                                       [centre[0], centre[1], p[:, 2].max()]]), level, eye, lift)
        own = float(np.dot(head[:2] - foot[:2], toward))
        along = np.linspace(0.0, own + reach, rows + 1)
        past = np.clip((along - own) / reach, 0.0, 1.0)
        half = 0.5 * width * (1.0 + spread * along / (own + reach))
        fall = share * (1.0 - past * past * (3.0 - 2.0 * past))
        # Soft sides: a column down its middle, clear at its edges, which
        # lie half its width again out (a hard-edged strip read as a
        # painted stripe).
        base = sum(len(q) for q in points)
        for column in (-1.5, 0.0, 1.5):
            xy = foot[None, :2] + along[:, None] * toward[None, :] + column * half[:, None] * side[None, :]
            points.append(np.concatenate([xy, np.full((rows + 1, 1), level + lift)], axis=1))
            uv.append(np.stack([np.full(rows + 1, 0.5 + column / 3.0), along], axis=1))
            alpha.append(fall if column == 0.0 else np.zeros(rows + 1))
        for left in (base, base + rows + 1):
            a, b = left + np.arange(rows), left + rows + 1 + np.arange(rows)
            tri.append(np.stack([a, a + 1, b + 1, a, b + 1, b], axis=1).reshape(-1))
    if not points:
        return np.zeros((0, 3)), np.zeros((0, 2)), np.zeros(0), np.zeros(0, np.int64)
    return np.concatenate(points), np.concatenate(uv), np.concatenate(alpha), np.concatenate(tri)


def mirror(desc, where, placement, sources):
    """(vertex data in the object's own frame, indices). sources(name) gives
    the named object's meshes as [(data, indices)] and its placement (16
    values, row vectors)."""
    if not set(desc) <= MIRROR_KEYS:
        raise DescriptionError(where, "unknown keys: " + ", ".join(sorted(set(desc) - MIRROR_KEYS)))
    names = desc.get("of", [])
    if not isinstance(names, list) or not (names or "ground" in desc):
        raise DescriptionError(where, "\"of\" lists the objects mirrored (or \"ground\" says what is)")
    eye = _eye(desc.get("eye"), where)
    chosen = []
    for name in names:
        if isinstance(name, dict) and {"object"} <= set(name) <= {"object", "meshes", "eye"} \
                and isinstance(name["object"], str) and isinstance(name.get("meshes", []), list) \
                and all(isinstance(i, int) for i in name.get("meshes", [])):
            chosen.append((name["object"], name.get("meshes"), _eye(name["eye"], where) if "eye" in name else eye))
        elif isinstance(name, str):
            chosen.append((name, None, eye))
        else:
            raise DescriptionError(where, "\"of\" lists object names, or {\"object\": name, \"meshes\": "
                                   "[indices], \"eye\": [x, y, h]} for some of its meshes or an eye of its own")
    level = water_level(desc, where)
    shape = shapes.lookup(desc.get("shape"), f"{where}.shape")
    basin = int(_number(desc, "basin", where, 0))
    lift = _number(desc, "lift", where, 0.1)
    tile = _number(desc, "uvTile", where, 100.0)
    lattice = _number(desc, "lattice", where, 0.0)
    if "lattice" in desc and lattice <= 0:
        raise DescriptionError(where, "\"lattice\" is the drawn ground's spacing in metres, above 0")

    def ground(x, y):
        return drape.drawn_height(shape, x, y, lattice) if lattice else shape.height(x, y)

    if lift < 0 or any(lift >= e[2] for e in [eye] + [c[2] for c in chosen]) or tile <= 0:
        raise DescriptionError(where, "\"lift\" is from 0 to under the eye's height; \"uvTile\" above 0")

    def world_eye(e):
        return (e[0], e[1], level + e[2])

    parts = []
    for name, wanted, cast in chosen:
        meshes, matrix = sources(name)
        if wanted is not None:
            if not all(0 <= i < len(meshes) for i in wanted):
                raise DescriptionError(where, f"{name!r} has {len(meshes)} meshes")
            meshes = [meshes[i] for i in wanted]
        m = np.array(matrix, dtype=np.float64).reshape(4, 4)
        for data, indices in meshes:
            parts.append(((np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ m)[:, :3],
                          np.asarray(indices, dtype=np.int64), None, cast, m[3, :3]))
    if "ground" in desc:
        parts.append(ground_patch(desc["ground"], shape, level, f"{where}.ground", ground) + (eye, None))
    glints = desc.get("glints")
    rows_of = []
    for world, indices, rim, cast, middle in parts:
        if glints is not None:
            # The lamps' light on the water, not the things' images.
            flat, across, alpha, tri = glint_streaks(glints, f"{where}.glints", world, middle, level,
                                                     world_eye(cast), lift)
            extra = np.concatenate([np.zeros((len(flat), 4)), across, alpha[:, None]], axis=1)
            tri = face_up(flat, tri) if len(tri) else tri
        else:
            flat = flatten(world, level, world_eye(cast), lift)
            mirrored = world.copy()
            mirrored[:, 2] = 2.0 * level - np.maximum(world[:, 2], level)
            rim = np.zeros(len(world)) if rim is None else rim
            extra = np.concatenate([mirrored, rim[:, None], np.zeros((len(world), 3))], axis=1)
            tri = face_up(flat, indices)
        if len(tri):
            rows_of.append((np.concatenate([flat, extra], axis=1), tri))
    points, triangles, count = [], [], 0
    for rows, tri in rows_of:
        # Only over the water: where the ground rises out of it, it hides
        # the image or (within "lift" of the level) would lie under it.
        # Not the lamps' streaks: drawn turned toward each camera (a
        # streak of light on ripples points at whoever sees it), they are
        # cut by the bank's own depth wherever they turn.
        if glints is None:
            rows, tri = clip_where(rows, tri, level - ground(rows[:, 0], rows[:, 1]))
        used, tri = np.unique(tri, return_inverse=True)
        triangles.append(tri.reshape(-1) + count)
        points.append(rows[used])
        count += len(used)
    if not points:
        raise DescriptionError(where, "nothing mirrored lies over the water")
    rows = np.concatenate(points)
    world, turned, rims = rows[:, :3], rows[:, 3:6], rows[:, 6]
    if len(world) > 65535:
        raise DescriptionError(where, "the mirrored objects have more than 65535 vertices")
    own = np.array(placement, dtype=np.float64).reshape(4, 4)
    inverse = np.linalg.inv(own)
    local = (np.concatenate([world, np.ones((len(world), 1))], axis=1) @ inverse)[:, :3]
    up = np.array([0.0, 0.0, 1.0]) @ own[:3, :3].T
    n = np.tile(up / np.linalg.norm(up), (len(world), 1))
    lake = shapes.lake_uv(world, shape.basins[basin][:3])
    own_uv = rows[:, 7:9] / [1.0, tile] if glints is not None else np.stack([world[:, 0] / tile, -world[:, 1] / tile], axis=1)
    uv = np.stack([own_uv, lake], axis=1)
    data = {"p": local, "n": n, "uv": uv}
    if glints is not None:
        data["diffuse"] = np.concatenate([np.zeros((len(world), 3)), rows[:, 9:10]], axis=1)
    elif "shade" in desc:
        data["diffuse"] = shading(desc["shade"], f"{where}.shade", world, turned, shape, basin, rims)
    return data, np.concatenate(triangles)
