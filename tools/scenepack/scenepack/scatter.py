"""Scattering: trees, bushes and stones strewn over a height field by rules,
each one an object of its own (a billboard when its name starts with
"bb_") or merged with its neighbours into one mesh of a grove, and the
places they take, so that camera flights can keep clear of them.

A rule (one entry of "scatter" at the top of a description):

    {"name": "bb_Pine", "shape": "Valley", "seed": 1,
     "areas": [{"center": [x, y], "radius": m}],
     "density": 4,                  candidates a hectare (10,000 m^2) of each area
     "limit": 120,                  at most this many are kept (the first ones)
     "spacing": 15,                 no two kept within this many metres
     "slopeMax": 0.3, "slopeMin": 0, ground slope (rise over run) allowed
     "heightRange": [lo, hi],       ground heights allowed (metres)
     "water": {"basin": 0, "below": 4, "from": 20, "to": 900},
                                    never in a lake; distance from its edge;
                                    with "wade": m out to that far into the
                                    water ("from" then counts negative there),
                                    measured from the basin's outline if it
                                    has one: rushes in the shallows; with
                                    "lattice" (metres, the ground tiles'
                                    spacing there) they stand on the ground
                                    as drawn, "wade" counted from its
                                    waterline, fewer farther out; with
                                    "depth" in water no deeper than that,
                                    fewer as it deepens
     "keepOut": [{"center": [x, y], "radius": m}],
     "fringe": {"width": 0.3, "ragged": 40, "strays": 0.05, "seed": 1,
                "shrink": 0.5, "rim": false},
                                    each area's disc without its hard rim: the
                                    plants thin out over "width" of its radius
                                    either side of a rim pushed in and out by
                                    up to "ragged" metres of a noise of the
                                    ground, and a "strays" share of them stand
                                    on out to a further "width" beyond; with
                                    "shrink" they are also smaller toward the
                                    rim, down to 1 - shrink of their size at
                                    its outer edge and among the strays (young
                                    trees at a wood's edge, no wall of equal
                                    crowns); with "rim" true only the band
                                    across the rim is kept (its middle the
                                    densest), with the strays: bushes and
                                    saplings along a wood's edge, following the
                                    same ragged line as the wood of the same
                                    "seed", "width" and "ragged"
     "clumps": {"size": 5, "radius": 25},
                                    each candidate drawn is a clump of 1 to
                                    "size" candidates within "radius" metres of
                                    it, all then checked as any: trees in groups
                                    with open ground between them rather than
                                    strewn evenly ("density" counts clumps)
     "patches": {"metres": 300, "cover": 0.2, "ragged": 0.05, "seed": 1},
                                    only where a noise of the ground (cells of
                                    "metres") is among its highest "cover" share
                                    of the candidates: woods, copses and groups
                                    with open ground between; "ragged" blurs
                                    their edges and strays a few trees out
     "hedges": {"metres": 600, "width": 8, "share": 0.3, "seed": 1},
                                    only along the borders of fields about
                                    "metres" across (the edges between the
                                    cells of a jittered grid of points, so
                                    fields of uneven shape), within "width"
                                    of the border, and only on the "share"
                                    of the borders picked by a hash: tree
                                    lines and hedgerows, some fields open
     "clear": 230,                  no nearer to any camera flight (across the
                                    ground): its corridor stays open
     "within": 450,                 no farther from every camera flight: small
                                    things only where a flight sees them
     "sink": 0.5,                   metres below the ground (a trunk's foot)
     "seat": {"lattice": 39.0625, "reach": 1.2},
                                    a stone's foot on the ground as its tiles
                                    draw it ("lattice" metres, the drawn
                                    ground's spacing there) at the lowest
                                    point under a ring of "reach" metres
                                    (before scaling) round it: on a slope its
                                    downhill side is bedded, not lifted off
                                    the ground on the smooth field's height
     "scale": [0.8, 1.25],          random size factor
     "turn": true,                  random turn about Z (not for billboards)
     "variants": [{"mesh": [part], "height": m, "weight": 1}],
     "groves": {"name": "Grove", "material": "Foliage", "cell": 2000,
                "planes": 3, "near": 60, "nearMaterial": "FoliageNear",
                "stands": {"beyond": 1500, "spacing": 40,
                           "variants": [{"size": [w, h], "uv": [...], "weight": 1}]},
                "tops": 800, "facing": 1500}}

Candidates are drawn evenly over each area's disc from an integer hash of
the seed (no random generator state: the same rule always gives the same
places), in a fixed order; the rules drop those on ground that is too steep,
too high or too low, in or too near the water, or too far from it, inside a
keep-out circle or nearer than "spacing" to one kept before. Each kept place
becomes an object named "name" + a three-digit number from 001, standing on
the ground, with a variant picked by "weight". "height" (metres before
scaling) is how tall the variant stands, for the camera paths' check.

Groves: with "groves" a rule's plants are not objects of their own but
crossed quads in one static mesh for every square of "cell" metres (grid
lines on multiples of it) that holds any: "planes" upright quads through
the plant's axis (2 or 3), evenly turned about it from a random start,
each showing the whole picture. Rules naming the same grove share its
meshes: the grove object <name>01, <name>02, ... (squares in order from
-Y, then -X) stands at its plants' mean place and holds one mesh part per
material, so plants of one picture (an atlas of all of them) are one draw.
A variant of such a rule gives the plant's "size" [width, height] (metres
before scaling, standing on its foot) and "uv" [u0, v0, u1, v1], its window
in the picture (v0 the top). The quads' normals all point up: lit alike
whichever way they face, the cross does not show in the light. The quads
are drawn alpha-tested and write depth (the material has a diffuse map
with the plant's alpha and an "alphaRef"), so the grove needs no sorting.
A variant's "top": {"uv": [...], "at": 0.5, "width": 0.8} adds a level
quad across the crown at that share of the plant's height, that share of
its width across, showing the crown seen from above: from a flight that
looks down, a cross alone is a few thin lines. With the grove's "tops"
only plants within that many metres of a flight (across the ground) have
it: farther out the flights see the crowns from the side.
With "facing", a plant or stand farther than that from every flight is a
single upright quad turned toward the nearest point of the flights (a
little askew, each its own way) rather than a cross: that far out every
flight sees it from nearly the same side, and a second plane would only
be drawn over the first.
A plant whose foot lies within "near" metres (across the ground) of a
camera's flight, where a cross would show, stays an upright billboard of
its own (name + number, the rule's "mesh" is not needed) with the
"nearMaterial".
With "tint": {"colors": [colour, ...], "vary": share} each plant (and
stand) of the rule takes a colour of its own, a mix of two neighbours
along the list at a place drawn for it, brighter or darker by up to
"vary" of it, as its vertices' colour (their mesh's vertex format then
has DIFFUSE): a material drawn by the player's FoliageTint effect takes a
plant's light from it, so one picture stands in many greens. The plants
of one grove square over one material are all tinted or none.
With "ground": {"terrain": name, "at": [x, y], "metres": m} in "tint"
each plant's colour is also darker or brighter as the named terrain's
baked light and paint (its brightness, the mean over squares of "metres")
is round the plant's foot against the same at "at", where the colours
were chosen: an unlit plant's light is its colour, so without it a shrub
stands as bright on dark, lush ground as on the pale meadow it was tuned
on, and glows there. With
"widths": [narrowest, widest] each is drawn that share of its picture's
width, its height kept: the same picture narrower or more spread.
With "across": k the planes that cross a plant's first are no wider
than k times its height: a low, long shrub is as long as its picture
but only so deep across it, so seen from above its cross is a long bar
with a short one over it, not a star of two long bars lying on the
grass, and seen end-on it shows its narrow end.

Stands: with "stands" in "groves", the plants whose foot lies farther
than "beyond" metres from every camera's flight are drawn by fewer, wider
crosses, each a picture of a stand of several trees (a "stand" of
foliage.py): in the rule's order, a far plant at least "spacing" metres
from every stand of its rule kept before becomes a stand (a variant of
the stand's "variants" by "weight", at the plant's scale); the far
plants nearer than that to a stand are drawn by it, not on their own. A
stand's planes stand on the lowest ground under their ends, so that none
hangs over a slope. Every plant still blocks a flight and shades the
ground where it stands. From afar a wood's edge is a few stands wide,
not a row of small separate trees, and it costs fewer triangles.
With "crowd" n, only far plants with at least n of the rule's plants
(themselves counted) within "spacing" metres are drawn by stands; the
others, strays at a wood's thin edge or lone trees, stay plants of their
own: a lone tree is not drawn as a block of several.
A stand's variant may have a "top" as a plant's (a picture of the
stand's crowns seen from above): looked down on, a stand is a clump of
crowns, not a flat cut-out. With the stands' "tops" only stands within
that many metres of a flight have it.

Solids: a grove rule's variant may give "solid": {"geometry": {...},
"vertexFormat": ...} in place of "size" and "uv" (with "height" for the
flights' check): a small solid such as a stone, its geometry standing on
the plant's foot, turned and scaled with it and joined with its grove
square's other solids of the material into one mesh part: boulders strewn
where a low flight looks are one draw, not one each. Such a rule has no
"near" billboards nor "stands"."""

