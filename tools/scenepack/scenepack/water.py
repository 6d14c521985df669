"""The lake's own picture, laid over its mirrored sky:

    {"generator": "ripples", "size": [w, h], "seed": s, "cells": [across, along],
     "deep": colour, "crest": colour, "share": 0.8, "glint": 0.3, "calm": 0.4, "slicks": 0.0}

Wind ripples: crests drawn out along the picture's v ("cells" lattice cells
across and along the picture; more across than along gives long crests),
bent by a slow warp and in three octaves, so they read as short streaks.
The colour runs from "deep" in the troughs to "crest" on the crests; the
alpha (the share of the water's own colour, the rest being the mirrored
sky: see the BasicDiffuseEnvironment effect) is "share" on average and
"glint" lower on the crests, whose slopes turn toward the bright sky low
over the far shore: near the sun's path they show as streaks of its glow.
Patches of calmer water, drawn out like the ripples ("calm": how much the
ripples fade there), break the picture's repeat; glassy, they mirror more
("slicks": how much lower the alpha is there), so that the far lake, read
from the small levels where the ripples have averaged out, still shows
lanes of brighter mirror. It tiles."""

import numpy as np

from .paintings import _cells, _color, _noise_at, _num, _size


def _ripples(desc, where):
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    across, along = _cells(desc, "cells", where, [24, 6])
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    x, y = (xx + 0.5) / w, (yy + 0.5) / h
    # A slow warp bends the crests; it moves whole cells, so it tiles.
    x = x + 0.08 * (_noise_at(x, y, [3, 3], 2, seed + 1) - 0.5)
    y = y + 0.08 * (_noise_at(x, y, [3, 3], 2, seed + 2) - 0.5)
    crest = np.zeros((h, w))
    for octave, weight in enumerate((0.55, 0.3, 0.15)):
        field = _noise_at(x, y, [across << octave, along << octave], 2, seed + 10 * octave)
        crest += weight * (1.0 - np.abs(field * 2.0 - 1.0)) ** 2.5
    crest = np.clip((crest - crest.mean()) / max(crest.std() * 2.5, 1e-6) + 0.5, 0.0, 1.0)
    calm = np.clip((_noise_at(x, y, [4, 2], 3, seed + 40) - 0.4) * 3.0, 0.0, 1.0)
    crest = 0.5 + (crest - 0.5) * (1.0 - _num(desc, "calm", where, 0.4) * calm)
    deep = _color(desc.get("deep", "#142438"), f"{where}.deep")[:3]
    light = _color(desc.get("crest", "#2E4A62"), f"{where}.crest")[:3]
    rgb = deep[None, None, :] + (light - deep)[None, None, :] * crest[..., None]
    share = (_num(desc, "share", where, 0.8) - _num(desc, "glint", where, 0.3) * (crest - 0.5) * 2.0
             - _num(desc, "slicks", where, 0.0) * (calm - calm.mean()))
    return np.concatenate([rgb, 255.0 * np.clip(share, 0.0, 1.0)[..., None]], axis=2)


GENERATORS = {"ripples": _ripples}
