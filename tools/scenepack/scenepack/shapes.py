"""Named landscape shapes of a description ("shapes" at the top): height
fields of terrain and ridges of background mountains. One shape feeds both
its meshes (the "shape" geometry, cut into as many tiles as the description
asks) and the pictures baked from it (light maps), so that the light of a
baked map lies exactly on the mesh it was baked for.

The world is Z-up and measured in metres.

heightField recipe (all lengths in metres):

    {"kind": "heightField", "size": [w, d], "center": [x, y], "resolution": n,
     "layers": [{"wavelength": m, "amplitude": m, "octaves": k, "persistence": p,
                 "ridged": false, "seed": s, "band": [r0, r1]}],
     "erosion": {"iterations": i, "talus": slope, "rate": r},
     "smooth": passes,
     "rim": {"inner": r0, "outer": r1, "height": m},
     "basins": [{"center": [x, y], "radius": m, "depth": m}]}

1. Every layer is fractal value noise (tools' noise.py) with about size /
   wavelength lattice cells across, remapped from [0, 1] to [-1, 1] (a
   ridged layer to 1 - |n| * 2, sharp crests), times its amplitude; the
   layers are added. A layer with "band" grows in from nothing at the
   distance r0 from the centre to its full amplitude at r1 and beyond
   (foothills gathering where the valley meets its mountains).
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
spurs between them standing out; they wander a little on their way down,
all alike, or with "bend": share each its own way, up to that share of
their spacing aside.
"foot" is the power the profile is raised to (1.3 by default): higher, the
lower slopes spread out in a long concave apron, as talus and fans of scree
gather under a face, and the face steepens higher up. With
"ledges": {"step": m, "share": s} the rock rises in tiers "step" metres
high, each a gentler ledge and a steeper riser ("share" 0 to 1 how marked),
so that the level light of dusk draws strata across the faces. With
"foothills": {"height": m, "share": s, "wavelength": m} a band of rolling
hills up to "height" metres high lies along the valley's side of the
ridge, over the first "share" of the band's width, the rock rising behind
them; with "ground": name (a height field) and "sink": m (30) the hills
stand on that field's ground instead of the base, "sink" metres under it
at the band's edge, so the plain rises into them; "toe": share, the first
that share of their width rising gently out of the plain rather than
standing up from it at once. With "lines": {"count": n, "heights": [first,
last], "width": share, "reach": share, "wander": share, "wavelength": m,
"gaps": share, "under": share, "seed": s} the hills stand as "count" crest
lines one behind another over the first "reach" of their band, "width"
of it across each, their heights (shares of "height") climbing from
"first" to "last" toward the face, each wandering toward and away from
the plain by "wander" of the lines' spacing and sinking low in places by
up to "gaps" of its height, about "wavelength" metres between its rises,
so the line behind shows through its saddles; the rolling hills lie under
them at "under" of their height. "talus": {"height": m, "fans": m, "seed": s}
(with foothills) fills the corner where the face meets the hills and the
plain with a concave apron of scree, a smooth union of the two, in fans
about "fans" metres apart along the arc, the largest "height" metres across
the corner; its depth colours the light map's "tint" "talus".
"crestContrast" (1 by default) stretches the crest's height noise
about its middle: above 1 a few summits stand over long lower shoulders
(the shoulders stop at the base; the summits are not cut off, so they
may rise past "peak" rather than stand as a level plateau).
"summits": {"spacing": m, "width": m, "rise": share, "seed": s} raises
pointed peaks over the crest, about "spacing" metres apart along the arc,
"width" metres across at their foot, up to "rise" of "peak" higher (each
its own share of it), sharpest at the crest line, so that the range's
skyline is peaks and saddles rather than one even height. Its "forms"
(["peak"] by default) are taken in turn, in an order of the range's own:
"peak", a "horn" with concave faces, a "massif" with a broad top, a
"twin" of two tops with a col between, a long "saddle" sagging between
two shoulders. With "heights": [least, most] (shares of "rise") the
summits' own shares spread from "least" to "most", few of them near the
highest (the rest shoulders and lesser tops), so the skyline is a few
summits standing over their range rather than a row of peaks alike
(by default each takes 0.55 to 1 of "rise", evenly); "uneven": share moves
their places that share of the way from about "spacing" apart to the gaps
of chance events, so they stand in knots and alone along the skyline
rather than one every so far; "lean": share (at most 0.6) draws out one
flank of each summit by up to that share and steepens the other, each
its own way. "steepest": s (rise over run) keeps each summit's rise
and each notch's fall no steeper than that over any "steepestOver"
metres (200) along the crest, lowering them as much as they must: a tall
summit on a narrow foot, or beside a deep narrow col, reads as a spike;
where the skyline still climbs steeper (a summit on a high knot of the
crest), the band there is lowered toward its base, its form kept.
"lightRows": "surface" lays the rows of the ridge's light
maps by the distance over the surface, not the ground (see light_row).
"notches": {"spacing": m, "width": m, "depth": share, "seed": s} cuts cols
and passes through the whole band, about "spacing" metres apart along the
arc, V-shaped and "width" metres across at their widest. "valleys":
{"spacing": m, "width": m, "depth": share, "reach": share, "seed": s}
runs valleys in from the valley's side, "width" metres wide at their mouth
and narrowing, "depth" of the range's height deep there, their floors
climbing until they end "reach" of the way across the band, winding a
little; they part the foothills and cut back into the face, so the range
reads as ridges and spurs rather than one wall.
"spurs": {"wavelength": m, "depth": share, "stretch": k, "octaves": n,
"seed": s} ribs the faces with sharp-backed spurs and the hollows between
them, "wavelength" metres apart along the arc (and finer, with each of the
"octaves"), "stretch" times as long down the fall line as they are wide,
up to "depth" of "peak" high mid-face and none at the foot or on the crest
line: the form breaks at the scale between the gullies and the light
map's relief, so a face seen from the valley is not one smooth cone.
"bend": share reads them through a sideways drift of up to that share of
a wavelength (ribs crowding, spreading, bending and meeting rather than
standing as even pleats); "uneven": share lets their depth vary along the
arc by up to that share either way (fluted stretches, smooth buttresses)."""

import math

import numpy as np

from .errors import DescriptionError
from .noise import point_noise, value_noise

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
        x, y = self.grid_coordinates()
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
            field = field * _num(layer, "amplitude", lw)
            if "band" in layer:
                r0, r1 = _vec(layer, "band", f"{lw}.band", 2)
                field = field * _smoothstep(r0, r1, np.hypot(x - self.center[0], y - self.center[1]))
            h += field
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
        self.shores = []
        for i, basin in enumerate(desc.get("basins", [])):
            bw = f"{where}.basins[{i}]"
            cx, cy = _vec(basin, "center", bw, 2)
            radius = _num(basin, "radius", bw)
            angles = np.linspace(0.0, 2.0 * math.pi, 256, endpoint=False)
            rim = float(self.height(cx + radius * np.cos(angles), cy + radius * np.sin(angles)).min())
            weight = 1.0 - _smoothstep(radius * 0.4, radius, np.hypot(x - cx, y - cy))
            h = h * (1.0 - weight) + (rim - _num(basin, "depth", bw)) * weight
            self.heights = h
            if "outline" in basin:
                shore = _Shore(basin, rim, bw)
                self.shores.append(shore)
                self.basins.append((cx, cy, shore.reach, rim))
            else:
                self.shores.append(None)
                self.basins.append((cx, cy, radius, rim))

    def shore_point(self, basin, angle, inland, below=4.0):
        """Where the water of a basin ("below" metres under its rim's lowest
        point) meets the ground in the direction "angle" (degrees from +X
        toward +Y), moved "inland" metres further out (negative: over the
        water). The shore is the outermost one that way: an island's is
        passed over."""
        cx, cy, radius, rim = self.basins[basin]
        direction = np.array([math.cos(math.radians(angle)), math.sin(math.radians(angle))])
        r = np.linspace(0.0, radius, 4096)
        heights = self.height(cx + r * direction[0], cy + r * direction[1])
        wet = np.flatnonzero(heights <= rim - below)
        shore = r[min(int(wet[-1]) + 1, len(r) - 1)] if len(wet) else 0.0
        return cx + direction[0] * (shore + inland), cy + direction[1] * (shore + inland)

    def outline(self, basin, count=2048):
        """(count x 2) points round a basin's water's edge, and the
        distance of each from its centre."""
        cx, cy, radius, rim = self.basins[basin]
        shore = self.shores[basin]
        turn = np.linspace(0.0, 2.0 * math.pi, count, endpoint=False)
        r = shore.radius_at(turn) if shore else np.full(count, radius)
        return np.stack([cx + r * np.cos(turn), cy + r * np.sin(turn)], axis=1), r

    def shore_distance(self, x, y):
        """(metres from the nearest outlined basin's water's edge, negative
        over the water, islands not counted, inf without one; the share of
        steep bank there)."""
        out, steep = np.full(np.shape(x), np.inf), np.zeros(np.shape(x))
        for shore in self.shores:
            if shore:
                s, q = shore.distance(np.asarray(x, np.float64), np.asarray(y, np.float64))
                closer = np.abs(s) < np.abs(out)
                out, steep = np.where(closer, s, out), np.where(closer, q, steep)
        return out, steep

    def water_level(self, basin):
        """The level of an outlined basin's water (None for a round one)."""
        shore = self.shores[basin]
        return shore.level if shore else None

    def grid_coordinates(self):
        n = self.resolution
        w, d = self.size
        xs = self.center[0] + np.linspace(-w / 2, w / 2, n)
        ys = self.center[1] + np.linspace(-d / 2, d / 2, n)
        return np.meshgrid(xs, ys)

    def height(self, x, y):
        n = self.resolution
        w, d = self.size

        def grid(px, py):
            return bilinear(self.heights, (np.asarray(px, dtype=np.float64) - self.center[0] + w / 2) / w * (n - 1),
                            (np.asarray(py, dtype=np.float64) - self.center[1] + d / 2) / d * (n - 1))

        h = grid(x, y)
        for shore in self.shores:
            if shore:
                h = shore.shape(np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64), h, grid)
        return h

    def normal(self, x, y):
        """Unit normals from the field's slopes (the same on both sides of a
        tile edge, so cut tiles meet without a seam of light)."""
        def slopes(step):
            dx = (self.height(x + step, y) - self.height(x - step, y)) / (2 * step)
            dy = (self.height(x, y + step) - self.height(x, y - step)) / (2 * step)
            return dx, dy

        dx, dy = slopes(self.size[0] / (self.resolution - 1))
        # Banks and bays are finer than the grid: their own slopes, read
        # close by, fading into the grid's beyond the banks.
        for shore in self.shores:
            if shore:
                near = shore.nearness(np.asarray(x, np.float64), np.asarray(y, np.float64))
                if np.any(near > 0.0):
                    fx, fy = slopes(4.0)
                    dx = dx + (fx - dx) * near
                    dy = dy + (fy - dy) * near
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


