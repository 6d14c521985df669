"""Reflections of things standing over a lake, laid on its water.

    {"generator": "mirror", "of": [object names, or {"object": name, "meshes": [i, ...]}],
     "shape": name, "basin": i,
     "below": m, "eye": [x, y, height over the water], "lift": metres,
     "uvTile": metres}

The lake mirrors its sky through one cube cast from its middle: it cannot
show the jetty, the boat or anything else close over the water, whose
mirror images depend on where one looks from. This flattens those images
onto the water instead: every point of the named objects (as the pack
places them) is turned over about the water's level ("basin" and "below",
as the water's mesh lies) and moved along the ray from "eye" to the water,
"lift" metres over it, where the eye sees it. From that eye the flat copy
covers exactly the water the mirror image would; from others near it the
image shifts by the objects' height over the water times the change in the
angle, little for low things like a jetty or a boat. The parts under the
water mirror nothing: they are cut off at its level first.

Texture set 0 runs over the water as the lake's does ("uvTile" metres a
repeat, v down the world's Y), so a material painting the lake's own
ripples over a dark tone reads as the same water mirroring something dark.
The builder lays the copy after placing its own object, like a drape.
"""

import numpy as np

from .errors import DescriptionError
from . import shapes

MIRROR_KEYS = {"generator", "of", "shape", "basin", "below", "eye", "lift", "uvTile"}


def _number(desc, key, where, default):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" is a number")
    return float(value)


def water_level(desc, where):
    shape = shapes.lookup(desc.get("shape"), f"{where}.shape")
    basin = int(_number(desc, "basin", where, 0))
    if not 0 <= basin < len(getattr(shape, "basins", [])):
        raise DescriptionError(where, "\"basin\" must number a basin of the shape")
    return shape.basins[basin][3] - _number(desc, "below", where, 4.0)


def flatten(points, level, eye, lift):
    """World points of things over the water -> where their mirror images
    meet the plane "lift" over "level", seen from eye (x, y, z)."""
    p = np.asarray(points, dtype=np.float64).copy()
    p[:, 2] = 2.0 * level - np.maximum(p[:, 2], level)
    eye = np.asarray(eye, dtype=np.float64)
    plane = level + lift
    t = (eye[2] - plane) / (eye[2] - p[:, 2])
    return eye[None, :] + t[:, None] * (p - eye[None, :])


def face_up(p, indices):
    """Triangles turned to face +Z (flattening turns some over), those with
    no area left out."""
    tri = np.asarray(indices, dtype=np.int64).reshape(-1, 3)
    a, b, c = p[tri[:, 0]], p[tri[:, 1]], p[tri[:, 2]]
    up = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
    keep = np.abs(up) > 1e-6
    tri = tri[keep]
    flip = up[keep] < 0
    tri[flip] = tri[flip][:, [0, 2, 1]]
    return tri.reshape(-1)


def mirror(desc, where, placement, sources):
    """(vertex data in the object's own frame, indices). sources(name) gives
    the named object's meshes as [(data, indices)] and its placement (16
    values, row vectors)."""
    if not set(desc) <= MIRROR_KEYS:
        raise DescriptionError(where, "unknown keys: " + ", ".join(sorted(set(desc) - MIRROR_KEYS)))
    names = desc.get("of")
    if not isinstance(names, list) or not names:
        raise DescriptionError(where, "\"of\" lists the objects mirrored")
    chosen = []
    for name in names:
        if isinstance(name, dict) and set(name) == {"object", "meshes"} and isinstance(name["object"], str) \
                and isinstance(name["meshes"], list) and all(isinstance(i, int) for i in name["meshes"]):
            chosen.append((name["object"], name["meshes"]))
        elif isinstance(name, str):
            chosen.append((name, None))
        else:
            raise DescriptionError(where, "\"of\" lists object names, or {\"object\": name, \"meshes\": "
                                   "[indices]} for some of its meshes")
    eye = desc.get("eye")
    if not (isinstance(eye, list) and len(eye) == 3 and all(isinstance(v, (int, float)) for v in eye)) or eye[2] <= 0:
        raise DescriptionError(where, "\"eye\" is [x, y, height over the water], over it")
    level = water_level(desc, where)
    lift = _number(desc, "lift", where, 0.1)
    tile = _number(desc, "uvTile", where, 100.0)
    if lift < 0 or lift >= eye[2] or tile <= 0:
        raise DescriptionError(where, "\"lift\" is from 0 to under the eye's height; \"uvTile\" above 0")
    world_eye = (float(eye[0]), float(eye[1]), level + float(eye[2]))
    points, triangles = [], []
    count = 0
    for name, wanted in chosen:
        meshes, matrix = sources(name)
        if wanted is not None:
            if not all(0 <= i < len(meshes) for i in wanted):
                raise DescriptionError(where, f"{name!r} has {len(meshes)} meshes")
            meshes = [meshes[i] for i in wanted]
        m = np.array(matrix, dtype=np.float64).reshape(4, 4)
        for data, indices in meshes:
            world = (np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ m)[:, :3]
            flat = flatten(world, level, world_eye, lift)
            triangles.append(face_up(flat, indices) + count)
            points.append(flat)
            count += len(flat)
    world = np.concatenate(points)
    if len(world) > 65535:
        raise DescriptionError(where, "the mirrored objects have more than 65535 vertices")
    own = np.array(placement, dtype=np.float64).reshape(4, 4)
    inverse = np.linalg.inv(own)
    local = (np.concatenate([world, np.ones((len(world), 1))], axis=1) @ inverse)[:, :3]
    up = np.array([0.0, 0.0, 1.0]) @ own[:3, :3].T
    n = np.tile(up / np.linalg.norm(up), (len(world), 1))
    uv = np.stack([world[:, 0] / tile, -world[:, 1] / tile], axis=1)[:, None, :]
    return {"p": local, "n": n, "uv": uv}, np.concatenate(triangles)
