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

import math

import numpy as np

from .errors import DescriptionError

from . import paintings, terrain
from .paintings import _cells, _color, _noise_at, _num, _size
from .shapes import HeightField, lookup, water_level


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


def _swell(desc, where):
    """{"generator": "swell", "size": [w, h], "seed": s, "waves": n,
    "swell": [shortest, longest], "ripples": [shortest, longest],
    "toward": degrees, "spread": degrees, "rippleSpread": degrees, "rippleShare": 0.35, "deep": colour, "crest": colour,
    "share": 0.6, "glint": 0.3}

    Long soft swell and finer wind ripples on it: "waves" trains of waves
    each, their lengths (in picture widths) drawn from "swell" and
    "ripples", running "toward" (degrees from the picture's u toward its v)
    within "spread" degrees ("rippleSpread" for the ripples: the wind's
    ripples wander more),
    each a whole number of times across the picture so that it tiles and,
    made of waves only, has no patch brighter or darker than another: the
    small levels read from far off are even, and the repeats do not show
    as a grid. What shows is the water's slope along "toward" (which way the
    surface faces): faces turned up toward the sky low over the far shore
    (the rising side of a wave, seen from the shore's side) show more of
    the mirror ("glint" lower alpha) and the lighter "crest" colour, the
    backs of the waves the "deep" colour."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    count = max(1, int(_num(desc, "waves", where, 24)))
    toward = math.radians(_num(desc, "toward", where, 90.0))
    spread = math.radians(_num(desc, "spread", where, 20.0))
    spreads = {"swell": spread, "ripples": math.radians(_num(desc, "rippleSpread", where, math.degrees(spread)))}
    rng = np.random.default_rng(seed)
    x = (np.arange(w) + 0.5) / w
    y = (np.arange(h) + 0.5) / h
    slope = np.zeros((h, w))
    for key, share in (("swell", 1.0 - _num(desc, "rippleShare", where, 0.35)),
                       ("ripples", _num(desc, "rippleShare", where, 0.35))):
        lengths = desc.get(key, [0.08, 0.2] if key == "swell" else [0.01, 0.03])
        if not isinstance(lengths, list) or len(lengths) != 2 or not all(isinstance(v, (int, float)) and 0 < v <= 1
                                                                          for v in lengths):
            raise DescriptionError(where, f"\"{key}\" is [shortest, longest] wave lengths, picture widths")
        field = np.zeros((h, w))
        for _ in range(count):
            length = math.exp(rng.uniform(math.log(lengths[0]), math.log(lengths[1])))
            turn = toward + rng.uniform(-spreads[key], spreads[key])
            kx = int(round(math.cos(turn) / length))
            ky = int(round(math.sin(turn) / length))
            if kx == 0 and ky == 0:
                continue
            phase = rng.uniform(0.0, 2.0 * math.pi)
            # The slope along "toward" of a wave of height ~ its length.
            angle = 2.0 * math.pi * (kx * x[None, :] + ky * y[:, None]) + phase
            along = (kx * math.cos(toward) + ky * math.sin(toward)) / math.hypot(kx, ky)
            field += along * np.cos(angle) * rng.uniform(0.5, 1.0)
        slope += share * field / max(field.std(), 1e-9)
    slope = np.clip(slope / max(slope.std() * 2.5, 1e-9), -1.0, 1.0)
    facing = (slope + 1.0) / 2.0
    deep = _color(desc.get("deep", "#101C2A"), f"{where}.deep")[:3]
    light = _color(desc.get("crest", "#2A3C52"), f"{where}.crest")[:3]
    rgb = deep[None, None, :] + (light - deep)[None, None, :] * facing[..., None]
    share = _num(desc, "share", where, 0.6) - _num(desc, "glint", where, 0.3) * slope
    return np.concatenate([rgb, 255.0 * np.clip(share, 0.0, 1.0)[..., None]], axis=2)


def _slicks(desc, where):
    """{"generator": "slicks", "size": [w, h], "seed": s, "cells": [across, along],
    "tone": colour, "calm": 0.5, "cover": 0.35, "bend": 0.05, "broken": 0.0, "pieces": [u, v]}

    Calm lanes across a whole lake, laid over its tiling ripples (the
    lake's second texture set spans the lake once): where the wind drops
    the water goes glassy in long slicks drawn out along the picture's u
    (fewer "cells" across than along). The colour is "tone", the ripples'
    mean colour, which the water's own colour fades to in a slick; the
    alpha is the share of the ripples kept, down to 1 - "calm" in the
    calmest water over about "cover" of the lake. The repeat of the ripples,
    plain from a flight over the water, is broken by lanes that never
    repeat. A slow warp moves the lanes up to "bend" picture widths either
    way, so they wander; "broken" mixes in that share of a rounder noise of
    "pieces" cells, so a lane breaks into glassy pieces and ruffled gaps
    (long unbroken lanes, seen at a slant across the lake, read as straight
    streaks of light)."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    across, along = _cells(desc, "cells", where, [4, 16])
    calm = _num(desc, "calm", where, 0.5)
    cover = _num(desc, "cover", where, 0.35)
    bend = _num(desc, "bend", where, 0.05)
    broken = _num(desc, "broken", where, 0.0)
    if not (0.0 <= calm <= 1.0 and 0.0 < cover < 1.0 and 0.0 <= broken <= 1.0 and bend >= 0.0):
        raise DescriptionError(where, "\"calm\" and \"broken\" are shares of 0..1, \"cover\" one above 0 and "
                                      "under 1, \"bend\" picture widths, none below 0")
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    x, y = (xx + 0.5) / w, (yy + 0.5) / h
    # A slow warp bends the lanes, so they wander as slicks on a lake do:
    # across them mostly, a little along them, so their edges are not
    # parallel.
    bent_x = x + 0.5 * bend * (_noise_at(x, y, [3, 3], 3, seed + 3) - 0.5)
    bent_y = y + bend * (_noise_at(x, y, [3, 3], 2, seed + 1) - 0.5)
    field = _noise_at(bent_x, bent_y, [across, along], 4, seed + 2, 0.45)
    if broken > 0.0:
        pieces = _cells(desc, "pieces", where, [6, 6])
        field = (1.0 - broken) * field + broken * _noise_at(x, y, pieces, 3, seed + 5)
    edge = np.quantile(field, 1.0 - cover)
    glassy = np.clip((field - edge) / max(field.std() * 2.5, 1e-6) + 0.5, 0.0, 1.0)
    glassy = glassy * glassy * (3.0 - 2.0 * glassy)
    tone = _color(desc.get("tone", "#1A222B"), f"{where}.tone")[:3]
    rgb = np.broadcast_to(tone, (h, w, 3))
    return np.concatenate([rgb, 255.0 * (1.0 - calm * glassy)[..., None]], axis=2)


GENERATORS = {"ripples": _ripples, "swell": _swell, "slicks": _slicks}


# The shore and the mountains round a lake, as a mirror on it shows them:
#
#     "silhouette": {"ground": "Valley", "basin": 0, "below": 4, "eye": 2,
#                    "mountains": ["MountainsWest", ...], "plants": true,
#                    "colors": [[metres, colour], ...], "reach": 50000,
#                    "lightMaps": {"MountainsWest": "MountainLightWest.dds", ...},
#                    "lightSize": [w, h], "rock": "Rock01.dds",
#                    "fog": {"color": colour, "density": d},
#                    "crowns": [dark, light], "plantScale": 1, "plantsFrom": 0, "buildings": [{"object", "size",
#                    "offset", "walls", "roof"}, ...], "buildingColor": colour,
#                    "views": [{"azimuths": [from, to], "at": [x, y, metres]}, ...], "blend": 10}
#
# seen from the middle of the water ("below" metres under the basin's rim,
# the eye "eye" metres over it; or from "at": [x, y, metres over the water],
# the mirror image of one camera path's eye) or, for the azimuths of one of "views",
# from its own eye ("at" metres over the water; under it, the mirror image
# of the cameras that look at the water that way, which the cube's one
# centre cannot be for all of them), blended over "blend" degrees where
# they meet: the height field, the ridges of mountains,
# the objects named in "buildings" and, with "plants", the scattered plants
# standing on the ground (none nearer the eye than "plantsFrom" metres). A
# direction shows what it meets first; from under dry ground (the mirror
# image of a camera over the bank) the bank under the eye, out to the first
# water along each bearing, shows nothing, nor what stands on it. The ground
# takes its colour by how far off it is, along "colors" (dark near shores).
# A ridge with a light map is coloured as it is drawn: its rock picture's
# mean colour lit by its baked light map where the ray meets it (the faces
# toward the glow warm, the others cool, the snow), in the mountains' fog
# ("density" per metre, exponential) by its distance; the plants' crowns a
# dark tone between "crowns", each plant its own; buildings dark boxes
# ("size" across, their middle "offset" in their own axes from where they
# stand) with a gabled roof ("walls" and "roof" metres over the ground).

_BINS = 2880


def _ridge_heights(ridge, x, y):
    """A ridge's heights at ground points, NaN off its band, and the (u, v)
    of those points on it."""
    dx, dy = x - ridge.center[0], y - ridge.center[1]
    a0, a1 = ridge.angles
    low, span = min(a0, a1), abs(a1 - a0)
    turn = (np.arctan2(dy, dx) - low) % (2.0 * np.pi)
    u = turn / span if a1 > a0 else 1.0 - turn / span
    v = (np.hypot(dx, dy) - ridge.radii[0]) / (ridge.radii[1] - ridge.radii[0])
    inside = (turn <= span) & (v >= 0.0) & (v <= 1.0)
    out = np.full(np.shape(x), np.nan)
    if inside.any():
        out[inside] = ridge.height_uv(u[inside], v[inside])
    return out, u, v


def _painted(name, where, size=None):
    """The picture of a named image of the description, as floats 0..1,
    painted at "size" when given (the light falls alike at any size)."""
    from .alphacut import described_image
    from .images import make_picture

    image = described_image(name)
    picture = image.get("picture") if isinstance(image, dict) else None
    if not isinstance(picture, dict):
        raise DescriptionError(where, f"names a painted image of the description; not {name!r}")
    if size is not None:
        picture = dict(picture, size=list(size))
    # Every cube of a lake, and every eye of a cube, reads the same light
    # maps: painted once.
    key = repr(picture)
    if key not in _painted_pictures:
        _painted_pictures[key] = make_picture(picture, f"{where} ({name})", ".", [])[..., :3] / 255.0
    return _painted_pictures[key]


_painted_pictures = {}


def _ground_light(desc, where):
    """(RGB 0..255 floats, region) of the ground's own baked light over
    "groundLight"'s region, times the mean colour of its "detail" image and
    its "share", or None without the key."""
    light = desc.get("groundLight")
    if light is None:
        return None
    lw = f"{where}.groundLight"
    region = light.get("region") if isinstance(light, dict) else None
    if not (isinstance(region, list) and len(region) == 4 and all(isinstance(v, (int, float)) for v in region)
            and region[2] > region[0] and region[3] > region[1]):
        raise DescriptionError(lw, "is {\"terrain\", \"region\": [x0, y0, x1, y1], \"size\": [w, h], \"detail\", \"share\"}")
    key = repr(light)
    if key not in _lit_ground:
        from .images import make_picture

        picture = dict(terrain.light_picture(light.get("terrain"), f"{lw}.terrain"), region=region,
                       size=list(_size(light, lw)))
        rgb = make_picture(picture, lw, ".", [])[..., :3].astype(np.float64)
        if "detail" in light:
            # The ground's texture laid over its light, as its mean colour:
            # the light alone is the dusk's grey-blue, the grass's green is
            # the texture's.
            rgb = rgb * _painted(light["detail"], f"{lw}.detail").reshape(-1, 3).mean(axis=0)
        _lit_ground.clear()
        _lit_ground[key] = rgb * _num(light, "share", lw, 1.0)
    return _lit_ground[key], region


_lit_ground = {}


def _edge(light, where):
    """"edge": [metres, share] of "groundLight": the ground within that
    height over the water takes down to that share of its light."""
    edge = light.get("edge", [0, 1])
    if not (isinstance(edge, list) and len(edge) == 2 and all(isinstance(v, (int, float)) for v in edge)
            and edge[0] >= 0 and 0 <= edge[1] <= 1):
        raise DescriptionError(f"{where}.edge", "is [metres over the water, share of the light 0..1]")
    return float(edge[0]), float(edge[1])


def _buildings(desc, where, x, y, ground):
    """Heights of the named buildings at the points x, y (NaN off them)."""
    out = np.full(np.shape(x), np.nan)
    items = desc.get("buildings", [])
    if not isinstance(items, list):
        raise DescriptionError(where, "\"buildings\" lists {\"object\", \"size\", \"walls\", \"roof\"}")
    for i, item in enumerate(items):
        bw = f"{where}.buildings[{i}]"
        name = item.get("object") if isinstance(item, dict) else None
        if name not in paintings._placed:
            raise DescriptionError(bw, f"\"object\" names an object placed on the ground; not {name!r}")
        size = item.get("size")
        if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, (int, float)) for v in size)):
            raise DescriptionError(bw, "\"size\" is [metres across its X, metres across its Y]")
        bx, by, turn = paintings._placed[name]
        ca, sa = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        dx, dy = x - bx, y - by
        ox, oy = (float(v) for v in item.get("offset", [0, 0]))
        lx, ly = dx * ca + dy * sa - ox, -dx * sa + dy * ca - oy
        inside = (np.abs(lx) <= 0.5 * size[0]) & (np.abs(ly) <= 0.5 * size[1])
        if not inside.any():
            continue
        # Gabled along its longer side.
        across = np.abs(ly) / (0.5 * size[1]) if size[0] >= size[1] else np.abs(lx) / (0.5 * size[0])
        top = (float(ground.height(np.array([bx]), np.array([by]))[0]) + _num(item, "walls", bw, 3.0)
               + _num(item, "roof", bw, 0.0) * (1.0 - np.clip(across, 0.0, 1.0)))
        out = np.where(inside, np.fmax(out, top), out)
    return out


