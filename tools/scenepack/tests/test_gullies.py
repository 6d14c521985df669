"""Gullies worn into the mountains: no beat along a ridge (the eye finds a
repeat at once), gullies of many sizes, a rock picture that still tiles
and repeats only with its own size, and light maps of ridges that show
them."""

import unittest

import numpy as np

import landscape_fixture  # noqa: F401  (puts the pack tool on the path)
from scenepack import gullies, shapes
from scenepack.images import make_picture


def profile(layout, extent, step, fall=0.5, period=None):
    """The gullies' depth along a line across them at one fall."""
    across = np.arange(0.0, extent, step)
    depth, _ = gullies.carve(across, np.full_like(across, fall), layout, 0.0, period)
    return depth


def strongest_repeat(depth, step, shortest, longest):
    """The highest autocorrelation of a profile at lags between shortest and
    longest (a profile that repeats every lag gives 1 there)."""
    d = depth - depth.mean()
    best = 0.0
    for lag in range(int(shortest / step), int(longest / step)):
        a, b = d[:-lag], d[lag:]
        best = max(best, float((a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum())))
    return best


class GullyLayout(unittest.TestCase):
    def test_a_ridge_has_no_beat_along_its_arc(self):
        # 30 km of arc with gullies every 450 m on average: no lag from two
        # spacings to a third of the arc may make the gullies line up
        # again. Gullies a spacing apart, as the old rock picture laid
        # them, line up at their spacing, and so would a picture
        # repeating every 1.2 km.
        layout = gullies.layout(30000.0, 450.0, 90.0, seed=7)
        worn = profile(layout, 30000.0, 10.0)
        self.assertLess(strongest_repeat(worn, 10.0, 900.0, 10000.0), 0.35)
        regular = [g._replace(across=450.0 * k + 225.0) for k, g in enumerate(layout)]
        self.assertGreater(strongest_repeat(profile(regular, 30000.0, 10.0), 10.0, 400.0, 10000.0), 0.5)
        tiled = np.tile(profile(gullies.layout(1200.0, 450.0, 90.0, seed=7, period=True), 1200.0, 10.0,
                                period=1200.0), 25)
        self.assertGreater(strongest_repeat(tiled, 10.0, 900.0, 10000.0), 0.9)

    def test_gullies_differ_in_spacing_width_start_and_length(self):
        layout = gullies.layout(30000.0, 450.0, 90.0, seed=3, length=(0.2, 0.9), branches=0.3)
        gaps = np.diff([g.across for g in layout])
        self.assertGreater(gaps.std() / gaps.mean(), 0.4)
        self.assertGreater(gaps.min(), 0.25 * 450.0, "two gullies run into one")
        for values, spread in (([g.width for g in layout], 0.2), ([g.length for g in layout], 0.2),
                               ([g.top for g in layout], 0.05), ([g.depth for g in layout], 0.15)):
            self.assertGreater(np.std(values) / np.mean(values), spread)
        self.assertTrue(0.15 < np.mean([g.branch is not None for g in layout]) < 0.45)
        # Each one runs down from its start to its end and no further.
        g = layout[5]
        falls = np.linspace(0.0, 1.0, 401)
        depth, _ = gullies.carve(np.full_like(falls, g.across), falls, [g._replace(branch=None)], 0.0)
        worn = falls[depth > 0.05 * depth.max()]
        self.assertAlmostEqual(worn.min(), g.top, delta=0.08)
        self.assertAlmostEqual(worn.max(), g.top + g.length, delta=0.1)


