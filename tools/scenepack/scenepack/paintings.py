"""Picture generators of the landscape: colour ramps, noise through a colour
ramp, mountain panoramas, the Moon's face, faces of the space box, cloud
layers, the falling star's streak and light maps baked from a shape.

Every generator takes {"generator": name, "size": [w, h], ...} and returns
an h x w x 4 array of RGBA values in 0..255 (floats; the caller rounds).
Everything is computed from the description alone: no random state, so the
same description always paints the same picture."""

import functools
import math

import numpy as np

from . import gullies, moonface, shapes, skyshade
from .colors import parse_color, to_bytes
from .errors import DescriptionError
from .noise import _hash, _hash3, _noise3, point_noise, value_noise


def _size(desc, where):
    size = desc.get("size")
    if (not isinstance(size, list) or len(size) != 2
            or not all(isinstance(c, int) and not isinstance(c, bool) and 0 < c <= 8192 for c in size)):
        raise DescriptionError(where, "\"size\" must be [width, height], whole numbers from 1 to 8192")
    return size


def _color(value, where):
    return np.array(to_bytes(parse_color(value, where)), dtype=np.float64)


def _num(desc, key, where, default=None):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _ramp(t, stops, where):
    """Colours of a ramp of [position, colour] stops at the values t."""
    if not isinstance(stops, list) or len(stops) < 2:
        raise DescriptionError(where, "\"stops\" lists two or more [position, colour] pairs")
    positions = [float(s[0]) for s in stops]
    if positions != sorted(positions):
        raise DescriptionError(where, "the stops' positions must increase")
    colors = np.array([_color(s[1], f"{where}.stops[{i}]") for i, s in enumerate(stops)])
    return np.stack([np.interp(t, positions, colors[:, c]) for c in range(4)], axis=-1)


def _stops(desc, where):
    """A ramp along the picture: "vertical" runs from the top row (0) to
    the bottom row (1). "across" (stops too) is a second ramp the other
    way that the first is multiplied by: a stone's light by how far up and
    how far toward the light each face turns."""
    w, h = _size(desc, where)
    down = np.repeat((np.arange(h, dtype=np.float64)[:, None] + 0.5) / h, w, axis=1)
    along = np.repeat((np.arange(w, dtype=np.float64)[None, :] + 0.5) / w, h, axis=0)
    vertical = desc.get("direction", "vertical") == "vertical"
    picture = _ramp(down if vertical else along, desc.get("stops"), where)
    if "across" in desc:
        picture = picture * _ramp(along if vertical else down, desc["across"], f"{where}.across") / 255.0
    return picture


def sky_colours(desc, where, azimuth, elevation):
    """The dusk sky's RGBA toward directions given by "azimuth" (from +X
    toward +Y) and "elevation" (degrees, arrays of one shape): the ramp
    "stops" by the dome's v (0 at the top elevation of "elevation": [low,
    high], 1 at the low one) on the sun's side; with "awayStops" the sky
    turns to that ramp away from the sun (the sky deepens opposite it), the
    two meeting at the zenith. Round the sun ("sun": [azimuth, elevation])
    "glow" brightens it over about "glowSize" degrees, with a wider, weaker
    haze along the horizon on the sun's side. With "over" (a colour) the
    sky is seen laid over it, opaque: where the dome is see-through the
    player shows the dark space behind it, and a mirror of the sky must
    show the same."""
    rgba = _sky_layer(desc, where, azimuth, elevation)
    if "over" in desc:
        behind = _color(desc["over"], f"{where}.over")
        share = rgba[..., 3:4] / 255.0
        rgba[..., :3] = rgba[..., :3] * share + behind[None, :3] * (1.0 - share)
        rgba[..., 3] = 255.0
    return rgba


def _sky_layer(desc, where, azimuth, elevation):
    low, high = desc.get("elevation", [-10, 90])
    v = np.clip((high - elevation) / (high - low), 0.0, 1.0)
    rgba = _ramp(v, desc.get("stops"), where)
    if "sun" not in desc:
        return rgba
    a, e = np.radians(azimuth), np.radians(elevation)
    sun_azimuth, sun_elevation = (math.radians(x) for x in desc["sun"])
    if "awayStops" in desc:
        away = _ramp(v, desc["awayStops"], f"{where}.awayStops")
        # 0 toward the sun, 1 opposite it; nothing at the zenith, where
        # every azimuth meets.
        turn = ((1.0 - np.cos(a - sun_azimuth)) / 2.0) ** _num(desc, "awayPower", where, 1.0)
        weight = (turn * np.clip(np.cos(e), 0.0, 1.0))[..., None]
        rgba = rgba * (1.0 - weight) + away * weight
    cosine = np.sin(e) * math.sin(sun_elevation) + np.cos(e) * math.cos(sun_elevation) * np.cos(a - sun_azimuth)
    angle = np.degrees(np.arccos(np.clip(cosine, -1.0, 1.0)))
    glow = _color(desc.get("glow", "#FFB07080"), f"{where}.glow")
    near = np.exp(-angle / _num(desc, "glowSize", where, 20.0))
    side = np.clip(np.cos(a - sun_azimuth), 0.0, 1.0) ** 2
    horizon = np.exp(-np.abs(elevation) / 8.0) * side * 0.5
    weight = np.clip(near + horizon, 0.0, 1.0)[..., None] * (glow[3] / 255.0)
    rgba[..., :3] = rgba[..., :3] * (1.0 - weight) + glow[:3] * weight
    rgba[..., 3] = np.maximum(rgba[..., 3], 255.0 * weight[..., 0])
    return rgba


def _sky(desc, where):
    """The sky gradient of a dome (see the "dome" geometry): u runs once
    round from +X toward +Y, v from the dome's top edge (0) to its bottom
    edge (1), elevations "elevation": [low, high] degrees; colours as
    sky_colours paints them."""
    w, h = _size(desc, where)
    low, high = desc.get("elevation", [-10, 90])
    v = (np.arange(h, dtype=np.float64) + 0.5) / h
    u = (np.arange(w, dtype=np.float64) + 0.5) / w
    azimuth = np.repeat((u * 360.0)[None, :], h, axis=0)
    elevation = np.repeat((high + (low - high) * v)[:, None], w, axis=1)
    return sky_colours(desc, where, azimuth, elevation)


def _noise_field(desc, where, w, h):
    field = value_noise(w, h, int(_num(desc, "scale", where, 8)), int(_num(desc, "octaves", where, 4)),
                        int(_num(desc, "seed", where, 0)), _num(desc, "persistence", where, 0.5))
    # Summed octaves gather near 0.5: "contrast" spreads them over the ramp.
    return np.clip((field - 0.5) * _num(desc, "contrast", where, 2.0) + 0.5, 0.0, 1.0)


def _noise_stops(desc, where):
    """Tileable value noise through a colour ramp (ground, rock, bark)."""
    w, h = _size(desc, where)
    rgba = _ramp(_noise_field(desc, where, w, h), desc.get("stops"), where)
    if "grain" in desc:
        grain = desc["grain"]
        fine = value_noise(w, h, int(_num(grain, "scale", where, 64)), 2, int(_num(grain, "seed", where, 1)))
        rgba[:, :, :3] *= (1.0 + (fine[:, :, None] - 0.5) * _num(grain, "amount", where, 0.3))
    return rgba


def _panorama(desc, where):
    """Mountain silhouettes all round the horizon, from the farthest layer to
    the nearest; above every ridge the "background" colour. A layer's ridge
    line lies "base" (fraction of the height from the bottom) plus noise of
    "amplitude"; u wraps round, so the picture closes on itself."""
    w, h = _size(desc, where)
    if "backgroundStops" in desc:
        t = np.repeat((np.arange(h, dtype=np.float64)[:, None] + 0.5) / h, w, axis=1)
        rgba = _ramp(t, desc["backgroundStops"], f"{where}.backgroundStops")
    else:
        rgba = np.broadcast_to(_color(desc.get("background", "#00000000"), f"{where}.background"), (h, w, 4)).copy()
    rows = (h - 1 - np.arange(h, dtype=np.float64))[:, None] / h
    for i, layer in enumerate(desc.get("layers", [])):
        lw = f"{where}.layers[{i}]"
        line = value_noise(w, 1, int(_num(layer, "scale", lw, 6)), int(_num(layer, "octaves", lw, 5)),
                           int(_num(layer, "seed", lw, i)))[0]
        if layer.get("ridged", False):
            line = 1.0 - np.abs(line * 2.0 - 1.0)
        ridge = _num(layer, "base", lw) + _num(layer, "amplitude", lw) * line
        below = rows < ridge[None, :]
        top = _color(layer.get("color"), f"{lw}.color")
        bottom = _color(layer.get("bottomColor", layer.get("color")), f"{lw}.bottomColor")
        depth = np.clip((ridge[None, :] - rows) / max(1e-6, _num(layer, "fade", lw, 0.1)), 0.0, 1.0)
        shade = top[None, None, :] + (bottom - top)[None, None, :] * depth[:, :, None]
        # A soft edge of one pixel keeps the ridge line from stair-stepping.
        edge = np.clip((ridge[None, :] - rows) * h, 0.0, 1.0)[:, :, None]
        rgba = np.where(below[:, :, None], rgba * (1.0 - edge) + shade * edge, rgba)
    return rgba


FACE_AXES = {"+x": ((0, 0, -1), (0, -1, 0), (1, 0, 0)), "-x": ((0, 0, 1), (0, -1, 0), (-1, 0, 0)),
             "+y": ((1, 0, 0), (0, 0, 1), (0, 1, 0)), "-y": ((1, 0, 0), (0, 0, -1), (0, -1, 0)),
             "+z": ((1, 0, 0), (0, -1, 0), (0, 0, 1)), "-z": ((-1, 0, 0), (0, -1, 0), (0, 0, -1))}


def face_directions(face, w, h):
    """Unit directions through the texels of one cube face (Direct3D's cube
    map layout: u right, v down as seen from inside)."""
    right, down, forward = (np.array(a, dtype=np.float64) for a in FACE_AXES[face])
    u = (np.arange(w) + 0.5) / w * 2.0 - 1.0
    v = (np.arange(h) + 0.5) / h * 2.0 - 1.0
    d = forward[None, None, :] + u[None, :, None] * right[None, None, :] + v[:, None, None] * down[None, None, :]
    return d / np.linalg.norm(d, axis=-1, keepdims=True)


# The same for the "quad" geometry of a face of a box seen from inside: its
# picture's u runs along +Z (faces across X) or +X, its v down along -Y
# (faces across X and Z) or -Z (faces across Y).
QUAD_AXES = {"+x": ((0, 0, 1), (0, -1, 0), (1, 0, 0)), "-x": ((0, 0, 1), (0, -1, 0), (-1, 0, 0)),
             "+y": ((1, 0, 0), (0, 0, -1), (0, 1, 0)), "-y": ((1, 0, 0), (0, 0, -1), (0, -1, 0)),
             "+z": ((1, 0, 0), (0, -1, 0), (0, 0, 1)), "-z": ((1, 0, 0), (0, -1, 0), (0, 0, -1))}


def face_directions_quad(face, w, h):
    right, down, forward = (np.array(a, dtype=np.float64) for a in QUAD_AXES[face])
    u = (np.arange(w) + 0.5) / w * 2.0 - 1.0
    v = (np.arange(h) + 0.5) / h * 2.0 - 1.0
    d = forward[None, None, :] + u[None, :, None] * right[None, None, :] + v[:, None, None] * down[None, None, :]
    return d / np.linalg.norm(d, axis=-1, keepdims=True)


def _space(desc, where):
    """One face ("+x" ... "-z": where it lies) of the space box round the
    stars: a dark sky with a glowing band of the galaxy (about the plane
    normal to "pole") with dust lanes, faint nebulae and, unless
    "starDensity" is 0, a powder of tiny stars (the star field draws the
    catalogue's real ones)."""
    w, h = _size(desc, where)
    face = desc.get("face")
    if face not in FACE_AXES:
        raise DescriptionError(where, f"\"face\" must be one of {sorted(FACE_AXES)}")
    seed = int(_num(desc, "seed", where, 0))
    # "layout": "quad" (default) paints the face of a box of quads, "cube"
    # a face of a cube map.
    d = face_directions(face, w, h) if desc.get("layout") == "cube" else face_directions_quad(face, w, h)
    pole = np.array(desc.get("pole", [0.3, -0.5, 0.8]), dtype=np.float64)
    pole /= np.linalg.norm(pole)
    latitude = np.abs(d @ pole)
    width = _num(desc, "bandWidth", where, 0.22)
    cloud = _noise3(d, 3.0, 6, seed)
    band = np.exp(-(latitude / width) ** 2) * (0.55 + 0.9 * (cloud - 0.5))
    # Dark lanes of dust along the band's middle, fading out toward its
    # sides (no edge where they stop); a wide faint glow round it.
    lanes = np.clip(1.0 - 1.6 * np.maximum(0.0, _noise3(d, 6.0, 5, seed + 7) - 0.52) * 3.0, 0.25, 1.0)
    middle = np.exp(-(latitude / (width * 0.6)) ** 2)
    band = band * (1.0 - middle * (1.0 - lanes)) + _num(desc, "bandGlow", where, 0.0) * np.exp(-(latitude / (width * 2.5)) ** 2)
    band = np.clip(band, 0.0, 1.0)
    nebula = np.clip((_noise3(d, 2.0, 5, seed + 13) - 0.58) * 3.0, 0.0, 1.0) ** 2
    glint = _hash3(np.arange(w)[None, :] + 0 * np.arange(h)[:, None], np.arange(h)[:, None] + 0 * np.arange(w)[None, :],
                   np.full((h, w), "+x-x+y-y+z-z".index(face)), seed + 29)
    density = _num(desc, "starDensity", where, 0.004)
    stars = np.where((glint > 1.0 - density * (1.0 + 4.0 * band)) & (density > 0), glint, 0.0)
    background = _color(desc.get("background", "#020308"), f"{where}.background")
    glow = _color(desc.get("bandColor", "#8A86A8"), f"{where}.bandColor")
    haze = _color(desc.get("nebulaColor", "#6A2F58"), f"{where}.nebulaColor")
    rgb = (background[None, None, :3] + glow[None, None, :3] * band[:, :, None] * 0.6
           + haze[None, None, :3] * nebula[:, :, None] * 0.35 + 255.0 * stars[:, :, None] * 0.8)
    return np.concatenate([np.clip(rgb, 0, 255), np.full((h, w, 1), 255.0)], axis=2)


def _cells(desc, key, where, default):
    """A lattice size: one number, or [across, down] for clouds drawn out
    along one way."""
    value = desc.get(key, default)
    if isinstance(value, list) and len(value) == 2:
        return [max(1, int(c)) for c in value]
    return [max(1, int(_num(desc, key, where, default)))] * 2


def _noise_at(x, y, cells, octaves, seed, persistence=0.5):
    """Fractal value noise at the points (x, y) (picture widths, any
    shape), tiling over one width; the same lattice hash as value_noise."""
    total = np.zeros(np.shape(x))
    weight, weights = 1.0, 0.0
    with np.errstate(over="ignore"):
        for octave in range(octaves):
            px, py = cells[0] << octave, cells[1] << octave
            qx, qy = x * px, y * py
            ix, iy = np.floor(qx).astype(np.int64), np.floor(qy).astype(np.int64)
            fx, fy = qx - ix, qy - iy
            sx, sy = fx * fx * (3.0 - 2.0 * fx), fy * fy * (3.0 - 2.0 * fy)
            octave_seed = seed * 7919 + octave * 104729
            x0, x1, y0, y1 = ix % px, (ix + 1) % px, iy % py, (iy + 1) % py
            top = _hash(x0, y0, octave_seed) * (1.0 - sx) + _hash(x1, y0, octave_seed) * sx
            bottom = _hash(x0, y1, octave_seed) * (1.0 - sx) + _hash(x1, y1, octave_seed) * sx
            total += weight * (top * (1.0 - sy) + bottom * sy)
            weights += weight
            weight *= persistence
    return total / weights