def _views(desc, where):
    """The eyes the horizon is cast from: the basin's middle, "eye" metres
    over the water, and each of "views" for its own range of azimuths."""
    ground = lookup(desc.get("ground"), f"{where}.ground")
    index = int(_num(desc, "basin", where, 0))
    if not isinstance(ground, HeightField) or not 0 <= index < len(ground.basins):
        raise DescriptionError(where, "\"ground\" names a height field and \"basin\" one of its basins")
    water = water_level(desc["ground"], index, _num(desc, "below", where, 4.0), where)
    cx, cy = ground.basins[index][:2]
    eye = water + _num(desc, "eye", where, 2.0)
    at = desc.get("at")
    if at is not None:
        # One camera path's own eye, mirrored: a cube is right from one eye
        # only, and from the basin's middle the near shore and the peaks
        # stood where a camera by the shore or high over the water sees
        # other things.
        if not (isinstance(at, list) and len(at) == 3 and all(isinstance(v, (int, float)) for v in at)):
            raise DescriptionError(f"{where}.at", "is [x, y, metres over the water, under it below 0]")
        cx, cy, eye = float(at[0]), float(at[1]), water + float(at[2])
    eyes = [(float(cx), float(cy), eye, None, _num(desc, "plantScale", where, 1.0))]
    views = desc.get("views", [])
    if not isinstance(views, list):
        raise DescriptionError(f"{where}.views", "lists {\"azimuths\": [from, to], \"at\": [x, y, metres]}")
    for i, view in enumerate(views):
        vw = f"{where}.views[{i}]"
        turns, at = (view.get("azimuths"), view.get("at")) if isinstance(view, dict) else (None, None)
        if not (isinstance(turns, list) and len(turns) == 2 and all(isinstance(v, (int, float)) for v in turns)
                and isinstance(at, list) and len(at) == 3 and all(isinstance(v, (int, float)) for v in at)):
            raise DescriptionError(vw, "is {\"azimuths\": [from, to] degrees, \"at\": [x, y, metres over the "
                                       "water, under it below 0]}")
        eyes.append((float(at[0]), float(at[1]), water + float(at[2]), [float(v) for v in turns], 1.0))
    return ground, water, eyes


