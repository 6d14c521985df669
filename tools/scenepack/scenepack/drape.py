"""Meshes laid over the ground where they stand.

    {"generator": "drape", "shape": name, "size": [w, d], "cells": [c, r], "lift": metres,
     "lattice": metres}

a flat grid of c x r cells, w along the object's X and d along its Y
(texture set 0 spans it once, v from its +Y edge), which the builder lays on
the shape's ground after placing the object: every vertex "lift" metres over
the surface the ground's mesh draws (its tiles' lattice there, "lattice"
metres, the height field's own spacing by default, split into triangles as
the tiles are), not over the smooth field between its vertices, which
bulges above or sinks under those flat triangles by a good part of a metre on
a curved slope. A worn patch or a path painted on it then lies on the grass
without sinking into it or hovering over it.
"""

import numpy as np

from .errors import DescriptionError
from . import shapes


def flat_grid(desc, where):
    size = desc.get("size")
    cells = desc.get("cells", [16, 16])
    if not (isinstance(size, list) and len(size) == 2 and all(isinstance(s, (int, float)) and s > 0 for s in size)):
        raise DescriptionError(where, "\"size\" is [width, depth] in metres")
    if not (isinstance(cells, list) and len(cells) == 2 and all(isinstance(c, int) and c >= 1 for c in cells)):
        raise DescriptionError(where, "\"cells\" is [across, along], whole numbers from 1")
    w, d = float(size[0]), float(size[1])
    columns, rows = cells
    if (columns + 1) * (rows + 1) > 65536:
        raise DescriptionError(where, "\"cells\" must give at most 65536 vertices")
    u = np.linspace(0.0, 1.0, columns + 1)[None, :].repeat(rows + 1, axis=0)
    v = np.linspace(0.0, 1.0, rows + 1)[:, None].repeat(columns + 1, axis=1)
    p = np.stack([(u - 0.5) * w, (0.5 - v) * d, np.zeros_like(u)], axis=-1).reshape(-1, 3)
    n = np.tile([0.0, 0.0, 1.0], (len(p), 1))
    uv = np.stack([u, v], axis=-1).reshape(-1, 1, 2)
    return {"p": p, "n": n, "uv": uv}, shapes._lattice(columns, rows)


def drawn_height(shape, x, y, lattice=None):
    """The height of the ground's drawn triangles over (x, y): the ground's
    tiles there are a lattice of "lattice" metres (the field's own spacing by
    default) from the field's corner, every vertex at the shape's height,
    each cell cut along the diagonal from its (+X, -Y) corner to its
    (-X, +Y) corner."""
    w, d = shape.size
    step = float(lattice) if lattice else w / (shape.resolution - 1)
    x0w, y0w = shape.center[0] - w / 2, shape.center[1] - d / 2
    fx = (np.asarray(x, dtype=np.float64) - x0w) / step
    fy = (np.asarray(y, dtype=np.float64) - y0w) / step
    x0, y0 = np.floor(fx), np.floor(fy)
    tx, ty = fx - x0, fy - y0
    cx, cy = x0w + x0 * step, y0w + y0 * step
    h00, h10 = shape.height(cx, cy), shape.height(cx + step, cy)
    h01, h11 = shape.height(cx, cy + step), shape.height(cx + step, cy + step)
    lower = h00 + (h10 - h00) * tx + (h01 - h00) * ty
    upper = h11 + (h01 - h11) * (1.0 - tx) + (h10 - h11) * (1.0 - ty)
    return np.where(tx + ty <= 1.0, lower, upper)


def lay(data, desc, placement, where):
    """Moves a flat grid's vertices onto the ground under the object placed
    by placement (16 values, row vectors)."""
    if not isinstance(desc.get("shape"), str):
        raise DescriptionError(where, "a drape names the \"shape\" it lies on")
    shape = shapes.lookup(desc["shape"], f"{where}.shape")
    if not isinstance(shape, shapes.HeightField):
        raise DescriptionError(where, "a drape lies on a height field")
    lift = float(desc.get("lift", 0.2))
    m = np.array(placement, dtype=np.float64).reshape(4, 4)
    world = np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ m
    world[:, 2] = drawn_height(shape, world[:, 0], world[:, 1], desc.get("lattice")) + lift
    inverse = np.linalg.inv(m)
    data["p"] = (world @ inverse)[:, :3]
    n = shape.normal(world[:, 0], world[:, 1]) @ m[:3, :3].T
    data["n"] = n / np.linalg.norm(n, axis=1, keepdims=True)
