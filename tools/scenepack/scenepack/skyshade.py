"""The light that the scattered plants and the buildings keep from the ground
round them, at dusk.

After sunset nothing casts a hard shadow: the ground is lit by the sky,
brightest low over the afterglow, and faintly by the Moon. What stands on
the ground still hides part of that sky from the ground beside it, most of
all on its side away from the glow. For the ground's light maps, from the
plants as rows of (x, y, z of the foot, height) over a map's region [x0,
y0, x1, y1] of w x h texels:

- dome(): how much of the sky's dome each texel still sees past the plants
  round it, the part toward the glow counting for more, so a wood's edge
  lies in a dark band along its foot, darker on the side away from the glow.
- cast(): how much of a light low in one direction (the glow, the Moon)
  each texel still gets: every plant lays a long soft shadow away from it,
  widening and fading with its distance when the light is broad.

For a picture of the ground round a house, finer than a light map's
texels: beside_boxes(), the same sky past the house's walls.

Each returns shares from 0 (all hidden) to 1."""

import math

import numpy as np

# A plant's crown across, as a share of its height: the part of it that
# hides the sky from the ground beside it.
CROWN = 0.45


def _canopy(plants, region, w, h, pad):
    """(cover, top) over the map's texels and pad texels round them: the
    share of each texel the plants' crowns cover (laid as the share of the
    texel they fill, spread a little so a crown wider than a texel reaches
    its neighbours) and the height of their tops there."""
    x0, y0, x1, y1 = region
    tw, td = (x1 - x0) / w, (y1 - y0) / h
    shape = (h + 2 * pad, w + 2 * pad)
    share, tops = np.zeros(shape), np.zeros(shape)
    if len(plants):
        radius = np.maximum(plants[:, 3] * CROWN * 0.5, 0.25)
        amount = math.pi * radius ** 2 / (tw * td)
        col = np.floor((plants[:, 0] - x0) / tw).astype(np.int64) + pad
        row = np.floor((plants[:, 1] - y0) / td).astype(np.int64) + pad
        inside = (col >= 0) & (col < shape[1]) & (row >= 0) & (row < shape[0])
        np.add.at(share, (row[inside], col[inside]), amount[inside])
        np.add.at(tops, (row[inside], col[inside]), (amount * (plants[:, 2] + plants[:, 3]))[inside])
    soft_share = soften(share)
    top = np.where(soft_share > 1e-9, soften(tops) / np.maximum(soft_share, 1e-9), 0.0)
    return 1.0 - np.exp(-soft_share), top


def soften(a):
    """A 3 x 3 blur that keeps the edges (no wrapping)."""
    p = np.pad(a, 1, mode="edge")
    return (4 * a + p[:-2, 1:-1] + p[2:, 1:-1] + p[1:-1, :-2] + p[1:-1, 2:]) / 8.0


def dome(plants, region, w, h, ground, toward, brighter=0.6, reach=80.0, directions=24):
    """The share of the sky's dome each texel sees past the plants within
    "reach" metres ("ground": the heights of the texels, h x w). The sky
    toward the azimuth "toward" (degrees from +X toward +Y, the glow) is
    brighter than across it by the share "brighter", and as much darker
    opposite. Along each of "directions" azimuths the ground loses
    the part of that slice of the sky under each thing's top, as much as
    it covers; seen past all of them, a slice keeps what each leaves."""
    x0, y0, x1, y1 = region
    tw, td = (x1 - x0) / w, (y1 - y0) / h
    step = min(tw, td)
    steps = max(1, int(math.ceil(reach / step)))
    pad = steps + 1
    cover, top = _canopy(plants, region, w, h, pad)
    if not cover.any():
        return np.ones((h, w))
    seen, weights = np.zeros((h, w)), 0.0
    for k in range(directions):
        azimuth = 2.0 * math.pi * k / directions
        weight = 1.0 + brighter * math.cos(azimuth - math.radians(toward))
        slice_seen = np.ones((h, w))
        for j in range(1, steps + 1):
            distance = j * step
            dc = int(round(distance * math.cos(azimuth) / tw))
            dr = int(round(distance * math.sin(azimuth) / td))
            if dc == 0 and dr == 0:
                continue
            c = cover[pad + dr:pad + dr + h, pad + dc:pad + dc + w]
            if not c.any():
                continue
            rise = np.maximum(top[pad + dr:pad + dr + h, pad + dc:pad + dc + w] - ground, 0.0) \
                / math.hypot(dc * tw, dr * td)
            # Of the slice's light (each height of the sky by its sine and
            # cosine), the part under an elevation whose tangent is "rise".
            slice_seen *= 1.0 - c * rise * rise / (1.0 + rise * rise)
        seen += weight * slice_seen
        weights += weight
    # Softened by a texel: a lone tree's few slices do not show as rays.
    return _blur(seen / weights, 1.0)


