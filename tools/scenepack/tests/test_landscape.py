"""The landscape pieces of the pack tool: terrain tiles cut from one height
field meet without a seam, also where a finer tile meets a coarser one, and
are finest along the camera flights with finer light maps that meet the
coarser ones, a detail texture fades to an even tone from afar, camera
flights are held above the ground, a lake
lies where its shore hides its edge, light maps are lit from the sun's side
and darken under the scattered plants and along their shadows, ridges are
cut by gullies below their crests with every facet facing up, and the
faces of the space box run on across their edges."""

import math
import sys
import unittest

import numpy as np

from landscape_fixture import PROTO_DIR, VALLEY
from scenepack import gullies, noise, paintings, reflection, shapes, terrain  # noqa: E402
from scenepack.builder import PackBuilder  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.geometry import make_geometry  # noqa: E402
from scenepack.images import make_picture  # noqa: E402
from scenepack.textures import make_image_file  # noqa: E402



class Terrain(unittest.TestCase):
    def setUp(self):
        shapes.register({"Valley": VALLEY})

    def tile(self, region):
        return make_geometry({"generator": "shape", "shape": "Valley", "region": region, "cells": [16, 16]},
                             "tile", ".", [])[0]

    def test_neighbouring_tiles_share_their_edge(self):
        west = self.tile([-4000, -4000, 0, 4000])
        east = self.tile([0, -4000, 4000, 4000])
        west_edge = west["p"][:, 0] == 0.0
        east_edge = east["p"][:, 0] == 0.0
        self.assertEqual(west_edge.sum(), 17)
        np.testing.assert_array_equal(west["p"][west_edge], east["p"][east_edge])
        np.testing.assert_array_equal(west["n"][west_edge], east["n"][east_edge])
        # Z is up: the normals of a height field point up.
        self.assertTrue((west["n"][:, 2] > 0).all())

    def test_the_lake_lies_below_its_shore_and_above_its_bed(self):
        water = make_geometry({"generator": "water", "shape": "Valley", "basin": 0, "below": 3, "segments": 32},
                              "water", ".", [])[0]
        valley = shapes.lookup("Valley", "test")
        level = water["p"][0, 2]
        self.assertTrue((water["p"][:, 2] == level).all())
        rim = water["p"][1:]
        self.assertTrue((valley.height(rim[:, 0], rim[:, 1]) > level).all(), "the water's edge shows")
        self.assertLess(valley.height(500, -300), level - 10, "no water over the basin's bed")

    def test_light_maps_are_bright_toward_the_sun_and_dark_away_from_it(self):
        # A low sun in the west: the rim's east side faces it, its west side
        # lies in its own shade.
        picture = make_picture({"generator": "lightMap", "size": [64, 64], "shape": "Valley", "sun": [180, 15]},
                               "light", ".", []).astype(float)
        brightness = picture[:, :, :3].mean(axis=2)
        middle = brightness[24:40]
        self.assertGreater(middle[:, -6:].mean(), middle[:, :6].mean() + 40)

    def test_after_sunset_the_low_light_keeps_to_the_heights_and_the_glow_warms_what_faces_it(self):
        # Sun in the west (180 degrees): the rim's east side faces it.
        base = {"generator": "lightMap", "size": [64, 64], "shape": "Valley", "sun": [180, 15], "shadows": False,
                "sunColor": "#FFFFFF", "sunStrength": 1.0, "skyColor": "#303030"}

        def light(**extra):
            return make_picture(dict(base, **extra), "light", ".", []).astype(float)[:, :, :3]

        unlit, lit = light(sunStrength=0.0), light()
        for heights, low, expected in (([5000, 6000], 0.0, unlit), ([-6000, -5000], 0.0, lit),
                                       ([5000, 6000], 1.0, lit)):
            with self.subTest(heights=heights, low=low):
                np.testing.assert_allclose(light(sunHeights=heights, sunLow=low), expected, atol=1.0)
        # The earth's shadow line between the valley's floor and the rim's
        # crest: the rim's sunny side keeps its light, the floor loses it.
        heights = light(sunHeights=[150, 250])
        rim, floor = (slice(24, 40), slice(-6, None)), (slice(28, 36), slice(28, 36))
        self.assertGreater(heights[rim].mean(), heights[floor].mean() + 40)
        self.assertAlmostEqual(heights[floor].mean(), unlit[floor].mean(), delta=1.0)
        # The sky low over the glow: warm on the sunny side, nothing on the
        # shaded side beyond what level ground gets ("glowWrap" 0).
        warm = light(sunStrength=0.0, skyGlow="#FF0000", glowWrap=0.0) - unlit
        self.assertGreater(warm[24:40, -6:, 0].mean(), warm[24:40, :6, 0].mean() + 40)
        self.assertEqual(np.abs(warm[..., 1:]).max(), 0.0)
        # The Moon opposite the glow: its light on the rim's other side, in
        # its own colour only, and down on the floor below the earth's shadow.
        moon = light(sunStrength=0.0, sunHeights=[150, 250], moon={"at": [0, 20], "color": "#0000FF", "strength": 1.0}) - unlit
        self.assertGreater(moon[24:40, :6, 2].mean(), moon[24:40, -6:, 2].mean() + 40)
        self.assertGreater(moon[floor][..., 2].mean(), 40)
        self.assertEqual(np.abs(moon[..., :2]).max(), 0.0)
        with self.assertRaises(DescriptionError):
            light(moon=[0, 20])


class PlainShapes(unittest.TestCase):
    """The larger shapes of a plain in the ground's tint: fields, tracks,
    pale rises and lush hollows."""
    LAYERS = {
        "fields": {"fields": {"metres": 300, "aspect": 3, "angle": 20, "jitter": 0.6, "bend": 100, "cover": 0.7,
                              "farmland": 1500, "farmed": 0.7, "colors": ["#E0D090", "#304020"], "strength": 0.9,
                              "stripes": 40, "stripeAmount": 0.2, "margin": 10, "seed": 5}},
        "tracks": {"tracks": [{"metres": 900, "width": 30, "color": "#FFFFFF", "strength": 1.0, "cover": 0.8,
                               "seed": 6}]},
        "worn tracks": {"tracks": [{"metres": 900, "width": 20, "color": "#FFFFFF", "strength": 1.0, "cover": 0.8,
                                    "wander": 200, "vary": 0.6, "verge": {"width": 15, "color": "#FFFFFF", "strength": 0.5},
                                    "seed": 6}]},
        "drifts": {"patches": [{"color": "#FFFFFF", "cover": 0.3, "softness": 0.2, "metres": 120, "stretch": [3, 0],
                                "seed": 8}]},
        "rises": {"rises": {"metres": 300, "range": 5, "dry": "#FFFF80", "lush": "#204010", "strength": 1.0}},
    }

    def setUp(self):
        shapes.register({"Valley": VALLEY})

    def tint(self, region, size=64, **layers):
        return make_picture({"generator": "lightMap", "size": [size, size], "shape": "Valley", "region": region,
                             "sun": [200, 10], "shadows": False, "sunStrength": 0.0, "skyColor": "#FFFFFF",
                             "tint": dict({"flat": "#808080"}, **layers)}, "light", ".", []).astype(float)[..., :3]

    def test_each_shape_marks_the_plain_runs_on_across_maps_and_keeps_its_share_at_any_texel_size(self):
        plain = self.tint([-4000, -4000, 0, 0])
        for name, layers in self.LAYERS.items():
            with self.subTest(name):
                west, east = self.tint([-4000, -4000, 0, 0], **layers), self.tint([0, -4000, 4000, 0], **layers)
                changed = np.abs(west - plain).max(axis=2) > 4
                # Fields and tracks lie on some of the plain; the rises and
                # hollows are all of it but where it is level.
                self.assertTrue(0.03 < changed.mean() < (1.0 if name == "rises" else 0.97), name)
                across = np.abs(west[:, -1] - east[:, 0]).mean()
                within = np.abs(west[:, -1] - west[:, 0]).mean()
                self.assertLess(across * 3, within)
                # Four times finer texels: the same share of the plain
                # marked, as much (a track narrower than a texel is laid as
                # its share of it, not dropped nor widened).
                fine = self.tint([-4000, -4000, 0, 0], size=256, **layers)
                coarse_mark = np.abs(west - plain).mean()
                fine_mark = np.abs(fine - self.tint([-4000, -4000, 0, 0], size=256)).mean()
                self.assertAlmostEqual(fine_mark / coarse_mark, 1.0, delta=0.3)

    def test_a_fine_ring_of_rises_darkens_the_hummocks_hollows_and_not_the_broad_swells(self):
        # Hummocks of 30 m on swells of 400 m, in the light only: a ring of
        # 40 m with a metre's range finds the hummocks' hollows wet and
        # their knolls dry; the swells, wider than the ring, lift all of it
        # alike and are left to the broad rises before it.
        region, size = [-1000, -1000, -200, -200], 160
        hummocks, swells = {"metres": 30, "height": 2.0, "seed": 4}, {"metres": 400, "height": 12.0, "seed": 5}
        broad = dict(self.LAYERS["rises"]["rises"], strength=0.0)
        fine = {"metres": 40, "range": 0.5, "dry": "#FFFFFF", "lush": "#000000", "strength": 1.0}
        lit = make_picture({"generator": "lightMap", "size": [size, size], "shape": "Valley", "region": region,
                            "sun": [200, 10], "shadows": False, "sunStrength": 0.0, "skyColor": "#FFFFFF",
                            "relief": [swells, hummocks],
                            "tint": {"flat": "#808080", "rises": [broad, fine]}}, "light", ".", [])[..., 0]
        u = (np.arange(size) + 0.5) / size
        p, _ = shapes.lookup("Valley", "test").surface(*np.meshgrid(u, u), region)

        def relief(layer):
            return noise.point_noise(p[..., 0], p[..., 1], layer["metres"], 3, layer["seed"]).ravel()

        tone = lit.astype(float).ravel()
        self.assertGreater(np.corrcoef(tone, relief(hummocks))[0, 1], 0.6)
        self.assertLess(abs(np.corrcoef(tone, relief(swells))[0, 1]), 0.3)

    def test_fields_and_tracks_keep_off_slopes_and_fields_off_the_heights(self):
        plain = self.tint([-4000, -4000, 0, 0])
        fields = dict(self.LAYERS["fields"]["fields"])
        track = dict(self.LAYERS["tracks"]["tracks"][0])
        for name, layers in (("fields above", {"fields": dict(fields, below=-1000)}),
                             ("fields on slopes", {"fields": dict(fields, maxSlope=-0.1)}),
                             ("tracks on slopes", {"tracks": [dict(track, maxSlope=-0.1)]}),
                             ("worn tracks on slopes", {"tracks": [dict(self.LAYERS["worn tracks"]["tracks"][0],
                                                                        maxSlope=-0.1)]}),
                             ("no rises", {"rises": dict(self.LAYERS["rises"]["rises"], strength=0.0)})):
            with self.subTest(name):
                np.testing.assert_allclose(self.tint([-4000, -4000, 0, 0], **layers), plain, atol=1.0)


    def test_the_plain_turns_into_a_ranges_foot_over_a_ragged_belt_before_it(self):
        # Meadow up to the mountains' forest met it along one line from
        # afar. A belt laid "over" everything (the tracks here) before a
        # range: all of it over the band, none of it far out or beside the
        # range's arc, its inner line wandering.
        shapes.register({"Valley": VALLEY,
                         "Range": {"kind": "ridge", "radius": [3000, 6000], "angles": [0, 180], "peak": 1000}})
        region = [-4000, -4000, 4000, 4000]
        tracks = self.LAYERS["tracks"]
        # Cover past 1: no gaps in it, the belt alone at work.
        belt = {"color": "#000000", "cover": 1.5, "softness": 0.01, "metres": 500, "seed": 3,
                "ranges": {"names": ["Range"], "within": 1000, "ragged": 300}}
        before = self.tint(region, size=128, **tracks).mean(axis=2)
        after = self.tint(region, size=128, over=[belt], **tracks).mean(axis=2)
        darker = 1.0 - after / np.maximum(before, 1.0)
        at = (np.arange(128) + 0.5) / 128 * 8000 - 4000
        x, y = np.meshgrid(at, at)
        r = np.hypot(x, y)
        self.assertGreater(darker[(y > 100) & (r > 3000)].min(), 0.98, "the plain shows over the range's foot")
        self.assertLess(darker[(y < -100) | (r < 1600)].max(), 0.02, "the belt reaches beyond it")
        ring = darker[(y > 300) & (np.abs(r - 2500) < 60)]
        self.assertGreater(ring.max() - ring.min(), 0.15, "its line runs level round the range")
        with self.assertRaises(DescriptionError):
            self.tint(region, over=[dict(belt, ranges={"names": ["Valley"], "within": 1000})])

    def test_worn_tracks_wind_and_vary_in_width_with_a_verge_along_their_edges(self):
        # A contour of one noise runs in smooth arcs as if drawn with a
        # compass; pushed about and widened and narrowed along its way, with
        # a band of trampled grass either side, a track reads as worn.
        plain = self.tint([-4000, -4000, 0, 0], size=256)
        base = {"metres": 900, "width": 40, "color": "#FFFFFF", "strength": 1.0, "seed": 6}
        bare = self.tint([-4000, -4000, 0, 0], size=256, tracks=[base])
        worn = self.tint([-4000, -4000, 0, 0], size=256, tracks=[dict(
            base, wander=300, vary=0.6, verge={"width": 30, "color": "#000000", "strength": 1.0})])
        track, verge = (worn - plain).min(axis=2) > 4, (plain - worn).min(axis=2) > 4
        # Moved: most of the bare track's ground is no longer the track's.
        self.assertLess((track & ((bare - plain).min(axis=2) > 4)).sum(), track.sum() * 0.5)
        # The verge lies along the track: every verge texel within a few
        # texels (16 m each) of the track, and most of the track edged by it.
        near = track.copy()
        for _ in range(3):
            near = near | np.roll(near, 1, 0) | np.roll(near, -1, 0) | np.roll(near, 1, 1) | np.roll(near, -1, 1)
        self.assertGreater(verge.sum(), track.sum() * 0.3)
        self.assertGreater((verge & near)[3:-3, 3:-3].sum(), verge[3:-3, 3:-3].sum() * 0.9)
        # Its width varies: along the same line, blocks of the map hold much
        # less of the track in places and much more in others.
        def blocks(picture):
            return np.abs(picture - plain).sum(axis=2).reshape(16, 16, 16, 16).sum(axis=(1, 3))

        line = blocks(bare)
        ratio = blocks(self.tint([-4000, -4000, 0, 0], size=256, tracks=[dict(base, vary=0.6)]))[
            line > line.max() * 0.2] / line[line > line.max() * 0.2]
        self.assertGreater((ratio < 0.8).mean(), 0.1)
        self.assertGreater((ratio > 1.2).mean(), 0.1)

    def test_a_tapered_track_peters_out_and_a_plain_one_stops_short(self):
        # Along a track's middle line, where the second noise cuts it into
        # lengths: cut off at full width hardly a texel of the line is
        # faintly marked; tapered, a stretch before each end narrows and
        # fades. Rills are laid the same way.
        region = [-4000, -4000, 0, 0]
        plain = self.tint(region, size=256)
        base = {"metres": 900, "width": 40, "color": "#FFFFFF", "strength": 1.0, "seed": 6}
        whole = (self.tint(region, size=256, tracks=[base]) - plain).min(axis=2)
        middle = whole > whole.max() * 0.9
        for key, taper, faint in (("tracks", None, (0.0, 0.2)), ("tracks", 0.25, (0.35, 1.0)),
                                   ("rills", 0.25, (0.35, 1.0))):
            with self.subTest(key=key, taper=taper):
                track = dict(base, cover=0.5, **({} if taper is None else {"taper": taper}))
                mark = (self.tint(region, size=256, **{key: [track]}) - plain).min(axis=2)[middle] / whole[middle]
                share = float(((mark > 0.1) & (mark < 0.85)).sum() / max((mark > 0.1).sum(), 1))
                self.assertGreater(share, faint[0])
                self.assertLess(share, faint[1])
        with self.assertRaises(DescriptionError):
            self.tint(region, tracks=[dict(base, cover=0.5, taper=-0.1)])

    def test_walls_run_thin_along_the_parcels_edges_with_gaps(self):
        # Parcels of the plain's own colour, so only the walls mark it.
        region = [-4000, -4000, 0, 0]
        plain = self.tint(region, size=256)
        fields = {k: v for k, v in self.LAYERS["fields"]["fields"].items() if k not in ("farmland", "farmed")}
        fields.update(colors=["#808080"], stripes=0)
        ink = {}
        for cover in (1.0, 0.5):
            walled = self.tint(region, size=256, fields=dict(
                fields, walls={"width": 6, "color": "#000000", "strength": 1.0, "cover": cover, "metres": 400}))
            ink[cover] = (plain - walled).mean(axis=2)
        marked = ink[1.0] > 4
        # Thin lines that reach across the plain: a small share of it
        # marked, yet every block of 512 m crossed by a wall.
        self.assertLess(marked.mean(), 0.25)
        self.assertTrue(marked.reshape(8, 32, 8, 32).any(axis=(1, 3)).all())
        # Tumbled to gaps here and there along their way.
        self.assertGreater(ink[0.5].sum() / ink[1.0].sum(), 0.2)
        self.assertLess(ink[0.5].sum() / ink[1.0].sum(), 0.8)
        with self.assertRaises(DescriptionError):
            self.tint(region, fields=dict(fields, walls={"width": 0}))

    def test_a_path_leaves_from_its_first_place_winds_on_and_peters_out(self):
        region, size = [-4000, -4000, 0, 0], 256
        plain = self.tint(region, size=size)
        through = [[-3600, -3400], [-2000, -1000], [-600, -2400]]
        u = (np.arange(size) + 0.5) / size * 4000.0 - 4000.0
        x, y = np.meshgrid(u, u)

        def off_line():
            # Metres to the straight line through the points.
            best = np.full(x.shape, np.inf)
            for (ax, ay), (bx, by) in zip(through, through[1:]):
                dx, dy = bx - ax, by - ay
                t = np.clip(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0)
                best = np.minimum(best, np.hypot(x - ax - t * dx, y - ay - t * dy))
            return best

        off, start, end = off_line(), np.hypot(x + 3600, y + 3400), np.hypot(x + 600, y + 2400)
        base = {"through": through, "width": 30, "color": "#FFFFFF", "strength": 1.0, "seed": 4}
        for name, extra, reach, strays in (("straight", {}, 40, False),
                                            ("wandering", {"wander": 150, "metres": 500}, 360, True)):
            with self.subTest(name):
                mark = (self.tint(region, size=size, paths=[dict(base, **extra)]) - plain).min(axis=2) > 4
                self.assertTrue(mark[start < 40].any(), "it leaves from its first place")
                self.assertFalse(mark[off > reach].any())
                self.assertEqual(bool(mark[(off > 60) & (start > 600)].any()), strays)
        # From a place on the lake's shore, wherever the shore lies.
        sx, sy = shapes.lookup("Valley", "test").shore_point(0, 180, 40)
        region_shore = [sx - 500, sy - 500, sx + 500, sy + 500]
        shore_path = dict(base, width=10, through=[{"basin": 0, "angle": 180, "inland": 40}, [sx - 400, sy + 300]])
        mark = (self.tint(region_shore, size=100, paths=[shore_path]) - self.tint(region_shore, size=100)).min(axis=2)
        v = (np.arange(100) + 0.5) * 10.0 - 500.0
        self.assertGreater(mark[np.hypot(*np.meshgrid(v, v)) < 15].max(), 100)
        # Fading over its last 800 m it thins toward its end, and is gone at it.
        faded = (self.tint(region, size=size, paths=[dict(base, fade=800)]) - plain).min(axis=2)
        middle = faded[(end > 800) & (end < 1200)].sum()
        self.assertLess(faded[end < 400].sum(), 0.5 * middle)
        self.assertLess(faded[end < 100].sum(), 0.05 * middle)
        for bad in ({"through": [[0, 0]]}, {"through": [[0, 0], [1, "a"]]}, {"through": [[0, 0], {"basin": 3, "angle": 0}]},
                    dict(base, fade=-1)):
            with self.assertRaises(DescriptionError):
                self.tint(region, paths=[bad])

    def test_stretched_patches_run_longer_toward_their_angle(self):
        plain = self.tint([-4000, -4000, 0, 0], size=128)

        def drift(angle):
            picture = self.tint([-4000, -4000, 0, 0], size=128, patches=[
                {"color": "#FFFFFF", "cover": 0.5, "softness": 0.3, "metres": 150, "stretch": [5, angle], "seed": 8}])
            field = (picture - plain).mean(axis=2)
            field = field - field.mean()
            # How alike the field stays a few texels on along x and along y.
            return ((field[:, :-4] * field[:, 4:]).mean(), (field[:-4] * field[4:]).mean())

        along_x, across_x = drift(0)
        across_y, along_y = drift(90)
        self.assertGreater(along_x, across_x * 1.5)
        self.assertGreater(along_y, across_y * 1.5)

    def test_feathered_uneven_fields_mark_less_at_their_edges_and_vary_within(self):
        plain = self.tint([-4000, -4000, 0, 0], size=256)
        fields = self.LAYERS["fields"]["fields"]
        sharp = np.abs(self.tint([-4000, -4000, 0, 0], size=256, fields=fields) - plain).max(axis=2)
        soft = np.abs(self.tint([-4000, -4000, 0, 0], size=256, fields=dict(
            fields, feather=60, vary={"metres": 200, "amount": 0.8, "seed": 3})) - plain).max(axis=2)
        marked = sharp > 4
        # The same parcels, none new; their colour thinner on the whole and
        # uneven where it was one flat tone.
        self.assertFalse((soft[~marked] > 4).any())
        self.assertLess(soft[marked].mean(), sharp[marked].mean() * 0.8)
        self.assertGreater(soft[marked].std() / soft[marked].mean(), sharp[marked].std() / sharp[marked].mean())
        # From the edge inward: within the feather the colour comes in by degrees.
        inner = marked & ~(np.roll(marked, 1, 0) & np.roll(marked, -1, 0) & np.roll(marked, 1, 1)
                           & np.roll(marked, -1, 1))
        self.assertLess(soft[inner].mean(), sharp[inner].mean() * 0.5)

    def test_coarse_maps_bake_the_mean_of_finer_samples_and_fine_maps_stay_as_they_are(self):
        fine_patches = {"patches": [{"color": "#FFFFFF", "cover": 0.4, "softness": 0.1, "metres": 30, "seed": 3}]}

        def light(size, **extra):
            return make_picture({"generator": "lightMap", "size": [size, size], "shape": "Valley",
                                 "region": [-4000, -4000, 0, 0], "sun": [200, 10], "shadows": False,
                                 "sunStrength": 0.0, "skyColor": "#FFFFFF",
                                 "tint": dict({"flat": "#404040"}, **fine_patches), **extra},
                                "light", ".", []).astype(float)[..., :3]

        point, fine = light(64), light(256)
        mean_of_fine = fine.reshape(64, 4, 64, 4, 3).mean(axis=(1, 3))
        smooth = light(64, supersample={"over": 50, "by": 4})
        # 62 m texels over 30 m patches: one point of them each is a lone fleck;
        # the mean of 4 x 4 samples is the finer map's mean.
        np.testing.assert_allclose(smooth, mean_of_fine, atol=1.5)
        self.assertGreater(np.abs(point - mean_of_fine).mean(), 4 * np.abs(smooth - mean_of_fine).mean())
        np.testing.assert_array_equal(light(256, supersample={"over": 50, "by": 4}), fine)
        for bad in ({"over": 50, "by": 0}, [50, 2]):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                light(16, supersample=bad)