def _clouds(desc, where):
    """A cloud layer seen from below, fading out toward the picture's rim (a
    round layer over the valley). The cover is fractal noise over a lattice
    of "scale" cells ([across, down] draws the clouds out into bands; each
    finer octave weighs "persistence" of the last, so a higher one tears
    the edges into wisps), its points pushed about by a coarser noise
    ("warp", in picture widths) so that the clouds curl and tear; "detail"
    adds finer billows. "banks": {"scale", "weight"} gathers the cloud into
    a few wide banks (a coarse noise added to the field), so that the sky
    holds broad uneven fields of cloud with clear sky between them rather
    than a scatter of lone puffs. Where the noise passes "cover" there is
    cloud, growing over "softness" to dense cloud that hides the stars
    behind it (alpha "opacity").
    "clearing": [inner, outer] (shares of the half-width) keeps the layer's
    middle clear, the cover growing from inner to outer.
    "lean": {"toward", "amount"} gathers the cloud toward one side of the
    layer: the field is raised by "amount" (a share of its range over
    "cover") toward the direction "toward" from the picture's middle
    (degrees counter-clockwise from its right toward its top, in the
    picture's own terms: where that falls in the sky depends on how the
    layer is laid and drawn, so choose it by looking) and lowered as much
    on the opposite side, so the banks there thicken and the far side
    clears.

    Colours, the same whichever way the layer turns: the thin cloud
    "color", thickening to "shadowColor" in the dense cores; the light of
    the glow low round the horizon falls on the sides of the billows that
    face the layer's rim, so those turn "rimColor" (the field is compared
    with itself "lightReach" picture widths further out: where it thins
    outward the cloud is lit), and far out toward the rim, low over the
    horizon, the lit cloud turns "horizonColor". A puff is so lit along
    its outer side only: no bright ring round a dark core."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    cells = _cells(desc, "scale", where, 6)
    octaves = int(_num(desc, "octaves", where, 5))
    persistence = _num(desc, "persistence", where, 0.5)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    x, y = (xx + 0.5) / w, (yy + 0.5) / h
    warp = _num(desc, "warp", where, 0.0)
    if warp > 0:
        wx = _noise_at(x, y, [max(1, c // 2) for c in cells], 3, seed + 101) - 0.5
        wy = _noise_at(x, y, [max(1, c // 2) for c in cells], 3, seed + 202) - 0.5
        x, y = x + warp * wx, y + warp * wy
    field = _noise_at(x, y, cells, octaves, seed, persistence)
    detail = _num(desc, "detail", where, 0.0)
    if detail > 0:
        fine = _noise_at(x, y, [c * 4 for c in cells], 3, seed + 303)
        field = field + detail * (fine - 0.5)
    banks = desc.get("banks")
    if banks is not None:
        if not isinstance(banks, dict):
            raise DescriptionError(where, "\"banks\" is {\"scale\": cells, \"weight\": share}")
        bank_cells = _cells(banks, "scale", f"{where}.banks", 3)
        field = field + _num(banks, "weight", f"{where}.banks", 0.5) * (
            _noise_at(x, y, bank_cells, 2, seed + 404) - 0.5)
    # "cover" is the share of the layer's middle under cloud, whatever the
    # seed's noise gathers round; the field is then counted from that
    # level up to its top, so "softness" and "depth" are shares of it.
    px, py = (xx + 0.5) / w * 2.0 - 1.0, (yy + 0.5) / h * 2.0 - 1.0
    r = np.hypot(px, py)
    middle = field[r < 0.6]
    level = np.quantile(middle, 1.0 - np.clip(_num(desc, "cover", where, 0.5), 0.0, 1.0))
    field = (field - level) / max(1e-6, np.quantile(middle, 0.995) - level)
    lean = desc.get("lean")
    if lean is not None:
        if not isinstance(lean, dict) or "toward" not in lean:
            raise DescriptionError(where, "\"lean\" is {\"toward\": azimuth, \"amount\": share}")
        toward = np.radians(_num(lean, "toward", f"{where}.lean"))
        azimuth = np.arctan2(-py, px)
        field = field + _num(lean, "amount", f"{where}.lean", 0.3) * np.cos(azimuth - toward)
    field = np.clip(field, -1.0, 1.0)
    density = np.clip(field / max(1e-6, _num(desc, "softness", where, 0.2)), 0.0, 1.0)
    alpha = density * density * (3.0 - 2.0 * density)
    alpha *= 1.0 - np.clip((r - 0.6) / 0.4, 0.0, 1.0)
    if "clearing" in desc:
        # A clear sky round the layer's middle: no cloud within the first
        # share of the half-width, full cover from the second on (so the
        # sky overhead stays open while clouds gather toward the horizon).
        inner, outer = (float(c) for c in desc["clearing"])
        if not 0.0 <= inner < outer:
            raise DescriptionError(where, "\"clearing\" is [inner, outer] with 0 <= inner < outer")
        opening = np.clip((r - inner) / (outer - inner), 0.0, 1.0)
        alpha *= opening * opening * (3.0 - 2.0 * opening)
    body = _color(desc.get("color", "#F4EEE8"), f"{where}.color")[:3]
    shadow = _color(desc.get("shadowColor", "#9A98A8"), f"{where}.shadowColor")[:3]
    rim = _color(desc.get("rimColor", desc.get("color", "#F4EEE8")), f"{where}.rimColor")[:3]
    thick = np.clip(field / max(1e-6, _num(desc, "depth", where, 0.6)), 0.0, 1.0)[..., None]
    rgb = body * (1.0 - thick) + shadow * thick
    # The field a little further out toward the rim (the nearest pixel):
    # where it is thinner there, this side of the billow faces the glow.
    reach = _num(desc, "lightReach", where, 0.01)
    outward_x, outward_y = px / np.maximum(r, 1e-6), py / np.maximum(r, 1e-6)
    sx = np.clip(np.rint(xx + outward_x * reach * w), 0, w - 1).astype(np.int64)
    sy = np.clip(np.rint(yy + outward_y * reach * h), 0, h - 1).astype(np.int64)
    shade = thick[..., 0]
    lit = np.clip((shade - shade[sy, sx]) / max(1e-6, _num(desc, "lightRange", where, 0.25)), 0.0, 1.0)
    lit = (lit * lit * (3.0 - 2.0 * lit))[..., None]
    if "horizonColor" in desc:
        low = _color(desc["horizonColor"], f"{where}.horizonColor")[:3]
        toward = (np.clip((r - 0.2) / 0.5, 0.0, 1.0) ** 1.5)[..., None]
        rim = rim * (1.0 - toward) + low * toward
    rgb = rgb * (1.0 - lit) + rim * lit
    return np.concatenate([rgb, 255.0 * alpha[:, :, None] * _num(desc, "opacity", where, 0.85)], axis=2)


def _streak(desc, where):
    """The falling star: bright at the head (top row), fading along the tail,
    soft across."""
    w, h = _size(desc, where)
    head = _color(desc.get("head", "#FFFFFFFF"), f"{where}.head")
    tail = _color(desc.get("tail", "#8090FF00"), f"{where}.tail")
    t = ((np.arange(h) + 0.5) / h)[:, None]
    x = ((np.arange(w) + 0.5) / w * 2.0 - 1.0)[None, :]
    across = np.exp(-(x / (0.35 + 0.5 * t)) ** 2)
    along = (1.0 - t) ** 1.5
    rgba = head[None, None, :] + (tail - head)[None, None, :] * t[:, :, None]
    rgba = np.broadcast_to(rgba, (h, w, 4)).copy()
    rgba[:, :, 3] *= across * along
    return rgba


def _light_map(desc, where):
    """Light baked onto a shape, texel by texel of its region: the sun's
    light by the angle of the ground (sun given as azimuth from +X toward +Y
    and elevation, degrees), shadows cast by the height field toward the sun
    (soft: a ray that passes close over a crest is partly lit), and sky
    light darkened in hollows (ambient occlusion from the height below the
    surrounding mean). The sun's colour counts "sunStrength" times, so that
    ground turned toward a low sun is fully lit. For the dusk after sunset:
    "sunHeights" keeps that light to the heights (alpenglow), and
    "skyGlow" adds the warmer light of the sky low over the glow to the
    faces turned toward it; "moon" ({"at": [azimuth, elevation], "color",
    "strength"}) the Moon's cool light to the faces turned toward it.

    "supersample": {"over": metres, "by": k} bakes a map whose texels are
    wider than "over" metres k times finer each way and gives each texel
    the mean of its k x k: ground patterns finer than a texel (small
    patches, flecks, tracks, the shade of single plants) then come in as
    their share of it, not as one point of them each, which from afar
    reads as a sprinkle of texel squares; finer maps are baked as they
    are."""
    w, h = _size(desc, where)
    shape = shapes.lookup(desc.get("shape"), f"{where}.shape")
    region = shape.region(desc, where)
    if "supersample" in desc:
        finer = desc["supersample"]
        sw = f"{where}.supersample"
        if not isinstance(finer, dict) or not isinstance(shape, shapes.HeightField):
            raise DescriptionError(sw, "is {\"over\": metres, \"by\": k} on a height field's map")
        by = int(_num(finer, "by", sw, 2))
        if by < 1 or by > 8:
            raise DescriptionError(sw, "\"by\" must be from 1 to 8")
        texel = max((region[2] - region[0]) / w, (region[3] - region[1]) / h)
        baked = dict(desc)
        del baked["supersample"]
        if by == 1 or texel <= _num(finer, "over", sw, 0.0):
            return _light_map(baked, where)
        baked["size"] = [w * by, h * by]
        return _light_map(baked, where).reshape(h, by, w, by, 4).mean(axis=(1, 3))
    u = (np.arange(w) + 0.5) / w
    v = (np.arange(h) + 0.5) / h
    uu, vv = np.meshgrid(u, v)
    if isinstance(shape, shapes.Ridge):
        # Its rows may lie by the distance over the surface, not the ground.
        u0, v0, u1, v1 = region
        ua = u0 + (u1 - u0) * uu
        t0, t1 = shape.light_row(ua, np.full_like(ua, v0)), shape.light_row(ua, np.full_like(ua, v1))
        vv = (shape.light_v(ua, t0 + (t1 - t0) * vv) - v0) / max(v1 - v0, 1e-12)
    p, n = shape.surface(uu, vv, region)
    relief = desc.get("relief", [])
    bumps = np.zeros((h, w))
    layers = []
    if not isinstance(relief, list):
        raise DescriptionError(where, "\"relief\" lists {\"metres\", \"height\", \"seed\"}")
    for i, bump in enumerate(relief):
        # Hummocks too small for the mesh, in the light only: a low sun
        # picks them out. Noise of "metres" cells, "height" metres high,
        # read at world places so that maps of any size agree.
        rw = f"{where}.relief[{i}]"
        cell, rise, bump_seed = _num(bump, "metres", rw), _num(bump, "height", rw), int(_num(bump, "seed", rw, i))
        value, gx, gy = point_noise(p[..., 0], p[..., 1], cell, 3, bump_seed, gradient=True)
        bumps = bumps + (value - 0.5) * rise
        layers.append((cell, (value - 0.5) * rise))
        n = n / n[..., 2:3] - np.stack([gx * rise, gy * rise, np.zeros_like(gx)], axis=-1)
        n = n / np.linalg.norm(n, axis=-1, keepdims=True)
    worn, scree = None, None
    if "gullies" in desc:
        if not isinstance(shape, shapes.Ridge):
            raise DescriptionError(f"{where}.gullies", "gullies are worn into the faces of a ridge")
        worn, scree = gullies.ridge_faces(desc["gullies"], f"{where}.gullies", shape, p, region)
        n = _bumped(n, p, -worn)
    azimuth, elevation = (math.radians(a) for a in desc.get("sun", [200, 25]))
    sun = np.array([math.cos(elevation) * math.cos(azimuth), math.cos(elevation) * math.sin(azimuth),
                    math.sin(elevation)])
    lambert = np.clip(n @ sun, 0.0, 1.0)
    lit = np.ones((h, w))
    if desc.get("shadows", True) and shape.shadow_height(p[..., 0], p[..., 1]) is not None:
        step = _num(desc, "shadowStep", where, 60.0)
        steps = int(_num(desc, "shadowSteps", where, 80))
        flat = math.hypot(sun[0], sun[1])
        rise = sun[2] / max(flat, 1e-6)
        # Shadows fall from the field's own heights, smooth at its spacing:
        # a large map traces them on every fourth texel and spreads them.
        k_step = 4 if min(w, h) >= 256 else 1
        sp = p if k_step == 1 else shape.surface(*np.meshgrid((np.arange(w // k_step) + 0.5) / (w // k_step),
                                                              (np.arange(h // k_step) + 0.5) / (h // k_step)),
                                                 region)[0]
        coarse = np.ones(sp.shape[:2])
        for k in range(1, steps + 1):
            dist = step * k * (1.0 + k / 20.0)
            x = sp[..., 0] + sun[0] / max(flat, 1e-6) * dist
            y = sp[..., 1] + sun[1] / max(flat, 1e-6) * dist
            clearance = sp[..., 2] + rise * dist - shape.shadow_height(x, y)
            # Penumbra: how close the ray passes over the ground, by distance.
            coarse = np.minimum(coarse, np.clip(0.5 + clearance / (dist * 0.05 + 5.0), 0.0, 1.0))
        if k_step == 1:
            lit = coarse
        else:
            ch, cw = coarse.shape
            lit = shapes.bilinear(coarse, np.clip(uu * cw - 0.5, 0, cw - 1), np.clip(vv * ch - 0.5, 0, ch - 1))
    floor = np.ones((h, w))
    if "plants" in desc:
        shade, floor = _plant_shade(desc["plants"], f"{where}.plants", shape, region, w, h, sun)
        lit = lit * shade
    occlusion = np.ones((h, w))
    strength = _num(desc, "occlusion", where, 0.0)
    if strength > 0:
        z = p[..., 2]
        k = max(1, w // 32)
        pad = np.pad(z, k, mode="edge")
        mean = np.zeros_like(z)
        for dy in range(-k, k + 1, max(1, k // 2)):
            for dx in range(-k, k + 1, max(1, k // 2)):
                mean += pad[k + dy:k + dy + h, k + dx:k + dx + w]
        mean /= len(range(-k, k + 1, max(1, k // 2))) ** 2
        occlusion = np.clip(1.0 - (mean - z) * strength, 0.4, 1.0)
    if worn is not None:
        # A gully's floor sees less of the sky; the scree fanned out under
        # it is fresh, paler rock.
        occlusion = occlusion * (1.0 - _num(desc, "gullyShade", where, 0.3) * worn / max(worn.max(), 1e-6))
    sun_color = _color(desc.get("sunColor", "#FFE8C8"), f"{where}.sunColor")[:3] / 255.0 \
        * _num(desc, "sunStrength", where, 2.4)
    if "sunHeights" in desc:
        # After sunset the low light reaches only the heights: the valley
        # lies in the earth's shadow, its line rising from "sunHeights"
        # [from, to] metres (a "sunLow" share of the light left below).
        low, high = (float(c) for c in desc["sunHeights"])
        rise = np.clip((p[..., 2] - low) / max(high - low, 1e-6), 0.0, 1.0)
        below = _num(desc, "sunLow", where, 0.0)
        lit = lit * (below + (1.0 - below) * rise * rise * (3.0 - 2.0 * rise))
    sky_color = _color(desc.get("skyColor", "#3C4460"), f"{where}.skyColor")[:3] / 255.0
    hidden = _sky_shade(desc, where, shape, region, w, h, p[..., 2], math.degrees(azimuth))
    sky = sky_color[None, None, :] * (0.5 + 0.5 * n[..., 2:3]) * hidden["sky"][..., None]
    if "skyGlow" in desc:
        # The bright sky low over the glow lights what turns toward it,
        # warmer than the sky overhead; level ground sees "glowWrap" of it.
        glow_color = _color(desc["skyGlow"], f"{where}.skyGlow")[:3] / 255.0
        wrap = _num(desc, "glowWrap", where, 0.25)
        toward = np.array([math.cos(azimuth), math.sin(azimuth), 0.0])
        facing = np.clip(wrap + (1.0 - wrap) * (n @ toward), 0.0, 1.0)
        sky = sky + glow_color[None, None, :] * (facing * hidden["glow"])[..., None]
    rgb = (sun_color[None, None, :] * (lambert * lit)[:, :, None]
           + sky * (occlusion * floor)[:, :, None])
    if "moon" in desc:
        # The Moon's cool light on the faces turned toward it, all the way
        # down: it stands high over the earth's shadow that keeps the glow's
        # light to the heights, and too faint to cast a shadow worth baking.
        mw = f"{where}.moon"
        moon = desc["moon"]
        if not isinstance(moon, dict) or "at" not in moon:
            raise DescriptionError(mw, "is {\"at\": [azimuth, elevation], \"color\", \"strength\"}")
        m_az, m_el = (math.radians(float(a)) for a in moon["at"])
        toward_moon = np.array([math.cos(m_el) * math.cos(m_az), math.cos(m_el) * math.sin(m_az), math.sin(m_el)])
        moon_color = _color(moon.get("color", "#A0B4E8"), f"{mw}.color")[:3] / 255.0 * _num(moon, "strength", mw, 0.3)
        moonlit = np.clip(n @ toward_moon, 0.0, 1.0) * occlusion
        if "skyShade" in desc:
            moonlit = moonlit * skyshade.cast(_plants, region, w, h, math.degrees(m_az) + 180.0, math.degrees(m_el))
        rgb = rgb + moon_color[None, None, :] * moonlit[:, :, None]
    if scree is not None:
        rgb = rgb * (1.0 + _num(desc, "scree", where, 0.15) * scree[..., None])
    if "crests" in desc:
        # The light map's own hummocks and gullies count as the mesh's form.
        ground = p.copy()
        ground[..., 2] += bumps - (0.0 if worn is None else worn)
        rgb = rgb * _crest_shade(desc["crests"], f"{where}.crests", ground)[..., None]
    if "tint" in desc:
        rgb = rgb * _surface_tint(desc["tint"], f"{where}.tint", shape, p, n, w, h, bumps,
                                  None if worn is None else worn / max(worn.max(), 1e-6), layers)
    if "haze" in desc:
        rgb = _haze(desc["haze"], f"{where}.haze", shape, p, n, rgb)
    # "gain": the light stored that many times brighter, for a detail map
    # over it whose mean is that much darker: a detail map can only darken
    # what it multiplies, so one about neutral has no room for a pale blade
    # or a flower brighter than the grass round it.
    rgb = rgb * _num(desc, "gain", where, 1.0)
    return np.concatenate([np.clip(rgb, 0.0, 1.0) * 255.0, _swards(desc, where, p)[..., None] * 255.0], axis=2)


def _swards(desc, where, p):
    """The light map's alpha: where the ground's detail map shows its second
    sward (1) rather than its first (0) ("swards": {"metres": the patches'
    lattice, "cut": the noise level above which the second lies, "edge":
    how far either side of it the two mix, "seed"}). Laid at world places,
    so the patches run on from one map to the next and never repeat: over a
    detail that repeats every few tens of metres they break its lattice.
    Without "swards" the alpha is 1 (opaque), as light maps always were."""
    if "swards" not in desc:
        return np.ones(p.shape[:2])
    sw = f"{where}.swards"
    swards = desc["swards"]
    if not isinstance(swards, dict) or "metres" not in swards:
        raise DescriptionError(sw, "is {\"metres\", \"cut\", \"edge\", \"seed\"}")
    metres = _num(swards, "metres", sw)
    edge = _num(swards, "edge", sw, 0.1)
    if metres <= 0 or edge <= 0:
        raise DescriptionError(sw, "\"metres\" and \"edge\" are above 0")
    cut = _num(swards, "cut", sw, 0.5)
    field = point_noise(p[..., 0], p[..., 1], metres, 3, int(_num(swards, "seed", sw, 0)))
    return _smoothstep_np(cut - edge, cut + edge, field)


def _box_mean(a, ky, kx):
    """The mean of a over (2 ky + 1) x (2 kx + 1) texels round each, the
    edges held."""
    for axis, k in ((0, ky), (1, kx)):
        if k < 1:
            continue
        pad = [(0, 0), (0, 0)]
        pad[axis] = (k + 1, k)
        c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis)
        a = (np.take(c, np.arange(2 * k + 1, c.shape[axis]), axis=axis)
             - np.take(c, np.arange(0, c.shape[axis] - 2 * k - 1), axis=axis)) / (2 * k + 1)
    return a


def _haze(desc, where, shape, p, n, rgb):
    """A ridge's light seen through the air between its lines of hills:

        "haze": {"color", "depth": [from, to], "most": share, "up": [all, none],
                 "mist": {"metres", "height", "share", "below", "maxSlope"},
                 "low": {"height", "share", "ragged", "metres", "seed"}}

    mixed toward "color" by up to "most" of the way, growing from nothing
    "from" metres behind the band's valley-side edge to all of it "to"
    metres behind, so each hill line stands paler than the one before it;
    with "up", all of it up to "all" metres high and none from "none";
    with "mist", up to "share" more in the hollows, by how far a texel
    lies under the mean of the ground "metres" round it ("height" metres
    for all of it), on ground lower than "below" metres and, with
    "maxSlope", gentler than that (1 - the normal's Z; none on ground that
    steep, all of it on ground half as steep), and with "low" more over
    the plain's ground (_low_air): the mist lying between the
    lines sets each crest off from the one behind. Mist never lies in a
    steep gully: read there, every gully down a face was a pale stripe
    from the tree line to the foot, the faces streaked. All of one
    even tone, the wooded hills read as one dark mass at the mountains'
    foot."""
    if not isinstance(desc, dict) or not isinstance(shape, shapes.Ridge):
        raise DescriptionError(where, "{\"color\", \"depth\", \"most\", \"mist\"} on a ridge's map")
    def growing(key):
        # [from, to] metres, from 0 and growing.
        pair = desc.get(key)
        if (not isinstance(pair, list) or len(pair) != 2
                or not all(isinstance(d, (int, float)) and not isinstance(d, bool) for d in pair)
                or not 0.0 <= pair[0] < pair[1]):
            raise DescriptionError(f"{where}.{key}", "is [from, to] metres, from 0 and growing")
        return float(pair[0]), float(pair[1])

    most = _num(desc, "most", where, 0.5)
    if not 0.0 <= most <= 1.0:
        raise DescriptionError(f"{where}.most", "is a share from 0 to 1")
    behind = -shape.in_front(p[..., 0], p[..., 1])
    weight = most * _smoothstep_np(*growing("depth"), behind)
    if "up" in desc:
        # The air thins upward: the rock over it stands clear.
        weight = weight * (1.0 - _smoothstep_np(*growing("up"), p[..., 2]))
    if "mist" in desc:
        mist, mw = desc["mist"], f"{where}.mist"
        if not isinstance(mist, dict):
            raise DescriptionError(mw, "an object {\"metres\", \"height\", \"share\", \"below\"}")
        z = p[..., 2]
        hollow = np.clip((_mean_round(p, _num(mist, "metres", mw, 1200.0)) - z)
                         / max(_num(mist, "height", mw, 200.0), 1e-6), 0.0, 1.0)
        low = np.clip((_num(mist, "below", mw, 1e9) - z) / 200.0, 0.0, 1.0)
        if "maxSlope" in mist:
            steepest = _num(mist, "maxSlope", mw)
            if not 0.0 < steepest <= 1.0:
                raise DescriptionError(f"{mw}.maxSlope", "is a slope (1 - the normal's Z) over 0, at most 1")
            low = low * np.clip(2.0 - 2.0 * (1.0 - n[..., 2]) / steepest, 0.0, 1.0)
        weight = weight + (1.0 - weight) * _num(mist, "share", mw, 0.3) * hollow * low
    if "low" in desc:
        weight = weight + (1.0 - weight) * _low_air(desc["low"], f"{where}.low", shape, p)
    weight = weight[..., None]
    return rgb * (1.0 - weight) + _color(desc.get("color", "#5A6A8C"), f"{where}.color")[:3] / 255.0 * weight


def _low_air(desc, where, shape, p):
    """{"height", "share", "clear", "ragged", "metres", "seed"}: the
    evening's air lying over the plain, up to "share" of the haze's colour
    low on the hills, thinning to none "height" metres over the ground they
    stand on, that height "ragged" by noise of "metres" cells; none on the
    first "clear" metres, where the hills' foot meets the meadow at its
    own distance and keeps its colour. Seen over a nearer crest of the
    meadow, the hills' lower slopes stood as dark as their tops, a dark
    band standing straight on the crest; paler low down, they stand back
    in the evening air behind it."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {\"height\", \"share\", \"clear\", \"ragged\", \"metres\", "
                                      "\"seed\"}")
    height, share = _num(desc, "height", where), _num(desc, "share", where, 0.4)
    clear, ragged = _num(desc, "clear", where, 0.0), _num(desc, "ragged", where, 0.0)
    if height <= 0.0 or not 0.0 <= share <= 1.0 or not 0.0 <= ragged < height or not 0.0 <= clear < height - ragged:
        raise DescriptionError(where, "\"height\" metres over 0, \"share\" 0 to 1, \"ragged\" and \"clear\" "
                                      "metres from 0 whose sum is under the height")
    top = height + (point_noise(p[..., 0], p[..., 1], _num(desc, "metres", where, 1500.0), 2,
                                int(_num(desc, "seed", where, 0))) - 0.5) * 2.0 * ragged
    over = shape.over_ground(p[..., 0], p[..., 1], p[..., 2])
    thin = np.clip(1.0 - over / top, 0.0, 1.0) ** 1.5
    if clear > 0.0:
        thin = thin * _smoothstep_np(0.0, clear, over)
    return share * thin