class _Shore:
    """A lake drawn from its own outline rather than from the grid, cut into
    its basin's bowl, so that its bays, points and banks are as fine as the
    meshes and light maps that sample it:

        {"center": [x, y], "radius": m, "depth": m, "below": 4,
         "outline": {"radius": m, "seed": s, "roughness": 0.1, "falloff": 1, "harmonics": 14,
                     "bays": [{"angle": degrees, "width": degrees, "reach": m}],
                     "pin": [degrees, m], "coves": {"reach": m, "from": k, "to": k, "seed": s, "calm": degrees}},
         "banks": {"seed": s, "steepShare": 0.3, "marsh": [width, rise, shelf],
                   "steep": [width, rise, shelf], "fade": m, "mirror": m, "line": m},
         "islands": [{"center": [x, y], "radius": m, "height": m, "seed": s}]}

    The water lies "below" metres under the basin's rim, as an outline's
    water does; its edge lies the outline's "radius" metres from the
    centre, give or take waves of 2 to "harmonics" a turn of random phase
    whose sizes fall off as 1/k ** "falloff" ("roughness" the share of the
    radius of the second), and the "bays" (positive "reach": the water
    reaches further out; negative: a point of land out into the water); the
    whole scaled so that the shore toward "pin"'s angle lies its distance
    from the centre. Outside it the bank rises over "width" metres into the
    bowl's ground, at least "rise" metres above the water (that lift fading
    over "fade" metres further out); inside, the bed falls to the bowl's
    floor ("depth" under the rim) over "shelf" metres, though for the first
    "mirror" metres (160) out from the edge no faster than the bank rises
    from it, so that meshes sampling it cross the water along the outline;
    with "line" metres (about a mesh's cell) the bank rises straight out of
    the water that far, on the slope its curve reaches there, and the bed
    falls on that slope. The outline's "coves" add small bays and points.
    Along the shore the banks change between low marshy ones and a
    "steepShare" of steep ones.
    Islands are low domes "height" metres over the water, round give or
    take a little."""

    TABLE = 4096
    # Metres off the edge within which distances are taken across it (about
    # a bank's first rise), easing to the ray's own by three times as far.
    ACROSS = 20.0

    def __init__(self, desc, rim, where):
        self.cx, self.cy = _vec(desc, "center", where, 2)
        outline = desc["outline"]
        ow = f"{where}.outline"
        if not isinstance(outline, dict):
            raise DescriptionError(ow, "an outline is {\"radius\", \"seed\", \"roughness\", \"harmonics\", "
                                       "\"bays\"}")
        radius = _num(outline, "radius", ow)
        turn = np.linspace(0.0, 2.0 * math.pi, self.TABLE, endpoint=False)
        rng = np.random.default_rng(int(_num(outline, "seed", ow, 0)))
        ks = np.arange(2, int(_num(outline, "harmonics", ow, 12)) + 1)
        sizes = (_num(outline, "roughness", ow, 0.1) * (2.0 / ks) ** _num(outline, "falloff", ow, 1.0)
                 * rng.uniform(0.5, 1.0, len(ks)))
        phases = rng.uniform(0.0, 2.0 * math.pi, len(ks))
        r = radius * (1.0 + (sizes[:, None] * np.cos(ks[:, None] * turn[None, :] + phases[:, None])).sum(axis=0))
        for i, bay in enumerate(outline.get("bays", [])):
            bw = f"{ow}.bays[{i}]"
            off = (turn - math.radians(_num(bay, "angle", bw)) + math.pi) % (2.0 * math.pi) - math.pi
            r = r + _num(bay, "reach", bw) * np.exp(-(off / math.radians(_num(bay, "width", bw))) ** 2)
        if "coves" in outline:
            r = r + self._coves(outline["coves"], f"{ow}.coves", turn, outline.get("pin"))
        if "pin" in outline:
            # One point of the shore kept where it was, for what stands there.
            angle, at = _vec(outline, "pin", ow, 2)
            r = r * at / float(np.interp(math.radians(angle) % (2.0 * math.pi), turn, r))
        if r.min() <= radius * 0.1:
            raise DescriptionError(ow, "the outline comes too close to the centre")
        self.r = r
        banks = desc.get("banks", {})
        kw = f"{where}.banks"
        brng = np.random.default_rng(int(_num(banks, "seed", kw, 1)))
        q = sum(brng.uniform(0.5, 1.0) / k * np.cos(k * turn + brng.uniform(0.0, 2.0 * math.pi)) for k in (1, 2, 3, 5))
        q = (q - q.min()) / max(q.max() - q.min(), 1e-9)
        share = _num(banks, "steepShare", kw, 0.3)
        cut = np.quantile(q, 1.0 - share) if share > 0 else 2.0
        self.steep = _smoothstep(cut - 0.08, cut + 0.04, q)
        self.marsh = _vec(banks, "marsh", kw, 3, [160, 2, 250])
        self.steep_bank = _vec(banks, "steep", kw, 3, [25, 8, 40])
        self.fade = _num(banks, "fade", kw, 500)
        self.mirror = _num(banks, "mirror", kw, 160)
        self.line = _num(banks, "line", kw, 0.0)
        self.level = rim - _num(desc, "below", where, 4.0)
        self.floor = rim - _num(desc, "depth", where)
        self.reach = float(r.max())
        self.islands = []
        for i, island in enumerate(desc.get("islands", [])):
            iw = f"{where}.islands[{i}]"
            irng = np.random.default_rng(int(_num(island, "seed", iw, i)))
            wobble = [(k, irng.uniform(0.05, 0.12) / k * 2, irng.uniform(0.0, 2.0 * math.pi)) for k in (2, 3, 5)]
            self.islands.append((*_vec(island, "center", iw, 2), _num(island, "radius", iw),
                                 _num(island, "height", iw), wobble))

    @staticmethod
    def _coves(desc, where, turn, pin):
        """Small bays and points along the outline, so that from above its
        edge is no smooth drawn curve: waves of "from" to "to" a turn (a few
        hundred metres down to some tens), sizes falling off as 1/k, the
        largest reaching "reach" metres, fading out within "calm" degrees of
        the pin (what stands there keeps its shore)."""
        if not isinstance(desc, dict) or not set(desc) <= {"reach", "from", "to", "seed", "calm"}:
            raise DescriptionError(where, "\"coves\" is {\"reach\": m, \"from\": k, \"to\": k, \"seed\": s, "
                                          "\"calm\": degrees}")
        low, high = int(_num(desc, "from", where, 20)), int(_num(desc, "to", where, 100))
        if not 2 <= low <= high <= 1000:
            raise DescriptionError(where, "the coves' waves run \"from\" 2 \"to\" at most 1000 a turn")
        rng = np.random.default_rng(int(_num(desc, "seed", where, 0)))
        ks = np.arange(low, high + 1)
        sizes = (low / ks) * rng.uniform(0.3, 1.0, len(ks))
        phases = rng.uniform(0.0, 2.0 * math.pi, len(ks))
        wave = (sizes[:, None] * np.cos(ks[:, None] * turn[None, :] + phases[:, None])).sum(axis=0)
        # Uneven along the shore: long stretches of gentle bends, then a run
        # of bays and points.
        wave *= 0.4 + 0.6 * np.abs(np.cos(3.0 * turn + rng.uniform(0.0, 2.0 * math.pi)))
        wave = wave / max(np.abs(wave).max(), 1e-9) * _num(desc, "reach", where)
        calm = math.radians(_num(desc, "calm", where, 0.0))
        if pin is not None and calm > 0.0:
            off = np.abs((turn - math.radians(float(pin[0])) + math.pi) % (2.0 * math.pi) - math.pi)
            wave *= _smoothstep(calm, calm * 1.5, off)
        return wave

    def _lookup(self, table, angle):
        at = (angle % (2.0 * math.pi)) / (2.0 * math.pi) * self.TABLE
        i0 = np.floor(at).astype(np.int64) % self.TABLE
        t = at - np.floor(at)
        return table[i0] * (1.0 - t) + table[(i0 + 1) % self.TABLE] * t

    def radius_at(self, angle):
        return self._lookup(self.r, angle)

    def distance(self, x, y):
        """(signed metres from the edge, share of steep bank) at points."""
        dx, dy = x - self.cx, y - self.cy
        angle = np.arctan2(dy, dx)
        r = self._lookup(self.r, angle)
        # Across the edge rather than along the ray: the ray crosses a
        # slanting stretch of shore at a slant. That holds only near the
        # edge: further out the nearest water is no longer along the
        # slanting stretch, and the ray's distance is the better one. Kept
        # all the way, a cove's steep flank shortened every ray past it, and
        # the low ground of its bank ran out radially a hundred metres and
        # more up the banks in dark tongues the ground's mesh never had.
        slant = (self._lookup(self.r, angle + 1e-3) - self._lookup(self.r, angle - 1e-3)) / 2e-3
        along = np.hypot(dx, dy) - r
        slant = slant * (1.0 - _smoothstep(self.ACROSS, self.ACROSS * 3.0, np.abs(along)))
        return along * r / np.hypot(r, slant), self._lookup(self.steep, angle)

    def nearness(self, x, y):
        s, q = self.distance(x, y)
        bank = self.marsh[0] + (self.steep_bank[0] - self.marsh[0]) * q
        return 1.0 - _smoothstep(bank, bank + self.fade, s)

    def shape(self, x, y, h, grid=None):
        s, q = self.distance(x, y)
        width, rise, shelf = (m + (st - m) * q for m, st in zip(self.marsh, self.steep_bank))
        level = self.level
        # Out of the water the bank rises at once (the ground's mesh then
        # crosses the water where the outline does), easing into the land.
        t = np.clip(s / width, 0.0, 1.0)
        lift = level + rise - (rise + 50.0) * _smoothstep(width + self.fade, width + self.fade + 300.0, s)
        top = np.maximum(h, lift)
        out = level + (top - level) * (1.0 - (1.0 - t) ** 2)
        # The bank's rise as a share of its height a metre out from the water.
        # A mesh's cell reaching from under the water to a point up a
        # curving bank crosses the water short of the outline, by more the
        # steeper the bank: cell after cell along the shore, a row of teeth.
        # For "line" metres (about a cell) the bank rises straight, on the
        # slope it reaches there, and the bed falls on as it rises.
        slope = 2.0 / width
        if self.line > 0.0:
            reach = np.clip(self.line / width, 0.0, 1.0)
            slope = (1.0 - (1.0 - reach) ** 2) / self.line
            out = np.where(s < self.line, level + (top - level) * slope * np.maximum(s, 0.0), out)
        t = np.clip(-s / shelf, 0.0, 1.0)
        bed = level + (self.floor - level) * (1.0 - (1.0 - t) ** 2)
        # A mesh crosses the water where the straight line between two of
        # its points does: with a bed falling far more steeply than its bank
        # rises, that is nearly at the dry point, and the waterline runs in
        # the cells' steps. For "mirror" metres out the bed falls no faster
        # than the bank rises at the edge, so the crossing follows the
        # outline; under the water that shelf is never seen.
        if grid is not None:
            # The bank's slope where it leaves the water, read as far inland
            # as this point lies out (the ground under the water is lower).
            dx, dy = x - self.cx, y - self.cy
            away = -2.0 * np.minimum(s, 0.0) / np.maximum(np.hypot(dx, dy), 1e-9)
            top = np.maximum(grid(x + dx * away, y + dy * away), level + rise)
        linear = np.maximum(level + (top - level) * slope * s, bed)
        bed = linear + (bed - linear) * _smoothstep(self.mirror, self.mirror * 2.0, -s)
        z = np.where(s >= 0.0, out, bed)
        for ix, iy, radius, height, wobble in self.islands:
            angle = np.arctan2(y - iy, x - ix)
            ri = radius * (1.0 + sum(a * np.cos(k * angle + p) for k, a, p in wobble))
            d = np.hypot(x - ix, y - iy) / ri
            z = np.maximum(z, level + height * (1.0 - d * d))
        return z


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
        self.foot = _num(desc, "foot", where, 1.3)
        self.ledges = None
        if "ledges" in desc:
            lw = f"{where}.ledges"
            self.ledges = (_num(desc["ledges"], "step", lw), min(1.0, max(0.0, _num(desc["ledges"], "share", lw, 0.6))))
        self.foothills = None
        if "foothills" in desc:
            fw = f"{where}.foothills"
            f = desc["foothills"]
            hill_cells = max(1, int(round(arc / _num(f, "wavelength", fw, 2000))))
            self.foothills = (_num(f, "height", fw), _num(f, "share", fw, 0.2),
                              value_noise(512, 512, hill_cells, 3, seed + 5))
            # Named height field the hills stand on, so that the plain rises
            # into them rather than meeting rock at a level line.
            self.hill_ground = f.get("ground")
            if self.hill_ground is not None and not isinstance(self.hill_ground, str):
                raise DescriptionError(f"{fw}.ground", "the name of a height field")
            self.hill_sink = _num(f, "sink", fw, 30.0)
            self.hill_where = fw
            # The hills' first "toe" share of their width rises gently out
            # of the plain: without it they stood up from it at once.
            self.hill_toe = min(1.0, max(0.0, _num(f, "toe", fw, 0.0)))
            # The hills' front wanders back from the band's edge by up to
            # "front" {"depth"} of the band, in bays "wavelength" metres
            # apart: with the edge an arc round the lake, the foot met the
            # plain along one even line, a ruler's edge from anywhere.
            self.hill_front = None
            if "front" in f:
                front, rw = _along_arc(f["front"], f"{fw}.front", ["depth"], arc, 2500.0, 3, seed + 29)
                depth = _num(f["front"], "depth", rw)
                if not 0.0 < depth < self.foothills[1]:
                    raise DescriptionError(rw, "\"depth\" is a share of the band over 0, under the hills' \"share\"")
                self.hill_front = (depth, front)
            self.hill_lines = None
            if "lines" in f:
                self.hill_lines = self._hill_lines(f["lines"], f"{fw}.lines", arc, seed + 19)
        self.talus = None
        if "talus" in desc:
            tw = f"{where}.talus"
            t = desc["talus"]
            if not isinstance(t, dict) or self.foothills is None:
                raise DescriptionError(tw, "an object {\"height\", \"fans\", \"seed\"} on a ridge with foothills")
            height, fans = _num(t, "height", tw), _num(t, "fans", tw, 600.0)
            if height <= 0 or fans <= 0:
                raise DescriptionError(tw, "\"height\" and \"fans\" are metres over 0")
            self.talus = (height, fans, int(_num(t, "seed", tw, seed + 17)))
        self.swell = None
        if "swell" in desc:
            # Few lattice cells along the whole arc: the range's height
            # rises into a massif or two and sinks to long low shoulders,
            # where with the crest's noise alone every stretch of a few
            # kilometres stood as high as the next.
            swell, ww = _along_arc(desc["swell"], f"{where}.swell", ["low", "high"], arc, None, 2, seed + 23)
            low, high = _num(desc["swell"], "low", ww, 0.7), _num(desc["swell"], "high", ww, 1.3)
            if not 0.0 < low <= high:
                raise DescriptionError(ww, "\"low\" over 0 and no more than \"high\"")
            self.swell = (low, high, swell)
        self.contrast = _num(desc, "crestContrast", where, 1.0)
        mid = arc * 0.5 * (self.radii[0] + self.radii[1]) / max(self.radii[1], 1.0)
        self.notches = self._cuts(desc.get("notches"), f"{where}.notches", mid, seed + 7)
        steepest, over = _num(desc, "steepest", where, 0.0), _num(desc, "steepestOver", where, 200.0)
        if "steepest" in desc and (steepest <= 0.0 or over <= 0.0):
            raise DescriptionError(f"{where}.steepest", "is a slope over 0, \"steepestOver\" metres over 0")
        self.steepest = (steepest, over) if "steepest" in desc else None
        self.arc_mid = mid
        self._held = None
        self.valleys = self._cuts(desc.get("valleys"), f"{where}.valleys", mid, seed + 9)
        self.summits = None
        if "summits" in desc:
            sw = f"{where}.summits"
            s = desc["summits"]
            if not isinstance(s, dict):
                raise DescriptionError(sw, "an object {\"spacing\", \"width\", \"rise\", \"seed\"}")
            at, half, share, _ = self._cuts(s, sw, mid, seed + 11, _num(s, "rise", sw))
            if "uneven" in s:
                at = _chance_places(len(at), min(1.0, max(0.0, _num(s, "uneven", sw))),
                                    int(_num(s, "seed", sw, seed + 11)) + 3, at)
            if "heights" in s:
                least, most = _vec(s, "heights", sw, 2)
                if not 0.0 <= least <= most:
                    raise DescriptionError(f"{sw}.heights", "is [least, most], shares of \"rise\" from 0")
                # The even draw of 0.55 to 1 squared toward its low end:
                # a few summits high, most of them lesser tops.
                rise = _num(s, "rise", sw)
                drawn = np.clip((share / max(rise, 1e-12) - 0.55) / 0.45, 0.0, 1.0)
                share = rise * (least + (most - least) * drawn ** 2)
            forms = s.get("forms", ["peak"])
            if not isinstance(forms, list) or not forms or any(f not in SUMMIT_FORMS for f in forms):
                raise DescriptionError(f"{sw}.forms", f"lists summit forms of {sorted(SUMMIT_FORMS)}")
            # Each summit its own form, in an order of the range's own, so
            # that no two ranges line up alike.
            order = np.random.default_rng(int(_num(s, "seed", sw, seed + 11)) + 1).permutation(len(at))
            kinds = [forms[i % len(forms)] for i in order]
            widen = np.array([SUMMIT_FORMS[k][1] for k in kinds])
            half = half * widen
            # Each summit leans its own way: one flank drawn out, the other
            # steeper, so no two stand as the same upright profile.
            lean = min(0.6, max(0.0, _num(s, "lean", sw, 0.0)))
            self.summit_lean = np.random.default_rng(int(_num(s, "seed", sw, seed + 11)) + 5).uniform(
                -lean, lean, len(at))
            if "steepest" in desc:
                # Held by its steeper flank.
                share = share * _steepest_scale([SUMMIT_FORMS[k][0] for k in kinds],
                                                half * mid * (1.0 - np.abs(self.summit_lean)),
                                                share * self.peak * SUMMIT_LIFT, steepest, over)
            self.summits = (at, half, share, kinds)
        if self.notches is not None and "steepest" in desc:
            # A col's sides fall as a share of the height round it: the
            # highest the crest, its detail and the summits reach.
            crest = self.crest.max() if self.contrast == 1.0 else max((self.crest.max() - 0.5) * self.contrast + 0.5, 0.0)
            high = self.peak * (0.45 + 0.55 * crest + 0.18)
            if self.summits is not None:
                high += max(sh * SUMMIT_LIFT * SUMMIT_FORMS[k][0](np.linspace(-1, 1, 201)).max() * self.peak
                            for sh, k in zip(self.summits[2], self.summits[3]))
            at, half, depth, bend = self.notches
            depth = depth * _steepest_scale([_notch] * len(at), half * mid, depth * high, steepest, over)
            self.notches = (at, half, depth, bend)
        rows = desc.get("lightRows", "ground")
        if rows not in ("ground", "surface"):
            raise DescriptionError(f"{where}.lightRows", "is \"ground\" or \"surface\"")
        self.light_rows = rows
        self._rows_table = None
        if self.valleys is not None:
            self.valley_reach = min(1.0, max(0.05, _num(desc["valleys"], "reach", f"{where}.valleys", 0.5)))
        self.gullies = None
        if "gullies" in desc:
            g = desc["gullies"]
            gw = f"{where}.gullies"
            count = max(1, int(round(arc / _num(g, "wavelength", gw))))
            bend = _num(g, "bend", gw, 0.0)
            if not 0.0 <= bend <= 1.0:
                raise DescriptionError(f"{gw}.bend", "is a share of the gullies' spacing from 0 to 1")
            self.gullies = (value_noise(2048, 1, count, 2, int(_num(g, "seed", gw, seed + 3)))[0],
                            value_noise(1, 256, 3, 2, int(_num(g, "seed", gw, seed + 3)) + 1)[:, 0],
                            _num(g, "depth", gw), 1.0 / count, bend, mid, self.radii[1] - self.radii[0],
                            int(_num(g, "seed", gw, seed + 3)) + 2)

        self.spurs = None
        if "spurs" in desc:
            sw = f"{where}.spurs"
            s = desc["spurs"]
            if not isinstance(s, dict):
                raise DescriptionError(sw, "an object {\"wavelength\", \"depth\", \"stretch\", \"octaves\", \"seed\"}")
            bend, uneven = _num(s, "bend", sw, 0.0), _num(s, "uneven", sw, 0.0)
            if not 0.0 <= bend <= 2.0 or not 0.0 <= uneven <= 1.0:
                raise DescriptionError(sw, "\"bend\" is a share of the wavelength from 0 to 2, \"uneven\" 0 to 1")
            self.spurs = (mid, self.radii[1] - self.radii[0], _num(s, "wavelength", sw), _num(s, "depth", sw),
                          max(1.0, _num(s, "stretch", sw, 3.0)), max(1, int(_num(s, "octaves", sw, 2))),
                          int(_num(s, "seed", sw, seed + 13)), bend, uneven)

    @staticmethod
    def _hill_lines(desc, where, arc, seed):
        """The foothills' "lines": crests, each its own height along the arc,
        wandering across the hills' band, low in places."""
        if not isinstance(desc, dict):
            raise DescriptionError(where, "an object {\"count\", \"heights\", \"width\", \"reach\", \"wander\", "
                                          "\"wavelength\", \"gaps\", \"under\", \"seed\"}")
        count = int(_num(desc, "count", where, 3))
        first, last = _vec(desc, "heights", where, 2, [0.5, 1.0])
        width, reach = _num(desc, "width", where, 0.2), _num(desc, "reach", where, 0.85)
        gaps, under = _num(desc, "gaps", where, 0.5), _num(desc, "under", where, 0.5)
        if (not 1 <= count <= 8 or not 0.0 < first <= 1.0 or not 0.0 < last <= 1.0 or not 0.0 < width <= 1.0
                or not 0.0 < reach <= 1.0 or not 0.0 <= gaps < 1.0 or not 0.0 <= under <= 1.0):
            raise DescriptionError(where, "\"count\" 1 to 8 lines, \"heights\" and \"width\" shares over 0 up to "
                                          "1, \"reach\" over 0 up to 1, \"gaps\" from 0 below 1, \"under\" 0 to 1")
        cells = max(1, int(round(arc / _num(desc, "wavelength", where, 2500.0))))
        seed = int(_num(desc, "seed", where, seed))
        # Each line its own noise: one for its crest's height, one for its
        # wandering toward and away from the plain.
        crests = value_noise(1024, count, cells, 3, seed)
        wander = value_noise(1024, count, max(1, cells // 2), 2, seed + 1)
        places = reach * (np.arange(count) + 0.5) / count
        heights = np.linspace(first, last, count)
        return (places, heights, width, reach / count * _num(desc, "wander", where, 0.3), gaps, under, crests, wander)

    def _lines_uv(self, u, t):
        """The foothills' crest lines at u along the arc and t across the
        hills' band (0 at its valley-side edge, 1 where it ends): 0 to 1 of
        their height, the highest line there."""
        places, heights, width, wander, gaps, _, crests, shifts = self.hill_lines
        out = np.zeros_like(t)
        for i in range(len(places)):
            crest = _read_arc(crests[i], u)
            shift = _read_arc(shifts[i], u)
            # Low in places, so the line behind shows through its saddles.
            high = 1.0 - gaps * (1.0 - _smoothstep(0.3, 0.65, crest))
            d = (t - places[i] - (shift - 0.5) * 2.0 * wander) / width
            out = np.maximum(out, heights[i] * high * np.clip(1.0 - d * d, 0.0, 1.0) ** 1.5)
        return out

    @staticmethod
    def _cuts(desc, where, arc, seed, scale=None):
        """Places (fractions of the arc), half-widths (fractions) and depths
        of a row of notches or valleys, each a little off its even place;
        the depths are shares of "scale" in place of the row's "depth"
        when it is given (the summits' rise)."""
        if desc is None:
            return None
        if not isinstance(desc, dict):
            raise DescriptionError(where, "an object {\"spacing\", \"width\", \"depth\", \"seed\"}")
        count = max(1, int(round(arc / _num(desc, "spacing", where))))
        rng = np.random.default_rng(int(_num(desc, "seed", where, seed)))
        at = (np.arange(count) + 0.5 + rng.uniform(-0.35, 0.35, count)) / count
        half = _num(desc, "width", where) * 0.5 / max(arc, 1.0) * rng.uniform(0.7, 1.3, count)
        depth = (min(1.0, _num(desc, "depth", where)) if scale is None else scale) * rng.uniform(0.55, 1.0, count)
        bend = rng.uniform(0.0, 2.0 * math.pi, count)
        return at, half, depth, bend

    def _keep(self, u, v):
        """How much of the range's height the notches (first) and the
        valleys (second) leave at (u, v): 1 all, 0 none."""
        notches, keep = np.ones_like(u), np.ones_like(u)
        if self.notches is not None:
            for at, half, depth, _ in zip(*self.notches):
                notches *= 1.0 - depth * _notch(u - at, half)
        if self.valleys is not None:
            reach = self.valley_reach
            for at, half, depth, bend in zip(*self.valleys):
                # Narrowing and winding toward its head, its floor rising.
                t = np.clip(v / reach, 0.0, 1.0)
                centre = at + half * 0.8 * np.sin(bend + t * 4.0)
                width = half * (1.0 - 0.65 * t)
                d = np.exp(-((u - centre) / width) ** 2)
                keep *= 1.0 - depth * d * (1.0 - _smoothstep(0.5, 1.0, t))
        return notches, keep

    def height_uv(self, u, v):
        """Height at fraction u along the arc and v across the band (0 inner)."""
        z = self._height_uv(u, v)
        if self.steepest is None:
            return z
        if self._held is None:
            # The summits' and cols' own slopes are held, but a summit on a
            # high knot of the crest's noise, or beside a col, still rose
            # as a spike: where the skyline (the highest point across the
            # band) climbs steeper than "steepest", the band's upper part
            # there is lowered until it does not, its foot and form kept.
            slope, over = self.steepest
            count = int(min(2048, max(64, round(self.arc_mid / (over / 4.0))))) + 1
            along = np.linspace(0.0, 1.0, count)
            across = np.linspace(0.0, 1.0, 161)
            top = self._height_uv(*np.meshgrid(along, across)).max(axis=0)
            step = self.arc_mid / (count - 1)
            gap = np.abs(np.arange(count)[:, None] - np.arange(count)[None, :]) * step * slope
            held = (top[None, :] + gap).min(axis=1)
            # At most half the height: the lowering below (by the square of
            # the height's share) then keeps every column's order of heights.
            self._held = (along, top - self.base, np.minimum(top - held, 0.5 * (top - self.base)))
        along, height, excess = self._held
        share = np.clip((z - self.base) / np.maximum(np.interp(u, along, height), 1e-6), 0.0, 1.0)
        return z - np.interp(u, along, excess) * share ** 2

    def _height_uv(self, u, v):
        """The band's height at (u, v)."""
        return self._height_and_scree(u, v)[0]

    def _height_and_scree(self, u, v):
        """The band's height at (u, v) and the depth of its foot's scree
        there."""
        crest = _read_arc(self.crest, u)
        if self.contrast != 1.0:
            # No ceiling: a summit clipped flat would read as a plateau.
            crest = np.maximum((crest - 0.5) * self.contrast + 0.5, 0.0)
        place = 0.3 + 0.4 * _read_arc(self.crest_place, u)
        if self.foothills is not None:
            # The face stands back behind its foothills.
            v_hills = v
            setback = self.foothills[1] * 0.6
            v = np.clip((v - setback) / (1.0 - setback), 0.0, 1.0)
        # Steeper toward the valley: the crest sits at "place" across the band.
        across = np.where(v < place, v / place, (1.0 - v) / (1.0 - place))
        profile = np.sin(np.clip(across, 0.0, 1.0) * math.pi / 2) ** self.foot
        ends = _smoothstep(0.0, 0.08, u) * _smoothstep(1.0, 0.92, u)
        detail = 1.0 - np.abs(bilinear(self.detail, u * 511.0, v * 511.0 * self.across_share) * 2.0 - 1.0)
        height = (0.45 + 0.55 * crest) * profile * ends + 0.18 * detail * profile * ends
        if self.summits is not None:
            rise = np.zeros_like(u)
            for (at, half, share, kind), lean in zip(zip(*self.summits), self.summit_lean):
                d = (u - at) / half
                d = np.where(d > 0.0, d / (1.0 + lean), d / (1.0 - lean))
                rise = np.maximum(rise, share * SUMMIT_FORMS[kind][0](d))
            # Pointed toward the crest line, not a wall raised along the
            # band; the rock's detail breaks their faces.
            height = height + rise * (0.6 + 0.8 * detail) * profile ** 3 * ends
        if self.gullies is not None:
            lines, wander, depth, spacing, bend, arc, band, bend_seed = self.gullies
            # Thin gullies between broad spurs, deepest half-way down.
            if bend > 0.0:
                # Each its own way: with one wander down the face for all of
                # them, every gully bent in step with its neighbours and
                # the face hung in parallel folds.
                at = u + (point_noise(u * arc, v * band, 1.5 * spacing * arc, 2, bend_seed) - 0.5) * spacing * bend
            else:
                at = u + (bilinear(wander[:, None].repeat(2, axis=1), np.zeros_like(v), v * 255.0) - 0.5) \
                    * spacing * 0.3
            at = np.clip(at, 0.0, 1.0)
            cut = np.clip(1.0 - np.abs(bilinear(lines[None, :].repeat(2, axis=0), at * 2047.0, np.zeros_like(u))
                                       * 2.0 - 1.0) * 2.5, 0.0, 1.0) ** 1.2
            a = np.clip(across, 0.0, 1.0)
            height = height - depth * cut * (a ** 0.6) * (1.0 - a) ** 0.35 * 1.6 * ends * (0.45 + 0.55 * crest)
        if self.spurs is not None:
            # Ridged noise read in metres, drawn out down the fall line:
            # sharp backs where the noise crosses its middle, rounded
            # hollows between; weighted to the middle of the face.
            depth = self.spurs[3]
            a = np.clip(across, 0.0, 1.0)
            height = height + depth * self._spur_ribs(u, v) * (a ** 0.6) * (1.0 - a) ** 0.35 * 1.6 * ends
            if self.foothills is not None:
                # The hills in front are ribbed by the same spurs, read where
                # they stand (the face's own v is set back behind them).
                hill_spurs = self._spur_ribs(u, v_hills)
        if self.swell is not None:
            low, high, swell = self.swell
            n = _read_arc(swell, u)
            # Spread to the full 0..1 and squared toward the low end, so the
            # range stands mostly in its lower stretches with a few massifs
            # clearly over them, not as often high as low.
            n = _smoothstep(0.2, 0.8, n) ** 1.5
            height = height * (low + (high - low) * n)
        if self.ledges is not None:
            # A smooth stair: flat where the tier's fraction is near 0,
            # steep half-way, never turning back (share <= 1).
            step, share = self.ledges
            t = self.peak * height / step
            f = t - np.floor(t)
            height = (np.floor(t) + f - share * np.sin(2.0 * math.pi * f) / (2.0 * math.pi)) * step / self.peak
        z = self.base + self.peak * height
        floor = self.base
        scree = np.zeros_like(z)
        if self.foothills is not None:
            # Rounded hills in front of the face, none at the band's edge
            # (it stays under the valley's ground) and none up the face.
            rise, share, hills = self.foothills
            v_front = v_hills
            if self.hill_front is not None:
                # Moved back without moving their far side: the hills'
                # shape is squeezed into what is left of their width.
                depth, front = self.hill_front
                back = depth * _smoothstep(0.25, 0.75, _read_arc(front, u))
                v_front = np.maximum(v_hills - back, 0.0) * share / (share - back)
            window = np.sin(np.clip(v_front / share, 0.0, 1.0) * math.pi) ** 0.7
            if self.hill_toe > 0:
                window = window * _smoothstep(0.0, self.hill_toe, v_front / share)
            bumps = bilinear(hills, u * 511.0, v_hills * 511.0 * self.across_share)
            if self.spurs is not None:
                bumps = bumps + self.spurs[3] * 2.0 * hill_spurs
            if self.hill_ground is not None:
                # On the valley's own ground, a little under it at the band's
                # edge, so the coarser ground's mesh covers the seam.
                ground = lookup(self.hill_ground, f"{self.hill_where}.ground")
                if not isinstance(ground, HeightField):
                    raise DescriptionError(f"{self.hill_where}.ground", "the name of a height field")
                x, y = self._place(u, v_hills)
                floor = np.maximum(self.base, ground.height(x, y) - self.hill_sink)
            shape = window * (0.25 + 0.75 * bumps)
            if self.hill_lines is not None:
                # Crest lines one behind another over lower rolling ground,
                # each a skyline against the next: the eye climbs from the
                # plain over the hills to the rock rather than meeting one
                # dark mass at the foot.
                lines = self._lines_uv(u, np.clip(v_front / share, 0.0, 1.0)) * (0.8 + 0.4 * bumps)
                if self.hill_toe > 0:
                    lines = lines * _smoothstep(0.0, self.hill_toe, v_front / share)
                shape = np.maximum(lines, shape * self.hill_lines[5])
            hills = floor + rise * shape * ends
            scree = self._talus_fill(u, z, hills)
            z = np.maximum(z, hills) + scree
        if self.notches is not None or self.valleys is not None:
            # Cols are cut toward the base; valleys toward the ground the
            # hills stand on, not the base under it, so that a valley's
            # floor runs out onto the plain rather than its walls rising
            # from it.
            notches, valleys = self._keep(u, v_hills if self.foothills is not None else v)
            z = self.base + (z - self.base) * notches
            z = floor + (z - floor) * valleys
            scree = scree * notches * valleys
        return z, scree

    def _spur_ribs(self, u, v):
        """The spurs' ribs (-0.5 under a hollow's floor to 0.5 on a sharp
        back) at (u, v) of the band, before their depth and their weight
        across the face."""
        arc, band, wavelength, _, stretch, octaves, seed, bend, uneven = self.spurs
        x, y = u * arc, v * band
        if bend > 0.0:
            # Read the lattice through a slow sideways drift, so the ribs
            # crowd and spread along the arc and bend, meet and divide on
            # their way down: read straight, the noise's lattice columns
            # stood as even pleats one wavelength from each other, a curtain.
            drift = point_noise(x, y / np.sqrt(stretch), 3.0 * wavelength, 2, seed + 31) * 2.0 - 1.0
            x = x + bend * wavelength * drift
        n = point_noise(x, y / stretch, wavelength, octaves, seed)
        ribs = 0.5 - np.abs(n * 2.0 - 1.0) * 2.0
        if uneven > 0.0:
            # Deeply fluted stretches beside smooth buttresses, kilometres
            # long, where one depth along the whole range made every
            # stretch of face alike.
            k = point_noise(u * arc, np.zeros_like(y), 5.0 * wavelength, 2, seed + 37)
            ribs = ribs * (1.0 + uneven * (2.0 * _smoothstep(0.25, 0.75, k) - 1.0))
        return ribs

    def _talus_fill(self, u, face, hills):
        """How far the scree at the foot of the face raises the higher of
        face and hills (a smooth union of the two): where the rock met the
        hills' slopes in a sharp line the face rose as a wall; fallen rock
        fills that corner with a concave apron, in fans "fans" metres apart
        along the arc, the highest "height" metres across the corner."""
        if self.talus is None:
            return np.zeros_like(face)
        height, fans, seed = self.talus
        n = point_noise(u * self.arc_mid, np.zeros_like(u), fans, 2, seed)
        # Broad fans with narrower aprons between, never none.
        k = height * (0.35 + 0.65 * _smoothstep(0.3, 0.7, n))
        near = np.clip(1.0 - np.abs(face - hills) / k, 0.0, 1.0)
        return k * near * near / 4.0

    def talus_share(self, x, y):
        """0 to 1: the depth of the foot's scree at the world places (x, y)
        against the deepest a fan lies (for its colour)."""
        if self.talus is None:
            return np.zeros(np.broadcast(x, y).shape)
        return np.clip(self._height_and_scree(*self.uv_at(x, y))[1] / (self.talus[0] / 4.0), 0.0, 1.0)

    def over_ground(self, x, y, z):
        """Metres the heights z at the world places (x, y) stand over the
        ground the foothills stand on (the base without one)."""
        if self.foothills is None or self.hill_ground is None:
            return np.asarray(z, float) - self.base
        ground = lookup(self.hill_ground, f"{self.hill_where}.ground")
        return np.asarray(z, float) - ground.height(x, y)

    def uv_at(self, x, y):
        """(u, v) of the band at world places (x, y): the inverse of _place."""
        dx, dy = np.asarray(x, float) - self.center[0], np.asarray(y, float) - self.center[1]
        a0, a1 = self.angles
        turn = np.arctan2(dy, dx) - a0
        if a1 >= a0:
            turn = np.mod(turn, 2.0 * math.pi)
        else:
            turn = -np.mod(-turn, 2.0 * math.pi)
        u = turn / (a1 - a0)
        # Past the arc's end, the nearer end.
        u = np.where(u > 1.0, np.where(u - 1.0 < (2.0 * math.pi / abs(a1 - a0)) - u, 1.0, 0.0), u)
        v = (np.hypot(dx, dy) - self.radii[0]) / (self.radii[1] - self.radii[0])
        return np.clip(u, 0.0, 1.0), np.clip(v, 0.0, 1.0)

    def in_front(self, x, y):
        """Metres in front of the band's valley-side edge at the world
        places (x, y), measured toward its centre: negative over the band
        and beyond it, infinite outside its arc (where this range does not
        stand)."""
        dx, dy = np.asarray(x, float) - self.center[0], np.asarray(y, float) - self.center[1]
        a0, a1 = self.angles
        turn = np.arctan2(dy, dx) - a0
        turn = np.mod(turn, 2.0 * math.pi) if a1 >= a0 else -np.mod(-turn, 2.0 * math.pi)
        u = turn / (a1 - a0)
        return np.where((u >= 0.0) & (u <= 1.0), self.radii[0] - np.hypot(dx, dy), np.inf)

    def crest_v(self, u):
        """Where across the band (v) the profile's crest line runs at u:
        the faces fall from it on both sides."""
        place = 0.3 + 0.4 * _read_arc(self.crest_place, u)
        if self.foothills is not None:
            setback = self.foothills[1] * 0.6
            place = setback + place * (1.0 - setback)
        return place

    def summit_presence(self, u):
        """0 to 1: how near u lies to a summit's top (1 at its middle, 0
        past its foot), for laying a mesh's cells where the summits are."""
        u = np.asarray(u, dtype=float)
        if self.summits is None:
            return np.zeros_like(u)
        near = np.zeros_like(u)
        for at, half, _, _ in zip(*self.summits):
            near = np.maximum(near, np.clip(1.0 - np.abs(u - at) / half, 0.0, 1.0))
        return _smoothstep(0.0, 1.0, near)

    def _rows(self):
        """The light map's row fraction at (column, v) of a table over the
        band: with "lightRows": "surface" by the distance over the surface
        down each column (smoothed along the arc), the back of the ridge,
        which the valley never sees, counting a quarter; so a steep face
        gets as many texels as it is long and its light is not drawn out
        down the fall line."""
        if self._rows_table is None:
            columns, rows = 257, 513
            v = np.linspace(0.0, 1.0, rows)
            if self.light_rows == "surface":
                u = np.linspace(0.0, 1.0, columns)
                z = self.height_uv(*np.meshgrid(u, v))
                run = (self.radii[1] - self.radii[0]) / (rows - 1)
                step = np.hypot(np.diff(z, axis=0), run)
                mid = 0.5 * (v[1:] + v[:-1])[:, None]
                step = step * np.where(mid > self.crest_v(u)[None, :] + 0.02, 0.25, 1.0)
                for _ in range(2):
                    pad = np.pad(step, ((0, 0), (2, 2)), mode="edge")
                    step = sum(pad[:, k:k + columns] for k in range(5)) / 5.0
                t = np.concatenate([np.zeros((1, columns)), np.cumsum(step, axis=0)])
                t /= t[-1:, :]
            else:
                t = v[:, None].repeat(columns, axis=1)
            self._rows_table = t
        return self._rows_table

    def light_row(self, u, v):
        """The light map's row fraction at (u, v) of the band."""
        t = self._rows()
        rows, columns = t.shape
        return bilinear(t, np.clip(u, 0.0, 1.0) * (columns - 1), np.clip(v, 0.0, 1.0) * (rows - 1))

    def light_v(self, u, t):
        """v across the band at (u, the light map's row fraction t)."""
        table = self._rows()
        rows, columns = table.shape
        v = np.linspace(0.0, 1.0, rows)
        u, t = np.broadcast_arrays(np.asarray(u, dtype=float), np.asarray(t, dtype=float))
        out = np.empty(u.shape)
        places, back = np.unique(u, return_inverse=True)
        back = back.reshape(u.shape)
        for i, at in enumerate(places):
            f = min(max(at, 0.0), 1.0) * (columns - 1)
            c = min(int(f), columns - 2)
            column = table[:, c] * (c + 1 - f) + table[:, c + 1] * (f - c)
            mask = back == i
            out[mask] = np.interp(t[mask], column, v)
        return out

    def _place(self, u, v):
        angle = self.angles[0] + (self.angles[1] - self.angles[0]) * u
        r = self.radii[0] + (self.radii[1] - self.radii[0]) * v
        return self.center[0] + r * np.cos(angle), self.center[1] + r * np.sin(angle)

    def point(self, u, v):
        x, y = self._place(u, v)
        return np.stack([x, y, self.height_uv(u, v)], axis=-1)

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


def _read_arc(noise, u):
    """Noise made along an arc (1024 samples, as _along_arc's) read at the
    band's u (0..1) with bilinear filtering."""
    return bilinear(noise[None, :].repeat(2, axis=0), u * 1023.0, np.zeros_like(u))


def _along_arc(desc, where, keys, arc, wavelength, octaves, seed):
    """(noise along an arc "arc" metres long of cells "wavelength" metres
    wide, where) for an object of the given keys with "wavelength" and
    "seed"."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "an object {" + ", ".join(f"\"{k}\"" for k in keys + ["wavelength", "seed"])
                               + "}")
    cells = max(1, int(round(arc / _num(desc, "wavelength", where, wavelength))))
    return value_noise(1024, 1, cells, octaves, int(_num(desc, "seed", where, seed)))[0], where


def _peak(d):
    x = np.clip(1.0 - np.abs(d), 0.0, 1.0)
    return x ** 1.4


def _horn(d):
    # A point with concave faces on a broad shoulder, a little off its
    # middle, so it is not one straight-sided cone.
    x = np.clip(1.0 - np.abs(d), 0.0, 1.0)
    point = np.clip(1.0 - np.abs(d - 0.15) / 0.5, 0.0, 1.0)
    return np.maximum(0.5 * x ** 1.2, 1.1 * point ** 1.8)


def _massif(d):
    # Steep sides under a broad top that sags and swells a little.
    x = np.abs(d)
    return _smoothstep(1.0, 0.5, x) * (0.78 + 0.06 * np.cos(d * 9.0))


def _twin(d):
    # Two tops, the second lower, a sharp col between them.
    a = np.clip(1.0 - np.abs(d - 0.42) / 0.58, 0.0, 1.0) ** 1.5
    b = 0.82 * np.clip(1.0 - np.abs(d + 0.42) / 0.58, 0.0, 1.0) ** 1.5
    return np.maximum(a, b)


def _saddle(d):
    # Two shoulders at the ends of a long, gently sagging crest.
    x = np.abs(d)
    return _smoothstep(1.0, 0.7, x) * (0.42 + 0.3 * np.clip(x / 0.7, 0.0, 1.0) ** 2)


# Summit forms: (height over the crest by the signed distance from the
# summit's middle in half-widths, how many times wider than a peak).
SUMMIT_FORMS = {"peak": (_peak, 1.0), "horn": (_horn, 1.1), "massif": (_massif, 1.4), "twin": (_twin, 1.5),
                "saddle": (_saddle, 2.2)}

# The most the rock's detail lifts a summit at the crest line (height_uv's
# 0.6 + 0.8 * detail).
SUMMIT_LIFT = 1.4


def _chance_places(count, share, seed, even):
    """count places along [0, 1] whose gaps are "share" of the way from
    the even places' to the gaps between chance events (many close, a
    few wide): summits stand in knots and alone rather than one a
    spacing."""
    rng = np.random.default_rng(seed)
    gaps = 0.3 - 0.7 * np.log(1.0 - rng.uniform(0.0, 1.0, count + 1))
    # The first and last half gaps keep the ends' room, as the even row's.
    gaps[0] *= 0.5
    gaps[-1] *= 0.5
    chance = np.cumsum(gaps)[:-1] / gaps.sum()
    return (1.0 - share) * np.asarray(even) + share * chance


def _notch(d, half=1.0):
    # A V cut through the band, sharpest at its floor.
    return np.clip(1.0 - np.abs(d) / half, 0.0, 1.0) ** 1.5


def _steepest_scale(forms, half_m, rise_m, steepest, over):
    """How much of each form's rise (a summit's, a col's fall) to keep so
    that, "rise_m" metres at its full height over "half_m" metres on either
    side, it climbs no steeper than "steepest" (rise over run) over any
    "over" metres along the crest: a tall summit on a narrow foot, or one
    beside a deep narrow col, stands as a thin spike over the skyline."""
    d = np.linspace(-1.0, 1.0, 2001)
    scale = np.ones(len(forms))
    for i, (form, half, rise) in enumerate(zip(forms, half_m, rise_m)):
        shift = max(1, int(round(over / half / (d[1] - d[0]))))
        f = form(d)
        slope = np.abs(f[shift:] - f[:-shift]).max() * rise / (shift * (d[1] - d[0]) * half)
        scale[i] = min(1.0, steepest / max(slope, 1e-12))
    return scale


def _lattice(columns, rows):
    """Two triangles per cell of a (rows + 1) x (columns + 1) vertex lattice."""
    r, c = np.mgrid[0:rows, 0:columns]
    i = (r * (columns + 1) + c).reshape(-1)
    return np.stack([i, i + 1, i + columns + 1, i + 1, i + columns + 2, i + columns + 1], axis=1).reshape(-1)


def _blocks(columns, rows, fine, where, size=2):
    """Triangles of a lattice cut in blocks of "size" x "size" cells (an
    even number): a block marked in "fine" (the blocks' rows x columns with
    a ring of the neighbours' blocks round them) keeps its cells, any other
    is two triangles, or a fan from its middle through every vertex of the
    sides it shares with a finer block, so no crack opens between them. The
    diagonals run as _lattice's."""
    fine = np.asarray(fine, dtype=bool)
    k = size
    if k < 2 or k % 2 or columns % k or rows % k or fine.shape != (rows // k + 2, columns // k + 2):
        raise DescriptionError(where, "blocks of an even number of cells a side, a ring of neighbours round them")

    def at(r, c):
        return r * (columns + 1) + c

    out = []
    for br in range(rows // k):
        for bc in range(columns // k):
            r, c = br * k, bc * k
            if fine[br + 1, bc + 1]:
                for rr in range(r, r + k):
                    for cc in range(c, c + k):
                        i = at(rr, cc)
                        out += [i, i + 1, i + columns + 1, i + 1, i + columns + 2, i + columns + 1]
                continue
            south, east = fine[br, bc + 1], fine[br + 1, bc + 2]
            north, west = fine[br + 2, bc + 1], fine[br + 1, bc]
            if not (south or east or north or west):
                out += [at(r, c), at(r, c + k), at(r + k, c), at(r, c + k), at(r + k, c + k), at(r + k, c)]
                continue
            inner = range(1, k)
            ring = [at(r, c)] + ([at(r, c + i) for i in inner] if south else []) + [at(r, c + k)] \
                + ([at(r + i, c + k) for i in inner] if east else []) + [at(r + k, c + k)] \
                + ([at(r + k, c + k - i) for i in inner] if north else []) + [at(r + k, c)] \
                + ([at(r + k - i, c) for i in inner] if west else [])
            middle = at(r + k // 2, c + k // 2)
            for a, b in zip(ring, ring[1:] + ring[:1]):
                out += [a, b, middle]
    return np.array(out, dtype=np.int64)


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
    "uvTile": metres, "stitch": {edge: cells}, "lightRegion": [...],
    "acrossPower": p, "runShare": s, "fine": blocks, "block": cells} -> a
    Z-up mesh of that part of the shape. Texture set 0 repeats every
    "uvTile" metres of ground (in world coordinates, so tiles continue one
    another); set 1 spans the region once (its light map), or, with
    "lightRegion" (a height field's), the tile's place in a light map baked
    over that larger region. "stitch" names the edges ("west" -X, "east",
    "south" -Y, "north") that meet a coarser tile of the same field, with
    that tile's cells along them. "fine" (rows x columns of blocks of
    "block" x "block" cells, 2 by default, with a ring of the neighbouring
    tiles' blocks round them, true where a block keeps its cells) draws the
    other blocks as one cell each;
    "acrossPower" gathers a ridge's rows toward its inner edge; with
    "backRows" the last that many rows lie behind its crest line and the
    others before it, gathered toward the inner edge by "acrossPower" over
    1 and toward the crest under 1. A ridge whose light map's rows are laid
    by the surface ("lightRows") maps set 1 to them."""
    shape = lookup(desc.get("shape"), f"{where}.shape")
    region = shape.region(desc, where)
    cells = desc.get("cells", [32, 32])
    columns, rows = int(cells[0]), int(cells[1])
    if columns < 1 or rows < 1 or (columns + 1) * (rows + 1) > 65536:
        raise DescriptionError(where, "\"cells\" must be at least 1 and give at most 65536 vertices")
    u = np.linspace(0.0, 1.0, columns + 1)[None, :].repeat(rows + 1, axis=0)
    v = np.linspace(0.0, 1.0, rows + 1)[:, None].repeat(columns + 1, axis=1)
    if ("acrossPower" in desc or "backRows" in desc or "summitCells" in desc) and not isinstance(shape, Ridge):
        raise DescriptionError(where, "\"acrossPower\", \"backRows\" and \"summitCells\" are a ridge's")
    gather = np.zeros(columns + 1)
    if "summitCells" in desc:
        # Up close a summit's faces and skyline showed as flat facets: its
        # columns lie closer together over the summits (those lying
        # "columns" times as close at a summit's middle), fewer over the
        # cols and low crest between, and its rows toward the crest over
        # the summits ("rows" 0 to 1 how far), fewer down the faces' middle.
        sc = desc["summitCells"]
        sw = f"{where}.summitCells"
        if not isinstance(sc, dict) or "backRows" not in desc:
            raise DescriptionError(sw, "an object {\"columns\", \"rows\"} on a mesh with \"backRows\"")
        dense, lift = max(1.0, _num(sc, "columns", sw, 1.0)), min(0.9, max(0.0, _num(sc, "rows", sw, 0.0)))
        u0, _, u1, _ = region
        fine = np.linspace(0.0, 1.0, 4097)
        weight = 1.0 + (dense - 1.0) * shape.summit_presence(u0 + (u1 - u0) * fine)
        cumulative = np.concatenate([[0.0], np.cumsum(0.5 * (weight[1:] + weight[:-1]))])
        u = np.interp(np.linspace(0.0, cumulative[-1], columns + 1), cumulative, fine)[None, :].repeat(rows + 1, axis=0)
        gather = lift * shape.summit_presence(u0 + (u1 - u0) * u[0])
    if "backRows" in desc:
        # The valley never sees a ridge's back: a few rows lay it from the
        # crest line (on which a row runs, so the skyline keeps its summits)
        # to the outer edge, the rest the face turned to the valley.
        back = int(_num(desc, "backRows", where))
        if not 1 <= back < rows or region[1] != 0.0 or region[3] != 1.0:
            raise DescriptionError(where, "\"backRows\" is from 1 to one less than the rows, over the whole band")
        front = rows - back
        crest = shape.crest_v(region[0] + (region[2] - region[0]) * u[0])[None, :]
        t = np.arange(rows + 1)[:, None].astype(float)
        # Gathered toward the valley's edge (power over 1) or the crest
        # (under 1: a far range's foot stays hidden behind the near ones).
        power = min(3.0, max(0.3, _num(desc, "acrossPower", where, 1.0)))
        s = np.clip(t / front, 0.0, 1.0)
        # Over the summits part of the face's rows close in under the crest.
        s = (1.0 - gather[None, :]) * s ** power + gather[None, :] * (1.0 - (1.0 - s) ** 2)
        face = crest * s
        if desc.get("rowsOver") == "surface":
            # Rows as far apart over the surface as the light map's (the
            # ridge's "lightRows"), not over the ground: on the gentle
            # foothills they were short and on the steep face long slivers
            # whose facets showed up close.
            ua = np.broadcast_to(region[0] + (region[2] - region[0]) * u[0][None, :], face.shape)
            top = shape.light_row(ua, np.broadcast_to(crest, face.shape))
            face = np.minimum(shape.light_v(ua, top * s), crest)
        elif "rowsOver" in desc:
            raise DescriptionError(f"{where}.rowsOver", "is \"surface\"")
        v = np.where(t <= front, face, crest + (1.0 - crest) * np.clip((t - front) / back, 0.0, 1.0))
    elif "acrossPower" in desc:
        # A ridge is seen from the valley: its rows gather on the near face
        # and grow sparse behind the crest, which the valley never sees.
        v = v ** min(3.0, max(1.0, _num(desc, "acrossPower", where)))
    p, n = shape.surface(u, v, region)
    stitch = desc.get("stitch", {})
    if not isinstance(stitch, dict) or not set(stitch) <= set(EDGES):
        raise DescriptionError(where, f"\"stitch\" maps edges {list(EDGES)} to a neighbour's cells")
    for edge, coarse in stitch.items():
        _stitch(p, n, edge, int(_num(stitch, edge, f"{where}.stitch")), f"{where}.stitch")
    tile = _num(desc, "uvTile", where, 100.0)
    if isinstance(shape, Ridge):
        # A ridge's faces are steep: its texture runs along the arc and
        # down by height, so the rock's strata lie level. The run outward
        # counts too: on the gentle foothills and aprons the height alone
        # barely changes, which drew the rock as streaks toward the eye.
        # Only a "runShare" of it, though: seen from the valley the run is
        # foreshortened to a sliver, and counted in full it packed several
        # tiles into a face's height on the screen, so the smaller levels
        # the faces were drawn from kept only the picture's columns, every
        # face streaked top to bottom.
        u0, _, u1, _ = region
        along = (u0 + (u1 - u0) * u) * abs(shape.angles[1] - shape.angles[0]) * 0.5 * (shape.radii[0] + shape.radii[1])
        run = np.hypot(p[..., 0] - shape.center[0], p[..., 1] - shape.center[1]) - shape.radii[0]
        run_share = _num(desc, "runShare", where, 1.0)
        if not 0.0 <= run_share <= 1.0:
            raise DescriptionError(f"{where}.runShare", "is a share of the run outward, from 0 to 1")
        uv0 = np.stack([along / tile, -(p[..., 2] + run_share * run) / tile], axis=-1)
    elif "runShare" in desc:
        raise DescriptionError(where, "\"runShare\" is a ridge's")
    else:
        uv0 = np.stack([p[..., 0] / tile, -p[..., 1] / tile], axis=-1)
    # The light map is baked texel row by row from the same fractions.
    if "lightRegion" in desc:
        lx0, ly0, lx1, ly1 = _vec(desc, "lightRegion", where, 4)
        uv1 = np.stack([(p[..., 0] - lx0) / (lx1 - lx0), (p[..., 1] - ly0) / (ly1 - ly0)], axis=-1)
    elif isinstance(shape, Ridge):
        u0, v0, u1, v1 = region
        ua = u0 + (u1 - u0) * u
        t0, t1 = shape.light_row(ua, np.full_like(ua, v0)), shape.light_row(ua, np.full_like(ua, v1))
        uv1 = np.stack([u, (shape.light_row(ua, v0 + (v1 - v0) * v) - t0) / np.maximum(t1 - t0, 1e-12)], axis=-1)
    else:
        uv1 = np.stack([u, v], axis=-1)
    uv = np.stack([uv0, uv1], axis=2).reshape(-1, 2, 2)
    if "fine" in desc:
        indices = _blocks(columns, rows, desc["fine"], f"{where}.fine", int(_num(desc, "block", where, 2)))
    else:
        indices = _lattice(columns, rows)
    return {"p": p.reshape(-1, 3), "n": n.reshape(-1, 3), "uv": uv}, indices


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
    "segments": n, "rings": k, "uvTile": metres, "margin": m}: a flat disc
    over a basin of a height field, "below" metres under the lowest point of
    its rim.

    The outline is a polygon of "segments" corners on the basin's circle,
    or on its own outline (that of an outlined basin, "margin" metres out
    under the banks).
    The water inside it is laid in "rings" rings, each the outline made
    smaller, equal in area (so closer together toward the shore, where the
    flights pass), each with as many points as keeps its triangles about as
    wide as they are deep: the player reflects the sky per vertex, so the
    mirror can only change across the water as finely as its points lie.

    "shoreShade": {"metres": w, "share": s} gives each point a diffuse
    colour, white, whose alpha falls by up to "share" toward the shore
    (within "metres" of it, and under the banks): the one mirror the lake
    has is cast from its middle and cannot show the bank that stands over
    the water near the shore; the water effect lays a dark tone there by
    that alpha instead, so the ranges are not seen through the near bank."""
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
    shore = shape.shores[index]
    if shore:
        # An outlined basin's water reaches "margin" metres under its banks,
        # so that the ground's mesh, not the water's, draws the shore.
        corner_xy *= ((shore.radius_at(corners) + _num(desc, "margin", where, 15.0)) / radius)[:, None]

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
    relax = int(_num(desc, "relax", where, 0))
    if relax < 0:
        raise DescriptionError(where, "\"relax\" is a number of smoothing passes, 0 or more")
    if relax:
        xy = _relaxed(xy, np.array(triangles), starts[rings], relax)
    p = np.stack([cx + radius * xy[:, 0], cy + radius * xy[:, 1], np.full(len(xy), level)], axis=1)
    tile = _num(desc, "uvTile", where, 100.0)
    uv0 = np.stack([p[:, 0] / tile, -p[:, 1] / tile], axis=1)
    uv1 = lake_uv(p, (cx, cy, radius))
    n = np.zeros_like(p)
    n[:, 2] = 1.0
    data = {"p": p, "n": n, "uv": np.stack([uv0, uv1], axis=1)}
    if "shoreShade" in desc:
        data["diffuse"] = _shore_shade(desc["shoreShade"], f"{where}.shoreShade", p, shore, (cx, cy, radius))
    return data, np.array(triangles).reshape(-1)


def lake_uv(p, circle):
    """The texture coordinates that span a basin's circle (cx, cy, radius)
    once, v down the world's Y: the water's second set, which whatever is
    drawn as the lake's water shares so that a picture laid over the whole
    lake runs on across it."""
    cx, cy, radius = circle
    return np.stack([(p[:, 0] - cx) / (2 * radius) + 0.5, 0.5 - (p[:, 1] - cy) / (2 * radius)], axis=1)


def _relaxed(xy, triangles, rim, passes):
    """The points inside the rim (those before index "rim") moved toward the
    middle of their neighbours, "passes" times. Where the outline turns
    sharply inward (a point of land, a bay's mouth) the rings, each the
    outline made smaller, crowd into long slivers, and the mirror, cast per
    vertex, smears along them as a dark wedge on the water; a point whose
    move would turn a triangle over stays where it was."""
    edges = np.concatenate([triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [2, 0]]])
    edges = np.unique(np.sort(edges, axis=1), axis=0)
    count = np.bincount(edges.ravel(), minlength=len(xy)).astype(float)[:, None]

    def areas(q):
        a, b, c = q[triangles[:, 0]], q[triangles[:, 1]], q[triangles[:, 2]]
        return (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])

    # The way the triangles face (a few at the sharpest turns may already be
    # turned over: they are free to come right).
    sign = 1.0 if areas(xy).sum() > 0 else -1.0
    for _ in range(passes):
        sound = areas(xy) * sign > 0
        total = np.zeros_like(xy)
        np.add.at(total, edges[:, 0], xy[edges[:, 1]])
        np.add.at(total, edges[:, 1], xy[edges[:, 0]])
        moved = xy.copy()
        moved[:rim] = 0.5 * xy[:rim] + 0.5 * total[:rim] / count[:rim]
        for _ in range(20):
            folded = sound & (areas(moved) * sign <= 0)
            if not folded.any():
                break
            back = np.unique(triangles[folded].ravel())
            moved[back] = xy[back]
        xy = moved
    return xy


def _shore_shade(desc, where, p, shore, circle):
    """The points' white diffuse colour, its alpha lower toward the shore
    (see water_mesh)."""
    if not isinstance(desc, dict) or not set(desc) <= {"metres", "share"}:
        raise DescriptionError(where, "is {\"metres\": width of the shaded band, \"share\": 0..1}")
    metres, share = _num(desc, "metres", where, 60.0), _num(desc, "share", where, 0.5)
    if metres <= 0 or not 0 <= share <= 1:
        raise DescriptionError(where, "\"metres\" is above 0 and \"share\" within 0..1")
    if shore:
        out, _ = shore.distance(p[:, 0], p[:, 1])
    else:
        cx, cy, radius = circle
        out = np.hypot(p[:, 0] - cx, p[:, 1] - cy) - radius
    near = np.clip(1.0 + out / metres, 0.0, 1.0)
    colour = np.ones((len(p), 4))
    colour[:, 3] = 1.0 - share * near * near * (3.0 - 2.0 * near)
    return colour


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
