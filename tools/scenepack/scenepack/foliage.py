"""Pictures of what stands on the ground, drawn for billboards: trees and
bushes with see-through surroundings (alpha 0), and the sky painted on the
faces of a cube map for water that mirrors it.

    {"generator": "tree", "size": [w, h], "kind": "conifer" | "broadleaf" | "bush" | "rushes",
     "seed": s, "leaves": [dark, light], "bark": [dark, light]}

The picture's bottom row is the ground; the plant is centred and fills the
width at its widest. A pine is close whorls of drooping branches, each a
plate of needles frayed at its edges into hanging sprigs, shorter toward
the top, over a dense core of needles in shade round the trunk, lit as one
crown (tips and upper left lit, inside and foot dark), the sky only between
the outer tips; a broad-leaved tree is
a short trunk, flared at its foot, forking into limbs that carry a crown
of a few great masses of leaves, each heaped of clumps and lit as one, its
underside in the shade of the mass above, with sky between them at the
crown's edge; a bush is a crown of clumps on the ground; rushes are a
clump of thin blades rising from one tuft, fanning out and bending as
they rise, the tallest stalks carrying a dark seed head ("bark"), the
blades paler toward their tips and dark at their foot. Leaves are lit
from above and a little from the left, darker under each branch or mass
and inside the crown, with a fine
grain of leaves or needles; bark shows on the trunk and limbs. Every
shape comes from the seed, so plants of one kind differ. The colour under the see-through texels
is the crown's mean colour, so that filtered edges do not darken. With
"rim": {"color": c, "width": texels, "toward": [x, y]} the crown's edges
that face a light in the picture's plane ("toward", x right, y up) take
that colour, fading over "width" texels inward: a dark tree against a
night sky with the Moon's cool light on its rim.
A third colour of "leaves" is the light the brightest leaves turn toward
(the warm glow of the low sky on the crown's lit side; the shaded side
keeps the ramp's cool dark).
With "ragged": n the crown's outline frays into sprigs over n texels
inward, and with "gaps": share (up to 0.8) the sky shows through holes
in its outer part above its foot, the limbs behind it in them: a crown
cut out of the sky as leaves are, not a smooth heap.
With "open": share the tree is lit by how open each texel lies to the
sky above and to the glow low on its left (see "stand").
With "side": share (0 to 1, default 1) of the low light that comes from
the picture's left, the rest from both sides alike: crossed cards turn
the left of the picture every way, so a tree seen all round is lit alike
on both flanks (a conifer's and its "open" light; a stand passes it to
its crowns).
With "relief": share (0 to 1) a broad-leaved crown takes that share of
its light from its outline read as a relief of leaves (see
_relief_light): the crown lit as one on its upper left and dark under it,
shade in the creases between its boughs and pockets between its leaf
clusters, rather than each clump lit as a ball of its own.
With "core": share (0 to 1) the crown is dense and dark inside and on its
lower right, lit on its upper left, by that share of its light (see
_dark_cored).
With "cleft": share (0 to 0.9) a broad-leaved crown is cut open between
its great masses from its outline inward over that share of the way to
its middle (see _cleft): boughs of several sizes with sky between them
and the limbs showing in the clefts, not one heap.

    {"generator": "stand", "size": [w, h], "seed": s, "crowns": n, "broadleaf": share,
     "leaves": [dark, light], "broadleafLeaves": [dark, light], "uneven": 0.18}

paints a stand of trees seen from afar: n crowns (pines, and broad-leaved
trees for the given share of them) side by side and overlapping, a back
row taller and darker than the front one, their feet in one dark mass of
undergrowth, lower toward both ends so that stands beside one another
merge into one edge of a wood, each crown whole and a little in from the
picture's sides, where the undergrowth falls to the ground (no upright
edge at either end); "uneven" is the share of its height by
which one crown may fall short of the tallest (a ragged skyline rather
than an even wall). Wider than tall: one picture stands for the several
trees a billboard would each need. "vary" is the share by which one
crown's tone may differ from another's (0.25), "hue" how far a crown's
green may lean warmer or bluer, "girth" the share by which pines' widths
differ; "glow" is the colour the brightest leaves of every crown turn
toward (the warm light low in the sky); the broad-leaved crowns are lit
as one crown in relief, with less of "open" and none of "glow", so that
they keep the wood's tone beside its pines. With "open": share the stand is
lit by how open each texel lies to the sky above and to the glow low on
its left (the light fading through the leaves over it): the crowns'
tops and their flanks toward the glow light, deep in the stand and at
its foot dark, so that from afar a wood has a lit canopy over its own
shade rather than reading as trees of one flat dark.

    {"generator": "trees", "size": [w, h], "margin": 2, "lines": 1,
     "plants": [{"kind": ..., "seed": ..., "leaves": ..., "bark": ..., "rows": r}, ...]}

paints an atlas of plants side by side, one cell of w / (number of plants)
texels each, so that one picture (and one draw) serves them all (with
"lines" n, in n lines of h / n rows each, the first line filled first): each
plant is a "tree" picture "rows" texels high (the cell's height by
default) standing on the cell's bottom row, "margin" clear texels from the
cell's sides so that filtering never reaches a neighbour (a short plant's
"above": {"kind": conifer | broadleaf, "seed", "leaves"} paints a crown
seen from above, square, in the cell's top rows, or with "crowns" n a
clump of n such crowns, a stand seen from above); each cell's
clear texels carry its own plant's mean colour. Cells of a power-of-two
width keep apart in the picture's smaller mip levels too.

    {"generator": "planks", "size": [w, h], "boards": n, "colors": [dark, light], "seed": s}

paints boards for log walls, roofs and jetties (see _planks).

    {"generator": "skyFace", "size": [n, n], "face": "+x" ... "-z", ...}

takes the keys of the "sky" painting (stops, awayStops, awayPower,
elevation, sun, glow, glowSize) and paints one face of a cube map that an environment map looks
up with world directions (x, z, y) (the world is Z-up, the cube Y-up), so
that its picture matches the sky dome's; below "ridge" degrees of
elevation (a ragged band, "ridgeColor") it shows the far shore's dark
mountains, and under the horizon "below" colour. With "sky" (the name of
an image of the description painted by "sky") it takes those keys from
that picture, so that a mirror follows the sky as it is drawn; with
"silhouette" (see water.py) it shows what stands round a lake."""

import math

import numpy as np

from .errors import DescriptionError
from .noise import _hash, value_noise
from .paintings import FACE_AXES, _color, _num, _size, face_directions, sky_colours
from .shrubs import shrub, steps_inward
from .skyshade import _blur
from .water import silhouette

# The conifers' forms (see _conifer).
CONIFER_FORMS = ("spruce", "fir", "pine", "snag")

# The share of a stand's "open" that lights its broad-leaved crowns.
LEAFY_OPEN = 0.7

# What a cube face of the sky takes from the sky picture it mirrors.
SKY_KEYS = {"elevation", "sun", "glow", "glowSize", "stops", "awayStops", "awayPower"}


def _supersampled(w, h, inside):
    """Coverage of the mask function inside(u, t) (u -1..1 across, t 0..1
    upward), sampled 2 x 2 per texel."""
    coverage = np.zeros((h, w))
    for oy in (0.25, 0.75):
        for ox in (0.25, 0.75):
            u = ((np.arange(w) + ox) / w * 2.0 - 1.0)[None, :].repeat(h, axis=0)
            t = (1.0 - (np.arange(h) + oy) / h)[:, None].repeat(w, axis=1)
            coverage += inside(u, t)
    return coverage / 4.0


def _grain(w, h, cells, seed):
    """Square-celled noise over a picture of any shape: value noise over a
    square as wide as the picture's longer side, cut to the picture, so a
    tall picture's grain is not stretched upward."""
    side = max(w, h)
    return value_noise(side, side, cells, 2, seed)[side - h:, :w]


def _leaf_colour(leaves, light):
    """The leaves' colour for their light (0 to 1): the ramp from the first
    colour to the second, and the leaves most in the light turning toward a
    third where there is one: the warm glow low in the sky on the crown's
    side toward it, while its shaded side keeps the dusk's cool dark."""
    green = leaves[0][None, None, :] + (leaves[1] - leaves[0])[None, None, :] * light[:, :, None]
    if len(leaves) > 2:
        glow = np.clip((light - 0.55) / 0.45, 0.0, 1.0)[:, :, None] ** 1.5
        green = green + (leaves[2] - green) * glow
    return green


def _look_up(field, uu, tt):
    """The field (a picture-sized array) at the texels nearest to points
    (u -1..1 across, t 0..1 upward)."""
    h, w = field.shape
    col = np.clip(((uu + 1.0) / 2.0 * w).astype(int), 0, w - 1)
    row = np.clip(((1.0 - tt) * h).astype(int), 0, h - 1)
    return field[row, col]


