"""Mesh geometry: vertex layouts named by flexible-vertex-format codes, the
packing of vertices into those layouts, and shape generators.

Vertex data is a dict of numpy columns: "p" positions (N, 3), "n" normals,
"uv" texture coordinates (N, sets, 2), "weights" (N, k), "blendIndices"
(N, 4), "psize" (N, 1), "diffuse" and "specular" (N, 4) RGBA floats in 0..1.
Triangles are lists of 16-bit indices; front faces wind clockwise as seen
from the side their normal points to, as Direct3D culls by default."""

import math
import re

import numpy as np

from . import buildings, drape, matrices
from .colors import parse_color
from .errors import DescriptionError
from .images import make_picture
from .noise import _hash, value_noise
from .alphacut import cut_quad
from .shapes import dome_mesh, shape_mesh, water_mesh

# Flexible-vertex-format bits used by packs.
FVF_BITS = {
    "XYZ": 0x002, "XYZB1": 0x006, "XYZB2": 0x008, "XYZB3": 0x00A, "XYZB4": 0x00C, "XYZB5": 0x00E,
    "NORMAL": 0x010, "PSIZE": 0x020, "DIFFUSE": 0x040, "SPECULAR": 0x080,
    "TEX0": 0x000, "TEX1": 0x100, "TEX2": 0x200, "TEX3": 0x300, "TEX4": 0x400,
    "TEX5": 0x500, "TEX6": 0x600, "TEX7": 0x700, "TEX8": 0x800,
    "LASTBETA_UBYTE4": 0x1000,
}
POSITION_MASK = 0x400E
POSITION_BETAS = {0x002: 0, 0x006: 1, 0x008: 2, 0x00A: 3, 0x00C: 4, 0x00E: 5}


class VertexLayout:
    """What one vertex of a format holds, in the order the format stores it."""

    def __init__(self, code, where):
        if code & ~0x1FFF:
            raise DescriptionError(where, f"vertex format 0x{code:X} has bits this tool does not write "
                                          "(only two-component texture coordinates are supported)")
        position = code & POSITION_MASK
        if position not in POSITION_BETAS:
            raise DescriptionError(where, f"vertex format 0x{code:X} needs an XYZ or XYZBn position")
        self.code = code
        self.betas = POSITION_BETAS[position]
        self.last_beta_ubyte4 = bool(code & 0x1000)
        if self.last_beta_ubyte4 and self.betas == 0:
            raise DescriptionError(where, "LASTBETA_UBYTE4 needs an XYZBn position")
        self.normal = bool(code & 0x010)
        self.psize = bool(code & 0x020)
        self.diffuse = bool(code & 0x040)
        self.specular = bool(code & 0x080)
        self.tex_sets = (code >> 8) & 0xF
        if self.tex_sets > 8:
            raise DescriptionError(where, "at most 8 texture-coordinate sets")
        self.stride = (12 + 4 * self.betas + 12 * self.normal + 4 * self.psize + 4 * self.diffuse
                       + 4 * self.specular + 8 * self.tex_sets)


def parse_vertex_format(value, where):
    """274, "0x112" or "XYZ|NORMAL|TEX1" -> the integer code."""
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    if isinstance(value, str):
        if re.fullmatch(r"0[xX][0-9a-fA-F]+", value):
            return int(value, 16)
        code = 0
        for name in value.split("|"):
            bit = FVF_BITS.get(name.strip().upper())
            if bit is None:
                raise DescriptionError(where, f"unknown vertex format part {name!r}; known: {sorted(FVF_BITS)}")
            code |= bit
        return code
    raise DescriptionError(where, "\"vertexFormat\" is a number, \"0x...\" text or names joined by |")


def _d3dcolor(rgba):
    c = np.clip(np.rint(rgba * 255.0), 0, 255).astype(np.uint32)
    return (c[:, 3] << 24) | (c[:, 0] << 16) | (c[:, 1] << 8) | c[:, 2]