class PlantShade(unittest.TestCase):
    """Light maps under the scattered plants: shade under the crowns, and
    shadows as long as the low sun makes them, away from it."""

    LIGHT = {"generator": "lightMap", "shape": "Valley", "region": [1400, -1800, 2200, -1000], "sun": [180, 10],
             "shadows": False, "plants": {"crown": 0.5, "floor": 0.5, "shadow": 0.8}}

    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.addCleanup(paintings.set_plants, [])

    def brightness(self, size):
        picture = make_picture(dict(self.LIGHT, size=[size, size]), "light", ".", []).astype(float)
        return picture[:, :, :3].mean(axis=2)

    def test_a_wood_darkens_the_ground_under_it_and_casts_its_shadow_away_from_the_sun(self):
        bare = self.brightness(64)
        # A square wood of 20 m trees, 10 m apart, round (1800, -1400); the
        # sun due west (-X), 10 degrees up: shadows run east, some 110 m.
        xs, ys = np.meshgrid(np.arange(1700, 1801, 10.0), np.arange(-1500, -1299, 10.0))
        valley = shapes.lookup("Valley", "test")
        paintings.set_plants([(x, y, float(valley.height(x, y)), 20.0, "bb_Tree") for x, y in zip(xs.ravel(), ys.ravel())])
        wooded = self.brightness(64)
        texel = 800 / 64

        def at(x, y):
            return int((y + 1800) / texel), int((x - 1400) / texel)

        self.assertLess(wooded[at(1750, -1400)], bare[at(1750, -1400)] * 0.6, "no shade under the wood")
        self.assertLess(wooded[at(1860, -1400)], bare[at(1860, -1400)] * 0.7, "no shadow east of it")
        for x, y in ((1600, -1400), (1750, -1650), (1750, -1150)):
            self.assertAlmostEqual(wooded[at(x, y)], bare[at(x, y)], delta=1.0, msg="shade west of, or beside, the wood")
        # Laid as shares of a texel: maps of other texel sizes agree on the whole.
        fine = self.brightness(256)
        self.assertAlmostEqual(fine.mean(), wooded.mean(), delta=wooded.mean() * 0.03)

    def test_the_ground_is_dark_at_the_feet_of_trees_and_walls_only(self):
        self.addCleanup(paintings.set_placed, {})
        valley = shapes.lookup("Valley", "test")
        plants = {"crown": 0.5, "floor": 0.0, "shadow": 0.0, "contact": 1.0, "contactRadius": 0.2,
                  "buildings": [{"object": "Hut", "size": [30, 10], "reach": 5}]}
        bare = self.brightness(160)
        paintings.set_plants([(1600.0, -1400.0, float(valley.height(1600, -1400)), 20.0, "bb_Tree")])
        # A long hut turned 90 degrees: its walls run along Y.
        paintings.set_placed({"Hut": (2000.0, -1400.0, 90.0)})
        self.LIGHT = dict(PlantShade.LIGHT, plants=plants)
        shaded = self.brightness(160)
        texel = 800 / 160

        def at(x, y):
            return int((y + 1800) / texel), int((x - 1400) / texel)

        for x, y, dark in ((1600, -1400, True), (2000, -1388, True), (2008, -1400, True),
                           (1600, -1350, False), (2040, -1400, False), (2000, -1340, False)):
            with self.subTest(x=x, y=y):
                if dark:
                    self.assertLess(shaded[at(x, y)], bare[at(x, y)] * 0.75)
                else:
                    self.assertAlmostEqual(shaded[at(x, y)], bare[at(x, y)], delta=2.0)
        with self.assertRaises(DescriptionError):
            self.LIGHT = dict(PlantShade.LIGHT, plants=dict(plants, buildings=[{"object": "Barn", "size": [5, 5]}]))
            self.brightness(16)

    def test_a_pack_shades_its_light_maps_under_its_own_scattered_plants(self):
        if not PROTO_DIR:
            self.skipTest("SCENEPACK_PROTO_DIR is not set")
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2

        def pack(plants):
            description = {"shapes": {"Valley": VALLEY}, "images": [
                {"name": "Light.dds", "format": "dds", "pixelFormat": "A8R8G8B8", "mipLevels": 1,
                 "picture": dict(self.LIGHT, size=[32, 32])}]}
            if plants:
                description["scatter"] = [{"name": "bb_Tree", "shape": "Valley", "seed": 3, "density": 300,
                                           "areas": [{"center": [1800, -1400], "radius": 150}],
                                           "variants": [{"height": 20, "mesh": [{"material": "Tree", "geometry": {
                                               "generator": "quad", "size": [10, 20], "facing": "+y"}}]}]}]
                description["materials"] = [{"name": "Tree"}]
            scene = PackBuilder(Scene_pb2, description, ".").build()
            return np.frombuffer(scene.textureImage[0].data[-32 * 32 * 4:], dtype=np.uint8).astype(float)

        self.assertLess(pack(True).mean(), pack(False).mean() - 2)


class DuskShade(unittest.TestCase):
    """After sunset the ground is lit by the sky, brightest low over the
    glow: what stands on it darkens the ground at its foot and lays a long
    soft shadow on its side away from the glow, and leaves the open ground
    as it was."""

    # The sun below the hills (its light kept above 5 km), the glow due
    # west (-X), the Moon high in the south-east (+X, -Y).
    LIGHT = {"generator": "lightMap", "shape": "Valley", "region": [1400, -1800, 2200, -1000], "size": [160, 160],
             "sun": [180, 3], "sunHeights": [5000, 6000], "shadows": False, "skyColor": "#5460A2",
             "skyGlow": "#3A2C30", "moon": {"at": [315, 30], "strength": 0.3},
             "skyShade": {"reach": 60, "glow": {"elevation": 15, "spread": 0.15}}}

    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.addCleanup(paintings.set_plants, [])

    def brightness(self, light):
        return make_picture(light, "light", ".", []).astype(float)[:, :, :3].mean(axis=2)

    def test_a_wood_shades_its_foot_and_the_side_away_from_the_glow(self):
        unshaded = {k: v for k, v in self.LIGHT.items() if k != "skyShade"}
        bare = self.brightness(unshaded)
        # A wood of 20 m trees, 10 m apart, 100 m across round (1700, -1500).
        xs, ys = np.meshgrid(np.arange(1650, 1751, 10.0), np.arange(-1550, -1449, 10.0))
        valley = shapes.lookup("Valley", "test")
        paintings.set_plants([(x, y, float(valley.height(x, y)), 20.0, "bb_Tree") for x, y in zip(xs.ravel(), ys.ravel())])
        shaded = self.brightness(self.LIGHT)
        texel = 800 / 160

        def ratio(x, y):
            at = int((y + 1800) / texel), int((x - 1400) / texel)
            return shaded[at] / bare[at]

        # East of the wood (away from the glow) darker than as far west of it.
        for east, west in (((1770, -1500), (1630, -1500)), ((1820, -1500), (1580, -1500))):
            with self.subTest(away=east):
                self.assertLess(ratio(*east), 0.85, "no shadow away from the glow")
                self.assertLess(ratio(*east), ratio(*west) - 0.05, "as dark on the glow's side")
        self.assertLess(ratio(1657, -1507), 0.75, "the foot not darkened")
        for x, y in ((1450, -1750), (1450, -1050), (2150, -1750)):
            with self.subTest(open=(x, y)):
                self.assertAlmostEqual(ratio(x, y), 1.0, delta=0.02, msg="open ground darkened")
        # Without "skyShade" the light map is as it was.
        np.testing.assert_array_equal(self.brightness(unshaded), bare)


