"""The wet edge of a lake's shore, painted over a height field's ground.

    {"generator": "shoreBand", "size": [w, h], "shape": name, "region": [x0, y0, x1, y1],
     "cells": [columns, rows], "basin": i, "below": metres, "width": metres, "seed": s,
     "colors": [sheen, wet], "alpha": [at the water, inland]}

For a mesh of the shape cut over "region" in "cells" (the ground's own
triangles: heights are read between its corners as its triangles lie, so
the picture's waterline is the one drawn), a band along the water of the
basin ("below" metres under its rim): darker wet ground some "width"
metres wide, wider and narrower as a noise wanders, fading inland, with a
paler sheen of water over its first metre. Texels under the water and
beyond the band are clear. Read through texture set 1 of the mesh (the
region spanned once), laid over the ground and blended; with "worldTiled":
true laid out for texture set 0 instead (rows from the north, as the mesh's
"uvTile" of the region's width reads it; the region square and its corners
on multiples of its width), for materials whose maps read only that set.
"""

import numpy as np

from .colors import parse_color, to_bytes
from .errors import DescriptionError
from .noise import value_noise
from .shapes import lookup, water_level


def _ground_heights(shape, region, columns, rows, w, h):
    """Heights at the texel centres as the mesh's triangles interpolate them,
    and the length of their slope (rise over run)."""
    u = np.linspace(0.0, 1.0, columns + 1)[None, :].repeat(rows + 1, axis=0)
    v = np.linspace(0.0, 1.0, rows + 1)[:, None].repeat(columns + 1, axis=1)
    corners = shape.surface(u, v, region)[0][..., 2]
    x0, y0, x1, y1 = region
    fx = (np.arange(w) + 0.5) / w * columns
    fy = (np.arange(h) + 0.5) / h * rows
    i = np.minimum(fx.astype(np.int64), columns - 1)[None, :].repeat(h, axis=0)
    j = np.minimum(fy.astype(np.int64), rows - 1)[:, None].repeat(w, axis=1)
    a = fx[None, :] - i
    b = fy[:, None] - j
    h00, h10 = corners[j, i], corners[j, i + 1]
    h01, h11 = corners[j + 1, i], corners[j + 1, i + 1]
    # The lattice's two triangles of a cell: (00, 10, 01) and (10, 11, 01).
    lower = a + b <= 1.0
    height = np.where(lower, h00 + a * (h10 - h00) + b * (h01 - h00),
                      h11 + (1.0 - a) * (h01 - h11) + (1.0 - b) * (h10 - h11))
    cell_w, cell_h = (x1 - x0) / columns, (y1 - y0) / rows
    da = np.where(lower, h10 - h00, h11 - h01) / cell_w
    db = np.where(lower, h01 - h00, h11 - h10) / cell_h
    return height, np.hypot(da, db)


def _shore_band(desc, where):
    size = desc.get("size")
    if not isinstance(size, list) or len(size) != 2 or not all(isinstance(c, int) and 0 < c <= 4096 for c in size):
        raise DescriptionError(where, "\"size\" must be [width, height], whole numbers from 1 to 4096")
    w, h = size
    shape = lookup(desc.get("shape"), f"{where}.shape")
    region = shape.region(desc, where)
    cells = desc.get("cells")
    if not isinstance(cells, list) or len(cells) != 2 or not all(isinstance(c, int) and c >= 1 for c in cells):
        raise DescriptionError(where, "\"cells\" must be [columns, rows] of the ground's mesh")
    level = water_level(desc.get("shape"), int(desc.get("basin", 0)), float(desc.get("below", 0.0)), where)
    width = float(desc.get("width", 8.0))
    colors = desc.get("colors")
    if not isinstance(colors, list) or len(colors) != 2:
        raise DescriptionError(where, "\"colors\" must list 2 colours: the sheen and the wet ground")
    sheen, wet = (np.array(to_bytes(parse_color(c, f"{where}.colors[{k}]")), dtype=np.float64)
                  for k, c in enumerate(colors))
    edge_alpha, inland_alpha = (float(a) for a in desc.get("alpha", [0.8, 0.5]))
    height, slope = _ground_heights(shape, region, cells[0], cells[1], w, h)
    # Metres from the waterline, straight across the slope.
    d = (height - level) / np.maximum(slope, 1e-3)
    seed = int(desc.get("seed", 0))
    wander = value_noise(w, h, max(1, w // 64), 3, seed)
    band = width * (0.6 + 0.8 * wander)
    t = np.clip(d / band, 0.0, 1.0)
    fade = 1.0 - t * t * (3.0 - 2.0 * t)
    mottle = value_noise(w, h, max(1, w // 8), 3, seed + 1)
    alpha = np.where(d > 0.0, (edge_alpha + (inland_alpha - edge_alpha) * t) * fade * (0.8 + 0.4 * mottle), 0.0)
    glint = np.clip(1.0 - d / 1.2, 0.0, 1.0)[..., None]
    rgba = wet[None, None, :] * (1.0 - glint) + sheen[None, None, :] * glint
    rgba[..., :3] *= (0.85 + 0.3 * mottle)[..., None]
    rgba[..., 3] = np.clip(alpha, 0.0, 1.0) * 255.0
    if desc.get("worldTiled", False):
        x0, y0, x1, y1 = region
        side = x1 - x0
        if abs((y1 - y0) - side) > 1e-6 or any(abs(c / side - round(c / side)) > 1e-6 for c in region):
            raise DescriptionError(where, "a \"worldTiled\" band needs a square region on multiples of its width")
        rgba = rgba[::-1]
    return rgba


GENERATORS = {"shoreBand": _shore_band}
