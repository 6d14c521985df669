"""The main pack's camera shots change their picture over a shot, calmly: a
view held on one bearing while the eye glides past ranges kilometres off
shows the same picture for half a minute, and one that whips round is no
screensaver's. A path naming the lake's cube for its own eye names one the
lake's water holds, cast from where it shows the near bank as the path's
own mirror does, and none shows the far bank's image deeper than the bank
is high (a level mirror never does)."""

import re
import unittest

import numpy as np

from landscape_fixture import load_product_pack  # puts the tool on the path too
from scenepack import flights, shapes
from scenepack.textures import images_like

# A shot changes its picture when its view swings by this much, or when the
# eye comes in on (or draws back from) what it looks at by this share of
# the distance.
LEAST_TURN_DEGREES = 15.0
LEAST_DOLLY_SHARE = 0.25
# The fastest a view may turn: a calm pan, not a glance round.
MOST_TURN_DEGREES_A_SECOND = 4.0
# How far under the top of the near bank's true image a path's cube may
# show it (degrees): a cube is right from its own eye only, and the path's
# eye moves on from there. Further under, what stands behind the bank (the
# ranges, the crowns on its crest) shows in the water at its foot.
BANK_SHORTFALL_DEGREES = 2.5
# How far along the view the bank and what the cube sees of it are looked
# for (metres).
BANK_REACH = 6000.0
# How much deeper than the path's own mirror a cube may lay a far bank's
# image under the waterline (a share of the true depth, and degrees): the
# cube is right from one eye only, and the path's eye climbs or sinks past
# it. Deeper, the image reads as a second, darker bank under the bank.
FAR_BANK_EXCESS_SHARE = 0.5
FAR_BANK_EXCESS_DEGREES = 0.3
# Where across the frame (degrees from its middle) the far bank is measured,
# and from how far off a bank counts as across the lake (metres, up to
# BANK_REACH): nearer, a cube cast for a path's middle cannot follow the
# bank's image as the eye moves, and the test above holds it.
FAR_BANK_BEARINGS = (-20.0, -10.0, 0.0, 10.0, 20.0)
FAR_BANK_NEAREST = 2000.0
FAR_BANK_REACH = 9000.0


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

    def test_a_path_cube_shows_the_near_bank_as_high_as_the_path_mirror_does(self):
        # At every moment a path over the water looks down at the water
        # before a bank whose mirror image stands over the water's edge,
        # the mirror image of its eye sees the bank rise to some elevation
        # along the view; the cube, read by direction alone, must show
        # ground up to about there, not the ranges beyond it.
        pack = load_product_pack()
        images = {i["name"]: i for i in images_like(pack["images"])}
        along = np.arange(1.0, BANK_REACH, 1.0)
        checked = 0
        for camera in self.cameras:
            cube = camera.get("metadata", {}).get("environmentCube")
            if cube is None:
                continue
            cast = images[cube]["cubeFaces"]["each"]["silhouette"]
            ground = shapes.lookup(cast["ground"], "test")
            level = shapes.water_level(cast["ground"], cast.get("basin", 0), cast.get("below", 4.0), "test")
            at = cast["at"]
            eyes, targets, _, _, fps = flights.keys(camera["animation"]["path"], camera["name"])
            half = camera["projection"]["fovY"] / 2.0
            with self.subTest(camera=camera["name"], cube=cube):
                for k in range(0, len(eyes), max(1, int(fps) // 2)):
                    eye, view = eyes[k], targets[k] - eyes[k]
                    c, s = view[:2] / np.linalg.norm(view[:2])
                    pitch = np.degrees(np.arctan2(view[2], np.hypot(view[0], view[1])))
                    height = ground.height(eye[0] + c * along, eye[1] + s * along)
                    dry = height > level
                    if dry[0] or not dry.any():
                        continue
                    shore = int(np.argmax(dry))
                    edge = np.degrees(np.arctan2(eye[2] - level, along[shore]))
                    top = np.degrees(np.arctan2(height[shore:] - (2.0 * level - eye[2]), along[shore:])).max()
                    if -edge < pitch - half or top < edge + 0.5:
                        continue  # the water's edge is out of the frame, or the bank's image is a sliver
                    seen = ground.height(at[0] + c * along, at[1] + s * along)
                    shown = np.where(seen > level, np.degrees(np.arctan2(seen - (level + at[2]), along)), -90.0)
                    checked += 1
                    self.assertGreaterEqual(
                        float(shown.max()), top - BANK_SHORTFALL_DEGREES,
                        f"at {k / fps:.1f} s the bank's image rises to {top:.1f} degrees under the water's level, "
                        f"the cube's bank to {shown.max():.1f}: what stands behind the bank shows at its foot")
        self.assertGreater(checked, 0, "no path looks at the water before a bank")

    def test_no_path_mirrors_a_far_bank_deeper_than_its_own_mirror_does(self):
        # A bank across the water, seen from over it, mirrors no taller than
        # it stands, and shorter for a slope. The cube shows it from its own
        # eye: nearer the bank, or shallower under the water than the path's
        # mirrored eye, it lays the bank's image deeper under the waterline
        # the path sees. Paths naming no cube read the lake's first; a round
        # that runs on across shots sees the lake from every side, where no
        # one cube is right.
        pack = load_product_pack()
        images = {i["name"]: i for i in images_like(pack["images"])}
        water = next(m for m in pack["materials"] if m["name"] == "Water01")
        default = next(m["textures"] for m in water["maps"] if m["type"] == "Environment")[0]
        along = np.arange(1.0, FAR_BANK_REACH, 2.0)
        steps = np.arange(0.0, 30.0, 0.02)
        checked = 0
        for camera in self.cameras:
            if "c" in camera["name"].split("_")[1]:
                continue
            cube = camera.get("metadata", {}).get("environmentCube", default)
            cast = images[cube]["cubeFaces"]["each"]["silhouette"]
            ground = shapes.lookup(cast["ground"], "test")
            level = shapes.water_level(cast["ground"], cast.get("basin", 0), cast.get("below", 4.0), "test")
            at = cast.get("at") or list(ground.basins[cast.get("basin", 0)][:2]) + [cast.get("eye", 2.0)]
            eyes, targets, _, _, fps = flights.keys(camera["animation"]["path"], camera["name"])
            half = camera["projection"]["fovY"] / 2.0
            with self.subTest(camera=camera["name"], cube=cube):
                for k in range(0, len(eyes), max(1, int(fps) * 2)):
                    eye, view = eyes[k], targets[k] - eyes[k]
                    pitch = np.degrees(np.arctan2(view[2], np.hypot(view[0], view[1])))
                    for bearing in FAR_BANK_BEARINGS:
                        turn = np.arctan2(view[1], view[0]) + np.radians(bearing)
                        c, s = np.cos(turn), np.sin(turn)
                        height = ground.height(eye[0] + c * along, eye[1] + s * along)
                        wet = int(np.argmax(height <= level))
                        if height[wet] > level or not (height[wet:] > level).any():
                            continue
                        shore = wet + int(np.argmax(height[wet:] > level))
                        if not FAR_BANK_NEAREST <= along[shore] <= BANK_REACH:
                            continue
                        foot = np.degrees(np.arctan2(eye[2] - level, along[shore]))
                        if -foot < pitch - half:
                            continue  # the far waterline is under the frame
                        true = np.degrees(np.arctan2(height[shore:] - (2.0 * level - eye[2]), along[shore:])).max()
                        # What the cube shows right under that waterline: the
                        # elevations its rays meet the ground at, each ray
                        # counting from where it comes up through the water.
                        seen = ground.height(at[0] + c * along, at[1] + s * along)
                        rise = np.where(seen > level, np.degrees(np.arctan2(seen - (level + at[2]), along)), -90.0)
                        up = np.degrees(np.arctan2(-at[2], along)) if at[2] < 0 else np.full_like(along, -90.0)
                        # Over the near waterline the camera sees no water.
                        near = np.degrees(np.arctan2(eye[2] - level, along[wet]))
                        true = min(true, near)
                        levels = foot + steps[foot + steps <= near]
                        met = ((up[None, :] <= levels[:, None]) & (rise[None, :] >= levels[:, None])).any(axis=1)
                        shown = float(near if met.all() else levels[np.argmin(met)])
                        depth, allowed = shown - foot, (true - foot) * (1.0 + FAR_BANK_EXCESS_SHARE)
                        checked += 1
                        self.assertLessEqual(
                            depth, allowed + FAR_BANK_EXCESS_DEGREES,
                            f"at {k / fps:.1f} s, {bearing:+.0f} degrees across the frame, the bank {along[shore]:.0f} m "
                            f"off mirrors {true - foot:.2f} degrees deep, the cube's image {depth:.2f}")
        self.assertGreater(checked, 0, "no path looks across the water at a far bank")


if __name__ == "__main__":
    unittest.main()
