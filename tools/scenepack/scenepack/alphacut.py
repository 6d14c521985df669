"""A quad cut down to where its picture shows: "cutByAlpha" of the quad
generator.

A wide see-through layer (a sheet of cloud over the whole sky) is mostly
clear, yet every fragment of it is shaded and blended. Cut into a grid of
"cells" x "cells", only the cells in which the drawing can read alpha above
zero are kept: with bilinear filtering a point reads the 2 x 2 texels round
it, and a grazing view reads small mip levels whose texels each stand for
2^level x 2^level texels of the picture; "mipLevels" is the smallest level
(0: the picture itself) the margin holds. The kept cells share their
vertices and keep the whole quad's texture coordinates, so what is drawn is
what the whole quad drew.

Which level a point is read from depends on how far and how slantwise the
eye sees it. With "view" the deepest level of each cell is worked out from
the farthest and flattest an eye can see it: the eyes stay within
"eyeRadius" metres of the quad's middle (in its plane) and at least "below"
metres from its plane, looking through windows of at least "rows" pixels
over "fovY" degrees. A cell d metres from an eye (along the plane) is seen
at (d^2 + below^2) / below metres a pixel's angle; over the picture's texel
that gives the level of detail, widened by the square root of 2 that a
renderer's estimate of it may add, and the next level that trilinear
filtering also reads. "mipLevels" stays the cap for every cell.

    "cutByAlpha": {"image": "Clouds01.dds", "cells": 48, "mipLevels": 5,
                   "view": {"eyeRadius": 8000, "below": 3400, "rows": 600, "fovY": 55}}

"image" names an image of the description (its "picture" is what is read);
the quad's "uvScale" stays 1 (the picture spans the quad once)."""

import numpy as np

from .errors import DescriptionError
from .images import make_picture
from .terrain import _whole

KEYS = {"comment", "image", "cells", "mipLevels", "view"}
VIEW_KEYS = {"eyeRadius", "below", "rows", "fovY"}

_images = {}
_alpha = {}


def register_images(images):
    """Replaces the images a cut can name with those of a description."""
    _images.clear()
    _alpha.clear()
    for image in images if isinstance(images, list) else []:
        if isinstance(image, dict) and isinstance(image.get("name"), str):
            _images[image["name"]] = image


def described_image(name):
    """The description of a named image of the description, or None."""
    return _images.get(name)


def _alpha_of(name, where, base_dir, dependencies):
    if name not in _alpha:
        image = _images.get(name)
        if image is None or not isinstance(image.get("picture"), dict):
            raise DescriptionError(where, f"\"image\" must name an image of the description made from a "
                                          f"\"picture\"; no such image {name!r}")
        _alpha[name] = make_picture(image["picture"], f"{where} ({name})", base_dir, dependencies)[:, :, 3]
    return _alpha[name]


def _read_range(edges, size, level):
    """First and last texel of the picture under the texels that bilinear
    filtering of a level reads between each pair of neighbouring edges
    (fractions of the picture, clamped as the clamp address mode does)."""
    n = max(1, size >> level)
    first = np.clip(np.floor(edges[:-1] * n - 0.5).astype(np.int64), 0, n - 1)
    last = np.clip(np.floor(edges[1:] * n - 0.5).astype(np.int64) + 1, 0, n - 1)
    # A texel of a level is the box mean of the picture's texels under it.
    return first * size // n, -(-(last + 1) * size // n) - 1


def _number(desc, key, where, low, high):
    value = desc.get(key)
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not low < value < high:
        raise DescriptionError(where, f"\"{key}\" must be a number above {low} and below {high}")
    return float(value)