import math

import numpy as np

from . import drape, shapes, terrain
from .colors import parse_color
from .errors import DescriptionError
from .noise import _hash, point_noise

RULE_KEYS = {"comment", "name", "shape", "seed", "areas", "density", "limit", "spacing", "slopeMax", "slopeMin",
             "heightRange", "water", "keepOut", "sink", "seat", "scale", "turn", "variants", "groves", "patches", "hedges",
             "clear", "within", "fringe", "clumps"}
PATCH_KEYS = {"comment", "metres", "cover", "ragged", "seed"}
FRINGE_KEYS = {"comment", "width", "ragged", "strays", "seed", "shrink", "rim"}
CLUMP_KEYS = {"comment", "size", "radius"}
HEDGE_KEYS = {"comment", "metres", "width", "share", "seed"}
VARIANT_KEYS = {"comment", "mesh", "height", "weight", "size", "uv", "top", "solid"}
SOLID_KEYS = {"comment", "geometry", "vertexFormat"}
TOP_KEYS = {"comment", "uv", "at", "width"}
GROVE_KEYS = {"comment", "name", "material", "cell", "planes", "near", "nearMaterial", "stands", "tops", "facing",
              "tint", "widths", "across"}
TINT_KEYS = {"comment", "colors", "vary", "ground"}
GROUND_KEYS = {"comment", "terrain", "at", "metres"}
# What a terrain's baked light keeps when it stands for the ground's tone
# round a plant: the plants' own shade under them (and the Moon's shadows
# of them) is the plant's doing, not the ground's, and the hummocks and
# swards are finer than the tone's texels.
_NOT_THE_GROUNDS_TONE = ("plants", "skyShade", "relief", "swards", "supersample")
STAND_KEYS = {"comment", "beyond", "spacing", "variants", "tops", "crowd"}
# Vertices of one mesh part are numbered with 16-bit indices.
MAX_VERTICES = 65535


def _num(desc, key, where, default=None):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _circles(value, where):
    if not isinstance(value, list):
        raise DescriptionError(where, "lists circles {\"center\": [x, y], \"radius\": m}")
    out = []
    for i, circle in enumerate(value):
        center = circle.get("center") if isinstance(circle, dict) else None
        if not isinstance(center, list) or len(center) != 2:
            raise DescriptionError(f"{where}[{i}]", "a circle needs \"center\": [x, y] and \"radius\"")
        out.append((float(center[0]), float(center[1]), _num(circle, "radius", f"{where}[{i}]")))
    return out


def uniform(seed, stream, count):
    """count numbers in [0, 1) from the seed and a stream number."""
    with np.errstate(over="ignore"):
        index = np.arange(count, dtype=np.int64)
        return _hash(index, np.full(count, stream, dtype=np.int64), int(seed) * 2654435761 + 97)


class Water:
    """The water of one basin of a height field: where it lies and how far a
    point is from its edge."""

    def __init__(self, shape, basin, below, step=20.0):
        cx, cy, radius, rim = shape.basins[basin]
        self.center, self.radius, self.level = (cx, cy), radius, rim - below
        self.shape = shape
        n = int(math.ceil(2 * radius / step)) + 1
        xs = cx + np.linspace(-radius, radius, n)
        ys = cy + np.linspace(-radius, radius, n)
        x, y = np.meshgrid(xs, ys)
        wet = self.wet(x, y)
        p = np.pad(wet, 1, constant_values=False)
        dry_beside = ~p[:-2, 1:-1] | ~p[2:, 1:-1] | ~p[1:-1, :-2] | ~p[1:-1, 2:]
        edge = wet & dry_beside
        self.edge = np.stack([x[edge], y[edge]], axis=-1)

    def wet(self, x, y):
        inside = np.hypot(np.asarray(x) - self.center[0], np.asarray(y) - self.center[1]) < self.radius
        return inside & (self.shape.height(x, y) < self.level)

    def distance(self, x, y):
        """Metres from the water's edge (negative over the water)."""
        x, y = np.atleast_1d(np.asarray(x, dtype=np.float64)), np.atleast_1d(np.asarray(y, dtype=np.float64))
        if not len(self.edge):
            return np.full(x.shape, np.inf)
        out = np.empty(x.shape)
        for start in range(0, len(x), 512):
            dx = x[start:start + 512, None] - self.edge[None, :, 0]
            dy = y[start:start + 512, None] - self.edge[None, :, 1]
            out[start:start + 512] = np.sqrt((dx * dx + dy * dy).min(axis=1))
        return np.where(self.wet(x, y), -out, out)


def field_borders(x, y, metres, width, share, seed):
    """Which points lie within "width" of a kept border between fields:
    each square of "metres" holds one field's seed point at a hashed place
    in it, a point belongs to the field of the nearest seed point, and a
    border between two fields is kept when a hash of the pair falls below
    "share"."""
    x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    if len(x) > 65536:
        return np.concatenate([field_borders(x[i:i + 65536], y[i:i + 65536], metres, width, share, seed)
                               for i in range(0, len(x), 65536)])
    cx, cy = np.floor(x / metres).astype(np.int64), np.floor(y / metres).astype(np.int64)
    # The seed points of the 5 x 5 squares round each point's own, so the
    # two nearest are among them however far the hash moves them.
    nx = cx[:, None] + np.repeat(np.arange(-2, 3), 5)[None, :]
    ny = cy[:, None] + np.tile(np.arange(-2, 3), 5)[None, :]
    with np.errstate(over="ignore"):
        px = (nx + 0.1 + 0.8 * _hash(nx, ny, seed * 31 + 7)) * metres
        py = (ny + 0.1 + 0.8 * _hash(nx, ny, seed * 31 + 11)) * metres
    d = np.hypot(px - x[:, None], py - y[:, None])
    order = np.argsort(d, axis=1)[:, :2]
    rows = np.arange(len(x))
    a, b = order[:, 0], order[:, 1]
    d1, d2 = d[rows, a], d[rows, b]
    apart = np.hypot(px[rows, b] - px[rows, a], py[rows, b] - py[rows, a])
    # Distance to the bisector between the two nearest seed points.
    border = (d2 * d2 - d1 * d1) / np.maximum(2.0 * apart, 1e-9)
    # The pair's hash, the same from either side of the border.
    ka = nx[rows, a] * 65536 + ny[rows, a]
    kb = nx[rows, b] * 65536 + ny[rows, b]
    with np.errstate(over="ignore"):
        picked = _hash(np.minimum(ka, kb), np.maximum(ka, kb), seed * 31 + 13) < share
    return (border <= 0.5 * width) & picked


