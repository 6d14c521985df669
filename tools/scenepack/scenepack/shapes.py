"""Named landscape shapes of a description ("shapes" at the top): height
fields of terrain and ridges of background mountains. One shape feeds both
its meshes (the "shape" geometry, cut into as many tiles as the description
asks) and the pictures baked from it (light maps), so that the light of a
baked map lies exactly on the mesh it was baked for.

The world is Z-up and measured in metres.

heightField recipe (all lengths in metres):

    {"kind": "heightField", "size": [w, d], "center": [x, y], "resolution": n,
     "layers": [{"wavelength": m, "amplitude": m, "octaves": k, "persistence": p,
                 "ridged": false, "seed": s}],
     "erosion": {"iterations": i, "talus": slope, "rate": r},
     "smooth": passes,
     "rim": {"inner": r0, "outer": r1, "height": m},
     "basins": [{"center": [x, y], "radius": m, "depth": m}]}

1. Every layer is fractal value noise (tools' noise.py) with about size /
   wavelength lattice cells across, remapped from [0, 1] to [-1, 1] (a
   ridged layer to 1 - |n| * 2, sharp crests), times its amplitude; the
   layers are added.
2. Rim: from the distance "inner" to "outer" from the centre the ground rises
   smoothly by "height" (hills closing the valley).
3. Erosion-like smoothing: "iterations" steps of thermal erosion, where any
   cell steeper than "talus" (rise over run) toward a neighbour hands
   "rate" of the excess to it: crests round off, screes gather below.
4. "smooth" passes of a 3 x 3 box blur.
5. Basins: inside "radius" the ground is blended smoothly down to a floor
   "depth" below the lowest ground on the basin's rim (a lake bed), full
   strength inside 40 % of the radius. A lake's water ("water" geometry)
   lies a little below that lowest rim point, so its edge is under ground.

ridge recipe: a curved band of mountains around "center", between the radii
"radius": [inner, outer], from "angles": [a0, a1] (degrees from +X toward
+Y); the crest rises "peak" metres over "base" along a profile that is 0 at
both edges of the band, its height changing along the arc with noise of
"wavelength" metres; the ends of the arc slope down to the base. With
"gullies": {"wavelength": m, "depth": share, "seed": s} the faces are cut
by gullies running down from near the crest, about "wavelength" metres
apart along the arc, "depth" of the crest's height deep at mid-slope, the
spurs between them standing out; they wander a little on their way down."""

import math

import numpy as np

from .errors import DescriptionError
from .noise import value_noise

_registry = {}


def register(shapes, where="shapes"):
    """Replaces the named shapes with those of a description."""
    _registry.clear()
    if not isinstance(shapes, dict):
        raise DescriptionError(where, "\"shapes\" maps names to shape recipes")
    for name, desc in shapes.items():
        kind = desc.get("kind") if isinstance(desc, dict) else None
        if kind == "heightField":
            _registry[name] = HeightField(desc, f"{where}.{name}")
        elif kind == "ridge":
            _registry[name] = Ridge(desc, f"{where}.{name}")
        else:
            raise DescriptionError(f"{where}.{name}", "\"kind\" is heightField or ridge")


def lookup(name, where):
    shape = _registry.get(name)
    if shape is None:
        raise DescriptionError(where, f"no shape {name!r}; shapes: {sorted(_registry)}")
    return shape