def _conifer(w, h, seed, draws, form="spruce", side=1.0):
    """A conifer of one of FORMS. A "spruce": many whorls of drooping
    branches, each a plate of needles frayed at its edges into hanging
    sprigs, shorter toward the top, the whorls close enough that their
    plates overlap; round the trunk a dense core of needles in shade, so
    that the sky shows only between the outer tips, not through the tree
    in rows. A "fir" is narrower and tighter: more whorls of short, level
    branches to a sharp spire. A "pine" stands on a bare trunk for about a
    third of its height under uneven level shelves of needles, its crown
    about as wide at its foot as at its top, flat and broken rather than
    pointed or round. A "snag" is a spruce whose top died: its
    upper whorls gone, a bare leader and a few dead stubs above the living
    crown. The light lies on the tree as a whole (its tips and upper left
    lit, its inside and foot in shade), each plate only a little lighter
    on its top: a crown, not a stack of lit bands. "side" is the share of
    the light that comes from the left: with none both flanks are lit
    alike. Returns crown(u, t) ->
    (cover, light) and trunk(u, t) -> cover."""
    aspect = 2.0 * h / w
    sprig = _grain(w, h, max(8, w // 2), seed + 7)
    clump = _grain(w, h, max(4, w // 10), seed + 8)
    # How far each sprig hangs from a plate's lower edge.
    hang = _grain(w, h, max(8, w // 3), seed + 9)
    pine, fir = form == "pine", form == "fir"
    base, tip = 0.08 + 0.03 * draws(0, 1)[0], 0.985
    n = int(16 + 6 * draws(1, 1)[0])
    # (width of the crown, how much a branch droops, how thick its plate)
    width, droop, plate = 1.0, 1.0, 1.0
    if fir:
        n, width, droop, plate = n + 8, 0.62, 0.45, 0.8
    elif pine:
        # A bare trunk of half the tree under a round crown stood far off as
        # a lollipop on a stick: a third of it bare, the crown flat-topped
        # and ragged, as wide low as high.
        base, tip, n, droop, plate = 0.34 + 0.06 * draws(0, 1)[0], 0.85 + 0.05 * draws(3, 1)[0], 3 + n // 6, 0.1, 0.85
    s = (np.arange(n) + 0.5 + 0.6 * (draws(2, n) - 0.5)) / n
    heights = base + (tip - base) * s ** 0.8
    gap = (tip - base) / n
    # A snag's crown ends where its top broke off; the dead top stands over it.
    dead = 0.68 + 0.1 * draws(4, 1)[0] if form == "snag" else 2.0

    def outline(ss):
        # The crown's half width at a share ss of the way up its whorls:
        # a cone, or for a pine a flat-topped dome wider than its foot.
        if pine:
            return width * (0.5 + 0.45 * np.clip(ss, 0.0, 1.0) ** 0.6)
        return width * (0.97 * np.clip(1.0 - ss, 0.0, 1.0) ** (1.0 if fir else 0.85) + 0.06)

    branches = []
    for i, t0 in enumerate(heights):
        if t0 > dead:
            continue
        reach = outline(s[i])
        r = draws(10 + i, 8)
        # Two side branches at the whorl's height, uneven in length, and
        # shorter ones reaching toward or away from the eye above them.
        for k, lift in ((0, 0.0), (1, 0.15), (2, 0.5), (3, 0.7)):
            length = reach * ((0.7 + 0.35 * r[k]) if k < 2 else (0.35 + 0.4 * r[k]))
            if pine:
                # Shelves of uneven reach: a ragged, broken outline.
                length *= 0.55 + 0.6 * r[(k + 5) % 8]
            sign = -1.0 if (k + (i & 1) + (r[6] > 0.5)) % 2 else 1.0
            branches.append((sign, t0 + lift * gap * (0.6 + 0.8 * r[4]),
                             min(0.97, length), gap * (1.2 + 0.7 * r[5]) * plate, 0.8 + 0.4 * r[7]))
    top = min(heights[-1], dead)
    stubs = []
    if form == "snag":
        q = draws(5, 12)
        for k in range(4):
            # Dead stubs on the bare top, short and pointing down and out.
            t0 = dead + (0.95 - dead) * (0.15 + 0.2 * k + 0.1 * q[k])
            stubs.append((1.0 if (k + (q[4] > 0.5)) % 2 else -1.0, t0, 0.1 + 0.15 * q[k + 4]))

    def core_reach(tt):
        # The shaded core: under a third of the crown's width, none below the whorls.
        ss = np.clip((tt - base) / (tip - base), 0.0, 1.0) ** (1.0 / 0.8)
        return np.where((tt < base) | (tt > top), 0.0, 0.3 * outline(ss))

    def crown(uu, tt):
        cover = np.zeros_like(uu, dtype=bool)
        light = np.zeros_like(uu)
        frayed = 0.3 + 1.4 * _look_up(sprig, uu, tt)
        lumpy = 0.6 + 0.8 * _look_up(clump, uu, tt)
        hanging = _look_up(hang, uu, tt)
        # The core first: every branch lies over it.
        core = core_reach(tt) * (0.75 + 0.5 * frayed)
        inside_core = (np.abs(uu) < core) & (tt < top)
        cover |= inside_core
        light = np.where(inside_core, 0.12 + 0.18 * lumpy * np.clip(np.abs(uu) / np.maximum(core, 1e-6), 0.0, 1.0), light)
        for sign, t0, length, thick, tone in branches:
            x = uu * sign
            a = x / length
            along = (a > (-0.02 if pine else 0.03)) & (a < 1.0 + 0.2 * (frayed - 1.0))
            # Down from the trunk, the tips turned a little up again.
            centre = t0 - droop * length / aspect * (0.6 * a * a - 0.25 * a ** 3)
            # A pine's shelves stay thick out to their ends: a flat, broken top.
            taper = (0.35, 0.22) if pine else (0.4, 0.12)
            half = thick * (taper[0] * (1.0 - np.clip(a, 0.0, 1.0)) ** 0.6 + taper[1]) * frayed * lumpy
            d = tt - centre
            # The lower edge hangs in sprigs of uneven length.
            below = 1.0 + 0.9 * hanging * np.clip(a, 0.0, 1.0)
            inside = along & (d < 0.6 * half) & (d > -below * half)
            cover |= inside
            # A plate a little lighter on its top; lit toward its tip; the
            # whole tree lit from its upper left, its foot in shade, and its
            # right side well darker than its left: a cone in a low light,
            # not a flat cut-out.
            own = np.clip(0.5 + 0.5 * d / np.maximum(half, 1e-6), 0.0, 1.0)
            outer = np.clip(a, 0.0, 1.0)
            whole = 0.6 + 0.3 * tt - 0.55 * side * uu
            shade = (0.06 + 0.54 * outer ** 1.2 + 0.14 * own) * whole * tone
            light = np.where(inside, shade, light)
        if form in ("spruce", "fir"):
            leader = (tt >= top) & (tt < 0.995) & (np.abs(uu) < 0.06 * (0.995 - tt) / max(0.995 - top, 1e-3) + 0.01)
            light = np.where(leader & ~cover, 0.7, light)
            cover |= leader
        return cover.astype(float), light

    def trunk(uu, tt):
        # At least a texel either side, so a small picture's tree still stands on its foot.
        end = 0.95 if form == "snag" else (base + 0.6 * (top - base) if pine else 0.97)
        out = (np.abs(uu) < np.maximum((0.07 if pine else 0.05) * (1.0 - 0.85 * tt), 2.0 / w)) & (tt < end)
        for sign, t0, length in stubs:
            a = uu * sign / length
            out |= (a > 0.0) & (a < 1.0) & (np.abs(tt - (t0 - 0.5 * length / aspect * a)) < 1.5 / h)
        return out.astype(float)

    return crown, trunk


def _leaning(crown, trunk, lean):
    """crown and trunk of a tree leaning by "lean" (its top shifted that
    many half widths sideways, right for lean > 0), narrowed to stay inside
    the picture: its foot stays in the middle of the bottom row."""
    room = 1.0 + abs(lean)

    def moved(uu, tt):
        return uu * room - lean * tt

    return (lambda uu, tt: crown(moved(uu, tt), tt)), (lambda uu, tt: trunk(moved(uu, tt), tt))


def _leafy(w, h, seed, draws, bush):
    """A broad-leaved tree or a bush. A tree's crown is a few great masses
    of leaves round and over its middle, each heaped of many clumps and lit
    as one (bright on top and toward the light, dark underneath where the
    next mass hangs over it), so that it reads as boughs rather than as a
    pile of balls; sky shows between the masses and the limbs that carry
    them show in the gaps; the trunk widens to its foot. A bush is such a
    crown on the ground. Returns crown(u, t) -> (cover, light) and
    trunk(u, t) -> cover."""
    top = 2.0 * h / w
    leafy = _grain(w, h, max(8, w // 3), seed + 7)
    r = draws(0, 8)
    if bush:
        cy, rx, ry = 0.42 * top, 0.92, 0.36 * top
        masses = [(0.0, cy, rx, ry, 1.0)]
        per_mass, size = 70, 0.14
    else:
        cy = top * (0.53 + 0.04 * r[0])
        rx = 0.86 + 0.1 * r[1]
        ry = min(top - cy - 0.04, top * (0.38 + 0.04 * r[2]))
        # The masses: one crowning the top, the others round the crown's
        # middle at every side, a lower one or two hanging out to a side.
        count = 6 + int(3 * r[3])
        q = [draws(60 + k, count) for k in range(4)]
        masses = []
        for k in range(count):
            if k == 0:
                mx, my, size_k = 0.12 * (q[0][k] - 0.5), cy + 0.6 * ry, 0.5
            else:
                angle = 2.0 * math.pi * (k / (count - 1.0) + 0.25 * (q[0][k] - 0.5)) + 0.7 * r[4]
                reach = 0.5 + 0.3 * q[1][k]
                mx, my = 0.72 * rx * reach * math.cos(angle), cy + 0.75 * ry * reach * math.sin(angle)
                size_k = 0.42 + 0.2 * q[2][k]
            # Rounder than the crown, a little wider than tall.
            masses.append((mx, my, rx * size_k * 1.05, ry * size_k * 0.95, 0.75 + 0.5 * q[3][k]))
        # The nearest masses last: they cover the ones behind.
        masses.sort(key=lambda m: m[4])
        per_mass, size = 44, 0.085
    clumps = []
    for k, (mx, my, mrx, mry, depth) in enumerate(masses):
        a, b, c = (draws((20 if bush else 100 + 4 * k) + j, per_mass) for j in range(3))
        angle = 2.0 * math.pi * a
        # A bush's clumps spread over all of it; a tree's round each mass's
        # body, more of them toward its top and rim, where its leaves meet
        # the light.
        reach = np.sqrt(b) ** 0.8 if bush else 0.4 + 0.6 * np.sqrt(b)
        lift = 1.0 if bush else np.where(np.sin(angle) < 0.0, 0.8, 1.0)
        px, py = mx + mrx * reach * np.cos(angle), my + mry * reach * lift * np.sin(angle)
        rad = size * ((0.45 + c * c) if bush else (0.6 + 0.8 * c))
        # No clump reaches past the picture's sides or top (its fray included).
        px = np.clip(px, -0.98 + 1.3 * rad, 0.98 - 1.3 * rad)
        if not bush:
            py = np.minimum(py, top - 0.03 - 1.3 * rad)
        # The mass's body first, its clumps round it and over it: a bush of
        # clumps alone showed the ground through holes in its middle.
        clumps.append((mx, my, -1.0, k))
        order = np.argsort(reach)
        for j in order:
            clumps.append((px[j], py[j], rad[j], k))
    limbs = []
    if not bush:
        fork = cy - ry * (0.5 + 0.15 * r[5])
        lean = 0.06 * (r[6] - 0.5)
        limbs.append((0.0, 0.0, lean, fork, 0.085, 0.05))
        limbs.append((lean, fork, lean * 2.0, cy + 0.2 * ry, 0.05, 0.025))
        for mx, my, mrx, mry, depth in masses:
            # A limb from the fork to each mass, a twig on to its rim.
            limbs.append((lean, fork, mx, my - 0.2 * mry, 0.04, 0.016))
            limbs.append((mx, my - 0.2 * mry, mx + 0.6 * mrx * (1.0 if mx >= 0 else -1.0), my + 0.3 * mry, 0.016, 0.008))
    else:
        for k in range(5):
            q2 = draws(40 + k, 2)
            limbs.append((0.5 * (q2[0] - 0.5), 0.0, 1.2 * (q2[0] - 0.5), 0.3 * top + 0.1 * q2[1], 0.03, 0.015))
    lx, ly = -0.5, 0.87
    # A bush's one body fills it to near its rim; a tree's masses show
    # their clumps round their bodies.
    body = 0.62 if bush else 0.45

    def crown(uu, tt):
        yy = tt * top
        cover = np.zeros_like(uu, dtype=bool)
        light = np.zeros_like(uu)
        fray = 0.6 + 0.8 * _look_up(leafy, uu, tt)
        for bx, by, br, k in clumps:
            mx, my, mrx, mry, depth = masses[k]
            if br < 0.0:
                dx, dy = (uu - bx) / mrx, (yy - by) / mry
                inside = dx * dx + dy * dy < (body + 0.25 * fray) ** 2
            else:
                dx, dy = (uu - bx) / br, (yy - by) / br
                inside = dx * dx + dy * dy < fray * fray
            if not inside.any():
                continue
            # The mass lit as one toward the light, its underside in shade;
            # each clump a little lighter on its own top; the crown darker
            # low and inward, and the masses behind darker than the near ones.
            if bush:
                # Each clump lit on its upper left, the bush darker low and inside.
                own = np.clip(0.6 + 0.3 * (-0.55 * dx + 0.85 * dy), 0.0, 1.0)
                deep = np.clip(0.35 + 0.65 * math.hypot(bx / rx, (by - cy) / ry) + 0.25 * (by - cy) / ry, 0.0, 1.0)
                light = np.where(inside, own * (0.35 + 0.65 * deep), light)
                cover |= inside
                continue
            ex, ey = (uu - mx) / mrx, (yy - my) / mry
            mass_lit = np.clip(0.5 + 0.55 * (lx * ex + ly * ey), 0.0, 1.0)
            own = np.clip(0.5 + 0.5 * (lx * dx + ly * dy), 0.0, 1.0)
            # The crown as a whole lit on its side toward the light and
            # shaded on the other, not only each mass on its top: from
            # afar a crown with a lit and a dark side, not an even blob.
            whole = np.clip(0.5 + 0.6 * (lx * uu / rx + ly * (yy - cy) / ry), 0.0, 1.0)
            shade = (0.15 + 0.85 * mass_lit) * (0.8 + 0.2 * own) * (0.45 + 0.75 * whole)
            shade = shade * min(1.0, 0.55 + 0.45 * depth)
            light = np.where(inside, shade, light)
            cover |= inside
        return (cover & (yy > 0.02)).astype(float), light

    def trunk(uu, tt):
        yy = tt * top
        out = np.zeros_like(uu, dtype=bool)
        for x0, y0, x1, y1, r0, r1 in limbs:
            vx, vy = x1 - x0, y1 - y0
            f = np.clip(((uu - x0) * vx + (yy - y0) * vy) / (vx * vx + vy * vy), 0.0, 1.0)
            out |= np.hypot(uu - x0 - f * vx, yy - y0 - f * vy) < np.maximum(r0 + (r1 - r0) * f, 1.0 / w)
        if not bush:
            # The foot flares into its roots.
            out |= (np.abs(uu) < 0.085 + 0.07 * np.clip(1.0 - yy / 0.14, 0.0, 1.0) ** 2) & (yy < 0.14)
        return out.astype(float)

    # Where its great masses lie (u across, height in half widths), for a
    # crown cleft between them.
    crown.masses = None if bush else [(mx, my, mrx, mry) for mx, my, mrx, mry, _ in masses]
    crown.middle = (0.0, cy, rx, ry)
    return crown, trunk


def _rushes(w, h, draws):
    """A clump of rushes: blades from a tuft at the middle of the foot,
    fanning out the more the farther from the middle they start, each
    bending a little further as it rises and thinning to its tip, some
    short and some tall; the tallest few stalks carry a seed head a little
    below their tip. A blade is lit by its own share, paler toward its tip
    and dark at its foot, where the clump shades itself. Returns
    crown(u, t) -> (cover, light) (the blades) and trunk(u, t) -> cover
    (the heads)."""
    count = 46
    foot, lean, bend, tall, own = (draws(k, count) for k in range(5))
    # Blades from a tuft half the picture wide, the outer ones leaning
    # outward (mostly upright: rushes, not a fan), the tallest in the middle.
    x0 = foot - 0.5
    tip = 0.35 + 0.6 * tall * (1.0 - 0.6 * np.abs(x0))
    reach = x0 * (0.3 + 0.7 * lean) + 0.3 * (lean - 0.5)
    sway = 0.35 * (bend - 0.5)
    # Half a blade's width at its foot: two texels across, whatever the size.
    half = 2.0 / w
    # The tallest stalks carry a seed head from 0.75 to 0.9 of their height.
    heads = np.argsort(-tip)[:2]

    def centre(k, tt):
        s = np.clip(tt / tip[k], 0.0, 1.0)
        return x0[k] + reach[k] * s + sway[k] * s * s

    def crown(uu, tt):
        cover = np.zeros_like(uu, dtype=bool)
        light = np.zeros_like(uu)
        for k in range(count):
            s = tt / tip[k]
            inside = (s >= 0.0) & (s < 1.0) & (np.abs(uu - centre(k, tt)) < half * (1.0 - 0.8 * s) + 0.25 / w)
            if not inside.any():
                continue
            light = np.where(inside, np.clip((0.35 + 0.65 * own[k]) * (0.3 + 0.7 * s), 0.0, 1.0), light)
            cover |= inside
        return cover.astype(float), light

    def trunk(uu, tt):
        out = np.zeros_like(uu, dtype=bool)
        for k in heads:
            s = tt / tip[k]
            out |= (s > 0.75) & (s < 0.9) & (np.abs(uu - centre(k, tt)) < 1.8 * half)
        return out.astype(float)

    return crown, trunk


def _cleft(cover, crown, u, t, top, share, seed):
    """A broad crown's cover with sky cut in between its great masses,
    from the outline inward over "share" of the way to its middle: clefts
    that open its outline into boughs of several sizes rather than one
    heap, the limbs behind showing in them. Each cleft runs along the line
    where two masses meet, wider at the rim, wandering with a noise."""
    masses = getattr(crown, "masses", None)
    if not masses or len(masses) < 2:
        return cover
    yy = t * top
    h, w = cover.shape
    dist = np.stack([np.hypot((u - mx) / mrx, (yy - my) / mry) for mx, my, mrx, mry in masses])
    dist.sort(axis=0)
    # 1 on the line where the two nearest masses meet, less away from it.
    meet = dist[0] / np.maximum(dist[1], 1e-6)
    _, cy, rx, ry = crown.middle
    out = np.hypot(u / rx, (yy - cy) / ry)
    wander = _grain(w, h, max(4, w // 10), seed + 51)
    # How far in from the outline a cleft reaches, and its width there.
    room = np.clip((out - (1.0 - share)) / max(share, 1e-6), 0.0, 1.0)
    cleft = meet > 1.0 - 0.45 * room - 0.15 * (wander - 0.5)
    # None low in the crown, where it would show the ground behind it.
    cleft &= yy > cy - 0.4 * ry
    return np.where(cleft & (room > 0.0), 0.0, cover)


def _tree(desc, where):
    w, h = _size(desc, where)
    kind = desc.get("kind", "conifer")
    seed = int(_num(desc, "seed", where, 0))
    leaves = [_color(c, f"{where}.leaves") for c in desc.get("leaves", ["#1C3322", "#48703E"])]
    bark = [_color(c, f"{where}.bark") for c in desc.get("bark", ["#3A2A1E", "#6A5038"])]
    fine = _grain(w, h, max(8, w // 3), seed + 2)
    u = ((np.arange(w) + 0.5) / w * 2.0 - 1.0)[None, :].repeat(h, axis=0)
    t = (1.0 - (np.arange(h) + 0.5) / h)[:, None].repeat(w, axis=1)

    def draws(stream, count):
        with np.errstate(over="ignore"):
            return _hash(np.arange(count, dtype=np.int64), np.full(count, stream, dtype=np.int64), seed * 977 + 13)

    # Crossed cards turn the picture's left every way: a light from the
    # left lit a random flank of every tree, none toward the glow.
    side = _num(desc, "side", where, 1.0)
    if not 0.0 <= side <= 1.0:
        raise DescriptionError(where, "\"side\" is a share 0 to 1 (of the light low from the left)")
    if kind == "conifer":
        form = desc.get("form", "spruce")
        if form not in CONIFER_FORMS:
            raise DescriptionError(where, f"a conifer's \"form\" is one of {', '.join(CONIFER_FORMS)}")
        crown, trunk = _conifer(w, h, seed, draws, form, side)
    elif kind in ("broadleaf", "bush"):
        crown, trunk = _leafy(w, h, seed, draws, kind == "bush")
    elif kind == "rushes":
        crown, trunk = _rushes(w, h, draws)
    else:
        raise DescriptionError(where, "\"kind\" is conifer, broadleaf, bush or rushes")
    lean = _num(desc, "lean", where, 0.0)
    if not -0.4 <= lean <= 0.4:
        raise DescriptionError(where, "\"lean\" is -0.4 to 0.4 (the top's shift over the height, in half widths)")
    if lean:
        crown, trunk = _leaning(crown, trunk, lean)
    light = crown(u, t)[1]
    clumps = _grain(w, h, max(2, w // 16), seed + 3)
    light = light * (0.8 + 0.4 * clumps)

    leaf_cover = _supersampled(w, h, lambda uu, tt: crown(uu, tt)[0])
    if "cleft" in desc:
        cleft = _num(desc, "cleft", where, 0.0)
        if not 0.0 <= cleft <= 0.9:
            raise DescriptionError(where, "\"cleft\" is a share 0 to 0.9 (how far in from the outline the clefts reach)")
        leaf_cover = _cleft(leaf_cover, crown, u, t, 2.0 * h / w, cleft, seed)
    if "gaps" in desc or "ragged" in desc:
        leaf_cover = _opened(leaf_cover, desc, where, seed)
    if "lobes" in desc:
        lobes = _num(desc, "lobes", where, 0.0)
        if not 1.0 <= lobes <= 16.0:
            raise DescriptionError(where, "\"lobes\" is a leaf cluster's radius, 1 to 16 texels")
        crowned = leaf_cover
        leaf_cover = _lobed(leaf_cover, lobes, seed)
        # The lobes standing out past the crown take the light of the
        # leaves next to them: outside the crown the light is none, and
        # they ringed it in a dark line.
        near = _blur(light * crowned, lobes) / np.maximum(_blur(crowned, lobes), 1e-3)
        light = np.where(crowned < 0.5, near, light)
    relief = _num(desc, "relief", where, 0.0)
    if not 0.0 <= relief <= 1.0:
        raise DescriptionError(where, "\"relief\" is a share 0 to 1")
    if relief > 0.0:
        light = light + (_relief_light(leaf_cover, seed) - light) * relief
    core = _num(desc, "core", where, 0.0)
    if not 0.0 <= core <= 1.0:
        raise DescriptionError(where, "\"core\" is a share 0 to 1")
    if core > 0.0:
        light = _dark_cored(light, leaf_cover, core)
    bark_cover = _supersampled(w, h, trunk) * (1.0 - leaf_cover)
    light = np.clip(light * (0.75 + 0.5 * fine), 0.0, 1.0)
    green = _leaf_colour(leaves, light)
    brown = bark[0][None, None, :] + (bark[1] - bark[0])[None, None, :] * fine[:, :, None]
    cover = np.clip(leaf_cover + bark_cover, 0.0, 1.0)
    # The top row and the sides stay clear: tips frayed past them would be cut
    # straight, and filtering would carry them into a neighbour's cell.
    cover[0] = cover[:, 0] = cover[:, -1] = 0.0
    leaf_cover, bark_cover = np.minimum(leaf_cover, cover), np.minimum(bark_cover, cover)
    rgba = np.zeros((h, w, 4))
    if "rim" in desc:
        green = _rim_lit(green, leaf_cover, desc["rim"], f"{where}.rim")
    rgba[:, :, :3] = (green[:, :, :3] * leaf_cover[:, :, None] + brown[:, :, :3] * bark_cover[:, :, None]) \
        / np.maximum(cover, 1e-6)[:, :, None]
    opened = _num(desc, "open", where, 0.0)
    if not 0.0 <= opened <= 1.0:
        raise DescriptionError(where, "\"open\" is a share 0 to 1")
    if opened > 0.0:
        lit = np.concatenate([rgba[:, :, :3] * cover[:, :, None], cover[:, :, None]], axis=2)
        _open_to_the_light(lit, opened, leaves[2] if len(leaves) > 2 else None, side)
        rgba[:, :, :3] = lit[:, :, :3] / np.maximum(cover, 1e-6)[:, :, None]
    solid = cover > 0.5
    mean = rgba[solid][:, :3].mean(axis=0) if solid.any() else leaves[0][:3]
    rgba[:, :, :3] = np.where(cover[:, :, None] > 0.0, rgba[:, :, :3], mean[None, None, :])
    rgba[:, :, 3] = 255.0 * cover
    return rgba


def _relief_light(cover, seed):
    """The light on a crown read as a relief of leaves: its height the
    cover blurred at the crown's scale, its boughs' and its leaf clusters',
    lit from the picture's upper left and a little from the front. The
    crown as a whole is lit on its side toward the light and dark under
    it, each bough on its own top with shade in the creases between boughs,
    and the leaf clusters break both into flecks, so that the crown reads
    as foliage in one light rather than as balls each lit on its own."""
    h, w = cover.shape
    toward = np.array([-0.5, 0.87, 0.55])
    toward /= np.linalg.norm(toward)
    boughs = _blur(cover, w / 22.0)
    clusters = _grain(w, h, max(8, w // 6), seed + 31)
    sprigs = _grain(w, h, max(8, w // 3), seed + 32)
    height = (4.0 * _blur(cover, w / 7.0) + boughs + 0.5 * clusters + 0.2 * sprigs) * w / 8.0
    down, across = np.gradient(height)
    # Rows count downward: the slope up the picture is -down.
    normal = np.stack([-across, down, np.ones_like(across)], axis=-1)
    normal /= np.linalg.norm(normal, axis=-1, keepdims=True)
    lambert = np.clip(normal @ toward, 0.0, 1.0)
    crease = np.clip(1.0 - 2.5 * np.maximum(_blur(boughs, w / 14.0) - boughs, 0.0), 0.0, 1.0)
    sky = 0.5 + 0.5 * normal[:, :, 1]
    # Dark pockets between the leaf clusters, where the eye looks into the crown.
    pockets = np.clip((clusters + 0.4 * sprigs - 0.5) / 0.45, 0.0, 1.0)
    return np.clip((0.15 + 0.85 * lambert) * crease * (0.45 + 0.55 * sky) * (0.3 + 0.9 * pockets), 0.0, 1.0)


def _dark_cored(light, cover, core):
    """The light of a crown as one dense mass in a low light from its upper
    left: its side toward the light lighter, its lower right side and the
    deep inside of the crown, where no sky reaches, dark, by the share
    "core" of the light. A crown lit evenly all over, about as light as
    the meadow behind it, reads from a slope close by as a pale veil over
    the grass rather than a solid tree."""
    solid = cover > 0.5
    if not solid.any():
        return light
    h, w = cover.shape
    rows, cols = np.nonzero(solid)
    cy, cx = (rows.min() + rows.max()) / 2.0, (cols.min() + cols.max()) / 2.0
    ry, rx = max(1.0, (rows.max() - rows.min()) / 2.0), max(1.0, (cols.max() - cols.min()) / 2.0)
    y, x = np.mgrid[0:h, 0:w]
    dx, dy = np.clip((x + 0.5 - cx) / rx, -1.0, 1.0), np.clip((cy - y - 0.5) / ry, -1.0, 1.0)
    nz = np.sqrt(np.clip(1.0 - 0.8 * (dx * dx + dy * dy), 0.0, 1.0))
    toward = np.array([-0.6, 0.65, 0.45]) / np.linalg.norm([-0.6, 0.65, 0.45])
    lit = np.clip(dx * toward[0] + dy * toward[1] + nz * toward[2], 0.0, 1.0)
    # Deep in the crown (far from its outline and from the gaps in it) the
    # leaves lie in the shade of the leaves round them.
    deep = np.clip((_blur(cover, max(w, h) / 24.0) - 0.55) / 0.4, 0.0, 1.0) * (1.0 - lit)
    factor = 0.2 + 1.2 * lit - 0.35 * deep
    # As light as before on the whole: the light moved from the core to
    # the lit side, so the trees of a wood keep their tone beside its pines.
    factor = 1.0 - core + core * factor
    kept = (light * factor)[solid].sum()
    return np.clip(light * factor * light[solid].sum() / max(kept, 1e-6), 0.0, 1.0)


def _opened(cover, desc, where, seed):
    """A crown cut out of the sky as leaves are, rather than a smooth
    heap: its outline frayed into sprigs over "ragged" texels inward, and
    holes where the sky shows through, for "gaps" of its outer part (none
    near its middle, where the crown is thickest; the limbs behind show in
    them). The holes' own edges are frayed like the outline."""
    ragged = _num(desc, "ragged", where, 0)
    gaps = _num(desc, "gaps", where, 0.0)
    if not (0 <= ragged <= 12 and ragged == int(ragged)) or not 0.0 <= gaps <= 0.8:
        raise DescriptionError(where, "\"ragged\" is 0 to 12 texels, \"gaps\" a share 0 to 0.8")
    ragged = int(ragged)
    h, w = cover.shape
    solid = cover > 0.5
    if not solid.any():
        return cover
    # Sprigs of two or three texels: a noise that fine, whatever the size.
    sprigs = _grain(w, h, max(8, max(w, h) // 3), seed + 21)
    if ragged:
        depth = steps_inward(solid, ragged)
        # The outermost texels mostly gone, fewer the deeper in.
        keep = sprigs > 0.62 * (1.0 - (depth - 1.0) / ragged)
        cover = np.where(solid & ~keep, 0.0, cover)
    if gaps > 0.0:
        rows, cols = np.nonzero(solid)
        cy, cx = (rows.min() + rows.max()) / 2.0, (cols.min() + cols.max()) / 2.0
        ry, rx = max(1.0, (rows.max() - rows.min()) / 2.0), max(1.0, (cols.max() - cols.min()) / 2.0)
        y, x = np.mgrid[0:h, 0:w]
        out = np.hypot((x - cx) / rx, (y - cy) / ry)
        # Holes a few sprigs across, only in the crown's outer part.
        holes = _grain(w, h, max(4, max(w, h) // 12), seed + 22) + 0.3 * (sprigs - 0.5)
        room = np.clip((out - 0.3) / 0.5, 0.0, 1.0)
        opened = holes < 0.15 + 0.7 * gaps * room - 0.35 * (1.0 - room)
        # Fewer toward the crown's foot and none in its lowest part, thinned
        # by a fine noise so no line shows where they end: low down they
        # would show the ground behind it, and a crown holed down to its
        # foot reads as see-through, not leafy.
        upper = np.clip(1.3 - 2.0 * (y - cy) / ry, 0.0, 1.0)
        thinned = _grain(w, h, max(8, max(w, h) // 6), seed + 23)
        cover = np.where(opened & (thinned < upper), 0.0, cover)
    return cover


def _lobed(cover, radius, seed):
    """A crown's cover whose outline is a run of rounded leaf clusters
    "radius" texels across instead of single frayed texels: the cover
    smoothed over a cluster's size and pushed in and out by a noise of
    that size, so its edge bulges into lobes and holes or sprigs smaller
    than a cluster close up or drop away (a fleck of sky or of leaves one
    texel wide flickers under the alpha test as the tree moves and as its
    mip levels change). Its alpha ramps over about a texel and a half
    either side of the edge, as a distance from it: a bilinear read of that
    ramp cut by the alpha test draws a smooth curve at any size, where
    coverage (a texel either in or out) drew a staircase."""
    h, w = cover.shape
    smooth = _blur(cover, 0.6 * radius)
    # Clusters of a radius, and sprays of half that on them, so the edge
    # reads as leaves heaped on leaves rather than one melted rim.
    clusters = _grain(w, h, max(4, int(max(w, h) / (2.0 * radius))), seed + 41)
    sprays = _grain(w, h, max(4, int(max(w, h) / radius)), seed + 42)
    bumps = 0.6 * (clusters - 0.5) + 0.35 * (sprays - 0.5)
    field = smooth + bumps * np.clip(4.0 * smooth * (1.0 - smooth), 0.0, 1.0)
    alpha = _ramp(field, radius)
    # Holes and islands narrower than a cluster go: a fleck of sky or of
    # leaves a texel or two across in the picture is under a texel in its
    # smaller mip levels, where it flickers in and out under the test.
    solid = alpha >= 0.5
    steps = max(1, int(round(radius)))
    holes = ~solid & ~_reached_from_the_sides(~solid) & _closed(solid, steps)
    islands = solid & ~_reached_from(solid, _opened_mask(solid, steps))
    changed = holes | islands
    if changed.any():
        mended = _ramp(_blur((solid | holes) & ~islands, 1.0).astype(float), 1.0)
        near = _blur(changed.astype(float), 2.0) > 1e-3
        alpha = np.where(near, mended, alpha)
    return alpha


def _ramp(field, radius):
    """The alpha of a field cut at 0.5: signed texels from that edge
    (positive inside, the field's slope read as its distance), over a
    ramp of three texels."""
    down, across = np.gradient(field)
    slope = np.maximum(np.hypot(down, across), 0.5 / max(radius, 1.0) / 4.0)
    return np.clip(0.5 + (field - 0.5) / slope / 3.0, 0.0, 1.0)


def _grown(mask, steps):
    """The mask grown by steps texels (four-neighbour)."""
    for _ in range(steps):
        padded = np.pad(mask, 1)
        mask = mask | padded[:-2, 1:-1] | padded[2:, 1:-1] | padded[1:-1, :-2] | padded[1:-1, 2:]
    return mask


def _closed(mask, steps):
    """The mask with every gap narrower than 2 x steps texels closed."""
    return steps_inward(_grown(mask, steps), steps) > steps


def _opened_mask(mask, steps):
    """The mask without the pieces narrower than 2 x steps texels."""
    return _grown(steps_inward(mask, steps) > steps, steps) & mask


def _reached_from(mask, seeds):
    """The texels of the mask joined (four-neighbour) to a seed in it."""
    reached = seeds & mask
    while True:
        grown = _grown(reached, 1) & mask
        if (grown == reached).all():
            return reached
        reached = grown


def _reached_from_the_sides(mask):
    """The texels of the mask joined to the picture's edge."""
    seeds = np.zeros_like(mask)
    seeds[0] = seeds[-1] = seeds[:, 0] = seeds[:, -1] = True
    return _reached_from(mask, seeds)


def _rim_lit(colour, cover, rim, where):
    """The colours of a crown whose edges toward a light take the rim's
    colour: a texel is lit as far as the texels between it and "width"
    texels toward the light lie outside the crown."""
    if not isinstance(rim, dict):
        raise DescriptionError(where, "is {\"color\", \"width\", \"toward\": [x, y]}")
    tint = _color(rim.get("color", "#5A6C8C"), f"{where}.color")
    width = max(1, int(_num(rim, "width", where, 3)))
    toward = rim.get("toward", [-1, 1])
    if not (isinstance(toward, list) and len(toward) == 2 and all(isinstance(c, (int, float)) for c in toward)
            and math.hypot(*toward) > 0):
        raise DescriptionError(where, "\"toward\" is a direction [x, y] in the picture (x right, y up)")
    tx, ty = (c / math.hypot(*toward) for c in toward)
    h, w = cover.shape
    padded = np.pad(cover, width + 1)
    lit = np.zeros_like(cover)
    for step in range(1, width + 1):
        # The texel step texels toward the light (rows count downward).
        dy, dx = int(round(-ty * step)), int(round(tx * step))
        beside = padded[width + 1 + dy:width + 1 + dy + h, width + 1 + dx:width + 1 + dx + w]
        lit += (1.0 - beside) * (width + 1 - step)
    lit = np.clip(lit / (width * (width + 1) / 2.0), 0.0, 1.0) * cover
    return colour + (tint[None, None, :] - colour) * lit[:, :, None]


def _over(canvas, picture, left):
    """Lays picture (alpha 0-255) over the premultiplied canvas (colour
    times alpha, alpha 0-1) with its bottom row on the canvas's and its
    left side at column left, cut to the canvas."""
    h, w = picture.shape[:2]
    ch, cw = canvas.shape[:2]
    c0, c1 = max(0, left), min(cw, left + w)
    if c0 >= c1:
        return
    part = picture[:, c0 - left:c1 - left]
    a = part[:, :, 3:4] / 255.0
    below = canvas[ch - h:, c0:c1]
    below[:, :, :3] = part[:, :, :3] * a + below[:, :, :3] * (1.0 - a)
    below[:, :, 3:4] = a + below[:, :, 3:4] * (1.0 - a)


def _stand(desc, where):
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    crowns = max(2, int(_num(desc, "crowns", where, 7)))
    share = _num(desc, "broadleaf", where, 0.0)
    uneven = min(0.8, max(0.0, _num(desc, "uneven", where, 0.18)))
    pines = [_color(c, f"{where}.leaves") for c in desc.get("leaves", ["#142A1C", "#3E6236"])]
    broad = [_color(c, f"{where}.broadleafLeaves") for c in desc.get("broadleafLeaves", ["#223A1C", "#6E8A3A"])]
    vary, hue, girth = (_num(desc, key, where, dflt) for key, dflt in (("vary", 0.25), ("hue", 0.0), ("girth", 0.0)))
    opened = _num(desc, "open", where, 0.0)
    if not (0.0 <= vary <= 0.8 and 0.0 <= hue <= 0.6 and 0.0 <= girth <= 0.8 and 0.0 <= opened <= 1.0):
        raise DescriptionError(where, "\"vary\" is 0 to 0.8, \"hue\" 0 to 0.6, \"girth\" 0 to 0.8, \"open\" 0 to 1")
    forms = desc.get("forms", [1.0])
    if (not isinstance(forms, list) or not 0 < len(forms) <= len(CONIFER_FORMS)
            or not all(isinstance(f, (int, float)) and f >= 0 for f in forms) or sum(forms) <= 0):
        raise DescriptionError(where, f"\"forms\" are shares of the pines' forms {', '.join(CONIFER_FORMS)}, in turn")
    forms = np.cumsum(forms) / sum(forms)
    glow = [_color(desc["glow"], f"{where}.glow")] if "glow" in desc else []
    glow_hex = [desc["glow"]] if glow else []
    canvas = np.zeros((h, w, 4))
    with np.errstate(over="ignore"):
        k = np.arange(4 * crowns, dtype=np.int64)
        r = [_hash(k, np.full(len(k), stream, dtype=np.int64), seed) for stream in (11, 12, 13, 14, 15, 16, 17, 18)]

    def hexes(colours, factor, lean=0.0):
        # lean > 0 warmer (more red, less blue), < 0 bluer.
        tilt = (1.0 + lean, 1.0, 1.0 - lean)
        return ["#%02X%02X%02X" % tuple(int(round(min(255.0, max(0.0, c * factor * t)))) for c, t in zip(colour[:3], tilt))
                for colour in colours]

    # Undergrowth: the crowns' feet merge into one dark mass, its top
    # ragged, falling away to nothing at the ends (not cut off square there).
    u = (np.arange(w) + 0.5) / w * 2.0 - 1.0
    crest = value_noise(w, 1, 10, 3, seed + 5)[0]
    top = h * (0.24 + 0.2 * crest) * (1.0 - np.abs(u) ** 2.5)
    rows = (h - 0.5 - np.arange(h))[:, None]
    mass = np.clip(top[None, :] - rows, 0.0, 1.0)
    grain = value_noise(w, h, 40, 2, seed + 6)
    dark = pines[0][:3] * (0.8 + 0.4 * grain[:, :, None])
    canvas[:, :, :3] = dark * mass[:, :, None]
    canvas[:, :, 3] = mass
    # Back row first (taller, in shade), then the front row between them.
    n = 0
    for row, count, lift, shade in ((0, crowns, 1.0, 0.72), (1, crowns - 1, 0.72, 1.0)):
        for i in range(count):
            place = (i + (0.5 if row else 0.0) + 0.35 * (r[0][n] - 0.5)) / (crowns - 1)
            x = -0.9 + 1.8 * place
            # Lower toward both ends, so that the stand's outline is a rounded
            # clump rather than a block with upright ends.
            tall = lift * (round(1.0 - uneven, 6) + uneven * r[1][n]) * (1.0 - 0.75 * min(1.0, abs(x)) ** 1.5)
            leafy = r[2][n] < share
            # Broad-leaved crowns: round and low, their trunks in the undergrowth.
            ch = max(8, int(h * tall * (0.8 if leafy else 1.0)))
            cw = max(6, int(ch * (0.8 if leafy else 0.46 * (1.0 + girth * (r[4][n] - 0.5)))))
            tone = shade * (1.05 - vary + vary * r[3][n])
            plant = {"kind": "broadleaf" if leafy else "conifer", "seed": seed * 31 + n,
                     "leaves": hexes(broad if leafy else pines, tone, hue * (2.0 * r[5][n] - 1.0)) + ([] if leafy else glow_hex),
                     "bark": hexes(pines, 0.8)}
            if "side" in desc:
                plant["side"] = desc["side"]
            if not leafy and len(forms) > 1:
                # A wood of one kind of pine at a few sizes reads as rows of
                # alike cones: spruces, narrow firs, flat-topped pines on
                # bare trunks, a dead top here and there, some leaning.
                plant["form"] = CONIFER_FORMS[min(int(np.searchsorted(forms, r[6][n], side="right")), len(forms) - 1)]
                plant["lean"] = round(0.2 * (r[7][n] - 0.5), 3) if r[7][n] < 0.2 or r[7][n] > 0.8 else 0.0
            if leafy:
                # A broad crown lit as one crown of leaves, as the trees
                # standing alone are: lit as a heap of balls, each open to the
                # sky on its top, its clumps came out pale and yellow over the
                # pines beside it, a light the dusk and the night never give.
                plant["relief"] = 0.7
                # Its edges toward the light a little lighter and cooler, as
                # the sky's light catches a crown's rim: without them a crown
                # in the wood's dark read as a flat block.
                plant["rim"] = {"color": hexes(broad[1:2], tone * 1.15, -0.08)[0], "width": 2, "toward": [-0.5, 1]}
            if opened > 0.0:
                # Each crown lit on its own: the crowns of the back row stand
                # behind the front ones, not over them. A broad crown's relief
                # already lights its side toward the light: less of the sky's
                # light on it, or its top turns pale again (and with none, on a
                # meadow lit at dusk it stood as a dark block).
                plant["open"] = opened * (LEAFY_OPEN if leafy else 1.0)
            picture = _tree(dict(plant, size=[cw, ch]), f"{where}.crowns[{n}]")
            # Every crown whole inside the picture and a little in from its
            # sides, where only the undergrowth runs out: a crown cut by the
            # side stood as a straight upright edge at the stand's end, a
            # block's corner.
            inset = max(1, int(0.03 * w))
            left = int(round((x + 1.0) / 2.0 * w - cw / 2.0))
            _over(canvas, picture, max(inset, min(left, w - inset - cw)))
            n += 1
    # Nothing reaches past the sides: the picture's own margins stay clear.
    alpha = np.clip(canvas[:, :, 3], 0.0, 1.0)
    alpha[:, :1] = alpha[:, -1:] = 0.0
    rgba = np.zeros((h, w, 4))
    solid = alpha > 0.5
    rgba[:, :, :3] = canvas[:, :, :3] / np.maximum(alpha, 1e-6)[:, :, None]
    mean = rgba[solid][:, :3].mean(axis=0) if solid.any() else pines[0][:3]
    rgba[:, :, :3] = np.where(alpha[:, :, None] > 0.0, np.clip(rgba[:, :, :3], 0.0, 255.0), mean[None, None, :])
    rgba[:, :, 3] = 255.0 * alpha
    return rgba


def _open_to_the_light(canvas, share, glow, side=1.0):
    """Lights a premultiplied stand by how open each texel lies to the
    light: the sky straight above and the glow low on the picture's left
    (for the share "side" of it; the rest low on both sides alike),
    each fading through the leaves between (by the cover met on the way,
    so a crown's own top shades its lower boughs and the crowns in front
    of the glow shade the ones behind). A texel open to both comes out
    lighter, one deep under the canopy darker; where the glow reaches the
    leaves turn some way toward its colour."""
    h, w = canvas.shape[:2]
    cover = np.clip(canvas[:, :, 3], 0.0, 1.0)
    # The light is spent after some sixth of the crown's width of leaves: from afar a
    # lit band only a few texels deep is lost in the smaller mip levels.
    depth = max(1.5, w / 6.0)
    # The glow comes in low: two texels across for every one down.
    across, step = 2, math.hypot(2.0, 1.0)
    over, beside, other = np.zeros(w), np.zeros(w), np.zeros(w)
    sky, lit, lit_right = np.zeros((h, w)), np.zeros((h, w)), np.zeros((h, w))
    for row in range(h):
        sky[row], lit[row], lit_right[row] = over, beside, other
        over = over + cover[row]
        beside = np.concatenate([np.zeros(across), (beside + step * cover[row])[:-across]])
        other = np.concatenate([(other + step * cover[row])[across:], np.zeros(across)])
    sky, lit = np.exp(-sky / depth), np.exp(-lit / depth)
    if side < 1.0:
        lit = side * lit + 0.5 * (1.0 - side) * (lit + np.exp(-lit_right / depth))
    gain = 1.0 + share * (1.2 * sky + 0.9 * lit - 0.6)
    canvas[:, :, :3] *= gain[:, :, None]
    if glow is not None:
        warm = (0.3 * share * lit ** 1.5)[:, :, None]
        canvas[:, :, :3] += (glow[None, None, :3] * cover[:, :, None] - canvas[:, :, :3]) * warm
    canvas[:, :, :3] = np.minimum(canvas[:, :, :3], 255.0 * cover[:, :, None])


def _crown_top(desc, where):
    """A crown seen from straight above ("kind" conifer or broadleaf),
    shaded as a solid in the low light from the picture's upper left, so
    that a level quad of it reads as a round crown and not as a flat plate:
    a pine is a steep cone of whorls, the tips of each whorl lit and its
    inner part in the shade of the whorl over it, every branch lit on one
    flank; a broad crown is a dome of clumps of leaves, the higher ones
    over the lower, each lit on its side toward the light, dark in the
    creases between them and low at the rim, with a few holes there. A
    third colour of "leaves" is the light the brightest leaves turn
    toward, as on a tree seen from the side."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    conifer = desc.get("kind", "conifer") == "conifer"
    leaves = [_color(c, f"{where}.leaves") for c in desc.get("leaves", ["#1C3322", "#48703E"])]

    def draws(stream, count):
        with np.errstate(over="ignore"):
            return _hash(np.arange(count, dtype=np.int64), np.full(count, stream, dtype=np.int64), seed * 977 + 29)

    fine = _grain(w, h, max(8, w // 3), seed + 2)
    rough = _grain(w, h, max(4, w // 10), seed + 4)
    sun = np.array([-0.55, 0.6, 0.58])
    sun /= np.linalg.norm(sun)
    shape = _pine_from_above(draws, fine, rough) if conifer else _broadleaf_from_above(draws, fine, rough)

    cover = _supersampled(w, h, lambda uu, tt: shape(uu, tt * 2.0 - 1.0)[0].astype(float))
    u = ((np.arange(w) + 0.5) / w * 2.0 - 1.0)[None, :].repeat(h, axis=0)
    v = (1.0 - (np.arange(h) + 0.5) / h * 2.0)[:, None].repeat(w, axis=1)
    _, normal, shade = shape(u, v)
    normal = normal / np.maximum(np.linalg.norm(normal, axis=-1, keepdims=True), 1e-6)
    lambert = np.clip(normal @ sun, 0.0, 1.0)
    light = np.clip((0.1 + 1.1 * lambert) * shade ** 0.7 * (0.8 + 0.4 * fine), 0.0, 1.0)
    green = _leaf_colour(leaves, light)
    cover[0] = cover[-1] = cover[:, 0] = cover[:, -1] = 0.0
    rgba = np.zeros((h, w, 4))
    rgba[:, :, :3] = green[:, :, :3]
    solid = cover > 0.5
    mean = rgba[solid][:, :3].mean(axis=0) if solid.any() else leaves[0][:3]
    rgba[:, :, :3] = np.where(cover[:, :, None] > 0.0, rgba[:, :, :3], mean[None, None, :])
    rgba[:, :, 3] = 255.0 * cover
    return rgba


def _pine_from_above(draws, fine, rough):
    """A pine from above, as shape(u, v) -> (inside, normal, shade) over
    the square -1..1 (v up): whorls of branches one over another, the
    lowest reaching farthest; each whorl a ring of branch tips round the
    trunk (short points, not a star's long arms), its inner part shaded by
    the whorl over it and its tips in the light; the surface a steep cone
    whose flank toward the light is lit, each branch lit on one side."""
    whorls = 6 + int(3 * draws(0, 1)[0])
    arms = (8 + 5 * draws(1, whorls)).astype(int)
    phase = 2.0 * math.pi * draws(2, whorls)
    # The lowest whorl reaches the picture's rim, the highest is the tip.
    reach = 0.93 * (1.0 - np.arange(whorls) / whorls) ** 0.85

    def edge(j, angle, uu, vv):
        k = (angle - phase[j]) / (2.0 * math.pi) * arms[j]
        f = k - np.floor(k)
        # A branch's tip: a short point between shallow bays.
        point = (1.0 - 2.0 * np.abs(f - 0.5)) ** 1.5
        grain = _look_up(fine, uu, (vv + 1.0) / 2.0)
        return reach[j] * (0.8 + 0.2 * point) * (0.9 + 0.2 * grain), 2.0 * f - 1.0

    def shape(uu, vv):
        r, angle = np.hypot(uu, vv), np.arctan2(vv, uu)
        inside = np.zeros_like(uu, dtype=bool)
        shade = np.zeros_like(uu)
        across = np.zeros_like(uu)
        outer = np.zeros_like(uu)
        level = np.zeros_like(uu)
        for j in range(whorls):
            rim, side = edge(j, angle, uu, vv)
            mine = r < rim
            inside |= mine
            across = np.where(mine, side, across)
            outer = np.where(mine, rim, outer)
            level = np.where(mine, j, level)
        # How far out toward its own tips a texel lies from the rim of the
        # whorl above it: the whorl's inner part lies in that one's shade.
        above = np.where(level + 1 < whorls, reach[np.minimum(level + 1, whorls - 1).astype(int)] * 0.9, 0.0)
        out = np.clip((r - above) / np.maximum(outer - above, 1e-3), 0.0, 1.0)
        height = level / whorls
        shade = (0.35 + 0.65 * out ** 0.7) * (0.6 + 0.4 * height) * (0.85 + 0.3 * _look_up(rough, uu, (vv + 1.0) / 2.0))
        # A steep cone, its flank turned out, each branch a ridge lit on one side.
        spread = np.maximum(r, 0.08)
        tx, ty = -vv / spread, uu / spread
        normal = np.stack([1.4 * uu / spread + 0.45 * across * tx, 1.4 * vv / spread + 0.45 * across * ty,
                           np.full_like(uu, 1.0)], axis=-1)
        # The tip at the middle stands up into the light.
        normal[..., 2] += 1.5 * np.clip(1.0 - r / 0.15, 0.0, 1.0)
        return inside, normal, shade

    return shape


def _broadleaf_from_above(draws, fine, rough):
    """A broad crown from above, as shape(u, v) -> (inside, normal, shade)
    over the square -1..1 (v up): clumps of leaves heaped into a dome, the
    ones near the middle higher and over the others; each clump rounded
    and lit on its own side toward the light as the dome is, dark in the
    creases between clumps, the low clumps at the rim darker, and where no
    clump reaches under the dome the shade deep inside it."""
    count = 22
    a, b, c, d = (draws(10 + k, count) for k in range(4))
    angle, spread = 2.0 * math.pi * a, np.sqrt(b) * 0.66
    cx, cy = spread * np.cos(angle), spread * np.sin(angle)
    size = 0.2 + 0.14 * c
    # A clump's height: the dome's at its place, a little up or down.
    top = np.sqrt(np.clip(1.0 - (spread / 0.98) ** 2, 0.0, 1.0)) * (0.85 + 0.3 * d)

    def shape(uu, vv):
        fray = 0.8 + 0.4 * _look_up(fine, uu, (vv + 1.0) / 2.0)
        best = np.full(uu.shape, -np.inf)
        nx, ny, nz = np.zeros_like(uu), np.zeros_like(uu), np.ones_like(uu)
        crease = np.zeros_like(uu)
        low = np.zeros_like(uu)
        for k in range(count):
            dx, dy = (uu - cx[k]) / (size[k] * fray), (vv - cy[k]) / (size[k] * fray)
            dd = dx * dx + dy * dy
            mine = dd < 1.0
            bulge = np.sqrt(np.clip(1.0 - dd, 0.0, 1.0))
            z = top[k] + 0.6 * size[k] * bulge
            over = mine & (z > best)
            best = np.where(over, z, best)
            nx, ny, nz = np.where(over, dx, nx), np.where(over, dy, ny), np.where(over, bulge + 0.2, nz)
            crease = np.where(over, dd, crease)
            low = np.where(over, top[k], low)
        r = np.hypot(uu, vv)
        body = r < 0.55 * (0.9 + 0.2 * _look_up(rough, uu, (vv + 1.0) / 2.0))
        inside = np.isfinite(best) | body
        deep = ~np.isfinite(best)
        # The dome's own slope under each clump's.
        dome = np.sqrt(np.clip(1.0 - (r / 1.05) ** 2, 0.05, 1.0))
        normal = np.stack([1.6 * nx + 0.8 * uu / np.maximum(dome, 0.3), 1.6 * ny + 0.8 * vv / np.maximum(dome, 0.3),
                           nz + 0.5 * dome], axis=-1)
        shade = (0.5 + 0.5 * np.clip(low, 0.0, 1.0)) * (1.0 - 0.55 * crease ** 2)
        shade = np.where(deep, 0.12, shade)
        return inside, normal, shade

    return shape


def _clump_top(desc, where):
    """A stand of "crowns" trees seen from straight above: crowns of
    _crown_top's, of a few sizes, packed round the middle (the nearer the
    top of the stand, the later each is laid, over the others), clear
    between them at the rim."""
    w, h = _size(desc, where)
    count = int(_num(desc, "crowns", where))
    if count < 2 or w != h:
        raise DescriptionError(where, "a clump of 2 or more \"crowns\" in a square")
    seed = int(_num(desc, "seed", where, 0))
    with np.errstate(over="ignore"):
        r = _hash(np.arange(3 * count, dtype=np.int64), np.full(3 * count, 7, dtype=np.int64), seed * 131 + 5)
    r = r.reshape(3, count)
    canvas = np.zeros((h, w, 4))
    crown = {k: v for k, v in desc.items() if k != "crowns"}
    # Outer crowns first: the middle ones, taller in a stand, lie over them.
    for j in reversed(range(count)):
        size = int(w * (0.4 + 0.16 * r[0, j]))
        spot = 0.5 * (w - size) * math.sqrt((j + 0.4) / count) * (0.9 + 0.1 * r[1, j])
        angle = j * 2.39996 + 0.5 * r[2, j]
        x0 = int(round(0.5 * (w - size) + spot * math.cos(angle)))
        y0 = int(round(0.5 * (h - size) + spot * math.sin(angle)))
        picture = _crown_top(dict(crown, size=[size, size], seed=seed * 17 + j), f"{where}.crowns[{j}]")
        a = picture[:, :, 3:4] / 255.0
        below = canvas[y0:y0 + size, x0:x0 + size]
        below[:, :, :3] = picture[:, :, :3] * a + below[:, :, :3] * (1.0 - a)
        below[:, :, 3:4] = a + below[:, :, 3:4] * (1.0 - a)
    cover = canvas[:, :, 3]
    canvas[:, :, :3] /= np.maximum(cover, 1e-6)[:, :, None]
    solid = cover > 0.5
    mean = canvas[solid][:, :3].mean(axis=0)
    # Colours of the clear texels: the leaves' mean, so the mip levels do not darken the rim.
    canvas[:, :, :3] = np.where(cover[:, :, None] > 0.0, canvas[:, :, :3], mean[None, None, :])
    canvas[:, :, 3] = 255.0 * cover
    return canvas


PLANTS = {"stand": _stand, "shrub": shrub}


def _trees(desc, where):
    w, h = _size(desc, where)
    plants = desc.get("plants")
    if not isinstance(plants, list) or not plants:
        raise DescriptionError(where, "\"plants\" lists tree pictures")
    spans = [int(p.get("cells", 1)) if isinstance(p, dict) and isinstance(p.get("cells", 1), int) else 0
             for p in plants]
    lines = int(_num(desc, "lines", where, 1))
    if lines < 1 or h % lines:
        raise DescriptionError(where, "\"lines\" divide the picture's height")
    if min(spans) < 1 or (w * lines) % sum(spans):
        raise DescriptionError(where, "\"plants\" take whole \"cells\", as many in all as divide the width")
    cell = w * lines // sum(spans)
    margin = int(_num(desc, "margin", where, 2))
    if not 0 <= 2 * margin < cell:
        raise DescriptionError(where, "\"margin\" leaves room for the plant")
    full = np.zeros((h, w, 4))
    h //= lines
    left, line = 0, 0
    for i, (plant, span) in enumerate(zip(plants, spans)):
        if left + span * cell > w:
            left, line = 0, line + 1
            if left + span * cell > w:
                raise DescriptionError(f"{where}.plants[{i}]", "a plant's cells run past the picture's side")
        rgba = full[line * h:(line + 1) * h]
        pw = f"{where}.plants[{i}]"
        rows = int(_num(plant, "rows", pw, h))
        if not 0 < rows <= h:
            raise DescriptionError(pw, f"\"rows\" is 1 to the picture's height {h}")
        tree_desc = {k: v for k, v in plant.items() if k not in ("rows", "comment", "cells", "above")}
        paint = PLANTS.get(tree_desc.get("kind"), _tree)
        width = span * cell
        picture = paint(dict(tree_desc, size=[width - 2 * margin, rows]), pw)
        clear = picture[0, 0, :3]
        rgba[:, left:left + width, :3] = clear[None, None, :]
        rgba[h - rows:, left + margin:left + width - margin] = picture
        above = plant.get("above")
        if above is not None:
            # The crown seen from above, square, in the cell's top rows over
            # a short plant (a bush), clear texels between them.
            aw = f"{pw}.above"
            if not isinstance(above, dict):
                raise DescriptionError(aw, "is a crown seen from above: {\"kind\", \"seed\", \"leaves\"}")
            side = width - 2 * margin
            if side + 2 * margin > h - rows:
                raise DescriptionError(aw, "needs the cell's rows above the plant: as many as the cell is wide")
            top_desc = {k: v for k, v in above.items() if k != "comment"}
            paint_top = _clump_top if "crowns" in top_desc else _crown_top
            rgba[margin:margin + side, left + margin:left + width - margin] = \
                paint_top(dict(top_desc, size=[side, side]), aw)
        left += width
    return full


def tree_at(desc, u, v):
    """The description of the plant that a "trees" picture paints at texture
    coordinates (u, v), laid out as _trees lays them (None off every plant):
    a lake's mirror tells a pine's spire from a broad crown by it."""
    plants = desc.get("plants")
    w, h = desc.get("size", [0, 0])
    lines = int(desc.get("lines", 1))
    if not isinstance(plants, list) or not plants or lines < 1:
        return None
    spans = [int(p.get("cells", 1)) if isinstance(p, dict) else 1 for p in plants]
    cell = w * lines / max(sum(spans), 1)
    x, line = u * w, int(v * lines)
    left, row = 0.0, 0
    for plant, span in zip(plants, spans):
        if left + span * cell > w + 1e-6:
            left, row = 0.0, row + 1
        if row == line and left <= x < left + span * cell:
            return plant if isinstance(plant, dict) else None
        left += span * cell
    return None


def _sky_face(desc, where):
    n, m = _size(desc, where)
    if n != m:
        raise DescriptionError(where, "a cube face is square")
    face = desc.get("face")
    if face not in FACE_AXES:
        raise DescriptionError(where, f"\"face\" is one of {sorted(FACE_AXES)}")
    if "sky" in desc:
        desc = dict(_described_sky(desc["sky"], f"{where}.sky"), **desc)
    d = face_directions(face, n, n)
    # The environment map looks up world (x, y, z) at cube (x, z, y).
    x, y, z = d[..., 0], d[..., 2], d[..., 1]
    elevation = np.degrees(np.arcsin(np.clip(z, -1.0, 1.0)))
    azimuth = np.degrees(np.arctan2(y, x)) % 360.0
    rgba = sky_colours(desc, where, azimuth, elevation)
    rgba[..., 3] = 255.0
    if "ridge" in desc:
        crest = value_noise(720, 1, 18, 4, int(_num(desc, "seed", where, 0)))[0]
        top = _num(desc, "ridge", where) * (0.4 + 1.2 * crest[(azimuth * 2.0).astype(int) % 720])
        dark = _color(desc.get("ridgeColor", "#1A2030"), f"{where}.ridgeColor")
        mountain = np.clip((top - elevation) / 0.6, 0.0, 1.0)[..., None]
        rgba[..., :3] = rgba[..., :3] * (1.0 - mountain) + dark[None, None, :3] * mountain
    steep, power, grey, grazing = _reflectance(desc, where)
    if "silhouette" in desc:
        shade, cover = silhouette(desc["silhouette"], f"{where}.silhouette", azimuth, elevation)
        if grey > 0.0:
            shade = shade + (shade.mean(axis=-1, keepdims=True) - shade) * grey
        rgba[..., :3] = rgba[..., :3] * (1.0 - cover[..., None]) + shade * cover[..., None]
    if "sheen" in desc:
        rgba[..., :3] = _sheen(desc, where, rgba[..., :3], azimuth, elevation)
    if steep < 1.0 or grazing != 1.0:
        # A level mirror's direction at an elevation is read by the eyes
        # looking down on the water at that angle.
        rise = np.sin(np.radians(np.clip(elevation, 0.0, 90.0)))
        rgba[..., :3] *= (steep + (grazing - steep) * (1.0 - rise) ** power)[..., None]
        rgba[..., :3] = np.minimum(rgba[..., :3], 255.0)
    below = _color(desc.get("below", "#202838"), f"{where}.below")
    under = np.clip(-elevation / 2.0, 0.0, 1.0)[..., None]
    rgba[..., :3] = rgba[..., :3] * (1.0 - under) + below[None, None, :3] * under
    return rgba


def _reflectance(desc, where):
    """"reflectance": {"steep": share, "power": 5, "grey": share, "grazing": 1}

    A lake mirrors less the more steeply it is looked down on (Fresnel's
    law, as Schlick's curve): the face's picture over the horizon keeps
    "grazing" times its light at the horizon, down to "steep" of it looked
    straight down, falling by (1 - sin(elevation)) to the "power"; what
    stands round the lake ("silhouette") loses "grey" of its colour to its
    own grey, as the water's tone dulls what it mirrors. Without the key the
    face is as bright as what it shows: the peaks' image stood brighter and
    redder in the water than the peaks. "grazing" over 1 (up to 2) makes up
    for the water's own colour that the far levels of its picture lay over
    the mirror at every angle (a quarter to a third of it), where a real
    lake seen at a low angle is nearly all mirror: at 1 the far lake seen
    from the hills, and the peaks' image under the peaks, were a dull
    grey-blue at half the light of what they mirror. Returns (steep, power,
    grey, grazing)."""
    if "reflectance" not in desc:
        return 1.0, 5.0, 0.0, 1.0
    rw = f"{where}.reflectance"
    own = desc["reflectance"]
    if not isinstance(own, dict) or not set(own) <= {"steep", "power", "grey", "grazing"}:
        raise DescriptionError(rw, "is {\"steep\": share, \"power\": 5, \"grey\": share, \"grazing\": 1}")
    steep, power, grey = _num(own, "steep", rw, 1.0), _num(own, "power", rw, 5.0), _num(own, "grey", rw, 0.0)
    grazing = _num(own, "grazing", rw, 1.0)
    if not (0.0 <= steep <= 1.0 and 0.0 <= grey <= 1.0 and power > 0.0 and steep <= grazing <= 2.0):
        raise DescriptionError(rw, "\"steep\" and \"grey\" are shares of 0..1, \"power\" above 0, "
                                   "\"grazing\" from \"steep\" up to 2")
    return steep, power, grey, grazing


def _sheen(desc, where, rgb, azimuth, elevation):
    """"sheen": {"height": degrees, "share": 0..1, "lift": degrees, "power": 1.5}

    A flat mirror seen from a few metres up reads the far water from
    directions just over the horizon, where the far shore stands: the far
    half of a lake would show an even band of the shore's dark. Wind ripples
    out there turn their faces up toward the sky: within "height" degrees
    over the horizon the picture takes up to "share" of the sky's own colour
    "lift" degrees up (the glow on the sun's side, the dusk blue away from
    it), most at the horizon, fading upward by "power"."""
    sheen = desc["sheen"]
    if not isinstance(sheen, dict):
        raise DescriptionError(f"{where}.sheen", "\"sheen\" is {\"height\", \"share\", \"lift\", \"power\"}")
    height = _num(sheen, "height", f"{where}.sheen", 1.5)
    share = _num(sheen, "share", f"{where}.sheen", 0.5)
    if height <= 0 or not 0 <= share <= 1:
        raise DescriptionError(f"{where}.sheen", "\"height\" is above 0 and \"share\" within 0..1")
    lift = np.full(np.shape(elevation), _num(sheen, "lift", f"{where}.sheen", 5.0))
    sky = sky_colours(desc, where, azimuth, lift)[..., :3]
    weight = share * np.clip(1.0 - elevation / height, 0.0, 1.0) ** _num(sheen, "power", f"{where}.sheen", 1.5)
    weight = np.where(elevation >= 0.0, weight, share)[..., None]
    return rgb * (1.0 - weight) + sky * weight


def _described_sky(name, where):
    """The keys of the sky picture of a named image of the description, so
    that a mirror of the sky follows the sky as it is drawn."""
    from .alphacut import described_image

    image = described_image(name)
    picture = image.get("picture") if isinstance(image, dict) else None
    if not isinstance(picture, dict) or picture.get("generator") != "sky":
        raise DescriptionError(where, f"\"sky\" names an image of the description painted by \"sky\"; not {name!r}")
    return {k: v for k, v in picture.items() if k in SKY_KEYS}


def _planks(desc, where):
    """Boards laid across the picture ("boards" of them, top to bottom),
    each a tone of its own between the "colors" [dark, light], with a grain
    running along it and dark gaps between them: log walls, roofs, jetties.
    With "round": share each board is shaded as a log lying along the
    picture, by that share: lit on its upper flank, dark toward its underside
    where it sits on the log below; "chink" is the share of a board's height
    the dark joint between two takes (0.06), so that log courses read from
    across a valley where flat boards with hairline gaps read as a plain wall."""
    w, h = _size(desc, where)
    seed = int(_num(desc, "seed", where, 0))
    boards = max(1, int(_num(desc, "boards", where, 8)))
    dark, light = (_color(c, f"{where}.colors") for c in desc.get("colors", ["#3A2616", "#7A5A3A"]))
    row = (np.arange(h) + 0.5) / h * boards
    board = np.floor(row).astype(np.int64)
    with np.errstate(over="ignore"):
        tone = _hash(board, np.zeros_like(board), seed)
    grain = value_noise(w, h, 4, 4, seed + 1)
    streaks = value_noise(w, h * 4, 32, 2, seed + 2)[::4]
    t = np.clip(0.25 + 0.5 * tone[:, None] + 0.35 * (grain - 0.5) + 0.3 * (streaks - 0.5), 0.0, 1.0)
    roundness = _num(desc, "round", where, 0.0)
    chink = _num(desc, "chink", where, 0.06)
    if not 0.0 <= roundness <= 1.0 or not 0.0 < chink < 0.5:
        raise DescriptionError(where, "\"round\" is a share 0 to 1 and \"chink\" a share of a board over 0 and under 0.5")
    if roundness > 0.0:
        # Down the log from its top (0) to its underside (1): brightest a
        # third of the way down, where it faces the sky, darkest under it.
        f = (row - board)[:, None]
        profile = (0.3 + 0.7 * np.sin(np.pi * f) ** 0.6) * (1.0 + 0.5 * (0.4 - f))
        t = t * (1.0 - roundness + roundness * profile)
    gap = np.abs(row - np.round(row))[:, None] < chink
    t = np.where(gap, t * 0.25, t)
    rgba = dark[None, None, :] + (light - dark)[None, None, :] * t[:, :, None]
    rgba[..., 3] = 255.0
    return rgba


GENERATORS = {"tree": _tree, "trees": _trees, "stand": _stand, "skyFace": _sky_face, "planks": _planks}