def _stands(desc, where, p):
    """-1 to 1: how far each texel of the surface p stands over (a rib, a
    crest) or under (a hollow, a gully) the mean of the ground "metres"
    round it, "height" metres for the whole of it."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {\"metres\", \"height\", \"amount\"}")
    mean = _mean_round(p, _num(desc, "metres", where, 300.0))
    return np.clip((p[..., 2] - mean) / max(_num(desc, "height", where, 100.0), 1e-6), -1.0, 1.0)


def _crest_shade(desc, where, p):
    """How much lighter the crests and spurs ("amount") and darker the
    hollows and gullies of the surface p are (_stands): the eye reads a
    face's ribs by that light and shade when the faces' own light alone is
    one even tone from afar."""
    return 1.0 + _num(desc, "amount", where, 0.2) * _stands(desc, where, p)


def _mean_round(p, metres):
    """The mean height of the surface p (a grid of texels) within about
    "metres" round each texel."""
    along = max(np.linalg.norm(np.diff(p, axis=1), axis=-1).mean(), 1e-6) if p.shape[1] > 1 else metres
    down = max(np.linalg.norm(np.diff(p, axis=0), axis=-1).mean(), 1e-6) if p.shape[0] > 1 else metres
    return _box_mean(p[..., 2], int(round(metres / down)), int(round(metres / along)))


def _fall_places(shape, p, where):
    """(along, fall) metres of a ridge's texels p: along its arc, and down
    its valley-side faces (the height plus the run outward, which both fall
    toward the valley), so noise read there with the fall shrunk is drawn
    out down the fall line, as the streaks of rock, snow and scree on a
    mountain's face run."""
    if not isinstance(shape, shapes.Ridge):
        raise DescriptionError(where, "is drawn down the fall line of a ridge's faces: a ridge's map")
    u, _ = shape.uv_at(p[..., 0], p[..., 1])
    run = np.hypot(p[..., 0] - shape.center[0], p[..., 1] - shape.center[1]) - shape.radii[0]
    return u * shape.arc_mid, p[..., 2] + run


def _streaked(desc, where, shape, p, metres, octaves, seed):
    """Noise of "metres" cells at the texels p; with "fall": k (a ridge's
    map) read along the arc and down the fall line, its cells k times as
    long down the faces as they are wide."""
    if "fall" not in desc:
        return point_noise(p[..., 0], p[..., 1], metres, octaves, seed)
    k = _num(desc, "fall", where)
    if k < 1:
        raise DescriptionError(f"{where}.fall", "is how many times longer down the fall line: at least 1")
    along, fall = _fall_places(shape, p, f"{where}.fall")
    # Each streak wanders across the face on its way down, widening and
    # narrowing as its neighbours close in and draw off, and breaks off and
    # starts again: drawn out evenly, the streaks stood side by side as
    # straight stripes of one width and tone from crest to foot.
    wander = point_noise(along, fall / k, metres * 2.0, 2, seed + 401) - 0.5
    streaks = point_noise(along + wander * metres * 2.0, fall / k, metres, octaves, seed) - 0.5
    pieces = point_noise(along, fall / max(1.0, k / 2.0), metres, 2, seed + 402) - 0.5
    return 0.5 + (0.8 * streaks + 0.6 * pieces) / math.hypot(0.8, 0.6)


def _tiers(desc, where, shape, p, seed):
    """(tier, share) of the texels p in the rock's tiers of "step" metres
    (counted from a ridge's base, where its "ledges" lie): the tier's
    number and how far up it each texel lies (0 at the gentle tread at its
    foot, toward 1 up the riser over it), the tiers' lines bent up and down
    by "bend" of a step over a few kilometres, so they are not contour
    lines."""
    step = _num(desc, "step", where)
    if step <= 0:
        raise DescriptionError(f"{where}.step", "is metres over 0")
    base = shape.base if isinstance(shape, shapes.Ridge) else 0.0
    bend = (point_noise(p[..., 0], p[..., 1], step * 16.0, 2, seed + 5) - 0.5) * 2.0 * _num(desc, "bend", where, 0.0)
    t = (p[..., 2] - base) / step + bend
    tier = np.floor(t)
    return tier, t - tier


def _bumped(n, p, height):
    """The normals n of the surface p (a grid of texels) raised by height
    (metres) along them: the light picks out relief the mesh does not
    have."""
    du, dv = np.gradient(p, axis=1), np.gradient(p, axis=0)
    lu = np.maximum(np.linalg.norm(du, axis=-1), 1e-6)
    lv = np.maximum(np.linalg.norm(dv, axis=-1), 1e-6)
    gu = np.gradient(height, axis=1) / lu
    gv = np.gradient(height, axis=0) / lv
    n = n - (gu / lu)[..., None] * du - (gv / lv)[..., None] * dv
    return n / np.maximum(np.linalg.norm(n, axis=-1, keepdims=True), 1e-12)


