"""The main pack's mountain rock as the valley sees it: its picture is laid
along the arc and down by height, so whatever changes across the picture
runs down the faces. Upright ribs, cracks and runs stronger than the beds,
or a picture squeezed down the faces on the screen (so that the small
levels they are drawn from keep only its columns), drew every face in
vertical streaks."""

import unittest

import numpy as np

from landscape_fixture import load_product_pack  # puts the tool on the path too
from scenepack import images, shapes


class ProductRock(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pack = load_product_pack()

    def test_the_rock_changes_more_down_the_face_than_along_it(self):
        desc = next(i for i in self.pack["images"] if i["name"] == "Rock01.dds")
        rgb = images.make_picture(desc["picture"], "Rock01.dds", ".", [])[..., :3].astype(float)
        tone = rgb.mean(axis=2)
        h, w = tone.shape
        # The full picture, and the smaller levels the faces 10-25 km off are
        # drawn from (box means, as the mip chain is made).
        for k in (1, 4, 8):
            with self.subTest(level=k):
                level = tone.reshape(h // k, k, w // k, k).mean(axis=(1, 3))
                along = np.abs(level - np.roll(level, 1, axis=1)).mean()
                down = np.abs(level - np.roll(level, 1, axis=0)).mean()
                self.assertLess(along, 0.9 * down)

    def test_the_valley_sees_the_rock_about_as_fine_down_the_faces_as_along_them(self):
        ranges = [o for o in self.pack["objects"]
                  if o.get("mesh") and o["mesh"][0]["geometry"].get("shape", "").startswith("Mountains")]
        self.assertTrue(ranges)
        for node in ranges:
            geometry = node["mesh"][0]["geometry"]
            with self.subTest(mesh=node["name"]):
                mesh, _ = shapes.shape_mesh(geometry, node["name"])
                columns, rows = geometry["cells"]
                front = rows - geometry.get("backRows", 0)
                p = mesh["p"].reshape(rows + 1, columns + 1, 3)[:front + 1]
                uv = mesh["uv"][:, 0].reshape(rows + 1, columns + 1, 2)[:front + 1]
                # Where each vertex lies on the screen (bearing and elevation)
                # for an eye 100 m over the valley's middle.
                d = p - np.array([*shapes.lookup(geometry["shape"], "test").center, 100.0])
                screen = np.stack([np.unwrap(np.arctan2(d[..., 1], d[..., 0]), axis=1),
                                   np.arctan2(d[..., 2], np.hypot(d[..., 0], d[..., 1]))], axis=-1)
                # Each cell's picture per screen angle, from its two edges.
                edges_s = np.stack([screen[1:, :-1] - screen[:-1, :-1], screen[:-1, 1:] - screen[:-1, :-1]], axis=-1)
                edges_t = np.stack([uv[1:, :-1] - uv[:-1, :-1], uv[:-1, 1:] - uv[:-1, :-1]], axis=-1)
                seen = np.abs(np.linalg.det(edges_s)) > 1e-12
                rate = np.linalg.svd(edges_t[seen] @ np.linalg.inv(edges_s[seen]), compute_uv=False)
                # How many times faster the picture runs one way than the
                # other: the level drawn from follows the faster.
                squeeze = rate[:, 0] / np.maximum(rate[:, 1], 1e-12)
                self.assertLess(float(np.median(squeeze)), 2.0)


if __name__ == "__main__":
    unittest.main()
