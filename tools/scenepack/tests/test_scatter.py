"""What stands on the landscape and how cameras see it: scattering rules
(slope, water, spacing, keep-out, the seed) and the checks of camera flights
(the lake's water, the near plane, scattered trees, jolts between keys)."""

import sys
import unittest

import numpy as np

from landscape_fixture import PROTO_DIR, VALLEY
from scenepack import flights, scatter, shapes  # noqa: E402
from scenepack.builder import PackBuilder  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.images import make_picture  # noqa: E402

TREE = {"height": 20, "mesh": [{"material": "Tree", "geometry": {"generator": "quad", "size": [10, 20],
                                                                    "facing": "+y"}}]}


def rule(**changes):
    r = {"name": "bb_Tree", "shape": "Valley", "seed": 7, "density": 2,
         "areas": [{"center": [0, 0], "radius": 3500}], "variants": [TREE]}
    r.update(changes)
    return r


class Scattering(unittest.TestCase):
    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.valley = shapes.lookup("Valley", "test")

    def test_rules_keep_trees_off_steep_ground_out_of_the_water_and_apart(self):
        everywhere = scatter.places(rule(), "scatter")[0]
        x, y, z, _, _, _ = scatter.places(rule(slopeMax=0.12, spacing=40, water={"basin": 0, "from": 30, "to": 600}),
                                          "scatter")
        self.assertGreater(len(x), 30)
        self.assertLess(len(x), len(everywhere))
        n = self.valley.normal(x, y)
        self.assertTrue((np.hypot(n[:, 0], n[:, 1]) / n[:, 2] <= 0.12).all(), "a tree on a steep slope")
        water = scatter.Water(self.valley, 0, 4.0)
        self.assertFalse(water.wet(x, y).any(), "a tree in the lake")
        distance = water.distance(x, y)
        self.assertTrue(((distance >= 30) & (distance <= 600)).all())
        gaps = np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]) + np.eye(len(x)) * 1e9
        self.assertGreaterEqual(gaps.min(), 40)
        # Standing on the ground.
        np.testing.assert_allclose(z, self.valley.height(x, y))

    def test_the_lakes_edge_lies_where_the_ground_meets_the_water(self):
        water = scatter.Water(self.valley, 0, 4.0)
        cx, cy = 500, -300
        self.assertLess(water.distance(cx, cy)[0], -100, "the basin's middle is under water, far from the edge")
        # Along a line out of the basin the distance grows as the point moves away.
        xs = cx + np.linspace(1200, 2000, 5)
        self.assertTrue((np.diff(water.distance(xs, np.full(5, cy))) > 0).all())

    def test_keep_out_circles_and_the_seed(self):
        first = scatter.places(rule(keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        again = scatter.places(rule(keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        other = scatter.places(rule(seed=8, keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        self.assertTrue((np.hypot(first[0], first[1]) >= 1500).all())
        for a, b in zip(first, again):
            np.testing.assert_array_equal(a, b)
        self.assertFalse(np.array_equal(first[0][:10], other[0][:10]))

    def test_every_place_becomes_a_named_object_on_the_ground(self):
        scattered = scatter.Scattered([rule(density=0.05, scale=[2, 2])])
        names = [node["name"] for node in scattered.nodes]
        self.assertEqual(names[:2], ["bb_Tree001", "bb_Tree002"])
        self.assertEqual(len(set(names)), len(names))
        x, y, z = scattered.nodes[0]["transform"]["position"]
        self.assertAlmostEqual(z, float(self.valley.height(x, y)), places=1)
        self.assertEqual(scattered.stands[0][3], 40.0, "the stand's height is scaled with it")

    def test_a_rule_without_a_height_field_or_with_a_misspelt_key_is_refused(self):
        for bad in (rule(shape="Nowhere"), rule(slopMax=0.3)):
            with self.assertRaises(DescriptionError):
                scatter.places(bad, "scatter[0]")


class FlightChecks(unittest.TestCase):
    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.valley = shapes.lookup("Valley", "test")
        self.level = self.valley.basins[0][3] - 4.0

    def flight(self, eyes, targets, **extra):
        desc = {"kind": "spline", "ground": "Valley", "duration": 20, "eyes": eyes, "targets": targets}
        desc.update(extra)
        return flights.spline(desc, "Camera01_20_01", True)

    def test_over_the_lake_the_water_is_the_ground(self):
        # 8 m over the lake bed is under the water.
        over_bed = [[200, -300, 8], [500, -300, 8], [800, -300, 8]]
        self.assertLess(self.valley.height(500, -300) + 8, self.level)
        with self.assertRaises(DescriptionError) as raised:
            self.flight(over_bed, [[3000, 0, 0]] * 3, clearance=5)
        self.assertIn("over the ground", str(raised.exception))
        # Heights counted from the water: 20 m over it, kept.
        keys = self.flight([[200, -300, 30], [500, -300, 30], [800, -300, 20]], [[3000, 0, 0]] * 3, clearance=15,
                           heightsOver="surface")
        self.assertAlmostEqual(keys[0][1][14], self.level + 30, places=2)

    def test_the_near_plane_may_not_cut_into_the_ground(self):
        projection = {"fovY": 55, "aspect": 1.333, "near": 30, "far": 890000}
        eyes = [[-1500, 1500, 12], [-1400, 1500, 12]]
        level = [[2000, 1500, 12], [2000, 1600, 12]]
        desc = {"kind": "spline", "ground": "Valley", "duration": 10, "clearance": 5, "eyes": eyes, "targets": level}
        # Looking level 12 m over the ground, the near plane's lower edge
        # (16 m below its middle at 30 m) lies in the ground.
        with self.assertRaises(DescriptionError) as raised:
            flights.spline(desc, "Camera01_10_01", True, projection)
        self.assertIn("near plane", str(raised.exception))
        # Looking up, it clears the ground.
        up = dict(desc, targets=[[2000, 1500, 3000], [2000, 1600, 3000]])
        self.assertEqual(len(flights.spline(up, "Camera01_10_01", True, projection)), 41)

    def test_a_flight_through_a_scattered_tree_is_refused(self):
        scattered = scatter.Scattered([rule(density=0.2)])
        x, y, z, height, name = scattered.stands[0]
        ground = float(self.valley.height(x, y))
        through = [[x - 150, y, 25], [x, y, 25], [x + 150, y, 25]]
        with self.assertRaises(DescriptionError) as raised:
            flights.spline({"kind": "spline", "ground": "Valley", "duration": 20, "eyes": through,
                            "targets": [[x + 3000, y, 0]] * 3}, "Camera01_20_01", True, None, scattered)
        self.assertIn(name, str(raised.exception))
        over = [[x - 150, y, height + 60], [x, y, height + 60], [x + 150, y, height + 60]]
        self.assertGreater(ground + height + 60, z + height)
        flights.spline({"kind": "spline", "ground": "Valley", "duration": 20, "eyes": over,
                        "targets": [[x + 3000, y, 0]] * 3, "objectClearance": 20}, "Camera01_20_01", True, None,
                       scattered)

    def test_a_jolt_between_keys_is_refused_and_a_smooth_flight_kept(self):
        limits = {"maxAcceleration": 8, "maxTurnAcceleration": 6}
        targets = [[3000, 0, 0], [3000, 200, 0], [3000, 400, 0], [3000, 600, 0]]
        smooth = [[-600, -600, 300], [-200, -200, 300], [200, 200, 300], [600, 600, 300]]
        self.assertEqual(len(self.flight(smooth, targets, clearance=50, **limits)), 81)
        # Doubling back at a point: the eye stops and turns round at once.
        back = [[-600, -600, 300], [600, 600, 300], [-600, -600, 300], [600, 600, 300]]
        with self.assertRaises(DescriptionError) as raised:
            self.flight(back, targets, clearance=50, **limits)
        self.assertIn("the eye jolts", str(raised.exception))
        # Without limits the tool leaves the pace to the description.
        self.flight(back, targets, clearance=50)
        # A whip pan: the view swings round within a second or two.
        whip = [[3000, 0, 0], [3000, 0, 0], [-3000, 100, 0], [-3000, 100, 0]]
        still = [[0, 0, 300], [0, 0, 300], [0, 0, 300], [1, 1, 300]]
        with self.assertRaises(DescriptionError) as raised:
            self.flight(still, whip, clearance=50, duration=4, **limits)
        self.assertIn("the view jolts", str(raised.exception))

    def test_scattered_trees_and_checked_flights_come_together_in_a_pack(self):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        scene = PackBuilder(Scene_pb2, {
            "shapes": {"Valley": VALLEY},
            "materials": [{"name": "Tree"}],
            "scatter": [rule(density=0.05)],
            "objects": [{"name": "Camera01_20_01", "type": "camera",
                         "projection": {"fovY": 55, "aspect": 1.333, "near": 30, "far": 890000},
                         "animation": {"path": {"kind": "spline", "ground": "Valley", "clearance": 100,
                                                "duration": 20, "eyes": [[-1500, -1500, 400], [1500, 1500, 400]],
                                                "targets": [[3000, 0, 0], [3000, 500, 0]]}}}]}, ".").build()
        names = [g.object.name for g in scene.geomObject]
        self.assertTrue(names and all(n.startswith("bb_Tree") for n in names))
        self.assertEqual(scene.camera[0].object.name, "Camera01_20_01")


class Pictures(unittest.TestCase):
    def test_a_tree_stands_on_the_bottom_row_in_a_see_through_picture(self):
        for kind in ("conifer", "broadleaf", "bush"):
            picture = make_picture({"generator": "tree", "size": [32, 64], "kind": kind, "seed": 1},
                                   kind, ".", []).astype(float)
            alpha = picture[:, :, 3]
            self.assertEqual(alpha[:, 0].max(), 0, f"{kind}: the picture's sides are clear")
            self.assertGreater(alpha[-2].max(), 200, f"{kind}: it stands on the ground")
            self.assertEqual(alpha[0].max(), 0, f"{kind}: clear above its top")
            # Under the clear texels the colour is the plant's own, not black.
            self.assertGreater(picture[alpha == 0][:, :3].mean(), 20)

    def test_the_sky_cube_is_bright_round_the_sun_and_dark_overhead(self):
        sky = {"generator": "skyFace", "size": [32, 32], "sun": [180, 5], "glow": "#FFB070FF", "glowSize": 10,
               "stops": [[0, "#000020"], [1, "#8080A0"]]}
        # Azimuth 180 is world -X: the cube's -X face; overhead (world +Z) is the cube's +Y face.
        west = make_picture(dict(sky, face="-x"), "w", ".", []).astype(float)
        top = make_picture(dict(sky, face="+y"), "t", ".", []).astype(float)
        self.assertGreater(west[12:16, 14:18, 0].mean(), 200)
        self.assertLess(top[14:18, 14:18, :3].mean(), 30)


if __name__ == "__main__":
    unittest.main()
