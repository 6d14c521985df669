"""What stands on the landscape and how cameras see it: scattering rules
(slope, water, spacing, keep-out, the seed) and the checks of camera flights
(the lake's water, the near plane, scattered trees, jolts between keys)."""

import sys
import unittest

import numpy as np

from landscape_fixture import PROTO_DIR, VALLEY
from scenepack import flights, geometry, scatter, shapes, terrain  # noqa: E402
from scenepack.builder import PackBuilder  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.images import make_picture  # noqa: E402
from scenepack.shrubs import steps_inward  # noqa: E402
from PIL import Image  # noqa: E402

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

    def test_wading_plants_keep_to_a_band_either_side_of_an_outlined_lakes_edge(self):
        from test_lake_outline import valley
        shapes.register({"Valley": valley()})
        field = shapes.lookup("Valley", "test")
        dense = dict(density=60, areas=[{"center": [500, -300], "radius": 900}])
        x, y, _, _, _, _ = scatter.places(rule(water={"basin": 0, "wade": 4, "to": 6}, **dense), "scatter")
        edge = field.shore_distance(x, y)[0]
        self.assertGreater(len(x), 50)
        self.assertTrue(((edge >= -4) & (edge <= 6)).all(), "a plant out of the band along the edge")
        # Some in the water and some on the bank, not all to one side.
        self.assertGreater((edge < -1).mean(), 0.2)
        self.assertGreater((edge > 1).mean(), 0.2)
        # "from" narrows the band inside "wade"; without "wade" none is wet.
        x, y, _, _, _, _ = scatter.places(rule(water={"basin": 0, "wade": 4, "from": -2, "to": 6}, **dense), "scatter")
        self.assertGreaterEqual(field.shore_distance(x, y)[0].min(), -2)
        x, y, _, _, _, _ = scatter.places(rule(water={"basin": 0, "from": -5, "to": 20}, **dense), "scatter")
        self.assertFalse(scatter.Water(field, 0, 4.0).wet(x, y).any(), "a plant in the lake without wading")
        with self.assertRaises(DescriptionError):
            scatter.places(rule(water={"basin": 0, "wade": -1}), "scatter")

    def test_wading_plants_root_in_the_drawn_shallows_and_thin_out_as_they_deepen(self):
        # The ground's tiles draw the bank by chords of a coarse lattice: on
        # the smooth field's height a plant near the edge hung over the drawn
        # water or stood in it up to its tips.
        from test_lake_outline import valley
        from scenepack import drape
        shapes.register({"Valley": valley()})
        field = shapes.lookup("Valley", "test")
        level = field.water_level(0)
        dense = dict(density=60, areas=[{"center": [500, -300], "radius": 900}], sink=0.1)
        lattice = 125.0
        loose = scatter.places(rule(water={"basin": 0, "wade": 12, "to": 6}, **dense), "scatter")
        drawn = drape.drawn_height(field, loose[0], loose[1], lattice)
        self.assertGreater(np.abs(loose[2] + 0.1 - drawn).max(), 0.3, "the fixture's drawn bank is the field's")
        self.assertGreater((level - drawn).max(), 0.6, "the fixture's band holds no deep water")
        x, y, z, _, _, _ = scatter.places(
            rule(water={"basin": 0, "wade": 12, "to": 6, "lattice": lattice, "depth": 0.6}, **dense), "scatter")
        drawn = drape.drawn_height(field, x, y, lattice)
        np.testing.assert_allclose(z, drawn - 0.1, atol=1e-9, err_msg="a foot off the drawn ground")
        under = level - drawn
        self.assertLessEqual(under.max(), 0.6, "a plant in water deeper than its depth")
        self.assertGreater((under > 0).sum(), 10, "none left in the water")
        # Thick at the waterline, fewer out in the deeper shallows.
        self.assertGreater(((under > 0) & (under < 0.2)).sum(), 2 * ((under > 0.4) & (under <= 0.6)).sum())
        for bad in ({"lattice": 0}, {"depth": 0}, {"depth": -1}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                scatter.places(rule(water=dict({"basin": 0, "wade": 4}, **bad)), "scatter")

    def test_keep_out_circles_and_the_seed(self):
        first = scatter.places(rule(keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        again = scatter.places(rule(keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        other = scatter.places(rule(seed=8, keepOut=[{"center": [0, 0], "radius": 1500}]), "scatter")
        self.assertTrue((np.hypot(first[0], first[1]) >= 1500).all())
        for a, b in zip(first, again):
            np.testing.assert_array_equal(a, b)
        self.assertFalse(np.array_equal(first[0][:10], other[0][:10]))

    def test_a_fringe_thins_a_wood_out_across_a_ragged_rim_with_a_few_strays_beyond(self):
        area = [{"center": [0, 0], "radius": 400}]
        fringe = {"width": 0.3, "ragged": 60, "strays": 0.05, "seed": 5}
        plain = np.hypot(*scatter.places(rule(density=200, areas=area), "scatter")[:2])

        def radii(**changes):
            x, y = scatter.places(rule(density=200, areas=area, fringe=dict(fringe, **changes)), "scatter")[:2]
            return np.hypot(x, y), np.arctan2(y, x)

        def per_hectare(r, low, high):
            return ((r >= low) & (r < high)).sum() / (np.pi * (high * high - low * low) / 1e4)

        r, a = radii()
        core = per_hectare(plain, 0, 200)
        self.assertAlmostEqual(per_hectare(r, 0, 200), core, delta=0.05 * core, msg="the core thinned")
        rim = [per_hectare(r, low, low + 60) for low in (280, 340, 400, 460)]
        self.assertTrue(all(b < a_ for a_, b in zip(rim, rim[1:])), f"not thinning outward: {rim}")
        self.assertGreater(rim[0], 0.5 * core)
        self.assertLess(rim[-1], 0.3 * core)
        strays = per_hectare(r, 560, 620) / core
        self.assertTrue(0.02 < strays < 0.1, f"strays {strays:.3f} of the core's density")
        self.assertEqual(per_hectare(r, 400 * 1.6 + 60, 1e4), 0.0, "a plant beyond the strays")

        # Ragged: how far the wood reaches differs from one side to another.
        def reach_by_side(r, a):
            side = np.floor((a + np.pi) / (2 * np.pi) * 16).astype(int)
            return np.array([np.quantile(r[(side == k) & (r > 200)], 0.6) for k in range(16)])

        self.assertGreater(reach_by_side(*radii()).std(), 2.0 * reach_by_side(*radii(ragged=0)).std())
        for bad in ({"width": 0}, {"width": 1}, {"width": 0.3, "strays": 2}, {"width": 0.3, "edge": 5}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                scatter.places(rule(fringe=bad), "scatter")

    def test_a_woods_rim_holds_smaller_trees_a_band_of_bushes_and_clumps_gather_trees(self):
        area = [{"center": [0, 0], "radius": 400}]
        fringe = {"width": 0.3, "ragged": 60, "strays": 0.05, "seed": 5}

        def polar(**changes):
            x, y, _, _, scale, _ = scatter.places(rule(**dict(dict(density=200, areas=area, scale=[1, 1]), **changes)),
                                                  "scatter")
            return np.hypot(x, y), np.arctan2(y, x), scale

        def reach_by_side(r, a, share):
            side = np.floor((a + np.pi) / (2 * np.pi) * 16).astype(int)
            return np.array([np.quantile(r[side == k], share) for k in range(16)])

        wood_r, wood_a, _ = polar(fringe=fringe)
        # The rim lies 280-520 m out, pushed in and out by up to 60 m.
        inside, beyond = 220, 400 * 1.3 + 60

        def shrink(r, a, scale):
            self.assertTrue(np.all(scale[r < inside] == 1.0), "a tree well inside the wood shrank")
            self.assertTrue(np.allclose(scale[r > beyond], 0.5), "a stray beyond the rim kept its size")
            band = [scale[(r >= low) & (r < low + 60)].mean() for low in (280, 340, 400, 460)]
            self.assertTrue(all(b < a_ for a_, b in zip(band, band[1:])), f"not smaller outward: {band}")

        def rim(r, a, scale):
            self.assertEqual(int((r < inside).sum()), 0, "a bush deep inside the wood")
            self.assertGreater(int((r > beyond).sum()), 0, "no strays beyond the rim")
            # Along the same ragged line as the wood of the same fringe.
            side = np.corrcoef(reach_by_side(r[r < beyond], a[r < beyond], 0.5),
                               reach_by_side(wood_r, wood_a, 0.75))[0, 1]
            self.assertGreater(side, 0.8, "the band does not follow the wood's rim")

        def clumps(r, a, scale):
            # "density" counts clumps of 1 to 5: three plants a clump on average.
            self.assertAlmostEqual(len(r) / (2 * np.pi * 16 * 3), 1.0, delta=0.1)
            x, y = r * np.cos(a), r * np.sin(a)
            d = np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]) + np.eye(len(x)) * 1e9
            even = 0.5 * np.sqrt(np.pi * 400.0 ** 2 / len(x))
            self.assertLess(np.median(d.min(axis=1)), 0.4 * even, "plants strewn evenly, not in clumps")
            self.assertLessEqual(r.max(), 400 + 10 + 1e-9)

        cases = [("shrink", dict(fringe=dict(fringe, shrink=0.5)), shrink),
                 ("rim", dict(fringe=dict(fringe, rim=True)), rim),
                 ("clumps", dict(density=2, clumps={"size": 5, "radius": 10}), clumps)]
        for name, changes, check in cases:
            with self.subTest(name):
                r, a, scale = polar(**changes)
                self.assertGreater(len(r), 100)
                check(r, a, scale)
        for bad in ({"fringe": dict(fringe, shrink=1)}, {"fringe": dict(fringe, rim="yes")},
                    {"clumps": {"size": 0, "radius": 20}}, {"clumps": {"size": 3, "radius": 0}},
                    {"clumps": {"size": 2.5, "radius": 20}}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                scatter.places(rule(**bad), "scatter")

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
        # Groves: a cross needs the plant's size and window in the picture,
        # 2 or 3 planes, a grove name that is no billboard's, no single
        # planes among the billboards near a flight, and rules of one grove
        # share its squares.
        for bad in ([grove_rule(variants=[TREE])], [grove_rule(groves=dict(GROVES, planes=4))],
                    [grove_rule(groves=dict(GROVES, name="bb_Grove"))],
                    [grove_rule(groves=dict(GROVES, near=50))],
                    [grove_rule(groves=dict(GROVES, near=300, nearMaterial="LeavesNear", facing=100))],
                    [grove_rule(), grove_rule(name="bb_Bush", groves=dict(GROVES, cell=500))]):
            with self.assertRaises(DescriptionError):
                scatter.Scattered(bad)


GROVES = {"name": "Grove", "material": "Leaves", "cell": 2000, "planes": 3}
PINE = {"height": 20, "size": [10, 20], "uv": [0, 0, 0.5, 1]}
BUSH = {"height": 2, "size": [4, 2], "uv": [0.5, 0.75, 1, 1]}


def grove_rule(**changes):
    return rule(**dict({"groves": dict(GROVES), "variants": [PINE, BUSH]}, **changes))


class Groves(unittest.TestCase):
    """Plants merged into one static mesh of crossed quads a grove."""

    def setUp(self):
        shapes.register({"Valley": VALLEY})
        self.valley = shapes.lookup("Valley", "test")

    @staticmethod
    def feet(node, planes=3):
        """(x, y, z) of every plant of a grove node in the world, from the
        bottom corners of its quads, and the vertices of each mesh part."""
        origin = np.array(node["transform"]["position"])
        feet, counts = [], []
        for part in node["mesh"]:
            p = np.array([v["p"] for v in part["geometry"]["vertices"]]) + origin
            counts.append(len(p))
            quads = p.reshape(-1, planes, 4, 3)
            feet.append(quads[:, :, :2].mean(axis=2).mean(axis=1))
        return np.concatenate(feet), counts

    def test_plants_stay_where_the_rules_put_them_a_grove_one_mesh_of_crosses(self):
        x, y, z, pick, scale, _ = scatter.places(grove_rule(), "scatter")
        scattered = scatter.Scattered([grove_rule()])
        nodes = {node["name"]: node for node in scattered.nodes}
        self.assertFalse([n for n in nodes if n.startswith("bb_")], "no plant stands on its own")
        self.assertEqual([g for g, _ in scattered.groves], sorted(nodes))
        self.assertEqual(sorted(nodes)[0], "Grove01")
        feet = []
        for name, node in sorted(nodes.items()):
            self.assertEqual([part["material"] for part in node["mesh"]], ["Leaves"], "one draw a grove")
            at, _ = self.feet(node)
            # The grove holds one square of the grid: every plant in it.
            square = np.floor(at[:, :2] / 2000.0)
            self.assertTrue((square == square[0]).all(), name)
            vertices = node["mesh"][0]["geometry"]["vertices"]
            self.assertTrue(all(v["n"] == [0, 0, 1] for v in vertices), "lit alike whichever way a quad faces")
            feet.append(at)
        feet = np.concatenate(feet)
        # Every plant the rules keep, once, on its foot (the ground less
        # nothing sunk here), none added.
        self.assertEqual(len(feet), len(x))
        order = np.lexsort((feet[:, 1], feet[:, 0]))
        places = np.lexsort((y, x))
        np.testing.assert_allclose(feet[order], np.stack([x, y, z], axis=1)[places], atol=0.01)
        # Every plant is still a stand the flights keep clear of.
        self.assertEqual(len(scattered.stands), len(x))

    def test_each_plant_carries_its_crown_as_its_material_paints_it(self):
        # The material's picture paints a flat-topped pine and a spruce in its
        # left half and a broad crown and a bush in its right (two lines): the lake's mirror takes
        # each plant's crown from the picture its "uv" picks, as wide as it
        # is drawn; a plant of no painted tree is a spire only when narrow.
        from scenepack import alphacut
        alphacut.register_images([{"name": "Leaves.dds", "picture": {
            "generator": "trees", "size": [64, 64], "lines": 2,
            "plants": [{"kind": "conifer", "form": "pine"}, {"kind": "broadleaf"}, {"kind": "conifer"}, {"kind": "bush"}]}}])
        broad = dict(PINE, uv=[1, 0, 0.5, 0.5])
        # A flat-topped pine is cast round, not as a spire.
        flat = dict(PINE, uv=[0, 0, 0.5, 0.5])
        try:
            cases = [  # materials, variants, pointed plants by variant
                ([{"name": "Leaves", "maps": [{"textures": ["Leaves.dds"]}]}], [PINE, BUSH], {0: True, 1: False}),
                ([{"name": "Leaves", "maps": [{"textures": ["Leaves.dds"]}]}], [broad], {0: False}),
                ([{"name": "Leaves", "maps": [{"textures": ["Leaves.dds"]}]}], [flat, PINE], {0: False, 1: True}),
                (None, [PINE, BUSH], {0: True, 1: False})]
            for materials, variants, pointed in cases:
                wood = grove_rule(variants=variants, density=0.05)
                scattered = scatter.Scattered([wood], materials=materials)
                _, _, _, pick, scale, _ = scatter.places(wood, "scatter")
                self.assertEqual(len(scattered.crowns), len(pick))
                for (width, spire), k, s in zip(scattered.crowns, pick, scale):
                    self.assertEqual(spire, pointed[int(k)], msg=(materials, variants))
                    self.assertAlmostEqual(width, variants[int(k)]["size"][0] * s, places=3)
        finally:
            alphacut.register_images([])

    def test_a_cross_stands_upright_at_the_plants_size_with_its_window_of_the_picture(self):
        p, uv = scatter.crossed_quads((10.0, 20.0, 5.0), 4.0, 8.0, (0.25, 0.5, 0.5, 1.0), 30.0, 3)
        p, uv = np.array(p), np.array(uv)
        self.assertEqual(p.shape, (12, 3))
        for j in range(3):
            bottom_left, bottom_right, top_left, top_right = p[4 * j:4 * j + 4]
            np.testing.assert_allclose(np.hypot(*(bottom_right - bottom_left)[:2]), 4.0)
            np.testing.assert_allclose(top_left - bottom_left, [0, 0, 8.0], atol=1e-9)
            np.testing.assert_allclose((bottom_left + bottom_right) / 2, [10, 20, 5], atol=1e-9)
            angle = np.degrees(np.arctan2(*(bottom_right - bottom_left)[1::-1]))
            self.assertAlmostEqual(angle, 30.0 + 60.0 * j)
            # The picture's bottom row (v1) on the ground, its top (v0) above.
            np.testing.assert_allclose(uv[4 * j:4 * j + 4], [[0.25, 1.0], [0.5, 1.0], [0.25, 0.5], [0.5, 0.5]])

    def test_plants_near_a_flight_stay_billboards_and_every_plant_still_blocks_a_flight(self):
        x, y, _, _, _, _ = scatter.places(grove_rule(density=0.1), "scatter")
        # A flight that passes 30 m beside the first plant.
        eyes = [[x[0] - 400, y[0] + 30, 80], [x[0] + 400, y[0] + 30, 80]]
        camera = {"name": "Camera01_20_01", "type": "camera",
                  "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}
        near = dict(GROVES, near=60, nearMaterial="LeavesNear")
        scattered = scatter.Scattered([grove_rule(groves=near, density=0.1)], objects=[camera])
        billboards = [node for node in scattered.nodes if node["name"].startswith("bb_Tree")]
        self.assertIn("bb_Tree001", [node["name"] for node in billboards])
        self.assertLess(len(billboards), len(x) // 4, "only the few near the flight")
        for node in billboards:
            bx, by, _ = node["transform"]["position"]
            self.assertLess(abs(by - (y[0] + 30)), 60)
            self.assertEqual(node["mesh"][0]["material"], "LeavesNear")
            # A quad facing +Y, its foot at the origin, turned by the player.
            p = np.array([v["p"] for v in node["mesh"][0]["geometry"]["vertices"]])
            np.testing.assert_allclose(p[:, 1], 0)
            self.assertEqual(p[:, 2].min(), 0)
        merged = sum(len(self.feet(node)[0]) for node in scattered.nodes if node["name"].startswith("Grove"))
        self.assertEqual(merged + len(billboards), len(x))
        # A flight through a merged plant is refused as through a billboard.
        stand = next(s for s in scattered.stands if s[4] not in {node["name"] for node in billboards})
        through = [[stand[0] - 150, stand[1], 10], [stand[0], stand[1], 10], [stand[0] + 150, stand[1], 10]]
        with self.assertRaises(DescriptionError) as raised:
            flights.spline({"kind": "spline", "ground": "Valley", "duration": 20, "eyes": through,
                            "targets": [[stand[0] + 3000, stand[1], 0]] * 3}, "Camera01_20_01", True, None,
                           scattered)
        self.assertIn(stand[4], str(raised.exception))

    def test_clear_keeps_plants_off_a_flight_and_patches_gather_them_into_woods(self):
        eyes = [[-2000, 0, 80], [2000, 0, 80]]
        camera = {"name": "Camera01_20_01", "type": "camera",
                  "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}
        flight = scatter.terrain.flight_points([camera], step=10.0)
        spread = dict(density=1.0, spacing=0)
        everywhere = scatter.places(grove_rule(**spread), "scatter", flight)
        cases = [("clear", dict(spread, clear=300), 300, np.inf), ("within", dict(spread, within=500), 0, 500),
                 ("band", dict(spread, clear=300, within=500), 300, 500),
                 ("patches", dict(spread, patches={"metres": 400, "cover": 0.2}), 0, np.inf)]
        for name, changes, nearest, farthest in cases:
            with self.subTest(name):
                x, y, _, _, _, _ = scatter.places(grove_rule(**changes), "scatter", flight)
                self.assertGreater(len(x), 0)
                if name != "patches":
                    # Out of the flight's corridor, and no farther than it sees.
                    gap = scatter._gap(x, y, flight)
                    self.assertGreaterEqual(gap.min(), nearest, "a plant in the flight's corridor")
                    self.assertLessEqual(gap.max(), farthest, "a plant out where the flight does not see it")
                    gap = scatter._gap(everywhere[0], everywhere[1], flight)
                    self.assertEqual(len(x), int(((gap >= nearest) & (gap <= farthest)).sum()))
                else:
                    self.assertAlmostEqual(len(x) / len(everywhere[0]), 0.2, delta=0.04)
                    # Gathered: a plant's nearest neighbour much nearer than
                    # in as many plants strewn evenly.
                    d = np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]) + np.eye(len(x)) * 1e9
                    even = 0.5 * np.sqrt(np.pi * 3500.0 ** 2 / len(x))
                    self.assertLess(np.median(d.min(axis=1)), 0.6 * even)
        for bad in (dict(patches={"metres": 400, "cover": 0}), dict(clear=300, within=200)):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                scatter.places(grove_rule(**bad), "scatter", flight)

    def test_hedges_line_the_borders_of_fields_and_leave_the_fields_open(self):
        hedges = {"metres": 400, "width": 6, "share": 0.4, "seed": 3}
        plain = dict(density=150, spacing=0, areas=[{"center": [0, 0], "radius": 2200}])
        x, y, _, _, _, _ = scatter.places(grove_rule(hedges=hedges, **plain), "scatter")
        every_border = scatter.places(grove_rule(hedges=dict(hedges, share=1), **plain), "scatter")[0]
        self.assertGreater(len(x), 100)
        self.assertAlmostEqual(len(x) / len(every_border), 0.4, delta=0.15)
        # Along lines: round each plant its neighbours spread along one
        # direction, a few metres across it.
        thin = []
        for k in range(0, len(x), 5):
            near = np.hypot(x - x[k], y - y[k]) < 40
            if near.sum() >= 6:
                spread = np.sqrt(np.linalg.eigvalsh(np.cov(np.stack([x[near], y[near]]))))
                thin.append(spread[0] < 3.0 and spread[1] > 8.0)
        self.assertGreater(len(thin), 20)
        self.assertGreater(np.mean(thin), 0.8)
        for bad in ({"metres": 500, "width": 0}, {"metres": 500, "width": 6, "share": 0}, {"metres": 500, "wide": 6}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                scatter.places(grove_rule(hedges=bad), "scatter")

    def test_a_level_picture_of_the_crown_lies_across_each_cross(self):
        top = {"uv": [0.5, 0.0, 0.75, 0.5], "at": 0.4, "width": 0.8}
        scattered = scatter.Scattered([grove_rule(variants=[dict(PINE, top=top)], density=0.05)])
        node = scattered.nodes[0]
        origin = np.array(node["transform"]["position"])
        vertices = node["mesh"][0]["geometry"]["vertices"]
        p = np.array([v["p"] for v in vertices]).reshape(-1, 4 * 4, 3) + origin
        uv = np.array([v["uv"] for v in vertices]).reshape(-1, 16, 2)
        width, height = PINE["size"]
        for plant, window in zip(p, uv):
            level = plant[12:]
            foot = plant[:12:4].mean(axis=0) * 0.5 + plant[1:12:4].mean(axis=0) * 0.5
            np.testing.assert_allclose(level[:, 2], foot[2] + 0.4 * height, atol=0.01)
            np.testing.assert_allclose(level[:, :2].mean(axis=0), foot[:2], atol=0.01)
            side = np.hypot(*(level[1] - level[0])[:2])
            self.assertAlmostEqual(side, 0.8 * width, delta=0.01 * width)
            np.testing.assert_allclose(window[12:], [[0.5, 0.5], [0.75, 0.5], [0.5, 0.0], [0.75, 0.0]])

    def test_far_plants_are_drawn_by_fewer_wider_stands_on_the_lowest_ground_under_them(self):
        stand = {"height": 30, "size": [120, 30], "uv": [0.5, 0, 1, 1]}
        groves = dict(GROVES, planes=2, near=60, nearMaterial="LeavesNear",
                      stands={"beyond": 1000, "spacing": 100, "variants": [stand]})
        wood = grove_rule(groves=groves, density=4, slopeMax=0.4, variants=[PINE],
                          areas=[{"center": [0, 1300], "radius": 700}])
        # A flight across the middle of the valley.
        eyes = [[-6000, 0, 300], [6000, 0, 300]]
        camera = {"name": "Camera01_20_01", "type": "camera",
                  "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}
        x, y, _, _, _, _ = scatter.places(wood, "scatter")
        scattered = scatter.Scattered([wood], objects=[camera])
        gap = np.abs(y)  # from the flight's line (its ends lie beyond the plants)
        trees, stands = [], []
        for node in scattered.nodes:
            if not node["name"].startswith("Grove"):
                continue
            origin = np.array(node["transform"]["position"])
            for part in node["mesh"]:
                p = np.array([v["p"] for v in part["geometry"]["vertices"]]).reshape(-1, 2, 4, 3) + origin
                u = np.array([v["uv"][0] for v in part["geometry"]["vertices"]]).reshape(-1, 8)
                for quads, u0 in zip(p, u[:, 0]):
                    (stands if u0 == 0.5 else trees).append(quads)
        stands, trees = np.array(stands), np.array(trees)
        far = gap > 1000
        self.assertGreater(far.sum(), 200)
        self.assertGreater(((gap >= 60) & ~far).sum(), 50)
        # Near the flight the plants are as they were; beyond the distance
        # only stands, fewer than the plants they stand for.
        self.assertEqual(len(trees), ((gap >= 60) & ~far).sum())
        feet = stands[:, :, :2].mean(axis=2).mean(axis=1)
        self.assertTrue((np.abs(feet[:, 1]) > 1000).all(), "a stand near the flight")
        self.assertTrue((np.abs(trees[:, :, :2, 1].mean(axis=(1, 2))) <= 1000).all(), "a single tree far out")
        self.assertLess(len(stands), far.sum() / 2)
        gaps = np.hypot(feet[:, None, 0] - feet[None, :, 0], feet[:, None, 1] - feet[None, :, 1])
        self.assertGreaterEqual((gaps + np.eye(len(feet)) * 1e9).min(), 100)
        # Every far plant lies within the spacing of a stand: the wood keeps its extent.
        reach = np.hypot(x[far][:, None] - feet[None, :, 0], y[far][:, None] - feet[None, :, 1]).min(axis=1)
        self.assertLess(reach.max(), 100)
        # Each plane's ends stand on or in the ground, none hangs over a
        # slope, and the lowest touches it.
        bottom = stands[:, :, :2].reshape(-1, 2, 3)
        ground = self.valley.height(bottom[:, :, 0], bottom[:, :, 1])
        self.assertTrue((bottom[:, :, 2] <= ground + 0.01).all(), "a stand's end over the ground")
        per_stand = (ground - bottom[:, :, 2]).reshape(len(stands), 4)
        self.assertLess(np.abs(per_stand.min(axis=1)).max(), 0.05)
        self.assertGreater(per_stand.max(), 5.0, "the valley's slopes tilt some stands")
        # Each stand is as wide and tall as its picture says.
        np.testing.assert_allclose(np.hypot(*(stands[:, :, 1, :2] - stands[:, :, 0, :2]).transpose(2, 0, 1)), 120,
                                   atol=0.01)
        # Every plant still keeps the flights clear of it.
        self.assertEqual(len(scattered.stands), len(x))

    def test_only_crowded_far_plants_become_stands_and_strays_stay_trees(self):
        stand = {"height": 30, "size": [120, 30], "uv": [0.5, 0, 1, 1]}
        wood = dict(density=12, variants=[PINE], areas=[{"center": [-2500, 1500], "radius": 300}],
                    fringe={"width": 0.4, "strays": 0.08})
        x, y = scatter.places(grove_rule(**wood), "scatter")[:2]
        crowded = scatter._neighbours(x, y, 60.0) >= 4
        self.assertGreater(crowded.sum(), 100)
        self.assertGreater((~crowded).sum(), 10)
        for crowd, trees in ((1, 0), (4, int((~crowded).sum()))):
            with self.subTest(crowd=crowd):
                groves = dict(GROVES, planes=2, stands={"beyond": 0, "spacing": 60, "crowd": crowd, "variants": [stand]})
                scattered = scatter.Scattered([grove_rule(groves=groves, **wood)])
                u0 = [v["uv"][0] for node in scattered.nodes for part in node["mesh"]
                      for v in part["geometry"]["vertices"][::8]]
                self.assertEqual(u0.count(0), trees, "lone far plants drawn as trees of their own")
                self.assertGreater(u0.count(0.5), 10)
        with self.assertRaises(DescriptionError):
            scatter.Scattered([grove_rule(groves=dict(GROVES, stands={"beyond": 0, "spacing": 60, "crowd": 0,
                                                                       "variants": [stand]}), **wood)])

    def test_crowns_from_above_only_near_the_flights_and_single_planes_facing_them_far_out(self):
        top = {"uv": [0.5, 0.0, 0.75, 0.5], "at": 0.4, "width": 0.8}
        groves = dict(GROVES, planes=2, tops=400, facing=900)
        wood = grove_rule(groves=groves, density=0.5, variants=[dict(PINE, top=top)],
                          areas=[{"center": [0, 1000], "radius": 900}])
        eyes = [[-6000, 0, 300], [6000, 0, 300]]
        camera = {"name": "Camera01_20_01", "type": "camera",
                  "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}
        x, y, _, _, _, _ = scatter.places(wood, "scatter")
        gap = np.abs(y)
        quads = []
        for node in scatter.Scattered([wood], objects=[camera]).nodes:
            origin = np.array(node["transform"]["position"])
            for part in node["mesh"]:
                quads += list(np.array([v["p"] for v in part["geometry"]["vertices"]]).reshape(-1, 4, 3) + origin)
        quads = np.array(quads)
        level = np.ptp(quads[:, :, 2], axis=1) < 1e-6
        upright = quads[~level]
        foot = np.abs(upright[:, :2, 1].mean(axis=1))
        self.assertGreater((gap > 900).sum(), 50)
        self.assertEqual(level.sum(), (gap <= 400).sum(), "a crown from above far from the flights, or one missing")
        self.assertEqual((foot <= 900).sum(), 2 * (gap <= 900).sum(), "a cross near the flights")
        self.assertEqual((foot > 900).sum(), (gap > 900).sum(), "more than one plane far out")
        # Far out each plane faces the flight (along X here), each askew by
        # its own angle within 15 degrees.
        span = upright[foot > 900][:, 1, :2] - upright[foot > 900][:, 0, :2]
        askew = np.degrees(np.arctan2(np.abs(span[:, 1]), np.abs(span[:, 0])))
        self.assertLess(askew.max(), 15.01)
        self.assertGreater(np.std(askew), 3.0, "all planes turned alike")

    def test_near_stands_carry_a_clump_of_crowns_seen_from_above(self):
        top = {"uv": [0.5, 0.0, 0.75, 0.5], "at": 0.6, "width": 0.9}
        stand = {"height": 30, "size": [45, 30], "uv": [0.5, 0, 1, 1], "top": top}
        groves = dict(GROVES, planes=2, near=60, nearMaterial="LeavesNear",
                      stands={"beyond": 200, "spacing": 60, "tops": 700, "variants": [stand]})
        wood = grove_rule(groves=groves, density=2, variants=[PINE], areas=[{"center": [0, 900], "radius": 800}])
        eyes = [[-6000, 0, 300], [6000, 0, 300]]
        camera = {"name": "Camera01_20_01", "type": "camera",
                  "animation": {"path": {"kind": "spline", "eyes": eyes, "targets": eyes}}}
        quads, windows = [], []
        for node in scatter.Scattered([wood], objects=[camera]).nodes:
            origin = np.array(node["transform"]["position"])
            for part in node["mesh"]:
                quads += list(np.array([v["p"] for v in part["geometry"]["vertices"]]).reshape(-1, 4, 3) + origin)
                windows += list(np.array([v["uv"] for v in part["geometry"]["vertices"]]).reshape(-1, 4, 2))
        quads, windows = np.array(quads), np.array(windows)
        level = np.ptp(quads[:, :, 2], axis=1) < 1e-6
        stands = ~level & (windows[:, 0, 0] == 0.5) & (windows[:, 1, 0] == 1.0)
        feet = quads[stands][::2, :2].mean(axis=1)
        tops = quads[level]
        near = np.abs(feet[:, 1]) <= 700
        self.assertGreater(near.sum(), 3)
        self.assertGreater((~near).sum(), 3)
        self.assertEqual(len(tops), near.sum(), "crowns on a stand far out, or a near stand without them")
        np.testing.assert_allclose(windows[level][:, 2], np.tile([0.5, 0.0], (len(tops), 1)))
        # Each over its stand's foot, across most of its width, at "at" of its height.
        middle = tops[:, :, :2].mean(axis=1)
        d = np.hypot(middle[:, None, 0] - feet[None, :, 0], middle[:, None, 1] - feet[None, :, 1])
        own = d.argmin(axis=1)
        self.assertLess(d.min(axis=1).max(), 0.01)
        side = np.hypot(*(tops[:, 1, :2] - tops[:, 0, :2]).T)
        scale = np.hypot(*(quads[stands][::2][own, 1, :2] - quads[stands][::2][own, 0, :2]).T) / 45
        np.testing.assert_allclose(side, 0.9 * 45 * scale, rtol=1e-3)
        np.testing.assert_allclose(tops[:, 0, 2] - feet[own, 2], 0.6 * 30 * scale, atol=0.02)

    def test_stands_lie_beyond_the_plants_that_stay_billboards(self):
        stand = {"size": [40, 20], "uv": [0.5, 0, 1, 1]}
        for bad in ({"beyond": 50, "spacing": 30, "variants": [stand]}, {"beyond": 500, "spacing": 30},
                    {"beyond": 500, "spacing": 0, "variants": [stand]},
                    {"beyond": 500, "spacing": 30, "variants": [{"size": [40, 20]}]}):
            groves = dict(GROVES, near=60, nearMaterial="LeavesNear", stands=bad)
            with self.assertRaises(DescriptionError, msg=str(bad)):
                scatter.Scattered([grove_rule(groves=groves)])

    def test_tinted_plants_each_take_one_colour_and_width_of_their_own(self):
        # Two colours, a fifth brighter or darker; widths 0.5 to 2 of the picture's.
        tint = {"colors": ["#406080", "#80A040"], "vary": 0.2}
        tinted = grove_rule(variants=[PINE], groves=dict(GROVES, tint=tint, widths=[0.5, 2.0]))
        plain = scatter.Scattered([grove_rule(variants=[PINE])])
        scattered = scatter.Scattered([tinted])
        colours, widths = [], []
        for node, before in zip(scattered.nodes, plain.nodes):
            mesh, = node["mesh"]
            self.assertEqual(mesh["vertexFormat"], "XYZ|NORMAL|DIFFUSE|TEX1")
            vertices = mesh["geometry"]["vertices"]
            c = np.array([v["diffuse"] for v in vertices]).reshape(-1, 12, 4)
            # One colour over all of a plant's quads, opaque.
            self.assertTrue((c == c[:, :1]).all())
            self.assertTrue((c[:, :, 3] == 1).all())
            colours.append(c[:, 0, :3])
            p = np.array([v["p"] for v in vertices]).reshape(-1, 3, 4, 3)
            # The same plants in the same places, only wider or narrower,
            # as tall as the untinted.
            q = np.array([v["p"] for v in before["mesh"][0]["geometry"]["vertices"]]).reshape(-1, 3, 4, 3)
            np.testing.assert_allclose(p[:, :, :, 2], q[:, :, :, 2], atol=0.002)
            widths.append(np.hypot(*(p[:, 0, 1, :2] - p[:, 0, 0, :2]).T)
                          / np.hypot(*(q[:, 0, 1, :2] - q[:, 0, 0, :2]).T))
            self.assertNotIn("vertexFormat", before["mesh"][0], "an untinted grove stays as it was")
            self.assertNotIn("diffuse", before["mesh"][0]["geometry"]["vertices"][0])
        colours, widths = np.concatenate(colours), np.concatenate(widths)
        low, high = np.array([0x40, 0x60, 0x80]) / 255.0, np.array([0x80, 0xA0, 0x40]) / 255.0
        # Every colour a mix of the two, brightened or darkened within the share.
        self.assertTrue((colours >= np.minimum(low, high) * 0.8 - 1e-3).all())
        self.assertTrue((colours <= np.maximum(low, high) * 1.2 + 1e-3).all())
        self.assertGreater(len({tuple(c) for c in colours}), len(colours) // 2, "no two plants alike")
        self.assertGreater(np.ptp(colours[:, 2]), 0.25, "the whole spread from the first colour to the second")
        self.assertTrue(((widths > 0.49) & (widths < 2.01)).all())
        self.assertGreater(np.ptp(widths), 1.0)
        # One mesh's vertices all carry a colour or none: a tinted rule and
        # an untinted one over one material are refused, as is a bad tint.
        with self.assertRaisesRegex(DescriptionError, "tint"):
            scatter.Scattered([tinted, grove_rule(name="bb_Bush", seed=9)])
        for bad in ({"colors": []}, {"colors": ["#406080"], "vary": 1.5}, {"colours": ["#406080"]}):
            with self.assertRaises(DescriptionError, msg=str(bad)):
                scatter.Scattered([grove_rule(groves=dict(GROVES, tint=bad))])
        with self.assertRaises(DescriptionError):
            scatter.Scattered([grove_rule(groves=dict(GROVES, widths=[0, 1]))])

    def test_a_low_long_plants_crossing_planes_are_only_as_wide_as_across_times_its_height(self):
        # Bushes 4 m long and 2 m high in crosses of three planes: the first
        # as long as the picture, the others 1.5 times the height across;
        # a bush narrower than that keeps its width in every plane.
        def widths(**groves):
            scattered = scatter.Scattered([grove_rule(variants=[BUSH], groves=dict(GROVES, **groves))])
            p = np.array([v["p"] for node in scattered.nodes for part in node["mesh"]
                          for v in part["geometry"]["vertices"]]).reshape(-1, 3, 4, 3)
            return np.hypot(*(p[:, :, 1, :2] - p[:, :, 0, :2]).transpose(2, 0, 1)) / (p[:, :, 2, 2] - p[:, :, 0, 2])

        np.testing.assert_allclose(widths(), 2.0, atol=0.01)
        np.testing.assert_allclose(widths(across=1.5), np.tile([2.0, 1.5, 1.5], (len(widths()), 1)), atol=0.01)
        np.testing.assert_allclose(widths(across=3), 2.0, atol=0.01)
        with self.assertRaises(DescriptionError):
            widths(across=0)

    def test_tinted_plants_follow_the_grounds_tone_round_their_feet(self):
        # A low sun in the south lights the rim's slope north of the lake and
        # leaves the one south of it in shade: plants on the shaded slope are
        # darker by as much as the ground round them, against the tone at "at".
        terrain.register([{"name": "Land", "shape": "Valley", "lightMaps": {"picture": {
            "generator": "lightMap", "size": [16, 16], "sun": [270, 8], "sunColor": "#FFFFFF",
            "skyColor": "#202020", "shadows": False}}}])
        try:
            ground = {"terrain": "Land", "at": [500, 2600], "metres": 25}
            areas = [{"center": [500, 2600], "radius": 400}, {"center": [500, -3200], "radius": 400}]
            tint = {"colors": ["#808080"]}

            def colours(tint):
                scattered = scatter.Scattered([grove_rule(variants=[BUSH], areas=areas, density=1,
                                                          groves=dict(GROVES, tint=tint))])
                vertices = [dict(v, y=v["p"][1] + node["transform"]["position"][1])
                            for node in scattered.nodes for part in node["mesh"] for v in part["geometry"]["vertices"]]
                feet = np.array([v["y"] for v in vertices]).reshape(-1, 12).mean(axis=1)
                return np.array([v["diffuse"][:3] for v in vertices]).reshape(-1, 12, 3)[:, 0], feet

            plain, _ = colours(tint)
            toned, feet = colours(dict(tint, ground=ground))
            np.testing.assert_allclose(plain, 0x80 / 255.0, atol=1e-4, err_msg="one colour everywhere without it")
            north, south = toned[feet > 0, 0], toned[feet < 0, 0]
            self.assertGreater(len(north), 5)
            self.assertGreater(len(south), 5)
            self.assertGreater(north.mean(), 1.5 * south.mean(), "as dark as the shaded slope under them")
            # The tone's grey: every channel by the same share.
            np.testing.assert_allclose(toned[:, 1], toned[:, 0], atol=2e-4)
            for bad in ({"terrain": "Sea", "at": [0, 0]}, {"terrain": "Land", "at": [0]},
                        {"terrain": "Land", "at": [0, 0], "metres": 0}, {"terrain": "Land", "at": [0, 0], "m": 1}):
                with self.assertRaises(DescriptionError, msg=str(bad)):
                    scatter.Scattered([grove_rule(groves=dict(GROVES, tint=dict(tint, ground=bad)))])
        finally:
            terrain.register([])

    def test_a_grove_too_large_for_16_bit_indices_is_split_into_parts(self):
        limit = scatter.MAX_VERTICES
        scatter.MAX_VERTICES = 12 * 10
        try:
            scattered = scatter.Scattered([grove_rule(density=0.5)])
        finally:
            scatter.MAX_VERTICES = limit
        largest = max(scattered.nodes, key=lambda node: len(node["mesh"]))
        _, counts = self.feet(largest)
        self.assertGreater(len(counts), 1)
        self.assertLessEqual(max(counts), 120)
        self.assertEqual(sum(counts) // 12, dict(scattered.groves)[largest["name"]])

    def test_solids_are_joined_on_their_feet_into_their_grove_squares_draws(self):
        # A stone standing on its foot: a block whose underside is the foot.
        stone = {"height": 2, "solid": {"geometry": {"generator": "box", "size": [2, 2, 2],
                                                     "transform": {"position": [0, 0, 1]}}}}
        stones = grove_rule(name="Stones", seed=9, density=0.5, variants=[stone])
        stones["groves"] = dict(GROVES, material="Stone")
        x, y, z, _, scale, _ = scatter.places(stones, "s")
        trees = len(scatter.places(grove_rule(), "s")[0])
        scattered = scatter.Scattered([grove_rule(), stones])
        feet = []
        for node in scattered.nodes:
            # The rules of one grove share its squares: one object a square,
            # one part (one draw) for the stones of all of it.
            materials = [part["material"] for part in node["mesh"]]
            self.assertEqual(materials.count("Stone"), 1 if "Stone" in materials else 0, node["name"])
            for part in node["mesh"]:
                if part["material"] != "Stone":
                    continue
                data, _ = geometry.make_geometry(part["geometry"], "t", ".", set())
                p = data["p"].reshape(-1, 24, 3) + np.array(node["transform"]["position"])
                feet.append(np.stack([p[:, :, 0].mean(axis=1), p[:, :, 1].mean(axis=1), p[:, :, 2].min(axis=1),
                                      p[:, :, 2].max(axis=1) - p[:, :, 2].min(axis=1)], axis=1))
        self.assertEqual(sum(n for _, n in scattered.groves), trees + len(x))
        feet = np.concatenate(feet)
        self.assertEqual(len(feet), len(x))
        order, places = np.lexsort((feet[:, 1], feet[:, 0])), np.lexsort((y, x))
        np.testing.assert_allclose(feet[order], np.stack([x, y, z, 2 * scale], axis=1)[places], atol=0.01)
        # Each stone still keeps the flights off it, at its scaled height.
        self.assertEqual(len(scattered.stands), trees + len(x))
        with self.assertRaisesRegex(DescriptionError, "height"):
            scatter.Scattered([dict(stones, variants=[{"solid": stone["solid"]}])])
        with self.assertRaisesRegex(DescriptionError, "near"):
            scatter.Scattered([dict(stones, groves=dict(stones["groves"], near=50, nearMaterial="Stone"))])

    def test_a_seated_stone_is_bedded_in_the_drawn_ground_on_its_downhill_side(self):
        # The ground drawn on a coarser lattice than the field: on the field's
        # height a stone hangs over the drawn chord in places and sinks under
        # it in others.
        from scenepack import drape
        lattice, reach = 4 * self.valley.size[0] / (self.valley.resolution - 1), 1.5
        stone = {"height": 1, "solid": {"geometry": {"generator": "box", "size": [2, 2, 1]}}}
        stones = dict(grove_rule(name="Stones", seed=9, density=0.5, variants=[stone]), sink=0.2)
        stones["groves"] = dict(GROVES, material="Stone")
        x, y, field, _, scale, _ = scatter.places(stones, "s")
        turns = np.linspace(0.0, 2.0 * np.pi, 8, endpoint=False)
        ring_x = x[:, None] + reach * scale[:, None] * np.cos(turns)[None, :]
        ring_y = y[:, None] + reach * scale[:, None] * np.sin(turns)[None, :]
        under = np.minimum(drape.drawn_height(self.valley, ring_x, ring_y, lattice).min(axis=1),
                           drape.drawn_height(self.valley, x, y, lattice))
        self.assertGreater((field + 0.2 - under).max(), 0.5, "the fixture shows stones lifted off the drawn ground")
        _, _, z, _, _, _ = scatter.places(dict(stones, seat={"lattice": lattice, "reach": reach}), "s")
        np.testing.assert_allclose(z, under - 0.2, atol=1e-9)
        for bad in ({"lattice": 0, "reach": 1}, {"lattice": lattice, "reach": -1}, {"lattice": lattice, "rim": 1}):
            with self.subTest(seat=bad), self.assertRaises(DescriptionError):
                scatter.places(dict(stones, seat=bad), "s")

    def test_a_turned_stone_keeps_its_lit_side_toward_the_light(self):
        # Shaded by the way its faces turn toward +X: once each stone is
        # turned its own way, the faces toward +X are still the lit ones.
        stone = {"height": 2, "solid": {"vertexFormat": "XYZ|NORMAL|TEX2", "geometry": {
            "generator": "box", "size": [2, 2, 2], "shadeSet": {"set": 1, "toward": 0},
            "transform": {"position": [0, 0, 1]}}}}
        stones = dict(grove_rule(name="Stones", seed=9, density=0.5, variants=[stone]), turn=True)
        stones["groves"] = dict(GROVES, material="Stone")
        turns = scatter.places(stones, "s")[5]
        self.assertGreater(np.ptp(turns % 90.0), 45.0)
        shaded = 0
        for node in scatter.Scattered([stones]).nodes:
            for part in node["mesh"]:
                data, _ = geometry.make_geometry(part["geometry"], "t", ".", set())
                np.testing.assert_allclose(data["uv"][:, 1, 0], 0.5 + 0.5 * data["n"][:, 0], atol=1e-6)
                np.testing.assert_allclose(data["uv"][:, 1, 1], 0.5 - 0.5 * data["n"][:, 2], atol=1e-6)
                shaded += len(data["p"])
        self.assertEqual(shaded, 24 * len(turns))

    def test_groves_come_into_a_pack_as_few_objects(self):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        scene = PackBuilder(Scene_pb2, {"shapes": {"Valley": VALLEY}, "materials": [{"name": "Leaves"}],
                                        "scatter": [grove_rule(), grove_rule(name="bb_Bush", seed=9)]}, ".").build()
        names = [g.object.name for g in scene.geomObject]
        self.assertTrue(names and all(n.startswith("Grove") for n in names), names)
        plants = len(scatter.places(grove_rule(), "s")[0]) + len(scatter.places(grove_rule(seed=9), "s")[0])
        self.assertLess(len(names), plants / 10)
        self.assertEqual(sum(m.numVertices for g in scene.geomObject for m in g.meshFrame[0].mesh), plants * 12)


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
        for kind in ("conifer", "broadleaf", "bush", "rushes"):
            picture = make_picture({"generator": "tree", "size": [32, 64], "kind": kind, "seed": 1},
                                   kind, ".", []).astype(float)
            alpha = picture[:, :, 3]
            self.assertEqual(alpha[:, 0].max(), 0, f"{kind}: the picture's sides are clear")
            self.assertGreater(alpha[-2].max(), 200, f"{kind}: it stands on the ground")
            self.assertEqual(alpha[0].max(), 0, f"{kind}: clear above its top")
            # Under the clear texels the colour is the plant's own, not black.
            self.assertGreater(picture[alpha == 0][:, :3].mean(), 20)

    def test_a_bush_is_solid_through_its_middle(self):
        # Heaped of clumps alone, a bush by the cabin showed the meadow
        # through holes in its middle: a see-through cut-out, not a bush.
        for seed in (5, 8, 17, 19, 21):
            with self.subTest(seed=seed):
                picture = make_picture({"generator": "tree", "size": [124, 64], "kind": "bush", "seed": seed,
                                        "ragged": 2}, "bush", ".", []).astype(float)
                solid = picture[:, :, 3] >= 128
                rows, cols = np.nonzero(solid)
                # Its middle half across, from a fifth to three fifths of its height.
                top, foot = rows.min(), rows.max()
                middle = solid[int(foot - 0.6 * (foot - top)):int(foot - 0.2 * (foot - top)),
                               int(np.percentile(cols, 25)):int(np.percentile(cols, 75))]
                self.assertTrue(middle.all(), f"{(~middle).sum()} clear texels in its middle")

    def test_rushes_are_thin_blades_from_one_tuft_with_seed_heads_on_the_tallest(self):
        picture = make_picture({"generator": "tree", "size": [128, 96], "kind": "rushes", "seed": 1,
                                "leaves": ["#203020", "#60A040"], "bark": ["#602010", "#602010"]},
                               "rushes", ".", []).astype(float)
        solid = picture[:, :, 3] > 128
        # Mostly sky between the blades, a dense tuft at the foot that
        # spreads wider as it rises.
        self.assertLess(solid.mean(), 0.3)
        self.assertGreater(solid[-3].mean(), 0.25)
        foot, rise = np.flatnonzero(solid[-3]), np.flatnonzero(solid[40])
        self.assertGreater(np.ptp(rise), np.ptp(foot))
        # Across a row halfway up, many separate blades, each a few texels wide.
        runs = np.diff(solid[48].astype(int))
        blades = int((runs == 1).sum())
        self.assertGreater(blades, 8)
        self.assertLess(solid[48].sum() / blades, 5)
        # The heads (the bark's red) only in the upper part.
        head = solid & (picture[:, :, 0] > picture[:, :, 1] + 30)
        self.assertTrue(head.any())
        self.assertLess(np.flatnonzero(head.any(axis=1)).max(), 60)

    def test_an_atlas_keeps_its_plants_apart_each_on_its_cells_bottom_row(self):
        atlas = make_picture({"generator": "trees", "size": [96, 64], "margin": 2, "plants": [
            {"kind": "conifer", "seed": 1, "leaves": ["#102010", "#306030"]},
            {"kind": "broadleaf", "seed": 2, "leaves": ["#405010", "#90A040"]},
            {"kind": "bush", "seed": 3, "rows": 16, "leaves": ["#404010", "#808040"]}]}, "atlas", ".", []).astype(float)
        alpha = atlas[:, :, 3]
        for cell in range(3):
            left, right = 32 * cell, 32 * cell + 32
            self.assertEqual(alpha[:, left:left + 2].max(), 0, f"cell {cell}: a clear margin on the left")
            self.assertEqual(alpha[:, right - 2:right].max(), 0, f"cell {cell}: a clear margin on the right")
            self.assertGreater(alpha[-2, left:right].max(), 200, f"cell {cell}: the plant stands on the bottom row")
            # Under the clear texels the cell's own plant's colour: the
            # pine's dark green, the broad-leaved tree's lighter one.
            clear = atlas[:, left:right][alpha[:, left:right] == 0][:, :3].mean(axis=0)
            self.assertGreater(clear.mean(), 20)
            if cell == 0:
                pine = clear
        self.assertGreater(atlas[0, 33:63, :3].mean(), pine.mean() + 15)
        self.assertEqual(alpha[:48, 64:].max(), 0, "the bush keeps to its 16 rows")

    def test_a_stand_is_one_mass_of_crowns_over_several_cells_of_an_atlas(self):
        atlas = make_picture({"generator": "trees", "size": [128, 32], "margin": 1, "plants": [
            {"kind": "conifer", "seed": 1},
            {"kind": "stand", "cells": 3, "seed": 2, "crowns": 6, "broadleaf": 0.3}]}, "atlas", ".", []).astype(float)
        alpha = atlas[:, :, 3]
        stand = alpha[:, 32:]
        self.assertEqual(stand[:, :1].max(), 0, "a clear margin between the cells")
        self.assertEqual(stand[:, -1:].max(), 0)
        # Its feet one mass across nearly the whole width (no gaps between
        # trees a wood's edge would show), its crowns rising to the top.
        self.assertGreater((stand[-3] > 128).mean(), 0.9)
        self.assertGreater(stand[:10].max(), 128)
        self.assertGreater((stand > 128).mean(), 0.35)
        # Its outline a rounded clump, not a block: lower toward both ends.
        solid = stand > 128
        skyline = np.where(solid.any(axis=0), solid.shape[0] - solid.argmax(axis=0), 0)
        quarter = len(skyline) // 4
        middle = skyline[quarter:-quarter].max()
        self.assertLess(skyline[2:quarter // 2].max(), 0.55 * middle)
        self.assertLess(skyline[-quarter // 2:-2].max(), 0.55 * middle)

    def test_a_stands_ends_fall_to_the_ground_with_no_crown_cut_by_its_sides(self):
        # A crown cut by the picture's side, or the undergrowth ending at
        # it, stands as an upright edge: from afar a block's corner.
        for seed, crowns, broadleaf in ((1, 9, 0.0), (2, 9, 0.3), (4, 8, 0.65), (5, 10, 0.15)):
            with self.subTest(seed=seed):
                stand = make_picture({"generator": "stand", "size": [190, 128], "seed": seed, "crowns": crowns,
                                      "broadleaf": broadleaf}, "stand", ".", []).astype(float)
                solid = stand[:, :, 3] > 128
                skyline = np.where(solid.any(axis=0), solid.shape[0] - solid.argmax(axis=0), 0)
                self.assertLess(max(skyline[:3].max(), skyline[-3:].max()), 0.12 * skyline.max())

    def test_a_stand_open_to_the_light_has_lit_tops_and_flanks_toward_the_glow_over_its_own_shade(self):
        # From afar a stand of one flat dark reads as a dark blot: its
        # crowns' tops and their sides toward the glow catch the light,
        # their lower boughs and the stand's depth lie in shade.
        stand = {"generator": "stand", "size": [190, 128], "seed": 2, "crowns": 9, "broadleaf": 0.3,
                 "leaves": ["#203020", "#406040"], "broadleafLeaves": ["#203020", "#406040"]}
        plain = make_picture(stand, "stand", ".", []).astype(float)
        lit = make_picture(dict(stand, open=0.8, glow="#907040"), "stand", ".", []).astype(float)
        np.testing.assert_array_equal(lit[:, :, 3], plain[:, :, 3], "the light changes no outline")
        solid = plain[:, :, 3] > 250

        def measured(picture):
            tone = picture[:, :, :3].sum(axis=2)
            tops, deep, left, right, warmth = [], [], [], [], []
            for col in range(solid.shape[1]):
                rows = np.flatnonzero(solid[:, col])
                if len(rows) > 30:
                    tops += list(tone[rows[:3], col])
                    deep += list(tone[rows[20:30], col])
            for row in range(20, 100):
                edges = np.flatnonzero(np.diff(solid[row].astype(int)))
                # The first texel of each run of leaves faces left, the last right.
                left += [tone[row, e + 1] for e in edges if solid[row, e + 1]]
                right += [tone[row, e] for e in edges if solid[row, e]]
                warmth += [picture[row, e + 1, 0] - picture[row, e + 1, 2] for e in edges if solid[row, e + 1]]
            return np.mean(tops) / np.mean(deep), np.mean(left) / np.mean(right), np.mean(warmth)

        (top0, side0, warm0), (top1, side1, warm1) = measured(plain), measured(lit)
        self.assertGreater(top1, 1.3 * top0, "the crowns' tops lit over their lower boughs")
        self.assertGreater(side1, 1.15 * side0, "the crowns' sides toward the glow lit")
        self.assertGreater(warm1, warm0 + 5, "the lit sides turn toward the glow's colour")
        for bad in ({"open": 1.5}, {"open": -0.1}, {"vary": 0.9}, {"hue": -0.2}, {"girth": 2}):
            with self.subTest(bad=bad), self.assertRaises(DescriptionError):
                make_picture(dict(stand, **bad), "stand", ".", [])

    def test_a_stands_broad_leaved_crowns_are_lit_as_its_pines_not_paler(self):
        # One light for the whole wood: broad crowns lit as heaps of balls
        # open to the sky stood pale and yellow among the pines at night.
        stand = {"generator": "stand", "size": [192, 128], "seed": 3, "crowns": 6, "vary": 0.0,
                 "leaves": ["#142418", "#3A5432"], "broadleafLeaves": ["#142418", "#3A5432"],
                 "glow": "#62683E", "open": 0.8}

        def crowns(broadleaf):
            picture = make_picture(dict(stand, broadleaf=broadleaf), "stand", ".", []).astype(float)
            # Above the undergrowth, where the crowns stand against the sky.
            upper = picture[:90][picture[:90, :, 3] > 128]
            return upper[:, :3] @ np.array([0.3, 0.59, 0.11]), upper[:, 0] - upper[:, 2]

        (pines, pine_warmth), (broad, broad_warmth) = crowns(0.0), crowns(1.0)
        self.assertLess(np.median(broad), 1.4 * np.median(pines))
        self.assertLess(np.percentile(broad, 90), 1.4 * np.percentile(pines, 90), "their lit side only a little lighter")
        self.assertLess(broad_warmth.mean(), pine_warmth.mean() + 2.0, "no warmer than the pines")

    def test_a_rim_lights_the_crowns_edge_toward_the_light_only(self):
        dark = {"generator": "tree", "size": [64, 128], "kind": "conifer", "seed": 1, "leaves": ["#080808", "#101010"],
                "bark": ["#080808", "#101010"]}
        plain = make_picture(dark, "t", ".", []).astype(float)
        rim = make_picture(dict(dark, rim={"color": "#8090B0", "width": 3, "toward": [-1, 0]}), "t", ".", []).astype(float)
        self.assertLess(plain[:, :, :3].max(), 20)
        lit = rim[:, :, 2] - plain[:, :, 2]
        solid = plain[:, :, 3] > 250
        # Left (toward the light) the outermost crown texels of each row are
        # lit; the right half stays dark.
        rows = [r for r in range(20, 110) if solid[r, :32].any()]
        first = [int(np.argmax(solid[r])) for r in rows]
        self.assertGreater(np.mean([lit[r, c] for r, c in zip(rows, first)]), 60)
        self.assertLess(lit[:, 36:][solid[:, 36:]].mean(), 3)
        np.testing.assert_array_equal(rim[:, :, 3], plain[:, :, 3])

    def test_a_crown_frays_at_its_rim_and_opens_to_the_sky_in_its_outer_part(self):
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf", "seed": 1,
                "leaves": ["#102010", "#306030"], "bark": ["#602010", "#602010"]}

        def sky_within(solid):
            # Clear texels between a row's outermost solid ones: bays and holes.
            spans = [np.flatnonzero(row) for row in solid]
            return sum(int((~row[c[0]:c[-1] + 1]).sum()) for row, c in zip(solid, spans) if len(c))

        def measured(picture):
            solid = picture[:, :, 3] > 128
            leaves = solid & (picture[:, :, 0] < picture[:, :, 1])
            edges = (leaves[1:] != leaves[:-1]).sum() + (leaves[:, 1:] != leaves[:, :-1]).sum()
            return solid, leaves, edges / leaves.sum()

        plain = make_picture(tree, "t", ".", []).astype(float)
        solid0, leaves0, outline0 = measured(plain)
        rows, cols = np.nonzero(leaves0)
        middle = (slice(int(np.percentile(rows, 40)), int(np.percentile(rows, 60))), slice(28, 36))
        for options, frayed, opened in (({"ragged": 3}, True, False), ({"gaps": 0.6}, False, True),
                                        ({"ragged": 3, "gaps": 0.6}, True, True), ({"ragged": 0, "gaps": 0}, False, False)):
            with self.subTest(**options):
                picture = make_picture(dict(tree, **options), "t", ".", []).astype(float)
                solid, leaves, outline = measured(picture)
                # Only ever cut out of the plain crown, never grown past it.
                self.assertFalse((solid & ~solid0).any())
                # (The crown's foot stays whole: a little less of both.)
                self.assertEqual(outline > 1.15 * outline0, frayed or opened, "a longer outline for its leaves")
                self.assertEqual(sky_within(solid) > 2.0 * sky_within(solid0), opened, "sky through the crown")
                # The crown's thick middle stays whole; the tree still stands on its foot.
                self.assertGreater(leaves[middle].mean(), 0.9 * leaves0[middle].mean())
                self.assertGreater(picture[-2, :, 3].max(), 200)
                # Limbs show where leaves gave way.
                limbs = solid & ~leaves
                self.assertGreaterEqual(limbs.sum(), (solid0 & ~leaves0).sum())
        for options in ({"ragged": -1}, {"ragged": 2.5}, {"ragged": 13}, {"gaps": 0.9}, {"gaps": -0.1}, {"cleft": 0.95}):
            with self.subTest(refused=options), self.assertRaises(DescriptionError):
                make_picture(dict(tree, **options), "t", ".", [])

    def test_a_cleft_crown_opens_between_its_masses_from_the_outline_with_its_limbs_in_the_clefts(self):
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf",
                "leaves": ["#102010", "#306030"], "bark": ["#602010", "#602010"]}
        for seed in (1, 3, 4):
            with self.subTest(seed=seed):
                plain = make_picture(dict(tree, seed=seed), "t", ".", []).astype(float)
                cleft = make_picture(dict(tree, seed=seed, cleft=0.6), "t", ".", []).astype(float)
                solid0, solid = plain[:, :, 3] > 128, cleft[:, :, 3] > 128
                leaves0, leaves = solid0 & (plain[:, :, 0] < plain[:, :, 1]), solid & (cleft[:, :, 0] < cleft[:, :, 1])
                self.assertFalse((solid & ~solid0).any(), "only cut out of the crown")
                cut = leaves0 & ~leaves
                self.assertGreater(cut.sum(), 0.1 * leaves0.sum(), "clefts of sky between the masses")
                # Cut in from the outline: each cleft reaches the sky round the
                # crown, none is a hole in its middle.
                rows, cols = np.nonzero(leaves0)
                middle = (slice(int(np.percentile(rows, 40)), int(np.percentile(rows, 60))), slice(28, 36))
                self.assertGreater(leaves[middle].mean(), 0.9 * leaves0[middle].mean())
                # The crown's foot whole, over its trunk.
                foot = slice(int(np.percentile(rows, 88)), rows.max() + 1)
                self.assertGreater(leaves[foot].sum(), 0.9 * leaves0[foot].sum())
                # The limbs behind show in the clefts.
                self.assertGreater((cut & solid).sum(), 0)
        with self.assertRaises(DescriptionError):
            make_picture(dict(tree, seed=1, cleft=0.95), "t", ".", [])

    def test_boards_laid_as_logs_are_lit_on_their_upper_flank_over_wider_joints(self):
        boards = {"generator": "planks", "size": [64, 120], "boards": 6, "seed": 3, "colors": ["#000000", "#A08060"]}
        f = ((np.arange(120) + 0.5) / 120 * 6) % 1.0
        upper, under = (f > 0.2) & (f < 0.45), (f > 0.72) & (f < 0.86)
        for options, logs, joint in (({}, False, 0.06), ({"round": 0.8}, True, 0.06),
                                     ({"round": 0.8, "chink": 0.12}, True, 0.12), ({"round": 0}, False, 0.06)):
            with self.subTest(**options):
                tone = make_picture(dict(boards, **options), "t", ".", []).astype(float)[:, :, :3].mean(axis=(1, 2))
                self.assertEqual(tone[upper].mean() > 1.25 * tone[under].mean(), logs)
                dark = tone < 0.5 * np.median(tone)
                self.assertAlmostEqual(dark.mean(), 2 * joint, delta=0.05)
        for bad in ({"round": 1.5}, {"chink": 0.5}, {"chink": 0}):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(boards, **bad), "t", ".", [])

    def test_a_pine_up_close_is_one_crown_not_rows_of_lit_bands(self):
        # Green only in the leaves' ramp, so a texel's green is its light.
        for seed in (1, 2, 6):
            with self.subTest(seed=seed):
                pine = make_picture({"generator": "tree", "size": [64, 128], "kind": "conifer", "seed": seed,
                                     "leaves": ["#102010", "#50A050"]}, "pine", ".", []).astype(float)
                solid = pine[:, :, 3] > 128
                green = pine[:, :, 1]
                rows = [r for r in range(10, 110) if solid[r].sum() >= 4]
                # Row by row the tone steps only a little from its neighbours'
                # mean: no plate lit on its top and dark beneath, tier over tier.
                tone = np.array([green[r][solid[r]].mean() for r in rows])
                bands = np.abs(tone - np.convolve(tone, np.ones(9) / 9, mode="same"))[5:-5].mean()
                self.assertLess(bands, 3.5)
                # Darker inside, by the trunk, than out at the branches' tips.
                inner, outer = [], []
                for r in rows:
                    cols = np.flatnonzero(solid[r])
                    half = (cols[-1] - cols[0]) / 2.0
                    if half > 3:
                        near = np.abs(cols - 31.5) < 0.3 * half
                        inner.extend(green[r, cols[near]])
                        outer.extend(green[r, cols[~near]])
                self.assertLess(np.mean(inner), np.mean(outer) - 15)
                # A cone in a low light from the left: its left flank well
                # lighter than its right (lit alike, it stood as a flat cut-out).
                rows, cols = np.nonzero(solid[:110])
                left, right = cols < 27.5, cols > 35.5
                self.assertGreater(green[rows[left], cols[left]].mean(), 1.2 * green[rows[right], cols[right]].mean())

    def test_without_side_light_both_flanks_are_lit_alike(self):
        # Crossed cards turn the picture's left every way: a flank lit from
        # the left lit a random side of every tree, none toward the glow.
        def flanks(picture, half):
            solid = picture[:, :, 3] > 128
            rows, cols = np.nonzero(solid[:int(0.9 * picture.shape[0])])
            green = picture[:, :, 1]
            left, right = cols < half - 4, cols > half + 4
            return green[rows[left], cols[left]].mean(), green[rows[right], cols[right]].mean()

        pine = {"generator": "tree", "size": [64, 128], "kind": "conifer", "leaves": ["#102010", "#50A050"], "open": 0.6}
        for name, desc in (("spruce", pine), ("pine", dict(pine, form="pine")), ("unlit pine", dict(pine, open=0))):
            for seed in (1, 2):
                with self.subTest(name, seed=seed):
                    half = desc["size"][0] / 2.0 - 0.5
                    lit = flanks(make_picture(dict(desc, seed=seed), "t", ".", []).astype(float), half)
                    even = flanks(make_picture(dict(desc, seed=seed, side=0), "t", ".", []).astype(float), half)
                    self.assertGreater(lit[0], 1.1 * lit[1], "lit from the left by default")
                    self.assertLess(abs(even[0] - even[1]), 0.06 * max(even), "alike without side light")
        # A stand's crowns take its "side" (the crowns overlap, so no flank of
        # the stand's own can be measured).
        stand = {"generator": "stand", "size": [192, 128], "crowns": 7, "leaves": ["#102010", "#50A050"], "open": 0.8}
        self.assertFalse(np.array_equal(make_picture(stand, "s", ".", []), make_picture(dict(stand, side=0), "s", ".", [])))
        for bad in (-0.1, 1.5):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(pine, seed=1, side=bad), "t", ".", [])

    def test_conifers_of_each_form_differ_by_their_outline(self):
        # A wood of one pine drawn at a few sizes reads as rows of alike
        # cones: each form must show its own silhouette.
        pine = {"generator": "tree", "size": [64, 128], "kind": "conifer", "leaves": ["#102010", "#50A050"],
                "bark": ["#A04010", "#A04010"]}

        def measured(**options):
            picture = make_picture(dict(pine, **options), "t", ".", []).astype(float)
            solid = picture[:, :, 3] > 128
            bark = solid & (picture[:, :, 0] > picture[:, :, 1])
            leaves = solid & ~bark
            rows = np.flatnonzero(leaves.any(axis=1))
            widths = leaves.sum(axis=1)
            crown = rows.max() - rows.min()
            # Widest row, how high the leaves begin, how wide their top fifth is.
            top_width = widths[rows.min():rows.min() + max(2, crown // 5)].mean()
            return widths.max(), (128 - rows.max()) / 128.0, top_width / widths.max(), bark[:rows.min()].sum()

        for seed in (1, 2, 6):
            with self.subTest(seed=seed):
                spruce = measured(seed=seed)
                fir, pine_, snag = (measured(seed=seed, form=f) for f in ("fir", "pine", "snag"))
                self.assertEqual(spruce, measured(seed=seed, form="spruce"), "a spruce by default")
                self.assertLess(spruce[1], 0.15, "a spruce in needles down to its foot")
                self.assertLess(spruce[2], 0.3, "a spruce pointed")
                self.assertLess(fir[0], 0.8 * spruce[0], "a fir narrower")
                self.assertLess(fir[2], 0.3, "a fir pointed")
                # Bare for half its height under a round crown, a lone pine far
                # off stood as a lollipop on a stick.
                self.assertGreater(pine_[1], 0.25, "a pine on a bare trunk")
                self.assertLess(pine_[1], 0.42, "a pine's crown down to two thirds of it")
                self.assertGreater(pine_[2], 1.35 * spruce[2], "a pine's top flat")
                self.assertGreater(snag[3], 15, "a snag's dead top standing bare over its needles")
                for lean, side in ((0.25, 1.0), (-0.25, -1.0)):
                    picture = make_picture(dict(pine, seed=seed, lean=lean), "t", ".", []).astype(float)
                    solid = picture[:, :, 3] > 128
                    rows, cols = np.nonzero(solid & (picture[:, :, 1] > picture[:, :, 0]))
                    upper = cols[rows < np.percentile(rows, 30)].mean() - 31.5
                    self.assertGreater(side * upper, 4.0, f"the top leans {lean}")
                    self.assertLess(abs(np.flatnonzero(solid[-2]).mean() - 31.5), 1.5, "the foot stays")
        for bad in ({"form": "cedar"}, {"lean": 0.5}, {"lean": -0.45}):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(pine, seed=1, **bad), "t", ".", [])

    def test_a_stand_mixes_the_conifers_forms_by_its_shares(self):
        stand = {"generator": "stand", "size": [192, 128], "seed": 3, "crowns": 9, "vary": 0.0,
                 "leaves": ["#142418", "#3A5432"]}

        def cover(**options):
            return (make_picture(dict(stand, **options), "stand", ".", [])[:, :, 3] > 128).mean()

        spruces = cover()
        self.assertEqual(spruces, cover(forms=[1]))
        self.assertLess(cover(forms=[0, 1]), 0.85 * spruces, "firs stand narrower")
        self.assertNotEqual(cover(forms=[0.4, 0.3, 0.2, 0.1]), spruces)
        for bad in ([], [0, 0], [1, -1], [1, 1, 1, 1, 1], "pine"):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(stand, forms=bad), "stand", ".", [])

    def test_a_lobed_crown_has_a_smooth_edge_of_clusters_with_no_flecks_at_any_level(self):
        # A crown frayed texel by texel is a sawtooth under the alpha test,
        # and its single-texel sprigs and pinholes flicker in the smaller
        # mip levels; lobes of leaf clusters have neither.
        from scenepack import dds
        tree = {"generator": "tree", "size": [124, 256], "kind": "broadleaf", "gaps": 0.3, "relief": 1, "core": 0.8,
                "leaves": ["#102010", "#50A050"], "bark": ["#602010", "#602010"]}

        def flecks(alpha):
            solid = np.pad(alpha >= 128, 1)
            around = (solid[:-2, 1:-1].astype(int) + solid[2:, 1:-1] + solid[1:-1, :-2] + solid[1:-1, 2:])
            inner = solid[1:-1, 1:-1]
            return int((inner & (around <= 1)).sum() + (~inner & (around >= 3)).sum())

        def staircase(alpha):
            # Magnified four times as a near tree is, the edge's run of
            # columns row by row: a staircase repeats a column for four rows
            # then jumps, a smooth curve moves a little every row or two.
            big = np.asarray(Image.fromarray(alpha.astype(np.uint8)).resize((alpha.shape[1] * 4, alpha.shape[0] * 4),
                                                                          Image.BILINEAR)) >= 128
            rows = [r for r in range(big.shape[0]) if big[r].any()]
            left = np.array([np.argmax(big[r]) for r in rows])
            steps = np.abs(np.diff(left))
            return (steps >= 4).sum() / max(1, (steps > 0).sum())

        for seed in (3, 4, 7):
            with self.subTest(seed=seed):
                frayed = make_picture(dict(tree, seed=seed, ragged=3), "t", ".", [])
                lobed = make_picture(dict(tree, seed=seed, lobes=3), "t", ".", [])
                plain = make_picture(dict(tree, seed=seed), "t", ".", [])
                share = [(p[:, :, 3] >= 128).mean() for p in (plain, lobed)]
                self.assertAlmostEqual(share[1], share[0], delta=0.12 * share[0], msg="no thicker, no thinner")
                chains = [dds.keep_alpha_coverage(dds.mip_chain(p, 3), 128) for p in (frayed, lobed)]
                for level, (f, l) in enumerate(zip(*chains)):
                    # (The limbs' one-texel twigs and the lobes' tips count
                    # too: at the third level the crown is some 30 texels wide.)
                    self.assertLess(flecks(l[:, :, 3]), (0.2, 0.4, 0.75)[level] * flecks(f[:, :, 3]),
                                    f"flecks at level {level}")
                self.assertLess(staircase(lobed[:, :, 3].astype(float)), 0.5 * staircase(frayed[:, :, 3].astype(float)))
                # The lobes past the crown lit as the leaves beside them, not ringing it in dark.
                solid = lobed[:, :, 3] >= 128
                depth = steps_inward(solid, 4)
                green = lobed[:, :, 1].astype(float)
                self.assertGreater(green[depth == 1].mean(), 0.85 * green[depth == 4].mean())
        for bad in (0.5, 20, "3"):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(tree, seed=3, lobes=bad), "t", ".", [])

    def test_a_broad_leaved_crown_opens_to_the_sky_above_its_foot_only(self):
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf", "leaves": ["#102010", "#306030"],
                "bark": ["#602010", "#602010"]}
        for seed in (1, 3, 15):
            with self.subTest(seed=seed):
                plain = make_picture(dict(tree, seed=seed), "t", ".", []).astype(float)
                opened = make_picture(dict(tree, seed=seed, gaps=0.6), "t", ".", []).astype(float)
                leaves = (plain[:, :, 3] > 128) & (plain[:, :, 0] < plain[:, :, 1])
                rows = np.flatnonzero(leaves.any(axis=1))
                middle, half = (rows.min() + rows.max()) / 2.0, (rows.max() - rows.min()) / 2.0
                # Holes in the crown's lower part would show the ground
                # behind it: a tree close by looked half see-through.
                foot = slice(int(np.ceil(middle + 0.7 * half)), None)
                np.testing.assert_array_equal(opened[foot, :, 3], plain[foot, :, 3])
                # Above it, as much sky as before.
                self.assertGreater((opened[:foot.start, :, 3] < 128).sum(), (plain[:foot.start, :, 3] < 128).sum())

    def test_a_broad_leaved_crown_has_a_lit_side_warmed_by_a_third_colour_and_a_shaded_one(self):
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf", "leaves": ["#102010", "#50A050"],
                "bark": ["#602010", "#602010"]}
        for seed in (1, 4, 15):
            with self.subTest(seed=seed):
                plain = make_picture(dict(tree, seed=seed), "t", ".", []).astype(float)
                leaves = (plain[:, :, 3] > 128) & (plain[:, :, 0] < plain[:, :, 1])
                rows, cols = np.nonzero(leaves)
                above = rows < (rows.min() + rows.max()) / 2.0
                left = cols < (cols.min() + cols.max()) / 2.0
                # The crown as a whole lit on its upper left and shaded on its
                # lower right (each mass lit on its own top alone left an even blob).
                green = plain[rows, cols, 1]
                self.assertGreater(green[above & left].mean(), 1.6 * green[~above & ~left].mean())
                # With a third colour its brightest leaves turn warm, its
                # darkest keep the ramp's colour, its outline stays.
                warm = make_picture(dict(tree, seed=seed, leaves=tree["leaves"] + ["#C09050"]), "t", ".", []).astype(float)
                np.testing.assert_array_equal(warm[:, :, 3], plain[:, :, 3])
                bright = green > np.percentile(green, 90)
                dark = green < np.percentile(green, 30)
                shift = warm[rows, cols, 0] - plain[rows, cols, 0]
                self.assertGreater(shift[bright].mean(), 25)
                self.assertLess(np.abs(shift[dark]).max(), 1)

    def test_a_crown_in_relief_is_lit_as_one_crown_of_leaf_clusters_not_as_a_heap_of_balls(self):
        # Each clump of a broad-leaved crown lit as a ball on its own: from
        # the cabin's slope the trees read as heaps of balls, their round
        # edges hard steps of light inside the crown.
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf", "leaves": ["#102010", "#50A050"],
                "bark": ["#602010", "#602010"]}

        def measured(picture):
            leaves = (picture[:, :, 3] > 250) & (picture[:, :, 0] < picture[:, :, 1])
            inner = leaves.copy()
            for _ in range(2):
                padded = np.pad(inner, 1)
                inner &= padded[:-2, 1:-1] & padded[2:, 1:-1] & padded[1:-1, :-2] & padded[1:-1, 2:]
            green = picture[:, :, 1]
            steps = np.concatenate([np.abs(np.diff(green, axis=1))[inner[:, 1:] & inner[:, :-1]],
                                    np.abs(np.diff(green, axis=0))[inner[1:] & inner[:-1]]])
            rows, cols = np.nonzero(leaves)
            above, left = rows < (rows.min() + rows.max()) / 2.0, cols < (cols.min() + cols.max()) / 2.0
            lit = green[rows, cols][above & left].mean() / green[rows, cols][~above & ~left].mean()
            return (steps > 16).mean(), steps.mean(), lit

        for seed in (1, 4, 15):
            with self.subTest(seed=seed):
                plain = make_picture(dict(tree, seed=seed), "t", ".", []).astype(float)
                relief = make_picture(dict(tree, seed=seed, relief=1), "t", ".", []).astype(float)
                np.testing.assert_array_equal(relief[:, :, 3], plain[:, :, 3], "the light changes no outline")
                (hard0, _, _), (hard1, grain1, lit1) = measured(plain), measured(relief)
                self.assertGreater(hard0, 0.02)
                self.assertLess(hard1, 0.3 * hard0, "no balls' edges inside the crown")
                self.assertGreater(grain1, 2.0, "flecked by its leaf clusters, not a smooth blob")
                self.assertGreater(lit1, 1.5, "lit on its upper left, in shade low on its right")
        for bad in (-0.1, 1.5):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(tree, seed=1, relief=bad), "t", ".", [])

    def test_a_dark_cored_crown_moves_its_light_from_its_core_to_its_lit_side(self):
        # Crowns lit evenly, about as light as the meadow, stood by the
        # cabin as pale see-through veils over the grass.
        tree = {"generator": "tree", "size": [64, 128], "kind": "broadleaf", "leaves": ["#102010", "#50A050"],
                "bark": ["#602010", "#602010"], "relief": 1}

        def measured(picture):
            leaves = (picture[:, :, 3] > 128) & (picture[:, :, 0] < picture[:, :, 1])
            rows, cols = np.nonzero(leaves)
            green = picture[rows, cols, 1]
            above, left = rows < (rows.min() + rows.max()) / 2.0, cols < (cols.min() + cols.max()) / 2.0
            return green.mean(), green[above & left].mean() / green[~above & ~left].mean()

        for seed in (1, 4, 15):
            with self.subTest(seed=seed):
                plain = make_picture(dict(tree, seed=seed), "t", ".", []).astype(float)
                cored = make_picture(dict(tree, seed=seed, core=0.8), "t", ".", []).astype(float)
                np.testing.assert_array_equal(cored[:, :, 3], plain[:, :, 3], "the light changes no outline")
                (mean0, lit0), (mean1, lit1) = measured(plain), measured(cored)
                self.assertGreater(lit1, 1.5 * lit0, "its lit side and its shaded side well apart")
                self.assertAlmostEqual(mean1 / mean0, 1.0, delta=0.08, msg="no darker or lighter on the whole")
        for bad in (-0.1, 1.5):
            with self.subTest(refused=bad), self.assertRaises(DescriptionError):
                make_picture(dict(tree, seed=1, core=bad), "t", ".", [])

    def test_a_crown_from_above_is_a_round_lit_solid_not_a_flat_star_or_plate(self):
        # Green only in the leaves' ramp, so a texel's green is its light.
        # An evenly shaded crown, or a pine's star of long arms, read from a
        # flight as a flat plate laid across the tree.
        for kind, seed in (("conifer", 11), ("conifer", 18), ("broadleaf", 12), ("broadleaf", 20)):
            with self.subTest(kind=kind, seed=seed):
                atlas = make_picture({"generator": "trees", "size": [128, 256], "margin": 2, "plants": [
                    {"kind": "bush", "seed": 1, "rows": 64, "leaves": ["#102010", "#50A050"],
                     "above": {"kind": kind, "seed": seed, "leaves": ["#102010", "#50A050"]}}]}, "t", ".", [])
                top = atlas[2:126, 2:126].astype(float)
                solid, green = top[:, :, 3] > 128, top[:, :, 1]
                middle = (len(top) - 1) / 2.0
                y, x = np.mgrid[0:len(top), 0:len(top)] - middle
                r = np.hypot(x, y) / middle
                # Lit on its upper left flank, in shade on its lower right.
                toward = (y * -0.7 - x * 0.7) / middle
                lit, shaded = solid & (toward > 0.3), solid & (toward < -0.3)
                self.assertGreater(green[lit].mean(), 1.9 * green[shaded].mean())
                # Light and shade across its inner part: clumps or whorls, not one tone.
                self.assertGreater(green[solid & (r < 0.6)].std(), 28)
                # Round: its rim at every bearing near as far out as at the farthest.
                bearing = ((np.arctan2(y, x) + np.pi) / (2 * np.pi) * 90).astype(int) % 90
                rim = np.array([r[solid & (bearing == b)].max() for b in range(90)])
                self.assertGreater(np.percentile(rim, 10), (0.75 if kind == "conifer" else 0.65) * np.percentile(rim, 90))

    def test_smaller_levels_of_an_alpha_tested_picture_keep_its_share_of_solid_texels(self):
        from scenepack import dds
        # A crown open to the sky through gaps and a ragged outline: the
        # texels the test cuts are many and fine.
        tree = make_picture({"generator": "tree", "size": [64, 128], "kind": "broadleaf", "seed": 2, "gaps": 0.6,
                             "ragged": 4}, "t", ".", [])
        # Down to 8 x 16 texels (a tree some 15 pixels high on the screen).
        plain = dds.mip_chain(tree, 5)
        kept = dds.keep_alpha_coverage(plain, 128)
        share = [float((level[..., 3] >= 128).mean()) for level in kept]
        plain_share = [float((level[..., 3] >= 128).mean()) for level in plain]
        for level in range(1, 5):
            self.assertAlmostEqual(share[level], share[0], delta=0.04, msg=f"level {level}")
            np.testing.assert_array_equal(kept[level][..., :3], plain[level][..., :3])
        # Without it the leaves thin out under the test as the crown shrinks.
        self.assertLess(plain_share[4], share[0] - 0.04)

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
