"""A lake cut from its own outline: its water meets the ground on that
outline (bays, points, an island) at its level, whatever the grid's spacing;
things set on its shore stand on the outer shore; its water's mesh reaches
under the banks; the terrain tiles the shore runs through are cut finer and
still meet their neighbours; the light map darkens the water's edge, in
a wet band that can change its width along the shore."""

import math
import unittest

import numpy as np

from landscape_fixture import VALLEY
from scenepack import paintings, shapes, terrain
from scenepack.errors import DescriptionError
from scenepack.geometry import make_geometry
from scenepack.images import make_picture
from test_landscape import assert_edges_meet

BASIN = {"center": [500, -300], "radius": 900, "depth": 20,
         "outline": {"radius": 600, "seed": 3, "roughness": 0.15, "falloff": 1.2, "harmonics": 12,
                     "bays": [{"angle": 90, "width": 8, "reach": 180}]},
         "banks": {"seed": 2, "steepShare": 0.3, "marsh": [80, 2, 100], "steep": [15, 6, 20], "fade": 200},
         "islands": [{"center": [300, -400], "radius": 50, "height": 5}]}


COVES = {"reach": 20, "from": 8, "to": 30, "seed": 4, "calm": 20}


def valley(**basin):
    return dict(VALLEY, basins=[dict(BASIN, **basin)])