# The scattered plants of the description being built, (x, y, z, height)
# each: light maps of the ground lay their shade and shadows.
_plants = np.zeros((0, 4))


def set_plants(stands, drawn=None, crowns=None):
    """Gives the light maps the plants that stand on the ground, and where
    plants or stands of them are drawn (x, y, z, height; by default the
    plants themselves); and each plant's crown (width, pointed), for a lake's
    mirror (by default half as wide as tall, pointed)."""
    global _plants, _drawn, _crowns, plants_given
    plants_given += 1
    _plants = np.array([s[:4] for s in stands], dtype=np.float64).reshape(-1, 4)
    _drawn = None if drawn is None else np.array([d[:4] for d in drawn], dtype=np.float64).reshape(-1, 4)
    _crowns = (np.stack([_plants[:, 3] * 0.5, np.ones(len(_plants))], axis=1) if crowns is None
               else np.array([[float(w), float(bool(p))] for w, p in crowns], dtype=np.float64).reshape(-1, 2))


_drawn = None
_crowns = np.zeros((0, 2))
# How many times plants were given: what was cast from the plants before is
# stale once it changes.
plants_given = 0


# Where the description's objects placed on the ground stand: name ->
# (x, y, turn about Z in degrees), for the shade at their walls' feet.
_placed = {}


def set_placed(placed):
    """Gives the light maps the objects that stand on the ground."""
    _placed.clear()
    _placed.update(placed)


def _contact(plants, radius, x, y, texel):
    """The dark at the plants' feet over the texels' places x, y: a soft
    disc of "radius" metres under each, as dark in the middle as its
    texels are fine enough to show (a disc smaller than a texel darkens it
    by the share it covers)."""
    out = np.zeros(x.shape)
    if not len(plants):
        return out
    h, w = x.shape
    x0, y0 = x[0, 0] - 0.5 * texel[0], y[0, 0] - 0.5 * texel[1]
    sigma = np.sqrt(radius ** 2 + 0.25 * (texel[0] ** 2 + texel[1] ** 2) / 2.0)
    peak = (radius / sigma) ** 2
    reach = int(math.ceil(2.5 * float(sigma.max()) / min(texel)))
    col = np.floor((plants[:, 0] - x0) / texel[0]).astype(np.int64)
    row = np.floor((plants[:, 1] - y0) / texel[1]).astype(np.int64)
    for dr in range(-reach, reach + 1):
        for dc in range(-reach, reach + 1):
            r, c = row + dr, col + dc
            inside = (c >= 0) & (c < w) & (r >= 0) & (r < h)
            if not inside.any():
                continue
            d2 = ((x0 + (c[inside] + 0.5) * texel[0] - plants[inside, 0]) ** 2
                  + (y0 + (r[inside] + 0.5) * texel[1] - plants[inside, 1]) ** 2)
            np.add.at(out, (r[inside], c[inside]), peak[inside] * np.exp(-0.5 * d2 / sigma[inside] ** 2))
    return out


def _walls(desc, where, x, y, texel):
    """The dark round the walls of placed objects ("buildings": [{"object",
    "size": [across its X, across its Y], "reach": metres}]): darkest at the
    walls, fading over "reach" metres outward; each texel is the mean of
    four points in it, so a wall across a texel darkens part of it."""
    out = np.zeros(x.shape)
    if not isinstance(desc, list):
        raise DescriptionError(where, "lists {\"object\", \"size\": [x, y], \"reach\": m}")
    for i, building in enumerate(desc):
        bw = f"{where}[{i}]"
        name, size = building.get("object") if isinstance(building, dict) else None, building.get("size")
        if name not in _placed:
            raise DescriptionError(bw, f"\"object\" names an object of the description placed on the ground; "
                                       f"not {name!r}")
        if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, (int, float)) for v in size)):
            raise DescriptionError(bw, "\"size\" is [metres across its X, metres across its Y]")
        reach = max(0.1, _num(building, "reach", bw, 3.0))
        bx, by, turn = _placed[name]
        ca, sa = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        for ox in (-0.25, 0.25):
            for oy in (-0.25, 0.25):
                dx, dy = x + ox * texel[0] - bx, y + oy * texel[1] - by
                # Into the object's own axes, then the distance outside its footprint.
                lx, ly = dx * ca + dy * sa, -dx * sa + dy * ca
                ox_ = np.maximum(np.abs(lx) - 0.5 * size[0], 0.0)
                oy_ = np.maximum(np.abs(ly) - 0.5 * size[1], 0.0)
                out += 0.25 * np.exp(-np.hypot(ox_, oy_) / reach)
    return out


def _plant_shade(desc, where, shape, region, w, h, sun):
    """(sun, sky) factors of a light map's texels under the scattered plants:
    each plant's crown ("crown" times its height across, as a disc) keeps
    sky light from the ground under it ("floor" how much), and its shadow,
    "length" times as long as the low sun makes it (its crown's shadow
    fades into the ground's far off), keeps off the sun ("shadow" how
    much). Plants are laid as the share of a texel they cover, so maps of
    any texel size agree; where they crowd the ground darkens as under a
    wood."""
    if not isinstance(desc, dict) or not isinstance(shape, shapes.HeightField):
        raise DescriptionError(where, "\"plants\" is {\"crown\", \"floor\", \"shadow\"} on a height field's map")
    crown, floor_k, shadow_k, stretch = (_num(desc, k, where, d) for k, d in (("crown", 0.22), ("floor", 0.5),
                                                                              ("shadow", 0.8), ("length", 1.0)))
    x0, y0, x1, y1 = region
    tw, td = (x1 - x0) / w, (y1 - y0) / h
    flat = max(math.hypot(sun[0], sun[1]), 1e-6)
    length = _plants[:, 3] * flat / max(sun[2], 0.05) * stretch if len(_plants) else np.zeros(0)
    reach = float(length.max()) + 20.0 if len(length) else 0.0
    near = ((_plants[:, 0] > x0 - reach) & (_plants[:, 0] < x1 + reach)
            & (_plants[:, 1] > y0 - reach) & (_plants[:, 1] < y1 + reach)) if len(_plants) else np.zeros(0, bool)
    plants, length = _plants[near], length[near]
    under, shadow = np.zeros((h, w)), np.zeros((h, w))

    def lay(grid, x, y, share):
        col, row = np.floor((x - x0) / tw).astype(np.int64), np.floor((y - y0) / td).astype(np.int64)
        inside = (col >= 0) & (col < w) & (row >= 0) & (row < h)
        np.add.at(grid, (row[inside], col[inside]), share[inside])

    if len(plants):
        radius = np.maximum(plants[:, 3] * crown * 0.5, 0.5)
        lay(under, plants[:, 0], plants[:, 1], math.pi * radius ** 2 / (tw * td))
        # The shadow away from the sun, a band as wide as the crown.
        steps = int(min(64, math.ceil(float(length.max()) / min(tw, td)) + 1))
        for t in (np.arange(steps) + 0.5) / steps:
            lay(shadow, plants[:, 0] - sun[0] / flat * length * t, plants[:, 1] - sun[1] / flat * length * t,
                2.0 * radius * length / steps / (tw * td))
    under, shadow = skyshade.soften(under), skyshade.soften(shadow)
    sun_part, sky_part = 1.0 - shadow_k * (1.0 - np.exp(-shadow)), 1.0 - floor_k * (1.0 - np.exp(-under))
    contact_k = _num(desc, "contact", where, 0.0)
    if contact_k > 0 or "buildings" in desc:
        # At the feet of trunks and walls the ground sees little of the sky
        # or the glow whichever way it lies: the dark that sets them on it.
        gx = x0 + (np.arange(w) + 0.5) * tw
        gy = y0 + (np.arange(h) + 0.5) * td
        xx, yy = np.meshgrid(gx, gy)
        dark = np.zeros((h, w))
        feet = plants
        if _drawn is not None:
            # Dark only where something is drawn standing on the ground.
            feet = _drawn[(_drawn[:, 0] > x0 - 50) & (_drawn[:, 0] < x1 + 50)
                          & (_drawn[:, 1] > y0 - 50) & (_drawn[:, 1] < y1 + 50)]
        if contact_k > 0 and len(feet):
            radius = np.maximum(feet[:, 3] * _num(desc, "contactRadius", where, 0.12), 0.5)
            dark += contact_k * (1.0 - np.exp(-_contact(feet, radius, xx, yy, (tw, td))))
        if "buildings" in desc:
            dark += _num(desc, "wallShade", where, 0.6) * _walls(desc["buildings"], f"{where}.buildings", xx, yy,
                                                                 (tw, td))
        keep = 1.0 - np.clip(dark, 0.0, 0.85)
        sun_part, sky_part = sun_part * keep, sky_part * keep
    return sun_part, sky_part


def _sky_shade(desc, where, shape, region, w, h, ground, glow_azimuth):
    """{"sky", "glow"}: the shares of the sky's light and of the glow low
    in the west that the scattered plants leave each texel ("skyShade":
    {"reach": metres, "brighter": share, "low": share, "glow":
    {"elevation": degrees, "spread": tangent}}, told in skyshade.py); all
    of it without "skyShade"."""
    if "skyShade" not in desc:
        return {"sky": np.ones((h, w)), "glow": np.ones((h, w))}
    sw = f"{where}.skyShade"
    shade = desc["skyShade"]
    if not isinstance(shade, dict) or not isinstance(shape, shapes.HeightField):
        raise DescriptionError(sw, "is {\"reach\", \"brighter\", \"low\", \"glow\"} on a height field's map")
    glow = shade.get("glow", {})
    if not isinstance(glow, dict):
        raise DescriptionError(f"{sw}.glow", "is {\"elevation\": degrees, \"spread\": tangent}")
    dome = skyshade.dome(_plants, region, w, h, ground, glow_azimuth, _num(shade, "brighter", sw, 0.6),
                         _num(shade, "reach", sw, 80.0))
    low = skyshade.cast(_plants, region, w, h, glow_azimuth + 180.0, _num(glow, "elevation", f"{sw}.glow", 15.0),
                        _num(glow, "spread", f"{sw}.glow", 0.15))
    # The sky low over the glow, "low" of the sky's light, is what the
    # plants' long shadows keep off; the rest comes from all the dome.
    share = _num(shade, "low", sw, 0.35)
    return {"sky": (1.0 - share) * dome + share * low, "glow": low}


@functools.lru_cache(maxsize=16)
def _field_noise(cells, octaves, seed):
    """One noise over a whole field, made once for all its maps."""
    return value_noise(1024, 1024, cells, octaves, seed)


def _ground_noise(shape, p, w, h, cells, octaves, seed):
    """Noise over a light map's texels. On a height field it is laid over
    the whole field ("cells" lattice cells across it) and read at the
    texels' places, so the maps of neighbouring blocks continue one
    another; elsewhere it spans the picture."""
    if not isinstance(shape, shapes.HeightField):
        return value_noise(w, h, cells, octaves, seed)
    x0, y0, x1, y1 = shape.region({}, "ground noise")
    field = _field_noise(cells, octaves, seed)
    return shapes.bilinear(field, (p[..., 0] - x0) / (x1 - x0) * 1023.0, (p[..., 1] - y0) / (y1 - y0) * 1023.0)


