"""The main pack's camera shots change their picture over a shot, calmly: a
view held on one bearing while the eye glides past ranges kilometres off
shows the same picture for half a minute, and one that whips round is no
screensaver's. A path naming the lake's cube for its own eye names one the
lake's water holds."""

import re
import unittest

import numpy as np

from landscape_fixture import load_product_pack  # puts the tool on the path too
from scenepack import flights

# A shot changes its picture when its view swings by this much, or when the
# eye comes in on (or draws back from) what it looks at by this share of
# the distance.
LEAST_TURN_DEGREES = 15.0
LEAST_DOLLY_SHARE = 0.25
# The fastest a view may turn: a calm pan, not a glance round.
MOST_TURN_DEGREES_A_SECOND = 4.0


def _angle(a, b):
    a = a / np.linalg.norm(a, axis=-1, keepdims=True)
    b = b / np.linalg.norm(b, axis=-1, keepdims=True)
    return np.degrees(np.arccos(np.clip((a * b).sum(axis=-1), -1.0, 1.0)))


class ProductCameras(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pack = load_product_pack()
        cls.cameras = [o for o in pack["objects"] if o.get("type") == "camera"]

    def shots(self):
        """(name, eye keys, target keys, keys a second, keys a shot, whether
        a shot may start at any key of a path that runs on across shots)."""
        for camera in self.cameras:
            name = camera["name"]
            eyes, targets, _, _, fps = flights.keys(camera["animation"]["path"], name)
            shot_seconds = float(re.match(r"Camera\d+_(\d+)", name).group(1))
            yield name, eyes, targets, fps, int(round(shot_seconds * fps)), "c" in name.split("_")[1]

    def test_every_shot_turns_or_comes_in_on_its_subject_and_pans_calmly(self):
        for name, eyes, targets, fps, length, runs_on in self.shots():
            with self.subTest(camera=name):
                self.assertGreater(len(eyes), length)
                view = targets - eyes
                starts = range(len(eyes) - length) if runs_on else [0]
                for start in starts:
                    end = start + length
                    turn = float(_angle(view[start], view[end]))
                    near, far = sorted(float(np.linalg.norm(view[k])) for k in (start, end))
                    dolly = 1.0 - near / far
                    self.assertTrue(turn >= LEAST_TURN_DEGREES or dolly >= LEAST_DOLLY_SHARE,
                                    f"from {start / fps:.1f} s the view turns {turn:.1f} degrees and comes "
                                    f"{dolly:.0%} nearer its subject: the shot's pictures are near the same")
                rate = _angle(view[1:], view[:-1]) * fps
                self.assertLessEqual(float(rate.max()), MOST_TURN_DEGREES_A_SECOND,
                                     f"the view turns {rate.max():.1f} degrees a second at "
                                     f"{int(np.argmax(rate)) / fps:.1f} s")

    def test_a_path_naming_a_lake_cube_names_one_the_lake_holds(self):
        # A name the lake's material lacks leaves the path the mirror's own
        # cube, cast from elsewhere: the player only logs it.
        pack = load_product_pack()
        water = next(m for m in pack["materials"] if m["name"] == "Water01")
        held = next(m["textures"] for m in water["maps"] if m["type"] == "Environment")
        images = {i["name"]: i for i in pack["images"]}
        for camera in self.cameras:
            cube = camera.get("metadata", {}).get("environmentCube")
            if cube is None:
                continue
            with self.subTest(camera=camera["name"]):
                self.assertIn(cube, held)
                self.assertIn("cubeFaces", images.get(cube, {}))
                eye = images[cube]["cubeFaces"]["each"]["silhouette"]["at"]
                self.assertLess(eye[2], 0, "cast from under the water: the mirror image of the path's eye")


if __name__ == "__main__":
    unittest.main()
