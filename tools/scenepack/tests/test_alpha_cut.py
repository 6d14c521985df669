"""A quad cut to where its picture shows ("cutByAlpha"): the kept cells
hold every texel the drawing can read with alpha above zero, at every mip
level asked for, with the whole quad's positions and texture coordinates;
a picture clear everywhere or cloud everywhere, and bad options."""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from scenepack import alphacut  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.geometry import make_geometry  # noqa: E402


def solid(name, size, alpha):
    return {"name": name, "format": "dds", "pixelFormat": "A8R8G8B8",
            "picture": {"generator": "solid", "size": size, "color": f"#FFFFFF{alpha:02X}"}}


def quad(cut, size=(700, 700), facing="-z"):
    return {"generator": "quad", "size": list(size), "facing": facing, "cutByAlpha": cut}


class CutByAlpha(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A 64 x 64 picture, clear but for a few blobs, one texel, one
        # touching the border: every margin case in one small fixture.
        rng = np.random.default_rng(5)
        alpha = np.zeros((64, 64), dtype=np.uint8)
        alpha[(rng.random((64, 64)) < 0.004)] = 1
        alpha[20:23, 40:45] = 255
        alpha[63, 0] = 7
        cls.alpha = alpha
        cls.patched = alphacut.make_picture

        def picture(desc, where, base_dir, dependencies):
            if desc.get("generator") == "fixture":
                rgba = np.full((64, 64, 4), 200, dtype=np.uint8)
                rgba[:, :, 3] = alpha
                return rgba
            return cls.patched(desc, where, base_dir, dependencies)
        alphacut.make_picture = picture

    @classmethod
    def tearDownClass(cls):
        alphacut.make_picture = cls.patched

    def setUp(self):
        alphacut.register_images([
            {"name": "blobs.dds", "picture": {"generator": "fixture"}},
            solid("clear.dds", [32, 32], 0), solid("cloud.dds", [32, 32], 255)])

    def build(self, cut, **keys):
        data, indices = make_geometry(quad(cut, **keys), "q", ".", [])
        return data, indices.reshape(-1, 3)

    def deepest_level(self, cells, size, view, cap):
        """Each cell's deepest mip level by brute force: the most texels a
        pixel spans over the cell's corners seen from eyes round the rim and
        at the middle of the eyes' disc."""
        turns = np.linspace(0, 2 * np.pi, 64, endpoint=False)
        eyes = np.concatenate([[[0, 0]], view["eyeRadius"] * np.stack([np.cos(turns), np.sin(turns)], axis=1)])
        pixel = 2 * np.tan(np.radians(view["fovY"]) / 2) / view["rows"]
        texel = min(size) / 64
        level = np.zeros((cells, cells), dtype=int)
        edges_u = np.linspace(-size[0] / 2, size[0] / 2, cells + 1)
        edges_v = np.linspace(size[1] / 2, -size[1] / 2, cells + 1)
        for r in range(cells):
            for c in range(cells):
                corners = np.array([[edges_u[c + i], edges_v[r + j]] for i in (0, 1) for j in (0, 1)])
                d2 = ((corners[:, None, :] - eyes[None, :, :]) ** 2).sum(axis=2).max()
                span = (d2 + view["below"] ** 2) / view["below"] * pixel / texel
                level[r, c] = min(cap, max(0, int(np.floor(np.log2(span * np.sqrt(2)))) + 1))
        return level

    def test_no_cell_left_out_can_read_alpha_at_any_level(self):
        near = {"eyeRadius": 50, "below": 60, "rows": 400, "fovY": 60}
        cases = [(8, 0, None), (16, 0, None), (10, 2, None), (64, 3, None), (5, 6, None), (48, 1, None),
                 (32, 6, near), (48, 4, dict(near, rows=100)), (20, 6, dict(near, below=20, eyeRadius=0))]
        for cells, levels, view in cases:
            with self.subTest(cells=cells, mipLevels=levels, view=view):
                cut = {"image": "blobs.dds", "cells": cells, "mipLevels": levels}
                if view:
                    cut["view"] = view
                data, triangles = self.build(cut)
                deepest = (self.deepest_level(cells, (700, 700), view, levels) if view
                           else np.full((cells, cells), levels))
                uv = data["uv"][:, 0]
                kept = np.zeros((cells, cells), dtype=bool)
                low = np.rint(uv[triangles].min(axis=1) * cells).astype(int)
                kept[low[:, 1], low[:, 0]] = True
                self.assertEqual(len(triangles), 2 * kept.sum())
                if cells >= 16 and levels == 0:
                    self.assertLess(kept.sum(), cells * cells / 2)
                # Bilinear filtering of a point of a level reads the texels
                # whose centres lie within one texel of it (clamped at the
                # border); a texel of a level has alpha if any texel of the
                # picture under it has.
                for level in range(levels + 1):
                    n = 64 >> level
                    seen = self.alpha.reshape(n, 64 // n, n, 64 // n).max(axis=(1, 3)) > 0
                    centres = (np.arange(n) + 0.5) / n
                    for r, c in zip(*np.nonzero(~kept & (deepest >= level))):
                        near_u = (centres > c / cells - 1 / n) & (centres < (c + 1) / cells + 1 / n)
                        near_v = (centres > r / cells - 1 / n) & (centres < (r + 1) / cells + 1 / n)
                        near_u[0] |= c == 0
                        near_u[-1] |= c == cells - 1
                        near_v[0] |= r == 0
                        near_v[-1] |= r == cells - 1
                        self.assertFalse(seen[np.ix_(near_v, near_u)].any(),
                                         f"cell {r},{c} left out reads alpha at level {level}")

    def test_a_near_view_keeps_fewer_cells_than_the_cap_alone(self):
        cut = {"image": "blobs.dds", "cells": 32, "mipLevels": 5}
        capped = self.build(cut)[1]
        viewed = self.build(dict(cut, view={"eyeRadius": 50, "below": 60, "rows": 400, "fovY": 60}))[1]
        far = self.build(dict(cut, view={"eyeRadius": 50, "below": 60, "rows": 1, "fovY": 170}))[1]
        self.assertLess(len(viewed), len(capped) * 0.8)
        self.assertEqual(len(far), len(capped), "a view that reads the cap everywhere keeps what the cap keeps")

    def test_the_cut_lies_on_the_whole_quad_with_its_texture_coordinates(self):
        for facing, size in (("-z", (700, 500)), ("+x", (300, 900)), ("+y", (40, 40))):
            with self.subTest(facing=facing):
                whole, whole_indices = make_geometry({"generator": "quad", "size": list(size), "facing": facing},
                                                     "q", ".", [])
                data, triangles = self.build({"image": "blobs.dds", "cells": 16, "mipLevels": 1},
                                             size=size, facing=facing)
                self.assertEqual(len(np.unique(data["p"], axis=0)), len(data["p"]), "vertices are shared")
                self.assertEqual(len(np.unique(triangles)), len(data["p"]), "no vertex unused")
                # Every point is the whole quad's bilinear blend at its uv.
                uv = data["uv"][:, 0]
                c = whole["p"]
                expected = (c[0] * ((1 - uv[:, 0]) * (1 - uv[:, 1]))[:, None] + c[1] * (uv[:, 0] * (1 - uv[:, 1]))[:, None]
                            + c[2] * ((1 - uv[:, 0]) * uv[:, 1])[:, None] + c[3] * (uv[:, 0] * uv[:, 1])[:, None])
                np.testing.assert_allclose(data["p"], expected, atol=1e-9)
                np.testing.assert_allclose(data["n"], np.tile(whole["n"][0], (len(uv), 1)))
                # Triangles face the way the quad's do.
                def facing_of(p, t):
                    return np.sign(np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]]) @ whole["n"][0])
                self.assertTrue(np.all(facing_of(data["p"], triangles) == facing_of(c, whole_indices.reshape(-1, 3))[0]))

    def test_a_picture_cloud_everywhere_keeps_the_whole_grid_and_a_clear_one_is_refused(self):
        data, triangles = self.build({"image": "cloud.dds", "cells": 12, "mipLevels": 2})
        self.assertEqual(len(data["p"]), 13 * 13)
        self.assertEqual(len(triangles), 2 * 12 * 12)
        with self.assertRaises(DescriptionError) as raised:
            self.build({"image": "clear.dds", "cells": 12, "mipLevels": 2})
        self.assertIn("clear everywhere", str(raised.exception))

    def test_bad_options_are_refused_with_their_place(self):
        good = {"image": "blobs.dds", "cells": 8, "mipLevels": 1}
        cases = [
            ("not an object", "\"cutByAlpha\" is"),
            (dict(good, cells=0), "\"cells\" must be a whole number from 1 to 255"),
            (dict(good, cells=256), "\"cells\" must be a whole number from 1 to 255"),
            (dict(good, cells=8.5), "\"cells\""),
            (dict(good, cells=True), "\"cells\""),
            (dict(good, mipLevels=-1), "\"mipLevels\""),
            ({"image": "blobs.dds", "cells": 8}, "\"mipLevels\""),
            (dict(good, image="nothing.dds"), "no such image 'nothing.dds'"),
            (dict(good, image=3), "\"image\" names"),
            (dict(good, margin=2), "unknown keys ['margin']"),
            (dict(good, view={"eyeRadius": 1, "below": 1, "rows": 600}), "\"view\" has the keys"),
            (dict(good, view={"eyeRadius": 1, "below": 0, "rows": 600, "fovY": 55}), "\"below\" must be a number"),
            (dict(good, view={"eyeRadius": 1, "below": 5, "rows": 600, "fovY": 180}), "\"fovY\" must be a number"),
        ]
        for cut, text in cases:
            with self.subTest(text=text, cut=cut):
                with self.assertRaises(DescriptionError) as raised:
                    self.build(cut)
                self.assertTrue(raised.exception.where.startswith("q.cutByAlpha"))
                self.assertIn(text, str(raised.exception))
        with self.assertRaises(DescriptionError) as raised:
            make_geometry(dict(quad(good), uvScale=[2, 2]), "q", ".", [])
        self.assertIn("\"uvScale\" 1", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