def _surface_tint(desc, where, shape, p, n, w, h, bumps=None, worn=None, relief=None):
    """The ground's own colour, baked with its light (the diffuse map over it
    is then a neutral detail texture): "flat" ground, "steep" rock where the
    normal's Z falls below "steepFrom", "high" ground above "highFrom"
    metres (on gentle slopes; with "highRagged" that line wanders up and
    down by as many metres, with "highBare" {"metres", "cover", "softness",
    "seed"} rock breaks through it in patches; it holds on ground up to
    1 / "highSteep" (2.5) out of level, on twice as steep ground
    "highHold" metres over the line, so the highest summits carry the most;
    with "couloirs" {"below": metres, "share": s} it fills the floors of
    the ridge's gullies, steep or not, down to "below" metres under the
    line, "share" of the way up their walls; "highAspect" (_aspect) moves
    the line up and down by the way the ground faces, "highRibs"
    {"metres", "height", "amount"} strips it off the ribs that stand up to
    "height" over the ground round them (_stands), "highLedges"
    (_ledge_snow) lays it along the treads of the rock's tiers, "highHollows"
    (_hollow_snow) in the hollows below the line on steeper ground;
    "groundShare" (1) is the share of its own colour all the ground but
    the snow keeps, for a diffuse map
    brighter by its inverse), "low" ground below "lowUntil" metres (with
    "lowNearBasins" only round the shape's lake basins, out to "lowReach"
    times a basin's radius, 1.3 by default), "patches" of other
    ground (woods, dry grass) laid by noise; mixed softly, and varied by
    noise of "variation" strength. On a height field the noises' "scale"
    and "variationScale" count lattice cells across the whole field; a
    patch with "metres" in place of "scale" lies on noise of cells that
    many metres wide, read at the texels' places (fine patches, sharp in
    light maps of any size; on a ridge's map with "fall": k drawn out k
    times down the fall line, _streaked, as "highBare" and "talus" may
    be), and "fine" lists such layers of brightness
    and colour ({"metres", "amount", "seed", optional "color" the
    brighter side leans to}) that give the ground near the cameras
    texture between the patches. A patch may keep to slopes over
    "minSlope", to ground "above" or "below" a height (its line "ragged" by
    that many metres of noise, "blend" metres soft), or to the belt
    before the foot of the "ranges" it names (_before_ranges); the patches
    listed under "over" are laid last of all, only rock too steep for them
    ("steep") over them, then the "strata" (_strata). Over the patches,
    "rises" (_rises), "fields" (_fields) and "tracks" (_tracks) give the
    level ground the larger shapes a land seen from a few hundred metres
    has."""
    def colour(key, default):
        return _color(desc.get(key, default), f"{where}.{key}")[:3] / 255.0

    z = p[..., 2]
    slope = 1.0 - n[..., 2]
    tint = np.broadcast_to(colour("flat", "#6A8A3A"), (h, w, 3)).copy()
    tint = _patches(desc, "patches", where, shape, p, slope, w, h, tint)
    if "talus" in desc:
        tint = _talus(desc["talus"], f"{where}.talus", shape, p, tint)
    if "foot" in desc:
        tint = _foot(desc["foot"], f"{where}.foot", shape, p, slope, tint)
    if "rises" in desc:
        rises = desc["rises"]
        for i, layer in enumerate(rises if isinstance(rises, list) else [rises]):
            rw = f"{where}.rises" + (f"[{i}]" if isinstance(rises, list) else "")
            tint = _rises(layer, rw, shape, p, slope, bumps if relief is None else relief, tint)
    if "fields" in desc:
        tint = _fields(desc["fields"], f"{where}.fields", p, slope, tint)
    for key in ("rills", "tracks"):
        for i, track in enumerate(desc.get(key, [])):
            tint = _tracks(track, f"{where}.{key}[{i}]", p, slope, tint)
    for i, path in enumerate(desc.get("paths", [])):
        tint = _path(path, f"{where}.paths[{i}]", shape, p, slope, tint)
    if "low" in desc:
        until = _num(desc, "lowUntil", where, 0.0)
        blend = max(1.0, _num(desc, "lowBlend", where, 10.0))
        weight = np.clip((until - z) / blend, 0.0, 1.0)
        if desc.get("lowNearBasins", False):
            # Shores only, "lowUntil" metres over the lowest point of each
            # basin's rim: low ground elsewhere in the valley stays as it is.
            weight = np.zeros_like(z)
            for cx, cy, radius, rim in getattr(shape, "basins", []):
                distance = np.hypot(p[..., 0] - cx, p[..., 1] - cy)
                reach = _num(desc, "lowReach", where, 1.3)
                near = np.clip((radius * reach - distance) / (radius * 0.3), 0.0, 1.0)
                weight = np.maximum(weight, near * np.clip((rim + until - z) / blend, 0.0, 1.0))
        weight = weight[:, :, None]
        tint = tint * (1.0 - weight) + colour("low", "#B0A078") * weight
    if "shore" in desc:
        tint = _shore_tint(desc["shore"], f"{where}.shore", shape, p, tint, slope)
    if "high" in desc:
        start = _num(desc, "highFrom", where, 1e9)
        ragged = _num(desc, "highRagged", where, 0.0)
        if ragged > 0:
            # A snow line that climbs the ribs and reaches down the hollows,
            # never level along the crest.
            start = start + (point_noise(p[..., 0], p[..., 1], ragged * 4.0, 3,
                                         int(_num(desc, "seed", where, 0)) + 211) - 0.5) * 2.0 * ragged
        if "highAspect" in desc:
            start = start + _aspect(desc["highAspect"], f"{where}.highAspect", n)
        blend = max(1.0, _num(desc, "highBlend", where, 200.0))
        steep = _num(desc, "highSteep", where, 2.5)
        if "highHold" in desc:
            # Higher up the snow clings to steeper rock: the summits over
            # the line are white, not only their gentlest shoulders.
            steep = steep / (1.0 + np.clip((z - start) / max(1.0, _num(desc, "highHold", where)), 0.0, 1.0))
        weight = np.clip((z - start) / blend, 0.0, 1.0) * np.clip(1.0 - slope * steep, 0.0, 1.0)
        if "couloirs" in desc and worn is not None:
            # Snow slides off the faces into the gullies and lies there
            # below the line in long white tongues, on rock too steep to
            # hold it elsewhere.
            cw = f"{where}.couloirs"
            couloirs = desc["couloirs"]
            if not isinstance(couloirs, dict):
                raise DescriptionError(cw, "an object {\"below\": metres, \"share\": s}")
            reach = _num(couloirs, "below", cw, 300.0)
            floor = np.clip((worn - (1.0 - _num(couloirs, "share", cw, 0.5))) * 4.0, 0.0, 1.0)
            weight = np.maximum(weight, floor * np.clip((z - start + reach) / blend, 0.0, 1.0))
        if "highBare" in desc:
            # Rock breaking through the snow in patches, so a summit's cap is
            # not one white sheet up close.
            bare, bw = desc["highBare"], f"{where}.highBare"
            if not isinstance(bare, dict):
                raise DescriptionError(bw, "an object {\"metres\", \"cover\", \"softness\", \"seed\"}")
            field = _streaked(bare, bw, shape, p, _num(bare, "metres", bw), 4, int(_num(bare, "seed", bw, 0)))
            field = np.clip((field - 0.5) * 2.0 + 0.5, 0.0, 1.0)
            weight = weight * (1.0 - np.clip((field - (1.0 - _num(bare, "cover", bw, 0.3)))
                                             / max(1e-6, _num(bare, "softness", bw, 0.1)), 0.0, 1.0))
        if "highRibs" in desc:
            # The wind strips the ribs and the snow drifts into the hollows
            # between them: a snowy face reads by its ribs of dark rock.
            rw = f"{where}.highRibs"
            ground = p.copy()
            ground[..., 2] += (0.0 if bumps is None else bumps)
            stands = _stands(desc["highRibs"], rw, ground)
            weight = weight * np.clip(1.0 - _num(desc["highRibs"], "amount", rw, 0.5) * stands, 0.0, 1.0)
        if "highHollows" in desc:
            weight = np.maximum(weight, _hollow_snow(desc["highHollows"], f"{where}.highHollows", p, bumps, slope,
                                                     start, blend))
        if "highLedges" in desc:
            weight = np.maximum(weight, _ledge_snow(desc["highLedges"], f"{where}.highLedges", shape, p, slope,
                                                    start, blend))
        snow = weight[:, :, None]
    # Ground laid over everything above (the plain's grass, its fields and
    # tracks, the pale high ground): the woods and scree at the mountains'
    # feet, which no meadow shows through.
    tint = _patches(desc, "over", where, shape, p, slope, w, h, tint)
    if "steep" in desc:
        steep_from = 1.0 - _num(desc, "steepFrom", where, 0.85)
        weight = np.clip((slope - steep_from) / 0.08, 0.0, 1.0)[:, :, None]
        tint = tint * (1.0 - weight) + colour("steep", "#7A7268") * weight
    if "strata" in desc:
        tint = tint * _strata(desc["strata"], f"{where}.strata", shape, p, slope)[:, :, None]
    if "high" in desc:
        # Laid over the steep rock: the snow's weight keeps it off ground
        # too steep to hold it, but a couloir holds it on a steep face. All
        # else only "groundShare" of its colour, for a diffuse map that much
        # brighter over it: so much whiter is the snow than the rock.
        tint = tint * _num(desc, "groundShare", where, 1.0) * (1.0 - snow) + colour("high", "#E8ECF0") * snow
    amount = _num(desc, "variation", where, 0.0)
    if amount > 0:
        field = _ground_noise(shape, p, w, h, int(_num(desc, "variationScale", where, 8)), 4,
                              int(_num(desc, "seed", where, 0)))
        tint = tint * (1.0 + (field[:, :, None] - 0.5) * 2.0 * amount)
    fine = desc.get("fine", [])
    if not isinstance(fine, list):
        raise DescriptionError(where, "\"fine\" lists {\"metres\", \"amount\", \"seed\"}")
    for i, layer in enumerate(fine):
        fw = f"{where}.fine[{i}]"
        field = point_noise(p[..., 0], p[..., 1], _num(layer, "metres", fw), 3, int(_num(layer, "seed", fw, i)))
        field = np.clip((field - 0.5) * 2.2, -1.0, 1.0)[:, :, None]
        amount = _num(layer, "amount", fw, 0.1)
        if "color" in layer:
            lean = _color(layer["color"], f"{fw}.color")[:3] / 255.0
            weight = np.clip(field, 0.0, 1.0) * amount
            tint = tint * (1.0 - weight) + lean * np.mean(tint, axis=2, keepdims=True) / max(lean.mean(), 1e-6) * weight
        else:
            tint = tint * (1.0 + field * amount)
    return tint


def _patches(desc, key, where, shape, p, slope, w, h, tint):
    """tint with the list of patches under "key" laid over it in turn."""
    z = p[..., 2]
    patches = desc.get(key, [])
    if not isinstance(patches, list):
        raise DescriptionError(where, f"\"{key}\" lists " + "{\"color\", \"cover\", \"scale\", \"seed\"}")
    for i, patch in enumerate(patches):
        # Patches of another ground (wood, dry grass) where noise passes
        # 1 - "cover", on ground no steeper than "maxSlope" (1 - normal Z).
        pw = f"{where}.{key}[{i}]"
        if "metres" in patch:
            px, py = p[..., 0], p[..., 1]
            if "stretch" in patch:
                # Drawn out "stretch" [times, toward degrees]: drifts of grass
                # that run with the lie of the wind and the land, not round blots.
                stretch = patch["stretch"]
                if (not isinstance(stretch, list) or len(stretch) != 2
                        or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in stretch)
                        or stretch[0] < 1):
                    raise DescriptionError(f"{pw}.stretch", "is [times (at least 1), toward degrees]")
                a = math.radians(stretch[1])
                px, py = (px * math.cos(a) + py * math.sin(a)) / stretch[0], -px * math.sin(a) + py * math.cos(a)
            if "fall" in patch:
                field = _streaked(patch, pw, shape, p, _num(patch, "metres", pw), 4, int(_num(patch, "seed", pw, i)))
            else:
                field = point_noise(px, py, _num(patch, "metres", pw), 4, int(_num(patch, "seed", pw, i)))
        else:
            field = _ground_noise(shape, p, w, h, int(_num(patch, "scale", pw, 8)), 4,
                                  int(_num(patch, "seed", pw, i)))
        field = np.clip((field - 0.5) * 2.0 + 0.5, 0.0, 1.0)
        weight = np.clip((field - (1.0 - _num(patch, "cover", pw, 0.3))) / max(1e-6, _num(patch, "softness", pw, 0.08)),
                         0.0, 1.0)
        weight *= _below_slope(patch, pw, slope)
        if "minSlope" in patch:
            weight *= np.clip((slope - _num(patch, "minSlope", pw)) / 0.04, 0.0, 1.0)
        if "above" in patch:
            weight *= np.clip((z - _num(patch, "above", pw)) / 20.0, 0.0, 1.0)
        if "ranges" in patch:
            weight *= _before_ranges(patch["ranges"], f"{pw}.ranges", p, int(_num(patch, "seed", pw, i)))
        if "below" in patch:
            # A line of height (a tree line) that climbs the spurs and
            # dips in the gullies by up to "ragged" metres, never level.
            line = _num(patch, "below", pw)
            ragged = _num(patch, "ragged", pw, 0.0)
            if ragged > 0:
                line = line + (point_noise(p[..., 0], p[..., 1], ragged * 4.0, 3,
                                           int(_num(patch, "seed", pw, i)) + 101) - 0.5) * 2.0 * ragged
            weight *= np.clip((line - z) / max(1.0, _num(patch, "blend", pw, 40.0)), 0.0, 1.0)
        weight = weight[:, :, None] * _num(patch, "strength", pw, 1.0)
        tint = tint * (1.0 - weight) + _color(patch.get("color"), f"{pw}.color")[:3] / 255.0 * weight
    return tint


def _before_ranges(desc, where, p, seed):
    """0 to 1: how near the places p lie to the foot of the named ranges,

        "ranges": {"names": [ridge, ...], "within": metres, "ragged": metres}

    1 at a range's valley-side edge and beyond, 0 "within" metres in front
    of it, reaching out up to "ragged" metres farther in places. The plain
    then turns into the ground the ranges' foot is clad in (forest, scree)
    over a ragged belt before the mountains rather than meeting them along
    one line."""
    if not isinstance(desc, dict) or not isinstance(desc.get("names"), list) or not desc["names"]:
        raise DescriptionError(where, "{\"names\": [ridge, ...], \"within\": metres, \"ragged\": metres}")
    within = _num(desc, "within", where, 2000.0)
    if within <= 0:
        raise DescriptionError(where, "\"within\" is metres over 0")
    front = np.full(p.shape[:2], np.inf)
    for k, name in enumerate(desc["names"]):
        ridge = shapes.lookup(name, f"{where}.names[{k}]")
        if not isinstance(ridge, shapes.Ridge):
            raise DescriptionError(f"{where}.names[{k}]", "names a ridge")
        front = np.minimum(front, ridge.in_front(p[..., 0], p[..., 1]))
    ragged = _num(desc, "ragged", where, 0.0)
    if ragged > 0:
        # Tongues reaching out onto the plain, never a gap at the foot.
        front = front - point_noise(p[..., 0], p[..., 1], ragged * 3.0, 3, seed + 307) * ragged
    return np.clip(1.0 - front / within, 0.0, 1.0)


def _talus(desc, where, shape, p, tint):
    """{"color", "strength", "metres", "seed"}: the scree fanned out at the
    foot of a ridge's faces (its shape's "talus") in its own colour over
    the woods and pasture there, by the depth of the scree, streaked down
    the fans by noise of "metres" cells, so the foot reads as fallen rock
    between the forest and the face rather than forest running up to a
    wall."""
    if not isinstance(desc, dict) or not isinstance(shape, shapes.Ridge):
        raise DescriptionError(where, "{\"color\", \"strength\", \"metres\", \"seed\"} on a ridge's map")
    share = shape.talus_share(p[..., 0], p[..., 1])
    streaks = _streaked(desc, where, shape, p, _num(desc, "metres", where, 120.0), 3, int(_num(desc, "seed", where, 0)))
    weight = _smoothstep_np(0.05, 0.6, share) * (0.55 + 0.45 * np.clip((streaks - 0.3) * 2.5, 0.0, 1.0))
    weight = (weight * _num(desc, "strength", where, 0.8))[:, :, None]
    return tint * (1.0 - weight) + _color(desc.get("color", "#9C968A"), f"{where}.color")[:3] / 255.0 * weight


def _foot(desc, where, shape, p, slope, tint):
    """{"color", "height", "ragged", "metres", "maxSlope", "strength",
    "seed"}: the plain's own ground climbing the foot of a ridge's hills up
    to "height" metres over the ground they stand on, its upper edge
    "ragged" by that many metres of noise of "metres" cells, on slopes
    gentler than "maxSlope": dark woods from the first metre made the foot
    a hard line against the pale plain from every side, where the meadow
    now runs on up the hills to a wandering edge of the woods."""
    if not isinstance(desc, dict) or not isinstance(shape, shapes.Ridge):
        raise DescriptionError(where, "{\"color\", \"height\", \"ragged\", \"metres\", \"maxSlope\", "
                                      "\"strength\", \"seed\"} on a ridge's map")
    height = _num(desc, "height", where)
    if height <= 0:
        raise DescriptionError(f"{where}.height", "is metres over 0")
    over = shape.over_ground(p[..., 0], p[..., 1], p[..., 2])
    edge = height + (point_noise(p[..., 0], p[..., 1], _num(desc, "metres", where, 600.0), 3,
                                 int(_num(desc, "seed", where, 0))) - 0.5) * 2.0 * _num(desc, "ragged", where, 0.0)
    weight = _smoothstep_np(0.0, 1.0, (edge - over) / max(0.25 * height, 1.0)) * _below_slope(desc, where, slope)
    weight = (weight * _num(desc, "strength", where, 0.8))[:, :, None]
    return tint * (1.0 - weight) + _color(desc.get("color", "#4A5A34"), f"{where}.color")[:3] / 255.0 * weight


def _aspect(desc, where, n):
    """Metres the snow line climbs on ground turned toward "toward" degrees
    (the low sun's side, where the snow melts first) and falls on ground
    turned away, up to "metres" on a face standing upright ({"toward",
    "metres"}): a range holds its snow lower on its shaded faces."""
    if not isinstance(desc, dict) or "metres" not in desc:
        raise DescriptionError(where, "an object {\"toward\": degrees, \"metres\": m}")
    a = math.radians(_num(desc, "toward", where, 180.0))
    return _num(desc, "metres", where) * (n[..., 0] * math.cos(a) + n[..., 1] * math.sin(a))


