"""The Moon's face, painted over selenographic longitude (u) and latitude
(v) from a table of its seas and its bright rayed craters, so that the face
a viewer sees is the Moon's own: the dark seas where they lie, bright
cratered highlands round them and Tycho's rays over the southern uplands.

The picture wraps a sphere whose u = 0.75 faces the Earth (longitude 0),
u = 1 the eastern limb (longitude +90, where Mare Crisium lies) and whose top
row is the north pole. Places are [latitude, longitude] in degrees, east and
north positive; sizes are degrees of arc on the Moon's surface."""

import math

import numpy as np

from .colors import parse_color, to_bytes
from .errors import DescriptionError
from .noise import _hash3, _noise3

# u of the Moon's face toward the Earth (longitude 0) on the sphere the
# picture wraps.
EARTHWARD_U = 0.75


def _number(value, where, key):
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _place(entry, where):
    at = entry.get("at")
    if (not isinstance(at, list) or len(at) != 2
            or not all(isinstance(a, (int, float)) and not isinstance(a, bool) for a in at)
            or not -90.0 <= at[0] <= 90.0):
        raise DescriptionError(where, "\"at\" must be [latitude, longitude] in degrees")
    return float(at[0]), float(at[1])


def direction(latitude, longitude):
    """Unit direction of a selenographic place (arrays of degrees): x toward
    the Earth, y east, z north."""
    lat, lon = np.radians(latitude), np.radians(longitude)
    return np.stack([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)], axis=-1)


def texel_places(w, h):
    """Latitude and longitude (degrees) of every texel's middle."""
    u = (np.arange(w) + 0.5) / w
    v = (np.arange(h) + 0.5) / h
    longitude = (u - EARTHWARD_U) * 360.0
    longitude = (longitude + 180.0) % 360.0 - 180.0
    latitude = 90.0 - v * 180.0
    return np.repeat(latitude[:, None], w, axis=1), np.repeat(longitude[None, :], h, axis=0)


def _local_frame(latitude, longitude):
    """The place's direction and its east and north along the surface."""
    centre = direction(np.array(latitude), np.array(longitude))
    lon = math.radians(longitude)
    east = np.array([-math.sin(lon), math.cos(lon), 0.0])
    north = np.cross(centre, east)
    return centre, east, north


def _offsets(d, latitude, longitude):
    """Degrees of arc from a place toward the east and the north, and the
    whole arc, for every direction d."""
    centre, east, north = _local_frame(latitude, longitude)
    along = np.clip(d @ centre, -1.0, 1.0)
    arc = np.degrees(np.arccos(along))
    e, n = d @ east, d @ north
    across = np.maximum(np.hypot(e, n), 1e-12)
    return arc * e / across, arc * n / across, arc


def _seas(d, seas, ragged, seed, where):
    """How dark the seas make each texel (0 highland, up to a sea's tone):
    ellipses of [east-west, north-south] radii round their places, their
    shores frayed by a noise so that no sea is a clean oval."""
    fray = ((_noise3(d, 3.0, 3, seed) - 0.5) * 1.4 + (_noise3(d, 14.0, 3, seed + 5) - 0.5) * 0.6) * 2.0 * ragged
    # The lava of several flows: some parts of a sea darker than others.
    flows = 0.8 + 0.4 * _noise3(d, 8.0, 3, seed + 9)
    dark = np.zeros(d.shape[:-1])
    for i, sea in enumerate(seas):
        sw = f"{where}.seas[{i}]"
        if not isinstance(sea, dict):
            raise DescriptionError(sw, "a sea is {\"at\", \"radius\": [east-west, north-south], \"tone\"}")
        latitude, longitude = _place(sea, sw)
        radius = sea.get("radius")
        if (not isinstance(radius, list) or len(radius) != 2
                or not all(isinstance(r, (int, float)) and not isinstance(r, bool) and r > 0 for r in radius)):
            raise DescriptionError(sw, "\"radius\" must be [east-west, north-south] degrees, both above 0")
        tone = _number(sea.get("tone", 1.0), sw, "tone")
        e, n, arc = _offsets(d, latitude, longitude)
        reach = np.hypot(e / radius[0], n / radius[1])
        # Frayed by the same share of every sea's size, softened over a
        # half of it, nothing on the far side of the Moon from its place.
        cover = np.clip((1.0 + fray - reach) / 0.5, 0.0, 1.0)
        cover = cover * cover * (3.0 - 2.0 * cover) * (arc < 90.0)
        dark = np.maximum(dark, np.clip(cover * tone * flows, 0.0, 1.0))
    return dark


