"""The mountains' rock, a tiling picture for faces mapped along the arc and
down by height (v runs down, so strata lie level):

    {"generator": "rock", "size": [w, h], "seed": s, "stops": [[t, colour], ...],
     "strata": 14, "bend": 0.12, "layers": 1.4, "lines": 0.18, "scale": 16, "contrast": 1.0,
     "gullies": {"spacing", "width", "length", "branches", "wander", "seed"}, "gullyShade": 0.35,
     "streaks": {... the same keys}, "streakLight": 0.12, "scree": 0.1}

Strata: "strata" bands by height, each of its own tone ("layers" their
contrast), the lines between them ("lines" their darkness) bent by a slow
noise ("bend"); grain of "scale" lattice cells ("contrast"). Worn into
them, laid out as gullies.py tells (spacing and width in picture widths,
wrapping round both ways, so the picture still tiles and repeats with its
size and nowhere sooner): "gullies", darker by "gullyShade" on their floors
with pale scree ("scree") below their ends, and "streaks", long thin
runs of paler weathered rock ("streakLight"). All through the colour ramp
"stops"."""

import numpy as np

from . import gullies
from .noise import value_noise
from .paintings import _num, _ramp, _size


def _worn(desc, key, where, w, h):
    """(depth, fan) of one layout of gullies over the picture."""
    keys = gullies.settings(desc[key], f"{where}.{key}", 1.0)
    x = np.repeat(((np.arange(w) + 0.5) / w)[None, :], h, axis=0)
    y = np.repeat(((np.arange(h) + 0.5) / h)[:, None], w, axis=1)
    layout = gullies.layout(1.0, keys["spacing"], keys["width"], keys["seed"], keys["length"], keys["branches"],
                            period=True)
    return gullies.carve(x, y, layout, keys["wander"], period=1.0)


def _rock(desc, where):
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    warp = value_noise(w, h, 3, 4, seed)
    bands = int(_num(desc, "strata", where, 14))
    tones = value_noise(bands * 4, 1, bands, 2, seed + 1)[0]
    y = ((np.arange(h)[:, None] + 0.5) / h + (warp - 0.5) * _num(desc, "bend", where, 0.12)) % 1.0
    layer = y * bands * 4
    band = np.interp(layer % (bands * 4), np.arange(bands * 4 + 1), np.append(tones, tones[0]))
    line = np.exp(-((layer % 4.0) - 0.2) ** 2 / 0.02) * (0.4 + 0.6 * warp)
    grain = value_noise(w, h, int(_num(desc, "scale", where, 16)), 5, seed + 3)
    t = (0.5 + (band - 0.5) * _num(desc, "layers", where, 1.4) + (grain - 0.5) * _num(desc, "contrast", where, 1.0)
         - _num(desc, "lines", where, 0.18) * line)
    if "gullies" in desc:
        depth, fan = _worn(desc, "gullies", where, w, h)
        t = t - _num(desc, "gullyShade", where, 0.35) * depth + _num(desc, "scree", where, 0.1) * fan
    if "streaks" in desc:
        light, _ = _worn(desc, "streaks", where, w, h)
        t = t + _num(desc, "streakLight", where, 0.12) * light
    return _ramp(np.clip(t, 0.0, 1.0), desc.get("stops"), where)


GENERATORS = {"rock": _rock}