def _hollow_snow(desc, where, p, bumps, slope, start, blend):
    """0 to 1: snowfields lying in the hollows high up, the cirques and the
    heads of the gullies ({"metres", "height", "below", "steep"}): by how
    far a texel lies under the mean of the ground "metres" round it (all of
    it "height" metres under, _stands), from "below" metres under the snow
    line up, on ground up to 1 / "steep" out of level. The snow drifts into
    the hollows and lies there long after the ribs are bare: with the line
    and the slope alone, a range's steep upper faces held none and stood
    as bare rock to their tops, no snowfields between the buttresses."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {\"metres\", \"height\", \"below\", \"steep\"}")
    ground = p.copy()
    ground[..., 2] += 0.0 if bumps is None else bumps
    hollow = np.clip(-2.0 * _stands(desc, where, ground), 0.0, 1.0)
    held = np.clip(1.0 - slope * _num(desc, "steep", where, 1.2), 0.0, 1.0)
    above = np.clip((p[..., 2] - start + _num(desc, "below", where, 0.0)) / blend, 0.0, 1.0)
    return hollow * held * above


def _ledge_snow(desc, where, shape, p, slope, start, blend):
    """0 to 1: snow lying on the gentle treads of the rock's tiers
    (_tiers), on faces too steep to hold it elsewhere, from "below" metres
    under the snow line up ({"step", "width", "steep", "below", "cover",
    "bend", "seed"}): "width" the share of a step each tread holds snow
    over, up to ground 1 / "steep" out of level, broken along the ledges
    where noise passes "cover". Seen from the valley, a face above the line
    is ruled by thin white bands along its strata."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {\"step\", \"width\", \"steep\", \"below\", \"cover\", \"seed\"}")
    seed = int(_num(desc, "seed", where, 0))
    _, share = _tiers(desc, where, shape, p, seed)
    width = max(_num(desc, "width", where, 0.12), 1e-3)
    tread = np.clip(1.0 - np.minimum(share, 1.0 - share) / width, 0.0, 1.0)
    held = np.clip(1.0 - slope * _num(desc, "steep", where, 1.0), 0.0, 1.0)
    step = _num(desc, "step", where)
    broken = np.clip((point_noise(p[..., 0], p[..., 1], step * 4.0, 3, seed + 1) - (1.0 - _num(desc, "cover", where, 0.7)))
                     / 0.1, 0.0, 1.0)
    above = np.clip((p[..., 2] - start + _num(desc, "below", where, 0.0)) / blend, 0.0, 1.0)
    return np.clip(tread * 2.0, 0.0, 1.0) * held * broken * above


def _strata(desc, where, shape, p, slope):
    """Brightness of the rock's tiers (_tiers), each of its own tone, up to
    "amount" lighter or darker ({"step", "amount", "minSlope", "bend",
    "seed"}), on ground steeper than "minSlope": the beds a face is built of,
    laid once over a whole range, so they never repeat as the rock picture
    over them does."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {\"step\", \"amount\", \"minSlope\", \"bend\", \"seed\"}")
    seed = int(_num(desc, "seed", where, 0))
    tier, _ = _tiers(desc, where, shape, p, seed)
    with np.errstate(over="ignore"):
        tone = _hash(tier.astype(np.int64), np.zeros(tier.shape, dtype=np.int64), seed) - 0.5
    rock = np.clip((slope - _num(desc, "minSlope", where, 0.0)) / 0.1, 0.0, 1.0)
    out = 1.0 + 2.0 * _num(desc, "amount", where, 0.1) * tone * rock
    if "lines" in desc:
        # A dark line under the lip of each bed, where its harder top juts
        # over the softer rock under it and shades it: beds of tone alone
        # left a near face as smooth as clay, with no break in it. Broken
        # into lengths, as a ledge weathers away in places.
        lw = f"{where}.lines"
        lines = desc["lines"]
        if not isinstance(lines, dict):
            raise DescriptionError(lw, "an object {\"width\", \"amount\", \"cover\", \"metres\"}")
        width = _num(lines, "width", lw, 0.15)
        if not 0.0 < width < 1.0:
            raise DescriptionError(f"{lw}.width", "is a share of a bed over 0, under 1")
        _, share = _tiers(desc, where, shape, p, seed)
        under = _smoothstep_np(1.0 - width, 1.0 - 0.3 * width, share)
        kept = _smoothstep_np(1.0 - _num(lines, "cover", lw, 0.6) - 0.1, 1.0 - _num(lines, "cover", lw, 0.6) + 0.1,
                              point_noise(p[..., 0], p[..., 1], _num(lines, "metres", lw, 300.0), 2, seed + 11))
        out = out * (1.0 - _num(lines, "amount", lw, 0.3) * under * kept * rock)
    return out


def _texel(p):
    """The metres between neighbouring texels of a light map."""
    if p.shape[1] > 1:
        return float(np.hypot(p[0, 1, 0] - p[0, 0, 0], p[0, 1, 1] - p[0, 0, 1]))
    return 1.0


def _below_slope(desc, where, slope):
    """1 on ground gentler than "maxSlope", fading to 0 over the next 0.04."""
    return np.clip((_num(desc, "maxSlope", where, 1.0) - slope) / 0.04, 0.0, 1.0)


def _mix(tint, colour, weight):
    return tint * (1.0 - weight[..., None]) + colour * weight[..., None]


def _rises(desc, where, shape, p, slope, bumps, tint):
    """Pale dry grass on the rises and lusher grass in the hollows:

        "rises": {"metres": m, "range": m, "dry": colour, "lush": colour,
                  "strength": s, "maxSlope": s}

    by the ground's height over the mean of a ring "metres" round it (plus
    the hummocks of the light's relief no wider than the ring, so the pale
    grass crowns what the low light picks out), wholly "dry" or "lush"
    "range" metres above or below it. The eye reads the lie of a plain by
    this where the light alone, dim and from the sky, leaves it flat. A
    list of them lays each in turn: a ring of a few tens of metres with a
    range of a metre or so gives the hummocks their own wet, dark hollows
    and dry knolls, which a ring of hundreds of metres, ruled by the broad
    swells, leaves as one tone. bumps is the relief's sum, or its layers
    [(metres, heights)]."""
    if not isinstance(desc, dict) or not isinstance(shape, shapes.HeightField):
        raise DescriptionError(where, "\"rises\" is {\"metres\", \"range\", \"dry\", \"lush\"} on a height field")
    radius = _num(desc, "metres", where, 250.0)
    if isinstance(bumps, list):
        # A swell wider than the ring would lift all of it alike.
        bumps = sum((heights for metres, heights in bumps if metres <= radius), 0.0)
    x, y, z = p[..., 0], p[..., 1], p[..., 2]
    ring = np.zeros_like(z)
    for k in range(8):
        a = k * math.pi / 4.0
        ring += shape.height(x + radius * math.cos(a), y + radius * math.sin(a))
    above = z - ring / 8.0 + (0.0 if bumps is None else bumps)
    t = np.clip(above / max(_num(desc, "range", where, 6.0), 1e-6), -1.0, 1.0)
    keep = _below_slope(desc, where, slope) * _num(desc, "strength", where, 0.6)
    if hasattr(shape, "shore_distance"):
        # Ground whose ring reaches over a lake is no rise or hollow of the
        # meadow: the bed below on one side and the bank above on the other
        # laid the bank's foot lush and near black, in tongues drawn by the
        # coves, and its brow pale; from the water the tongues stood up the
        # bank as large dark peaks with nothing to cast them.
        keep = keep * _smoothstep_np(radius, 2.0 * radius + 60.0, shape.shore_distance(x, y)[0])
    tint = _mix(tint, _color(desc.get("dry", "#A89C66"), f"{where}.dry")[:3] / 255.0, np.clip(t, 0.0, 1.0) * keep)
    return _mix(tint, _color(desc.get("lush", "#3C5028"), f"{where}.lush")[:3] / 255.0, np.clip(-t, 0.0, 1.0) * keep)


def _cell_hash(ix, iy, seed):
    with np.errstate(over="ignore"):
        return _hash(ix, iy, seed)


def _fields(desc, where, p, slope, tint):
    """Fields on the level ground, mown or grazed or left to seed:

        "fields": {"metres": m, "aspect": a, "angle": degrees, "jitter": j,
                   "cover": share, "colors": [colour ...], "strength": s,
                   "stripes": m, "stripeAmount": a, "margin": m, "feather": m,
                   "vary": {"metres": m, "amount": a, "seed": n},
                   "farmland": m, "farmed": share, "bend": m, "maxSlope": s, "below": m,
                   "walls": {"width": m, "color": colour, "strength": s, "cover": share,
                             "metres": m},
                   "seed": n}

    the plain cut into parcels of some "metres" by "aspect" / 2 times that
    lying along "angle" (see below); a "cover" share of them one of "colors", the rest left as
    they are. A mown parcel shows its swaths, "stripes" metres wide,
    lighter and darker by "stripeAmount"; along its edge a "margin" of
    metres is left uncut; past it the parcel's colour comes in over
    "feather" metres (a texel by default), as grass grows in toward a
    field's middle rather than ending at a line. With "vary", the colour
    thins across a parcel where a noise of "metres" cells runs low (by up
    to "amount" of it): a crop or sward is uneven, and parcels of one flat
    colour read from the air as tiles laid on the plain. With
    "farmland", only tracts of the plain are farmed (see below). With
    "walls", dry-stone walls "width" metres wide (laid as their share of a
    texel when narrower) in their own dark colour run along the parcels'
    edges in the farmed tracts, standing along a "cover" share of their way
    and tumbled to gaps elsewhere, by a noise of "metres" cells: from a few
    tens of metres up the eye reads a meadow's size by its walls, and
    parcels told apart by their tone alone lie on the plain as soft blots.
    Only below "below" metres and on ground no steeper than "maxSlope"."""
    if not isinstance(desc, dict) or not isinstance(desc.get("colors"), list) or not desc["colors"]:
        raise DescriptionError(where, "\"fields\" is {\"metres\", \"colors\": [colour ...], ...}")
    size = _num(desc, "metres", where, 200.0)
    aspect = _num(desc, "aspect", where, 1.6)
    jitter = _num(desc, "jitter", where, 0.8)
    seed = int(_num(desc, "seed", where, 0))
    angle = math.radians(_num(desc, "angle", where, 0.0))
    ca, sa = math.cos(angle), math.sin(angle)
    x, y = p[..., 0], p[..., 1]
    bend = _num(desc, "bend", where, 0.0)
    if bend > 0:
        # The hedges follow the lie of the land a little rather than a
        # surveyor's line: the grid bent by up to "bend" metres.
        x = x + (point_noise(x, y, size * 8.0, 2, seed + 5) - 0.5) * 2.0 * bend
        y = y + (point_noise(x, y, size * 8.0, 2, seed + 6) - 0.5) * 2.0 * bend
    u = (x * ca + y * sa) / (size * aspect)
    v = (-x * sa + y * ca) / size
    # Strips "metres" wide, cut across into parcels of about "aspect" times
    # that, each strip's cuts shifted from its neighbours' and each parcel
    # "jitter" longer or shorter: straight hedges meeting in T's, as a
    # plain is shared out.
    owner_v = np.floor(v).astype(np.int64)
    shifted = u + _cell_hash(owner_v, owner_v * 0, seed)
    owner_u = np.floor(shifted).astype(np.int64)
    cut = (_cell_hash(owner_u, owner_v, seed + 1) - 0.5) * jitter
    after = shifted - owner_u > 0.5 + cut
    owner_u = owner_u * 2 + after
    left = np.where(after, shifted - np.floor(shifted) - 0.5 - cut, shifted - np.floor(shifted))
    right = np.where(after, 1.0 - (shifted - np.floor(shifted)), 0.5 + cut - (shifted - np.floor(shifted)))
    across = v - owner_v
    # The metres to the parcel's nearest edge.
    edge = np.minimum(np.minimum(left, right) * size * aspect, np.minimum(across, 1.0 - across) * size)
    pick = _cell_hash(owner_u, owner_v, seed + 2)
    cover = _num(desc, "cover", where, 0.5)
    farmed = np.ones_like(pick, dtype=bool)
    if "farmland" in desc:
        # Farmed land lies in tracts with open meadow between them: a
        # parcel is farmed where a noise of "farmland" metres read at its
        # middle passes 1 - "farmed".
        mu, mv = (owner_u // 2 + 0.5) * size * aspect, (owner_v + 0.5) * size
        there = point_noise(mu * ca - mv * sa, mu * sa + mv * ca, _num(desc, "farmland", where), 2, seed + 4)
        farmed = there > 1.0 - _num(desc, "farmed", where, 0.5)
        pick = np.where(farmed, pick, 1.0)
    colours = [_color(c, f"{where}.colors")[:3] / 255.0 for c in desc["colors"]]
    texel = _texel(p)
    margin = _num(desc, "margin", where, 0.0)
    feather = max(texel, 1.0, _num(desc, "feather", where, 0.0))
    inside = np.clip((edge - margin) / feather + 0.5 * max(texel, 1.0) / feather, 0.0, 1.0)
    if "vary" in desc:
        vary = desc["vary"]
        if not isinstance(vary, dict):
            raise DescriptionError(f"{where}.vary", "is {\"metres\", \"amount\", \"seed\"}")
        vw = f"{where}.vary"
        uneven = point_noise(p[..., 0], p[..., 1], _num(vary, "metres", vw, 60.0), 3, int(_num(vary, "seed", vw, 0)))
        inside = inside * (1.0 - _num(vary, "amount", vw, 0.5) * np.clip((0.5 - uneven) * 3.0 + 0.5, 0.0, 1.0))
    keep = _below_slope(desc, where, slope)
    if "below" in desc:
        keep = keep * np.clip((_num(desc, "below", where) - p[..., 2]) / 20.0, 0.0, 1.0)
    strength = _num(desc, "strength", where, 0.7)
    stripes = _num(desc, "stripes", where, 0.0)
    out = tint
    for k, colour in enumerate(colours):
        chosen = (pick < cover) & (np.floor(pick / max(cover, 1e-6) * len(colours)) == k)
        out = _mix(out, colour, chosen * inside * keep * strength)
    if stripes > 0 and stripes > texel:
        # Swaths run along each parcel at its own turn.
        turn = _cell_hash(owner_u, owner_v, seed + 3) * math.pi
        along = x * np.cos(turn) + y * np.sin(turn)
        wave = np.sin(along / stripes * math.pi)
        fade = np.clip((stripes - texel) / stripes * 1.5, 0.0, 1.0)
        mown = (pick < cover * _num(desc, "mown", where, 0.5)) * inside * keep
        out = out * (1.0 + (wave * _num(desc, "stripeAmount", where, 0.1) * fade * mown)[..., None])
    if "walls" in desc:
        walls, ww = desc["walls"], f"{where}.walls"
        if not isinstance(walls, dict) or set(walls) - {"width", "color", "strength", "cover", "metres", "seed"}:
            raise DescriptionError(ww, "is {\"width\", \"color\", \"strength\", \"cover\", \"metres\", \"seed\"}")
        width = _num(walls, "width", ww, 1.5)
        if width <= 0:
            raise DescriptionError(f"{ww}.width", "is metres over 0")
        # A wall runs on both sides of an edge shared by two parcels, so
        # half its width lies in each.
        wall = _band_cover(edge, 0.5 * width, max(texel, 1e-6))
        standing = point_noise(p[..., 0], p[..., 1], _num(walls, "metres", ww, 120.0), 2,
                               int(_num(walls, "seed", ww, seed + 7)))
        wall = wall * np.clip((standing - (1.0 - _num(walls, "cover", ww, 0.7))) / 0.05, 0.0, 1.0)
        out = _mix(out, _color(walls.get("color", "#4A4A40"), f"{ww}.color")[:3] / 255.0,
                   wall * farmed * keep * _num(walls, "strength", ww, 0.8))
    return out


def _band_cover(distance, half_width, texel):
    """The share of each texel a band of "half_width" either side of a line
    covers, "distance" metres from it: wider than a texel, its edge soft over
    one; narrower, laid as its share of the texel, not dropped nor widened."""
    width = 2.0 * half_width
    if np.ndim(width) == 0 and width <= 0:
        return np.zeros_like(distance)
    wide = np.clip((half_width - distance) / texel + 0.5, 0.0, 1.0)
    narrow = np.clip(1.0 - distance / texel, 0.0, 1.0) * np.clip(width / texel, 0.0, 1.0)
    return np.where(width >= texel, wide, narrow)


def _tracks(desc, where, p, slope, tint):
    """Tracks winding across the plain:

        {"metres": m, "width": m, "color": colour, "strength": s,
         "cover": share, "taper": share, "maxSlope": s, "seed": n,
         "wander": m, "vary": share,
         "verge": {"width": m, "color": colour, "strength": s}}

    where a noise of "metres" cells crosses its middle (lines that wind
    and close on themselves as paths worn between places do), "width"
    metres wide, kept where a second noise passes 1 - "cover", so that
    they begin and end; with "taper" a track narrows to nothing and fades
    over that share of the second noise's range before it ends, as a path
    peters out into the grass (cut off at full width, a track's ends read as
    a stroke of paint lifted off the meadow). "wander" pushes the lines about by up to that many
    metres (a contour of one noise alone runs in smooth arcs, as if laid
    with a compass), "vary" widens and narrows them by up to that share
    along their way (worn broad where feet and wheels spread, narrow
    elsewhere), and a "verge" of trampled, paler or darker grass of that
    width lies along both edges. Narrower than a texel, a track is laid as
    the share of it that it covers. "rills" are laid the same way before
    the tracks: lines of dark rushes along the wet flushes and the runnels
    that drain the meadow."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "a track is {\"metres\", \"width\", \"color\", \"seed\"}")
    seed = int(_num(desc, "seed", where, 0))
    metres = _num(desc, "metres", where, 600.0)
    x, y = _pushed(p, _num(desc, "wander", where, 0.0), metres * 0.7, seed)
    value, gx, gy = point_noise(x, y, metres, 2, seed, gradient=True)
    distance = np.abs(value - 0.5) / np.maximum(np.hypot(gx, gy), 1e-9)
    half = 0.5 * _num(desc, "width", where, 4.0)
    vary = _num(desc, "vary", where, 0.0)
    if vary > 0:
        # The noise's contrast raised, so most of the way is worn broad or narrow.
        along = point_noise(p[..., 0], p[..., 1], metres * 0.25, 2, seed + 4)
        half = half * (1.0 + vary * np.clip((along - 0.5) * 3.5, -1.0, 1.0))
    texel = max(_texel(p), 1e-6)
    there = _below_slope(desc, where, slope)
    cover = _num(desc, "cover", where, 1.0)
    if cover < 1.0:
        kept = point_noise(p[..., 0], p[..., 1], metres * 1.5, 2, seed + 1)
        taper = _num(desc, "taper", where, 0.0)
        if taper < 0.0:
            raise DescriptionError(f"{where}.taper", "is a share of 0 or more")
        fade = np.clip((kept - (1.0 - cover)) / max(taper, 0.05), 0.0, 1.0)
        if taper > 0.0:
            half = half * fade
        there = there * fade
    return _lay_line(desc, where, distance, half, there, texel, tint)