def _gap(x, y, flight, nearest=False):
    """Each point's distance across the ground from the nearest flight
    point (and with "nearest" that point's index too)."""
    gap = np.full(len(x), np.inf)
    which = np.zeros(len(x), dtype=np.int64)
    for start in range(0, len(flight), 2048):
        part = flight[start:start + 2048]
        for first in range(0, len(x), 8192):
            sl = slice(first, first + 8192)
            d = np.hypot(x[sl, None] - part[None, :, 0], y[sl, None] - part[None, :, 1])
            k = d.argmin(axis=1)
            best = d[np.arange(len(k)), k]
            closer = best < gap[sl]
            gap[sl] = np.where(closer, best, gap[sl])
            which[sl] = np.where(closer, start + k, which[sl])
    return (gap, which) if nearest else gap


class _SpacedPoints:
    """Points kept at least "spacing" apart: a grid of cells "spacing" wide
    finds the neighbours."""

    def __init__(self, spacing):
        self.spacing = spacing
        self.cells = {}

    def take(self, px, py):
        """Keeps (px, py) and says so, unless a kept point lies nearer."""
        cx, cy = int(math.floor(px / self.spacing)), int(math.floor(py / self.spacing))
        if any(math.hypot(qx - px, qy - py) < self.spacing
               for dx in (-1, 0, 1) for dy in (-1, 0, 1) for qx, qy in self.cells.get((cx + dx, cy + dy), ())):
            return False
        self.cells.setdefault((cx, cy), []).append((px, py))
        return True


def _neighbours(x, y, radius):
    """How many of the points (x, y) lie within "radius" of each, itself
    counted."""
    cells = {}
    cx, cy = np.floor(x / radius).astype(np.int64), np.floor(y / radius).astype(np.int64)
    for k in range(len(x)):
        cells.setdefault((int(cx[k]), int(cy[k])), []).append(k)
    count = np.zeros(len(x), dtype=np.int64)
    for (i, j), members in cells.items():
        near = np.array([m for di in (-1, 0, 1) for dj in (-1, 0, 1) for m in cells.get((i + di, j + dj), ())])
        d = np.hypot(x[members][:, None] - x[near][None, :], y[members][:, None] - y[near][None, :])
        count[members] = (d < radius).sum(axis=1)
    return count


def _spaced(x, y, candidates, spacing, limit):
    """The candidates (in order) kept at least "spacing" apart, at most
    "limit" of them."""
    chosen = []
    kept = _SpacedPoints(spacing) if spacing > 0 else None
    for k in candidates:
        if len(chosen) >= limit:
            break
        if kept is None or kept.take(float(x[k]), float(y[k])):
            chosen.append(k)
    return np.array(chosen, dtype=np.int64)


def places(rule, where, flight=None):
    """(x, y, z, variant index, scale, turn in degrees) arrays of the places a
    rule keeps, z on the ground less "sink"; flight: the camera flights'
    points, which "clear" keeps away from."""
    if not isinstance(rule, dict):
        raise DescriptionError(where, "must be an object")
    unknown = set(rule) - RULE_KEYS
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(RULE_KEYS)}")
    shape = shapes.lookup(rule.get("shape"), f"{where}.shape")
    if not isinstance(shape, shapes.HeightField):
        raise DescriptionError(f"{where}.shape", "things are scattered over a height field")
    seed = int(_num(rule, "seed", where, 0))
    density = _num(rule, "density", where)
    fringe = _fringe_settings(rule["fringe"], f"{where}.fringe", seed) if "fringe" in rule else None
    clumps = _clump_settings(rule["clumps"], f"{where}.clumps") if "clumps" in rule else None
    xs, ys, ks, rs = [], [], [], []
    for i, (cx, cy, radius) in enumerate(_circles(rule.get("areas"), f"{where}.areas")):
        # With a fringe the candidates reach past the rim, as far as strays stand.
        reach = radius if fringe is None else radius * (1.0 + 2.0 * fringe[0]) + fringe[1]
        count = int(round(density * math.pi * reach * reach / 10000.0))
        r = reach * np.sqrt(uniform(seed, 2 * i, count))
        a = 2.0 * math.pi * uniform(seed, 2 * i + 1, count)
        px, py = cx + r * np.cos(a), cy + r * np.sin(a)
        if clumps is not None:
            px, py = _clumped(px, py, clumps, seed, i)
        xs.append(px)
        ys.append(py)
        if fringe is not None:
            keeps, rim = _fringe_keeps(fringe, cx, cy, radius, px, py, uniform(seed, 2000 + i, len(px)))
            ks.append(keeps)
            rs.append(rim)
    x = np.concatenate(xs) if xs else np.zeros(0)
    y = np.concatenate(ys) if ys else np.zeros(0)
    keep = np.concatenate(ks) if ks else np.ones(len(x), dtype=bool)
    # How far across a wood's rim each candidate stands (0 inside it, 1 at
    # its outer edge and beyond), for the "shrink" of the trees there.
    rim = np.concatenate(rs) if rs else np.zeros(len(x))
    if fringe is not None:
        x, y, rim, keep = x[keep], y[keep], rim[keep], keep[keep]
    if "hedges" in rule:
        # Tree lines along the borders of fields; first, as it leaves few
        # of the many candidates a narrow line needs.
        hw = f"{where}.hedges"
        hedge = rule["hedges"]
        if not isinstance(hedge, dict) or set(hedge) - HEDGE_KEYS:
            raise DescriptionError(hw, "is {\"metres\", \"width\", \"share\", \"seed\"}")
        metres, width = _num(hedge, "metres", hw), _num(hedge, "width", hw)
        share = _num(hedge, "share", hw, 1.0)
        if metres <= 0 or width <= 0 or not 0 < share <= 1:
            raise DescriptionError(hw, "fields \"metres\" across, borders \"width\" wide, a \"share\" of "
                                       "them above 0 and at most 1")
        if keep.any():
            k = np.flatnonzero(keep)
            keep[k[~field_borders(x[k], y[k], metres, width, share, int(_num(hedge, "seed", hw, seed)))]] = False
        x, y, rim, keep = x[keep], y[keep], rim[keep], keep[keep]

    n = shape.normal(x, y)
    slope = np.hypot(n[:, 0], n[:, 1]) / n[:, 2] if len(x) else np.zeros(0)
    keep &= slope <= _num(rule, "slopeMax", where, 1e9)
    keep &= slope >= _num(rule, "slopeMin", where, 0)
    z = shape.height(x, y)
    if "heightRange" in rule:
        low, high = rule["heightRange"]
        keep &= (z >= low) & (z <= high)
    if "water" in rule:
        water_desc = rule["water"]
        ww = f"{where}.water"
        basin = int(_num(water_desc, "basin", ww, 0))
        if not 0 <= basin < len(shape.basins):
            raise DescriptionError(ww, "\"basin\" must number a basin of the shape")
        water = Water(shape, basin, _num(water_desc, "below", ww, 4.0))
        wade = _num(water_desc, "wade", ww, 0.0)
        if wade < 0:
            raise DescriptionError(ww, "\"wade\" is the metres a plant may stand out in the water, not below 0")
        # Only the candidates still kept: a narrow band along the shore
        # leaves few of the many a dense rule draws.
        k = np.flatnonzero(keep)
        outline = shape.shores[basin] if "wade" in water_desc else None
        if outline is not None:
            # A band of a few metres either side of the edge: measured from
            # the outline the ground's mesh follows, as the 20 m grid of the
            # edge is too coarse for it.
            distance = outline.distance(x[k], y[k])[0]
        else:
            distance = water.distance(x[k], y[k]) if len(k) else np.zeros(0)
        keep[k[(distance < max(-wade, _num(water_desc, "from", ww, -wade)))
               | (distance > _num(water_desc, "to", ww, 1e12))]] = False
        if "lattice" in water_desc or "depth" in water_desc:
            z = _rooted(water_desc, ww, shape, water.level, x, y, z, keep, seed, wade)
    for cx, cy, radius in _circles(rule.get("keepOut", []), f"{where}.keepOut"):
        keep &= np.hypot(x - cx, y - cy) >= radius

    if "patches" in rule:
        # Woods and groups where a noise of the ground runs high, their
        # edges ragged, a few trees strayed out of them.
        pw = f"{where}.patches"
        patch = rule["patches"]
        if not isinstance(patch, dict) or set(patch) - PATCH_KEYS:
            raise DescriptionError(pw, f"is {{\"metres\", \"cover\", \"ragged\", \"seed\"}}")
        cover = _num(patch, "cover", pw)
        if not 0 < cover <= 1:
            raise DescriptionError(pw, "\"cover\" is the share of the ground kept, above 0 and at most 1")
        value = point_noise(x, y, _num(patch, "metres", pw), 3, int(_num(patch, "seed", pw, seed)))
        value = value + _num(patch, "ragged", pw, 0.05) * (uniform(seed, 1005, len(x)) - 0.5)
        if keep.any():
            keep &= value >= np.quantile(value[keep], 1.0 - cover)
    clear = _num(rule, "clear", where, 0)
    within = _num(rule, "within", where, math.inf)
    if within <= clear:
        raise DescriptionError(where, "\"within\" is farther from the flights than \"clear\"")
    if (clear > 0 or math.isfinite(within)) and flight is not None and len(flight) and keep.any():
        # Clear of the camera flights' corridors: nothing to fly through,
        # and no plant near enough to need a billboard of its own; and,
        # for things too small to read from afar, no farther than a
        # flight sees them from (strewn out of sight they only cost).
        k = np.flatnonzero(keep)
        gap = _gap(x[k], y[k], flight)
        keep[k[(gap < clear) | (gap > within)]] = False

    spacing = _num(rule, "spacing", where, 0)
    limit = int(_num(rule, "limit", where, 1e9))
    chosen = _spaced(x, y, np.flatnonzero(keep), spacing, limit)

    variants = rule.get("variants")
    if not isinstance(variants, list) or not variants:
        raise DescriptionError(where, "\"variants\" lists one or more {\"mesh\": [...], \"height\": m}")
    weights = np.array([_num(v, "weight", f"{where}.variants[{i}]", 1) for i, v in enumerate(variants)])
    if (weights < 0).any() or weights.sum() <= 0:
        raise DescriptionError(f"{where}.variants", "weights are positive")
    pick = np.searchsorted(np.cumsum(weights) / weights.sum(), uniform(seed, 1001, len(chosen)), side="right")
    low, high = rule.get("scale", [1.0, 1.0])
    scale = low + (high - low) * uniform(seed, 1002, len(chosen))
    if fringe is not None and fringe[4] > 0:
        scale = scale * (1.0 - fringe[4] * rim[chosen])
    turn = 360.0 * uniform(seed, 1003, len(chosen)) if rule.get("turn", False) else np.zeros(len(chosen))
    sink = _num(rule, "sink", where, 0)
    foot = z[chosen]
    if "seat" in rule:
        foot = _seated(rule["seat"], f"{where}.seat", shape, x[chosen], y[chosen], scale)
    return (x[chosen], y[chosen], foot - sink, np.minimum(pick, len(variants) - 1), scale, turn)