def pack_vertices(data, layout):
    """The vertices as bytes in the layout's order, little-endian."""
    count = len(data["p"])
    columns = [data["p"].astype("<f4")]
    if layout.betas:
        weights = np.zeros((count, layout.betas), dtype=np.float64)
        given = data.get("weights")
        float_betas = layout.betas - (1 if layout.last_beta_ubyte4 else 0)
        if given is not None:
            weights[:, :min(float_betas, given.shape[1])] = given[:, :float_betas]
        columns.append(weights[:, :float_betas].astype("<f4"))
        if layout.last_beta_ubyte4:
            indices = data.get("blendIndices")
            if indices is None:
                indices = np.zeros((count, 4), dtype=np.uint8)
            columns.append(np.ascontiguousarray(indices.astype(np.uint8)).view("<u4").reshape(count, 1))
    if layout.normal:
        columns.append(data.get("n", np.zeros((count, 3))).astype("<f4"))
    if layout.psize:
        columns.append(data.get("psize", np.ones((count, 1))).astype("<f4"))
    for flag, key in ((layout.diffuse, "diffuse"), (layout.specular, "specular")):
        if flag:
            colors = data.get(key, np.ones((count, 4)))
            columns.append(_d3dcolor(colors).astype("<u4").reshape(count, 1))
    if layout.tex_sets:
        uv = data.get("uv", np.zeros((count, 1, 2)))
        sets = [uv[:, min(i, uv.shape[1] - 1), :] for i in range(layout.tex_sets)]
        columns.append(np.concatenate(sets, axis=1).astype("<f4"))
    rows = np.concatenate([np.ascontiguousarray(c).view(np.uint8).reshape(count, -1) for c in columns], axis=1)
    assert rows.shape[1] == layout.stride
    return rows.tobytes()


def _orient_triangles(positions, normals, triangles):
    """Swaps two corners of every triangle whose winding faces away from its normals."""
    t = triangles.reshape(-1, 3)
    a, b, c = positions[t[:, 0]], positions[t[:, 1]], positions[t[:, 2]]
    face = np.cross(b - a, c - a)
    wanted = normals[t[:, 0]] + normals[t[:, 1]] + normals[t[:, 2]]
    flip = (face * wanted).sum(axis=1) < 0
    t = t.copy()
    t[flip, 1], t[flip, 2] = t[flip, 2], t[flip, 1].copy()
    return t.reshape(-1)


def _grid_triangles(columns, rows):
    """Two triangles per cell of a (rows + 1) x (columns + 1) vertex lattice."""
    out = []
    for r in range(rows):
        for c in range(columns):
            i = r * (columns + 1) + c
            out += [i, i + 1, i + columns + 1, i + 1, i + columns + 2, i + columns + 1]
    return np.array(out, dtype=np.int64)


def _number(desc, key, where, default=None):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _pair(desc, key, where, default=None):
    value = desc.get(key, default)
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        value = [value, value]
    if not isinstance(value, list) or len(value) != 2:
        raise DescriptionError(where, f"\"{key}\" must be a number or two numbers")
    return [float(v) for v in value]


AXES = {"+x": 0, "-x": 0, "+y": 1, "-y": 1, "+z": 2, "-z": 2}


def _quad(desc, where, base_dir=".", dependencies=None):
    width, height = _pair(desc, "size", where, [1, 1])
    facing = desc.get("facing", "-z")
    if facing not in AXES:
        raise DescriptionError(where, f"\"facing\" must be one of {sorted(AXES)}")
    axis = AXES[facing]
    sign = 1.0 if facing[0] == "+" else -1.0
    u_axis, v_axis = [(2, 1), (0, 2), (0, 1)][axis]
    su, sv = _pair(desc, "uvScale", where, [1, 1])
    # A window of a picture that holds several, e.g. one puff of an atlas.
    ou, ov = _pair(desc, "uvOffset", where, [0, 0])

    def corner(fu, fv):
        fu, fv = np.asarray(fu, dtype=np.float64), np.asarray(fv, dtype=np.float64)
        p = np.zeros((len(fu), 3))
        p[:, u_axis] = (fu - 0.5) * width
        p[:, v_axis] = (0.5 - fv) * height
        n = np.zeros((len(fu), 3))
        n[:, axis] = sign
        return {"p": p, "n": n, "uv": np.stack([ou + fu * su, ov + fv * sv], axis=1)[:, None, :]}

    if "cutByAlpha" in desc:
        return cut_quad(desc, where, base_dir, [] if dependencies is None else dependencies, (width, height),
                        corner)
    return corner([0, 1, 0, 1], [0, 0, 1, 1]), np.array([0, 1, 2, 1, 3, 2])


