"""Gullies worn into rock faces, as nature leaves them: no two alike and no
beat between them. Gaps between neighbours are drawn like the gaps of
chance events (many close, a few wide), each gully has its own width,
depth, start below the top and length, wanders on its way down, some are
joined by a branch from higher up, and each ends in a pale fan of scree.

A layout is made once along a line ("across": metres along a ridge, or
picture widths) and carved into places (across, fall), where fall runs
from 0 at the top of a face to 1 at its foot. With a period the layout
fills it exactly and wraps round, in both ways (a tiling picture); it
repeats with the period and nowhere sooner. Sizes come from an integer
hash of the seed: no random state, the same description the same rock."""

import collections
import math

import numpy as np

from .errors import DescriptionError
from .noise import _hash

Gully = collections.namedtuple("Gully", "across top length width depth seed branch")
Branch = collections.namedtuple("Branch", "offset top join")

# How far (in its widths) the pale fan under a gully spreads, and how long
# (a share of the gully's length) it runs on below its end.
FAN_SPREAD = 3.0
FAN_LENGTH = 0.25


def _draws(seed, index, count):
    """count numbers in [0, 1) belonging to gully number index."""
    with np.errstate(over="ignore"):
        return _hash(np.full(count, index, dtype=np.int64), np.arange(count, dtype=np.int64), seed)


def _smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def _wander(fall, seed):
    """A gully's sideways drift along its fall, -1 .. 1: two octaves of
    value noise over about three bends a face."""
    total = np.zeros_like(fall)
    with np.errstate(over="ignore"):
        for octave, (cells, weight) in enumerate(((3.0, 0.7), (9.0, 0.3))):
            q = fall * cells
            i = np.floor(q).astype(np.int64)
            t = q - i
            t = t * t * (3.0 - 2.0 * t)
            a = _hash(i, np.full_like(i, octave), seed)
            b = _hash(i + 1, np.full_like(i, octave), seed)
            total += weight * (a + (b - a) * t)
    return total * 2.0 - 1.0


def layout(extent, spacing, width, seed, length=(0.4, 0.95), branches=0.3, period=False):
    """The gullies along [0, extent): gaps of 0.3 spacing plus a share drawn
    as the gaps between chance events (mean "spacing" in all), widths 0.5
    to 1.5 times "width", depths (shares of the deepest) 0.35 to 1, starts
    down to a third of the face, lengths within "length" (shares of the
    face), a branch for about "branches" of them. With period the gaps are
    scaled to fill the extent exactly, so the layout wraps round."""
    if spacing <= 0 or width <= 0 or extent <= 0:
        raise ValueError("extent, spacing and width must be positive")
    gaps, total, k = [], 0.0, 0
    while total < extent:
        r = _draws(seed, k, 1)[0]
        gap = spacing * (0.3 - 0.7 * math.log(1.0 - r))
        gaps.append(gap)
        total += gap
        k += 1
    if period:
        if total - gaps[-1] / 2.0 > extent and len(gaps) > 2:
            total -= gaps.pop()
        gaps = [g * extent / total for g in gaps]
    place = np.cumsum([0.0] + gaps[:-1]) + gaps[0] * 0.5
    gullies = []
    for k, across in enumerate(place):
        r = _draws(seed + 1, k, 9)
        low, high = length
        top = r[0] if period else 0.33 * r[0]
        run = low + (high - low) * r[1]
        if not period:
            run = min(run, 1.0 - top)
        branch = None
        if r[2] < branches:
            side = 1.0 if r[3] < 0.5 else -1.0
            branch_top = top + run * (0.05 + 0.15 * r[4])
            join = branch_top + run * (0.3 + 0.3 * r[5])
            branch = Branch(side * width * (1.2 + 1.3 * r[6]), branch_top, join)
        gullies.append(Gully(float(across), float(top), float(run), width * (0.5 + r[7]), 0.35 + 0.65 * r[8],
                             seed * 7919 + k * 104729 + 11, branch))
    return gullies


