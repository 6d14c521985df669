"""Pictures for what people built in the valley.

    {"generator": "window", "size": [w, h], "panes": [across, down], "bar": share,
     "colors": [glow, edge, bar]}

a window lit from inside as seen from without: panes between bars (the bars
"bar" of the picture's width wide, the frame round them as wide), each pane
brightest toward the middle of the window ("glow") and dimmer toward its
sides ("edge"), as a room's lamp lights it. Meant for a material that lights
itself (emissive), so the bars stay dark at any hour.

    {"generator": "puff", "size": [w, h], "colors": [centre, rim], "seed": s, "wisps": share}

a puff of smoke: a soft round whose alpha falls off as a bell (no edge to
see where puffs overlap), broken by a cloudy grain ("wisps", the share of
the alpha it may take away), so that overlapping puffs read as one plume.
"""

import numpy as np

from .colors import color_list
from .errors import DescriptionError
from .noise import value_noise
from .paintings import _size


def _window(desc, where):
    w, h = _size(desc, where)
    panes = desc.get("panes", [2, 2])
    if not isinstance(panes, list) or len(panes) != 2 or not all(isinstance(p, int) and p >= 1 for p in panes):
        raise DescriptionError(where, "\"panes\" must be [across, down], whole numbers from 1")
    bar = float(desc.get("bar", 0.08))
    if not 0.0 < bar < 0.3:
        raise DescriptionError(where, "\"bar\" must be a share of the width between 0 and 0.3")
    glow, edge, bar_color = color_list(desc, where, 3)
    x = (np.arange(w) + 0.5) / w
    y = (np.arange(h) + 0.5) / h
    # Distance from the nearest bar or frame line, in shares of the width.
    across, down = panes
    dx = np.abs(x * across - np.round(x * across)) / across
    dy = np.abs(y * down - np.round(y * down)) / down * (h / w)
    half = bar / 2.0
    on_bar = (dx[None, :] < half) | (dy[:, None] < half)
    # The lamp's light: brightest in the middle, falling toward the frame.
    r = np.hypot((x[None, :] - 0.5) * 2.0, (y[:, None] - 0.45) * 2.0)
    t = np.clip(r / 1.4, 0.0, 1.0) ** 1.5
    rgba = glow[None, None, :] + (edge - glow)[None, None, :] * t[:, :, None]
    rgba[on_bar] = bar_color
    rgba[..., 3] = 255.0
    return rgba


def _puff(desc, where):
    w, h = _size(desc, where)
    centre, rim = color_list(desc, where, 2)
    wisps = float(desc.get("wisps", 0.4))
    if not 0.0 <= wisps <= 1.0:
        raise DescriptionError(where, "\"wisps\" must be a share from 0 to 1")
    seed = int(desc.get("seed", 0))
    x = (np.arange(w) + 0.5) / w * 2.0 - 1.0
    y = (np.arange(h) + 0.5) / h * 2.0 - 1.0
    r2 = x[None, :] ** 2 + y[:, None] ** 2
    # A bell that reaches nothing at the rim, so no texel at the quad's edge shows.
    bell = np.exp(-3.0 * r2) * np.clip(1.0 - r2, 0.0, 1.0)
    grain = value_noise(w, h, 4, 4, seed)
    cover = bell * (1.0 - wisps * grain)
    t = np.clip(1.0 - cover / max(cover.max(), 1e-6), 0.0, 1.0)
    rgba = centre[None, None, :] + (rim - centre)[None, None, :] * t[:, :, None]
    rgba[..., 3] = centre[3] * cover / max(cover.max(), 1e-6)
    return rgba


GENERATORS = {"window": _window, "puff": _puff}
