"""The main pack's meadows as the flights see them: from a few hundred
metres up the plain reads by its rises, hollows and tracks, not by dark
tracts that pass for the shadows of clouds, pale stripes or, close by,
blotches of straw a metre or two across; close by it is no even sward
either, but holds dark clumps and tussocks."""

import copy
import unittest

import numpy as np

from landscape_fixture import load_product_pack  # puts the tool on the path too
from scenepack import shapes
from scenepack.images import make_picture
from scenepack.paintings import _box_mean

# Round the lake, where the flights look over the plain: 20 m a texel.
REGION = [-2000, 1000, 8000, 11000]
SIZE = 500
LAKE, SHORE, OUT = (3000.0, 4000.0), 3400.0, 5500.0
LUMINANCE = np.array([0.3, 0.59, 0.11])


class ProductMeadow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pack = load_product_pack()
        ground = next(t for t in cls.pack["terrain"] if t["name"] == "Ground")
        picture = copy.deepcopy(ground["lightMaps"]["picture"])
        # The plants' shade needs the scattered plants: the meadow's own
        # paint and light are what is looked at here.
        for key in ("plants", "skyShade"):
            picture.pop(key, None)
        cls.picture = dict(picture, shape=ground["shape"], region=REGION, size=[SIZE, SIZE])
        cls.lit = cls.bake(cls.picture)
        u = (np.arange(SIZE) + 0.5) / SIZE
        p, n = shapes.lookup(ground["shape"], "test").surface(*np.meshgrid(u, u), REGION)
        ring = np.hypot(p[..., 0] - LAKE[0], p[..., 1] - LAKE[1])
        # Level meadow round the lake, clear of its shore and of the woods
        # at the ranges' feet.
        cls.meadow = (n[..., 2] > 0.97) & (ring > SHORE) & (ring < OUT)

    @staticmethod
    def bake(picture):
        return make_picture(picture, "Ground light", ".", [])[..., :3].astype(np.float64)

    def test_the_plain_has_no_dark_tracts_that_pass_for_cloud_shadows(self):
        # Tone over 300 m: hollows a little darker than the rises, not
        # tracts half as dark as the meadow round them.
        broad = _box_mean(self.lit @ LUMINANCE, 7, 7)[self.meadow]
        self.assertGreater(np.percentile(broad, 10) / np.median(broad), 0.7)

    def test_tracks_are_worn_earth_not_pale_stripes(self):
        tint = copy.deepcopy(self.picture["tint"])
        tint.pop("tracks")
        bare = self.bake(dict(self.picture, tint=tint))
        crossed = np.abs(self.lit - bare).sum(axis=2) > 6
        self.assertTrue(crossed.any())
        ratio = (self.lit @ LUMINANCE)[crossed] / np.maximum((bare @ LUMINANCE)[crossed], 1.0)
        self.assertLess(float(ratio.mean()), 1.1)

    def detail(self):
        if not hasattr(ProductMeadow, "_detail"):
            desc = next(i for i in self.pack["images"] if i["name"] == "Detail01.dds")
            ProductMeadow._detail = make_picture(desc["picture"], "Detail01.dds", ".", [])[..., :3].astype(np.float64)
        return ProductMeadow._detail

    def test_the_sward_close_by_has_no_blotches_of_straw_a_metre_or_two_across(self):
        rgb = self.detail()
        # At 5 cm a texel, the means over 0.8 and 1.6 m (what the levels
        # read a few metres to a few tens of metres off show): their warmth
        # keeps to the grass's own, it does not swing to orange and back.
        for k in (8, 16):
            with self.subTest(metres=round((2 * k + 1) * 0.05, 2)):
                mean = np.stack([_box_mean(rgb[..., c], k, k) for c in range(3)], axis=-1)
                warmth = (mean[..., 0] - mean[..., 2]) / np.maximum(mean @ LUMINANCE, 1.0)
                self.assertLess(float(warmth.std()), 0.055)

    def test_the_sward_close_by_holds_dark_clumps_a_metre_across(self):
        # Over a metre (at 5 cm a texel) some tenth of the sward is a clump
        # or tussock a fifth darker than the grass: with a twentieth or less
        # the meadow under a low flight read as one even sward; with a
        # quarter and more it would be a dark blotchy ground.
        luminance = self.detail() @ LUMINANCE
        metre = _box_mean(luminance, 10, 10)
        share = float((metre < 0.8 * luminance.mean()).mean())
        self.assertTrue(0.07 < share < 0.25, share)


if __name__ == "__main__":
    unittest.main()