class RidgeGullies(unittest.TestCase):
    def test_gullies_cut_the_faces_below_the_crest_and_leave_the_foot(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        shapes.register({"Plain": ridge, "Cut": dict(ridge, gullies={"wavelength": 1200, "depth": 0.25})})
        plain, cut = shapes.lookup("Plain", "test"), shapes.lookup("Cut", "test")
        u = np.linspace(0.1, 0.9, 4000)
        place = 0.3 + 0.4 * shapes.bilinear(plain.crest_place[None, :].repeat(2, axis=0), u * 1023.0,
                                            np.zeros_like(u))

        def dip(v):
            return plain.height_uv(u, v) - cut.height_uv(u, v)

        self.assertTrue((dip(np.zeros_like(u)) == 0).all(), "the foot moved")
        crest = dip(place)
        self.assertLess(np.abs(crest).max(), 1e-6, "the crest line moved")
        mid = dip(place * 0.5)
        self.assertTrue((mid >= 0).all(), "a gully raised the ground")
        # Gullies between spurs: deep in places, the spurs' backs about
        # untouched, one or so every wavelength or two (19 km here).
        self.assertGreater(mid.max(), 300)
        self.assertGreater((mid < 0.1 * mid.max()).mean(), 0.2)
        deep = mid > 0.5 * mid.max()
        self.assertGreater(np.count_nonzero(np.diff(deep.astype(int)) == 1), 8)

    def test_bent_gullies_each_wind_their_own_way(self):
        # With one wander down the face for all of them, every gully bent
        # in step with its neighbours: the face hung in parallel folds.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        cut = {"wavelength": 1200, "depth": 0.25}
        shapes.register({"Plain": ridge, "Cut": dict(ridge, gullies=cut), "Bent": dict(ridge, gullies=dict(cut, bend=0.6))})
        plain = shapes.lookup("Plain", "test")
        u = np.linspace(0.1, 0.9, 8000)
        place = 0.3 + 0.4 * shapes._read_arc(plain.crest_place, u)

        def moved(name):
            """Metres each gully lies aside from high on the face to low on it."""
            def centres(share):
                dip = plain.height_uv(u, place * share) - shapes.lookup(name, "test").height_uv(u, place * share)
                top = (dip[1:-1] > dip[:-2]) & (dip[1:-1] >= dip[2:]) & (dip[1:-1] > 0.5 * dip.max())
                return u[1:-1][top]
            high, low = centres(0.3), centres(0.7)
            return np.array([(low - at)[np.argmin(np.abs(low - at))] for at in high]) * np.pi / 2 * 15000

        self.assertLess(moved("Cut").std(), 20)
        bent = moved("Bent")
        self.assertGreater(len(bent), 10)
        self.assertGreater(bent.std(), 150)
        # Up to half the share of the spacing either way (a gully now and
        # then not found at both heights aside).
        self.assertLess(np.median(np.abs(bent)), 0.5 * 0.6 * 1200)
        for bad in (-0.1, 1.5):
            with self.subTest(bend=bad), self.assertRaises(DescriptionError):
                shapes.register({"Bad": dict(ridge, gullies=dict(cut, bend=bad))})

    def test_spurs_rib_the_faces_down_the_fall_line_and_leave_foot_and_crest(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        spurs = {"wavelength": 700, "depth": 0.14, "stretch": 3, "octaves": 3}
        shapes.register({"Plain": ridge, "Ribbed": dict(ridge, spurs=spurs)})
        plain, ribbed = shapes.lookup("Plain", "test"), shapes.lookup("Ribbed", "test")
        u = np.linspace(0.1, 0.9, 6000)
        place = 0.3 + 0.4 * shapes.bilinear(plain.crest_place[None, :].repeat(2, axis=0), u * 1023.0,
                                            np.zeros_like(u))

        def change(v):
            return ribbed.height_uv(u, v) - plain.height_uv(u, v)

        self.assertLess(np.abs(change(np.zeros_like(u))).max(), 1e-6, "the foot moved")
        self.assertLess(np.abs(change(place)).max(), 1e-6, "the crest line moved")
        # Mid-face: ribs raised and hollows cut, within the depth, a spur
        # every two wavelengths or so along the 19 km of the middle of the arc.
        mid = change(place * 0.5)
        self.assertGreater(mid.max(), 40)
        self.assertLess(mid.min(), -40)
        self.assertLess(np.abs(mid).max(), 0.14 * 3000 * 0.6 * 1.6)
        crossings = np.count_nonzero(np.diff(np.sign(mid)) != 0)
        self.assertGreater(crossings, 19000 / 1400)
        # Drawn out down the fall: a step of 100 m across the band moves
        # the ribs far less than the same step along the arc.
        arc = np.pi / 2 * 15000
        v = place * 0.5
        along = change(v) - ribbed.height_uv(u + 100 / arc, v) + plain.height_uv(u + 100 / arc, v)
        down = change(v) - ribbed.height_uv(u, v + 100 / 10000) + plain.height_uv(u, v + 100 / 10000)
        self.assertGreater(np.abs(along).mean(), 1.5 * np.abs(down).mean())
        with self.assertRaises(DescriptionError):
            shapes.register({"Bad": dict(ridge, spurs=[700, 0.1])})

    def test_bent_uneven_spurs_break_the_even_pleats(self):
        # Read straight, the noise's lattice stood the ribs up as a curtain:
        # parallel pleats straight down the face, one depth the whole range
        # along. Bent, a rib a kilometre further down has drifted aside
        # (the profiles across the face there no longer match); uneven,
        # some kilometres of face are deeply fluted and others smooth; the
        # foot and crest still do not move.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        spurs = {"wavelength": 700, "depth": 0.14, "stretch": 3, "octaves": 3}
        shapes.register({"Plain": ridge, "Even": dict(ridge, spurs=spurs),
                         "Zero": dict(ridge, spurs=dict(spurs, bend=0, uneven=0)),
                         "Broken": dict(ridge, spurs=dict(spurs, bend=0.8, uneven=0.6))})
        plain = shapes.lookup("Plain", "test")
        u = np.linspace(0.1, 0.9, 8000)
        place = 0.3 + 0.4 * shapes._read_arc(plain.crest_place, u)

        def ribs(name, v):
            return shapes.lookup(name, "test").height_uv(u, v) - plain.height_uv(u, v)

        np.testing.assert_array_equal(ribs("Zero", place * 0.4), ribs("Even", place * 0.4))
        self.assertLess(np.abs(ribs("Broken", np.zeros_like(u))).max(), 1e-6, "the foot moved")
        self.assertLess(np.abs(ribs("Broken", place)).max(), 1e-6, "the crest line moved")

        def figures(name):
            straight = []
            for share in (0.3, 0.5):
                # The ribs alone, without the slow rise and fall along the arc.
                a, b = (c - np.convolve(c, np.ones(301) / 301, "same")
                        for c in (ribs(name, place * share), ribs(name, place * share + 0.1)))
                straight.append(np.corrcoef(a, b)[0, 1])
            # Depth in windows of about 1.5 km along the arc.
            rms = np.sqrt((ribs(name, place * 0.4)[:7800].reshape(-1, 300) ** 2).mean(axis=1))
            return np.mean(straight), np.percentile(rms, 90) / np.percentile(rms, 10)

        even_straight, even_depths = figures("Even")
        straight, depths = figures("Broken")
        self.assertLess(straight, 0.5 * even_straight)
        self.assertGreater(depths, 2.0 * even_depths)
        for bad in ({"bend": -0.1}, {"bend": 3}, {"uneven": 1.5}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                shapes.register({"Bad": dict(ridge, spurs=dict(spurs, **bad))})

    def test_every_facet_of_a_ribbed_ridge_faces_up(self):
        # Deep ribs under coarse cells: a facet can lean the other way from
        # the surface's normals at all three of its corners. Turned by
        # them, it is culled as seen from behind, and the range behind
        # shows through a hole in the face. Bent ribs crowd closer, so
        # their sides are steeper.
        spurs = {"wavelength": 700, "depth": 0.4, "stretch": 3, "octaves": 3}
        for extra in ({}, {"bend": 0.8, "uneven": 0.6}):
            with self.subTest(**extra):
                ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000,
                         "wavelength": 3000, "seed": 5, "spurs": dict(spurs, **extra)}
                shapes.register({"Ribbed": ridge})
                data, indices = make_geometry({"generator": "shape", "shape": "Ribbed", "cells": [40, 10]}, "ridge",
                                              ".", [])
                a, b, c = (data["p"][corner] for corner in indices.reshape(-1, 3).T)
                self.assertEqual(np.count_nonzero(np.cross(b - a, c - a)[:, 2] <= 0), 0)

    def test_summit_forms_stand_over_the_crest_as_named(self):
        # What each form adds across its width: how many tops, how much of
        # it lies near its top (a massif's broad top, a horn's point).
        d = np.linspace(-1.2, 1.2, 2401)

        def tops(rise):
            # Apart: each stands a quarter of the highest over the low between.
            high = (rise > 0.75 * rise.max()).astype(int)
            return np.count_nonzero(np.diff(high) == 1)

        cases = [  # form, tops, share of its width within 10 % of its top
            ("horn", 1, (0.0, 0.1)),
            ("peak", 1, (0.0, 0.15)),
            ("massif", 1, (0.3, 1.0)),
            ("twin", 2, (0.0, 0.25)),
            ("saddle", 2, (0.0, 0.25)),
        ]
        for form, count, flat in cases:
            with self.subTest(form=form):
                rise = shapes.SUMMIT_FORMS[form][0](d)
                self.assertEqual(tops(rise), count)
                self.assertEqual(rise[np.abs(d) >= 1.0].max(), 0.0, "it reaches past its width")
                share = np.count_nonzero(rise > 0.9 * rise.max()) / np.count_nonzero(rise > 0)
                self.assertTrue(flat[0] <= share <= flat[1], f"{share:.2f} of it near the top")
        # On a ridge: a summit of each form stands over the crest.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        u = np.linspace(0.05, 0.95, 2001)
        for form in shapes.SUMMIT_FORMS:
            with self.subTest(on_ridge=form):
                shapes.register({"Plain": ridge, "One": dict(ridge, summits={"spacing": 1e6, "width": 8000,
                                                                             "rise": 0.4, "forms": [form]})})
                plain, one = shapes.lookup("Plain", "test"), shapes.lookup("One", "test")
                rise = one.height_uv(u, plain.crest_v(u)) - plain.height_uv(u, plain.crest_v(u))
                self.assertGreaterEqual(rise.min(), 0.0)
                self.assertGreater(rise.max(), 0.15 * 3000)
        with self.assertRaises(DescriptionError):
            shapes.register({"Bad": dict(ridge, summits={"spacing": 3000, "width": 2000, "rise": 0.3,
                                                         "forms": ["dome"]})})

    def test_summits_spread_in_height_so_a_few_stand_over_the_rest(self):
        # Every summit 0.55 to 1 of the rise made a row of peaks alike;
        # "heights" spreads them, most lesser tops under a few high ones.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 120], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        summits = {"spacing": 2500, "width": 2000, "rise": 0.4, "forms": ["peak"]}

        def rises(**extra):
            shapes.register({"Plain": ridge, "One": dict(ridge, summits=dict(summits, **extra))})
            plain, one = shapes.lookup("Plain", "test"), shapes.lookup("One", "test")
            at = one.summits[0]
            rise = one.height_uv(at, plain.crest_v(at)) - plain.height_uv(at, plain.crest_v(at))
            return rise / rise.max()

        alike, spread = rises(), rises(heights=[0.1, 1.0])
        self.assertGreater(np.median(alike), 0.7)
        self.assertLess(np.median(spread), 0.6)
        self.assertLess(spread.min(), 0.2)
        with self.assertRaises(DescriptionError):
            rises(heights=[0.8, 0.2])

    def test_uneven_summits_stand_in_knots_and_alone(self):
        # One summit about every "spacing" read from the valley as a row
        # of peaks set out by hand; "uneven" draws their gaps as those of
        # chance events, close ones and wide ones, in order along the arc
        # and within it.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 120], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "summits": {"spacing": 2000, "width": 1500, "rise": 0.4, "seed": 9}}
        spread = {}
        for uneven in (0.0, 1.0):
            shapes.register({"R": dict(ridge, summits=dict(ridge["summits"], uneven=uneven))})
            at = shapes.lookup("R", "test").summits[0]
            gaps = np.diff(at)
            self.assertTrue((gaps > 0).all() and 0.0 < at.min() and at.max() < 1.0)
            spread[uneven] = gaps.std() / gaps.mean()
        self.assertLess(spread[0.0], 0.3)
        self.assertGreater(spread[1.0], 0.55)

    def test_leaning_summits_are_not_one_upright_profile(self):
        # Each summit alike on both flanks: the same upright profile over
        # and over. With "lean" one flank is drawn out and the other
        # steeper, each summit its own way.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 120], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        summits = {"spacing": 6000, "width": 2000, "rise": 0.4, "seed": 9, "forms": ["peak"]}
        sides = {}
        for lean in (0.0, 0.5):
            shapes.register({"Plain": ridge, "R": dict(ridge, summits=dict(summits, lean=lean))})
            plain, one = shapes.lookup("Plain", "test"), shapes.lookup("R", "test")
            at, half = one.summits[0], one.summits[1]

            def rise(u):
                return one.height_uv(u, plain.crest_v(u)) - plain.height_uv(u, plain.crest_v(u))

            left, right = rise(at - 0.5 * half), rise(at + 0.5 * half)
            sides[lean] = np.abs(left - right) / (left + right)
        self.assertGreater(np.median(sides[0.5]), 2.0 * np.median(sides[0.0]) + 0.1, sides)

    def test_no_summit_or_col_climbs_steeper_than_the_range_allows(self):
        # A tall summit on a narrow foot, or one beside a deep narrow col,
        # stood as a thin spike over the skyline. With "steepest" the
        # summits' rise and the cols' fall, seen along the crest, climb no
        # steeper than that over 200 m, nor the skyline they stand on; the
        # range keeps its summits.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 60], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        u = np.linspace(0.1, 0.9, 4001)
        run = np.radians(60) * 15000 * (u[1] - u[0])
        k = int(round(200 / run))
        cases = [  # what raises or cuts the crest, steepest
            ({"summits": {"spacing": 3000, "width": 1600, "rise": 0.5, "forms": ["horn"]}}, 1.2),
            ({"summits": {"spacing": 3000, "width": 1600, "rise": 0.5, "forms": ["peak", "twin", "massif", "saddle"]}},
             1.0),
            ({"notches": {"spacing": 3000, "width": 1000, "depth": 0.6}}, 1.2),
        ]
        for extra, steepest in cases:
            with self.subTest(extra=extra):
                shapes.register({"Plain": ridge, "Free": dict(ridge, **extra),
                                 "Held": dict(ridge, steepest=steepest, **extra)})
                plain, free, held = (shapes.lookup(n, "test") for n in ("Plain", "Free", "Held"))
                crest = plain.crest_v(u)
                # The forms' own rise, before the skyline is held (below).
                lifts = [shape._height_uv(u, crest) - plain.height_uv(u, crest) for shape in (free, held)]
                slopes = [np.abs(lift[k:] - lift[:-k]).max() / (k * run) for lift in lifts]
                self.assertGreater(slopes[0], 1.5 * steepest, "the case shows no spike to hold")
                self.assertLessEqual(slopes[1], steepest * 1.02)
                self.assertGreater(np.abs(lifts[1]).max(), 250.0, "the summits or cols are gone")
                # Nor does the skyline, summits on the crest's own knots.
                across = np.linspace(0.0, 1.0, 121)[:, None]
                top = held.height_uv(u[None, :].repeat(121, axis=0), across.repeat(len(u), axis=1)).max(axis=0)
                self.assertLessEqual(np.abs(top[k:] - top[:-k]).max() / (k * run), steepest * 1.15)
        with self.assertRaises(DescriptionError):
            shapes.register({"Bad": dict(ridge, steepest=0)})

    def test_a_ridge_mesh_keeps_a_row_on_the_crest_and_few_behind_it(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foothills": {"height": 800, "share": 0.3, "wavelength": 2000}}
        shapes.register({"Ridge": ridge})
        shape = shapes.lookup("Ridge", "test")
        for back, power in [(1, 1.0), (3, 1.3), (2, 0.7)]:
            with self.subTest(back=back, power=power):
                data, indices = make_geometry({"generator": "shape", "shape": "Ridge", "cells": [60, 12],
                                               "backRows": back, "acrossPower": power}, "ridge", ".", [])
                self.assertEqual(len(indices) // 3, 60 * 12 * 2)
                p = data["p"].reshape(13, 61, 3)
                u = np.linspace(0.0, 1.0, 61)
                r = np.hypot(p[..., 0], p[..., 1])
                v = (r - 10000) / 10000
                # The crest row lies on the crest line, the back's rows
                # behind it, the face's in front, each row further out.
                self.assertLess(np.abs(v[12 - back] - shape.crest_v(u)).max(), 1e-6)
                self.assertTrue((np.diff(v, axis=0) > 0).all())
                self.assertTrue(np.allclose(v[0], 0) and np.allclose(v[-1], 1))
                a, b, c = (data["p"][corner] for corner in indices.reshape(-1, 3).T)
                self.assertEqual(np.count_nonzero(np.cross(b - a, c - a)[:, 2] <= 0), 0)
        bad = [{"backRows": 12}, {"backRows": 0}, {"backRows": 2, "region": [0, 0, 1, 0.5]}]
        for extra in bad:
            with self.subTest(extra=extra), self.assertRaises(DescriptionError):
                make_geometry(dict({"generator": "shape", "shape": "Ridge", "cells": [60, 12]}, **extra),
                              "ridge", ".", [])
        shapes.register({"Valley": VALLEY})
        with self.assertRaises(DescriptionError):
            make_geometry({"generator": "shape", "shape": "Valley", "cells": [8, 8], "backRows": 2}, "tile", ".", [])

    def test_a_ridge_mesh_lays_its_cells_closer_over_the_summits(self):
        # Evenly laid, a summit's skyline and upper faces were a few long
        # flat facets up close. "summitCells" moves columns over the
        # summits and rows up under their crest, for as many triangles.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "summits": {"spacing": 6000, "width": 2500, "rise": 0.4, "forms": ["peak", "horn"]}}
        shapes.register({"Ridge": ridge})
        shape = shapes.lookup("Ridge", "test")
        mesh = {"generator": "shape", "shape": "Ridge", "cells": [80, 12], "backRows": 2, "acrossPower": 1.3}
        u = np.linspace(0.0, 1.0, 8001)
        crest = shape.height_uv(u, shape.crest_v(u))
        tops = shape.summit_presence(u) > 0.5
        misses = []
        for extra in ({}, {"summitCells": {"columns": 3, "rows": 0.6}}):
            data, indices = make_geometry(dict(mesh, **extra), "ridge", ".", [])
            self.assertEqual(len(indices) // 3, 80 * 12 * 2)
            a, b, c = (data["p"][corner] for corner in indices.reshape(-1, 3).T)
            self.assertEqual(np.count_nonzero(np.cross(b - a, c - a)[:, 2] <= 0), 0)
            p = data["p"].reshape(13, 81, 3)
            at = np.arctan2(p[10, :, 1], p[10, :, 0]) / (np.pi / 2)
            # The skyline the crest row draws, against the summits' own.
            misses.append(np.abs(np.interp(u, at, p[10, :, 2]) - crest)[tops].max())
            v = (np.hypot(p[..., 0], p[..., 1]) - 10000) / 10000
            np.testing.assert_allclose(v[10], shape.crest_v(at), atol=1e-6)
            self.assertTrue((np.diff(v, axis=0) > 0).all())
        self.assertLess(misses[1], 0.7 * misses[0], misses)

    def test_snow_on_the_summits_breaks_up(self):
        # One white sheet above a level line read as a plastic cap up
        # close: the line wanders ("highRagged") and rock breaks through
        # ("highBare") about as much as asked.
        shapes.register({"Ridge": {"kind": "ridge", "radius": [10000, 14000], "angles": [0, 90], "peak": 3000,
                                   "wavelength": 3000, "seed": 5}})
        light = {"generator": "lightMap", "shape": "Ridge", "size": [256, 64], "sun": [0, 90]}
        tint = {"flat": "#000000", "high": "#FFFFFF", "highFrom": 2400, "highBlend": 1, "seed": 3}

        def snow(**extra):
            picture = make_picture(dict(light, tint=dict(tint, **extra)), "map", ".", [])
            return picture.astype(float)[..., :3].mean(axis=2) > 200

        plain = snow()
        ragged = snow(highRagged=200)
        bare = snow(highBare={"metres": 300, "cover": 0.3, "softness": 0.05, "seed": 4})
        self.assertGreater(plain.mean(), 0.1)
        self.assertGreater(np.count_nonzero(ragged & ~plain), 0.01 * plain.sum(), "the line never dips")
        self.assertGreater(np.count_nonzero(plain & ~ragged), 0.01 * plain.sum(), "the line never climbs")
        self.assertFalse((bare & ~plain).any())
        self.assertTrue(0.15 < 1.0 - bare.sum() / plain.sum() < 0.5, bare.sum() / plain.sum())

    def test_snow_fills_the_couloirs_clings_higher_up_and_stands_whiter_than_the_rock(self):
        # The near ranges carried next to no snow: it lay only on ground
        # under 0.4 out of level above one line, their faces and gullies
        # bare, and the snow no whiter against the rock than its tint over
        # the diffuse map's grey. Now the gullies' floors hold it below the
        # line on rock too steep for it elsewhere (the steep rock's own
        # colour laid under it, not over it), higher up it clings to
        # steeper ground, and all but the snow keeps "groundShare" of its
        # colour.
        shapes.register({"Ridge": {"kind": "ridge", "radius": [10000, 14000], "angles": [0, 90], "peak": 3000,
                                   "wavelength": 3000, "seed": 5}})
        shape = shapes.lookup("Ridge", "test")
        carved = {"spacing": 900, "width": 250, "depth": 150, "length": [0.6, 0.9], "seed": 1}
        light = {"generator": "lightMap", "shape": "Ridge", "size": [256, 64], "sun": [0, 90], "gullies": carved,
                 "gullyShade": 0.0}
        tint = {"flat": "#000000", "steep": "#000000", "steepFrom": 0.6, "high": "#FFFFFF", "highFrom": 2200,
                "highBlend": 1, "seed": 3}
        p, n = shape.surface(*np.meshgrid((np.arange(256) + 0.5) / 256, (np.arange(64) + 0.5) / 64), [0, 0, 1, 1])
        worn = gullies.ridge_faces(carved, "test", shape, p, [0, 0, 1, 1])[0]
        slope = 1.0 - n[..., 2]

        def snow(**extra):
            picture = make_picture(dict(light, tint=dict(tint, **extra)), "map", ".", []).astype(float)
            return picture[..., :3].mean(axis=2)

        plain = snow() > 200
        self.assertGreater(plain.mean(), 0.02)
        cases = {"couloirs": dict(couloirs={"below": 600, "share": 0.7}),
                 "highHold": dict(highHold=300)}
        for name, extra in cases.items():
            with self.subTest(name):
                more = snow(**extra) > 200
                self.assertFalse((plain & ~more).any(), "snow lost")
                added = more & ~plain
                self.assertGreater(added.sum(), 0.02 * plain.sum(), "no more snow")
                if name == "couloirs":
                    # In the gullies' floors, partly under the line.
                    self.assertGreater(worn[added].mean(), 4.0 * max(worn.mean(), 1e-6))
                    self.assertLess(p[..., 2][added].min(), 2200 - 200)
                else:
                    # On ground steeper than any the plain line held.
                    self.assertGreater(slope[added].max(), slope[plain].max() + 0.05)
        with self.subTest("groundShare"):
            # Snow over the line however steep, so each texel is all snow
            # or all rock.
            grey = dict(tint, flat="#808080", steep="#808080", highSteep=0.0)
            dim = dict(light, sunStrength=0.8)
            full = make_picture(dict(dim, tint=grey), "map", ".", []).astype(float)[..., :3].mean(axis=2)
            shared = make_picture(dict(dim, tint=dict(grey, groundShare=0.5)), "map", ".",
                                  []).astype(float)[..., :3].mean(axis=2)
            z = p[..., 2]
            np.testing.assert_allclose(shared[z < 2199], 0.5 * full[z < 2199], atol=1.0)
            np.testing.assert_allclose(shared[z > 2201], full[z > 2201], atol=1.0)

    def test_snow_lies_by_aspect_on_ledges_and_off_the_ribs(self):
        # One line at one height for every range and every face, with rock
        # breaking through in round blots, read as a pale cap on alike
        # peaks: the line falls on the faces turned from the sun and rises
        # on those toward it, the snow stays on the treads of the rock's
        # tiers on faces too steep for it elsewhere, and it leaves the ribs.
        shapes.register({"Ridge": {"kind": "ridge", "radius": [10000, 14000], "angles": [0, 90], "peak": 3000,
                                   "wavelength": 3000, "seed": 5, "ledges": {"step": 150, "share": 0.6},
                                   "spurs": {"wavelength": 700, "depth": 0.2, "stretch": 3, "octaves": 2}}})
        shape = shapes.lookup("Ridge", "test")
        light = {"generator": "lightMap", "shape": "Ridge", "size": [256, 96], "sun": [0, 90]}
        tint = {"flat": "#000000", "high": "#FFFFFF", "highFrom": 2000, "highBlend": 1, "seed": 3}
        p, n = shape.surface(*np.meshgrid((np.arange(256) + 0.5) / 256, (np.arange(96) + 0.5) / 96), [0, 0, 1, 1])
        slope = 1.0 - n[..., 2]

        def snow(**extra):
            picture = make_picture(dict(light, tint=dict(tint, **extra)), "map", ".", []).astype(float)
            return picture[..., :3].mean(axis=2) > 200

        plain = snow()
        self.assertGreater(plain.mean(), 0.05)
        with self.subTest("highAspect"):
            # The ridge's inner face looks toward azimuth 225, its back away.
            turned = np.tensordot(n[..., :2], [math.cos(math.radians(225)), math.sin(math.radians(225))], axes=1)
            aspect = snow(highAspect={"toward": 225, "metres": 400})
            toward, away = turned > 0.2, turned < -0.2
            self.assertFalse((aspect & ~plain & toward).any(), "snow gained toward the sun")
            self.assertFalse((plain & ~aspect & away).any(), "snow lost away from it")
            self.assertGreater(np.count_nonzero(plain & ~aspect & toward), 0.05 * np.count_nonzero(plain & toward))
            self.assertGreater(np.count_nonzero(aspect & ~plain & away), 0.05 * np.count_nonzero(plain & away))
        with self.subTest("highLedges"):
            ledges = snow(highSteep=4.0, highLedges={"step": 150, "width": 0.15, "steep": 1.2, "below": 300,
                                                     "cover": 1.0, "seed": 1})
            plain_steep = snow(highSteep=4.0)
            added = ledges & ~plain_steep
            self.assertFalse((plain_steep & ~ledges).any())
            self.assertGreater(added.sum(), 0.05 * plain_steep.sum())
            tier = (p[..., 2] - shape.base) / 150.0
            # On the treads only: within the width of a tier's line, a
            # little more for the texels' own size; below the line too.
            self.assertLess(np.abs(tier - np.round(tier))[added].max(), 0.2)
            self.assertLess(p[..., 2][added].min(), 2000 - 100)
            self.assertGreater(slope[added].max(), slope[plain_steep].max())
        with self.subTest("highRibs"):
            ribs = snow(highRibs={"metres": 300, "height": 60, "amount": 1.0})
            self.assertFalse((ribs & ~plain).any())
            lost = plain & ~ribs
            self.assertGreater(lost.sum(), 0.05 * plain.sum())
            # Lost where the ground stands over its surroundings, kept in
            # the hollows.
            stands = paintings._stands({"metres": 300, "height": 60}, "test", p)
            self.assertGreater(stands[lost].min(), 0.0)
            self.assertTrue(ribs[plain & (stands < 0.0)].all())
        with self.subTest("highHollows"):
            # The steep upper faces held no snow at all: the hollows between
            # their ribs now hold snowfields, a little under the line too.
            hollows = snow(highHollows={"metres": 300, "height": 60, "below": 200, "steep": 1.2})
            self.assertFalse((plain & ~hollows).any())
            added = hollows & ~plain
            self.assertGreater(added.sum(), 0.05 * plain.sum())
            stands = paintings._stands({"metres": 300, "height": 60}, "test", p)
            self.assertLess(stands[added].max(), 0.0)
            self.assertLess(p[..., 2][added].min(), 2000 - 50)
            self.assertGreater(slope[added].max(), slope[plain].max() + 0.1)

    def test_streaks_run_down_the_fall_line_and_strata_across_it(self):
        # Round blots of bare rock and scree read as camouflage over the
        # faces: with "fall" their noise is drawn out down the faces. The
        # rock's tiers each keep one tone across the whole range.
        shapes.register({"Ridge": {"kind": "ridge", "radius": [10000, 14000], "angles": [0, 90], "peak": 3000,
                                   "wavelength": 3000, "seed": 5}, "Valley": VALLEY})
        light = {"generator": "lightMap", "shape": "Ridge", "size": [256, 128], "sun": [0, 90]}
        tint = {"flat": "#000000", "high": "#FFFFFF", "highFrom": -1000, "highBlend": 1, "highSteep": 0.0, "seed": 3}
        p, n = shapes.lookup("Ridge", "test").surface(
            *np.meshgrid((np.arange(256) + 0.5) / 256, (np.arange(128) + 0.5) / 128), [0, 0, 1, 1])
        # Texels along the arc and down the band, in metres, for the count of
        # changes per metre each way.
        along = np.linalg.norm(np.diff(p, axis=1), axis=-1).mean()
        down = np.linalg.norm(np.diff(p, axis=0), axis=-1).mean()

        def elongation(**bare):
            picture = make_picture(dict(light, tint=dict(tint, highBare=dict(
                {"metres": 400, "cover": 0.4, "softness": 0.02, "seed": 2}, **bare))), "map", ".", [])
            white = picture.astype(float)[..., :3].mean(axis=2) > 128
            across = np.count_nonzero(white[:, 1:] != white[:, :-1]) / along
            fall = np.count_nonzero(white[1:] != white[:-1]) / down
            return across / fall

        self.assertGreater(elongation(fall=4), 2.0 * elongation())
        # Yet they wander and break off on the way down: drawn out evenly,
        # they stood as straight stripes of one width from crest to foot.
        self.assertLess(elongation(fall=4), 2.6 * elongation())
        with self.assertRaises(DescriptionError):
            make_picture({"generator": "lightMap", "shape": "Valley", "size": [16, 16],
                          "tint": {"patches": [{"color": "#FFFFFF", "metres": 300, "fall": 3}]}}, "map", ".", [])
        grey = {"generator": "lightMap", "shape": "Ridge", "size": [256, 128], "sun": [0, 90], "sunStrength": 0.8,
                "tint": {"flat": "#808080"}}
        plain = make_picture(grey, "map", ".", []).astype(float)[..., :3].mean(axis=2)
        strata = make_picture(dict(grey, tint={"flat": "#808080", "strata": {"step": 200, "amount": 0.2, "minSlope": -0.2,
                                                                             "seed": 4}}),
                              "map", ".", []).astype(float)[..., :3].mean(axis=2)
        lit = plain > 20
        ratio = strata[lit] / plain[lit]
        tier = np.floor((p[..., 2][lit]) / 200.0)
        spreads = [ratio[tier == k].std() for k in np.unique(tier) if np.count_nonzero(tier == k) > 20]
        means = [ratio[tier == k].mean() for k in np.unique(tier) if np.count_nonzero(tier == k) > 20]
        self.assertLess(max(spreads), 0.03)
        self.assertGreater(np.std(means), 0.05)
        self.assertLess(np.max(np.abs(np.array(means) - 1.0)), 0.21)
        # "lines": a dark line under each bed's lip, the rest of the bed as
        # it was; broken into lengths along the range.
        lined = make_picture(dict(grey, tint={"flat": "#808080", "strata": {
            "step": 200, "amount": 0.2, "minSlope": -0.2, "seed": 4,
            "lines": {"width": 0.15, "amount": 0.5, "cover": 0.4, "metres": 2000}}}),
            "map", ".", []).astype(float)[..., :3].mean(axis=2)
        darker = lined[lit] / np.maximum(strata[lit], 1.0)
        share = (p[..., 2][lit] / 200.0) % 1.0
        self.assertTrue((darker <= 1.0 + 0.02).all())
        np.testing.assert_allclose(darker[share < 0.8], 1.0, atol=0.02)
        under = darker[share > 0.96]
        self.assertGreater((under < 0.8).mean(), 0.25)
        self.assertGreater((under > 0.97).mean(), 0.1)
        with self.assertRaises(DescriptionError):
            make_picture(dict(grey, tint={"flat": "#808080", "strata": {"step": 200, "lines": {"width": 1.5}}}),
                         "map", ".", [])

    def test_light_rows_laid_over_the_surface_stay_on_their_heights(self):
        # A line of height baked into the light map shows on the mesh at the
        # height it was baked for, rows laid by ground or by surface; laid
        # by the surface, the steep face gets more rows per metre of run.
        ridge = {"kind": "ridge", "radius": [10000, 14000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "summits": {"spacing": 4000, "width": 3000, "rise": 0.5}}
        light = {"generator": "lightMap", "size": [256, 64], "sun": [0, 90],
                 "tint": {"flat": "#FFFFFF", "low": "#202020", "lowUntil": 2000, "lowBlend": 1}}
        spans = {}
        for rows in ("ground", "surface"):
            with self.subTest(rows=rows):
                shapes.register({"Ridge": dict(ridge, lightRows=rows)})
                snow = make_picture(dict(light, shape="Ridge"), "map", ".", []).astype(float)[..., :3].mean(axis=2)
                bare = make_picture(dict(light, shape="Ridge", tint=dict(light["tint"], low="#FFFFFF")), "map", ".",
                                    []).astype(float)[..., :3].mean(axis=2)
                picture = snow / np.maximum(bare, 1.0)
                data, _ = make_geometry({"generator": "shape", "shape": "Ridge", "cells": [128, 48]}, "ridge", ".", [])
                s, t = data["uv"][:, 1, 0], data["uv"][:, 1, 1]
                seen = picture[np.clip((t * 64).astype(int), 0, 63), np.clip((s * 256).astype(int), 0, 255)]
                z = data["p"][:, 2]
                inner = (s > 0.1) & (s < 0.9)
                # Away from the line by more than a texel's climb.
                self.assertGreater(seen[inner & (z > 2400)].min(), seen[inner & (z < 1600)].max())
                tt = t.reshape(49, 129)
                spans[rows] = np.diff(tt, axis=0)[:, 64]
        shape = shapes.lookup("Ridge", "test")
        u = np.full(49, 0.5)
        v = np.linspace(0.0, 1.0, 49)
        self.assertTrue(np.allclose(shape.light_v(u, shape.light_row(u, v)), v, atol=1e-6))
        z = shape.height_uv(u, v)
        steep = np.argmax(np.abs(np.diff(z)))
        self.assertGreater(spans["surface"][steep], 1.3 * spans["ground"][steep])
        with self.assertRaises(DescriptionError):
            shapes.register({"Bad": dict(ridge, lightRows="sky")})

    def test_a_ridge_rises_behind_its_foothills_in_tiers(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        shapes.register({"Plain": ridge,
                         "Tiered": dict(ridge, ledges={"step": 150, "share": 0.8}),
                         "Hills": dict(ridge, foot=2.0, foothills={"height": 900, "share": 0.3, "wavelength": 2000})})
        plain, tiered, hills = (shapes.lookup(n, "test") for n in ("Plain", "Tiered", "Hills"))
        u = np.repeat(np.linspace(0.1, 0.9, 40)[:, None], 400, axis=1)
        v = np.repeat(np.linspace(0.0, 1.0, 400)[None, :], 40, axis=0)
        a, b = plain.height_uv(u, v), tiered.height_uv(u, v)
        # Tiers move the rock by less than a tier, keep every height's
        # order (no overhang, no pit) and leave ledges flatter than the face.
        self.assertLess(np.abs(a - b).max(), 150 * 0.8 / (2 * np.pi) + 1e-6)
        order = np.argsort(a.ravel())
        self.assertTrue((np.diff(b.ravel()[order]) >= -1e-6).all())
        rise_a, rise_b = np.abs(np.diff(a, axis=1)), np.abs(np.diff(b, axis=1))
        face = rise_a > 5.0
        self.assertGreater((rise_b[face] < 0.4 * rise_a[face]).mean(), 0.15)
        # Foothills: the band's edge stays at the base, hills stand over the
        # plain ridge's foot, and the face rises behind them.
        h = hills.height_uv(u, v)
        np.testing.assert_allclose(h[:, 0], hills.base, atol=1e-6)
        near = (v > 0.05) & (v < 0.25)
        self.assertGreater(h[near].max(), hills.base + 450)
        self.assertLessEqual(h[near].max(), hills.base + 900 + 1e-6)
        self.assertGreater(h.max(), 0.6 * 3000)

    def test_foothills_on_the_valleys_ground_rise_out_of_it_and_the_rock_is_not_drawn_out_over_them(self):
        ridge = {"kind": "ridge", "radius": [2500, 5000], "angles": [0, 90], "base": -500, "peak": 2000,
                 "wavelength": 1500, "seed": 5, "foot": 2.0,
                 "foothills": {"height": 400, "share": 0.35, "wavelength": 600, "ground": "Valley", "sink": 20}}
        shapes.register({"Valley": VALLEY, "Range": ridge})
        valley, rng = shapes.lookup("Valley", "test"), shapes.lookup("Range", "test")
        u = np.repeat(np.linspace(0.1, 0.9, 60)[:, None], 200, axis=1)
        v = np.repeat(np.linspace(0.0, 1.0, 200)[None, :], 60, axis=0)
        p = rng.point(u, v)
        over = p[..., 2] - valley.height(p[..., 0], p[..., 1])
        # The band's edge just under the plain, the hills standing over it.
        np.testing.assert_allclose(over[:, 0], -20.0, atol=1e-6)
        hills = over[:, (v[0] > 0.05) & (v[0] < 0.3)]
        self.assertGreater((hills > 50).mean(), 0.8)
        self.assertLessEqual(hills.max(), 400 + 1e-6)
        # The rock picture runs on over the gentle hills as over the faces:
        # a row of cells out from the valley, where the ground rises toward
        # the range (as the valley sees it), moves it by at least its run.
        mesh, _ = make_geometry({"generator": "shape", "shape": "Range", "cells": [30, 40], "uvTile": 500},
                                "range", ".", [])
        uv = mesh["uv"][:, 0].reshape(41, 31, 2)
        at = mesh["p"].reshape(41, 31, 3)
        run = np.diff(np.hypot(at[..., 0], at[..., 1]), axis=0)
        seen = np.diff(at[..., 2], axis=0) >= 0
        moved = np.abs(np.diff(uv[..., 1], axis=0)) * 500
        self.assertTrue((moved >= run * 0.99)[seen].all())
        self.assertGreater(seen[:14].mean(), 0.3)
        # Valleys cut through the hills run out onto the plain, never under it.
        shapes.register({"Valley": VALLEY, "Cut": dict(ridge, valleys={"spacing": 1200, "width": 600, "depth": 0.9,
                                                                          "reach": 0.5})})
        cut = shapes.lookup("Cut", "test").point(u, v)
        over = cut[..., 2] - valley.height(cut[..., 0], cut[..., 1])
        self.assertGreaterEqual(over.min(), -20.0 - 1e-6)
        self.assertGreater((p[..., 2] - cut[..., 2]).max(), 200.0)
        with self.assertRaises(DescriptionError):
            shapes.register({"Range": dict(ridge, foothills=dict(ridge["foothills"], ground=3))})

    def test_scree_fills_the_foot_of_the_face_and_the_hills_rise_gently_out_of_the_plain(self):
        # The face stood up from its hills and the hills from the plain in
        # sharp lines: a wall rising from a flat plain.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.3, "wavelength": 2000}}
        shapes.register({"Bare": ridge, "Scree": dict(ridge, talus={"height": 800, "fans": 1500}),
                         "Toe": dict(ridge, foothills=dict(ridge["foothills"], toe=0.4))})
        bare, scree, toe = (shapes.lookup(n, "test") for n in ("Bare", "Scree", "Toe"))
        u = np.repeat(np.linspace(0.1, 0.9, 300)[:, None], 400, axis=1)
        v = np.repeat(np.linspace(0.0, 1.0, 400)[None, :], 300, axis=0)
        a, b = bare.height_uv(u, v), scree.height_uv(u, v)
        fill = b - a
        # Scree only fills, at most a quarter of the largest fan's height
        # deep, deeper in the fans than between them.
        self.assertGreaterEqual(fill.min(), -1e-6)
        self.assertLessEqual(fill.max(), 800 / 4 + 1e-6)
        deepest = fill.max(axis=1)
        self.assertGreater(deepest.max(), 100)
        self.assertGreater(deepest.max(), 1.5 * deepest.min())
        # In the corners: the sharpest bend from gentle to steep down a
        # column is rounded off.
        bend = lambda z: np.diff(z, 2, axis=1).max(axis=1)  # noqa: E731
        self.assertLess(np.median(bend(b)), 0.7 * np.median(bend(a)))
        # Its depth read back at world places, as the light map's tint reads it.
        p = scree.point(u, v)
        np.testing.assert_allclose(scree.talus_share(p[..., 0], p[..., 1]), np.clip(fill / 200, 0, 1), atol=0.02)
        np.testing.assert_allclose(bare.talus_share(p[..., 0], p[..., 1]), 0.0)
        # A toe: the hills rise out of the plain no steeper than they climb
        # on, and are as they were past it.
        t = toe.height_uv(u, v)
        start = (v[0] > 0) & (v[0] < 0.3 * 0.1)
        self.assertLess(np.abs(np.diff(t, axis=1))[:, start[1:]].max(), 0.2 * np.abs(np.diff(a, axis=1))[:, start[1:]].max())
        np.testing.assert_allclose(t[:, v[0] > 0.3 * 0.4], a[:, v[0] > 0.3 * 0.4])
        # The scree's colour keeps to the foot and lies over what was there.
        light = {"generator": "lightMap", "shape": "Scree", "size": [128, 64], "sun": [200, 5], "shadows": False}
        plain = make_picture(dict(light, tint={"flat": "#203020"}), "map", ".", []).astype(float)[..., :3]
        pale = make_picture(dict(light, tint={"flat": "#203020", "talus": {"color": "#C0C0C0", "strength": 1.0}}),
                            "map", ".", []).astype(float)[..., :3]
        changed = np.abs(pale - plain).sum(axis=2) > 3
        self.assertTrue(0.01 < changed.mean() < 0.4, changed.mean())
        self.assertTrue((pale[changed] >= plain[changed]).all())
        with self.assertRaises(DescriptionError):
            shapes.register({"Range": dict({k: ridge[k] for k in ridge if k != "foothills"}, talus={"height": 800})})
        with self.assertRaises(DescriptionError):
            make_picture({"generator": "lightMap", "shape": "Valley", "size": [8, 8], "tint": {"talus": {}}},
                         "map", ".", [])

    def test_foothills_in_lines_stand_one_behind_another_and_pale_into_the_air(self):
        # Rolling hills in one band read from the valley as one dark mass
        # at the mountains' foot: the lines' crests stand clear, each with
        # a hollow before the next, and the farther ones lie in more haze.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.4, "wavelength": 2000}}
        lines = {"count": 3, "heights": [0.45, 0.95], "width": 0.22, "gaps": 0.5, "under": 0.4}
        shapes.register({"Rolling": ridge, "Lines": dict(ridge, foothills=dict(ridge["foothills"], lines=lines))})
        rolling, lined = (shapes.lookup(n, "test") for n in ("Rolling", "Lines"))
        u = np.repeat(np.linspace(0.15, 0.85, 120)[:, None], 400, axis=1)
        v = np.repeat(np.linspace(0.0, 0.4 * 0.85, 400)[None, :], 120, axis=0)

        def crests(z):
            # Tops standing at least 80 m over the lowest ground on both
            # sides before a higher one.
            count = np.zeros(len(z), dtype=int)
            for k, column in enumerate(z):
                tops = [i for i in range(1, len(column) - 1) if column[i] >= column[i - 1] and column[i] > column[i + 1]]
                for i in tops:
                    left, right = column[:i][::-1], column[i + 1:]
                    lo = [side[:np.argmax(side > column[i])] if (side > column[i]).any() else side
                          for side in (left, right)]
                    if all(len(side) and column[i] - side.min() > 80 for side in lo):
                        count[k] += 1
            return count

        a, b = rolling.height_uv(u, v), lined.height_uv(u, v)
        self.assertGreater(np.mean(crests(b) >= 2), 0.6)
        self.assertGreater(np.mean(crests(b)), np.mean(crests(a)) + 0.5)
        self.assertLessEqual(b.max(), rolling.base + 900 * 1.2 + 1e-6)
        # The lines climb toward the face: the farther half of the hills higher.
        half = v[0] < 0.4 * 0.85 / 2
        self.assertGreater(np.median(b[:, ~half].max(axis=1)), np.median(b[:, half].max(axis=1)) + 100)
        # Haze: nothing at the band's edge, more the farther in, none over
        # the height where the air is clear, more in the hollows.
        light = {"generator": "lightMap", "shape": "Lines", "size": [128, 128], "sun": [200, 5], "shadows": False,
                 "tint": {"flat": "#203020"}}
        haze = {"color": "#8090C0", "depth": [200, 3000], "most": 0.6, "up": [900, 1400]}
        clear = make_picture(light, "map", ".", []).astype(float)[..., :3]
        hazed = make_picture(dict(light, haze=haze), "map", ".", []).astype(float)[..., :3]
        misty = make_picture(dict(light, haze=dict(haze, mist={"metres": 800, "height": 150, "share": 0.6})),
                             "map", ".", []).astype(float)[..., :3]
        shape = shapes.lookup("Lines", "test")
        uu, vv = np.meshgrid((np.arange(128) + 0.5) / 128, (np.arange(128) + 0.5) / 128)
        p = shape.point(uu, vv)
        behind, z = np.hypot(p[..., 0], p[..., 1]) - 10000, p[..., 2]
        moved = np.abs(hazed - clear).sum(axis=2)
        self.assertLess(moved[behind < 200].max(), 3)
        self.assertLess(moved[z > 1400].max(), 3)
        low = z < 900
        near, far = low & (behind > 300) & (behind < 1200), low & (behind > 2500)
        self.assertGreater(np.median(moved[far]), 2 * np.median(moved[near]) + 10)
        towards = lambda picture: np.abs(picture - np.array([0x80, 0x90, 0xC0])).sum(axis=2)  # noqa: E731
        self.assertTrue((towards(hazed)[low] <= towards(clear)[low] + 2).all())
        extra = np.abs(misty - hazed).sum(axis=2)
        hollow = (paintings._box_mean(z, 6, 6) - z) > 60
        self.assertGreater(extra[hollow & low].mean(), 3 * extra[~hollow & low].mean() + 3)
        for bad in ({"depth": [500, 100]}, {"depth": [0, 100], "most": 2}, {"depth": [0, 100], "up": [900, 100]}):
            with self.assertRaises(DescriptionError):
                make_picture(dict(light, haze=bad), "map", ".", [])
        shapes.register({"Valley": VALLEY})
        with self.assertRaises(DescriptionError):
            make_picture({"generator": "lightMap", "shape": "Valley", "size": [8, 8], "haze": haze}, "map", ".", [])
        for bad in ({"count": 0}, {"heights": [0, 1]}, {"gaps": 1.0}, {"width": 2}, []):
            with self.assertRaises(DescriptionError):
                shapes.register({"Bad": dict(ridge, foothills=dict(ridge["foothills"], lines=bad))})

    def test_mist_lies_between_the_hills_not_down_the_gullies_of_the_faces(self):
        # Read in every hollow, the mist drew each gully down a steep face
        # as a pale stripe from the tree line to the foot.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "spurs": {"wavelength": 700, "depth": 0.22, "stretch": 3},
                 "foothills": {"height": 900, "share": 0.4, "wavelength": 2000,
                               "lines": {"count": 3, "heights": [0.45, 0.95], "width": 0.22}}}
        shapes.register({"Misty": ridge})
        light = {"generator": "lightMap", "shape": "Misty", "size": [128, 128], "sun": [200, 5], "shadows": False,
                 "tint": {"flat": "#203020"}, "haze": {"color": "#8090C0", "depth": [200, 3000], "most": 0.3}}
        mist = {"metres": 800, "height": 150, "share": 0.6, "below": 2500}

        def seen(**more):
            return make_picture(dict(light, haze=dict(light["haze"], **more)), "map", ".", []).astype(float)[..., :3]

        clear, misty, gentle = seen(), seen(mist=mist), seen(mist=dict(mist, maxSlope=0.3))
        _, n = shapes.lookup("Misty", "test").surface(*np.meshgrid((np.arange(128) + 0.5) / 128,
                                                                    (np.arange(128) + 0.5) / 128), [0, 0, 1, 1])
        slope = 1.0 - n[..., 2]
        everywhere, kept = np.abs(misty - clear).sum(axis=2), np.abs(gentle - clear).sum(axis=2)
        # The faces' hollows took mist before; none of it is left on them.
        self.assertGreater(np.count_nonzero(everywhere[slope > 0.3] > 10), 20)
        self.assertLess(kept[slope > 0.3].max(), 3)
        # The hollows between the hills keep theirs.
        low = slope < 0.15
        self.assertGreater(np.count_nonzero(everywhere[low] > 10), 20)
        np.testing.assert_allclose(kept[low], everywhere[low], atol=3)
        with self.assertRaises(DescriptionError):
            seen(mist=dict(mist, maxSlope=0))

    def test_low_air_pales_the_hills_low_down_and_leaves_their_foot(self):
        # Seen over a nearer crest of the meadow, the hills' lower slopes
        # stood as dark as their tops, one dark band straight on the crest.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.4, "wavelength": 2000}}
        shapes.register({"Hills": ridge})
        light = {"generator": "lightMap", "shape": "Hills", "size": [128, 128], "sun": [200, 5], "shadows": False,
                 "tint": {"flat": "#203020"}, "haze": {"color": "#8090C0", "depth": [200, 3000], "most": 0.3}}
        low = {"height": 800, "share": 0.5, "clear": 100, "ragged": 150, "metres": 1000, "seed": 3}

        def seen(**more):
            return make_picture(dict(light, haze=dict(light["haze"], **more)), "map", ".", []).astype(float)[..., :3]

        moved = np.abs(seen(low=low) - seen()).sum(axis=2)
        over = shapes.lookup("Hills", "test").point(*np.meshgrid((np.arange(128) + 0.5) / 128,
                                                                  (np.arange(128) + 0.5) / 128))[..., 2] + 0.0
        # The foot keeps the meadow's colour; none over the air's ragged top.
        self.assertLessEqual(moved[over < 5].max(), 3)
        self.assertLess(moved[over > 800 + 150].max(), 3)
        # Paler low down than higher up.
        self.assertGreater(np.median(moved[(over > 200) & (over < 350)]),
                           2 * np.median(moved[(over > 550) & (over < 650)]) + 5)
        for bad in ({"height": 0}, {"height": 500, "share": 1.5}, {"height": 500, "ragged": 300, "clear": 250}, []):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                seen(low=bad)

    def test_rows_laid_over_the_surface_keep_the_steep_faces_from_long_slivers(self):
        ridge = {"kind": "ridge", "lightRows": "surface", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000,
                 "wavelength": 3000, "seed": 5, "foot": 2.0,
                 "foothills": {"height": 600, "share": 0.3, "wavelength": 2000}}
        shapes.register({"Range": ridge})

        def rows(**extra):
            mesh, _ = make_geometry(dict({"generator": "shape", "shape": "Range", "cells": [40, 20], "backRows": 2},
                                         **extra), "range", ".", [])
            p = mesh["p"].reshape(21, 41, 3)
            return p, np.linalg.norm(np.diff(p[:19], axis=0), axis=-1)

        (ground_p, ground), (surface_p, surface) = rows(), rows(rowsOver="surface")
        spread = lambda lengths: np.median(lengths.max(axis=0) / lengths.min(axis=0))  # noqa: E731
        self.assertLess(spread(surface), 0.8 * spread(ground))
        self.assertLess(surface.max(), 0.9 * ground.max())
        # The same band: its inner edge, the crest's row and the back as they were.
        np.testing.assert_allclose(surface_p[[0, 18, 19, 20]], ground_p[[0, 18, 19, 20]], atol=1e-6)
        with self.assertRaises(DescriptionError):
            rows(rowsOver="ground")

    def test_valleys_and_notches_break_the_range_without_raising_it(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.3, "wavelength": 2000}}
        shapes.register({"Plain": ridge,
                         "Valleys": dict(ridge, valleys={"spacing": 4000, "width": 1500, "depth": 0.7, "reach": 0.5}),
                         "Notches": dict(ridge, notches={"spacing": 5000, "width": 1200, "depth": 0.4}),
                         "Summits": dict(ridge, summits={"spacing": 5000, "width": 2500, "rise": 0.5})})
        plain, valleys, notches, summits = (shapes.lookup(n, "test")
                                            for n in ("Plain", "Valleys", "Notches", "Summits"))
        u = np.repeat(np.linspace(0.1, 0.9, 2000)[:, None], 100, axis=1)
        v = np.repeat(np.linspace(0.0, 1.0, 100)[None, :], 2000, axis=0)
        base = plain.height_uv(u, v)
        # Valleys: deep among the foothills at their mouths, a few apart
        # (one every 4 km along the middle of the arc), none past their reach.
        dip = base - valleys.height_uv(u, v)
        self.assertGreaterEqual(dip.min(), -1e-6)
        self.assertLess(np.abs(dip[:, v[0] > 0.5]).max(), 1e-6)
        hills = dip[:, 15] / np.maximum(base[:, 15] - plain.base, 1.0)
        mouths = np.count_nonzero(np.diff((hills > 0.3).astype(int)) == 1)
        self.assertTrue(4 <= mouths <= 7, mouths)
        # Notches: cols through the crest, the crest's height between them.
        crest = base.max(axis=1) - notches.height_uv(u, v).max(axis=1)
        self.assertGreaterEqual(crest.min(), -1e-6)
        self.assertGreater(crest.max(), 0.2 * base.max())
        self.assertGreater((crest < 1.0).mean(), 0.4)
        # Summits: a few peaks hundreds of metres over the crest, pointed
        # (most of the crest as it was), the band's edges left at the base.
        peaks = summits.height_uv(u, v)
        lift = peaks.max(axis=1) - base.max(axis=1)
        self.assertGreaterEqual(lift.min(), -1e-6)
        self.assertGreater(lift.max(), 0.3 * 3000)
        tall = np.count_nonzero(np.diff((lift > 400).astype(int)) == 1)
        self.assertTrue(3 <= tall <= 7, tall)
        self.assertGreater((lift < 100).mean(), 0.3)
        np.testing.assert_allclose(peaks[:, [0, -1]], base[:, [0, -1]], atol=1e-6)

    def test_a_swell_raises_a_few_massifs_over_long_low_stretches_and_keeps_the_foot(self):
        # With the crest's noise of a few kilometres alone, every stretch of
        # the skyline stood as high as the next: one backdrop of one height.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 120], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.3, "wavelength": 2000}}
        shapes.register({"Even": ridge, "Swell": dict(ridge, swell={"wavelength": 10000, "low": 0.6, "high": 1.4})})
        even, swell = shapes.lookup("Even", "test"), shapes.lookup("Swell", "test")
        u = np.repeat(np.linspace(0.1, 0.9, 1500)[:, None], 160, axis=1)
        v = np.repeat(np.linspace(0.0, 1.0, 160)[None, :], 1500, axis=0)

        def skyline(r):
            top = r.height_uv(u, v).max(axis=1) - r.base
            # Broad heights, over a few kilometres, not single summits.
            k = 60
            return np.convolve(top, np.ones(k) / k, mode="valid")

        flat, swelling = skyline(even), skyline(swell)
        spread = lambda t: np.percentile(t, 90) / np.percentile(t, 10)  # noqa: E731
        self.assertGreater(spread(swelling), 1.3 * spread(flat))
        # Mostly low, a few high: the median nearer the low stretches.
        ratio = swelling / flat
        self.assertLess(np.median(ratio), 0.5 * (ratio.min() + ratio.max()))
        # The band's edge stays on the plain and the hills' near half as
        # they were.
        a, b = even.height_uv(u, v), swell.height_uv(u, v)
        np.testing.assert_allclose(b[:, 0], a[:, 0], atol=1e-6)
        self.assertLess(np.abs(b - a)[:, v[0] < 0.12].max(), 1.0)
        for bad in ({"wavelength": 10000, "low": 1.2, "high": 0.8}, {"wavelength": 10000, "low": 0.0}, 3):
            with self.assertRaises(DescriptionError):
                shapes.register({"Bad": dict(ridge, swell=bad)})

    def test_the_hills_foot_wanders_back_from_the_bands_edge_in_bays(self):
        # The band's edge is an arc round the lake: hills rising from it met
        # the plain along one even line, seen from anywhere as a ruler's edge.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5, "foot": 2.0, "foothills": {"height": 900, "share": 0.3, "wavelength": 2000, "toe": 0.3}}
        bays = dict(ridge, foothills=dict(ridge["foothills"], front={"depth": 0.08, "wavelength": 2500}))
        shapes.register({"Even": ridge, "Bays": bays})
        even, wander = shapes.lookup("Even", "test"), shapes.lookup("Bays", "test")
        u = np.repeat(np.linspace(0.1, 0.9, 600)[:, None], 400, axis=1)
        v = np.repeat(np.linspace(0.0, 0.3, 400)[None, :], 600, axis=0)

        def foot(r):
            # How far in (share of the band) the hills first stand 100 m up.
            up = r.height_uv(u, v) - r.base > 100.0
            return v[0][np.argmax(up, axis=1)]

        a, b = foot(even), foot(wander)
        self.assertLess(np.ptp(a), 0.02)
        self.assertGreater(np.ptp(b), 0.05)
        self.assertLessEqual(b.max(), a.max() + 0.08 + 0.01)
        self.assertTrue((b >= a - 1e-9).all())
        # Bays and headlands along the arc, not one slope from end to end.
        crossings = np.count_nonzero(np.diff(np.sign(b - np.median(b))) != 0)
        self.assertGreater(crossings, 6)
        # Past the hills the range is as it was.
        far = np.repeat(np.linspace(0.3, 1.0, 50)[None, :], 600, axis=0)
        np.testing.assert_allclose(wander.height_uv(u[:, :50], far), even.height_uv(u[:, :50], far))
        for bad in ({"depth": 0.5}, {"depth": 0.0}, "deep"):
            with self.assertRaises(DescriptionError):
                shapes.register({"Bad": dict(ridge, foothills=dict(ridge["foothills"], front=bad))})

    def test_the_plains_ground_climbs_the_hills_foot_to_a_ragged_edge(self):
        # Dark woods from the hills' first metre drew their foot as a hard
        # line against the pale plain.
        ridge = {"kind": "ridge", "radius": [2500, 5000], "angles": [0, 90], "base": -500, "peak": 2000,
                 "wavelength": 1500, "seed": 5, "foot": 2.0,
                 "foothills": {"height": 400, "share": 0.35, "wavelength": 600, "ground": "Valley", "sink": 20}}
        shapes.register({"Valley": VALLEY, "Range": ridge})
        rng = shapes.lookup("Range", "test")
        light = {"generator": "lightMap", "shape": "Range", "size": [256, 128], "sun": [0, 90], "shadows": False}
        foot = {"color": "#F0F0F0", "height": 120, "ragged": 60, "metres": 300, "maxSlope": 1.0, "strength": 1.0}
        dark = make_picture(dict(light, tint={"flat": "#101010"}), "map", ".", []).astype(float)[..., :3].mean(axis=2)
        pale = make_picture(dict(light, tint={"flat": "#101010", "foot": foot}),
                            "map", ".", []).astype(float)[..., :3].mean(axis=2)
        p, _ = rng.surface(*np.meshgrid((np.arange(256) + 0.5) / 256, (np.arange(128) + 0.5) / 128), [0, 0, 1, 1])
        over = rng.over_ground(p[..., 0], p[..., 1], p[..., 2])
        lit = dark > 2
        paler = pale > dark + 2
        # Only paler, and only low over the ground; all of the lowest.
        self.assertTrue((pale >= dark - 1e-6).all())
        self.assertFalse(paler[lit & (over > 120 + 60 + 1)].any())
        self.assertTrue(paler[lit & (over < 20)].all())
        # Its edge wanders: at one height over the ground, paler in places only.
        band = lit & (over > 110) & (over < 140)
        self.assertTrue(0.15 < paler[band].mean() < 0.85, paler[band].mean())
        with self.assertRaises(DescriptionError):
            make_picture({"generator": "lightMap", "shape": "Valley", "size": [8, 8], "tint": {"foot": foot}},
                         "map", ".", [])
        with self.assertRaises(DescriptionError):
            make_picture(dict(light, tint={"foot": dict(foot, height=0)}), "map", ".", [])

    def test_a_banded_layer_grows_from_its_inner_distance(self):
        flat = {"kind": "heightField", "size": [8000, 8000], "resolution": 65}
        layer = {"wavelength": 1000, "amplitude": 50, "seed": 2}
        shapes.register({"Everywhere": dict(flat, layers=[layer]),
                         "Banded": dict(flat, layers=[dict(layer, band=[1500, 3000])])})
        every, banded = shapes.lookup("Everywhere", "test"), shapes.lookup("Banded", "test")
        x, y = every.grid_coordinates()
        r = np.hypot(x, y)
        self.assertTrue((banded.heights[r <= 1500] == 0).all())
        np.testing.assert_allclose(banded.heights[r >= 3000], every.heights[r >= 3000])
        self.assertGreater(np.abs(banded.heights[r >= 3000]).max(), 10)


def edge_vertices(tile, x=None, y=None):
    """The tile's vertices on the line x = ... or y = ..., sorted along it."""
    on = tile["p"][:, 0] == x if x is not None else tile["p"][:, 1] == y
    along = 1 if x is not None else 0
    order = np.argsort(tile["p"][on][:, along])
    return tile["p"][on][order], tile["n"][on][order]


def assert_edges_meet(case, a, b, x=None, y=None):
    """Where two tiles meet: the coarser's vertices are the finer's, with the
    same normals, and the finer's others lie on the coarser's straight
    edges (no crack between them)."""
    (pa, na), (pb, nb) = edge_vertices(a, x, y), edge_vertices(b, x, y)
    if len(pa) < len(pb):
        (pa, na), (pb, nb) = (pb, nb), (pa, na)
    step = (len(pa) - 1) // (len(pb) - 1)
    case.assertEqual((len(pb) - 1) * step, len(pa) - 1)
    np.testing.assert_array_equal(pa[::step], pb)
    np.testing.assert_allclose(na[::step], nb, atol=1e-6)
    along = 1 if x is not None else 0
    np.testing.assert_allclose(pa[:, 2], np.interp(pa[:, along], pb[:, along], pb[:, 2]), atol=1e-6)


class TerrainDetail(unittest.TestCase):
    """Tiles of a terrain at levels of detail, meeting without a crack."""

    def setUp(self):
        shapes.register({"Valley": VALLEY})

    def tile(self, region, cells, stitch=None):
        desc = {"generator": "shape", "shape": "Valley", "region": region, "cells": [cells, cells]}
        if stitch:
            desc["stitch"] = stitch
        return make_geometry(desc, "tile", ".", [])[0]

    def test_a_fine_tile_lies_on_its_coarser_neighbours_edge(self):
        fine = self.tile([-4000, -4000, 0, 0], 16, {"east": 4, "north": 8})
        east = self.tile([0, -4000, 4000, 0], 4)
        north = self.tile([-4000, 0, 0, 4000], 8)
        assert_edges_meet(self, fine, east, x=0.0)
        assert_edges_meet(self, fine, north, y=0.0)
        # Unstitched, the fine edge follows the field and leaves a crack.
        plain = self.tile([-4000, -4000, 0, 0], 16)
        with self.assertRaises(AssertionError):
            assert_edges_meet(self, plain, east, x=0.0)
        # Inside the tile nothing moved.
        inner = (np.abs(fine["p"][:, 0]) > 1) & (np.abs(fine["p"][:, 1]) > 1)
        np.testing.assert_array_equal(fine["p"][inner], plain["p"][inner])

    def test_cells_that_do_not_divide_the_edge_are_refused(self):
        with self.assertRaises(DescriptionError):
            self.tile([-4000, -4000, 0, 0], 16, {"east": 6})

    def terrain(self, eyes, levels):
        return {"name": "Ground", "shape": "Valley", "tiles": [4, 4], "uvTile": 100, "levels": levels,
                "lightMaps": {"blocks": [2, 2], "picture": {"generator": "lightMap", "size": [8, 8]}},
                "material": {"maps": [{"type": "Diffuse", "textures": ["Detail.dds"]}]}}, [
            {"name": "Camera01_10_01", "type": "camera",
             "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}]

    def test_tiles_are_finest_along_the_flights_and_all_meet(self):
        # A flight along the south-west: tiles there are finest, the far
        # corner coarsest; every two neighbours meet without a crack.
        desc, objects = self.terrain([[-3500, -3500, 100], [-500, -3500, 100]],
                                     [{"near": 0, "cells": 16}, {"near": 2500, "cells": 8}, {"cells": 2}])
        plan = terrain.plan(desc, "terrain", objects)
        self.assertEqual(plan["cells"][0].tolist(), [16, 16, 8, 8])
        self.assertEqual(plan["cells"][3, 3], 2)
        images, materials, nodes = terrain.expand(desc, "terrain", objects)
        self.assertEqual([m["name"] for m in materials], ["GroundLit0000", "GroundLit0001", "GroundLit0100",
                                                          "GroundLit0101"])
        self.assertEqual(materials[3]["maps"][-1]["textures"], [images[3]["name"]])
        tiles = {node["name"]: make_geometry(node["mesh"][0]["geometry"], node["name"], ".", [])[0] for node in nodes}
        self.assertEqual(len(tiles), 16)
        for r in range(4):
            for c in range(4):
                here = tiles[f"Ground{r:02d}{c:02d}"]
                if c < 3:
                    assert_edges_meet(self, here, tiles[f"Ground{r:02d}{c + 1:02d}"], x=float(-4000 + 2000 * (c + 1)))
                if r < 3:
                    assert_edges_meet(self, here, tiles[f"Ground{r + 1:02d}{c:02d}"], y=float(-4000 + 2000 * (r + 1)))
        # The light map of a block runs on from one of its tiles to the next
        # (both halves of block 00 meet at its middle, u = 0.5).
        for name in ("Ground0000", "Ground0001"):
            tile = tiles[name]
            np.testing.assert_allclose(tile["uv"][tile["p"][:, 0] == -2000.0][:, 1, 0], 0.5)
            self.assertTrue(((tile["uv"][:, 1] >= 0) & (tile["uv"][:, 1] <= 1)).all())

    def test_light_maps_of_neighbouring_blocks_continue_one_another(self):
        # The ground's colour noise (variation, patches of woods) lies on the
        # field, not on the picture: across the blocks' border it runs on.
        tint = {"flat": "#6A8A3C", "variation": 0.3, "variationScale": 12, "seed": 3,
                "patches": [{"color": "#203018", "cover": 0.4, "scale": 10, "seed": 4}]}

        def block(region):
            return make_picture({"generator": "lightMap", "size": [64, 64], "shape": "Valley", "region": region,
                                 "sun": [200, 10], "shadows": False, "tint": tint}, "light", ".", []).astype(float)

        west, east = block([-4000, -4000, 0, 0]), block([0, -4000, 4000, 0])
        across = np.abs(west[:, -1, :3] - east[:, 0, :3]).mean()
        within = np.abs(west[:, -1, :3] - west[:, 0, :3]).mean()
        self.assertLess(across, 4)
        self.assertLess(across * 3, within)

    def test_tiles_near_the_flights_bake_finer_light_that_meets_the_blocks(self):
        # Tiles of the finest level get light maps of their own; a block
        # whose tiles all have their own is left out. Relief and fine noise
        # are read at world places, so a tile's map and its neighbouring
        # block's agree along their shared edge.
        desc, objects = self.terrain([[-3500, -3500, 100], [-500, -500, 100]],
                                     [{"near": 200, "cells": 16}, {"cells": 4}])
        desc["lightMaps"]["tiles"] = [{"level": 0, "size": [64, 64]}]
        desc["lightMaps"]["picture"] = {
            "generator": "lightMap", "size": [16, 16], "sun": [200, 10], "shadows": False,
            "relief": [{"metres": 600, "height": 40, "seed": 5}],
            "tint": {"flat": "#6A8A3C", "fine": [{"metres": 500, "amount": 0.3, "seed": 6}],
                     "patches": [{"color": "#203018", "cover": 0.4, "metres": 700, "seed": 4}]}}
        images, materials, nodes = terrain.expand(desc, "terrain", objects)
        # The flight crosses the four tiles of block 00 (x and y -4000..0).
        names = [image["name"] for image in images]
        self.assertEqual([n for n in names if "Tile" in n], [f"GroundTileLight{t}.dds" for t in ("0000", "0001",
                                                                                                 "0100", "0101")])
        self.assertEqual(sorted(n for n in names if "Tile" not in n),
                         ["GroundLight0001.dds", "GroundLight0100.dds", "GroundLight0101.dds"])
        materials_of = {node["name"]: node["mesh"][0]["material"] for node in nodes}
        self.assertEqual(materials_of["Ground0001"], "GroundTileLit0001")
        self.assertEqual(materials_of["Ground0002"], "GroundLit0001")
        tile = make_geometry(nodes[1]["mesh"][0]["geometry"], "tile", ".", [])[0]
        self.assertAlmostEqual(float(tile["uv"][:, 1, 0].min()), 0.0)
        self.assertAlmostEqual(float(tile["uv"][:, 1, 0].max()), 1.0)
        by_name = {image["name"]: image for image in images}
        fine = make_picture(by_name["GroundTileLight0001.dds"]["picture"], "tile", ".", []).astype(float)
        coarse = make_picture(by_name["GroundLight0001.dds"]["picture"], "block", ".", []).astype(float)
        self.assertEqual(fine.shape[:2], (64, 64))
        # Tile 01 (x -2000..0, y -4000..-2000) meets block 01 (x 0..4000,
        # y -4000..0) at x = 0, along the lower half of the block's edge.
        edge_fine = fine[:, -1, :3].reshape(8, 8, 3).mean(axis=1)
        across = np.abs(edge_fine - coarse[:8, 0, :3]).mean()
        within = np.abs(coarse[:8, 0, :3] - coarse[:8, -1, :3]).mean()
        self.assertLess(across * 3, within)

    def test_shore_cells_keep_to_a_band_along_the_seen_water_and_leave_no_crack(self):
        # A flight along the lake's south side: the shore's cells only in a
        # band along the edge it passes (the north shore is too far), the
        # rest of those tiles drawn as one cell a block, no crack between a
        # finer block and a coarser one, within a tile or across two (their
        # common edge is cut the same on both sides), blocks of 2 or 4 cells.
        for block in (2, 4):
            with self.subTest(block=block):
                self.check_shore_band(block)

    def check_shore_band(self, block):
        desc, objects = self.terrain([[-1500, -1400, 100], [2500, -1400, 100]], [{"cells": 8}])
        desc["shore"] = {"basin": 0, "cells": 32, "within": 0, "near": 700, "band": 150, "block": block}
        plan = terrain.plan(desc, "terrain", objects)
        shore_tiles = {key for key, cells in np.ndenumerate(plan["cells"]) if cells == 32}
        self.assertEqual(set(plan["fine"]), shore_tiles)
        self.assertEqual(len(shore_tiles), 2)
        _, _, nodes = terrain.expand(desc, "terrain", objects)
        borders = {}
        for node in nodes:
            geometry = node["mesh"][0]["geometry"]
            if "fine" not in geometry:
                continue
            data, indices = shapes.shape_mesh(geometry, node["name"])
            self.assertLess(len(indices) // 3, 2 * 32 * 32)
            edges = {}
            for a, b, c in indices.reshape(-1, 3):
                for e in ((a, b), (b, c), (c, a)):
                    edges[tuple(sorted(e))] = edges.get(tuple(sorted(e)), 0) + 1
            self.assertLessEqual(max(edges.values()), 2)
            x0, y0, x1, y1 = geometry["region"]
            p = data["p"]
            for (a, b), count in edges.items():
                if count == 1:
                    # An edge used once lies along the tile's border.
                    line = [(axis, p[a, axis]) for axis, lo, hi in ((0, x0, x1), (1, y0, y1))
                            if p[a, axis] == p[b, axis] and p[a, axis] in (lo, hi)]
                    self.assertTrue(line, "a crack inside a tile")
                    borders.setdefault(line[0], {}).setdefault(node["name"], set()).add(
                        tuple(sorted((float(p[a, 1 - line[0][0]]), float(p[b, 1 - line[0][0]])))))
        shared = 0
        for tiles in borders.values():
            if len(tiles) == 2:
                a, b = tiles.values()
                lo = max(min(s[0] for s in a), min(s[0] for s in b))
                hi = min(max(s[1] for s in a), max(s[1] for s in b))
                if lo < hi:
                    shared += 1
                    self.assertEqual({s for s in a if lo <= s[0] < hi}, {s for s in b if lo <= s[0] < hi})
        self.assertEqual(shared, 1)
        outline = shapes.lookup("Valley", "test").outline(0)[0]

        def kept(points):
            result = []
            for x, y in points:
                r, c = int((y + 4000) // 2000), int((x + 4000) // 2000)
                blocks = plan["fine"].get((r, c))
                size = 2000 / (32 // block)
                i, j = int((y + 4000 - r * 2000) // size), int((x + 4000 - c * 2000) // size)
                result.append(bool(blocks and blocks[i + 1][j + 1]))
            return result

        self.assertTrue(all(kept(outline[outline[:, 1] < np.percentile(outline[:, 1], 5)])))
        self.assertFalse(any(kept(outline[outline[:, 1] > np.percentile(outline[:, 1], 95)])))

    def test_far_tiles_join_in_groups_within_their_blocks_and_draw_the_same_triangles(self):
        # The coarsest tiles of one light-map block become one object, the
        # finer ones keep theirs; every tile's triangles are drawn as before,
        # under the same material.
        desc, objects = self.terrain([[-3500, -3500, 100], [-500, -3500, 100]],
                                     [{"near": 0, "cells": 16}, {"near": 2500, "cells": 8}, {"cells": 2}])

        def triangles(nodes):
            drawn = {}
            for node in nodes:
                data, indices = make_geometry(node["mesh"][0]["geometry"], node["name"], ".", [])
                corners = np.round(data["p"][indices.reshape(-1, 3)], 3)
                drawn.setdefault(node["mesh"][0]["material"], set()).update(
                    tuple(map(tuple, sorted(map(tuple, t)))) for t in corners)
            return drawn

        _, _, alone = terrain.expand(desc, "terrain", objects)
        far = {node["name"] for node in alone} - {f"Ground{r:02d}{c:02d}" for r in range(4) for c in range(4)
                                                   if terrain.plan(desc, "t", objects)["cells"][r, c] > 2}
        desc["farGroups"] = [2, 2]
        _, _, grouped = terrain.expand(desc, "terrain", objects)
        names = [node["name"] for node in grouped]
        # Block 00 has no far tile, block 01 a single one (its own name),
        # blocks 10 and 11 four each.
        self.assertEqual(sorted(n for n in names if "Far" in n), ["GroundFar0200", "GroundFar0202"])
        self.assertEqual(sorted(set(names) & far), ["Ground0103"])
        self.assertEqual(len(grouped), len(alone) - len(far) + 3)
        self.assertEqual(triangles(grouped), triangles(alone))
        for groups in ([3, 1], [1, 4]):
            desc["farGroups"] = groups
            with self.assertRaises(DescriptionError):
                terrain.plan(desc, "terrain", objects)

    def test_levels_that_do_not_divide_one_another_are_refused(self):
        desc, objects = self.terrain([[0, 0, 100], [100, 0, 100]], [{"near": 0, "cells": 12}, {"cells": 8}])
        with self.assertRaises(DescriptionError):
            terrain.plan(desc, "terrain", objects)


class ShorePlacement(unittest.TestCase):
    def test_an_object_on_the_shore_stands_at_the_waters_edge_on_the_ground(self):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        scene = PackBuilder(Scene_pb2, {"shapes": {"Valley": VALLEY}, "objects": [
            {"name": "Jetty", "ground": {"shape": "Valley", "shore": {"basin": 0, "angle": 45, "inland": 0}}}]},
            ".").build()
        x, y, z = scene.geomObject[0].object.matrixFrame[0].matrix.values[12:15]
        valley = shapes.lookup("Valley", "test")
        self.assertAlmostEqual(z, float(valley.height(x, y)), places=2)
        level = valley.basins[0][3] - 4
        self.assertGreater(z, level)
        self.assertLess(z, level + 5)
        self.assertGreater(x, 500)
        self.assertGreater(y, -300)

    def test_a_drape_lies_on_the_drawn_ground_and_a_boat_on_the_water(self):
        # The ground as its tiles draw it: the field's own lattice, cut into
        # flat triangles; a drape turned and set on the shore must follow
        # those triangles at its lift, not the smooth field between them.
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        shore = {"basin": 0, "angle": 45, "inland": 40}
        scene = PackBuilder(Scene_pb2, {"shapes": {"Valley": VALLEY}, "objects": [
            {"name": "Yard", "transform": {"rotation": [0, 0, 30]}, "ground": {"shape": "Valley", "shore": shore},
             "mesh": [{"vertexFormat": "XYZ|NORMAL|TEX1", "geometry": {
                 "generator": "drape", "shape": "Valley", "size": [900, 700], "cells": [9, 7], "lift": 0.5}}]},
            {"name": "Boat", "ground": {"shape": "Valley", "shore": dict(shore, inland=-30),
                                         "afloat": {"basin": 0, "below": 4}}}]}, ".").build()
        valley = shapes.lookup("Valley", "test")
        yard = scene.geomObject[0]
        m = np.array(yard.object.matrixFrame[0].matrix.values).reshape(4, 4)
        mesh = yard.meshFrame[0].mesh[0]
        local = np.frombuffer(mesh.vertices, dtype=np.float32).reshape(mesh.numVertices, -1)[:, :3]
        world = np.concatenate([local, np.ones((len(local), 1))], axis=1) @ m
        tile = make_geometry({"generator": "shape", "shape": "Valley", "region": [-4000, -4000, 4000, 4000],
                              "cells": [valley.resolution - 1] * 2}, "tile", ".", [])
        a, b, c = (tile[0]["p"][tile[1].reshape(-1, 3)][:, k] for k in range(3))
        drawn = []
        for x, y in world[:, :2]:
            # Barycentric weights of (x, y) in every triangle's plan; it lies in one.
            d = (b[:, 1] - c[:, 1]) * (a[:, 0] - c[:, 0]) + (c[:, 0] - b[:, 0]) * (a[:, 1] - c[:, 1])
            wa = ((b[:, 1] - c[:, 1]) * (x - c[:, 0]) + (c[:, 0] - b[:, 0]) * (y - c[:, 1])) / d
            wb = ((c[:, 1] - a[:, 1]) * (x - c[:, 0]) + (a[:, 0] - c[:, 0]) * (y - c[:, 1])) / d
            inside = np.flatnonzero(np.minimum(np.minimum(wa, wb), 1 - wa - wb) >= -1e-9)[0]
            drawn.append(wa[inside] * a[inside, 2] + wb[inside] * b[inside, 2]
                         + (1 - wa[inside] - wb[inside]) * c[inside, 2])
        np.testing.assert_allclose(world[:, 2], np.array(drawn) + 0.5, atol=0.01)
        smooth = valley.height(world[:, 0], world[:, 1]) + 0.5
        self.assertGreater(np.abs(world[:, 2] - smooth).max(), 0.05, "the test ground is curved enough to tell")
        z = scene.geomObject[1].object.matrixFrame[0].matrix.values[14]
        self.assertAlmostEqual(z, valley.basins[0][3] - 4, places=3)

    def test_a_mirror_lays_the_image_where_the_eye_sees_it_on_the_water(self):
        # A post standing in the shallows, turned and placed on the shore,
        # half of it under the water: its image flattened onto the water
        # must lie on each ray from the eye to the post's mirror image (the
        # point turned over about the water's level), face up, and nothing
        # of the part under the water may show.
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        shapes.register({"Valley": VALLEY})
        level = shapes.lookup("Valley", "test").basins[0][3] - 4
        shore = {"basin": 0, "angle": 45, "inland": -20}
        post = {"generator": "box", "size": [2, 3, 12], "transform": {"position": [0, 0, 2]}}
        mirror = {"generator": "mirror", "of": [{"object": "Post", "meshes": [1]}], "shape": "Valley", "basin": 0,
                  "below": 4, "eye": [0, 0, 0], "lift": 0.1, "uvTile": 80}
        description = {"shapes": {"Valley": VALLEY}, "objects": [
            {"name": "Post", "transform": {"rotation": [0, 0, 25]},
             "ground": {"shape": "Valley", "shore": shore, "afloat": {"basin": 0, "below": 4}},
             "mesh": [{"geometry": {"generator": "box", "size": [1, 1, 1]}}, {"geometry": post}]},
            {"name": "Image", "transform": {"position": [7, -3, 0], "rotation": [0, 0, -40]},
             "mesh": [{"vertexFormat": "XYZ|NORMAL|TEX1", "geometry": mirror}]}]}
        x, y = shapes.lookup("Valley", "test").shore_point(0, 45, -20)
        # An object named with an eye of its own is cast from that eye, not
        # the mesh's.
        for eye, own in (([x - 60, y - 25, 15], False), ([x + 30, y + 90, 40], False), ([x + 30, y + 90, 40], True)):
            with self.subTest(eye=eye, own=own):
                mirror["eye"] = [x - 200, y + 10, 25] if own else eye
                mirror["of"][0].pop("eye", None)
                if own:
                    mirror["of"][0]["eye"] = eye
                scene = PackBuilder(Scene_pb2, description, ".").build()
                image = scene.geomObject[1]
                m = np.array(image.object.matrixFrame[0].matrix.values).reshape(4, 4)
                mesh = image.meshFrame[0].mesh[0]
                vertices = np.frombuffer(mesh.vertices, dtype=np.float32).reshape(mesh.numVertices, -1)
                world = (np.concatenate([vertices[:, :3], np.ones((mesh.numVertices, 1))], axis=1) @ m)[:, :3]
                np.testing.assert_allclose(world[:, 2], level + 0.1, atol=1e-3)
                np.testing.assert_allclose(vertices[:, 3:6] @ m[:3, :3], np.tile([0, 0, 1], (mesh.numVertices, 1)),
                                           atol=1e-5)
                np.testing.assert_allclose(vertices[:, 6:8], np.stack([world[:, 0], -world[:, 1]], axis=1) / 80,
                                           rtol=1e-5)
                # The post's corners over the water, turned over: every one
                # is seen through a vertex of the image, and every vertex
                # shows one of them (or the waterline, where the part under
                # the water was cut off).
                pm = np.array(scene.geomObject[0].object.matrixFrame[0].matrix.values).reshape(4, 4)
                box = make_geometry(post, "post", ".", [])[0]["p"]
                corners = (np.concatenate([box, np.ones((len(box), 1))], axis=1) @ pm)[:, :3]
                self.assertLess(corners[:, 2].min(), level, "the post stands in the water")
                corners[:, 2] = 2 * level - np.maximum(corners[:, 2], level)
                seen = np.array([eye[0], eye[1], level + eye[2]])
                rays = (world - seen) / np.linalg.norm(world - seen, axis=1, keepdims=True)
                aims = (corners - seen) / np.linalg.norm(corners - seen, axis=1, keepdims=True)
                self.assertLess(np.abs(rays @ aims.T - 1).min(axis=1).max(), 1e-9)
                self.assertLess(np.abs(rays @ aims.T - 1).min(axis=0).max(), 1e-9)
                triangles = np.frombuffer(mesh.indices, dtype=np.uint16).reshape(-1, 3)
                a, b, c = (world[triangles[:, k]] for k in range(3))
                self.assertGreater(np.cross(b - a, c - a)[:, 2].min(), 0)


class BankMirror(unittest.TestCase):
    """The bank and the shade of the mirror images near a shore
    (scenepack/reflection.py), each image checked against rays the test
    casts itself from the eye to the thing turned over about the water."""

    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.valley = shapes.lookup("Valley", "test")
        self.level = self.valley.basins[0][3] - 4
        self.shore = np.array(self.valley.shore_point(0, 45, 0))

    def mirror(self, eye, **settings):
        desc = dict({"generator": "mirror", "shape": "Valley", "basin": 0, "below": 4, "eye": eye, "lift": 0.1}, **settings)
        data, indices = reflection.mirror(desc, "test", np.eye(4).ravel(), None)
        return data, indices.reshape(-1, 3), np.array([eye[0], eye[1], self.level + eye[2]])

    def check_flat_and_up(self, data, triangles):
        np.testing.assert_allclose(data["p"][:, 2], self.level + 0.1, atol=1e-6)
        a, b, c = (data["p"][triangles[:, k]] for k in range(3))
        self.assertGreater(np.cross(b - a, c - a)[:, 2].min(), 0, "every image faces up")
        # Only over the water: over a shore that rises less than "lift" out
        # of it an image stood over the ground as a dark sheet.
        ground = self.valley.height(data["p"][:, 0], data["p"][:, 1])
        self.assertLess(ground.max(), self.level + 0.1, "no image lies over the dry shore")

    def lattice_seen(self, center, cell, data, seen):
        """The ground lattice's heights and its points turned over about the
        water (the part under it cut off), and how far each image vertex's
        ray from the eye misses each of them (0: on its ray)."""
        k = np.arange(-12, 13) * cell
        x, y = np.meshgrid(center[0] + k, center[1] + k)
        z = self.valley.height(x.ravel(), y.ravel())
        lattice = np.stack([x.ravel(), y.ravel(), 2 * self.level - np.maximum(z, self.level)], axis=1)
        rays = (data["p"] - seen) / np.linalg.norm(data["p"] - seen, axis=1, keepdims=True)
        aims = (lattice - seen) / np.linalg.norm(lattice - seen, axis=1, keepdims=True)
        return z, lattice, np.abs(rays @ aims.T - 1)

    def test_the_bank_is_laid_where_the_eye_sees_it_mirrored_and_only_over_water(self):
        cell = 10.0
        ground = {"center": [float(self.shore[0]), float(self.shore[1])], "radius": 120, "cell": cell}
        out = (self.shore - [500, -300]) / np.linalg.norm(self.shore - [500, -300])
        for over in (-150, -60):
            for height in (8, 30):
                eye = [float(self.shore[0] + over * out[0]), float(self.shore[1] + over * out[1]), height]
                with self.subTest(over=over, height=height):
                    data, triangles, seen = self.mirror(eye, ground=ground)
                    self.check_flat_and_up(data, triangles)
                    # Its second set is the lake's own, so a picture laid
                    # once over the whole lake runs on under the image.
                    cx, cy, radius = self.valley.basins[0][:3]
                    np.testing.assert_allclose(data["uv"][:, 1, 0], (data["p"][:, 0] - cx) / (2 * radius) + 0.5)
                    np.testing.assert_allclose(data["uv"][:, 1, 1], 0.5 - (data["p"][:, 1] - cy) / (2 * radius))
                    # The lattice's points, turned over about the water
                    # (the part under it cut off): each image vertex lies on
                    # the ray to one of them.
                    z, lattice, match = self.lattice_seen(ground["center"], cell, data, seen)
                    on_lattice = match.min(axis=1) < 1e-9
                    source = match.argmin(axis=1)
                    # The rest are where the bank's triangles meet the water:
                    # nothing under the water is mirrored (turned onto the
                    # level it would keep its place out over the water, a spike).
                    self.assertTrue((z[source[on_lattice]] >= self.level).all())
                    # or where the images are cut along the shore.
                    waterline = seen + (data["p"] - seen) * ((seen[2] - self.level) / (seen[2] - data["p"][:, 2]))[:, None]
                    at_shore = np.abs(self.valley.height(data["p"][:, 0], data["p"][:, 1]) - self.level) < 0.5
                    np.testing.assert_allclose(self.valley.height(*waterline[~on_lattice & ~at_shore, :2].T),
                                               self.level, atol=0.5)
                    self.assertGreater(len(triangles), 10, "the bank shows in the water")

    def test_the_banks_image_pales_into_the_water_toward_the_rim_of_its_patch(self):
        # Cut off at the patch's rim, the bank's dark image ended on the
        # water in a straight-edged wedge.
        cell, radius, fade = 10.0, 120.0, 40.0
        center = self.shore + [25.0, 25.0]
        ground = {"center": [float(center[0]), float(center[1])], "radius": radius, "cell": cell, "fade": fade}
        out = (self.shore - [500, -300]) / np.linalg.norm(self.shore - [500, -300])
        eye = [float(self.shore[0] - 90 * out[0]), float(self.shore[1] - 90 * out[1]), 20]
        shade = {"near": 0.3, "far": 0.6, "metres": 60}
        data, triangles, seen = self.mirror(eye, ground=ground, shade=shade)
        self.check_flat_and_up(data, triangles)
        # Where each image vertex's ray meets the lattice point it shows.
        _, lattice, match = self.lattice_seen(center, cell, data, seen)
        on_lattice = match.min(axis=1) < 1e-9
        away = np.hypot(*(lattice[match.argmin(axis=1), :2] - center).T)
        alpha = data["diffuse"][:, 3]
        rim = on_lattice & (away > radius - cell)
        inner = on_lattice & (away < radius - cell - fade)
        self.assertTrue(rim.any() and inner.any(), "the image reaches the rim and the inner patch over the water")
        np.testing.assert_allclose(alpha[rim], 1.0, atol=0.02)
        self.assertLessEqual(alpha[inner].max(), 0.6 + 1e-9)

    def test_images_follow_the_shore_the_ground_is_drawn_with(self):
        # The drawn ground's long flat cells lie under or over the smooth
        # field: the bank's image begun at the field's own shoreline lay out
        # on the drawn water as a thin dark line, or sank under drawn land.
        from scenepack import drape
        ground = {"center": [float(self.shore[0]), float(self.shore[1])], "radius": 300, "cell": 10.0}
        out = (self.shore - [500, -300]) / np.linalg.norm(self.shore - [500, -300])
        eye = [float(self.shore[0] - 120 * out[0]), float(self.shore[1] - 120 * out[1]), 20]
        drawn = {}
        for lattice in (None, 250.0):
            settings = {"ground": ground} if lattice is None else {"ground": ground, "lattice": lattice}
            data, triangles, _ = self.mirror(eye, **settings)
            middle = data["p"][triangles].mean(axis=1)
            drawn[lattice] = drape.drawn_height(self.valley, middle[:, 0], middle[:, 1], 250.0) - self.level
        self.assertGreater(drawn[None].max(), 0.3, "the smooth field's image strays over the drawn land")
        self.assertLess(drawn[250.0].max(), 0.05)

    def test_the_shade_pales_away_from_what_is_mirrored_and_follows_the_shore(self):
        # A post in the lake's middle (no shore shade) and one a metre out
        # from its shore, seen from the lake's side, where the round basin's
        # shade toward its rim (900 m from the middle; 1000 m wide, by half)
        # darkens the lake's water.
        post = {"generator": "box", "size": [1, 1, 20], "transform": {"position": [0, 0, 8]}}
        box = make_geometry(post, "post", ".", [])
        middle = np.array([500.0, -300.0])
        edge = np.array(self.valley.shore_point(0, 300, -1))
        lake = 1 - 0.5 * (1 - (900 - np.linalg.norm(edge - middle)) / 1000)
        self.assertLess(lake, 0.8, "the shore's shade is deep enough to tell")
        for place, shore, expected in ((middle, None, 1.0), (edge, {"metres": 1000, "share": 0.5}, lake)):
            for near, far in ((0.3, 0.9), (0.6, 0.6)):
                with self.subTest(place=list(place), near=near, far=far):
                    m = np.eye(4)
                    m[3, :3] = [place[0], place[1], self.level]
                    shade = {"near": near, "far": far, "metres": 10}
                    if shore:
                        shade["shore"] = shore
                    desc = {"generator": "mirror", "of": ["Post"], "shape": "Valley", "basin": 0, "below": 4,
                            "eye": [float(place[0] - 40), float(place[1] + 70), 20], "lift": 0.1, "shade": shade}
                    data, _ = reflection.mirror(desc, "test", np.eye(4).ravel(), lambda name: ([box], m.ravel()))
                    alpha = data["diffuse"][:, 3]
                    # Its waterline touches the post; its top's image lies
                    # far from the top it mirrors.
                    self.assertAlmostEqual(alpha.min(), near * expected, delta=0.03)
                    self.assertAlmostEqual(alpha.max(), far * expected, delta=0.03)

    def test_a_lit_window_throws_its_light_down_the_water_toward_the_eye(self):
        # From some 20 m up a window's own image lies on a gentle bank,
        # hidden: the water under a lit house mirrored the far ranges with
        # no sign of its lamps. Its light, broken by the ripples, shows as a
        # streak down the water from the shore toward the eye; a window on
        # the far side of the house throws none that way.
        out = (self.shore - [500, -300]) / np.linalg.norm(self.shore - [500, -300])
        hut = self.shore + 12 * out
        # Two windows 2 m up the hut's walls toward the lake and away.
        window = {"generator": "box", "size": [1.2, 0.1, 1.0]}
        panes = [dict(window, transform={"position": [float(4 * side * out[0]), float(4 * side * out[1]), 2.0]})
                 for side in (-1, 1)]
        lamps = make_geometry({"generator": "join", "parts": panes}, "lamps", ".", [])
        m = np.eye(4)
        m[3, :3] = [hut[0], hut[1], float(self.valley.height(*hut))]
        facing = hut - 4 * out
        eye = [float(self.shore[0] - 110 * out[0] - 20 * out[1]), float(self.shore[1] - 110 * out[1] + 20 * out[0]), 20]
        glints = {"reach": 30, "spread": 1.0, "share": 0.7, "rows": 12}
        desc = {"generator": "mirror", "of": ["Hut"], "shape": "Valley", "basin": 0, "below": 4, "eye": eye,
                "lift": 0.1, "glints": glints}
        data, triangles = reflection.mirror(desc, "test", np.eye(4).ravel(), lambda name: ([lamps], m.ravel()))
        triangles = triangles.reshape(-1, 3)
        np.testing.assert_allclose(data["p"][:, 2], self.level + 0.1, atol=1e-6)
        a, b, c = (data["p"][triangles[:, k]] for k in range(3))
        self.assertGreater(np.cross(b - a, c - a)[:, 2].min(), 0, "every streak faces up")
        p, alpha = data["p"][:, :2], data["diffuse"][:, 3]
        # It begins at the image of the window's foot, where the eye would
        # see the window itself in a still mirror, and runs out onto the
        # water (not cut along the shore: turned toward each camera, the
        # bank's depth hides what lies under it).
        foot = reflection.flatten([[facing[0], facing[1], m[3, 2] + 1.5]], self.level, [eye[0], eye[1], self.level + 20], 0.1)
        self.assertAlmostEqual(float(np.linalg.norm(p - foot[0, :2], axis=1).min()), 0.0, places=6)
        self.assertLess(self.valley.height(*p.T).min(), self.level, "it reaches the water")
        np.testing.assert_array_equal(data["diffuse"][:, :3], 0.0)
        # Along the line from the window facing the eye, no wider than the
        # window spread (its clear sides half as wide again), between the
        # shore and the eye.
        toward = (np.array(eye[:2]) - facing) / np.linalg.norm(np.array(eye[:2]) - facing)
        along = (p - facing) @ toward
        across = np.abs((p - facing) @ [-toward[1], toward[0]])
        self.assertLessEqual(across.max(), 1.5 * 1.2 * (1 + glints["spread"]) / 2 + 1e-6)
        self.assertTrue((alpha[across > 1.2] == 0).all(), "clear at its sides")
        self.assertTrue((along > 0).all() and (along < np.linalg.norm(np.array(eye[:2]) - facing)).all())
        # It fades toward the eye, to nothing "reach" metres past the
        # window's image, and is never brighter than its share.
        middle = across < 1e-6
        order = np.nonzero(middle)[0][np.argsort(along[middle])]
        # (Cut along the shore, a point on a quad's diagonal may lie a
        # little off the smooth fall.)
        self.assertTrue((np.diff(alpha[order]) <= 0.02).all())
        self.assertGreater(alpha[order[0]] - alpha[order[-1]], 0.5)
        self.assertLessEqual(alpha.max(), glints["share"] + 1e-9)
        self.assertAlmostEqual(alpha[order[-1]], 0.0)
        for bad in ({"reach": 0}, {"share": 1.5}, {"rows": 0}, {"spread": -1}, {"width": 2}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                reflection.mirror(dict(desc, glints=dict(glints, **bad)), "test", np.eye(4).ravel(),
                                  lambda name: ([lamps], m.ravel()))


class CameraFlights(unittest.TestCase):
    def build(self, eyes, clearance):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        description = {"shapes": {"Valley": VALLEY}, "objects": [{
            "name": "Camera01_10_01", "type": "camera",
            "projection": {"fovY": 55, "aspect": 1.333, "near": 30, "far": 890000},
            "animation": {"path": {"kind": "spline", "ground": "Valley", "clearance": clearance, "duration": 10,
                                   "eyes": eyes, "targets": [[3000, 0, 0]] * len(eyes)}}}]}
        return PackBuilder(Scene_pb2, description, ".").build()

    def test_a_flight_below_its_clearance_is_refused_and_one_above_is_kept(self):
        eyes = [[-1500, -1500, 300], [0, 0, 300], [1500, 1500, 300]]
        with self.assertRaises(DescriptionError) as raised:
            self.build(eyes, 400)
        self.assertIn("closer than the clearance of 400 m", str(raised.exception))
        scene = self.build(eyes, 100)
        frames = scene.camera[0].object.matrixFrame
        self.assertEqual(len(frames), 41)
        self.assertEqual(frames[-1].time, 10000)
        # The eye passes through the given points, their heights over the ground.
        valley = shapes.lookup("Valley", "test")
        middle = frames[20].matrix.values
        self.assertAlmostEqual(middle[12], 0.0, places=3)
        self.assertAlmostEqual(middle[14], float(valley.height(0, 0)) + 300, places=2)


class DetailTexture(unittest.TestCase):
    def test_far_levels_fade_to_the_mean_and_near_ones_keep_their_detail(self):
        # A detail texture tiling every few metres would show its repeats
        # from afar: its levels from "fadeMips"' first on fade to its mean
        # colour, wholly by the second, and the tone stays what it was.
        data, size = make_image_file({"name": "Detail.dds", "format": "dds", "pixelFormat": "A8R8G8B8",
                                      "fadeMips": [2, 3],
                                      "picture": {"generator": "groundDetail", "size": [64, 64], "seed": 2}},
                                     "image", ".", [])
        self.assertEqual(size, (64, 64))
        levels, offset = [], 128
        for side in (64, 32, 16, 8, 4, 2, 1):
            levels.append(np.frombuffer(data, np.uint8, side * side * 4, offset).reshape(side, side, 4)[..., :3]
                          .astype(float))
            offset += side * side * 4
        self.assertEqual(offset, len(data))
        spread = [level.reshape(-1, 3).std(axis=0).mean() for level in levels]
        self.assertGreater(spread[0], 10)
        self.assertGreater(spread[1], 5)
        self.assertLess(spread[2], spread[1] * 0.7)
        self.assertLess(max(spread[3:]), 1)
        np.testing.assert_allclose(levels[3].mean(axis=(0, 1)), levels[0].mean(axis=(0, 1)), atol=2)

    def test_kept_contrast_holds_the_middle_levels_spread_and_tone(self):
        # Averaged, bright blades and dark gaps turn to an even grey a few
        # tens of metres off; kept, the levels there spread round their mean
        # by the given share of the first level's spread, their tone as it was.
        def levels(**extra):
            data, _ = make_image_file(dict({"name": "Detail.dds", "format": "dds", "pixelFormat": "A8R8G8B8",
                                            "picture": {"generator": "groundDetail", "size": [256, 256], "seed": 2,
                                                        "blades": 90, "gaps": 0.6}},
                                           **extra), "image", ".", [])
            out, offset = [], 128
            for side in (256, 128, 64, 32):
                out.append(np.frombuffer(data, np.uint8, side * side * 4, offset).reshape(side, side, 4)[..., :3]
                           .astype(float))
                offset += side * side * 4
            return out

        def spread(level):
            return (level @ np.array([0.3, 0.59, 0.11])).std()

        plain, kept = levels(), levels(keepContrast=[0.95, 0.9])
        np.testing.assert_allclose(kept[0], plain[0])
        self.assertLess(spread(plain[3]), spread(plain[0]) * 0.7)
        for k, share in ((1, 0.95), (2, 0.9), (3, 0.9)):
            # As far as the bright tone leaves room under white.
            self.assertGreater(spread(kept[k]), spread(kept[0]) * share * 0.8, k)
            np.testing.assert_allclose(kept[k].mean(axis=(0, 1)), plain[k].mean(axis=(0, 1)), atol=3)
        with self.assertRaises(DescriptionError):
            levels(keepContrast=[0])

    def test_a_closed_sward_of_mixed_blades_varies_in_hue_not_in_dark_blotches(self):
        # Tufts of many blades leave dark bare ground between them, which a
        # few tens of metres off reads as grey blotches; small tufts close the
        # sward, and dry blades among green ones vary its hue there instead.
        base = {"generator": "groundDetail", "size": [256, 256], "seed": 4, "blades": 90, "gaps": 0.6, "soil": 0.03}
        clustered = make_picture(base, "clustered", ".", []).astype(float)[..., :3]
        closed = make_picture(dict(base, tuftBlades=4), "closed", ".", []).astype(float)[..., :3]
        mixed = make_picture(dict(base, straw=0.4, strawColor="#FFD890"), "mixed", ".", []).astype(float)[..., :3]

        def level(picture, factor=8):
            side = picture.shape[0] // factor
            return picture.reshape(side, factor, side, factor, 3).mean(axis=(1, 3))

        def dark_share(picture):
            grey = level(picture) @ np.array([0.3, 0.59, 0.11])
            return (grey < grey.mean() * 0.85).mean()

        def hue_spread(picture):
            rgb = level(picture)
            return (rgb[..., 0] - rgb[..., 2]).std()

        self.assertLess(dark_share(closed), dark_share(clustered) * 0.7)
        self.assertGreater(hue_spread(mixed), hue_spread(clustered) * 1.4)

    def test_clumps_keep_the_grain_in_the_smaller_levels_and_the_picture_still_tiles(self):
        # Blades and stones average away in the levels read a few tens of
        # metres off; clumps of coarse grass a metre across stay there. Their
        # blur wraps round the edges, so the tiling shows no seam.
        base = {"generator": "groundDetail", "size": [256, 256], "seed": 4}
        plain = make_picture(base, "plain", ".", []).astype(float)[..., :3]
        clumped = make_picture(dict(base, tussocks=1.5, tussockSize=[3, 10], patches=0.35, contrast=1.3),
                               "clumped", ".", []).astype(float)[..., :3]

        # The level a texel of which covers what 8 x 8 do in the 512 x 512 picture.
        def level(picture, factor):
            side = picture.shape[0] // factor
            return picture.reshape(side, factor, side, factor, 3).mean(axis=(1, 3))

        spread = [level(p, 4).reshape(-1, 3).std(axis=0).mean() for p in (plain, clumped)]
        self.assertGreater(spread[1], spread[0] * 1.5)
        grey = clumped.mean(axis=2)
        seam = np.abs(grey[:, 0] - grey[:, -1]).mean()
        inside = np.mean([np.abs(grey[:, i] - grey[:, i + 1]).mean() for i in range(grey.shape[1] - 1)])
        self.assertLess(seam, inside * 1.5)
        seam_rows = np.abs(grey[0] - grey[-1]).mean()
        self.assertLess(seam_rows, inside * 1.5)

    def test_flowers_stand_brighter_than_the_grass_in_drifts_and_the_tone_stays(self):
        # A detail map multiplies the light under it: flowers need room over
        # the grass's tone, which a darker mean gives them. They lie in
        # drifts, so the sward differs from one stretch to the next.
        base = {"generator": "groundDetail", "size": [256, 256], "seed": 4, "mean": 0.6}
        plain = make_picture(base, "plain", ".", []).astype(float)[..., :3]
        flowered = make_picture(dict(base, flowers={"clusters": 1.0, "flecks": [20, 40], "spread": 3, "drift": 4,
                                                    "colors": ["#FFFFFF", "#FFE860"], "bright": 1.8}),
                                "flowered", ".", []).astype(float)[..., :3]
        grey = [p @ np.array([0.3, 0.59, 0.11]) for p in (plain, flowered)]
        for g in grey:
            self.assertAlmostEqual(g.mean(), 0.6 * 255, delta=3)
        # The same sward under them: the heads are where the picture changed.
        heads = grey[1] > grey[0] * 1.25
        self.assertGreater(heads.mean(), 0.005)
        self.assertGreater(grey[1][heads].mean(), grey[1].mean() * 1.4)
        # Counted over squares of 32 texels: none in some, many in others.
        per_square = heads.reshape(8, 32, 8, 32).sum(axis=(1, 3))
        self.assertLess(per_square.min(), per_square.max() * 0.1)
        with self.assertRaises(DescriptionError):
            make_picture(dict(base, flowers=[1]), "bad", ".", [])

    def test_a_light_map_stored_brighter_pays_for_a_darker_detail_map(self):
        # The light map's "gain" and the detail's darker mean cancel: the
        # ground seen from afar, where the detail is its mean, is as it was.
        shapes.register({"Valley": VALLEY})
        base = {"generator": "lightMap", "size": [32, 32], "shape": "Valley", "sun": [180, 15], "shadows": False,
                "sunStrength": 0.4, "skyColor": "#303848"}
        plain = make_picture(base, "light", ".", []).astype(float)[..., :3]
        gained = make_picture(dict(base, gain=1.5), "light", ".", []).astype(float)[..., :3]
        self.assertLess(plain.max(), 255 / 1.5)
        np.testing.assert_allclose(gained * 0.62, plain * 0.93, atol=1.5)


    def test_a_second_sward_in_the_alpha_keeps_the_tone_and_its_spread_in_the_levels(self):
        # The detail's alpha is a second layout's brightness, which the
        # ground's effect lays where the light map's alpha asks: at the
        # first's mean, so the tone does not change where it lies, and
        # another layout, not the first's brightness again. The first is as
        # it was, and the smaller levels keep the second's spread as they
        # keep the first's.
        base = {"generator": "groundDetail", "size": [256, 256], "seed": 4, "mean": 0.6}
        one = make_picture(base, "one", ".", []).astype(float)
        two = make_picture(dict(base, second={"seed": 5, "straw": 0.5}), "two", ".", []).astype(float)
        np.testing.assert_allclose(two[..., :3], one[..., :3])
        self.assertTrue((one[..., 3] == 255).all())
        first = two[..., :3] @ np.array([0.3, 0.59, 0.11])
        self.assertAlmostEqual(two[..., 3].mean(), first.mean(), delta=2)
        self.assertGreater(two[..., 3].std(), first.std() * 0.6)
        self.assertLess(np.corrcoef(two[..., 3].ravel(), first.ravel())[0, 1], 0.3)
        for bad in ({"straw": 0.5}, [5], {"seed": 5, "second": {"seed": 6}}):
            with self.assertRaises(DescriptionError):
                make_picture(dict(base, second=bad), "bad", ".", [])

        data, _ = make_image_file({"name": "Detail.dds", "format": "dds", "pixelFormat": "A8R8G8B8",
                                   "keepContrast": [0.9], "picture": dict(base, second={"seed": 5})}, "image", ".", [])
        levels, offset = [], 128
        for side in (256, 128, 64, 32):
            levels.append(np.frombuffer(data, np.uint8, side * side * 4, offset).reshape(side, side, 4).astype(float))
            offset += side * side * 4
        for k in (1, 2, 3):
            self.assertGreater(levels[k][..., 3].std(), levels[0][..., 3].std() * 0.9 * 0.8, k)

    def test_the_light_maps_alpha_lays_the_swards_in_patches_that_run_on_across_maps(self):
        # Which sward lies where is read at world places: both lie on the
        # ground, and across two maps' border the patches run on. Without
        # "swards" the alpha stays opaque.
        shapes.register({"Valley": VALLEY})
        base = {"generator": "lightMap", "size": [64, 64], "shape": "Valley", "sun": [180, 15], "shadows": False,
                "swards": {"metres": 200, "edge": 0.05, "seed": 3}}

        def block(region, **extra):
            return make_picture(dict(base, region=region, **extra), "light", ".", []).astype(float)[..., 3]

        west, east = block([-4000, -4000, 0, 0]), block([0, -4000, 4000, 0])
        for alpha in (west, east):
            self.assertGreater((alpha < 30).mean(), 0.15)
            self.assertGreater((alpha > 225).mean(), 0.15)
        across = np.abs(west[:, -1] - east[:, 0]).mean()
        within = np.abs(west[:, -1] - west[:, 0]).mean()
        self.assertLess(across * 4, within)
        plain = dict(base)
        del plain["swards"]
        self.assertTrue((make_picture(dict(plain, region=[0, 0, 4000, 4000]), "light", ".", [])[..., 3] == 255).all())
        for bad in ({"edge": 0.1}, {"metres": 0}, 3):
            with self.assertRaises(DescriptionError):
                block([0, 0, 4000, 4000], swards=bad)


class SpaceBox(unittest.TestCase):
    def face(self, name):
        return make_picture({"generator": "space", "size": [64, 64], "face": name, "seed": 3, "starDensity": 0},
                            "space", ".", []).astype(float)

    def test_faces_of_the_box_run_on_across_their_edges(self):
        # The right column of the face at +X and that of the face at +Z
        # both look along (1, -v, 1): the same directions, the same sky.
        px, pz = self.face("+x"), self.face("+z")
        across = np.abs(px[:, -1, :3] - pz[:, -1, :3]).mean()
        unrelated = np.abs(px[:, -1, :3] - pz[:, 0, :3]).mean()
        self.assertLess(across, 6)
        self.assertLess(across, unrelated)


if __name__ == "__main__":
    unittest.main()
