"""Pictures for what people built in the valley.

    {"generator": "window", "size": [w, h], "panes": [across, down], "bar": share,
     "colors": [glow, edge, bar]}

a window lit from inside as seen from without: panes between bars (the bars
"bar" of the picture's width wide, the frame round them as wide), each pane
brightest toward the middle of the window ("glow") and dimmer toward its
sides ("edge"), as a room's lamp lights it. Meant for a material that lights
itself (emissive), so the bars stay dark at any hour.

    {"generator": "puff", "size": [w, h], "colors": [centre, rim], "seed": s, "wisps": share,
     "cells": [across, down], "lobes": n, "shade": colour}

a puff of smoke: a soft round whose alpha falls off as a bell (no edge to
see where puffs overlap), broken by a cloudy grain ("wisps", the share of
the alpha it may take away), so that overlapping puffs read as one plume.
With "cells" the picture holds across x down puffs side by side, each its
own (a plume of billboards then need not repeat one shape); with "lobes"
each is heaped of that many smaller rounds about its middle, an uneven
billow rather than a disc; with "shade" its lower part turns toward that
colour, the underside away from the sky that lights it from above.
    {"generator": "clearing", "size": [w, h], "metres": [across, along],
     "worn": [{"at": [x, y], "radius": [rx, ry], "turn": degrees}, ...],
     "paths": [{"points": [[x, y], ...], "width": metres}, ...],
     "colors": [dark earth, pale earth, trampled grass], "ragged": metres, "seed": s}

the ground worn bare round a house, for a mesh laid on the grass
(generator "drape"): patches ("worn", ellipses) and trodden paths (lines
through "points") in metres about the picture's middle, x to the right and
y up the picture. Bare earth, mottled dark and pale, is opaque where it is
worn through and fades out into the grass over a ragged edge ("ragged"
metres of noise), the grass pressed flat and yellowed along it; tufts left
standing inside the bigger patches let the grass through. With "grass":
{"colors": [dark, light], "cover": [ellipses as "worn"], "fade": metres,
"opacity": share} a mown sward lies under it all, over the ground's own
colour there, fading out over "fade" metres of a ragged edge. With "lamps":
{"color": colour, "strength": share, "windows": [{"at": [x, y], "facing":
degrees, "width": metres, "reach": metres}, ...]} the light of lit windows
falls on it: from the foot of the wall under each window ("at", "facing"
the way the window looks, counter-clockwise from x) a soft patch the
window's width, widening and fading out over "reach" metres, warms the
ground by up to "strength" times its own colour (and makes it opaque there,
so the lit grass beyond the worn ground shows too). With "shade": {"toward":
degrees, "boxes": [{"at": [x, y], "size": [x, y], "height": metres, "turn":
degrees}, ...]} the house and what stands by it keep the sky from the ground
round them (skyshade.beside_boxes), the glow low toward "toward" most:
dark at their walls' foot, a soft shadow away from the glow, over whatever
the ground shows there.

    {"generator": "logEnds", "size": [w, h], "logs": [across, down],
     "colors": [cut wood, bark, gap], "seed": s}

the face of a stack of split logs: their cut ends, pale wood darkening
toward the bark, packed in rows a little out of line, dark in the gaps.
"""

import numpy as np

from . import skyshade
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
    cells = desc.get("cells", [1, 1])
    if not (isinstance(cells, list) and len(cells) == 2 and all(isinstance(c, int) and c >= 1 for c in cells)
            and w % cells[0] == 0 and h % cells[1] == 0):
        raise DescriptionError(where, "\"cells\" is [across, down], whole numbers that divide the size")
    lobes = desc.get("lobes", 1)
    if not isinstance(lobes, int) or not 1 <= lobes <= 16:
        raise DescriptionError(where, "\"lobes\" must be a whole number from 1 to 16")
    shade = color_list({"colors": [desc["shade"]]}, f"{where}.shade", 1)[0] if "shade" in desc else None
    cw, ch = w // cells[0], h // cells[1]
    rgba = np.zeros((h, w, 4))
    for i in range(cells[0] * cells[1]):
        # The first cell's grain keeps the seed, so a one-cell puff is as before.
        cell = _one_puff(cw, ch, centre, rim, wisps, seed + i, lobes, shade)
        row, col = divmod(i, cells[0])
        rgba[row * ch:(row + 1) * ch, col * cw:(col + 1) * cw] = cell
    return rgba