def _horizon(desc, where):
    """(bins of azimuth x distances) of the elevation (degrees) at which
    things stand, the elevation under which a ray from the eye is still
    under the water there (see _surfacing), and the colour of what stands
    there, each bin as seen from its view's eye (blended over "blend"
    degrees where views meet); the distances."""
    ground, water, eyes = _views(desc, where)
    azimuth = (np.arange(_BINS) + 0.5) * 360.0 / _BINS
    angles, shade, distances = _horizon_from(desc, where, ground, water, *eyes[0][:3], eyes[0][4])
    surface = np.broadcast_to(_surfacing(water, eyes[0][2], distances), angles.shape)
    blend = max(_num(desc, "blend", where, 10.0), 1e-6)
    for ex, ey, eye, (start, end), plant_scale in eyes[1:]:
        # How far inside the view's range each bin is, in degrees (below 0
        # outside it).
        span = (end - start) % 360.0
        into = (azimuth - start) % 360.0
        inside = np.where(into <= span, np.minimum(into, span - into), -np.minimum(into - span, 360.0 - into))
        weight = np.clip(inside / blend + 0.5, 0.0, 1.0)
        if not weight.any():
            continue
        a, s, _ = _horizon_from(desc, where, ground, water, ex, ey, eye, plant_scale)
        angles = angles + (a - angles) * weight[:, None]
        surface = surface + (_surfacing(water, eye, distances)[None, :] - surface) * weight[:, None]
        shade = shade + (s - shade) * weight[:, None, None].astype(np.float32)
    return angles, surface, shade, distances