def _seated(seat, where, shape, x, y, scale):
    """The feet of stones bedded in the ground as drawn: the lowest of the
    drawn ground under each one's middle and a ring of "reach" metres
    (scaled with it) round it."""
    if not isinstance(seat, dict) or set(seat) - {"comment", "lattice", "reach"}:
        raise DescriptionError(where, "is {\"lattice\": metres, \"reach\": metres}")
    lattice, reach = _num(seat, "lattice", where), _num(seat, "reach", where)
    if lattice <= 0 or reach < 0:
        raise DescriptionError(where, "\"lattice\" is the drawn ground's spacing (over 0) and \"reach\" "
                                      "the metres round a stone its foot is bedded over (0 or more)")
    turns = np.linspace(0.0, 2.0 * math.pi, 8, endpoint=False)
    r = (reach * np.asarray(scale, dtype=np.float64))[:, None]
    px = np.concatenate([x[:, None], x[:, None] + r * np.cos(turns)[None, :]], axis=1)
    py = np.concatenate([y[:, None], y[:, None] + r * np.sin(turns)[None, :]], axis=1)
    # The smooth field stands over the drawn lattice's chords on a rise and
    # under them in a hollow, by more than a small stone's height: a stone
    # stood on it hung in the air or sank out of sight.
    return drape.drawn_height(shape, px, py, lattice).min(axis=1) if len(x) else np.zeros(0)


def _rooted(desc, where, shape, level, x, y, z, keep, seed, wade):
    """A wading rule's feet on the ground as its tiles draw it ("lattice"
    metres, the drawn ground's spacing), no further out from the drawn
    waterline than "wade" and no deeper than "depth" metres, thinning out
    as they go; keep is narrowed in place, the feet's heights returned."""
    lattice = _num(desc, "lattice", where, 0.0)
    depth = _num(desc, "depth", where, math.inf)
    if ("lattice" in desc and lattice <= 0) or depth <= 0:
        raise DescriptionError(where, "\"lattice\" is the drawn ground's spacing and \"depth\" the deepest "
                                      "water a foot stands in, both in metres above 0")
    k = np.flatnonzero(keep)
    if not len(k):
        return z
    # Thick at the waterline, fewer farther out and deeper, none where
    # only their tips would show or out in open water.
    thin = np.zeros(len(k))
    if lattice > 0:
        # The field's smooth bank is not what is drawn: a cell of the
        # ground's lattice spans the curve of the bank by a chord, under it
        # on a rising bank, so its waterline lies metres inland of the
        # field's. Stood on the field there, a plant's foot hung over the
        # drawn water, and one the outline put a few metres out stood off
        # a shore that had moved away, a clump alone in open water.
        z = z.copy()
        z[k] = drape.drawn_height(shape, x[k], y[k], lattice)
        if wade > 0:
            thin = np.maximum(thin, _drawn_out(shape, x[k], y[k], z[k], level, lattice, wade) / wade)
    if math.isfinite(depth):
        thin = np.maximum(thin, (level - z[k]) / depth)
    keep[k[uniform(seed, 1010, len(x))[k] < thin]] = False
    return z


def _drawn_out(shape, x, y, ground, level, lattice, reach):
    """Metres from each point to the nearest drawn ground over the water
    (0 on it), searched to "reach" (beyond: more than reach)."""
    out = np.where(ground >= level, 0.0, np.inf)
    turns = np.linspace(0.0, 2.0 * math.pi, 24, endpoint=False)
    for r in np.arange(0.5, reach + 0.5, 0.5):
        open_ = np.flatnonzero(np.isinf(out))
        if not len(open_):
            break
        px = x[open_, None] + r * np.cos(turns)[None, :]
        py = y[open_, None] + r * np.sin(turns)[None, :]
        dry = (drape.drawn_height(shape, px, py, lattice) >= level).any(axis=1)
        out[open_[dry]] = r
    return np.where(np.isinf(out), reach * 2.0, out)


