"""The Moon's face: its seas painted at their own places, with the sphere's
Earthward side at longitude 0 and east toward u = 1, Tycho-like rays as
streaks rather than a disc, and descriptions that cannot be painted
refused by name."""

import math
import unittest

import numpy as np

import landscape_fixture  # noqa: F401  (puts the tool on the path)
from scenepack import paintings
from scenepack.errors import DescriptionError

W, H = 144, 72


def paint(**desc):
    picture = {"generator": "moon", "size": [W, H], "seed": 3, "craters": 0, "ragged": 0.0}
    picture.update(desc)
    return paintings.GENERATORS["moon"](picture, "moon")[..., :3].mean(axis=2)


def texel(latitude, longitude):
    """The texel of a place: u = 0.75 faces the Earth, east runs toward u = 1."""
    u = (0.75 + longitude / 360.0) % 1.0
    v = (90.0 - latitude) / 180.0
    return min(H - 1, int(v * H)), min(W - 1, int(u * W))


class MoonFace(unittest.TestCase):
    def test_a_sea_is_dark_at_its_own_place_and_nowhere_mirrored(self):
        highland = paint()
        # The mirror places: east for west, south for north, the far side.
        for at, mirrors in (([0, 0], [[0, 180]]),
                            ([20, 55], [[20, -55], [-20, 55], [20, 125]]),
                            ([-40, -30], [[-40, 30], [40, -30]])):
            with self.subTest(at=at):
                face = paint(seas=[{"at": at, "radius": [8, 8], "tone": 1.0}])
                self.assertLess(face[texel(*at)], 0.6 * highland[texel(*at)])
                for mirror in mirrors:
                    self.assertAlmostEqual(face[texel(*mirror)], highland[texel(*mirror)], delta=1.0)

    def test_a_sea_reaches_its_radii_east_west_and_north_south(self):
        # An oval twice as wide as it is high: dark 12 degrees east of its
        # middle, the highland's tone 12 degrees north of it.
        highland = paint()
        face = paint(seas=[{"at": [0, 0], "radius": [16, 6], "tone": 1.0}])
        self.assertLess(face[texel(0, 10)], 0.8 * highland[texel(0, 10)])
        self.assertAlmostEqual(face[texel(12, 0)], highland[texel(12, 0)], delta=2.0)

    def test_rays_are_streaks_fanning_out_not_a_disc(self):
        highland = paint()
        face = paint(rayedCraters=[{"at": [0, 0], "radius": 1.5, "rays": 40, "strength": 1.0}])
        gain = []
        for bearing in range(0, 360, 3):
            b = math.radians(bearing)
            at = (12.0 * math.cos(b), 12.0 * math.sin(b))
            gain.append(face[texel(*at)] - highland[texel(*at)])
        gain = np.array(gain)
        # Bright along some bearings, nothing between them.
        self.assertGreater(gain.max(), 15.0)
        self.assertLess(np.percentile(gain, 20), 2.0)
        # No rays: only the bright halo round the crater itself.
        plain = paint(rayedCraters=[{"at": [0, 0], "radius": 1.5, "strength": 1.0}])
        self.assertAlmostEqual(plain[texel(8, 8)], highland[texel(8, 8)], delta=1.0)
        self.assertGreater(plain[texel(0, 0)], highland[texel(0, 0)] + 15.0)

    def test_faulty_descriptions_are_refused_by_name(self):
        for bad, name in (({"seas": [{"at": [95, 0], "radius": [5, 5]}]}, "seas[0]"),
                          ({"seas": [{"at": [0, 0], "radius": 5}]}, "seas[0]"),
                          ({"seas": [{"at": [0, 0], "radius": [5, 0]}]}, "seas[0]"),
                          ({"rayedCraters": [{"at": "Tycho"}]}, "rayedCraters[0]"),
                          ({"rayedCraters": [{"at": [0, 0], "rays": "long"}]}, "rayedCraters[0]"),
                          ({"seas": {"at": [0, 0]}}, "moon"),
                          ({"highlands": "pale"}, "highlands")):
            with self.subTest(bad=bad):
                with self.assertRaises(DescriptionError) as raised:
                    paint(**bad)
                self.assertIn(name, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
