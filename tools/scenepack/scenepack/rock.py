"""The mountains' rock, a tiling picture for faces mapped along the arc and
down by height (v runs down, so strata lie level):

    {"generator": "rock", "size": [w, h], "seed": s, "stops": [[t, colour], ...],
     "strata": 14, "bend": 0.12, "layers": 1.4, "lines": 0.18, "scale": 16, "contrast": 1.0,
     "gullies": {"spacing", "width", "length", "branches", "wander", "seed"}, "gullyShade": 0.35,
     "streaks": {... the same keys}, "streakLight": 0.12, "scree": 0.1,
     "fold": 0.08, "joints": {"across": 12, "width": 0.08, "shade": 0.2, "blocks": 0.15, "seed": s},
     "buttresses": {"across": 5, "light": 0.2, "seed": s}}

Strata: "strata" bands by height, each of its own tone ("layers" their
contrast), the lines between them ("lines" their darkness) bent by a slow
noise ("bend"); grain of "scale" lattice cells ("contrast"). Worn into
them, laid out as gullies.py tells (spacing and width in picture widths,
wrapping round both ways, so the picture still tiles and repeats with its
size and nowhere sooner): "gullies", darker by "gullyShade" on their floors
with pale scree ("scree") below their ends, and "streaks", long thin
runs of paler weathered rock ("streakLight"). "fold" bends the strata
up and down across the picture by that share of its height (one wave over
its width), so on a face mapped by height they cross the contour lines
rather than run along them. "joints" break each stratum into blocks:
upright cracks about "across" to a picture's width, at places of each
stratum's own, "width" of a block wide and darker by "shade", each block
its own tone ("blocks"): a cliff seen from afar is blocky rock, not an
even grey. "buttresses" lays "across" broad upright ribs of lighter rock
with shaded clefts between ("light" the contrast), wandering a little on
their way down: the light-and-shade of a face that still shows where the
grain has long averaged away. All through the colour ramp "stops"."""

import numpy as np

from . import gullies
from .noise import _hash, value_noise
from .paintings import _num, _ramp, _size


def _worn(desc, key, where, w, h):
    """(depth, fan) of one layout of gullies over the picture."""
    keys = gullies.settings(desc[key], f"{where}.{key}", 1.0)
    x = np.repeat(((np.arange(w) + 0.5) / w)[None, :], h, axis=0)
    y = np.repeat(((np.arange(h) + 0.5) / h)[:, None], w, axis=1)
    layout = gullies.layout(1.0, keys["spacing"], keys["width"], keys["seed"], keys["length"], keys["branches"],
                            period=True)
    return gullies.carve(x, y, layout, keys["wander"], period=1.0)


def _joints(desc, where, u, layer, warp, bands, seed):
    """The change of tone the cracks and blocks of every stratum make."""
    across = max(1, int(_num(desc, "across", where, 12)))
    joint_seed = int(_num(desc, "seed", where, seed + 5))
    stratum = (np.floor(layer / 4.0).astype(np.int64) % bands)
    # Each stratum's cracks shifted by a share of a block of its own (and
    # wobbling with the warp), so no crack runs on through the next layer.
    with np.errstate(over="ignore"):
        shift = _hash(stratum, np.zeros_like(stratum), joint_seed)
    q = u * across + shift + (warp - 0.5) * 0.6
    # Blocks of uneven length: the cracks pushed off their even places by a
    # share of a block of their own, some left out altogether.
    cell = np.floor(q).astype(np.int64) % across
    with np.errstate(over="ignore"):
        place = 0.2 + 0.6 * _hash(cell, stratum, joint_seed + 2)
        kept = _hash(cell, stratum, joint_seed + 3) < 0.7
        depth = 0.5 + 0.5 * _hash(cell, stratum, joint_seed + 4)
    f = q - np.floor(q)
    block = np.where(f < place, cell, (cell + 1) % across)
    gap = np.abs(f - place)
    crack = np.clip(1.0 - gap / max(_num(desc, "width", where, 0.08) * 0.5, 1e-6), 0.0, 1.0) * kept * depth
    with np.errstate(over="ignore"):
        tone = _hash(block, stratum, joint_seed + 1) - 0.5
    return tone * 2.0 * _num(desc, "blocks", where, 0.15) - crack * _num(desc, "shade", where, 0.2)


def _buttresses(desc, where, w, h, warp, seed):
    """Broad upright ribs of lighter rock and shaded clefts between."""
    across = max(1, int(_num(desc, "across", where, 5)))
    ribs = value_noise(w, 1, across, 2, int(_num(desc, "seed", where, seed + 7)))[0]
    # Sharper backs than the noise's own rounded swell.
    ribs = np.clip((ribs - 0.5) * 2.0, -1.0, 1.0)
    ribs = np.sign(ribs) * np.abs(ribs) ** 0.6
    at = ((np.arange(w)[None, :] + 0.5 + (warp - 0.5) * 0.08 * w) % w).astype(np.int64)
    return ribs[at] * _num(desc, "light", where, 0.2)


def _rock(desc, where):
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    warp = value_noise(w, h, 3, 4, seed)
    bands = int(_num(desc, "strata", where, 14))
    tones = value_noise(bands * 4, 1, bands, 2, seed + 1)[0]
    u = (np.arange(w)[None, :] + 0.5) / w
    fold = _num(desc, "fold", where, 0.0) * np.sin(2.0 * np.pi * u + seed)
    y = ((np.arange(h)[:, None] + 0.5) / h + (warp - 0.5) * _num(desc, "bend", where, 0.12) + fold) % 1.0
    if "uneven" in desc:
        # Beds of uneven thickness: the height mapped through a rising
        # curve of random steps, 0 and 1 kept, so the picture still tiles.
        steps = 0.25 + value_noise(bands * 4, 1, bands * 2, 2, seed + 9)[0] * _num(desc, "uneven", where, 1.0) * 3.0
        knots = np.concatenate([[0.0], np.cumsum(steps) / steps.sum()])
        y = np.interp(y, knots, np.linspace(0.0, 1.0, bands * 4 + 1))
    layer = y * bands * 4
    band = np.interp(layer % (bands * 4), np.arange(bands * 4 + 1), np.append(tones, tones[0]))
    line = np.exp(-((layer % 4.0) - 0.2) ** 2 / 0.02) * (0.4 + 0.6 * warp)
    grain = value_noise(w, h, int(_num(desc, "scale", where, 16)), 5, seed + 3)
    t = (0.5 + (band - 0.5) * _num(desc, "layers", where, 1.4) + (grain - 0.5) * _num(desc, "contrast", where, 1.0)
         - _num(desc, "lines", where, 0.18) * line)
    if "joints" in desc:
        t = t + _joints(desc["joints"], f"{where}.joints", u, layer, warp, bands, seed)
    if "buttresses" in desc:
        t = t + _buttresses(desc["buttresses"], f"{where}.buttresses", w, h, warp, seed)
    if "gullies" in desc:
        depth, fan = _worn(desc, "gullies", where, w, h)
        t = t - _num(desc, "gullyShade", where, 0.35) * depth + _num(desc, "scree", where, 0.1) * fan
    if "streaks" in desc:
        light, _ = _worn(desc, "streaks", where, w, h)
        t = t + _num(desc, "streakLight", where, 0.12) * light
    return _ramp(np.clip(t, 0.0, 1.0), desc.get("stops"), where)


GENERATORS = {"rock": _rock}
