"""The main pack's jetty stands on the bank and the lake bed: seen from the
water and from the slope, a post that ends in the water or a footing buried
in the grass leaves the deck floating. Its images flattened onto the water
lie on the side of it each is seen from, where the deck hides them from
the other."""

import os
import unittest

import numpy as np

from landscape_fixture import PRODUCT_PACK, load_product_pack  # puts the tool on the path too
from scenepack import drape, reflection, shapes
from scenepack.builder import PackBuilder
from scenepack.geometry import make_geometry

JETTY = "ObjectJetty01"
MIRROR = "LakeMirror01"
SLOPE = "Camera06_30_01"
DRIFT = "Camera06_30_02"


class ProductJetty(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pack = load_product_pack()
        node = next(o for o in pack["objects"] if o.get("name") == JETTY)
        cls.ground = shapes.lookup(node["ground"]["shape"], JETTY)
        cls.pack = pack
        world = np.array(PackBuilder(None, pack, os.path.dirname(PRODUCT_PACK))._keys(node, JETTY)[0][1]).reshape(4, 4)
        # Each part of the jetty's meshes by its material, in the world.
        cls.parts = []
        for mesh in node["mesh"]:
            for k, part in enumerate(mesh["geometry"]["parts"]):
                data, _ = make_geometry(part, f"{JETTY}.{mesh['material']}[{k}]", os.path.dirname(PRODUCT_PACK), [])
                p = np.concatenate([data["p"], np.ones((len(data["p"]), 1))], axis=1) @ world
                cls.parts.append((mesh["material"], part, p[:, :3]))
        cls.world = world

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

    def test_the_cabin_stands_on_its_stone_footing_over_the_ground_as_drawn(self):
        # The ground's tiles by the shore are a lattice of 39 m: behind the
        # cabin their slope stands over the smooth field by more than the
        # footing showed, and the log walls went into the grass.
        node = next(o for o in self.pack["objects"] if o.get("name") == "ObjectCabin01")
        world = np.array(PackBuilder(None, self.pack, os.path.dirname(PRODUCT_PACK))._keys(node, "cabin")[0][1]).reshape(4, 4)
        footing = make_geometry(node["mesh"][0]["geometry"]["parts"][0], "footing", ".", [])[0]["p"]
        p = np.concatenate([footing, np.ones((len(footing), 1))], axis=1) @ world
        top, bottom = p[:, 2].max(), p[:, 2].min()
        corners = p[p[:, 2] > top - 1e-6][:, :2]
        ground = drape.drawn_height(self.ground, corners[:, 0], corners[:, 1], 39.0625)
        self.assertGreater(top - ground.max(), 0.2, "the footing shows at the uphill corner")
        self.assertLess(bottom, ground.min() - 0.5, "the footing is sunk at the downhill corner")

    def test_each_side_sees_the_jetty_s_image_cast_for_it_and_the_deck_hides_the_other(self):
        # The images are flattened onto the water as one eye sees them. Cast
        # from over the water off the jetty's end only, the deck hid the
        # image from the slope behind the cabin and the jetty stood there on
        # bare water; cast from too low an eye off its end, the image lay
        # beside the deck on its far side from the slope, a pale strip
        # along the jetty in the water there.
        mirror = next(o for o in self.pack["objects"] if o.get("name") == MIRROR)
        desc = next(m["geometry"] for m in mirror["mesh"]
                    if any(isinstance(o, dict) and o.get("object") == JETTY for o in m["geometry"].get("of", [])))
        level = reflection.water_level(desc, MIRROR)
        casts = [o.get("eye", desc["eye"]) for o in desc["of"] if isinstance(o, dict) and o.get("object") == JETTY]
        deck = [p for material, part, p in self.parts if material == "Wood01" and part["generator"] == "quad"]
        top = max(p[:, 2].max() for p in deck)
        inverse = np.linalg.inv(self.world)
        local = lambda q: (np.concatenate([q, np.ones((len(q), 1))], axis=1) @ inverse)[:, :3]
        # The deck's top (the jetty's own frame: 4 m wide, from the landing
        # 60 m out), a little in from its edges, and its two long edges.
        across, along = np.meshgrid(np.linspace(-1.9, 1.9, 9), np.linspace(0.5, 59.5, 60))
        points = np.stack([across.ravel(), along.ravel(), np.zeros(across.size), np.ones(across.size)], axis=1)
        points = (points @ self.world)[:, :3]
        points[:, 2] = top
        top_local = local(np.array([[0.0, 0.0, top]]))[0][2]
        water = local(np.array([[0.0, 0.0, level]]))[0][2]
        for name in (SLOPE, DRIFT):
            camera = next(o for o in self.pack["objects"] if o.get("name") == name)
            eyes = [local(np.array([[at[0], at[1], self.ground.height(at[0], at[1]) + at[2]]], dtype=float))[0]
                    for at in camera["animation"]["path"]["eyes"]]
            near = np.sign(eyes[0][0])
            self.assertTrue(all(np.sign(e[0]) == near for e in eyes), f"{name} looks from one side of the jetty")
            own = 0
            for cast in casts:
                eye = np.array([cast[0], cast[1], level + cast[2]], dtype=float)
                image = local(reflection.flatten(points, level, eye, desc.get("lift", 0.1)))
                if np.sign(local(eye[None, :])[0][0]) != near:
                    for at, slope in zip(camera["animation"]["path"]["eyes"], eyes):
                        with self.subTest(camera=name, cast=cast, eye=at):
                            # Past the deck's far edge the deck hides the water
                            # as far as the ray over that edge takes to come
                            # down from the deck's top to the water.
                            hides = (top_local - water) * (abs(slope[0]) + 2.0) / (slope[2] - top_local)
                            self.assertLess((-near * image[:, 0] - 2.0).max(), hides, "the deck's image shows beside it")
                    continue
                own += 1
                if name != SLOPE:
                    continue
                for at, slope in zip(camera["animation"]["path"]["eyes"], eyes):
                    with self.subTest(camera=name, cast=cast, eye=at):
                        # Out from the near edge the image reaches about where
                        # the eye sees the edge's own mirror image.
                        seen = (top_local - water) * (abs(slope[0]) - 2.0) / (slope[2] - water)
                        reach = (near * image[:, 0] - 2.0).max()
                        self.assertLess(abs(reach - seen), 0.35 * seen, f"the image reaches {reach:.2f} m, seen {seen:.2f} m")
            self.assertTrue(own, f"no image of the jetty is cast for {name}'s side of it")

    def test_the_water_beside_the_deck_lies_in_its_shade_from_every_side(self):
        # Paling into the water's look over metres, the deck's image from
        # the slope (some 5 m wide there) stood as a pale grey slab beside
        # the jetty; the water there is in the jetty's shade.
        mirror = next(o for o in self.pack["objects"] if o.get("name") == MIRROR)
        desc = next(m["geometry"] for m in mirror["mesh"]
                    if any(isinstance(o, dict) and o.get("object") == JETTY for o in m["geometry"].get("of", [])))
        builder = PackBuilder(None, self.pack, os.path.dirname(PRODUCT_PACK))
        for cast in desc["of"]:
            if not (isinstance(cast, dict) and cast.get("object") == JETTY):
                continue
            with self.subTest(eye=cast.get("eye", desc["eye"])):
                data, _ = reflection.mirror(dict(desc, of=[cast]), MIRROR, np.eye(4).ravel().tolist(),
                                            builder._mirrored)
                self.assertLessEqual(data["diffuse"][:, 3].max(), 0.3, "the jetty's image pales into the water")

if __name__ == "__main__":
    unittest.main()
