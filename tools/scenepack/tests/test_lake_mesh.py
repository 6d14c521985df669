"""The lake's mesh: rings of points close enough together for the per-vertex
reflection to change across the water, inside the same outline, at the same
level, with no sliver or folded triangle (smoothed where a bay crowds the
rings) and within 16-bit indices."""

import math
import unittest

import numpy as np

from landscape_fixture import VALLEY
from scenepack import shapes
from scenepack.errors import DescriptionError
from scenepack.geometry import make_geometry

LAKE = {"generator": "water", "shape": "Valley", "basin": 0, "below": 4, "segments": 48, "uvTile": 100}


def lake(**keys):
    data, indices = make_geometry(dict(LAKE, **keys), "lake", ".", [])
    return data, indices.reshape(-1, 3)


class LakeRings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shapes.register({"Valley": VALLEY})
        cls.cx, cls.cy, cls.radius, rim = shapes.lookup("Valley", "test").basins[0]
        cls.level = rim - 4

    def outline_distance(self, p):
        """How far inside the 48-corner outline each point lies (0 on it),
        as a share of the radius."""
        angle = np.arctan2(p[:, 1] - self.cy, p[:, 0] - self.cx) % (2 * math.pi)
        half = math.pi / 48
        off_middle = (angle % (2 * half)) - half
        apothem = math.cos(half) / np.cos(off_middle)
        return apothem - np.hypot(p[:, 0] - self.cx, p[:, 1] - self.cy) / self.radius

    def test_rings_fill_the_old_outline_at_its_level_with_sound_triangles(self):
        one, _ = lake()
        for rings in (1, 4, 12):
            with self.subTest(rings=rings):
                data, triangles = lake(rings=rings)
                p = data["p"]
                self.assertLess(len(p), 65536)
                np.testing.assert_allclose(p[:, 2], self.level)
                np.testing.assert_allclose(data["n"], np.tile([0.0, 0.0, 1.0], (len(p), 1)))
                inside = self.outline_distance(p)
                self.assertGreater(inside.min(), -1e-9)
                # Every corner of the outline is a point of the rim.
                for corner in one["p"][1:]:
                    self.assertLess(np.linalg.norm(p - corner, axis=1).min(), 1e-6)
                # The triangles cover the outline's area once, all facing
                # up, none a sliver.
                a, b, c = p[triangles[:, 0]], p[triangles[:, 1]], p[triangles[:, 2]]
                area = np.cross(b - a, c - a)[:, 2] / 2
                self.assertAlmostEqual(area.sum() / (24 * math.sin(math.pi / 24) * self.radius ** 2), 1.0, places=9)
                longest = np.max([np.linalg.norm(b - a, axis=1), np.linalg.norm(c - b, axis=1),
                                  np.linalg.norm(a - c, axis=1)], axis=0)
                self.assertGreater((2 * area / longest ** 2).min(), 0.1)
                self.assertEqual(len(np.unique(np.sort(triangles, axis=1), axis=0)), len(triangles))
                # Both texture sets as before: metres over the tile, and the disc's square.
                np.testing.assert_allclose(data["uv"][:, 0, 0], p[:, 0] / 100)
                np.testing.assert_allclose(data["uv"][:, 0, 1], -p[:, 1] / 100)
                np.testing.assert_allclose(data["uv"][:, 1, 0], (p[:, 0] - self.cx) / (2 * self.radius) + 0.5)
                np.testing.assert_allclose(data["uv"][:, 1, 1], 0.5 - (p[:, 1] - self.cy) / (2 * self.radius))

    def test_points_lie_closer_together_toward_the_shore(self):
        data, triangles = lake(rings=12)
        p = data["p"]
        from_centre = np.hypot(p[:, 0] - self.cx, p[:, 1] - self.cy) / self.radius
        levels = np.unique(np.round(from_centre / np.cos(math.pi / 48), 3))
        self.assertGreaterEqual(len(levels), 12)
        edges = np.concatenate([triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [2, 0]]])
        length = np.linalg.norm(p[edges[:, 0]] - p[edges[:, 1]], axis=1) / self.radius
        middle = (from_centre[edges[:, 0]] + from_centre[edges[:, 1]]) / 2
        # The whole-disc fan had edges a radius long; near the shore the
        # rings' edges are a small share of it, and shorter than near the centre.
        self.assertLess(length[middle > 0.9].max(), 0.1)
        self.assertLess(length[middle > 0.9].mean(), length[middle < 0.5].mean())
        self.assertEqual(int((from_centre < 1e-9).sum()), 1)
        centre_fan = (from_centre[triangles] < 1e-9).any(axis=1).sum()
        self.assertLessEqual(centre_fan, 8)

    def test_shore_shade_darkens_only_a_band_along_the_shore(self):
        plain, _ = lake(rings=12)
        self.assertNotIn("diffuse", plain)
        data, _ = lake(rings=12, shoreShade={"metres": 0.1 * self.radius, "share": 0.6})
        p, colour = data["p"], data["diffuse"]
        np.testing.assert_allclose(colour[:, :3], 1.0)
        from_shore = self.radius - np.hypot(p[:, 0] - self.cx, p[:, 1] - self.cy)
        alpha = colour[:, 3]
        # Open water as before; the rim the lowest; between them it falls
        # toward the shore.
        np.testing.assert_allclose(alpha[from_shore > 0.1 * self.radius], 1.0)
        self.assertAlmostEqual(alpha.min(), 0.4)
        np.testing.assert_allclose(alpha[from_shore < 1e-6 * self.radius], 0.4)
        band = (from_shore > 1e-6 * self.radius) & (from_shore < 0.1 * self.radius)
        self.assertTrue(band.any())
        order = np.argsort(from_shore[band])
        self.assertTrue((np.diff(alpha[band][order]) >= -1e-12).all())
        self.assertTrue(((alpha[band] > 0.4) & (alpha[band] < 1.0)).all())

    def test_relaxed_rings_leave_no_long_sliver_at_a_bay(self):
        # A bay cut into the outline: the rings, each the outline made
        # smaller, crowd at its mouth into slivers several cells long.
        from test_lake_outline import valley
        shapes.register({"Valley": valley()})
        try:
            for segments, rings in ((360, 12), (720, 20)):
                rim, shape = None, None
                for relax, longest_allowed in ((0, None), (8, 2.0)):
                    with self.subTest(segments=segments, relax=relax):
                        data, triangles = lake(segments=segments, rings=rings, margin=0, relax=relax)
                        p = data["p"]
                        a, b, c = p[triangles[:, 0]], p[triangles[:, 1]], p[triangles[:, 2]]
                        area = np.cross(b - a, c - a)[:, 2] / 2
                        longest = np.max([np.linalg.norm(b - a, axis=1), np.linalg.norm(c - b, axis=1),
                                          np.linalg.norm(a - c, axis=1)], axis=0)
                        slivers = longest[2 * area / longest ** 2 < 0.1] / np.median(longest)
                        self.assertTrue((area > 0).all(), "every triangle faces up")
                        if longest_allowed is None:
                            # The fixture shows the fault without smoothing.
                            self.assertGreater(slivers.max(), 3.0)
                            rim, total = p[-segments:].copy(), area.sum()
                            continue
                        self.assertLess(slivers.max(initial=0.0), longest_allowed)
                        # The shore and the water's area stay as they were.
                        np.testing.assert_allclose(p[-segments:], rim)
                        self.assertAlmostEqual(area.sum() / total, 1.0, places=9)
        finally:
            shapes.register({"Valley": VALLEY})

    def test_bad_ring_or_segment_counts_or_shore_shades_are_refused(self):
        for keys in ({"rings": 0}, {"segments": 2}, {"relax": -1}, {"shoreShade": {"metres": 0}},
                     {"shoreShade": {"share": 1.5}}, {"shoreShade": {"width": 50}}, {"shoreShade": 50}):
            with self.subTest(**keys), self.assertRaises(DescriptionError):
                lake(**keys)


if __name__ == "__main__":
    unittest.main()