def _fringe_settings(desc, where, seed):
    """A rule's "fringe": (width, ragged, strays, seed)."""
    if not isinstance(desc, dict) or set(desc) - FRINGE_KEYS:
        raise DescriptionError(where, "is {\"width\", \"ragged\", \"strays\", \"seed\"}")
    width, ragged = _num(desc, "width", where), _num(desc, "ragged", where, 0.0)
    strays = _num(desc, "strays", where, 0.0)
    shrink, rim = _num(desc, "shrink", where, 0.0), desc.get("rim", False)
    if not 0 < width < 1 or ragged < 0 or not 0 <= strays <= 1 or not 0 <= shrink < 1 or not isinstance(rim, bool):
        raise DescriptionError(where, "\"width\" is a share of the radius above 0 and below 1, \"ragged\" "
                                      "metres at least 0, \"strays\" a share within 0..1, \"shrink\" a share "
                                      "at least 0 and below 1, \"rim\" true or false")
    return width, ragged, strays, int(_num(desc, "seed", where, seed)), shrink, rim


def _clump_settings(desc, where):
    """A rule's "clumps": (size, radius)."""
    if not isinstance(desc, dict) or set(desc) - CLUMP_KEYS:
        raise DescriptionError(where, "is {\"size\", \"radius\"}")
    size, radius = _num(desc, "size", where), _num(desc, "radius", where)
    if size < 1 or size != int(size) or radius <= 0:
        raise DescriptionError(where, "\"size\" is a whole number of plants, at least 1, within a positive "
                                      "\"radius\" of metres")
    return int(size), radius


def _clumped(px, py, clumps, seed, area):
    """The candidates of clumps round the places (px, py): each place's
    clump 1 to "size" of them (a hash picks how many), strewn over a disc
    of "radius", in the places' order."""
    size, radius = clumps
    n = len(px)
    many = 1 + np.minimum(np.floor(size * uniform(seed, 3000 + 4 * area, n)), size - 1).astype(np.int64)
    parent = np.repeat(np.arange(n), many)
    r = radius * np.sqrt(uniform(seed, 3001 + 4 * area, len(parent)))
    a = 2.0 * math.pi * uniform(seed, 3002 + 4 * area, len(parent))
    return px[parent] + r * np.cos(a), py[parent] + r * np.sin(a)


def _fringe_keeps(fringe, cx, cy, radius, x, y, chance):
    """Which candidates of an area's disc a fringe keeps: all well inside
    its rim, fewer and fewer across the rim (pushed in and out by a noise
    of the ground, so no two woods are round alike), a "strays" share out
    to a further width beyond, none past that; and how far across the rim
    each stands (0 inside, 1 at its outer edge and beyond)."""
    width, ragged, strays, seed, _, rim = fringe
    # The noise's contrast raised: most of the rim moves by much of "ragged".
    wobble = ragged * np.clip(4.0 * (point_noise(x, y, max(20.0, 0.4 * radius), 3, seed) - 0.5), -1.0, 1.0)
    r = np.hypot(x - cx, y - cy) + wobble
    inner, outer = radius * (1.0 - width), radius * (1.0 + width)
    t = np.clip((r - inner) / (outer - inner), 0.0, 1.0)
    fade = 1.0 - t * t * (3.0 - 2.0 * t)
    stray = np.where(r < outer + width * radius, strays, 0.0)
    if rim:
        # The band across the rim only: none deep inside, most where the
        # wood thins, the strays out beyond it.
        fade = 4.0 * fade * (1.0 - fade)
        stray = np.where(t > 0.5, stray, 0.0)
    return chance < np.maximum(fade, stray), t


def _grove_settings(desc, where):
    """A rule's "groves": (name, material, cell, planes, near, near
    material, stands, tops, facing, tint, widths, across)."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "must be an object")
    unknown = set(desc) - GROVE_KEYS
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(GROVE_KEYS)}")
    name, material = desc.get("name"), desc.get("material")
    if not isinstance(name, str) or not name or name.startswith("bb"):
        raise DescriptionError(where, "\"name\" names the grove objects (not a billboard's \"bb_\")")
    if not isinstance(material, str) or not material:
        raise DescriptionError(where, "\"material\" names the grove's material")
    cell = _num(desc, "cell", where, 2000)
    planes = int(_num(desc, "planes", where, 3))
    if cell <= 0 or planes not in (2, 3):
        raise DescriptionError(where, "\"cell\" is positive metres and \"planes\" is 2 or 3")
    near = _num(desc, "near", where, 0)
    near_material = desc.get("nearMaterial")
    if near > 0 and (not isinstance(near_material, str) or not near_material):
        raise DescriptionError(where, "plants \"near\" a flight stay billboards with a \"nearMaterial\"")
    stands = _stand_settings(desc.get("stands"), f"{where}.stands")
    if stands and stands[0] < near:
        raise DescriptionError(f"{where}.stands", "stands lie \"beyond\" the plants that stay billboards \"near\" a flight")
    tops, facing = _num(desc, "tops", where, math.inf), _num(desc, "facing", where, math.inf)
    if tops < 0 or facing < near:
        raise DescriptionError(where, "\"tops\" is metres from the flights, and single planes \"facing\" them "
                                      "lie beyond the plants that stay billboards \"near\" one")
    tint = _tint_settings(desc.get("tint"), f"{where}.tint")
    widths = desc.get("widths", [1.0, 1.0])
    if (not isinstance(widths, list) or len(widths) != 2
            or not all(isinstance(v, (int, float)) and not isinstance(v, bool) and v > 0 for v in widths)):
        raise DescriptionError(where, "\"widths\" is [narrowest, widest], shares of a picture's width above 0")
    across = _num(desc, "across", where, math.inf)
    if across <= 0:
        raise DescriptionError(where, "\"across\" is a share of a plant's height above 0")
    return name, material, cell, planes, near, near_material, stands, tops, facing, tint, tuple(widths), across


def _tint_settings(desc, where):
    """A grove's "tint": (colours as an (n, 3) array, vary) or None."""
    if desc is None:
        return None
    colors = desc.get("colors") if isinstance(desc, dict) else None
    if not isinstance(desc, dict) or set(desc) - TINT_KEYS or not isinstance(colors, list) or not colors:
        raise DescriptionError(where, "is {\"colors\": [colour, ...], \"vary\": share}")
    vary = _num(desc, "vary", where, 0.0)
    if not 0 <= vary < 1:
        raise DescriptionError(where, "\"vary\" is a share from 0 to below 1")
    colours = np.array([parse_color(c, f"{where}.colors[{i}]")[:3] for i, c in enumerate(colors)])
    return colours, vary, _ground_settings(desc.get("ground"), f"{where}.ground")


def _ground_settings(desc, where):
    """A tint's "ground": (terrain name, (x, y), metres) or None."""
    if desc is None:
        return None
    at = desc.get("at") if isinstance(desc, dict) else None
    if (not isinstance(desc, dict) or set(desc) - GROUND_KEYS or not isinstance(desc.get("terrain"), str)
            or not isinstance(at, list) or len(at) != 2
            or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in at)):
        raise DescriptionError(where, "is {\"terrain\": name, \"at\": [x, y], \"metres\": m}")
    metres = _num(desc, "metres", where, 20.0)
    if metres <= 0:
        raise DescriptionError(where, "\"metres\" is above 0")
    # The picture is looked up at once, so a wrong name is told here.
    terrain.light_picture(desc["terrain"], f"{where}.terrain")
    return desc["terrain"], (float(at[0]), float(at[1])), metres


# Squares of a terrain's tone baked so far: (terrain, metres, column, row) -> texels.
_tones = {}
# Texels a side of one baked square, and samples a side of one texel.
_TONE_TEXELS, _TONE_SAMPLES = 16, 4


