"""Pictures for embedded textures: made by a generator or read from a file of
the project. A picture is a height x width x 4 array of RGBA bytes."""

import os

import numpy as np
from PIL import Image

from .colors import color_list, parse_color, to_bytes
from .errors import DescriptionError
from .noise import value_noise
from .paintings import _size
from .buildings import GENERATORS as BUILDINGS
from .foliage import GENERATORS as FOLIAGE
from .paintings import GENERATORS as PAINTINGS
from .rock import GENERATORS as ROCK
from .water import GENERATORS as WATER


def _blend(a, b, t):
    """Per-pixel mix of two RGBA colours by a height x width field t in [0, 1]."""
    return a[None, None, :] + (b - a)[None, None, :] * t[:, :, None]


def _solid(desc, where):
    w, h = _size(desc, where)
    color = np.array(to_bytes(parse_color(desc.get("color"), f"{where}.color")), dtype=np.float64)
    return np.broadcast_to(color, (h, w, 4)).copy()


def _checker(desc, where):
    w, h = _size(desc, where)
    a, b = color_list(desc, where, 2)
    cells = int(desc.get("cells", 8))
    cx = (np.arange(w) * cells // w)[None, :]
    cy = (np.arange(h) * cells // h)[:, None]
    return _blend(a, b, ((cx + cy) % 2).astype(np.float64))


def _gradient(desc, where):
    w, h = _size(desc, where)
    a, b = color_list(desc, where, 2)
    direction = desc.get("direction", "vertical")
    if direction == "vertical":
        t = np.repeat((np.arange(h, dtype=np.float64) / max(1, h - 1))[:, None], w, axis=1)
    elif direction == "horizontal":
        t = np.repeat((np.arange(w, dtype=np.float64) / max(1, w - 1))[None, :], h, axis=0)
    else:
        raise DescriptionError(where, "\"direction\" is \"vertical\" or \"horizontal\"")
    return _blend(a, b, t)


def _radial(desc, where):
    """From the centre colour to the edge colour along the distance from the
    middle raised to "falloff"; "below" (default 1) counts the rows under
    the middle that many times farther, for a glow over a horizon that
    fades faster into the land than up into the sky."""
    w, h = _size(desc, where)
    center, edge = color_list(desc, where, 2)
    falloff = float(desc.get("falloff", 1.0))
    below = float(desc.get("below", 1.0))
    if below <= 0:
        raise DescriptionError(where, "\"below\" must be above 0")
    x = (np.arange(w, dtype=np.float64) + 0.5) / w * 2.0 - 1.0
    y = (np.arange(h, dtype=np.float64) + 0.5) / h * 2.0 - 1.0
    y = np.where(y > 0, y * below, y)
    r = np.clip(np.sqrt(x[None, :] ** 2 + y[:, None] ** 2), 0.0, 1.0)
    return _blend(center, edge, r ** falloff)


def _noise(desc, where):
    w, h = _size(desc, where)
    low, high = color_list(desc, where, 2)
    field = value_noise(w, h, int(desc.get("scale", 8)), int(desc.get("octaves", 4)), int(desc.get("seed", 0)))
    return _blend(low, high, field)


GENERATORS = {
    "solid": _solid,
    "checker": _checker,
    "gradient": _gradient,
    "radial": _radial,
    "noise": _noise,
}
GENERATORS.update(PAINTINGS)
GENERATORS.update(FOLIAGE)
GENERATORS.update(ROCK)
GENERATORS.update(WATER)
GENERATORS.update(BUILDINGS)


def make_picture(desc, where, base_dir, dependencies):
    """RGBA bytes for a picture description: {"generator": name, ...} or {"file": path}."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "a picture is an object with \"generator\" or \"file\"")
    if "file" in desc:
        path = os.path.join(base_dir, desc["file"])
        dependencies.append(path)
        try:
            with Image.open(path) as picture:
                return np.asarray(picture.convert("RGBA"), dtype=np.uint8).copy()
        except OSError as error:
            raise DescriptionError(where, f"cannot read picture {desc['file']!r}: {error}") from None
    generator = GENERATORS.get(desc.get("generator"))
    if generator is None:
        raise DescriptionError(where, f"\"generator\" must be one of {sorted(GENERATORS)}")
    return np.clip(np.rint(generator(desc, where)), 0, 255).astype(np.uint8)