def _one_puff(w, h, centre, rim, wisps, seed, lobes, shade):
    x = (np.arange(w) + 0.5) / w * 2.0 - 1.0
    y = (np.arange(h) + 0.5) / h * 2.0 - 1.0
    r2 = x[None, :] ** 2 + y[:, None] ** 2
    # A bell that reaches nothing at the rim, so no texel at the quad's edge shows.
    rim_fade = np.clip(1.0 - r2, 0.0, 1.0)
    if lobes == 1:
        bell = np.exp(-3.0 * r2) * rim_fade
    else:
        # Rounds of different sizes about the middle, the larger ones nearer it.
        rng = np.random.default_rng(seed)
        bell = np.zeros((h, w))
        for _ in range(lobes):
            reach = rng.uniform(0.1, 0.5)
            turn = rng.uniform(0.0, 2.0 * np.pi)
            cx, cy = reach * np.cos(turn), reach * np.sin(turn)
            size = rng.uniform(0.2, 0.36) * (1.0 - 0.4 * reach)
            lobe = np.exp(-((x[None, :] - cx) ** 2 + (y[:, None] - cy) ** 2) / (2.0 * size * size))
            # Overlapping rounds add up as smoke does, without a seam where they meet.
            bell = bell + lobe
        # A lobe may lie near the rim: the fade closes a little inside it, so
        # the texels along a cell's edge stay clear and a neighbour's never
        # bleeds in when the picture is filtered.
        bell = bell * np.clip(1.0 - 1.15 * r2, 0.0, 1.0)
    grain = value_noise(w, h, 4, 4, seed)
    cover = bell * (1.0 - wisps * grain)
    t = np.clip(1.0 - cover / max(cover.max(), 1e-6), 0.0, 1.0)
    rgba = centre[None, None, :] + (rim - centre)[None, None, :] * t[:, :, None]
    if shade is not None:
        under = np.clip((y + 0.2) / 1.0, 0.0, 1.0) ** 1.5
        rgba[..., :3] = rgba[..., :3] + (shade[:3] - rgba[..., :3]) * under[:, None, None]
    rgba[..., 3] = centre[3] * cover / max(cover.max(), 1e-6)
    return rgba


def _depth_inside(patches, where, X, Y):
    """How far inside the nearest of the oval patches ({"at", "radius": [along
    its turned x, y], "turn" degrees}) each point lies, in metres of its
    shorter radius (negative outside; -1e9 with no patch)."""
    inside = np.full(X.shape, -1e9)
    for i, patch in enumerate(patches):
        at = _pairs([patch.get("at")], f"{where}[{i}]", "at")[0]
        radius = _pairs([patch.get("radius")], f"{where}[{i}]", "radius")[0]
        turn = np.radians(float(patch.get("turn", 0)))
        dx, dy = X - at[0], Y - at[1]
        u = (dx * np.cos(turn) + dy * np.sin(turn)) / radius[0]
        v = (-dx * np.sin(turn) + dy * np.cos(turn)) / radius[1]
        inside = np.maximum(inside, (1.0 - np.hypot(u, v)) * radius.min())
    return inside


def _pairs(value, where, key):
    if not isinstance(value, list) or not all(isinstance(p, list) and len(p) == 2 and
                                              all(isinstance(c, (int, float)) for c in p) for p in value):
        raise DescriptionError(where, f"\"{key}\" must list [x, y] pairs")
    return np.array(value, dtype=np.float64).reshape(-1, 2)


