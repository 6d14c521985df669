"""The meadows' shrubs as pictures: what a shrub seen from the air must
show to read as a shrub and not as a blob (its outline, its lit and
shaded sides, its dark foot), and that each form keeps its own shape."""

import unittest

import numpy as np

from landscape_fixture import PROTO_DIR  # noqa: F401 (puts the tool on the path)
from scenepack.errors import DescriptionError
from scenepack.images import make_picture

FORMS = ("dome", "spread", "upright", "clump")


def atlas(*plants, size=(512, 64)):
    """An atlas of shrubs side by side, as floats."""
    return make_picture({"generator": "trees", "size": list(size), "margin": 2,
                         "plants": [dict({"kind": "shrub"}, **p) for p in plants]}, "shrubs", ".", []).astype(float)


def cells(picture, count):
    width = picture.shape[1] // count
    return [picture[:, k * width:(k + 1) * width] for k in range(count)]


class ShrubPictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.leaves = ["#101810", "#60A050"]
        cls.shrubs = {}
        for seed in (1, 2, 3):
            picture = atlas(*({"form": f, "seed": seed, "leaves": cls.leaves} for f in FORMS))
            for form, cell in zip(FORMS, cells(picture, len(FORMS))):
                cls.shrubs[form, seed] = cell

    def test_each_shrub_stands_on_its_cells_bottom_row_clear_round_it(self):
        for (form, seed), cell in self.shrubs.items():
            with self.subTest(form=form, seed=seed):
                alpha = cell[:, :, 3]
                self.assertEqual(alpha[:, :2].max(), 0, "a clear margin on the left")
                self.assertEqual(alpha[:, -2:].max(), 0, "a clear margin on the right")
                self.assertEqual(alpha[0].max(), 0, "clear above its top")
                # It stands on the ground on a broad foot, not on its stems.
                widths = (alpha > 128).sum(axis=1)
                self.assertGreater(widths[-2], 0.5 * widths.max(), "it stands on the ground")
                # Under the clear texels the shrub's own colour, not black.
                self.assertGreater(cell[alpha == 0][:, :3].mean(), 20)

    def test_a_shrub_is_lit_on_its_upper_left_shaded_on_its_lower_right_and_dark_at_its_foot(self):
        for (form, seed), cell in self.shrubs.items():
            with self.subTest(form=form, seed=seed):
                solid = cell[:, :, 3] > 200
                rows, cols = np.nonzero(solid)
                green = cell[rows, cols, 1]
                top, bottom = rows.min(), rows.max()
                above = rows < (top + bottom) / 2.0
                left = cols < (cols.min() + cols.max()) / 2.0
                # One green all over read as a blob from the air.
                self.assertGreater(green[above & left].mean(), 1.4 * green[~above & ~left].mean())
                foot = rows > bottom - 0.15 * (bottom - top)
                self.assertLess(green[foot].mean(), 0.7 * green[~foot].mean())
                # Its sprays each lit on their own: a grain across the lit side, not a smooth shade.
                lit = cell[:, :, 1] * solid
                steps = np.abs(np.diff(lit[top:bottom], axis=1))[solid[top:bottom, 1:] & solid[top:bottom, :-1]]
                self.assertGreater(np.percentile(steps, 75), 4)
                # Its lit side reaches the ramp's light: at a third of it the
                # shrub read from the air as a flat dark cut-out.
                self.assertGreater(np.percentile(green, 90), 0.86 * 0xA0)

    def test_the_forms_keep_their_shapes(self):
        def extent(cell):
            rows, cols = np.nonzero(cell[:, :, 3] > 128)
            return np.ptp(cols) + 1, np.ptp(rows) + 1, (cell[:, :, 3] > 128).mean()
        for seed in (1, 2, 3):
            with self.subTest(seed=seed):
                dome, spread, upright, clump = (extent(self.shrubs[f, seed]) for f in FORMS)
                # Upright: narrower than it is tall, and narrower than a dome.
                self.assertLess(upright[0], 1.3 * upright[1])
                self.assertLess(upright[0], 0.7 * dome[0])
                # Spread: lower than a dome, and as wide.
                self.assertLess(spread[1], dome[1])
                self.assertGreater(spread[0], 0.9 * dome[0])
                # Shrubs of one form and another seed differ in outline.
                other = self.shrubs["dome", 1 + seed % 3][:, :, 3] > 128
                self.assertGreater((other != (self.shrubs["dome", seed][:, :, 3] > 128)).mean(), 0.03)

    def test_blossom_flecks_the_lit_side_only_of_a_shrub_in_flower(self):
        for form in FORMS:
            with self.subTest(form=form):
                plain, flowering = cells(atlas({"form": form, "seed": 4, "leaves": self.leaves},
                                               {"form": form, "seed": 4, "leaves": self.leaves,
                                                "flowers": {"color": "#F0F0F0", "share": 0.5}}, size=(256, 64)), 2)
                np.testing.assert_array_equal(plain[:, :, 3], flowering[:, :, 3])
                white = lambda c: (c[:, :, 3] > 200) & (c[:, :, 2] > 150)
                self.assertFalse(white(plain).any(), "no blossom unless asked for")
                rows, cols = np.nonzero(white(flowering))
                self.assertGreater(len(rows), 10)
                solid_rows, solid_cols = np.nonzero(flowering[:, :, 3] > 200)
                # More of them on the upper half, where the light falls.
                self.assertGreater((rows < solid_rows.mean()).mean(), 0.5)

    def test_a_shrubs_outermost_texels_turn_toward_the_grounds_colour(self):
        for form in FORMS:
            with self.subTest(form=form):
                plain, grounded = cells(atlas({"form": form, "seed": 5, "leaves": self.leaves},
                                              {"form": form, "seed": 5, "leaves": self.leaves, "ground": "#F0F0F0"},
                                              size=(256, 64)), 2)
                np.testing.assert_array_equal(plain[:, :, 3], grounded[:, :, 3], "the outline stays")
                solid = plain[:, :, 3] > 128
                padded = np.pad(solid, 3)
                h, w = solid.shape
                # How many of the texels up to three away round each are clear.
                clear_round = sum(~padded[3 + dy:3 + dy + h, 3 + dx:3 + dx + w]
                                  for dy in range(-3, 4) for dx in range(-3, 4))
                rim, core = solid & (clear_round > 0), solid & (clear_round == 0)
                lift = grounded[:, :, :3].sum(axis=2) - plain[:, :, :3].sum(axis=2)
                self.assertGreater(lift[rim & (np.pad(solid, 1)[1:-1, 2:] == 0)].mean(), 60, "the outline melts")
                self.assertEqual(np.abs(lift[core]).max(), 0, "the body keeps its own colours")

    def test_an_unknown_form_or_a_bad_share_of_blossom_is_refused(self):
        for plant in ({"form": "tree"}, {"form": "dome", "flowers": {"color": "#FFFFFF", "share": 2}},
                      {"form": "dome", "flowers": {"share": 0.2}}):
            with self.subTest(plant=plant):
                with self.assertRaises(DescriptionError):
                    atlas(plant, size=(128, 64))


if __name__ == "__main__":
    unittest.main()