class Outline(unittest.TestCase):
    def setUp(self):
        shapes.register({"Valley": valley()})
        self.field = shapes.lookup("Valley", "test")
        self.level = self.field.basins[0][3] - 4.0
        self.outline, self.radii = self.field.outline(0, 720)

    def test_the_water_meets_the_ground_on_the_outline_and_round_the_island(self):
        # The field's grid is 125 m a cell: the shore is far finer.
        cx, cy = 500.0, -300.0
        unit = (self.outline - [cx, cy]) / self.radii[:, None]
        for metres, low, high in ((0.0, -0.05, 0.05), (-10.0, -30.0, -0.05), (10.0, 0.05, 40.0)):
            with self.subTest(metres=metres):
                p = self.outline + unit * metres
                z = self.field.height(p[:, 0], p[:, 1]) - self.level
                self.assertGreater(z.min(), low)
                self.assertLess(z.max(), high)
        # No circle: bays and points some hundreds of metres apart, the bay
        # to the north reaching out further than the shore beside it.
        self.assertGreater(self.radii.max() - self.radii.min(), 150)
        self.assertGreater(self.radii[180], self.radii[150] + 100)
        for x, y, dry in ((300, -400, True), (300, -470, False), (360, -400, False)):
            with self.subTest(island=(x, y)):
                self.assertEqual(bool(self.field.height(x, y) > self.level), dry)

    def test_coves_bend_the_outline_but_not_by_the_pin(self):
        pinned = dict(BASIN["outline"], pin=[90, 780])
        shapes.register({"Valley": valley(outline=pinned)})
        _, plain = shapes.lookup("Valley", "test").outline(0, 720)
        shapes.register({"Valley": valley(outline=dict(pinned, coves=COVES))})
        _, coved = shapes.lookup("Valley", "test").outline(0, 720)
        bend = np.abs(coved - plain)
        self.assertTrue(15.0 < bend.max() < 22.0)
        # Bays and points some tens of metres apart, not one slow swell.
        self.assertGreater(np.abs(np.diff(np.sign(np.diff(coved - plain)))).sum() / 2, 40)
        self.assertLess(bend[150:211].max(), 0.5)

    def test_a_coarse_mesh_crosses_the_water_along_the_outline(self):
        # Where a lattice's edge crosses the water's level between its two
        # points, as a mesh of those cells draws it: on the outline give or
        # take a little, on marshy and steep banks, never in steps of a cell;
        # the coves' small bays and points as well. A bank rising straight
        # for a cell's width ("line") leaves no teeth of a cell along it.
        for spacing, coves, line, worst in ((40.0, None, 0, 0.3), (78.0, None, 0, 0.3), (40.0, COVES, 0, 0.3),
                                            (40.0, None, 40, 0.12), (40.0, COVES, 40, 0.12)):
            with self.subTest(spacing=spacing, coves=coves, line=line):
                shapes.register({"Valley": valley(outline=dict(BASIN["outline"], **({"coves": coves} if coves else {})),
                                                  banks=dict(BASIN["banks"], line=line))})
                self.field = shapes.lookup("Valley", "test")
                xs = np.arange(-300.0, 1300.0, spacing)
                ys = np.arange(-1100.0, 500.0, spacing)
                gx, gy = np.meshgrid(xs, ys)
                z = self.field.height(gx, gy) - self.level
                crossings = []
                for a, b, ax, ay, bx, by in ((z[:, :-1], z[:, 1:], gx[:, :-1], gy[:, :-1], gx[:, 1:], gy[:, 1:]),
                                             (z[:-1], z[1:], gx[:-1], gy[:-1], gx[1:], gy[1:])):
                    cross = (a > 0) != (b > 0)
                    t = a[cross] / (a[cross] - b[cross])
                    crossings.append(np.stack([ax[cross] + (bx[cross] - ax[cross]) * t,
                                               ay[cross] + (by[cross] - ay[cross]) * t], axis=1))
                c = np.concatenate(crossings)
                s, _ = self.field.shore_distance(c[:, 0], c[:, 1])
                # (The island's shore and the valley's low corner cross too.)
                s = np.abs(s[np.abs(s) < 150.0])
                self.assertGreater(len(s), 40)
                self.assertLess(np.median(s), spacing * 0.06)
                self.assertLess(np.percentile(s, 75), spacing * 0.12)
                self.assertLess(np.percentile(s, 90), spacing * worst)

    def test_the_distance_from_a_coved_shore_runs_across_it_and_not_out_along_the_coves(self):
        # Against the distance to the nearest point of the outline itself:
        # close to the edge they agree; up the bank no cove's flank makes the
        # ground nearer the water than it is (its low bank would run out in
        # a tongue the mesh does not have, painted dark on the grass). Past
        # a point of land the ray's distance may be the longer one: there
        # the bank only rises a little sooner.
        shapes.register({"Valley": valley(outline=dict(BASIN["outline"], coves=dict(COVES, reach=40, to=60)))})
        field = shapes.lookup("Valley", "test")
        edge, _ = field.outline(0, 16384)
        turn = np.linspace(0.0, 2.0 * math.pi, 1440, endpoint=False)
        _, radii = field.outline(0, 1440)
        for out, low, high in ((3.0, 0.9, 1.1), (60.0, 0.95, 2.5), (150.0, 0.95, 2.5)):
            with self.subTest(metres=out):
                p = np.stack([500.0 + (radii + out) * np.cos(turn), -300.0 + (radii + out) * np.sin(turn)], axis=1)
                nearest = np.array([np.hypot(*(edge - q).T).min() for q in p])
                s, _ = field.shore_distance(p[:, 0], p[:, 1])
                ratio = s / nearest
                self.assertGreater(ratio.min(), low)
                self.assertLess(ratio.max(), high)

    def test_things_on_the_shore_stand_on_the_outer_shore_past_the_island(self):
        for angle in (0, 90, 205, 300):
            with self.subTest(angle=angle):
                x, y = self.field.shore_point(0, angle, 0)
                r = math.hypot(x - 500, y + 300)
                self.assertAlmostEqual(r, float(self.radii[angle * 2]), delta=2.0)

    def test_the_waters_mesh_reaches_under_the_banks_at_its_level(self):
        data, _ = make_geometry({"generator": "water", "shape": "Valley", "basin": 0, "below": 4, "segments": 360,
                                 "rings": 6, "margin": 8}, "lake", ".", [])
        p = data["p"]
        np.testing.assert_allclose(p[:, 2], self.level)
        angle = np.arctan2(p[:, 1] + 300, p[:, 0] - 500)
        out = np.hypot(p[:, 0] - 500, p[:, 1] + 300) - self.field.shores[0].radius_at(angle)
        self.assertLess(out.max(), 8.0 + 1e-6)
        self.assertGreater(out.max(), 6.0)
        rim = p[out > 6.0]
        self.assertGreater((self.field.height(rim[:, 0], rim[:, 1]) - self.level).min(), 0.0)

    def test_tiles_the_shore_runs_through_are_cut_finer_and_meet_their_neighbours(self):
        desc = {"name": "Ground", "shape": "Valley", "tiles": [8, 8], "levels": [{"cells": 4}],
                "shore": {"basin": 0, "cells": 32, "within": 0},
                "lightMaps": {"blocks": [1, 1], "picture": {"generator": "lightMap", "size": [8, 8]}}}
        plan = terrain.plan(desc, "terrain", [])
        fine = plan["cells"] == 32
        self.assertTrue(fine[3, 3] and fine[3, 4] and not fine[0, 0] and not fine[6, 6])
        self.assertLess(fine.sum(), 16)
        _, _, nodes = terrain.expand(desc, "terrain", [])
        tiles = {n["name"]: make_geometry(n["mesh"][0]["geometry"], n["name"], ".", [])[0] for n in nodes}
        for r, c in zip(*np.nonzero(fine)):
            if c + 1 < 8:
                assert_edges_meet(self, tiles[f"Ground{r:02d}{c:02d}"], tiles[f"Ground{r:02d}{c + 1:02d}"],
                                  x=float(-4000 + 1000 * (c + 1)))
            if r + 1 < 8:
                assert_edges_meet(self, tiles[f"Ground{r:02d}{c:02d}"], tiles[f"Ground{r + 1:02d}{c:02d}"],
                                  y=float(-4000 + 1000 * (r + 1)))

    def test_the_light_map_darkens_the_waters_edge(self):
        x, y = self.field.shore_point(0, 0, 0)
        picture = {"generator": "lightMap", "shape": "Valley", "size": [64, 64], "shadows": False,
                   "region": [x - 40, y - 160, x + 280, y + 160],
                   "tint": {"flat": "#808080", "shore": {"wetWidth": 10, "rushWidth": 30, "stoneWidth": 12}}}
        rgb = make_picture(picture, "light", ".", [])[..., :3].mean(axis=2)
        # Columns of 5 m: the edge at column 8, the meadow from column 30.
        self.assertLess(rgb[:, 8:11].mean(), rgb[:, 40:].mean() * 0.7)

    def test_the_meadows_rises_and_hollows_keep_off_the_banks(self):
        # A ring that reaches over the water reads a bank's foot as a deep
        # hollow and its brow as a rise: up a bank the lush hollows' dark
        # stood in tongues and peaks. The bank keeps its own colour.
        shapes.register({"Valley": valley(outline=dict(BASIN["outline"], coves=COVES))})
        field = shapes.lookup("Valley", "test")
        x, y = field.shore_point(0, 0, 0)
        rises = [{"metres": 40, "range": 0.45, "dry": "#C0C0C0", "lush": "#101010", "strength": 0.9},
                 {"metres": 200, "range": 5, "dry": "#C0C0C0", "lush": "#101010", "strength": 0.9}]
        picture = {"generator": "lightMap", "shape": "Valley", "size": [64, 64], "shadows": False,
                   "region": [x - 40, y - 160, x + 280, y + 160], "tint": {"flat": "#808080"}}
        plain = make_picture(picture, "light", ".", [])[..., :3].astype(np.float64).mean(axis=2)
        picture["tint"]["rises"] = rises
        rgb = make_picture(picture, "light", ".", [])[..., :3].astype(np.float64).mean(axis=2)
        u = (np.arange(64) + 0.5) / 64
        s, _ = field.shore_distance(*np.meshgrid(x - 40 + 320 * u, y - 160 + 320 * u))
        # The bank's first 40 m.
        bank = (s > 0) & (s < 40)
        self.assertGreater(bank.sum(), 100)
        ratio = rgb[bank] / np.maximum(plain[bank], 1.0)
        self.assertGreater(ratio.min(), 0.9)
        self.assertLess(ratio.max(), 1.1)

    def test_descriptions_that_cannot_hold_a_lake_are_refused(self):
        cases = [
            ({"outline": {"radius": 600, "bays": [{"angle": 0, "width": 20, "reach": -700}]}}, "too close"),
            ({"outline": [600]}, "an outline is"),
            ({"outline": {"radius": 600, "coves": {"reach": 20, "to": 1}}}, "waves run"),
            ({"outline": {"radius": 600, "coves": {"reach": 20, "bays": 3}}}, "\"coves\" is"),
        ]
        for basin, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(DescriptionError, message):
                    shapes.register({"Valley": valley(**basin)})
        shapes.register({"Valley": valley()})
        with self.assertRaisesRegex(DescriptionError, "basin"):
            terrain.plan({"name": "G", "shape": "Valley", "tiles": [2, 2], "levels": [{"cells": 4}],
                          "shore": {"basin": 1, "cells": 8}, "lightMaps": {"blocks": [1, 1]}}, "terrain", [])
        with self.assertRaisesRegex(DescriptionError, "\"block\": n"):
            terrain.plan({"name": "G", "shape": "Valley", "tiles": [2, 2], "levels": [{"cells": 4}],
                          "shore": {"basin": 0, "cells": 8, "blocks": 2}, "lightMaps": {"blocks": [1, 1]}},
                         "terrain", [])


