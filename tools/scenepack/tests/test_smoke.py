"""A chimney's plume of puffs: each puff's keys start at the mouth, rise and
bend downwind, swell, flatten and dwindle, loop without a stray key, and
puffs of one plume differing only in phase follow one another along the
same way."""

import os
import sys
import unittest

import numpy as np

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TOOL_DIR)

from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.smoke import DWINDLE_FROM, LEAST_SCALE, Plume, plume_keys  # noqa: E402

PLUME = {"from": [4.0, 2.0, 11.0], "period": 8000, "rise": 15, "drift": [9.0, 12.0], "size": [0.5, 2.0],
         "spread": 0.0, "flatten": 0.5, "seed": 3}


def placed(keys):
    """Times, positions and (across, up) scales of the keys."""
    times = np.array([t for t, _ in keys])
    m = np.array([matrix for _, matrix in keys]).reshape(-1, 4, 4)
    return times, m[:, 3, :3], np.stack([m[:, 0, 0], m[:, 2, 2]], axis=1)


class PuffKeys(unittest.TestCase):
    def test_a_puff_leaves_the_mouth_rising_and_bends_over_downwind(self):
        plume = Plume(PLUME, "p")
        lives = np.linspace(0.0, 1.0, 41)
        path = np.array([plume.placement(s)[0] for s in lives]) - PLUME["from"]
        np.testing.assert_allclose(path[0], [0, 0, 0], atol=1e-9)
        self.assertTrue((np.diff(path[:, 2]) > 0).all(), "it keeps rising")
        np.testing.assert_allclose(path[-1], [9.0, 12.0, 15.0], atol=1e-9)
        downwind = path[:, :2] @ np.array([9.0, 12.0]) / 15.0
        self.assertTrue((np.diff(downwind) > 0).all(), "it keeps drifting with the wind")
        # Upright over the chimney, leaning over higher up.
        climb = np.diff(path[:, 2]) / np.diff(downwind)
        self.assertGreater(climb[0], 5 * climb[-1])
        self.assertGreater(climb[0], 2.0)

    def test_a_puff_swells_flattens_and_dwindles_away(self):
        plume = Plume(PLUME, "p")
        lives = np.linspace(0.0, 1.0, 101)
        across, up = np.array([plume.placement(s)[1] for s in lives]).T
        self.assertAlmostEqual(across[0], 0.5)
        growing = lives <= DWINDLE_FROM
        self.assertTrue((np.diff(across[growing]) > 0).all())
        self.assertGreater(across[growing][-1], 1.5)
        self.assertTrue((np.diff(across[~growing]) <= 0).all())
        self.assertAlmostEqual(across[-1], LEAST_SCALE * 2.0)
        self.assertTrue((np.diff(up / across) < 0).all(), "flatter as it spreads")
        self.assertAlmostEqual(up[-1] / across[-1], 0.5)

    def test_the_keys_loop_back_to_the_mouth_at_any_phase(self):
        whole = Plume(PLUME, "p")
        for phase in (0.0, 0.3, 0.75):
            with self.subTest(phase=phase):
                times, positions, scales = placed(plume_keys(dict(PLUME, phase=phase), "p"))
                self.assertEqual((times[0], times[-1]), (0, 8000))
                self.assertTrue((np.diff(times) > 0).all())
                np.testing.assert_allclose(positions[-1], positions[0], atol=1e-9)
                # The one jump back to the mouth: from a puff gone to nothing, 1 ms.
                jumps = np.flatnonzero(np.linalg.norm(np.diff(positions, axis=0), axis=1) > 10.0)
                self.assertEqual(len(jumps), 1)
                j = jumps[0]
                self.assertEqual(times[j + 1] - times[j], 1)
                self.assertAlmostEqual(times[j + 1], (1.0 - phase) * 8000, delta=1)
                self.assertAlmostEqual(scales[j, 0], LEAST_SCALE * 2.0)
                np.testing.assert_allclose(positions[j + 1], PLUME["from"], atol=1e-9)
                # At time 0 the puff is where a puff of phase 0 is that far into its life.
                np.testing.assert_allclose(positions[0], whole.placement(phase)[0], atol=1e-9)

    def test_a_puff_that_rides_part_of_the_plume_follows_the_same_way(self):
        whole, lower = Plume(PLUME, "p"), Plume(dict(PLUME, until=0.5), "p")
        for life in (0.0, 0.4, 1.0):
            np.testing.assert_allclose(lower.placement(life)[0], whole.placement(life * 0.5)[0], atol=1e-9)
        self.assertLess(lower.placement(1.0)[0][2], whole.placement(0.6)[0][2])
        self.assertAlmostEqual(lower.placement(1.0)[1][0], LEAST_SCALE * 2.0, msg="it too dwindles away")

    def test_puffs_of_their_own_seed_stray_their_own_way(self):
        ends = [Plume(dict(PLUME, spread=4.0, seed=seed), "p").placement(0.7)[0] for seed in range(6)]
        middle = Plume(PLUME, "p").placement(0.7)[0]
        strays = np.linalg.norm(np.array(ends) - middle, axis=1)
        self.assertTrue(((strays > 0.3) & (strays < 4.0)).all())
        self.assertEqual(len({tuple(np.round(e, 6)) for e in ends}), 6)

    def test_mistakes_are_reported_where_they_are(self):
        cases = [
            ({k: v for k, v in PLUME.items() if k != "from"}, "\"from\""),
            (dict(PLUME, period=50), "\"period\""),
            (dict(PLUME, drift=[1, 2, 3]), "\"drift\""),
            (dict(PLUME, size=[0, 2]), "\"size\""),
            (dict(PLUME, flatten=1.5), "\"flatten\""),
            (dict(PLUME, until=0), "\"until\""),
            (dict(PLUME, wind=3), "unknown plume keys ['wind']"),
            ([1, 2], "a plume is an object"),
        ]
        for desc, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(DescriptionError) as raised:
                    plume_keys(desc, "objects[3].animation.plume")
                self.assertEqual(raised.exception.where, "objects[3].animation.plume")
                self.assertIn(text, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