def carve(across, fall, gullies, wander, period=None):
    """(depth, fan) at the places (arrays of one shape): depth the share of
    the deepest gully's depth cut there (0 .. 1; V-shaped across a gully,
    narrow where it starts, fading out toward its end), fan the share of
    pale scree spread below gully ends. "wander" is how far a gully drifts
    sideways (in across units); with period (the layout's extent) both
    across and fall wrap round."""
    depth = np.zeros(np.shape(across))
    fan = np.zeros(np.shape(across))

    def offset(centre):
        d = across - centre
        return (d + period / 2.0) % period - period / 2.0 if period else d

    def down(top):
        return (fall - top) % 1.0 if period else fall - top

    for g in gullies:
        rel = down(g.top)
        t = rel / g.length
        inside = (t >= 0.0) & (t <= 1.0 + FAN_LENGTH)
        if not inside.any():
            continue
        centre = g.across + wander * _wander(fall, g.seed)
        d = offset(centre)
        w = g.width * (0.3 + 0.7 * _smoothstep(0.0, 0.6, t))
        strength = g.depth * _smoothstep(0.0, 0.12, t) * (1.0 - _smoothstep(0.75, 1.0, t))
        cut = np.clip(1.0 - (d / w) ** 2, 0.0, 1.0) ** 2 * strength
        depth = np.maximum(depth, np.where(inside, cut, 0.0))
        q = np.clip((t - 0.9) / (FAN_LENGTH + 0.1), 0.0, 1.0)
        spread = g.width * (1.0 + FAN_SPREAD * q)
        scree = np.clip(1.0 - (d / spread) ** 2, 0.0, 1.0) * (1.0 - q) * g.depth * (t > 0.9)
        fan = np.maximum(fan, np.where(inside, scree, 0.0))
        if g.branch is not None:
            b = g.branch
            bt = (fall - b.top) % 1.0 if period else fall - b.top
            span = b.join - b.top
            s = bt / span
            on = (s >= 0.0) & (s <= 1.0)
            bd = offset(centre + b.offset * (1.0 - _smoothstep(0.0, 1.0, s)))
            bw = g.width * 0.6 * (0.4 + 0.6 * _smoothstep(0.0, 0.5, s))
            bcut = np.clip(1.0 - (bd / bw) ** 2, 0.0, 1.0) ** 2 * g.depth * 0.7 * _smoothstep(0.0, 0.2, s)
            depth = np.maximum(depth, np.where(on, bcut, 0.0))
    return depth, fan


def _num(desc, key, where, default):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def settings(desc, where, scale):
    """The keys of a "gullies" entry: "spacing" and "width" (in the caller's
    across units times scale), "length": [min, max] shares of the face,
    "branches" (share), "wander" (share of the spacing), "seed"."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "\"gullies\" is {\"spacing\", \"width\", \"length\", \"branches\", \"seed\"}")
    length = desc.get("length", [0.4, 0.95])
    if (not isinstance(length, list) or len(length) != 2
            or not all(isinstance(x, (int, float)) for x in length) or not 0 < length[0] <= length[1] <= 1):
        raise DescriptionError(where, "\"length\" is [shortest, longest], shares of the face from 0 to 1")
    spacing = _num(desc, "spacing", where, 0.1) * scale
    width = _num(desc, "width", where, 0.02) * scale
    if spacing <= 0 or width <= 0:
        raise DescriptionError(where, "\"spacing\" and \"width\" must be positive")
    return {"spacing": spacing, "width": width, "length": (float(length[0]), float(length[1])),
            "branches": _num(desc, "branches", where, 0.3), "wander": _num(desc, "wander", where, 0.12) * spacing,
            "seed": int(_num(desc, "seed", where, 0))}


def ridge_faces(desc, where, shape, p, region):
    """(depth in metres, fan share) of gullies worn into both faces of a
    ridge, at the texels (places p, rows across the band, columns along
    the arc) of a light map over "region" of it: each face, from the crest
    down to its foot, has a layout of its own; "spacing" and "width" are
    metres, "depth" the deepest gully's metres. A list of such entries
    lays one over another (a few great couloirs among many runnels)."""
    layers = desc if isinstance(desc, list) else [desc]
    u0, _, u1, _ = region
    h, w = p.shape[:2]
    arc = abs(shape.angles[1] - shape.angles[0]) * 0.5 * (shape.radii[0] + shape.radii[1])
    along = (u0 + (u1 - u0) * (np.arange(w) + 0.5) / w) * arc
    across = np.repeat(along[None, :], h, axis=0)
    z = p[..., 2]
    crest = np.argmax(z, axis=0)
    top = z[crest, np.arange(w)][None, :]
    inner = np.arange(h)[:, None] <= crest[None, :]
    foot = np.where(inner, z[0][None, :], z[-1][None, :])
    fall = np.clip((top - z) / np.maximum(top - foot, 1.0), 0.0, 1.0)
    depth, fan = np.zeros((h, w)), np.zeros((h, w))
    for i, layer in enumerate(layers):
        lw = f"{where}[{i}]" if isinstance(desc, list) else where
        keys = settings(layer, lw, 1.0)
        metres = _num(layer, "depth", lw, 50.0)
        for face, mask in enumerate((inner, ~inner)):
            gullies = layout(arc, keys["spacing"], keys["width"], keys["seed"] + 17 * face, keys["length"],
                             keys["branches"])
            d, f = carve(across, fall, gullies, keys["wander"])
            depth += np.where(mask, d * metres, 0.0)
            fan = np.maximum(fan, np.where(mask, f, 0.0))
    return depth, fan