def _box(desc, where):
    sx, sy, sz = (desc.get("size") or [1, 1, 1])
    inward = bool(desc.get("inward", False))
    parts = []
    for facing, size, offset_axis, half in (("+x", [sz, sy], 0, sx), ("-x", [sz, sy], 0, sx),
                                            ("+y", [sx, sz], 1, sy), ("-y", [sx, sz], 1, sy),
                                            ("+z", [sx, sy], 2, sz), ("-z", [sx, sy], 2, sz)):
        data, tri = _quad({"size": size, "facing": facing}, where)
        sign = 1.0 if facing[0] == "+" else -1.0
        data["p"][:, offset_axis] = sign * half / 2.0
        if inward:
            data["n"] = -data["n"]
        parts.append((data, tri))
    return _join(parts)


def _join(parts):
    data = {key: np.concatenate([d[key] for d, _ in parts]) for key in parts[0][0]}
    triangles, base = [], 0
    for d, t in parts:
        triangles.append(t + base)
        base += len(d["p"])
    return data, np.concatenate(triangles)


def _heights(desc, columns, rows, where, base_dir, dependencies):
    if desc is None:
        return np.zeros((rows + 1, columns + 1))
    amplitude = _number(desc, "amplitude", where, 1.0)
    if "noise" in desc:
        noise = desc["noise"]
        field = value_noise(columns + 1, rows + 1, int(noise.get("scale", 4)), int(noise.get("octaves", 4)),
                            int(noise.get("seed", 0)))
        return (field - 0.5) * 2.0 * amplitude
    if "picture" in desc:
        rgba = make_picture(desc["picture"], f"{where}.picture", base_dir, dependencies).astype(np.float64)
        gray = rgba[:, :, :3].mean(axis=2) / 255.0
        ys = np.linspace(0, gray.shape[0] - 1, rows + 1)
        xs = np.linspace(0, gray.shape[1] - 1, columns + 1)
        sampled = gray[np.rint(ys).astype(int)][:, np.rint(xs).astype(int)]
        return sampled * amplitude
    raise DescriptionError(where, "\"height\" has \"noise\" or \"picture\"")


def _grid(desc, where, base_dir, dependencies):
    width, depth = _pair(desc, "size", where, [1, 1])
    columns, rows = [int(c) for c in _pair(desc, "cells", where, [1, 1])]
    if columns < 1 or rows < 1 or (columns + 1) * (rows + 1) > 65536:
        raise DescriptionError(where, "\"cells\" must be at least 1 and give at most 65536 vertices")
    su, sv = _pair(desc, "uvScale", where, [1, 1])
    heights = _heights(desc.get("height"), columns, rows, f"{where}.height", base_dir, dependencies)
    fx = np.linspace(0.0, 1.0, columns + 1)[None, :].repeat(rows + 1, axis=0)
    fz = np.linspace(0.0, 1.0, rows + 1)[:, None].repeat(columns + 1, axis=1)
    p = np.stack([(fx - 0.5) * width, heights, (0.5 - fz) * depth], axis=2).reshape(-1, 3)
    # Normals from the height slopes, one-sided at the border.
    dx = np.gradient(heights, width / columns, axis=1)
    dz = np.gradient(heights, depth / rows, axis=0)
    n = np.stack([-dx, np.ones_like(heights), dz], axis=2).reshape(-1, 3)
    n /= np.linalg.norm(n, axis=1, keepdims=True)
    uv = np.stack([fx * su, fz * sv], axis=2).reshape(-1, 1, 2)
    return {"p": p, "n": n, "uv": uv}, _grid_triangles(columns, rows)


