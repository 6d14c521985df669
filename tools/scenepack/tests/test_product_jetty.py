"""The main pack's jetty stands on the bank and the lake bed: seen from the
water and from the slope, a post that ends in the water or a footing buried
in the grass leaves the deck floating."""

import os
import unittest

import numpy as np

from landscape_fixture import PRODUCT_PACK, load_product_pack  # puts the tool on the path too
from scenepack import shapes
from scenepack.builder import PackBuilder
from scenepack.geometry import make_geometry

JETTY = "ObjectJetty01"


class ProductJetty(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pack = load_product_pack()
        node = next(o for o in pack["objects"] if o.get("name") == JETTY)
        cls.ground = shapes.lookup(node["ground"]["shape"], JETTY)
        world = np.array(PackBuilder(None, pack, os.path.dirname(PRODUCT_PACK))._keys(node, JETTY)[0][1]).reshape(4, 4)
        # Each part of the jetty's meshes by its material, in the world.
        cls.parts = []
        for mesh in node["mesh"]:
            for k, part in enumerate(mesh["geometry"]["parts"]):
                data, _ = make_geometry(part, f"{JETTY}.{mesh['material']}[{k}]", os.path.dirname(PRODUCT_PACK), [])
                p = np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ world
                cls.parts.append((mesh["material"], part, p[:, :3]))

    def ground_under(self, points):
        middle = points.mean(axis=0)
        return float(self.ground.height(middle[0], middle[1]))

    def test_the_jetty_stands_on_the_ground_and_the_lake_bed(self):
        posts = [(part, p) for material, part, p in self.parts
                 if material == "Wood01" and part["generator"] == "box" and part["size"][2] > 3 * part["size"][0]]
        footing = [(part, p) for material, part, p in self.parts if material == "Stone01" and part["generator"] == "box"]
        self.assertTrue(posts and footing)
        for kind, pieces, check in (
                # Every post reaches down into the ground or the lake bed under it.
                ("post", posts, lambda p, ground: p[:, 2].min() <= ground),
                # Every block of the stone footing shows over the grass.
                ("footing", footing, lambda p, ground: p[:, 2].max() > ground + 0.05)):
            for part, p in pieces:
                at = part["transform"]["position"]
                with self.subTest(kind=kind, at=at):
                    self.assertTrue(check(p, self.ground_under(p)),
                                    f"{kind} at {at}: from {p[:, 2].min():.2f} to {p[:, 2].max():.2f}, ground {self.ground_under(p):.2f}")


if __name__ == "__main__":
    unittest.main()