def ground_tone(setting, x, y, where):
    """The brightness (0..1) of a terrain's baked light and paint at the
    points x, y: the mean of its texel of "metres" round each."""
    from .images import make_picture

    name, _, metres = setting
    picture = {k: v for k, v in terrain.light_picture(name, where).items() if k not in _NOT_THE_GROUNDS_TONE}
    side = metres * _TONE_TEXELS
    col = np.floor(np.asarray(x, dtype=np.float64) / metres).astype(np.int64)
    row = np.floor(np.asarray(y, dtype=np.float64) / metres).astype(np.int64)
    out = np.empty(col.shape)
    for square in set(zip((col // _TONE_TEXELS).tolist(), (row // _TONE_TEXELS).tolist())):
        key = (repr(picture), metres) + square
        if key not in _tones:
            n = _TONE_TEXELS * _TONE_SAMPLES
            rgb = make_picture(dict(picture, region=[square[0] * side, square[1] * side, (square[0] + 1) * side,
                                                     (square[1] + 1) * side], size=[n, n]),
                               where, ".", [])[..., :3].astype(np.float64) / 255.0
            rgb = rgb.reshape(_TONE_TEXELS, _TONE_SAMPLES, _TONE_TEXELS, _TONE_SAMPLES, 3).mean(axis=(1, 3))
            # Rows of the picture run from the square's -Y edge.
            _tones[key] = rgb @ np.array([0.3, 0.59, 0.11])
        mine = (col // _TONE_TEXELS == square[0]) & (row // _TONE_TEXELS == square[1])
        out[mine] = _tones[key][row[mine] % _TONE_TEXELS, col[mine] % _TONE_TEXELS]
    return out


def _tints(tint, seed, count):
    """Each of count plants' colour [r, g, b]: a mix of two neighbours of
    the tint's colours, at a place along their list drawn for it, brighter
    or darker by up to "vary" of it; None for an untinted rule."""
    if tint is None:
        return [None] * count
    colors, vary, _ = tint
    at = uniform(seed, 1007, count) * (len(colors) - 1)
    low = np.minimum(at.astype(int), len(colors) - 1)
    high = np.minimum(low + 1, len(colors) - 1)
    mixed = colors[low] + (colors[high] - colors[low]) * (at - low)[:, None]
    mixed = mixed * (1.0 + vary * (2.0 * uniform(seed, 1008, count) - 1.0))[:, None]
    return [tuple(round(float(c), 4) for c in np.clip(m, 0.0, 1.0)) for m in mixed]


def _toned(tints, ground, x, y, where):
    """The plants' colours darker or brighter as the ground's tone round
    each foot is against its tone at the tint's "at"."""
    tone = ground_tone(ground, np.append(x, ground[1][0]), np.append(y, ground[1][1]), where)
    share = np.clip(tone[:-1] / max(float(tone[-1]), 1e-3), 0.2, 2.0)
    return [tuple(round(float(c), 4) for c in np.clip(np.array(t) * k, 0.0, 1.0)) for t, k in zip(tints, share)]


def _stand_settings(desc, where):
    """A grove's "stands": (beyond, spacing, [(width, height, uv, top)],
    cumulative weights, tops) or None."""
    if desc is None:
        return None
    if not isinstance(desc, dict):
        raise DescriptionError(where, "must be an object")
    unknown = set(desc) - STAND_KEYS
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(STAND_KEYS)}")
    beyond, spacing = _num(desc, "beyond", where), _num(desc, "spacing", where)
    tops = _num(desc, "tops", where, math.inf)
    variants = desc.get("variants")
    if beyond < 0 or spacing <= 0 or not isinstance(variants, list) or not variants:
        raise DescriptionError(where, "stands lie \"beyond\" metres from the flights, \"spacing\" apart, "
                                      "in pictures of their \"variants\"")
    pictures, weights = [], []
    for i, variant in enumerate(variants):
        vw = f"{where}.variants[{i}]"
        if not isinstance(variant, dict) or set(variant) - VARIANT_KEYS:
            raise DescriptionError(vw, f"a stand's variant has \"size\" and \"uv\"; allowed: {sorted(VARIANT_KEYS)}")
        pictures.append(_plant_picture(variant, vw) + (_top_picture(variant, vw),))
        weights.append(_num(variant, "weight", vw, 1))
    weights = np.array(weights)
    if (weights < 0).any() or weights.sum() <= 0:
        raise DescriptionError(f"{where}.variants", "weights are positive")
    crowd = _num(desc, "crowd", where, 1)
    if crowd < 1:
        raise DescriptionError(where, "\"crowd\" counts plants: at least 1")
    return beyond, spacing, pictures, np.cumsum(weights) / weights.sum(), tops, crowd


def stand_foot(shape, foot, width, turn, planes):
    """The foot of a stand's crossed planes: at (x, y), as low as the
    lowest ground under the planes' ends (or under the foot itself)."""
    x, y, z = foot
    ground = float(shape.height(x, y))
    ends_x, ends_y = [], []
    for j in range(planes):
        a = math.radians(turn + 180.0 * j / planes)
        dx, dy = 0.5 * width * math.cos(a), 0.5 * width * math.sin(a)
        ends_x += [x - dx, x + dx]
        ends_y += [y - dy, y + dy]
    lowest = float(np.min(shape.height(np.array(ends_x), np.array(ends_y))))
    return x, y, z + min(0.0, lowest - ground)


def _plant_picture(variant, where):
    """A grove variant's (width, height, (u0, v0, u1, v1))."""
    size, uv = variant.get("size"), variant.get("uv")
    if not (isinstance(size, list) and len(size) == 2 and isinstance(uv, list) and len(uv) == 4
            and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in size + uv)):
        raise DescriptionError(where, "a grove's variant has \"size\": [width, height] and \"uv\": [u0, v0, u1, v1]")
    if size[0] <= 0 or size[1] <= 0:
        raise DescriptionError(where, "\"size\" is positive")
    return float(size[0]), float(size[1]), tuple(float(v) for v in uv)


def _painted_plant(material_name, uv, materials):
    """The description of the plant that the "uv" of a grove's variant picks
    in its material's painted trees (None when no painted trees are there)."""
    from .alphacut import described_image
    from .foliage import tree_at

    plant = None
    for material in materials if isinstance(materials, list) else []:
        if isinstance(material, dict) and material.get("name") == material_name:
            for layer in material.get("maps", []):
                for texture in layer.get("textures", []) if isinstance(layer, dict) else []:
                    image = described_image(texture)
                    picture = image.get("picture") if isinstance(image, dict) else None
                    if isinstance(picture, dict) and picture.get("generator") == "trees":
                        plant = plant or tree_at(picture, 0.5 * (uv[0] + uv[2]), 0.5 * (uv[1] + uv[3]))
    return plant


def _crown(variant, grove, kinds, scale, height):
    """(width, pointed) of a plant's crown: a grove's picture as wide as it
    is drawn, pointed when the picture its "uv" picks in its material's
    painted trees is a conifer's other than a flat-topped pine's (in a
    picture of other plants, shrubs or tufts, when it is at most half as
    wide as tall); a solid as wide as it is tall; a mesh half as wide,
    pointed. kinds(material, uv) is the painted plant's description."""
    if grove is None:
        return 0.5 * height, True
    if "solid" in variant:
        return height, False
    width, tall, uv = _plant_picture(variant, "variant")
    plant = kinds(grove[1], uv) or {}
    if plant.get("kind") is None:
        return width * scale, 2.0 * width <= tall
    # A pine's flat top cast as a spire stood in the water as one more spruce.
    return width * scale, plant["kind"] == "conifer" and plant.get("form") != "pine"


def _top_picture(variant, where):
    """A grove variant's crown seen from above: (uv, height share, width
    share) or None."""
    top = variant.get("top")
    if top is None:
        return None
    uv = top.get("uv") if isinstance(top, dict) else None
    if (not isinstance(top, dict) or set(top) - TOP_KEYS or not isinstance(uv, list) or len(uv) != 4
            or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in uv)):
        raise DescriptionError(f"{where}.top", "is {\"uv\": [u0, v0, u1, v1], \"at\": share of the height, "
                                               "\"width\": share of the width}")
    return tuple(float(v) for v in uv), _num(top, "at", f"{where}.top", 0.5), _num(top, "width", f"{where}.top", 0.8)


def top_quad(foot, width, height, top, turn):
    """(positions, uv) of a level quad across a plant's crown, "at" its
    height's share, "width" its width's share across, turned with the
    plant; corners in crossed_quads' order."""
    (u0, v0, u1, v1), at, share = top
    x, y, z = foot
    half = 0.5 * width * share
    a = math.radians(turn + 45.0)
    ax, ay = half * math.cos(a), half * math.sin(a)
    bx, by = -ay, ax
    z = z + at * height
    p = [(x - ax - bx, y - ay - by, z), (x + ax - bx, y + ay - by, z),
         (x - ax + bx, y - ay + by, z), (x + ax + bx, y + ay + by, z)]
    return p, [(u0, v1), (u1, v1), (u0, v0), (u1, v0)]


def crossed_quads(foot, width, height, uv, turn, planes, across=math.inf):
    """(positions, uv) of one plant's crossed quads: "planes" upright quads
    through the vertical axis at foot (x, y, z), the first turned "turn"
    degrees from +X and "width" wide, the others no wider than "across"
    times the height, each four corners (bottom left, bottom right, top
    left, top right); triangles (0, 2, 1) and (1, 2, 3) of each."""
    u0, v0, u1, v1 = uv
    p, t = [], []
    for j in range(planes):
        a = math.radians(turn + 180.0 * j / planes)
        wide = width if j == 0 else min(width, across * height)
        dx, dy = 0.5 * wide * math.cos(a), 0.5 * wide * math.sin(a)
        x, y, z = foot
        p += [(x - dx, y - dy, z), (x + dx, y + dy, z), (x - dx, y - dy, z + height), (x + dx, y + dy, z + height)]
        t += [(u0, v1), (u1, v1), (u0, v0), (u1, v0)]
    return p, t


def _mesh_part(material, plants):
    """One mesh part of a grove: the crossed quads of plants [(foot
    relative to the grove, width, height, uv, turn, top, planes, tint)],
    with their tints as the vertices' colours when they have them."""
    vertices, indices = [], []
    tinted = plants[0][7] is not None
    for foot, width, height, uv, turn, top, planes, tint, across in plants:
        p, t = crossed_quads(foot, width, height, uv, turn, planes, across)
        if top is not None:
            # Seen from above a cross is a few thin lines: a level picture
            # of the crown fills it.
            q, r = top_quad(foot, width, height, top, turn)
            p, t = p + q, t + r
        for j in range(len(p) // 4):
            b = len(vertices) + 4 * j
            indices += [b, b + 2, b + 1, b + 1, b + 2, b + 3]
        vertices += [dict({"p": [round(c, 3) for c in q], "n": [0, 0, 1], "uv": [round(c, 5) for c in w]},
                          **({"diffuse": list(tint) + [1.0]} if tinted else {}))
                     for q, w in zip(p, t)]
    mesh = {"material": material, "geometry": {"vertices": vertices, "indices": indices}}
    if tinted:
        # The material's effect takes the plant's light from its colour.
        mesh["vertexFormat"] = "XYZ|NORMAL|DIFFUSE|TEX1"
    return mesh


def _solid(variant, where):
    """A grove variant's solid: (geometry, vertex format)."""
    solid = variant.get("solid")
    if not isinstance(solid, dict) or set(solid) - SOLID_KEYS or not isinstance(solid.get("geometry"), dict):
        raise DescriptionError(f"{where}.solid", "is {\"geometry\": {...}, \"vertexFormat\": ...}")
    if "height" not in variant:
        raise DescriptionError(where, "a solid's \"height\" is how tall it stands, for the flights' check")
    return solid["geometry"], solid.get("vertexFormat", "XYZ|NORMAL|TEX1")


def _solid_parts(solids, origin):
    """A grove square's solids [(material, foot, (geometry, vertex format),
    scale, turn)]: one joined mesh part per material and vertex format,
    each solid placed relative to the grove's origin."""
    parts = []
    for material, form in sorted({(s[0], str(s[2][1])) for s in solids}):
        mine = [s for s in solids if (s[0], str(s[2][1])) == (material, form)]
        # A stone's shade by the way its faces turn is laid once it is
        # turned, so the side lit from a given quarter is that side of it.
        placed = [dict({"generator": "join", "parts": [{k: v for k, v in geometry.items() if k != "shadeSet"}],
                        "transform": {"position": [round(f - o, 3) for f, o in zip(foot, origin)],
                                      "rotation": [0, 0, round(turn, 1)], "scale": round(scale, 3)}},
                       **({"shadeSet": geometry["shadeSet"]} if "shadeSet" in geometry else {}))
                  for _, foot, (geometry, _), scale, turn in mine]
        parts.append({"material": material, "vertexFormat": mine[0][2][1],
                      "geometry": {"generator": "join", "parts": placed}})
    return parts


def _billboard(material, width, height, uv):
    """The mesh of a plant standing as an upright billboard: a quad across
    local X, facing +Y, its foot at the origin."""
    p, t = crossed_quads((0.0, 0.0, 0.0), width, height, uv, 0.0, 1)
    return [{"material": material,
             "geometry": {"vertices": [{"p": list(q), "n": [0, 1, 0], "uv": list(w)} for q, w in zip(p, t)],
                          "indices": [0, 2, 1, 1, 2, 3]}}]


class Scattered:
    """The objects of all rules of a description and where they stand.
    "objects" (the description's) hold the camera flights that plants of
    groves stand "near"."""

    def __init__(self, rules, where="scatter", objects=None, materials=None):
        if not isinstance(rules, list):
            raise DescriptionError(where, "\"scatter\" lists rules")
        self.nodes = []
        # The ground's tone is baked afresh for each description's terrain.
        _tones.clear()
        stands, drawn, crowns = [], [], []
        groves, solids = {}, {}
        settings = {}
        flight = None
        painted = {}

        def kinds(material, uv):
            # Every plant of a grove looks its picture up: once per picture.
            if (material, uv) not in painted:
                painted[material, uv] = _painted_plant(material, uv, materials)
            return painted[material, uv]

        for i, rule in enumerate(rules):
            rw = f"{where}[{i}]"
            if flight is None and isinstance(rule, dict) and ("clear" in rule or "groves" in rule):
                flight = terrain.flight_points(objects or [], step=10.0)
            x, y, z, pick, scale, turn = places(rule, rw, flight)
            name = rule.get("name")
            if not isinstance(name, str) or not name:
                raise DescriptionError(rw, "a rule needs a \"name\" (the objects' names start with it)")
            grove = _grove_settings(rule["groves"], f"{rw}.groves") if "groves" in rule else None
            if grove is not None:
                seed = int(_num(rule, "seed", rw, 0))
                if settings.setdefault(grove[0], grove[2:4]) != grove[2:4]:
                    raise DescriptionError(f"{rw}.groves", "rules of one grove share its \"cell\" and \"planes\"")
                near = np.zeros(len(x), dtype=bool)
                far = np.zeros(len(x), dtype=bool)
                gap = np.zeros(len(x))
                stand_rule = grove[6]
                facing = np.zeros(len(x), dtype=bool)
                if (grove[4] > 0 or stand_rule or math.isfinite(grove[7]) or math.isfinite(grove[8])) and len(x):
                    if flight is None:
                        flight = terrain.flight_points(objects or [], step=10.0)
                    gap, nearest = _gap(x, y, flight, nearest=True) if len(flight) else (np.full(len(x), np.inf), None)
                    near = gap < grove[4]
                    if nearest is not None and math.isfinite(grove[8]):
                        facing = gap > grove[8]
                        # Turned toward the flights, each a little askew its own way.
                        askew = 30.0 * (uniform(seed, 1006, len(x)) - 0.5)
                        toward = np.degrees(np.arctan2(flight[nearest, 1] - y, flight[nearest, 0] - x))
                    if stand_rule:
                        # Only where the rule's plants crowd together: a
                        # stray at a wood's thin edge stays a tree of its own
                        # rather than standing for a block of several.
                        far = (gap > stand_rule[0]) & (_neighbours(x, y, stand_rule[1]) >= stand_rule[5])
                        shape = shapes.lookup(rule.get("shape"), f"{rw}.shape")
                        stand_pick = np.searchsorted(stand_rule[3], uniform(seed, 1004, len(x)), side="right")
                        stand_feet = _SpacedPoints(stand_rule[1])
                tints = _tints(grove[9], seed, len(x))
                if grove[9] is not None and grove[9][2] is not None and len(x):
                    tints = _toned(tints, grove[9][2], x, y, f"{rw}.groves.tint.ground")
                # Each plant of its own width: one picture stands narrower or
                # more spread, so no two neighbours are the same shape.
                widen = grove[10][0] + (grove[10][1] - grove[10][0]) * uniform(seed, 1009, len(x))
                if "turn" not in rule:
                    # Crosses look alike from no side: each starts at its own angle.
                    turn = 180.0 * uniform(seed, 1003, len(x))
                if facing.any():
                    turn = np.where(facing, toward + 90.0 + askew, turn)
            variants = rule["variants"]
            for v, variant in enumerate(variants):
                vw = f"{rw}.variants[{v}]"
                unknown = set(variant) - VARIANT_KEYS
                if unknown or ("mesh" not in variant and grove is None):
                    raise DescriptionError(vw, f"a variant has \"mesh\" and \"height\"; allowed: {sorted(VARIANT_KEYS)}")
                if grove is not None and "solid" in variant:
                    _solid(variant, vw)
                    if grove[4] > 0 or grove[6]:
                        raise DescriptionError(vw, "a solid is never a billboard \"near\" a flight nor in a stand")
                elif grove is not None:
                    _plant_picture(variant, vw)
                    _top_picture(variant, vw)
            for k in range(len(x)):
                variant = variants[int(pick[k])]
                plant = f"{name}{k + 1:03d}"
                foot = (float(x[k]), float(y[k]), float(z[k]))
                planes = 1 if grove is not None and facing[k] else (grove[3] if grove is not None else 0)
                if grove is not None and far[k]:
                    pictures = grove[6][2]
                    if stand_feet.take(foot[0], foot[1]):
                        width, height, uv, top = pictures[min(int(stand_pick[k]), len(pictures) - 1)]
                        width, height = width * float(scale[k] * widen[k]), height * float(scale[k])
                        top = top if gap[k] <= stand_rule[4] else None
                        base = stand_foot(shape, foot, width, float(turn[k]), planes)
                        drawn.append(base + (height,))
                        cell = grove[2]
                        key = (grove[0], int(math.floor(foot[1] / cell)), int(math.floor(foot[0] / cell)))
                        groves.setdefault(key, []).append((grove[1], base, width, height, uv, float(turn[k]), top,
                                                           planes, tints[k], math.inf))
                elif grove is not None and "solid" in variant:
                    drawn.append(foot + (_num(variant, "height", rw) * float(scale[k]),))
                    key = (grove[0], int(math.floor(foot[1] / grove[2])), int(math.floor(foot[0] / grove[2])))
                    solids.setdefault(key, []).append((grove[1], foot, _solid(variant, rw), float(scale[k]),
                                                       float(turn[k])))
                elif grove is not None and not near[k]:
                    width, height, uv = _plant_picture(variant, rw)
                    drawn.append(foot + (height * float(scale[k]),))
                    cell = grove[2]
                    key = (grove[0], int(math.floor(foot[1] / cell)), int(math.floor(foot[0] / cell)))
                    # Crowns seen from above only where a flight passes near enough to look down on them.
                    top = _top_picture(variant, rw) if gap[k] <= grove[7] else None
                    groves.setdefault(key, []).append((grove[1], foot, width * float(scale[k] * widen[k]),
                                                       height * float(scale[k]), uv, float(turn[k]), top, planes,
                                                       tints[k], grove[11]))
                else:
                    drawn.append(foot + (_num(variant, "height", rw) * float(scale[k]),))
                    if grove is not None:
                        width, height, uv = _plant_picture(variant, rw)
                        mesh, rotation = _billboard(grove[5], width, height, uv), 0.0
                    else:
                        mesh, rotation = variant["mesh"], float(turn[k])
                    self.nodes.append({
                        "name": plant,
                        "transform": {"position": [round(c, 2) for c in foot],
                                      "rotation": [0, 0, round(rotation, 1)], "scale": round(float(scale[k]), 3)},
                        "mesh": mesh})
                height = _num(variant, "height", f"{rw}.variants[{int(pick[k])}]") * float(scale[k])
                stands.append((foot[0], foot[1], foot[2], height, plant))
                crowns.append(_crown(variant, grove, kinds, float(scale[k]) * float(widen[k] if grove else 1.0),
                                     height))
        self.stands = stands
        # Each plant's crown as a lake mirrors it: (width in metres, pointed).
        self.crowns = crowns
        # Where a plant or a stand is drawn, (x, y, z, height): far plants
        # drawn by a stand have no foot of their own on the ground.
        self.drawn = drawn
        self.groves = []
        numbers = {}
        for key in sorted(set(groves) | set(solids)):
            plants = groves.get(key, [])
            numbers[key[0]] = numbers.get(key[0], 0) + 1
            name = f"{key[0]}{numbers[key[0]]:02d}"
            feet = [p[1] for p in plants] + [p[1] for p in solids.get(key, [])]
            origin = tuple(round(float(np.mean([f[c] for f in feet])), 2) for c in range(3))
            parts = _solid_parts(solids.get(key, []), origin)
            for material in sorted({p[0] for p in plants}):
                mine = [((p[1][0] - origin[0], p[1][1] - origin[1], p[1][2] - origin[2]),) + p[2:]
                        for p in plants if p[0] == material]
                if len({p[7] is None for p in mine}) > 1:
                    # One mesh's vertices all carry a colour or none: the
                    # material lit by its vertices' colours would light an
                    # untinted plant as white.
                    raise DescriptionError(where, f"the plants of {name} over \"{material}\" are tinted in some "
                                                  "rules and not in others: give every rule of it a \"tint\"")
                # Parts cut where the next plant's quads would pass the 16-bit indices.
                start, count = 0, 0
                for i, plant in enumerate(mine):
                    quads = plant[6] + (0 if plant[5] is None else 1)
                    if count + 4 * quads > MAX_VERTICES:
                        parts.append(_mesh_part(material, mine[start:i]))
                        start, count = i, 0
                    count += 4 * quads
                parts.append(_mesh_part(material, mine[start:]))
            self.nodes.append({"name": name, "transform": {"position": list(origin)}, "mesh": parts})
            self.groves.append((name, len(feet)))

    def nearest_in_the_way(self, path, margin):
        """The first object whose trunk (a vertical segment from its foot to
        its top) comes within "margin" metres of a point of the path
        (n x 3); (index of the point, object name) or None."""
        if not self.stands or not len(path):
            return None
        s = np.array([[x, y, z, h] for x, y, z, h, _ in self.stands])
        for start in range(0, len(path), 256):
            p = path[start:start + 256]
            horizontal = np.hypot(p[:, None, 0] - s[None, :, 0], p[:, None, 1] - s[None, :, 1])
            below = np.maximum(0.0, s[None, :, 2] - p[:, None, 2])
            above = np.maximum(0.0, p[:, None, 2] - (s[None, :, 2] + s[None, :, 3]))
            near = np.hypot(horizontal, below + above) < margin
            if near.any():
                point, item = np.argwhere(near)[0]
                return start + int(point), self.stands[int(item)][4]
        return None