def cast(plants, region, w, h, away, elevation, spread=0.0):
    """The share of a light low in the sky each texel gets past the plants'
    shadows: the light at "elevation" degrees, its shadows running toward
    the azimuth "away" (degrees from +X toward +Y). A plant's top hides the
    light's middle out to its full length, then less and less over as far
    again. A broad light ("spread": the tangent of half its width in
    azimuth) blurs a shadow as it runs out, by as much as its distance
    from the plant times "spread": near the foot it is as sharp as the
    crown, far off a faint wide smudge."""
    x0, y0, x1, y1 = region
    tw, td = (x1 - x0) / w, (y1 - y0) / h
    if not len(plants):
        return np.ones((h, w))
    slope = math.tan(math.radians(max(elevation, 0.5)))
    length = plants[:, 3] / slope
    reach = 2.0 * float(length.max()) + 4.0 * max(tw, td)
    near = ((plants[:, 0] > x0 - reach) & (plants[:, 0] < x1 + reach)
            & (plants[:, 1] > y0 - reach) & (plants[:, 1] < y1 + reach))
    plants, length = plants[near], length[near]
    if not len(plants):
        return np.ones((h, w))
    radius = np.maximum(plants[:, 3] * CROWN * 0.5, 0.25)
    ux, uy = math.cos(math.radians(away)), math.sin(math.radians(away))
    longest = 2.0 * float(length.max())
    step = max(min(tw, td), longest / 256.0)
    texel = min(tw, td)
    # Bands of distance, each blurred by the light's spread at its middle:
    # the first up to a texel's blur, then each half as far again.
    edges = [0.0]
    while edges[-1] < longest:
        edges.append(max(texel / max(spread, 1e-6), 1.5 * edges[-1]) if spread > 0 else longest + step)
    # Each strip laid as lines across the crown's width, a texel apart at most.
    across = int(min(7, math.ceil(2.0 * float(radius.max()) / texel) + 1))
    shadow = np.zeros((h, w))
    for near_edge, far_edge in zip(edges[:-1], edges[1:]):
        band = np.zeros((h, w))
        for distance in np.arange(near_edge + 0.5 * step, min(far_edge, longest), step):
            hidden = np.clip(2.0 - distance / np.maximum(length, 1e-6), 0.0, 1.0)
            # A strip as wide as the crown and one step long, as the share of a texel it covers.
            amount = hidden * 2.0 * radius * step / (tw * td) / across
            for i in range(across):
                off = ((i + 0.5) / across * 2.0 - 1.0) * radius
                col = np.floor((plants[:, 0] + ux * distance - uy * off - x0) / tw).astype(np.int64)
                row = np.floor((plants[:, 1] + uy * distance + ux * off - y0) / td).astype(np.int64)
                inside = (hidden > 0) & (col >= 0) & (col < w) & (row >= 0) & (row < h)
                np.add.at(band, (row[inside], col[inside]), amount[inside])
        shadow += _blur(band, spread * 0.5 * (near_edge + far_edge) / texel)
    return np.exp(-soften(shadow))


def _blur(a, sigma):
    """A Gaussian blur of "sigma" texels that keeps the edges (no wrapping);
    none under half a texel."""
    if sigma < 0.5:
        return a
    r = int(math.ceil(2.5 * sigma))
    kernel = np.exp(-0.5 * (np.arange(-r, r + 1) / sigma) ** 2)
    kernel /= kernel.sum()
    for axis in (0, 1):
        padded = np.pad(a, [(r, r) if i == axis else (0, 0) for i in (0, 1)], mode="edge")
        n = a.shape[axis]
        a = sum(k * (padded[i:i + n] if axis == 0 else padded[:, i:i + n]) for i, k in enumerate(kernel))
    return a


def beside_boxes(x, y, boxes, toward, brighter=0.6, low=0.35, elevation=15.0, directions=192):
    """The share of the sky's light that points x, y (metres, any grid) get
    beside boxes standing on level ground, each (x, y, height, across its X,
    across its Y, turn about Z in degrees): the dome as dome() sees it, the
    part toward the azimuth "toward" brighter by the share "brighter", and
    "low" of it the sky low over the glow there (up to "elevation" degrees),
    which a box hides wholly out to where its top stands that high, then
    less and less. Fine enough for a picture of the ground round a house:
    each direction meets a box's footprint exactly, and they lie close
    enough that a shadow's soft edge shows no rays."""
    seen, low_seen = np.zeros(x.shape), np.zeros(x.shape)
    weights, low_weights = 0.0, 0.0
    slope = math.tan(math.radians(elevation))
    for k in range(directions):
        azimuth = 2.0 * math.pi * (k + 0.5) / directions
        ux, uy = math.cos(azimuth), math.sin(azimuth)
        rise = np.zeros(x.shape)
        for bx, by, height, sx, sy, turn in boxes:
            ca, sa = math.cos(math.radians(turn)), math.sin(math.radians(turn))
            # The ray in the box's own axes, then where it enters the footprint.
            lx, ly = (x - bx) * ca + (y - by) * sa, -(x - bx) * sa + (y - by) * ca
            dx, dy = ux * ca + uy * sa, -ux * sa + uy * ca
            near, far = np.zeros(x.shape), np.full(x.shape, np.inf)
            for start, d, half in ((lx, dx, sx / 2.0), (ly, dy, sy / 2.0)):
                if abs(d) < 1e-9:
                    outside = np.abs(start) > half
                    near = np.where(outside, np.inf, near)
                    continue
                t0, t1 = (-half - start) / d, (half - start) / d
                near, far = np.maximum(near, np.minimum(t0, t1)), np.minimum(far, np.maximum(t0, t1))
            hit = near <= far
            rise = np.maximum(rise, np.where(hit, height / np.maximum(near, 0.05), 0.0))
        weight = 1.0 + brighter * math.cos(azimuth - math.radians(toward))
        seen += weight * (1.0 / (1.0 + rise * rise))
        weights += weight
        toward_glow = max(0.0, math.cos(azimuth - math.radians(toward))) ** 8
        low_seen += toward_glow * (1.0 - np.clip(2.0 - slope / np.maximum(rise, 1e-9), 0.0, 1.0))
        low_weights += toward_glow
    return (1.0 - low) * seen / weights + low * low_seen / low_weights
