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


if __name__ == "__main__":
    unittest.main()
