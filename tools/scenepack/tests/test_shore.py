"""The wet band along a lake's shore: clear under the water, darker ground
for a few metres above the waterline, clear again inland."""

import math
import unittest

import numpy as np

from landscape_fixture import VALLEY
from scenepack import shapes  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.images import make_picture  # noqa: E402


class ShoreBand(unittest.TestCase):
    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.field = shapes.lookup("Valley", "test")
        step = 8000 / 64
        x, y = self.field.shore_point(0, 30, 0)
        i, j = math.floor((x + 4000) / step) - 2, math.floor((y + 4000) / step) - 2
        self.region = [-4000 + i * step, -4000 + j * step, -4000 + (i + 4) * step, -4000 + (j + 4) * step]
        self.level = shapes.water_level("Valley", 0, 2, "test")
        self.alpha = make_picture({"generator": "shoreBand", "size": [256, 256], "shape": "Valley",
                                   "region": self.region, "cells": [4, 4], "basin": 0, "below": 2, "width": 10,
                                   "colors": ["#505060", "#403020"], "alpha": [0.8, 0.5]}, "band", ".", [])[..., 3]

    def texel(self, x, y):
        x0, y0, x1, y1 = self.region
        return (min(255, int((y - y0) / (y1 - y0) * 256)), min(255, int((x - x0) / (x1 - x0) * 256)))

    def test_the_band_lies_between_the_water_and_the_dry_ground(self):
        cx, cy = self.field.basins[0][:2]
        x, y = self.field.shore_point(0, 30, 0)
        direction = np.array([x - cx, y - cy]) / math.hypot(x - cx, y - cy)
        along = [self.alpha[self.texel(x + direction[0] * r, y + direction[1] * r)] for r in range(-40, 41, 2)]
        self.assertEqual(0, max(along[:12]), "under the water")
        self.assertGreater(max(along[12:-3]), 60, "the wet ground")
        self.assertEqual(0, max(along[-3:]), "dry ground inland")

    def test_a_band_for_the_world_tiled_set_runs_from_the_north(self):
        step = 8000 / 64
        i, j = math.floor(self.region[0] / (4 * step)), math.floor(self.region[1] / (4 * step))
        region = [i * 4 * step, j * 4 * step, (i + 1) * 4 * step, (j + 1) * 4 * step]
        band = {"generator": "shoreBand", "size": [64, 64], "shape": "Valley", "region": region, "cells": [4, 4],
                "basin": 0, "below": 2, "colors": ["#505060", "#403020"]}
        plain = make_picture(band, "band", ".", [])
        tiled = make_picture(dict(band, worldTiled=True), "band", ".", [])
        self.assertGreater(plain[..., 3].max(), 0)
        self.assertTrue(np.array_equal(plain[::-1], tiled))
        with self.assertRaises(DescriptionError):
            make_picture(dict(band, worldTiled=True, region=[r + step for r in region]), "band", ".", [])

    def test_corners_under_the_water_stay_clear(self):
        x0, y0, x1, y1 = self.region
        for x in np.linspace(x0, x1, 5)[:-1]:
            for y in np.linspace(y0, y1, 5)[:-1]:
                if float(self.field.height(x, y)) < self.level - 0.5:
                    self.assertEqual(0, self.alpha[self.texel(x, y)], (x, y))


if __name__ == "__main__":
    unittest.main()