class RockPicture(unittest.TestCase):
    def test_the_rock_tiles_with_gullies_across_its_edges(self):
        rock = {"generator": "rock", "size": [128, 128], "seed": 4, "stops": [[0, "#000000"], [1, "#FFFFFF"]],
                "gullies": {"spacing": 0.15, "width": 0.04, "length": [0.3, 0.6], "seed": 2}, "gullyShade": 0.8}
        plain = make_picture({k: v for k, v in rock.items() if k != "gullies"}, "rock", ".", [])[..., 0].astype(float)
        worn = make_picture(rock, "rock", ".", [])[..., 0].astype(float)
        self.assertGreater((plain - worn).max(), 60, "no gully in the picture")
        # Across the edges the picture runs on as between any two columns.
        inner = np.abs(np.diff(worn, axis=1)).mean()
        self.assertLess(np.abs(worn[:, 0] - worn[:, -1]).mean(), 2.0 * inner)
        self.assertLess(np.abs(worn[0, :] - worn[-1, :]).mean(), 2.0 * np.abs(np.diff(worn, axis=0)).mean())


    def test_the_rocks_beds_blocks_and_buttresses_tile_and_cross_the_contour_lines(self):
        # The faces are mapped by height: beds lying level drew contour
        # lines round a face, and a tone that changes only down the picture
        # is all a face shows once its grain has averaged away from afar.
        # Folded, cracked into blocks and ribbed by buttresses, a row of
        # the picture (one height on a face) runs through light and dark
        # rock, and the picture still tiles.
        rock = {"generator": "rock", "size": [128, 128], "seed": 4, "stops": [[0, "#000000"], [1, "#FFFFFF"]],
                "strata": 8, "layers": 1.2, "contrast": 0.0, "lines": 0.0, "bend": 0.0}
        flat = make_picture(rock, "rock", ".", [])[..., 0].astype(float)
        self.assertLess(flat.std(axis=1).mean(), 3.0, "the fixture's rock changes along its rows already")
        for extra in ({"fold": 0.1}, {"uneven": 1.0, "fold": 0.1},
                      {"joints": {"across": 6, "width": 0.1, "shade": 0.4, "blocks": 0.2, "seed": 2}},
                      {"buttresses": {"across": 4, "light": 0.4, "seed": 3}}):
            with self.subTest(extra=extra):
                worn = make_picture(dict(rock, **extra), "rock", ".", [])[..., 0].astype(float)
                # Seen from afar: the mean of 8 x 8 texels.
                far = worn.reshape(16, 8, 16, 8).mean(axis=(1, 3))
                self.assertGreater(far.std(axis=1).mean(), 8.0, "a row of the far picture is one tone")
                # Across each edge the picture runs on as between two of
                # its own columns (rows: a bed may end at the edge, as
                # between any two beds).
                for axis in (0, 1):
                    steps = np.abs(np.diff(worn, axis=axis)).mean(axis=1 - axis)
                    edge = np.abs(np.take(worn, 0, axis=axis) - np.take(worn, -1, axis=axis)).mean()
                    self.assertLessEqual(edge, 1.1 * steps.max() + 1.0, axis)


class RidgeLightMap(unittest.TestCase):
    def test_gullies_shade_the_faces_and_leave_the_crest(self):
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        shapes.register({"Ridge": ridge})
        light = {"generator": "lightMap", "size": [256, 64], "shape": "Ridge", "sun": [200, 10]}
        plain = make_picture(light, "map", ".", []).astype(float)
        worn = make_picture(dict(light, gullies={"spacing": 1200, "width": 250, "depth": 150, "seed": 1}),
                            "map", ".", []).astype(float)
        change = np.abs(worn[..., :3] - plain[..., :3]).mean(axis=2)
        # Shaded and lit walls along the faces; the crest row of each
        # column (where every gully starts, narrow) about as it was.
        z = shapes.lookup("Ridge", "test").surface(*np.meshgrid((np.arange(256) + 0.5) / 256,
                                                                (np.arange(64) + 0.5) / 64), [0, 0, 1, 1])[0][..., 2]
        crest = np.argmax(z, axis=0)
        self.assertGreater(np.percentile(change, 99), 40)
        self.assertTrue(0.02 < (change > 10).mean() < 0.4, "gullies all over, or none")
        self.assertLess(change[crest, np.arange(256)].mean(), 0.25 * change.mean())

    def test_crests_lit_and_gully_floors_shaded_by_how_they_stand_over_the_ground_round_them(self):
        # From the valley a face's own light was one even tone: its ribs
        # read only by their light and shade. The crest line and the spurs
        # lighter, the floors of the gullies darker.
        ridge = {"kind": "ridge", "radius": [10000, 20000], "angles": [0, 90], "peak": 3000, "wavelength": 3000,
                 "seed": 5}
        shapes.register({"Ridge": ridge})
        carved = {"spacing": 1200, "width": 300, "depth": 200, "length": [0.6, 0.9], "seed": 1}
        light = {"generator": "lightMap", "size": [256, 64], "shape": "Ridge", "sun": [0, 90], "sunStrength": 0.5,
                 "gullies": carved, "gullyShade": 0.0}
        shape = shapes.lookup("Ridge", "test")
        p = shape.surface(*np.meshgrid((np.arange(256) + 0.5) / 256, (np.arange(64) + 0.5) / 64), [0, 0, 1, 1])[0]
        worn = gullies.ridge_faces(carved, "test", shape, p, [0, 0, 1, 1])[0]
        plain = make_picture(light, "map", ".", []).astype(float)[..., :3].mean(axis=2)
        shaded = make_picture(dict(light, crests={"metres": 300, "height": 100, "amount": 0.3}), "map", ".",
                              []).astype(float)[..., :3].mean(axis=2)
        ratio = shaded / np.maximum(plain, 1.0)
        crest = np.argmax(p[..., 2], axis=0)
        self.assertGreater(ratio[crest, np.arange(256)].mean(), 1.04)
        self.assertLess(ratio[worn > 0.6 * worn.max()].mean(), 0.92)


if __name__ == "__main__":
    unittest.main()