def _clearing(desc, where):
    w, h = _size(desc, where)
    metres = desc.get("metres")
    if not (isinstance(metres, list) and len(metres) == 2 and all(isinstance(m, (int, float)) and m > 0 for m in metres)):
        raise DescriptionError(where, "\"metres\" is [across, along], the ground the picture covers")
    across, along = (float(m) for m in metres)
    dark, pale, grass = color_list(desc, where, 3)
    ragged = float(desc.get("ragged", 1.5))
    seed = int(desc.get("seed", 0))
    x = ((np.arange(w) + 0.5) / w - 0.5) * across
    y = (0.5 - (np.arange(h) + 0.5) / h) * along
    X, Y = np.meshgrid(x, y)
    # How far inside the worn ground a point lies, in metres (negative outside).
    inside = _depth_inside(desc.get("worn", []), f"{where}.worn", X, Y)
    big = inside > 0
    trodden = np.full((h, w), -1e9)
    for i, path in enumerate(desc.get("paths", [])):
        points = _pairs(path.get("points"), f"{where}.paths[{i}]", "points")
        half = float(path.get("width", 1.0)) / 2.0
        for a, b in zip(points[:-1], points[1:]):
            ab = b - a
            t = np.clip(((X - a[0]) * ab[0] + (Y - a[1]) * ab[1]) / max(float(ab @ ab), 1e-9), 0.0, 1.0)
            dist = np.hypot(X - a[0] - t * ab[0], Y - a[1] - t * ab[1])
            trodden = np.maximum(trodden, half - dist)
    # Noise in metres: the ragged edge, the earth's mottling, tufts left standing.
    cells = max(1, int(round(max(across, along) / 6.0)))
    edge = value_noise(w, h, cells, 4, seed) * 2.0 - 1.0
    mottle = value_noise(w, h, cells * 2, 4, seed + 1)
    tufts = value_noise(w, h, cells * 4, 3, seed + 2)
    # A path keeps its line: its edge wanders a third as far as a patch's.
    reach = np.maximum(inside + ragged * edge, trodden * 3.0 + ragged * edge)
    worn = np.clip(reach / max(ragged, 1e-6) + 0.35, 0.0, 1.0) ** 1.5
    # Grass stays in tufts in the middle of the bigger patches, not on the paths.
    keep = np.clip((tufts - 0.62) * 5.0, 0.0, 1.0) * big * (trodden < 0.0)
    worn = worn * (1.0 - 0.6 * keep)
    # The trodden line is darker and smoother than the scuffed ground beside it.
    line = np.clip(trodden / 0.6, 0.0, 1.0)
    shade = np.clip(mottle * 1.3 - 0.15, 0.0, 1.0) * (1.0 - 0.5 * line)
    earth = pale[None, None, :] + (dark - pale)[None, None, :] * (1.0 - shade)[:, :, None]
    earth = earth + (dark - earth) * (0.35 * line)[:, :, None]
    fringe = np.clip(1.0 - worn * 1.6, 0.0, 1.0) * (worn > 0.0)
    rgba = earth + (grass - earth) * fringe[:, :, None]
    # Small stones kicked out of the earth: pale flecks with a shade below.
    flecks = value_noise(w, h, max(8, int(across * 2)), 1, seed + 3)
    stones = (flecks > 0.93) & (worn > 0.5)
    rgba[stones, :3] = pale[:3] * 1.15
    alpha = worn * dark[3] / 255.0
    if "grass" in desc:
        # Grass of the yard over whatever the ground shows there (the shore's
        # sand reaches up to the door otherwise): mottled in tufts, its edge
        # ragged on a larger scale than the earth's, a little of the ground's
        # own grain let through.
        grass_desc = desc["grass"]
        low, high = color_list(grass_desc, f"{where}.grass", 2)
        cover = _depth_inside(grass_desc.get("cover", []), f"{where}.grass.cover", X, Y)
        wide = value_noise(w, h, max(1, cells // 2), 4, seed + 4) * 2.0 - 1.0
        fade = float(grass_desc.get("fade", 6.0))
        blades = value_noise(w, h, cells * 16, 2, seed + 5)
        clumps = value_noise(w, h, cells * 3, 3, seed + 6)
        sward = np.clip((cover + fade * 0.8 * wide) / fade, 0.0, 1.0) ** 1.2 * float(grass_desc.get("opacity", 0.9))
        # Thinner between the clumps, so the ground's own grain shows there.
        sward = sward * (0.7 + 0.3 * np.clip(clumps * 1.6 - 0.3, 0.0, 1.0))
        t = np.clip(0.55 * blades + 0.45 * clumps, 0.0, 1.0)[:, :, None]
        turf = low[None, None, :] + (high - low)[None, None, :] * t
        share = worn / np.maximum(worn + sward * (1.0 - worn), 1e-6)
        rgba = turf + (rgba - turf) * share[:, :, None]
        alpha = worn * dark[3] / 255.0 + sward * (1.0 - worn * dark[3] / 255.0)
    lamp = np.zeros(X.shape)
    if "lamps" in desc:
        light = _window_light(desc["lamps"], f"{where}.lamps", X, Y, mottle)
        lamps = desc["lamps"]
        colour = color_list({"colors": [lamps.get("color", "#FFC080")]}, f"{where}.lamps.color", 1)[0][:3]
        strength = float(lamps.get("strength", 1.0))
        rgba[..., :3] = rgba[..., :3] * (1.0 + strength * light[:, :, None] * (colour / max(colour.max(), 1.0)))
        alpha = alpha + (1.0 - alpha) * np.clip(light * 1.5, 0.0, 1.0)
        lamp = strength * light * float(np.mean(colour / max(colour.max(), 1.0)))
    if "shade" in desc:
        # The sky the house keeps from the ground round it darkens all the
        # blend shows there, not the lamps' light added to it: beyond the
        # worn ground and the yard's grass the picture turns black, as
        # opaque as the shade is deep.
        seen = _shade(desc["shade"], f"{where}.shade", X, Y, across, along)
        seen = (seen + lamp) / (1.0 + lamp)
        opaque = 1.0 - (1.0 - alpha) * seen
        rgba[..., :3] = rgba[..., :3] * (alpha * seen / np.maximum(opaque, 1e-6))[:, :, None]
        alpha = opaque
    rgba[..., 3] = alpha * 255.0
    return np.clip(rgba, 0.0, 255.0)


def _shade(shade, where, X, Y, across, along):
    """The share of the sky's light each point keeps beside the boxes of
    "shade": {"toward": the glow's azimuth in the picture (degrees,
    counter-clockwise from x), "boxes": [{"at": [x, y], "size": [x, y],
    "height", "turn"}], "brighter", "low", "elevation"} (see
    skyshade.beside_boxes); fading out over the 8 m inside the
    picture's edge, so its square never shows. Under a box, where nothing
    is seen, as dark as at its walls' foot."""
    if not isinstance(shade, dict) or not isinstance(shade.get("boxes"), list):
        raise DescriptionError(where, "\"shade\" is {\"toward\", \"boxes\": [{\"at\", \"size\", \"height\"}, ...]}")
    boxes = []
    for i, box in enumerate(shade["boxes"]):
        bw = f"{where}.boxes[{i}]"
        if not isinstance(box, dict):
            raise DescriptionError(bw, "a box is {\"at\", \"size\", \"height\", \"turn\"}")
        at = _pairs([box.get("at")], bw, "at")[0]
        size = _pairs([box.get("size")], bw, "size")[0]
        height = float(box.get("height", 0))
        if not (size.min() > 0 and height > 0):
            raise DescriptionError(bw, "\"size\" and \"height\" must be over 0")
        boxes.append((at[0], at[1], height, size[0], size[1], float(box.get("turn", 0))))
    seen = skyshade.beside_boxes(X, Y, boxes, float(shade.get("toward", 90)), float(shade.get("brighter", 0.6)),
                                 float(shade.get("low", 0.35)), float(shade.get("elevation", 15)))
    seen = np.maximum(seen, 0.3)
    edge = np.minimum(across / 2.0 - np.abs(X), along / 2.0 - np.abs(Y))
    return 1.0 - (1.0 - seen) * np.clip(edge / 8.0, 0.0, 1.0) ** 2


def _window_light(lamps, where, X, Y, mottle):
    """How much of the windows' light reaches each point of the ground, 0..1."""
    if not isinstance(lamps, dict) or not isinstance(lamps.get("windows"), list):
        raise DescriptionError(where, "\"lamps\" is {\"color\", \"strength\", \"windows\": [...]}")
    light = np.zeros(X.shape)
    for i, window in enumerate(lamps["windows"]):
        at = _pairs([window.get("at")], f"{where}.windows[{i}]", "at")[0]
        turn = np.radians(float(window.get("facing", 90)))
        width = float(window.get("width", 1.2))
        reach = float(window.get("reach", 5.0))
        if not (width > 0.0 and reach > 0.0):
            raise DescriptionError(f"{where}.windows[{i}]", "\"width\" and \"reach\" must be over 0")
        dx, dy = X - at[0], Y - at[1]
        out = dx * np.cos(turn) + dy * np.sin(turn)
        side = np.abs(-dx * np.sin(turn) + dy * np.cos(turn))
        # The window's light spreads as it falls farther from the wall, its
        # edge softer the farther out.
        half = width / 2.0 + 0.35 * np.maximum(out, 0.0)
        soft = 0.5 + 0.4 * np.maximum(out, 0.0)
        across = np.clip((half - side) / soft + 0.5, 0.0, 1.0)
        near = np.clip(out / 1.2, 0.0, 1.0)
        far = np.clip(1.0 - out / reach, 0.0, 1.0) ** 1.5
        light = np.maximum(light, across * near * far)
    # The ground's own grain shows through the light.
    return light * (0.8 + 0.4 * mottle)


def _log_ends(desc, where):
    w, h = _size(desc, where)
    logs = desc.get("logs", [6, 5])
    if not (isinstance(logs, list) and len(logs) == 2 and all(isinstance(c, int) and c >= 1 for c in logs)):
        raise DescriptionError(where, "\"logs\" is [across, down], whole numbers from 1")
    wood, bark, gap = color_list(desc, where, 3)
    seed = int(desc.get("seed", 0))
    across, down = logs
    rng = np.random.default_rng(seed)
    x = (np.arange(w) + 0.5) / w * across
    y = (np.arange(h) + 0.5) / h * down
    X, Y = np.meshgrid(x, y)
    rgba = np.empty((h, w, 4))
    rgba[:] = gap
    grain = value_noise(w, h, 8, 3, seed)
    for row in range(-1, down + 1):
        shift = 0.5 * (row % 2) + rng.uniform(-0.15, 0.15)
        for col in range(-1, across + 2):
            cx = col + shift + rng.uniform(-0.08, 0.08)
            cy = row + 0.5 + rng.uniform(-0.08, 0.08)
            r = rng.uniform(0.40, 0.50)
            d = np.hypot(X - cx, Y - cy) / r
            inside = d < 1.0
            # Split logs: some show a straight cut edge across their face.
            if rng.uniform() < 0.5:
                a = rng.uniform(0, np.pi)
                inside &= (X - cx) * np.cos(a) + (Y - cy) * np.sin(a) < r * rng.uniform(0.2, 0.6)
            t = np.clip(d, 0.0, 1.0)
            face = wood[None, None, :] * (1.0 - 0.35 * t[:, :, None] ** 2)
            face = face * (0.85 + 0.3 * grain[:, :, None]) * rng.uniform(0.8, 1.05)
            face = np.where((d > 0.85)[:, :, None], bark[None, None, :], face)
            rgba[inside] = face[inside]
    rgba[..., 3] = 255.0
    return np.clip(rgba, 0.0, 255.0)


def _strakes(desc, where):
    """A boat's planking, for a hull whose v runs down its girth: "boards"
    strakes across the picture, each lapped over the one below (a dark line
    under its edge, lighter along its top), painted between the "colors"
    [dark, light] with the paint worn through to "wood" in streaks along the
    grain ("wear", a share); "top" paints the uppermost strake a colour of
    its own and "bottom" the lowest rows (tar below the waterline);
    "ribs" [count, colour] lays frames across the strakes (a hull's inside)."""
    w, h = _size(desc, where)
    boards = desc.get("boards", 6)
    if not isinstance(boards, int) or boards < 1:
        raise DescriptionError(where, "\"boards\" is a whole number from 1")
    dark, light = color_list(desc, where, 2)
    seed = int(desc.get("seed", 0))
    row = (np.arange(h) + 0.5) / h * boards
    board = np.floor(row)
    within = row - board
    rng = np.random.default_rng(seed)
    tone = rng.uniform(0.0, 1.0, boards + 1)[board.astype(int)]
    grain = value_noise(w, h * 4, 24, 3, seed + 1)[::4]
    t = np.clip(0.3 + 0.4 * tone[:, None] + 0.5 * (grain - 0.5), 0.0, 1.0)
    # A lapped strake: lit along its upper edge, shaded under the lap below it.
    t = t + 0.25 * np.clip(1.0 - within / 0.25, 0.0, 1.0)[:, None]
    rgba = dark[None, None, :] + (light - dark)[None, None, :] * np.clip(t, 0.0, 1.0)[:, :, None]
    if "top" in desc:
        top = color_list({"colors": [desc["top"]]}, f"{where}.top", 1)[0]
        rgba[board == 0] = top * (0.85 + 0.3 * grain[board == 0, :, None])
    if "bottom" in desc:
        bottom = color_list({"colors": [desc["bottom"][1]]}, f"{where}.bottom", 1)[0]
        rgba[row > boards - float(desc["bottom"][0])] = bottom
    if "wood" in desc:
        wood = color_list({"colors": [desc["wood"]]}, f"{where}.wood", 1)[0]
        streaks = value_noise(w, h * 8, 16, 3, seed + 2)[::8]
        worn = streaks > 1.0 - float(desc.get("wear", 0.15))
        rgba[worn] = wood * (0.8 + 0.4 * grain[worn, None])
    if "ribs" in desc:
        count, colour = desc["ribs"]
        rib = color_list({"colors": [colour]}, f"{where}.ribs", 1)[0]
        u = (np.arange(w) + 0.5) / w * int(count)
        on = np.abs(u - np.round(u)) < 0.12
        rgba[:, on] = rib * (0.8 + 0.3 * grain[:, on, None])
        edge = (np.abs(u - np.round(u)) >= 0.12) & (np.abs(u - np.round(u)) < 0.17)
        rgba[:, edge] = rgba[:, edge] * 0.55
    # The dark line under each lap.
    lap = within > 0.9
    rgba[lap] = rgba[lap] * 0.45
    rgba[..., 3] = 255.0
    return np.clip(rgba, 0.0, 255.0)


GENERATORS = {"window": _window, "puff": _puff, "clearing": _clearing, "logEnds": _log_ends, "strakes": _strakes}


def hull_mesh(desc, where):
    """{"generator": "hull", "length", "beam", "depth", "sheer", "rocker",
    "transom", "stations", "girth", "side": "outside" | "inside", "boards"}:
    a small open boat, its keel along Y (bow toward +Y) with its lowest
    point at z 0. Each cross-section runs from the gunwale down to the keel
    on a rounded curve ("girth" points a side), widest a little aft of the
    middle, narrowing to a stem at the bow and to a flat transom ("transom",
    a share of the beam) at the stern; the gunwale rises "sheer" metres
    toward both ends and the keel "rocker" metres. "outside" gives the
    painted skin with its transom and the gunwale's cap, "inside" the same
    surface a plank's thickness in, its normals inward, so each side is lit
    as it faces. Texture set 0 runs along the boat in u (a metre a unit) and
    down the girth in v (0 at the gunwale, 1 at the keel), so boards painted
    across a picture follow the strakes."""
    def number(key, default, low=0.0):
        value = desc.get(key, default)
        if not isinstance(value, (int, float)) or value < low:
            raise DescriptionError(where, f"\"{key}\" must be a number from {low}")
        return float(value)
    length, beam, depth = number("length", 4.4, 0.1), number("beam", 1.4, 0.1), number("depth", 0.6, 0.1)
    sheer, rocker, transom = number("sheer", 0.18), number("rocker", 0.12), number("transom", 0.55)
    stations, girth = int(number("stations", 9, 3)), int(number("girth", 4, 2))
    side = desc.get("side", "outside")
    if side not in ("outside", "inside"):
        raise DescriptionError(where, "\"side\" is \"outside\" or \"inside\"")
    s = np.linspace(0.0, 1.0, stations)
    widest = 0.42
    # Half the beam along the boat: a transom aft, a fine entry to the stem.
    aft = transom + (1.0 - transom) * np.sin(0.5 * np.pi * np.clip(s / widest, 0.0, 1.0))
    fore = np.cos(0.5 * np.pi * np.clip((s - widest) / (1.0 - widest), 0.0, 1.0)) ** 0.75
    half = 0.5 * beam * np.where(s < widest, aft, fore)
    end = ((s - widest) / np.where(s < widest, widest, 1.0 - widest)) ** 2
    keel = rocker * end * np.where(s < widest, 1.6, 1.0)
    top = depth + sheer * end
    thick = 0.04 if side == "inside" else 0.0
    g = np.linspace(0.0, 1.0, girth)
    theta = 0.5 * np.pi * g
    # A rounded bilge: flat-ish bottom, sides flaring out to the gunwale.
    across = np.cos(theta) ** 0.55
    down = np.sin(theta) ** 1.6
    rows = []
    for sign in (-1.0, 1.0):
        x = sign * np.maximum(half[:, None] * across[None, :] - thick, 0.0)
        z = top[:, None] - (top - keel)[:, None] * down[None, :] + thick * (g[None, :] > 0.99)
        y = np.repeat(((s - 0.5) * length)[:, None], girth, axis=1)
        rows.append(np.stack([x, y, z], axis=-1))
    grid = np.concatenate([rows[0], rows[1][:, -2::-1]], axis=1)   # port gunwale .. keel .. starboard gunwale
    columns = grid.shape[1]
    p = grid.reshape(-1, 3)
    # Girth as v, each side from its gunwale (0) to the keel (1).
    v_side = np.concatenate([g, g[-2::-1]])
    v = np.repeat(v_side[None, :], stations, axis=0).reshape(-1)
    u = np.repeat(((s - 0.5) * length)[:, None], columns, axis=1).reshape(-1)
    tris = []
    for i in range(stations - 1):
        for j in range(columns - 1):
            a, b = i * columns + j, i * columns + j + 1
            c, d = a + columns, b + columns
            tris += [[a, b, d], [a, d, c]]
    tris = np.array(tris, dtype=np.int64)
    # Smooth normals from the faces round each point, turned to the side drawn.
    a, b, c = p[tris[:, 0]], p[tris[:, 1]], p[tris[:, 2]]
    face = np.cross(b - a, c - a)
    outward = np.stack([p[:, 0], np.zeros(len(p)), p[:, 2] - depth * 0.8], axis=1)
    n = np.zeros_like(p)
    for k in range(3):
        np.add.at(n, tris[:, k], face)
    flip = (n * outward).sum(axis=1) < 0
    n[flip] = -n[flip]
    if side == "inside":
        n = -n
    n /= np.maximum(np.linalg.norm(n, axis=1, keepdims=True), 1e-9)
    parts_p, parts_n, parts_uv, parts_t = [p], [n], [np.stack([u, v], axis=1)], [tris]
    base = len(p)
    # The transom: the stern's first section closed by a flat board.
    stern = grid[0]
    centre = np.array([0.0, stern[0, 1], 0.5 * (stern[0, 2] + stern[columns // 2, 2])])
    facing = np.array([0.0, -1.0 if side == "outside" else 1.0, 0.0])
    parts_p.append(np.vstack([stern, centre]))
    parts_n.append(np.tile(facing, (columns + 1, 1)))
    parts_uv.append(np.stack([stern[:, 0], 1.0 - (stern[:, 2] - keel[0]) / max(top[0] - keel[0], 1e-6)], axis=1).tolist() + [[0.0, 0.5]])
    parts_t.append(np.array([[base + j, base + j + 1, base + columns] for j in range(columns - 1)]))
    base += columns + 1
    if side == "outside":
        # The gunwale's cap: a strip over the plank's edge, both sides.
        for edge in (0, columns - 1):
            outer = grid[:, edge]
            inner = outer.copy()
            inner[:, 0] -= np.sign(outer[:, 0]) * 0.05
            parts_p.append(np.vstack([outer, inner]))
            parts_n.append(np.tile([0.0, 0.0, 1.0], (2 * stations, 1)))
            parts_uv.append(np.stack([np.concatenate([u[::columns]] * 2), np.r_[np.zeros(stations), np.full(stations, 0.02)]], axis=1))
            parts_t.append(np.array([[base + i, base + i + 1, base + stations + i + 1] for i in range(stations - 1)] +
                                    [[base + i, base + stations + i + 1, base + stations + i] for i in range(stations - 1)]))
            base += 2 * stations
    p = np.vstack(parts_p)
    n = np.vstack(parts_n)
    uv = np.vstack([np.asarray(q, dtype=np.float64) for q in parts_uv])
    tris = np.vstack(parts_t).reshape(-1)
    return {"p": p, "n": n, "uv": np.stack([uv, uv * 0.5], axis=1)}, tris