def _surfacing(water, eye, distances):
    """The elevation (degrees) under which a ray from an eye under the
    water is still under it at each distance. The eye is the mirror image
    of a camera over the water: a ray shows in the mirror only from where it
    comes up through the water, and what it passes under before that (the
    bank by the camera, the jetty and the trees on it) the camera sees over
    the water, not in it. Taken as standing in the ray's way, those stood
    as dark columns down to the cube's horizon: a black sheet, or a wall
    of upright stripes, on the water before the near bank. From over the
    water every ray counts from the eye."""
    if eye >= water:
        return np.full(len(distances), -90.0)
    return np.degrees(np.arctan2(water - eye, distances))


def _horizon_from(desc, where, ground, water, cx, cy, eye, plant_scale):
    """The horizon of _horizon as seen from one eye at (cx, cy, eye). From
    under the water (the mirror image of a camera over it, whose reflection
    it shows) what lies under the water's level is not seen: the water hides
    it from the camera."""
    reach = _num(desc, "reach", where, 50000.0)
    distances = np.geomspace(50.0, reach, 900)
    azimuth = np.radians((np.arange(_BINS) + 0.5) * 360.0 / _BINS)
    x = cx + np.cos(azimuth)[:, None] * distances[None, :]
    y = cy + np.sin(azimuth)[:, None] * distances[None, :]
    half = np.asarray(ground.size) / 2.0
    heights = np.where((np.abs(x - ground.center[0]) <= half[0]) & (np.abs(y - ground.center[1]) <= half[1]),
                       ground.height(x, y), -1e9)
    # The mirror image of a camera over dry ground: the bank under that
    # camera, out to the first water along each bearing, is what the camera
    # looks down on, never what its mirror shows (every image in the water
    # lies beyond it). A steep ray coming up through the water still under
    # that bank met it at once, and a camera moving past the eye read those
    # rays along the near shore as dark blocks.
    bank = None
    if eye < water and float(ground.height(np.array([cx]), np.array([cy]))[0]) > water:
        wet = heights < water
        bank = (np.arange(len(distances))[None, :] < np.argmax(wet, axis=1)[:, None]) & wet.any(axis=1)[:, None]
    # Under the water's level nothing shows: the water hides it from the
    # camera whose mirror image the eye is.
    if eye < water:
        heights = np.where(heights < water, -1e9, heights)
    stops = desc.get("colors", [[0, "#101810"], [50000, "#707890"]])
    if not isinstance(stops, list) or not stops or not all(isinstance(s, list) and len(s) == 2 for s in stops):
        raise DescriptionError(where, "\"colors\" lists [metres, colour] pairs")
    metres = np.log(np.maximum(np.array([float(s[0]) for s in stops]), 1.0))
    colours = np.array([_color(s[1], f"{where}.colors")[:3] for s in stops])
    far = np.log(distances)
    shade = np.empty(heights.shape + (3,), np.float32)
    shade[:] = np.stack([np.interp(far, metres, colours[:, c]) for c in range(3)], axis=-1)[None, :, :]
    baked = _ground_light(desc, where)
    if baked is not None:
        # Within the baked region the ground shows its own light and colour
        # (lit meadows, the woods' shade, the wet bank), as the player draws
        # it: a band of one tone by distance read as a flat matte strip under
        # the far shore. Rows of the map run from the region's -Y edge.
        light, (x0, y0, x1, y1) = baked
        lh, lw = light.shape[:2]
        col = np.floor((x - x0) / (x1 - x0) * lw).astype(np.int64)
        row = np.floor((y - y0) / (y1 - y0) * lh).astype(np.int64)
        inside = (col >= 0) & (col < lw) & (row >= 0) & (row < lh)
        shade[inside] = light[row[inside], col[inside]]
        # The bank's foot, its wet earth and the shade under its lip, darker
        # toward the water: the line where the bank meets its image.
        metres, share = _edge(desc["groundLight"], f"{where}.groundLight")
        if metres > 0:
            foot = share + (1.0 - share) * np.clip((heights - water) / metres, 0.0, 1.0)
            shade *= np.where(inside, foot, 1.0)[..., None].astype(np.float32)
    names = desc.get("mountains", [])
    if not isinstance(names, list):
        raise DescriptionError(where, "\"mountains\" lists ridges")
    lights = desc.get("lightMaps", {})
    if not isinstance(lights, dict):
        raise DescriptionError(where, "\"lightMaps\" maps ridges to the images of their baked light")
    fog = desc.get("fog", {"color": "#8A8FBD", "density": 0.0})
    if not isinstance(fog, dict):
        raise DescriptionError(f"{where}.fog", "is {\"color\", \"density\"}")
    fog_colour = _color(fog.get("color", "#8A8FBD"), f"{where}.fog.color")[:3]
    clear = np.exp(-_num(fog, "density", f"{where}.fog", 0.0) * distances)[None, :, None]
    rock = None
    if lights:
        rock = _painted(desc.get("rock", "Rock01.dds"), f"{where}.rock").reshape(-1, 3).mean(axis=0)
    for name in names:
        ridge = lookup(name, f"{where}.mountains")
        if isinstance(ridge, HeightField):
            raise DescriptionError(f"{where}.mountains", f"{name!r} is not a ridge")
        top, u, v = _ridge_heights(ridge, x, y)
        above = top > heights
        heights = np.where(above, top, heights)
        if name in lights:
            light = _painted(lights[name], f"{where}.lightMaps.{name}", desc.get("lightSize"))
            lh, lw = light.shape[:2]
            row = np.clip((ridge.light_row(u, v) * lh).astype(np.int64), 0, lh - 1)
            col = np.clip((u * lw).astype(np.int64), 0, lw - 1)
            lit = 255.0 * rock[None, None, :] * light[row, col]
            lit = lit * clear + fog_colour[None, None, :] * (1.0 - clear)
            shade[above] = lit[above]
    angles = np.degrees(np.arctan2(heights - eye, distances[None, :]))
    if "buildings" in desc:
        tops = _buildings(desc, where, x, y, ground)
        built = np.degrees(np.arctan2(tops - eye, distances[None, :])) > angles
        angles = np.where(built, np.degrees(np.arctan2(tops - eye, distances[None, :])), angles)
        dark = _color(desc.get("buildingColor", "#101214"), f"{where}.buildingColor")[:3]
        shade[built] = dark
    if desc.get("plants", False) and len(paintings._plants):
        px, py, foot, tall = paintings._plants.T
        wide, pointed = paintings._crowns.T
        d = np.hypot(px - cx, py - cy)
        # A cube is right from its own eye only: a plant this near it, seen
        # by a camera moving some way along its path, stood in the water
        # larger than itself and beside its own place.
        nearest = max(distances[0], _num(desc, "plantsFrom", where, 0.0))
        keep = (d > nearest) & (d < reach)
        px, py, foot, tall, d = px[keep], py[keep], foot[keep], tall[keep], d[keep]
        wide, pointed = wide[keep], pointed[keep] > 0.5
        # The mirror is seen from nearer the shore than the lake's middle,
        # where the shore's trees stand taller over the water.
        tall, wide = tall * plant_scale, wide * plant_scale
        at = (np.degrees(np.arctan2(py - cy, px - cx)) % 360.0) * _BINS / 360.0
        top = np.degrees(np.arctan2(foot + tall - eye, d))
        base = np.degrees(np.arctan2(foot - eye, d))
        # Each crown as wide as its plant: a pine's a spire, a broad-leaved
        # tree's or a bush's a dome (mirrored as spires, the round trees by
        # the cabin stood on the water as a row of spikes).
        half_bins = np.degrees(np.arctan2(wide * 0.5, d)) * _BINS / 360.0
        column = np.clip(np.searchsorted(distances, d), 0, len(distances) - 1)
        reach_bins = int(np.ceil(half_bins.max())) if len(half_bins) else 0
        crowns = np.full(angles.shape, -np.inf)
        for offset in range(-reach_bins, reach_bins + 1):
            side = np.abs(offset + np.floor(at) + 0.5 - at) / np.maximum(half_bins, 1e-6)
            show = side < 1.0
            row = (np.floor(at).astype(np.int64) + offset) % _BINS
            inside = np.clip(1.0 - side, 0.0, 1.0)
            # Round on top, falling to the foot at its sides: with upright
            # sides down to the ground it stood on the water as a dark block.
            dome = np.clip(1.0 - side * side, 0.0, 1.0) ** 0.35
            lift = base + (top - base) * np.where(pointed, inside ** 0.7, dome)
            np.maximum.at(crowns, (row[show], column[show]), lift[show])
        grown = crowns > angles
        angles = np.where(grown, crowns, angles)
        if "crowns" in desc:
            dark, light = (_color(c, f"{where}.crowns")[:3] for c in desc["crowns"])
            # Each crown a tone of its own, the nearer ones fading into the
            # ground's colour with distance as the shore does.
            rows, cols = np.nonzero(grown)
            tone = ((rows // 3 * 73856093) ^ (cols * 19349663)) % 1024 / 1023.0
            crown = dark[None, :] + (light - dark)[None, :] * tone[:, None]
            ground_tone = shade[rows, cols]
            fade = np.clip((far[cols] - math.log(1500.0)) / math.log(8.0), 0.0, 1.0)[:, None]
            shade[rows, cols] = crown * (1.0 - fade) + ground_tone * fade
    if bank is not None:
        # Nor the trees and buildings on it.
        angles = np.where(bank, -90.0, angles)
    return angles, shade, distances


_STEP = 0.04
_cache = {}


def _first_hits(desc, where):
    """For every bin of azimuth and step of elevation (from the horizon's
    lowest to its highest), the index of the nearest distance at which
    something stands that high and the ray has come up through the water
    (the number of distances where there is none); the distances."""
    key = (repr(desc), paintings.plants_given)
    if key not in _cache:
        angles, surface, shade, distances = _horizon(desc, where)
        top = float(angles.max())
        if np.all(surface <= -90.0):
            # From over the water a ray under everything nearest meets that.
            low = max(-10.0, float(angles[:, 0].min()))
        else:
            # From under it, nothing shows under the lowest ray that meets
            # something once it has come up.
            low = max(-10.0, min(float(np.where(angles >= surface, surface, top).min()), top) - _STEP)
        levels = low + _STEP * np.arange(int((top - low) / _STEP) + 2)
        # Where each level's ray comes up: the surfacing elevations fall
        # outward.
        start = np.stack([np.searchsorted(-line, -levels) for line in surface])
        _cache.clear()
        _cache[key] = (_first_at_least(angles.astype(np.float32), start, levels), low, shade, distances)
    return _cache[key]


def _first_at_least(angles, start, levels):
    """For each row of angles and each level, the first index from that
    level's start on whose angle reaches the level (the row's length where
    none does): by halving steps over the maxima of runs of 2^k distances."""
    rows, count = angles.shape
    runs = [angles]
    while (1 << len(runs)) < count:
        step = 1 << (len(runs) - 1)
        last = runs[-1]
        runs.append(np.maximum(last, last[:, np.minimum(np.arange(count) + step, count - 1)]))
    at = start.astype(np.int64)
    row = np.arange(rows)[:, None]
    target = levels[None, :].astype(np.float32)
    for k in range(len(runs) - 1, -1, -1):
        short = (at < count) & (runs[k][row, np.minimum(at, count - 1)] < target)
        at = np.where(short, at + (1 << k), at)
    return np.minimum(at, count)


def silhouette(desc, where, azimuth, elevation):
    """(RGB, coverage) of the lake's surroundings toward the directions
    given (degrees, arrays of one shape), supersampled over the texels."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "\"silhouette\" describes the lake's surroundings")
    first, low, shade_at, distances = _first_hits(desc, where)
    rgb = np.zeros(np.shape(azimuth) + (3,))
    cover = np.zeros(np.shape(azimuth))
    spread = 360.0 / _BINS
    for da, de in ((-0.25, -0.25), (0.25, -0.25), (-0.25, 0.25), (0.25, 0.25)):
        rows = np.minimum((((azimuth + da * spread) % 360.0) / spread).astype(np.int64), _BINS - 1)
        level = np.floor((elevation + de * spread - low) / _STEP).astype(np.int64)
        hit = level < first.shape[1]
        index = np.where(hit, first[rows, np.clip(level, 0, first.shape[1] - 1)], len(distances))
        hit &= index < len(distances)
        shade = shade_at[rows, np.minimum(index, len(distances) - 1)]
        rgb += shade * hit[..., None]
        cover += hit
    return rgb / np.maximum(cover, 1.0)[..., None], cover / 4.0