def cell_levels(view, cells, size, texels, mip_levels, where):
    """(rows, columns): the deepest mip level an eye of the view reads each
    cell from, capped at mip_levels."""
    if not isinstance(view, dict) or set(view) != VIEW_KEYS:
        raise DescriptionError(where, f"\"view\" has the keys {sorted(VIEW_KEYS)}")
    radius = _number(view, "eyeRadius", where, -1e-9, 1e9)
    below = _number(view, "below", where, 0, 1e9)
    rows = _number(view, "rows", where, 0, 1e6)
    fov = _number(view, "fovY", where, 0, 180)
    pixel = 2.0 * np.tan(np.radians(fov) / 2.0) / rows
    texel = min(size[0] / texels[0], size[1] / texels[1])
    u = np.linspace(-size[0] / 2, size[0] / 2, cells + 1)
    v = np.linspace(-size[1] / 2, size[1] / 2, cells + 1)
    far_u = np.maximum(np.abs(u[:-1]), np.abs(u[1:]))
    far_v = np.maximum(np.abs(v[:-1]), np.abs(v[1:]))
    d = np.hypot(far_u[None, :], far_v[:, None]) + radius
    texels_a_pixel = (d * d + below * below) / below * pixel / texel * np.sqrt(2.0)
    level = np.floor(np.log2(np.maximum(texels_a_pixel, 1e-12))).astype(np.int64) + 1
    return np.clip(level, 0, mip_levels)


def kept_cells(alpha, cells, mip_levels, levels=None):
    """(rows, columns) of booleans: the cells (row 0 at v = 0) in which any
    texel that filtering can read has alpha above zero; levels, if given,
    is each cell's deepest mip level."""
    h, w = alpha.shape
    covered = np.zeros((h + 1, w + 1), dtype=np.int64)
    covered[1:, 1:] = (alpha > 0).cumsum(axis=0).cumsum(axis=1)
    edges = np.linspace(0.0, 1.0, cells + 1)
    keep = np.zeros((cells, cells), dtype=bool)
    for level in range(mip_levels + 1):
        c0, c1 = _read_range(edges, w, level)
        r0, r1 = _read_range(edges, h, level)
        c1, r1 = c1 + 1, r1 + 1
        inside = (covered[r1][:, c1] - covered[r0][:, c1] - covered[r1][:, c0] + covered[r0][:, c0])
        keep |= (inside > 0) if levels is None else (inside > 0) & (levels >= level)
        if (w >> level) <= 1 and (h >> level) <= 1:
            break
    return keep


def cut_quad(desc, where, base_dir, dependencies, size, corner):
    """Vertex data and triangles of the kept cells; corner(fu, fv) gives
    positions, normals and texture coordinates at fractions of the quad of
    size (width along u, height along v) metres."""
    cut = desc["cutByAlpha"]
    where = f"{where}.cutByAlpha"
    if not isinstance(cut, dict):
        raise DescriptionError(where, "\"cutByAlpha\" is {\"image\", \"cells\", \"mipLevels\"}")
    unknown = set(cut) - KEYS
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(KEYS)}")
    if desc.get("uvScale", [1, 1]) not in (1, [1, 1]) or desc.get("uvOffset", [0, 0]) not in (0, [0, 0]):
        raise DescriptionError(where, "needs \"uvScale\" 1 and no \"uvOffset\": the cut reads the picture spread "
                                      "once over the quad")
    # 256 x 256 cells would need 257^2 vertices, more than 16-bit indices reach.
    cells = _whole(cut.get("cells"), where, "cells", 1, 255)
    mip_levels = _whole(cut.get("mipLevels"), where, "mipLevels", 0, 16)
    name = cut.get("image")
    if not isinstance(name, str):
        raise DescriptionError(where, "\"image\" names the image whose alpha is read")
    alpha = _alpha_of(name, where, base_dir, dependencies)
    levels = None
    if "view" in cut:
        levels = cell_levels(cut["view"], cells, size, alpha.shape[::-1], mip_levels, f"{where}.view")
    keep = kept_cells(alpha, cells, mip_levels, levels)
    if not keep.any():
        raise DescriptionError(where, f"the picture of {name!r} is clear everywhere: the layer would draw "
                                      "nothing (leave it out)")
    rows, columns = np.nonzero(keep)
    stride = cells + 1
    a = rows * stride + columns
    # The whole quad's two triangles, cell by cell: (0,0) (1,0) (0,1), (1,0) (1,1) (0,1).
    triangles = np.stack([a, a + 1, a + stride, a + 1, a + stride + 1, a + stride], axis=1).reshape(-1)
    used, triangles = np.unique(triangles, return_inverse=True)
    fu = (used % stride) / cells
    fv = (used // stride) / cells
    data = corner(fu, fv)
    return data, triangles.reshape(-1)
