"""The main pack's mist on the lake: sheets that turn to face the eye,
seen from low over the water as a veil along the far bank. Seen from the
high flights over the valley an upright sheet is a thin band on the dark
water, its densest row a crisp pale line where it meets the water."""

import os
import unittest

import numpy as np

from landscape_fixture import PRODUCT_PACK, load_product_pack  # puts the tool on the path too
from scenepack.geometry import make_geometry
from scenepack.images import make_picture


class ProductMist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pack = load_product_pack()
        cls.sheets = [o for o in pack["objects"] if o.get("name", "").startswith("bb_Mist")]
        image = next(i for i in pack["images"] if i["name"] == "Mist01.dds")
        cls.alpha = make_picture(image["picture"], "Mist01.dds", os.path.dirname(PRODUCT_PACK), [])[:, :, 3] / 255.0

    def test_a_sheet_of_mist_lies_over_the_water_with_no_dense_edge_on_it(self):
        self.assertTrue(self.sheets)
        h, w = self.alpha.shape
        for sheet in self.sheets:
            with self.subTest(sheet=sheet["name"]):
                data, _ = make_geometry(sheet["mesh"][0]["geometry"], sheet["name"], os.path.dirname(PRODUCT_PACK), [])
                p, uv = data["p"], data["uv"][:, 0, :]
                bottom = p[:, 2].min()
                upright = np.abs(data["n"][:, 2]) < 0.5
                lying = ~upright
                height = np.ptp(p[upright, 2])
                # From some ten degrees above the water, the mist spreads over
                # a patch of it several times as deep as the sheet is high.
                self.assertTrue(lying.any(), "the sheet has nothing lying over the water")
                self.assertLess(p[lying, 2].max() - bottom, 0.2 * height, "the patch lies low over the water")
                self.assertGreater(np.ptp(p[lying, 1]), 4.0 * height)
                # The upright sheet's rows of the picture: at its foot the mist
                # is well under its densest, so no pale line runs along the water.
                top_v = uv[upright][p[upright, 2] > bottom + 0.5 * height, 1].min()
                foot_v = uv[upright][p[upright, 2] < bottom + 0.5 * height, 1].max()
                rows = self.alpha[int(top_v * h):int(np.ceil(foot_v * h))].mean(axis=1)
                self.assertLess(rows[-3:].mean(), 0.5 * rows.max(), "its densest rows run along its foot")

    def test_the_patch_lying_on_the_water_thins_away_from_the_sheets_foot(self):
        # Seen from the high flights the patch lies across the mirrored
        # ranges: the picture's dense body (a cloud layer's cells) laid flat
        # there read as cloud streaks in the mirror. The patch goes on from
        # the sheet's foot, as thin as it, and fades out on both sides.
        h, w = self.alpha.shape
        rows = self.alpha.mean(axis=1)

        def row(v):
            return rows[min(h - 1, int(v * h))]

        for sheet in self.sheets:
            with self.subTest(sheet=sheet["name"]):
                data, _ = make_geometry(sheet["mesh"][0]["geometry"], sheet["name"], os.path.dirname(PRODUCT_PACK), [])
                p, uv = data["p"], data["uv"][:, 0, :]
                upright = np.abs(data["n"][:, 2]) < 0.5
                foot = row(uv[upright][p[upright, 2] == p[upright, 2].min(), 1].max())
                lying = ~upright
                v, off = uv[lying, 1], np.abs(p[lying, 1] - p[upright, 1].mean())
                window = rows[int(v.min() * h):int(np.ceil(v.max() * h))]
                self.assertLess(window.max(), 0.5 * rows.max(), "the picture's dense body lies on the water")
                self.assertAlmostEqual(row(v[off < 1].max()), foot, delta=0.02, msg="the patch starts at the sheet's foot")
                for edge in v[off > 0.9 * off.max()]:
                    self.assertLess(row(edge), 0.1 * foot + 0.005, "the patch ends in a hard edge")


if __name__ == "__main__":
    unittest.main()
