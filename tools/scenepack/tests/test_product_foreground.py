"""The main pack's meadows under the low flights (up the eastern bank, the
night meadow, the plateau north-west of the lake, the round flight over
the land): from 50-100 m up the camera must find things of a size it can
read near it, and none of them in its way."""

import unittest

import numpy as np

from landscape_fixture import load_product_pack  # puts the tool on the path too
from scenepack import drape, scatter, shapes, terrain

LOW_FLIGHTS = ("Camera04_30_02", "Camera05_30_02", "Camera01_35_01")
# 100 m over the meadows round the lake, looking out over them.
ROUND_FLIGHT = "Camera03_40c240_01"


class ProductForeground(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pack = load_product_pack()
        cls.flight = terrain.flight_points(cls.pack["objects"], step=10.0)
        cls.rules = {r["name"]: r for r in cls.pack["scatter"]}

    def things(self, name):
        """(x, y, height, width) of what a rule sets down."""
        rule = self.rules[name]
        x, y, _, pick, scale, _ = scatter.places(rule, name, self.flight)
        variants = rule["variants"]
        height = np.array([variants[k]["height"] for k in pick]) * scale
        width = np.array([variants[k].get("size", [0, 0])[0] for k in pick]) * scale
        if "solid" in variants[0]:
            # A rock's length: the unit sphere stretched by its first axis.
            width = np.array([2 * variants[k]["solid"]["geometry"]["transform"]["scale"][0] for k in pick]) * scale
        return x, y, height, width

    def test_outcrops_thickets_shrubs_and_trees_lie_near_each_low_flight_and_out_of_its_way(self):
        cameras = {o["name"]: o for o in self.pack["objects"] if o.get("type") == "camera"}
        # Seen 60-400 m off the track, big enough to read from 50-70 m up;
        # trees where the round flight's frame meets the land, 340 m and more
        # off its track (100 m up, the view raised, nearer ground is under it).
        for kind, name, least_width, least_count, flights, (near, far) in (
                ("rock", "ForeOutcrop", 5.0, 4, LOW_FLIGHTS, (60, 400)),
                ("thicket", "bb_ForeThicket", 6.0, 10, LOW_FLIGHTS, (60, 400)),
                ("shrub", "bb_MeadowShrub", 4.0, 200, (ROUND_FLIGHT,), (60, 400)),
                ("tree", "bb_FlightTree", 8.0, 100, (ROUND_FLIGHT,), (340, 900))):
            x, y, height, width = self.things(name)
            for camera in flights:
                with self.subTest(kind=kind, camera=camera):
                    track = terrain.flight_points([cameras[camera]], step=10.0)[:, :2]
                    gap = np.hypot(x[:, None] - track[None, :, 0], y[:, None] - track[None, :, 1]).min(axis=1)
                    seen = (gap > near) & (gap < far) & (width >= least_width)
                    self.assertGreaterEqual(int(seen.sum()), least_count)
            with self.subTest(kind=kind, clear="every flight"):
                # Clear of every flight's corridor by more than their own size.
                gap = np.array([np.hypot(self.flight[:, 0] - px, self.flight[:, 1] - py).min() for px, py in zip(x, y)])
                self.assertTrue((gap > width / 2 + 20).all())

    def test_stones_by_the_water_are_bedded_to_their_girth_not_set_on_it_as_balls(self):
        # The widest girth of each stone no higher than the drawn ground (or
        # the water over it) at the lowest point of its outline: above it the
        # stone's rounded underside shows and it hangs over the ground or
        # floats on the lake, as the stones beyond the cabin's chimney did.
        rule = self.rules["ShoreStone"]
        shape = shapes.lookup("Valley", "test")
        level = shape.basins[0][3] - rule["water"]["below"]
        x, y, z, pick, scale, _ = scatter.places(rule, "ShoreStone", self.flight)
        self.assertGreater(len(x), 20)
        variants = rule["variants"]
        middle = z + np.array([variants[k]["solid"]["geometry"]["transform"]["position"][2] for k in pick]) * scale
        # Half the stone's shorter width round its middle: its outline's foot.
        reach = np.array([variants[k]["solid"]["geometry"]["transform"]["scale"][2] for k in pick]) * scale * 0.8
        turns = np.linspace(0.0, 2.0 * np.pi, 8, endpoint=False)
        ground = drape.drawn_height(shape, x[:, None] + reach[:, None] * np.cos(turns), y[:, None] + reach[:, None] * np.sin(turns), 39.0625)
        floor = np.maximum(ground.min(axis=1), level)
        self.assertLessEqual(float((middle - floor).max()), 0.05)


if __name__ == "__main__":
    unittest.main()