class StraightShore:
    """A shore along y: the water west of x = 0, every bank gentle."""

    def shore_distance(self, x, y):
        return np.asarray(x, dtype=float), np.zeros(np.shape(x))


class WetBand(unittest.TestCase):
    def wet_along_the_shore(self, **shore):
        """How much the wet band darkens each 10 m of an 800 m straight
        shore, summed across its first 12 m (a light map's texel averages
        out anything finer)."""
        along, across = np.mgrid[0:800:1.0, 0:12:0.5]
        points = np.stack([across, along + 5000.0], axis=-1)
        grey = np.full(points.shape[:2] + (3,), 0.5)
        desc = dict({"wet": "#000000", "rushes": "#808080", "stones": "#808080", "wetWidth": 4, "seed": 3}, **shore)
        tint = paintings._shore_tint(desc, "shore", StraightShore(), points, grey)
        return ((0.5 - tint.mean(axis=2)).sum(axis=1) * 0.5).reshape(-1, 10).mean(axis=1)

    def test_a_varied_wet_band_is_broad_in_places_and_faint_in_others(self):
        even = self.wet_along_the_shore()
        for vary in ({"metres": 40, "low": 0.3, "high": 2.0}, {"metres": 80, "low": 0.5, "high": 1.5}):
            with self.subTest(**vary):
                varied = self.wet_along_the_shore(wetVary=vary)
                self.assertGreater(varied.max(), even.mean())
                self.assertGreater(np.percentile(varied, 90) / np.percentile(varied, 10),
                                   2.0 * np.percentile(even, 90) / np.percentile(even, 10))

    def beach_across(self, rise, **shore):
        """Metres of beach a straight 800 m shore shows over the water's
        edge, where the ground climbs "rise" (rise over run) from it."""
        along, across = np.mgrid[0:800:4.0, 0:40:0.25]
        points = np.stack([across, along + 5000.0], axis=-1)
        grey = np.full(points.shape[:2] + (3,), 0.5)
        slope = np.full(points.shape[:2], 1.0 - 1.0 / math.sqrt(1.0 + rise * rise))
        desc = dict({"wet": "#808080", "rushes": "#808080", "stones": "#808080", "beach": "#FFFFFF",
                     "beachWidth": 12, "wetWidth": 0.01, "seed": 3}, **shore)
        tint = paintings._shore_tint(desc, "shore", StraightShore(), points, grey, slope)
        return ((tint.mean(axis=2) - 0.5) / 0.5 / 0.85).sum(axis=1).mean() * 0.25

    def test_a_beach_narrows_as_the_bank_steepens(self):
        steep = {"slope": 0.4, "share": 0.25}
        flat = self.beach_across(0.0)
        self.assertGreater(flat, 6.0)
        for rise, kept in ((0.0, 1.0), (0.2, 0.625), (0.4, 0.25), (1.0, 0.25)):
            with self.subTest(rise=rise):
                self.assertAlmostEqual(self.beach_across(rise, beachSteep=steep) / flat, kept, delta=0.08)
        for bad in ({"slope": 0, "share": 0.3}, {"slope": 0.4, "share": 1.5}, {"slope": 0.4, "width": 2}, [0.4, 0.3]):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                self.beach_across(0.2, beachSteep=bad)

    def test_a_wet_band_that_cannot_vary_is_refused(self):
        for bad in ({"low": 0, "high": 1}, {"low": 1.5, "high": 1}, {"metres": 40, "wide": 2}, [40, 0.5, 1.5]):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                self.wet_along_the_shore(wetVary=bad)


if __name__ == "__main__":
    unittest.main()