def _num(desc, key, where, default=None):
    value = desc.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _vec(desc, key, where, count, default=None):
    value = desc.get(key, default)
    if not isinstance(value, list) or len(value) != count or not all(
            isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        raise DescriptionError(where, f"\"{key}\" must be {count} numbers")
    return [float(v) for v in value]


def _smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def bilinear(grid, fx, fy):
    """Samples grid (rows = y, columns = x) at fractional indices."""
    h, w = grid.shape
    fx = np.clip(fx, 0.0, w - 1.0)
    fy = np.clip(fy, 0.0, h - 1.0)
    x0 = np.minimum(np.floor(fx).astype(np.int64), w - 2)
    y0 = np.minimum(np.floor(fy).astype(np.int64), h - 2)
    tx = fx - x0
    ty = fy - y0
    a = grid[y0, x0] + (grid[y0, x0 + 1] - grid[y0, x0]) * tx
    b = grid[y0 + 1, x0] + (grid[y0 + 1, x0 + 1] - grid[y0 + 1, x0]) * tx
    return a + (b - a) * ty


def _thermal_erosion(h, spacing, iterations, talus, rate):
    limit = talus * spacing
    for _ in range(iterations):
        moved = np.zeros_like(h)
        for dy, dx in ((0, 1), (0, -1), (1, 0), (-1, 0)):
            neighbour = np.roll(np.roll(h, dy, axis=0), dx, axis=1)
            excess = h - neighbour - limit
            share = np.where(excess > 0.0, excess * rate * 0.25, 0.0)
            # Nothing flows across the border (np.roll wraps round).
            if dy == 1:
                share[0, :] = 0.0
            elif dy == -1:
                share[-1, :] = 0.0
            if dx == 1:
                share[:, 0] = 0.0
            elif dx == -1:
                share[:, -1] = 0.0
            moved -= share
            moved += np.roll(np.roll(share, -dy, axis=0), -dx, axis=1)
        h = h + moved
    return h


def _box_blur(h):
    p = np.pad(h, 1, mode="edge")
    return sum(p[1 + dy:1 + dy + h.shape[0], 1 + dx:1 + dx + h.shape[1]]
               for dy in (-1, 0, 1) for dx in (-1, 0, 1)) / 9.0


class HeightField:
    """Heights over a rectangle of the ground plane, sampled anywhere by
    bilinear interpolation of a square grid."""

    def __init__(self, desc, where):
        self.size = _vec(desc, "size", where, 2)
        self.center = _vec(desc, "center", where, 2, [0, 0])
        n = int(_num(desc, "resolution", where, 257))
        if n < 3 or n > 4097:
            raise DescriptionError(where, "\"resolution\" must be 3 to 4097 samples a side")
        self.resolution = n
        w, d = self.size
        h = np.zeros((n, n))
        for i, layer in enumerate(desc.get("layers", [])):
            lw = f"{where}.layers[{i}]"
            wavelength = _num(layer, "wavelength", lw)
            cells = max(1, int(round(max(w, d) / wavelength)))
            field = value_noise(n, n, cells, int(_num(layer, "octaves", lw, 4)), int(_num(layer, "seed", lw, i)),
                                _num(layer, "persistence", lw, 0.5))
            if layer.get("ridged", False):
                field = 1.0 - np.abs(field * 2.0 - 1.0) * 2.0
            else:
                field = field * 2.0 - 1.0
            h += field * _num(layer, "amplitude", lw)
        x, y = self.grid_coordinates()
        if "rim" in desc:
            rim = desc["rim"]
            r = np.hypot(x - self.center[0], y - self.center[1])
            h += _smoothstep(_num(rim, "inner", f"{where}.rim"), _num(rim, "outer", f"{where}.rim"), r) \
                * _num(rim, "height", f"{where}.rim")
        if "erosion" in desc:
            e = desc["erosion"]
            h = _thermal_erosion(h, w / (n - 1), int(_num(e, "iterations", f"{where}.erosion", 20)),
                                 _num(e, "talus", f"{where}.erosion", 0.5), _num(e, "rate", f"{where}.erosion", 0.5))
        for _ in range(int(_num(desc, "smooth", where, 0))):
            h = _box_blur(h)
        self.heights = h
        self.basins = []
        for i, basin in enumerate(desc.get("basins", [])):
            bw = f"{where}.basins[{i}]"
            cx, cy = _vec(basin, "center", bw, 2)
            radius = _num(basin, "radius", bw)
            angles = np.linspace(0.0, 2.0 * math.pi, 256, endpoint=False)
            rim = float(self.height(cx + radius * np.cos(angles), cy + radius * np.sin(angles)).min())
            weight = 1.0 - _smoothstep(radius * 0.4, radius, np.hypot(x - cx, y - cy))
            h = h * (1.0 - weight) + (rim - _num(basin, "depth", bw)) * weight
            self.heights = h
            self.basins.append((cx, cy, radius, rim))

    def shore_point(self, basin, angle, inland, below=4.0):
        """Where the water of a basin ("below" metres under its rim's lowest
        point) meets the ground in the direction "angle" (degrees from +X
        toward +Y), moved "inland" metres further out (negative: over the
        water)."""
        cx, cy, radius, rim = self.basins[basin]
        direction = np.array([math.cos(math.radians(angle)), math.sin(math.radians(angle))])
        r = np.linspace(0.0, radius, 1024)
        heights = self.height(cx + r * direction[0], cy + r * direction[1])
        shore = r[int(np.argmax(heights > rim - below))]
        return cx + direction[0] * (shore + inland), cy + direction[1] * (shore + inland)

    def grid_coordinates(self):
        n = self.resolution
        w, d = self.size
        xs = self.center[0] + np.linspace(-w / 2, w / 2, n)
        ys = self.center[1] + np.linspace(-d / 2, d / 2, n)
        return np.meshgrid(xs, ys)

    def height(self, x, y):
        n = self.resolution
        w, d = self.size
        fx = (np.asarray(x, dtype=np.float64) - self.center[0] + w / 2) / w * (n - 1)
        fy = (np.asarray(y, dtype=np.float64) - self.center[1] + d / 2) / d * (n - 1)
        return bilinear(self.heights, fx, fy)

    def normal(self, x, y):
        """Unit normals from the field's slopes (the same on both sides of a
        tile edge, so cut tiles meet without a seam of light)."""
        step = self.size[0] / (self.resolution - 1)
        dx = (self.height(x + step, y) - self.height(x - step, y)) / (2 * step)
        dy = (self.height(x, y + step) - self.height(x, y - step)) / (2 * step)
        n = np.stack([-dx, -dy, np.ones_like(dx)], axis=-1)
        return n / np.linalg.norm(n, axis=-1, keepdims=True)

    def region(self, desc, where):
        """[x0, y0, x1, y1] of a tile, the whole field by default."""
        w, d = self.size
        whole = [self.center[0] - w / 2, self.center[1] - d / 2, self.center[0] + w / 2, self.center[1] + d / 2]
        return _vec(desc, "region", where, 4, whole)

    def surface(self, u, v, region):
        """Points and normals at fractions (u, v) of a region."""
        x0, y0, x1, y1 = region
        x = x0 + (x1 - x0) * u
        y = y0 + (y1 - y0) * v
        p = np.stack([x, y, self.height(x, y)], axis=-1)
        return p, self.normal(x, y)

    def shadow_height(self, x, y):
        return self.height(x, y)


class Ridge:
    """A band of mountains along an arc round a centre."""

    def __init__(self, desc, where):
        self.center = _vec(desc, "center", where, 2, [0, 0])
        self.radii = _vec(desc, "radius", where, 2)
        self.angles = [math.radians(a) for a in _vec(desc, "angles", where, 2)]
        self.base = _num(desc, "base", where, 0)
        self.peak = _num(desc, "peak", where)
        arc = abs(self.angles[1] - self.angles[0]) * self.radii[1]
        cells = max(1, int(round(arc / _num(desc, "wavelength", where, 3000))))
        seed = int(_num(desc, "seed", where, 0))
        self.crest = value_noise(1024, 1, cells, 3, seed)[0]
        # Square noise, read across the band at the band's share of the arc,
        # so that the rock's detail is as coarse across as along.
        self.detail = value_noise(512, 512, max(1, cells), 3, seed + 1)
        self.across_share = min(1.0, (self.radii[1] - self.radii[0]) / max(arc, 1.0))
        self.crest_place = value_noise(1024, 1, max(1, cells // 2), 3, seed + 2)[0]
        self.gullies = None
        if "gullies" in desc:
            g = desc["gullies"]
            gw = f"{where}.gullies"
            count = max(1, int(round(arc / _num(g, "wavelength", gw))))
            self.gullies = (value_noise(2048, 1, count, 2, int(_num(g, "seed", gw, seed + 3)))[0],
                            value_noise(1, 256, 3, 2, int(_num(g, "seed", gw, seed + 3)) + 1)[:, 0],
                            _num(g, "depth", gw), 1.0 / count)

    def height_uv(self, u, v):
        """Height at fraction u along the arc and v across the band (0 inner)."""
        crest = bilinear(self.crest[None, :].repeat(2, axis=0), u * 1023.0, np.zeros_like(u))
        place = 0.3 + 0.4 * bilinear(self.crest_place[None, :].repeat(2, axis=0), u * 1023.0, np.zeros_like(u))
        # Steeper toward the valley: the crest sits at "place" across the band.
        across = np.where(v < place, v / place, (1.0 - v) / (1.0 - place))
        profile = np.sin(np.clip(across, 0.0, 1.0) * math.pi / 2) ** 1.3
        ends = _smoothstep(0.0, 0.08, u) * _smoothstep(1.0, 0.92, u)
        detail = 1.0 - np.abs(bilinear(self.detail, u * 511.0, v * 511.0 * self.across_share) * 2.0 - 1.0)
        height = (0.45 + 0.55 * crest) * profile * ends + 0.18 * detail * profile * ends
        if self.gullies is not None:
            lines, wander, depth, spacing = self.gullies
            # Thin gullies between broad spurs, deepest half-way down.
            at = np.clip(u + (bilinear(wander[:, None].repeat(2, axis=1), np.zeros_like(v), v * 255.0) - 0.5)
                         * spacing * 0.3, 0.0, 1.0)
            cut = np.clip(1.0 - np.abs(bilinear(lines[None, :].repeat(2, axis=0), at * 2047.0, np.zeros_like(u))
                                       * 2.0 - 1.0) * 2.5, 0.0, 1.0) ** 1.2
            a = np.clip(across, 0.0, 1.0)
            height = height - depth * cut * (a ** 0.6) * (1.0 - a) ** 0.35 * 1.6 * ends * (0.45 + 0.55 * crest)
        return self.base + self.peak * height

    def point(self, u, v):
        angle = self.angles[0] + (self.angles[1] - self.angles[0]) * u
        r = self.radii[0] + (self.radii[1] - self.radii[0]) * v
        return np.stack([self.center[0] + r * np.cos(angle), self.center[1] + r * np.sin(angle),
                         self.height_uv(u, v)], axis=-1)

    def region(self, desc, where):
        return _vec(desc, "region", where, 4, [0.0, 0.0, 1.0, 1.0])

    def surface(self, u, v, region):
        u0, v0, u1, v1 = region
        uu = u0 + (u1 - u0) * u
        vv = v0 + (v1 - v0) * v
        p = self.point(uu, vv)
        e = 2e-3
        du = self.point(uu + e, vv) - self.point(uu - e, vv)
        dv = self.point(uu, vv + e) - self.point(uu, vv - e)
        n = np.cross(du, dv)
        # Normals point up, whichever way the arc runs.
        n *= np.where(n[..., 2:3] < 0, -1.0, 1.0)
        return p, n / np.maximum(np.linalg.norm(n, axis=-1, keepdims=True), 1e-12)

    def shadow_height(self, x, y):
        return None


def _lattice(columns, rows):
    """Two triangles per cell of a (rows + 1) x (columns + 1) vertex lattice."""
    r, c = np.mgrid[0:rows, 0:columns]
    i = (r * (columns + 1) + c).reshape(-1)
    return np.stack([i, i + 1, i + columns + 1, i + 1, i + columns + 2, i + columns + 1], axis=1).reshape(-1)


EDGES = ("west", "east", "south", "north")


def _stitch(p, n, edge, coarse, where):
    """Lays the vertices of one edge of a tile on the edge of a coarser
    neighbour with "coarse" cells along it: between the neighbour's vertices
    (which both tiles share) heights and normals run straight, as the
    neighbour's triangles run, so no crack opens along the seam."""
    rows, columns = p.shape[0] - 1, p.shape[1] - 1
    count = rows if edge in ("west", "east") else columns
    if coarse < 1 or count % coarse:
        raise DescriptionError(where, f"\"stitch\".{edge}: {coarse} cells do not divide the tile's {count}")
    line = {"west": (slice(None), 0), "east": (slice(None), -1),
            "south": (0, slice(None)), "north": (-1, slice(None))}[edge]
    step = count // coarse
    k = np.arange(count + 1)
    k0 = np.minimum(k // step * step, count - step)
    t = ((k - k0) / step)[:, None]
    edge_p, edge_n = p[line], n[line]
    z = edge_p[k0, 2] * (1.0 - t[:, 0]) + edge_p[k0 + step, 2] * t[:, 0]
    normal = edge_n[k0] * (1.0 - t) + edge_n[k0 + step] * t
    edge_p = edge_p.copy()
    edge_p[:, 2] = z
    p[line] = edge_p
    n[line] = normal / np.linalg.norm(normal, axis=-1, keepdims=True)


def shape_mesh(desc, where):
    """{"generator": "shape", "shape": name, "region": [...], "cells": [c, r],
    "uvTile": metres, "stitch": {edge: cells}, "lightRegion": [...]} -> a
    Z-up mesh of that part of the shape. Texture set 0 repeats every
    "uvTile" metres of ground (in world coordinates, so tiles continue one
    another); set 1 spans the region once (its light map), or, with
    "lightRegion" (a height field's), the tile's place in a light map baked
    over that larger region. "stitch" names the edges ("west" -X, "east",
    "south" -Y, "north") that meet a coarser tile of the same field, with
    that tile's cells along them."""
    shape = lookup(desc.get("shape"), f"{where}.shape")
    region = shape.region(desc, where)
    cells = desc.get("cells", [32, 32])
    columns, rows = int(cells[0]), int(cells[1])
    if columns < 1 or rows < 1 or (columns + 1) * (rows + 1) > 65536:
        raise DescriptionError(where, "\"cells\" must be at least 1 and give at most 65536 vertices")
    u = np.linspace(0.0, 1.0, columns + 1)[None, :].repeat(rows + 1, axis=0)
    v = np.linspace(0.0, 1.0, rows + 1)[:, None].repeat(columns + 1, axis=1)
    p, n = shape.surface(u, v, region)
    stitch = desc.get("stitch", {})
    if not isinstance(stitch, dict) or not set(stitch) <= set(EDGES):
        raise DescriptionError(where, f"\"stitch\" maps edges {list(EDGES)} to a neighbour's cells")
    for edge, coarse in stitch.items():
        _stitch(p, n, edge, int(_num(stitch, edge, f"{where}.stitch")), f"{where}.stitch")
    tile = _num(desc, "uvTile", where, 100.0)
    if isinstance(shape, Ridge):
        # A ridge's faces are steep: its texture runs along the arc and
        # down by height, so the rock's strata lie level.
        u0, _, u1, _ = region
        along = (u0 + (u1 - u0) * u) * abs(shape.angles[1] - shape.angles[0]) * 0.5 * (shape.radii[0] + shape.radii[1])
        uv0 = np.stack([along / tile, -p[..., 2] / tile], axis=-1)
    else:
        uv0 = np.stack([p[..., 0] / tile, -p[..., 1] / tile], axis=-1)
    # The light map is baked texel row by row from the same fractions.
    if "lightRegion" in desc:
        lx0, ly0, lx1, ly1 = _vec(desc, "lightRegion", where, 4)
        uv1 = np.stack([(p[..., 0] - lx0) / (lx1 - lx0), (p[..., 1] - ly0) / (ly1 - ly0)], axis=-1)
    else:
        uv1 = np.stack([u, v], axis=-1)
    uv = np.stack([uv0, uv1], axis=2).reshape(-1, 2, 2)
    return {"p": p.reshape(-1, 3), "n": n.reshape(-1, 3), "uv": uv}, _lattice(columns, rows)


def dome_mesh(desc, where):
    """{"generator": "dome", "radius", "segments", "rings", "elevation": [low,
    high] degrees, "center": [x, y, z], "uvRepeat"}: the inside of a band of a
    sphere round a Z-up axis. u runs once round (times "uvRepeat"), v from
    the top edge (0) to the bottom edge (1)."""
    radius = _num(desc, "radius", where)
    segments = int(_num(desc, "segments", where, 32))
    rings = int(_num(desc, "rings", where, 8))
    low, high = (math.radians(a) for a in _vec(desc, "elevation", where, 2, [0, 90]))
    center = np.array(_vec(desc, "center", where, 3, [0, 0, 0]))
    if segments < 3 or rings < 1 or (segments + 1) * (rings + 1) > 65536:
        raise DescriptionError(where, "a dome needs 3 or more segments and 1 or more rings")
    a = np.linspace(0.0, 2.0 * math.pi, segments + 1)[None, :]
    e = np.linspace(high, low, rings + 1)[:, None]
    d = np.stack([np.cos(e) * np.cos(a), np.cos(e) * np.sin(a), np.sin(e) * np.ones_like(a)], axis=-1)
    repeat = _num(desc, "uvRepeat", where, 1.0)
    uv = np.stack([(a / (2.0 * math.pi)) * repeat * np.ones_like(e), np.linspace(0.0, 1.0, rings + 1)[:, None]
                   * np.ones_like(a)], axis=-1)
    return ({"p": (center + d * radius).reshape(-1, 3), "n": (-d).reshape(-1, 3), "uv": uv.reshape(-1, 1, 2)},
            _lattice(segments, rings))


def water_mesh(desc, where):
    """{"generator": "water", "shape": name, "basin": i, "below": m,
    "segments": n, "rings": k, "uvTile": metres}: a flat disc over a basin
    of a height field, "below" metres under the lowest point of its rim.

    The outline is a polygon of "segments" corners on the basin's circle.
    The water inside it is laid in "rings" rings, each the outline made
    smaller, equal in area (so closer together toward the shore, where the
    flights pass), each with as many points as keeps its triangles about as
    wide as they are deep: the player reflects the sky per vertex, so the
    mirror can only change across the water as finely as its points lie."""
    shape = lookup(desc.get("shape"), f"{where}.shape")
    index = int(_num(desc, "basin", where, 0))
    if not isinstance(shape, HeightField) or not 0 <= index < len(shape.basins):
        raise DescriptionError(where, "\"basin\" must number a basin of a height field")
    cx, cy, radius, rim = shape.basins[index]
    level = rim - _num(desc, "below", where, 4.0)
    segments = int(_num(desc, "segments", where, 48))
    rings = int(_num(desc, "rings", where, 1))
    if segments < 3 or rings < 1:
        raise DescriptionError(where, "\"segments\" must be 3 or more and \"rings\" 1 or more")
    corners = np.linspace(0.0, 2.0 * math.pi, segments + 1)
    corner_xy = np.stack([np.cos(corners), np.sin(corners)], axis=1)

    def outline(turns):
        """Points of the unit outline at fractions of a turn round it (a
        ring's points fall on the outline's edges, so the rim keeps its
        corners and straight edges)."""
        at = np.asarray(turns) * segments
        edge = np.minimum(np.floor(at).astype(int), segments - 1)
        t = (at - edge)[:, None]
        return corner_xy[edge] * (1.0 - t) + corner_xy[edge + 1] * t

    scale = np.sqrt(np.arange(1, rings + 1) / rings)
    depth = np.diff(np.concatenate([[0.0], scale]))
    counts = [max(6, int(math.ceil(2.0 * math.pi * s / d))) for s, d in zip(scale, depth)]
    counts[-1] = segments * max(1, int(math.ceil(counts[-1] / segments)))
    points = [np.zeros((1, 2))]
    turns = [np.zeros(1)]
    for s, n in zip(scale, counts):
        turn = np.arange(n) / n
        points.append(s * outline(turn))
        turns.append(turn)
    starts = np.cumsum([0] + [len(t) for t in turns])
    triangles = [[0, 1 + k, 1 + (k + 1) % counts[0]] for k in range(counts[0])]
    for r in range(1, rings):
        triangles += _zip_rings(starts[r], turns[r], starts[r + 1], turns[r + 1])
    xy = np.concatenate(points)
    p = np.stack([cx + radius * xy[:, 0], cy + radius * xy[:, 1], np.full(len(xy), level)], axis=1)
    tile = _num(desc, "uvTile", where, 100.0)
    uv0 = np.stack([p[:, 0] / tile, -p[:, 1] / tile], axis=1)
    uv1 = np.stack([(p[:, 0] - cx) / (2 * radius) + 0.5, 0.5 - (p[:, 1] - cy) / (2 * radius)], axis=1)
    n = np.zeros_like(p)
    n[:, 2] = 1.0
    return {"p": p, "n": n, "uv": np.stack([uv0, uv1], axis=1)}, np.array(triangles).reshape(-1)


def _zip_rings(inner_start, inner_turns, outer_start, outer_turns):
    """Triangles between two closed rings of points given by their fraction
    of a turn, both starting at turn 0: step along whichever ring's next
    point comes first, so no triangle folds over or collapses."""
    ni, no = len(inner_turns), len(outer_turns)
    i = o = 0
    triangles = []
    while i < ni or o < no:
        next_inner = inner_turns[i + 1] if i + 1 < ni else 1.0
        next_outer = outer_turns[o + 1] if o + 1 < no else 1.0
        a, b = inner_start + i % ni, outer_start + o % no
        if o < no and (i >= ni or next_outer <= next_inner):
            triangles.append([a, b, outer_start + (o + 1) % no])
            o += 1
        else:
            triangles.append([a, b, inner_start + (i + 1) % ni])
            i += 1
    return triangles


def water_level(name, index, below, where):
    shape = lookup(name, where)
    return shape.basins[index][3] - below