def _lay_line(desc, where, distance, half, there, texel, tint):
    """tint with a track's or a path's band ("color", "strength") laid
    "half" metres either side of its line, "distance" metres off, and its
    "verge" along both edges, where "there" says."""
    weight = _band_cover(distance, half, texel)
    verge = desc.get("verge")
    if verge is not None:
        vw = f"{where}.verge"
        if not isinstance(verge, dict) or set(verge) - {"width", "color", "strength"}:
            raise DescriptionError(vw, "is {\"width\", \"color\", \"strength\"}")
        edge = np.clip(_band_cover(distance, half + _num(verge, "width", vw), texel) - weight, 0.0, 1.0)
        tint = _mix(tint, _color(verge.get("color", "#807860"), f"{vw}.color")[:3] / 255.0,
                    edge * there * _num(verge, "strength", vw, 0.4))
    return _mix(tint, _color(desc.get("color", "#9C8C68"), f"{where}.color")[:3] / 255.0,
                weight * there * _num(desc, "strength", where, 0.7))


def _pushed(p, wander, metres, seed):
    """The places p pushed about by up to "wander" metres by a noise of
    "metres" cells: a line drawn through them winds rather than running in
    a compass's arcs or a ruler's lines."""
    x, y = p[..., 0], p[..., 1]
    if np.all(np.asarray(wander) <= 0):
        return x, y
    return (x + wander * 2.0 * (point_noise(x, y, metres, 2, seed + 2) - 0.5),
            y + wander * 2.0 * (point_noise(x, y, metres, 2, seed + 3) - 0.5))


def _path(desc, where, shape, p, slope, tint):
    """A path worn between places:

        {"through": [[x, y] or {"basin", "angle", "inland"}, ...],
         "width": m, "color": colour, "strength": s, "wander": m,
         "metres": m, "vary": share, "fade": m, "maxSlope": s, "seed": n,
         "verge": {"width": m, "color": colour, "strength": s}}

    along the line through the points in turn (a point of a lake's shore
    as an object's "shore" placement names it, so a path leaves from the
    cabin's door or the jetty's foot wherever the shore lies), pushed about
    by up to "wander" metres by a noise of "metres" cells, as feet take the
    easy line rather than a surveyor's, "vary" wider and narrower along its
    way, and narrowing to nothing over its last "fade" metres, where it
    peters out in the grass. Laid as a track is (_tracks): a path that
    starts at a door and ends in the meadow reads as the way to it, where
    lines wandering the plain lead nowhere."""
    points = desc.get("through") if isinstance(desc, dict) else None
    if not isinstance(points, list) or len(points) < 2:
        raise DescriptionError(where, "a path is {\"through\": [point, point, ...], \"width\", \"color\"}")
    line = []
    for k, point in enumerate(points):
        pw = f"{where}.through[{k}]"
        if isinstance(point, dict):
            if not hasattr(shape, "shore_point") or not 0 <= int(_num(point, "basin", pw, 0)) < len(shape.basins):
                raise DescriptionError(pw, "a shore's point is named on a height field with that basin")
            line.append(shape.shore_point(int(_num(point, "basin", pw, 0)), _num(point, "angle", pw),
                                          _num(point, "inland", pw, 0.0)))
        elif (isinstance(point, list) and len(point) == 2
              and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in point)):
            line.append((float(point[0]), float(point[1])))
        else:
            raise DescriptionError(pw, "is [x, y] or {\"basin\", \"angle\", \"inland\"}")
    seed = int(_num(desc, "seed", where, 0))
    metres = _num(desc, "metres", where, 120.0)
    # Held at its start: the path leaves from the door it names.
    held = np.clip(np.hypot(p[..., 0] - line[0][0], p[..., 1] - line[0][1]) / metres, 0.0, 1.0)
    x, y = _pushed(p, _num(desc, "wander", where, 0.0) * held, metres, seed)
    distance = np.full(x.shape, np.inf)
    along = np.zeros(x.shape)
    walked = 0.0
    for (ax, ay), (bx, by) in zip(line, line[1:]):
        dx, dy = bx - ax, by - ay
        run = max(math.hypot(dx, dy), 1e-9)
        t = np.clip(((x - ax) * dx + (y - ay) * dy) / (run * run), 0.0, 1.0)
        d = np.hypot(x - ax - t * dx, y - ay - t * dy)
        nearer = d < distance
        distance = np.where(nearer, d, distance)
        along = np.where(nearer, walked + t * run, along)
        walked += run
    half = 0.5 * _num(desc, "width", where, 2.0)
    vary = _num(desc, "vary", where, 0.0)
    if vary > 0:
        spread = point_noise(p[..., 0], p[..., 1], metres * 0.5, 2, seed + 4)
        half = half * (1.0 + vary * np.clip((spread - 0.5) * 3.5, -1.0, 1.0))
    fade = _num(desc, "fade", where, 0.0)
    if fade < 0.0:
        raise DescriptionError(f"{where}.fade", "is metres, 0 or more")
    if fade > 0.0:
        half = half * np.clip((walked - along) / fade, 0.0, 1.0)
    return _lay_line(desc, where, distance, half, _below_slope(desc, where, slope), max(_texel(p), 1e-6), tint)


def _shore_tint(desc, where, shape, p, tint, slope=None):
    """The edge of an outlined lake's shore, in a height field's light map:

        "shore": {"wet": colour, "wetWidth": m, "rushes": colour, "rushWidth": m,
                  "stones": colour, "stoneWidth": m, "beach": colour, "beachWidth": m, "seed": s,
                  "wetVary": {"metres": m, "low": share, "high": share},
                  "beachSteep": {"slope": rise over run, "share": share}}

    ground darkened by the water along its edge ("wet", "wetWidth" metres
    wide give or take a half, under the water too, where the ground's mesh
    and the water's edge part); beyond it on the low marshy banks clumps of
    rushes ("rushes", out to "rushWidth"), on the steep ones pebbles and
    stones ("stones", out to "stoneWidth"), both ragged, so the water meets
    no even line of meadow. With "beach", the ground under the water and
    some "beachWidth" metres of the bank over it are bare mud, its part
    under the water half as dark as "wet" alone would make it. With
    "wetVary" the wet band's width changes along the shore, from "low" to
    "high" times "wetWidth" over stretches of some "metres", and it is
    fainter where it is narrow: lapped by the water here, dry there (of
    one width all round, a light map's few texels across it draw it as an
    even dark line). With "beachSteep" the beach narrows as the ground
    rises from the water, down to "share" of its width where the ground
    climbs "slope" (rise over run) or more: broad mud flats along the low
    shores, a narrow strand of stones under a steep bank. "slope" is the
    ground's 1 - normal's z at each point (as the tint's other layers
    take it)."""
    if not hasattr(shape, "shore_distance"):
        raise DescriptionError(where, "a shore's edge is painted on a height field with an outlined basin")
    s, steep = shape.shore_distance(p[..., 0], p[..., 1])
    seed = int(_num(desc, "seed", where, 0))
    wobble = point_noise(p[..., 0], p[..., 1], 9.0, 3, seed)
    clumps = point_noise(p[..., 0], p[..., 1], 7.0, 3, seed + 1)
    along = point_noise(p[..., 0], p[..., 1], 40.0, 2, seed + 2)

    def band(width, ragged):
        edge = width * (0.5 + ragged)
        return 1.0 - _smoothstep_np(edge * 0.5, edge, s)

    def along_the_shore(key, metres, noise_seed):
        """A {"metres", "low", "high"} setting's place, shares and its
        noise along the shore (0 to 1, changing over about "metres")."""
        vary, vw = desc[key], f"{where}.{key}"
        if not isinstance(vary, dict) or not set(vary) <= {"metres", "low", "high"}:
            raise DescriptionError(vw, f"\"{key}\" is {{\"metres\": m, \"low\": share, \"high\": share}}")
        low, high = _num(vary, "low", vw, 0.5), _num(vary, "high", vw, 1.5)
        n = np.clip((point_noise(p[..., 0], p[..., 1], _num(vary, "metres", vw, metres), 2, noise_seed) - 0.25) * 2.0,
                    0.0, 1.0)
        return vw, low, high, n

    # Along the shore the margin changes: broad mud flats where the rushes
    # stand back, beds of rushes down to the water where the mud is narrow.
    mud, belt = 1.0, 1.0
    if "vary" in desc:
        _, low, high, n = along_the_shore("vary", 200.0, seed + 3)
        mud, belt = low + (high - low) * n, high + (low - high) * n
    # A dense belt of rushes along the water, ragged clumps further out.
    reach = _num(desc, "rushWidth", where, 18.0)
    rushes = np.maximum(band(reach * 0.35 * belt, along) * 0.9,
                        band(reach, along) * np.clip((clumps - 0.38) * 4.0, 0.0, 1.0)) * (1.0 - steep)
    # Steep banks are stony all along (the ground's own low tint there would
    # read as a pale rim), in clumps of bigger stones.
    stones = band(_num(desc, "stoneWidth", where, 6.0), along) * steep
    stones *= 0.6 + 0.4 * np.clip((clumps - 0.3) * 3.0, 0.0, 1.0)
    layers = [("rushes", rushes), ("stones", stones)]
    wet_width, wet_depth = _num(desc, "wetWidth", where, 4.0), 0.9
    if "wetVary" in desc:
        vw, low, high, n = along_the_shore("wetVary", 40.0, seed + 4)
        if not 0.0 < low <= high:
            raise DescriptionError(vw, "\"low\" is above 0 and no more than \"high\"")
        wet_width = wet_width * (low + (high - low) * n)
        wet_depth = wet_depth * (0.45 + 0.55 * n)
    wet = band(wet_width, wobble) * wet_depth
    if "beach" in desc:
        # Bare mud between the grass and the water, on into the shallows:
        # where the ground's cells cross the water off the outline, the
        # ground showing over it is mud rather than a dark lip, and the mud
        # under the water is only darkened, as wet mud is.
        width = _num(desc, "beachWidth", where, 4.0) * mud
        if "beachSteep" in desc:
            width = width * _beach_narrowing(desc["beachSteep"], f"{where}.beachSteep", slope)
        layers.append(("beach", band(width, (wobble + along) * 0.5) * 0.85))
        wet = wet * 0.5
    layers.append(("wet", wet))
    for key, weight in layers:
        colour = _color(desc.get(key, {"rushes": "#4A4A2A", "stones": "#7A766C", "wet": "#2E2C26"}.get(key)),
                        f"{where}.{key}")[:3] / 255.0
        tint = tint * (1.0 - weight[..., None]) + colour * weight[..., None]
    return tint


def _beach_narrowing(desc, where, slope):
    """The share of a shore's beach width kept by the ground's slope (1 -
    its normal's z, as the tint's layers take it): all of it on level
    ground, "share" of it where the ground rises "slope" (rise over run)
    or more, linearly in the rise between."""
    if not isinstance(desc, dict) or not set(desc) <= {"slope", "share"}:
        raise DescriptionError(where, "\"beachSteep\" is {\"slope\": rise over run, \"share\": share}")
    steepest, share = _num(desc, "slope", where), _num(desc, "share", where, 0.3)
    if steepest <= 0.0 or not 0.0 <= share <= 1.0:
        raise DescriptionError(where, "\"slope\" is above 0 and \"share\" from 0 to 1")
    if slope is None:
        raise DescriptionError(where, "a beach narrows by the ground's slope, which this map does not give")
    nz = np.clip(1.0 - np.asarray(slope, dtype=np.float64), 1e-3, 1.0)
    rise = np.sqrt(np.maximum(1.0 - nz * nz, 0.0)) / nz
    return 1.0 - (1.0 - share) * np.clip(rise / steepest, 0.0, 1.0)


