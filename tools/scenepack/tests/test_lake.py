"""The lake's pictures: its water keeps more of its own colour in the levels
read close by than in those read far off at a low angle, and the sky it
mirrors is the sky the player shows (see-through parts of the gradient
over the dark of space)."""

import unittest

import numpy as np

import landscape_fixture  # noqa: F401  (puts the pack tool on the path)
from scenepack.errors import DescriptionError
from scenepack.images import make_picture
from scenepack.textures import make_image_file

WATER = {"name": "Water.dds", "format": "dds", "pixelFormat": "A8R8G8B8",
         "picture": {"generator": "ripples", "size": [64, 64], "seed": 3}}


def graded(shares):
    return dict(WATER, picture=dict(WATER["picture"], levelAlpha=shares))


def levels(data, side):
    out, offset = [], 128
    while side >= 1:
        out.append(np.frombuffer(data, np.uint8, side * side * 4, offset).reshape(side, side, 4).astype(float))
        offset += side * side * 4
        side //= 2
    assert offset == len(data)
    return out


class WaterLevels(unittest.TestCase):
    def test_each_level_keeps_its_share_of_the_waters_own_colour(self):
        plain = levels(make_image_file(WATER, "water", ".", [])[0], 64)
        shares = [0.9, 0.6, 0.4, 0.2]
        graded_levels = levels(make_image_file(graded(shares), "water", ".", [])[0], 64)
        for k, (a, b) in enumerate(zip(plain, graded_levels)):
            self.assertAlmostEqual(b[..., 3].mean() / 255.0, shares[min(k, 3)], delta=0.01, msg=f"level {k}")
            np.testing.assert_array_equal(a[..., :3], b[..., :3])
        # The ripples stay in the alpha: crests let the mirror through.
        self.assertGreater(graded_levels[0][..., 3].std(), 15)
        self.assertGreater(np.corrcoef(plain[0][..., 3].ravel(), graded_levels[0][..., 3].ravel())[0, 1], 0.99)

    def test_shares_outside_nought_to_one_are_refused(self):
        for bad in ([1.5], [], "0.5"):
            with self.assertRaises(DescriptionError):
                make_image_file(graded(bad), "water", ".", [])


class MirroredSky(unittest.TestCase):
    def test_a_see_through_sky_is_mirrored_over_what_shows_behind_it(self):
        sky = {"generator": "skyFace", "size": [16, 16], "elevation": [-10, 90],
               "stops": [[0, "#8080FF20"], [0.5, "#8080FF20"], [0.6, "#FF8040FF"], [1, "#FF8040FF"]]}
        behind = "#000010"
        top = make_picture(dict(sky, face="+y", over=behind), "top", ".", []).astype(float)
        side = make_picture(dict(sky, face="+x", over=behind), "side", ".", []).astype(float)
        # Overhead an eighth of the gradient's blue over the dark; low on
        # the horizon, where the gradient is opaque, its own colour.
        np.testing.assert_allclose(top[8, 8, :3], [16, 16, 46], atol=3)
        self.assertTrue((top[..., 3] == 255).all())
        np.testing.assert_allclose(side[6, 8, :3], [255, 128, 64], atol=3)


if __name__ == "__main__":
    unittest.main()
