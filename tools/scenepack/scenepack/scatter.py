"""Scattering: trees, bushes and stones strewn over a height field by rules,
each one an object of its own (a billboard when its name starts with
"bb_"), and the places they take, so that camera flights can keep clear of
them.

A rule (one entry of "scatter" at the top of a description):

    {"name": "bb_Pine", "shape": "Valley", "seed": 1,
     "areas": [{"center": [x, y], "radius": m}],
     "density": 4,                  candidates a hectare (10,000 m^2) of each area
     "limit": 120,                  at most this many are kept (the first ones)
     "spacing": 15,                 no two kept within this many metres
     "slopeMax": 0.3, "slopeMin": 0, ground slope (rise over run) allowed
     "heightRange": [lo, hi],       ground heights allowed (metres)
     "water": {"basin": 0, "below": 4, "from": 20, "to": 900},
                                    never in a lake; distance from its edge
     "keepOut": [{"center": [x, y], "radius": m}],
     "sink": 0.5,                   metres below the ground (a trunk's foot)
     "scale": [0.8, 1.25],          random size factor
     "turn": true,                  random turn about Z (not for billboards)
     "variants": [{"mesh": [part], "height": m, "weight": 1}]}

Candidates are drawn evenly over each area's disc from an integer hash of
the seed (no random generator state: the same rule always gives the same
places), in a fixed order; the rules drop those on ground that is too steep,
too high or too low, in or too near the water, or too far from it, inside a
keep-out circle or nearer than "spacing" to one kept before. Each kept place
becomes an object named "name" + a three-digit number from 001, standing on
the ground, with a variant picked by "weight". "height" (metres before
scaling) is how tall the variant stands, for the camera paths' check."""

import math

import numpy as np

from . import shapes
from .errors import DescriptionError
from .noise import _hash

RULE_KEYS = {"comment", "name", "shape", "seed", "areas", "density", "limit", "spacing", "slopeMax", "slopeMin",
             "heightRange", "water", "keepOut", "sink", "scale", "turn", "variants"}
VARIANT_KEYS = {"comment", "mesh", "height", "weight"}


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


def places(rule, where):
    """(x, y, z, variant index, scale, turn in degrees) arrays of the places a
    rule keeps, z on the ground less "sink"."""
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
    xs, ys = [], []
    for i, (cx, cy, radius) in enumerate(_circles(rule.get("areas"), f"{where}.areas")):
        count = int(round(density * math.pi * radius * radius / 10000.0))
        r = radius * np.sqrt(uniform(seed, 2 * i, count))
        a = 2.0 * math.pi * uniform(seed, 2 * i + 1, count)
        xs.append(cx + r * np.cos(a))
        ys.append(cy + r * np.sin(a))
    x = np.concatenate(xs) if xs else np.zeros(0)
    y = np.concatenate(ys) if ys else np.zeros(0)
    keep = np.ones(len(x), dtype=bool)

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
        distance = water.distance(x, y)
        keep &= distance >= max(0.0, _num(water_desc, "from", ww, 0.0))
        keep &= distance <= _num(water_desc, "to", ww, 1e12)
    for cx, cy, radius in _circles(rule.get("keepOut", []), f"{where}.keepOut"):
        keep &= np.hypot(x - cx, y - cy) >= radius

    spacing = _num(rule, "spacing", where, 0)
    limit = int(_num(rule, "limit", where, 1e9))
    chosen = []
    for k in np.flatnonzero(keep):
        if len(chosen) >= limit:
            break
        if spacing > 0 and chosen:
            c = np.array(chosen)
            if (np.hypot(x[c] - x[k], y[c] - y[k]) < spacing).any():
                continue
        chosen.append(k)
    chosen = np.array(chosen, dtype=np.int64)

    variants = rule.get("variants")
    if not isinstance(variants, list) or not variants:
        raise DescriptionError(where, "\"variants\" lists one or more {\"mesh\": [...], \"height\": m}")
    weights = np.array([_num(v, "weight", f"{where}.variants[{i}]", 1) for i, v in enumerate(variants)])
    if (weights < 0).any() or weights.sum() <= 0:
        raise DescriptionError(f"{where}.variants", "weights are positive")
    pick = np.searchsorted(np.cumsum(weights) / weights.sum(), uniform(seed, 1001, len(chosen)), side="right")
    low, high = rule.get("scale", [1.0, 1.0])
    scale = low + (high - low) * uniform(seed, 1002, len(chosen))
    turn = 360.0 * uniform(seed, 1003, len(chosen)) if rule.get("turn", False) else np.zeros(len(chosen))
    sink = _num(rule, "sink", where, 0)
    return (x[chosen], y[chosen], z[chosen] - sink, np.minimum(pick, len(variants) - 1), scale, turn)


class Scattered:
    """The objects of all rules of a description and where they stand."""

    def __init__(self, rules, where="scatter"):
        if not isinstance(rules, list):
            raise DescriptionError(where, "\"scatter\" lists rules")
        self.nodes = []
        stands = []
        for i, rule in enumerate(rules):
            rw = f"{where}[{i}]"
            x, y, z, pick, scale, turn = places(rule, rw)
            name = rule.get("name")
            if not isinstance(name, str) or not name:
                raise DescriptionError(rw, "a rule needs a \"name\" (the objects' names start with it)")
            variants = rule["variants"]
            for v, variant in enumerate(variants):
                unknown = set(variant) - VARIANT_KEYS
                if unknown or "mesh" not in variant:
                    raise DescriptionError(f"{rw}.variants[{v}]",
                                           f"a variant has \"mesh\" and \"height\"; allowed: {sorted(VARIANT_KEYS)}")
            for k in range(len(x)):
                variant = variants[int(pick[k])]
                self.nodes.append({
                    "name": f"{name}{k + 1:03d}",
                    "transform": {"position": [round(float(x[k]), 2), round(float(y[k]), 2), round(float(z[k]), 2)],
                                  "rotation": [0, 0, round(float(turn[k]), 1)], "scale": round(float(scale[k]), 3)},
                    "mesh": variant["mesh"]})
                height = _num(variant, "height", f"{rw}.variants[{int(pick[k])}]") * float(scale[k])
                stands.append((float(x[k]), float(y[k]), float(z[k]), height, f"{name}{k + 1:03d}"))
        self.stands = stands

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