def _smoothstep_np(e0, e1, x):
    t = np.clip((x - e0) / np.maximum(e1 - e0, 1e-9), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def _wrap_blur(a, passes=1):
    """A small blur that wraps round the edges (tiling pictures stay tiling)."""
    for _ in range(passes):
        a = (a * 4 + np.roll(a, 1, 0) + np.roll(a, -1, 0) + np.roll(a, 1, 1) + np.roll(a, -1, 1)) / 8.0
    return a


def _splat(buffer, x, y, value):
    """Adds value at the (wrapped) pixels x, y of buffer."""
    h, w = buffer.shape
    np.add.at(buffer, (np.mod(np.rint(y).astype(np.int64), h), np.mod(np.rint(x).astype(np.int64), w)), value)


def _ground_detail(desc, where):
    """The ground's detail texture seen from close by, tiling, about
    neutral so the light map's colour shows through: grass in tufts of
    blades (lit tips, dark gaps), patches of bare soil ("soil" their share),
    small stones with their shadows ("stones" a thousand pixels) and a soft
    mottle. Its mean brightness is "mean" (0..1)."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    rng = np.random.RandomState(seed)
    mottle = value_noise(w, h, int(_num(desc, "scale", where, 6)), 5, seed)
    soil_share = _num(desc, "soil", where, 0.2)
    soil_field = value_noise(w, h, int(_num(desc, "soilScale", where, 5)), 5, seed + 1)
    soil_field = np.clip((soil_field - 0.5) * 2.6 + 0.5, 0.0, 1.0)
    soil = np.clip((soil_field - (1.0 - soil_share)) / 0.08, 0.0, 1.0)
    light = np.zeros((h, w))
    blades = int(_num(desc, "blades", where, 40) * w * h / 1000.0)
    # Blades grow in tufts: a few hundred centres, blades strewn round them.
    # Fewer blades a tuft close the sward: with many, the ground between the
    # tufts stays bare, and its dark reads as grey blotches a metre or two
    # across in the levels seen a few tens of metres off.
    tufts = max(1, blades // int(_num(desc, "tuftBlades", where, 14)))
    tx, ty = rng.uniform(0, w, tufts), rng.uniform(0, h, tufts)
    owner = rng.randint(0, tufts, blades)
    spread = rng.uniform(2.0, 7.0, tufts)[owner] * (w / 512.0)
    bx, by = tx[owner] + rng.normal(0, 1, blades) * spread, ty[owner] + rng.normal(0, 1, blades) * spread
    keep = rng.uniform(0, 1, blades) > soil[np.mod(by.astype(int), h), np.mod(bx.astype(int), w)] * 0.9
    bx, by = bx[keep], by[keep]
    angle = rng.normal(0.0, 0.5, len(bx)) - math.pi / 2
    length = rng.uniform(3.0, 10.0, len(bx)) * (w / 512.0)
    shine = rng.uniform(0.3, 1.0, len(bx))
    straw_share = _num(desc, "straw", where, 0.0)
    dry_light, chance = np.zeros((h, w)), np.zeros((h, w))
    if straw_share > 0:
        # Dry blades among the green ones, more of them in drifts a few
        # metres across: what varies there is the grass's hue, not a dark
        # and a pale ground.
        drift = value_noise(w, h, int(_num(desc, "strawScale", where, 8)), 3, seed + 7)
        chance = np.clip(straw_share + (drift - 0.5) * 3.5, 0.0, 1.0)
        dry = rng.uniform(0, 1, len(bx)) < chance[np.mod(by.astype(int), h), np.mod(bx.astype(int), w)]
    for t in np.linspace(0.0, 1.0, 12):
        x, y = bx + np.cos(angle) * length * t, by + np.sin(angle) * length * t
        # A blade is lit toward its tip; between blades the grass is dark.
        _splat(light, x, y, shine * (0.35 + 0.65 * t))
        if straw_share > 0:
            _splat(dry_light, x[dry], y[dry], (shine * (0.35 + 0.65 * t))[dry])
    dryness = np.clip(dry_light / np.maximum(light, 1e-6), 0.0, 1.0)
    dryness = 0.6 * dryness + 0.4 * _wrap_blur(dryness)
    light = np.clip(light, 0.0, 1.0)
    light = np.clip(0.6 * light + 0.4 * _wrap_blur(light), 0.0, 1.0)
    tone = 0.92 + 0.16 * (mottle - 0.5) * 2.0
    grass = np.array(_color(desc.get("grass", "#F4FAE8"), where)[:3]) / 255.0
    tip = np.array(_color(desc.get("tips", "#FFFFD8"), where)[:3]) / 255.0
    straw = np.array(_color(desc.get("strawColor", "#FFF0C0"), where)[:3]) / 255.0
    # Between the blades the sward's own darker, greener depth, not grey.
    gap = np.array(_color(desc.get("gapColor", desc.get("grass", "#F4FAE8")), where)[:3]) / 255.0
    earth = np.array(_color(desc.get("earth", "#C8A888"), where)[:3]) / 255.0
    gaps = _num(desc, "gaps", where, 0.35)
    blade = grass[None, None, :] * (1.0 - dryness[:, :, None]) + straw[None, None, :] * dryness[:, :, None]
    # The sward's depth is drier where the dry blades drift: between the
    # blades most of the ground shows, so without it the drifts hardly show.
    depth = gap[None, None, :] + (straw - gap)[None, None, :] * (0.5 * chance)[:, :, None]
    cover = light[:, :, None]
    rgb = (depth * (1.0 - cover) + blade * cover) * (tone * (1.0 - gaps * (1.0 - light)))[:, :, None] \
        + (tip - grass)[None, None, :] * 0.15 * cover
    ground = earth[None, None, :] * (tone * (0.85 + 0.3 * mottle))[:, :, None]
    rgb = rgb * (1.0 - soil[:, :, None]) + ground * soil[:, :, None]
    # Stones: light tops, a dark shadow to one side, more of them on soil.
    stones = int(_num(desc, "stones", where, 0.4) * w * h / 1000.0)
    sx, sy = rng.uniform(0, w, stones * 3), rng.uniform(0, h, stones * 3)
    weight = 0.15 + soil[sy.astype(int) % h, sx.astype(int) % w]
    pick = np.argsort(-weight * rng.uniform(0, 1, len(weight)))[:stones]
    top, shade = np.zeros((h, w)), np.zeros((h, w))
    for x0, y0 in zip(sx[pick], sy[pick]):
        radius = rng.uniform(1.0, 3.2) * (w / 512.0)
        span = int(math.ceil(radius)) + 2
        yy, xx = np.mgrid[-span:span + 1, -span:span + 1]
        inside = ((xx / radius) ** 2 + (yy / (radius * 0.75)) ** 2) <= 1.0
        shadow = ((((xx - 1.0) / radius) ** 2 + ((yy - 1.2) / (radius * 0.75)) ** 2) <= 1.0) & ~inside
        _splat(top, x0 + xx[inside], y0 + yy[inside], 1.0)
        _splat(shade, x0 + xx[shadow], y0 + yy[shadow], 1.0)
    top, shade = np.clip(top, 0, 1), np.clip(shade, 0, 1) * (1.0 - np.clip(top, 0, 1))
    stone = np.array(_color(desc.get("stone", "#E8E4DC"), where)[:3]) / 255.0
    rgb = rgb * (1.0 - top[:, :, None]) + stone[None, None, :] * (0.85 + 0.3 * mottle)[:, :, None] * top[:, :, None]
    rgb = rgb * (1.0 - 0.45 * shade[:, :, None])
    grain = value_noise(w, h, w // 4, 2, seed + 2)
    rgb = rgb * (0.94 + 0.12 * grain)[:, :, None]
    rgb = _tussocks(desc, where, rgb, rng, seed)
    rgb = _flowers(desc, where, rgb, rng, seed)
    luminance = rgb @ np.array([0.3, 0.59, 0.11])
    mean = luminance.mean()
    # "contrast" spreads the tones about their mean: the blades and stones
    # are lost to the mip levels read a few tens of metres off, the clumps,
    # patches and their shade are what the eye finds there.
    contrast = _num(desc, "contrast", where, 1.0)
    rgb = mean + (rgb - mean) * contrast
    rgb = np.clip(rgb * (_num(desc, "mean", where, 0.85) / max(mean, 1e-6)), 0.0, 1.0)
    return np.concatenate([rgb * 255.0, _second_sward(desc, where, rgb)[..., None] * 255.0], axis=2)


def _second_sward(desc, where, rgb):
    """The detail's alpha: the brightness of a second sward painted as the
    first with the keys of "second" in place of its own (another "seed" at
    least), at the first's mean brightness. The ground's effect lays it,
    with the first's hue, where the light map's alpha asks for it, so the
    ground shows two layouts of tufts, clumps and flowers in patches that do
    not repeat. Without "second" the alpha is 1 (opaque)."""
    if "second" not in desc:
        return np.ones(rgb.shape[:2])
    sw = f"{where}.second"
    second = desc["second"]
    if not isinstance(second, dict) or "second" in second or "seed" not in second:
        raise DescriptionError(sw, "is an object of the picture's keys with its own \"seed\" (and no \"second\")")
    other = {k: v for k, v in desc.items() if k != "second"}
    other.update(second)
    weights = np.array([0.3, 0.59, 0.11])
    bright = (_ground_detail(other, sw)[..., :3] / 255.0) @ weights
    return np.clip(bright * (rgb @ weights).mean() / max(bright.mean(), 1e-6), 0.0, 1.0)


def _wrapped_gaussian(a, sigma):
    """A Gaussian blur of sigma pixels that wraps round the edges."""
    h, w = a.shape
    fy, fx = np.fft.fftfreq(h)[:, None], np.fft.fftfreq(w)[None, :]
    kernel = np.exp(-2.0 * (math.pi * sigma) ** 2 * (fx ** 2 + fy ** 2))
    return np.real(np.fft.ifft2(np.fft.fft2(a) * kernel))


def _tussocks(desc, where, rgb, rng, seed):
    """Clumps of coarser, darker grass ("tussocks" a thousand pixels, radii
    "tussockSize" [smallest, largest] pixels at 512 across) as low mounds lit
    from one side, and broad patches of paler and darker grass ("patches",
    their strength): the ground's grain at the scale of a metre or a few,
    which stays in the smaller levels that blades do not."""
    h, w = rgb.shape[:2]
    count = int(_num(desc, "tussocks", where, 0) * w * h / 1000.0)
    patches = _num(desc, "patches", where, 0.0)
    if patches > 0:
        broad = value_noise(w, h, int(_num(desc, "patchScale", where, 10)), 4, seed + 5)
        broad = np.clip((broad - 0.5) * 2.2, -1.0, 1.0)
        dry = np.array(_color(desc.get("dry", "#FFF2C8"), where)[:3]) / 255.0
        lush = np.array(_color(desc.get("lush", "#B8D0A0"), where)[:3]) / 255.0
        up, down = np.clip(broad, 0, 1)[:, :, None], np.clip(-broad, 0, 1)[:, :, None]
        rgb = rgb * (1.0 - patches * (up + down)) + patches * (up * dry * rgb.mean() / dry.mean() * 1.12
                                                               + down * lush * rgb.mean() / lush.mean() * 0.8)
    if count <= 0:
        return rgb
    small, large = desc.get("tussockSize", [4, 12])
    scale = w / 512.0
    mound = np.zeros((h, w))
    radii = np.exp(rng.uniform(math.log(small), math.log(large), count)) * scale
    cx, cy = rng.uniform(0, w, count), rng.uniform(0, h, count)
    # Sizes in a few classes, each blurred once from its centres.
    edges = np.exp(np.linspace(math.log(small * scale), math.log(large * scale), 5))
    for lo, hi in zip(edges[:-1], edges[1:]):
        pick = (radii >= lo) & (radii <= hi)
        centres = np.zeros((h, w))
        _splat(centres, cx[pick], cy[pick], 1.0)
        sigma = 0.5 * (lo + hi) * 0.6
        mound += _wrapped_gaussian(centres, sigma) * (2.0 * math.pi * sigma * sigma)
    # Ragged, not round: the mounds broken by a fine noise.
    mound *= 0.5 + value_noise(w, h, max(4, w // 16), 3, seed + 6)
    mound = np.clip(mound, 0.0, 1.5) / 1.5
    cover = np.clip((mound - 0.15) / 0.35, 0.0, 1.0)
    # Lit from the upper left: the slope toward the light bright, the far side in shade.
    slope = (np.roll(mound, 1, 1) - np.roll(mound, -1, 1) + np.roll(mound, 1, 0) - np.roll(mound, -1, 0)) * scale
    light = np.clip(1.0 + 1.5 * slope, 0.7, 1.2)
    clump = np.array(_color(desc.get("clump", "#B4BCA8"), where)[:3]) / 255.0
    clump = clump * rgb.mean() / clump.mean() * _num(desc, "clumpShade", where, 0.62)
    rgb = rgb * (1.0 - cover[:, :, None]) + clump[None, None, :] * cover[:, :, None]
    # Shade round each clump's foot, where its blades hide the soil.
    foot = np.clip((mound - 0.05) / 0.15, 0.0, 1.0) * (1.0 - cover)
    return rgb * (light * (1.0 - 0.25 * foot))[:, :, None]


def _flowers(desc, where, rgb, rng, seed):
    """Flowers in the sward ("flowers": {"clusters": a thousand pixels,
    "flecks": [fewest, most] a cluster, "spread": pixels at 512 across,
    "colors": [...], "drift": cells, "bright": their brightness over the
    grass}): small pale heads a few to a cluster, the clusters many in
    some drifts and none in others, so that a flight looking down finds
    white, yellow and violet points in the grass and the sward changes
    from one stretch to the next."""
    if "flowers" not in desc:
        return rgb
    fw = f"{where}.flowers"
    flowers = desc["flowers"]
    if not isinstance(flowers, dict):
        raise DescriptionError(fw, "an object {\"clusters\", \"flecks\", \"spread\", \"colors\", \"drift\", \"bright\"}")
    h, w = rgb.shape[:2]
    scale = w / 512.0
    count = int(_num(flowers, "clusters", fw, 0.2) * w * h / 1000.0)
    fewest, most = (int(v) for v in flowers.get("flecks", [3, 12]))
    colours = [np.array(_color(c, fw)[:3]) / 255.0 for c in flowers.get("colors", ["#FFFFFF"])]
    drift = value_noise(w, h, int(_num(flowers, "drift", fw, 6)), 3, seed + 9)
    # Six times the centres, kept by the drift: dense in some stretches,
    # none in others.
    cx, cy = rng.uniform(0, w, count * 6), rng.uniform(0, h, count * 6)
    keep = rng.uniform(0, 1, count * 6) < np.clip((drift[cy.astype(int) % h, cx.astype(int) % w] - 0.45) * 3.0, 0.0, 1.0)
    cx, cy = cx[keep][:count], cy[keep][:count]
    spread = _num(flowers, "spread", fw, 3.0) * scale
    bright = _num(flowers, "bright", fw, 1.5)
    mean = rgb.mean()
    for k, colour in enumerate(colours):
        pick = np.arange(len(cx)) % len(colours) == k
        heads = rng.randint(fewest, most + 1, int(pick.sum()))
        hx = np.repeat(cx[pick], heads) + rng.normal(0, 1, int(heads.sum())) * spread
        hy = np.repeat(cy[pick], heads) + rng.normal(0, 1, int(heads.sum())) * spread
        cover = np.zeros((h, w))
        _splat(cover, hx, hy, 1.0)
        if scale > 1.5:
            # A head is a few centimetres across: some texels at the finer sizes.
            cover = cover + np.roll(cover, 1, 1)
            cover = cover + np.roll(cover, 1, 0)
        cover = np.clip(cover, 0.0, 1.0)[:, :, None]
        head = colour * mean * bright / max(colour.mean(), 1e-6) * (colour.mean() / 0.8) ** 0.5
        rgb = rgb * (1.0 - cover) + head[None, None, :] * cover
    return rgb


GENERATORS = {
    "stops": _stops,
    "sky": _sky,
    "noiseStops": _noise_stops,
    "panorama": _panorama,
    "moon": moonface.paint_moon,
    "space": _space,
    "clouds": _clouds,
    "streak": _streak,
    "lightMap": _light_map,
    "groundDetail": _ground_detail,
}