def _sphere(desc, where):
    radius = _number(desc, "radius", where, 1.0)
    segments = int(desc.get("segments", 16))
    rings = int(desc.get("rings", 8))
    if segments < 3 or rings < 2 or (segments + 1) * (rings + 1) > 65536:
        raise DescriptionError(where, "a sphere needs 3 or more segments and 2 or more rings")
    theta = np.linspace(0.0, math.pi, rings + 1)[:, None]
    phi = np.linspace(0.0, 2.0 * math.pi, segments + 1)[None, :]
    n = np.stack([np.sin(theta) * np.cos(phi), np.cos(theta) * np.ones_like(phi),
                  np.sin(theta) * np.sin(phi)], axis=2).reshape(-1, 3)
    uv = np.stack([(phi / (2.0 * math.pi)) * np.ones_like(theta), (theta / math.pi) * np.ones_like(phi)],
                  axis=2).reshape(-1, 1, 2)
    if desc.get("inward", False):
        n = -n
        p = -n * radius
    else:
        p = n * radius
    lumps = desc.get("lumps")
    if lumps is not None:
        # A stone or a boulder rather than a ball: every corner nearer or
        # farther by its own share; the seam's and the poles' corners alike.
        if not isinstance(lumps, dict) or set(lumps) - {"amount", "seed"}:
            raise DescriptionError(where, "\"lumps\" is {\"amount\": share of the radius, \"seed\"}")
        amount = float(lumps.get("amount", 0.2))
        ring = np.arange(rings + 1)[:, None].repeat(segments + 1, axis=1)
        segment = np.arange(segments + 1)[None, :].repeat(rings + 1, axis=0) % segments
        segment[ring == 0] = 0
        segment[ring == rings] = 0
        with np.errstate(over="ignore"):
            share = _hash(ring.reshape(-1), segment.reshape(-1), int(lumps.get("seed", 0)))
        p = p * (1.0 + amount * (2.0 * share - 1.0))[:, None]
    return {"p": p, "n": n, "uv": uv}, _grid_triangles(segments, rings)


def _explicit(desc, where):
    vertices = desc.get("vertices")
    if not isinstance(vertices, list) or not vertices:
        raise DescriptionError(where, "\"vertices\" must list at least one vertex")
    data = {}
    for key, width in (("p", 3), ("n", 3), ("weights", None), ("blendIndices", 4), ("psize", 1)):
        if any(key in v for v in vertices):
            rows = [v.get(key, [0.0] * (width or 0)) for v in vertices]
            rows = [[r] if not isinstance(r, list) else r for r in rows]
            if len({len(r) for r in rows}) != 1:
                raise DescriptionError(where, f"every vertex needs \"{key}\" with the same length")
            data[key] = np.array(rows, dtype=np.float64)
    if "p" not in data or data["p"].shape[1:] != (3,):
        raise DescriptionError(where, "every vertex needs \"p\": [x, y, z]")
    if any("uv" in v for v in vertices):
        sets = []
        for i, v in enumerate(vertices):
            uv = v.get("uv", [[0.0, 0.0]])
            sets.append(uv if isinstance(uv[0], list) else [uv])
        count = max(len(s) for s in sets)
        data["uv"] = np.array([s + [s[-1]] * (count - len(s)) for s in sets], dtype=np.float64)
    for key in ("diffuse", "specular"):
        if any(key in v for v in vertices):
            data[key] = np.array([parse_color(v.get(key, "#FFFFFF"), f"{where}.vertices[{i}].{key}")
                                  for i, v in enumerate(vertices)], dtype=np.float64)
    indices = desc.get("indices", [])
    if not all(isinstance(i, int) and 0 <= i < len(vertices) for i in indices):
        raise DescriptionError(where, "\"indices\" must be vertex numbers")
    return data, np.array(indices, dtype=np.int64)


def _joined(desc, where, base_dir, dependencies):
    """Several geometries, each with its own transform, as one: the boxes and
    slabs of one material in a building are then one draw, not one each."""
    parts = desc.get("parts")
    if not isinstance(parts, list) or not parts:
        raise DescriptionError(where, "\"parts\" must list at least one geometry")
    made = [make_geometry(part, f"{where}.parts[{i}]", base_dir, dependencies) for i, part in enumerate(parts)]
    keys = set(made[0][0])
    if any(set(data) != keys for data, _ in made):
        raise DescriptionError(where, "every part needs the same vertex data (positions, normals, texture sets ...)")
    if "uv" in keys:
        # A part with fewer texture sets repeats its last, as the vertex packing does.
        sets = max(data["uv"].shape[1] for data, _ in made)
        for data, _ in made:
            missing = sets - data["uv"].shape[1]
            if missing:
                data["uv"] = np.concatenate([data["uv"], np.repeat(data["uv"][:, -1:], missing, axis=1)], axis=1)
    return _join(made)


def _transform(data, desc, where):
    m = np.array(matrices.from_transform(desc, where), dtype=np.float64).reshape(4, 4)
    p = np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ m
    data["p"] = p[:, :3]
    if "n" in data:
        normal_matrix = np.linalg.inv(m[:3, :3]).T
        n = data["n"] @ normal_matrix
        data["n"] = n / np.maximum(np.linalg.norm(n, axis=1, keepdims=True), 1e-12)