def _small_craters(d, count, seed):
    """Many craters from a fixed hash, most small: each a bowl a little
    darker than its ground with a bright rim. Returns a factor on the tone."""
    factor = np.ones(d.shape[:-1])
    k = np.arange(count)
    zero = np.zeros(count, dtype=np.int64)
    r1, r2, r3 = (_hash3(k, zero + j, zero, seed) for j in (1, 2, 3))
    # Evenly over the sphere; radii from a steep power law, 0.3 to 4 degrees.
    z = 2.0 * r1 - 1.0
    latitudes = np.degrees(np.arcsin(z))
    longitudes = r2 * 360.0 - 180.0
    radii = 0.3 * (4.0 / 0.3) ** (r3 ** 2.5)
    centres = direction(latitudes, longitudes)
    for centre, radius in zip(centres, radii):
        arc = np.degrees(np.arccos(np.clip(d @ centre, -1.0, 1.0))) / radius
        near = arc < 1.6
        if not near.any():
            continue
        a = arc[near]
        bowl = np.where(a < 1.0, -0.18 * (1.0 - a * a), 0.0)
        rim = 0.16 * np.exp(-((a - 1.0) / 0.22) ** 2)
        factor[near] *= 1.0 + bowl + rim
    return factor


def _rayed_craters(d, craters, seed, where):
    """Young craters: a bright floor and halo and, for those with "rays" (the
    rays' reach in degrees), bright streaks fanning out over everything
    round them. Returns how much each texel is brightened (0 to 1)."""
    bright = np.zeros(d.shape[:-1])
    for i, crater in enumerate(craters):
        cw = f"{where}.rayedCraters[{i}]"
        if not isinstance(crater, dict):
            raise DescriptionError(cw, "a rayed crater is {\"at\", \"radius\", \"rays\", \"strength\"}")
        latitude, longitude = _place(crater, cw)
        radius = _number(crater.get("radius", 1.0), cw, "radius")
        reach = _number(crater.get("rays", 0.0), cw, "rays")
        strength = _number(crater.get("strength", 1.0), cw, "strength")
        e, n, arc = _offsets(d, latitude, longitude)
        halo = 0.8 * np.exp(-(arc / (1.6 * radius)) ** 2)
        glow = halo
        if reach > 0.0:
            bearing = np.arctan2(e, n)
            streaks = np.zeros_like(arc)
            count = 22
            k = np.arange(count)
            zero = np.zeros(count, dtype=np.int64)
            h1, h2, h3 = (_hash3(k, zero + i, zero + j, seed + 17) for j in (1, 2, 3))
            for b, length, width in zip((k + 0.8 * h1) * 2.0 * math.pi / count, reach * (0.35 + 0.65 * h2),
                                        radius * (0.25 + 0.45 * h3)):
                turn = np.angle(np.exp(1j * (bearing - b)))
                side = arc * np.sin(np.clip(np.abs(turn), 0.0, math.pi / 2))
                fade = np.clip(1.0 - arc / length, 0.0, 1.0) ** 1.5 * (np.abs(turn) < math.pi / 2)
                streaks = np.maximum(streaks, np.exp(-(side / width) ** 2) * fade)
            # Broken along their length, as the ejecta lie in patches.
            streaks *= 0.45 + 0.55 * _noise3(d, 20.0, 2, seed + 29)
            glow = np.maximum(halo, 0.45 * streaks * np.clip(arc / radius - 1.0, 0.0, 1.0))
        bright = np.maximum(bright, np.clip(glow * strength, 0.0, 1.0))
    return bright


def paint_moon(desc, where):
    size = desc.get("size")
    if (not isinstance(size, list) or len(size) != 2
            or not all(isinstance(c, int) and not isinstance(c, bool) and 0 < c <= 8192 for c in size)):
        raise DescriptionError(where, "\"size\" must be [width, height], whole numbers from 1 to 8192")
    w, h = size
    seed = int(_number(desc.get("seed", 0), where, "seed"))
    highland = np.array(to_bytes(parse_color(desc.get("highlands", "#CBC7BE"), f"{where}.highlands")), float)
    sea = np.array(to_bytes(parse_color(desc.get("sea", "#55575E"), f"{where}.sea")), float)
    ray = np.array(to_bytes(parse_color(desc.get("ray", "#EEEDE8"), f"{where}.ray")), float)
    seas = desc.get("seas", [])
    craters = desc.get("rayedCraters", [])
    if not isinstance(seas, list) or not isinstance(craters, list):
        raise DescriptionError(where, "\"seas\" and \"rayedCraters\" are lists")

    latitude, longitude = texel_places(w, h)
    d = direction(latitude, longitude)
    dark = _seas(d, seas, _number(desc.get("ragged", 0.25), where, "ragged"), seed, where)
    # The highlands mottled, the seas a little less so.
    # The seas' lava of several flows, some darker; the southern uplands the
    # brightest ground.
    mottle = (0.84 + 0.4 * (_noise3(d, 6.0, 5, seed + 1) - 0.5) * (1.0 - 0.4 * dark) + 0.12 * dark
              - 0.05 * d[..., 2] * (1.0 - dark))
    tone = mottle * _small_craters(d, int(_number(desc.get("craters", 150), where, "craters")), seed + 2)
    rgb = highland[None, None, :] + (sea - highland)[None, None, :] * dark[..., None]
    rgb = rgb * tone[..., None]
    bright = _rayed_craters(d, craters, seed + 3, where)[..., None]
    rgb = rgb + (ray[None, None, :] - rgb) * bright
    rgb[..., 3] = 255.0
    return np.clip(rgb, 0.0, 255.0)