def _shade_by_facing(data, shade, where):
    """"shadeSet": i sets texture set i's v to how far each vertex's normal,
    as placed, turns from up (0 facing up, 0.5 level, 1 down), for a map of
    the light from crown to foot: a squashed, sunk stone shows only its top
    of a sphere's v, so a ramp along that v left it one flat tone, where
    one by its facing darkens the flanks that meet the grass. As {"set": i,
    "toward": azimuth} (degrees from +X toward +Y) its u is how far the
    face turns toward that side (0 away, 0.5 across or level, 1 toward),
    for a map lit from there too: the Moon's side of a stone brighter than
    the side in its shade."""
    index, toward = (shade.get("set"), shade.get("toward")) if isinstance(shade, dict) else (shade, None)
    if (not isinstance(index, int) or isinstance(index, bool) or not 0 <= index < 8
            or (isinstance(shade, dict) and set(shade) - {"set", "toward"})
            or (toward is not None and (not isinstance(toward, (int, float)) or isinstance(toward, bool)))):
        raise DescriptionError(where, "is the number of a texture set, 0 to 7, or {\"set\", \"toward\": degrees}")
    if "n" not in data or "uv" not in data:
        raise DescriptionError(where, "needs normals and a texture set")
    uv = data["uv"]
    if uv.shape[1] <= index:
        uv = np.concatenate([uv, np.repeat(uv[:, -1:], index + 1 - uv.shape[1], axis=1)], axis=1)
    uv = uv.copy()
    n = data["n"]
    uv[:, index, 1] = 0.5 * (1.0 - np.clip(n[:, 2], -1.0, 1.0))
    if toward is not None:
        a = math.radians(float(toward))
        uv[:, index, 0] = 0.5 * (1.0 + np.clip(n[:, 0] * math.cos(a) + n[:, 1] * math.sin(a), -1.0, 1.0))
    data["uv"] = uv


def make_geometry(desc, where, base_dir, dependencies):
    """(vertex data, indices) for a geometry description."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "\"geometry\" is an object")
    generator = desc.get("generator")
    if generator is None:
        data, indices = _explicit(desc, where)
    elif generator == "join":
        # Each part is already turned as its own description asks.
        data, indices = _joined(desc, where, base_dir, dependencies)
    else:
        facing = None
        if generator == "quad":
            data, indices = _quad(desc, where, base_dir, dependencies)
        elif generator == "box":
            data, indices = _box(desc, where)
        elif generator == "grid":
            data, indices = _grid(desc, where, base_dir, dependencies)
        elif generator == "sphere":
            data, indices = _sphere(desc, where)
        elif generator == "shape":
            data, indices = shape_mesh(desc, where)
            # A shape is a height over the plane: every facet faces up. Its
            # normals are those of the surface at the vertices, finer than
            # the facets, and on a steep rib a coarse facet can lean the
            # other way from all three of them; turned by them, it would be
            # culled as seen from behind, a hole in the face.
            facing = np.broadcast_to([0.0, 0.0, 1.0], data["p"].shape)
        elif generator == "dome":
            data, indices = dome_mesh(desc, where)
        elif generator == "water":
            data, indices = water_mesh(desc, where)
        elif generator == "drape":
            # Laid on the ground by the builder, which knows where it stands.
            data, indices = drape.flat_grid(desc, where)
        elif generator == "hull":
            data, indices = buildings.hull_mesh(desc, where)
        else:
            raise DescriptionError(where, "\"generator\" must be quad, box, grid, sphere, shape, dome, water, drape, hull or join")
        indices = _orient_triangles(data["p"], data["n"] if facing is None else facing, indices)
    if "transform" in desc:
        _transform(data, desc["transform"], f"{where}.transform")
    if "shadeSet" in desc:
        _shade_by_facing(data, desc["shadeSet"], f"{where}.shadeSet")
    if len(data["p"]) > 65535 and not desc.get("allowMoreThan65535", False):
        raise DescriptionError(where, "more than 65535 vertices do not fit 16-bit indices")
    return data, indices


def pack_indices(indices):
    return np.asarray(indices, dtype="<u2").tobytes()
