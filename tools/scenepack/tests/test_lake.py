"""The lake's pictures: its water keeps more of its own colour in the levels
read close by than in those read far off at a low angle, its swell tiles
and shows no patches from afar, and the sky it mirrors is the sky the
player shows (see-through parts of the gradient over the dark of space,
taken from the sky's own picture) with the shore and the mountains round
the lake standing in it."""

import unittest

import numpy as np

from landscape_fixture import VALLEY
from scenepack import alphacut, paintings, shapes, terrain
from scenepack.dds import mip_chain
from scenepack.errors import DescriptionError
from scenepack.images import make_picture
from scenepack.textures import make_image_file
from scenepack.water import silhouette

WATER = {"name": "Water.dds", "format": "dds", "pixelFormat": "A8R8G8B8",
         "picture": {"generator": "ripples", "size": [64, 64], "seed": 3}}


def graded(shares):
    return dict(WATER, picture=dict(WATER["picture"], levelAlpha=shares))


def levels(data, side):
    out, offset = [], 128
    while side >= 1:
        out.append(np.frombuffer(data, np.uint8, side * side * 4, offset).reshape(side, side, 4).astype(float))
        offset += side * side * 4
        side //= 2
    assert offset == len(data)
    return out


class WaterLevels(unittest.TestCase):
    def test_each_level_keeps_its_share_of_the_waters_own_colour(self):
        plain = levels(make_image_file(WATER, "water", ".", [])[0], 64)
        shares = [0.9, 0.6, 0.4, 0.2]
        graded_levels = levels(make_image_file(graded(shares), "water", ".", [])[0], 64)
        for k, (a, b) in enumerate(zip(plain, graded_levels)):
            self.assertAlmostEqual(b[..., 3].mean() / 255.0, shares[min(k, 3)], delta=0.01, msg=f"level {k}")
            np.testing.assert_array_equal(a[..., :3], b[..., :3])
        # The ripples stay in the alpha: crests let the mirror through.
        self.assertGreater(graded_levels[0][..., 3].std(), 15)
        self.assertGreater(np.corrcoef(plain[0][..., 3].ravel(), graded_levels[0][..., 3].ravel())[0, 1], 0.99)

    def test_the_smaller_levels_keep_their_share_of_the_variation(self):
        plain = levels(make_image_file(graded([0.5]), "water", ".", [])[0], 64)
        calm = dict(WATER, picture=dict(WATER["picture"], levelAlpha=[0.5], levelContrast=[1, 0.5, 0.25]))
        calmed = levels(make_image_file(calm, "water", ".", [])[0], 64)
        for k, keep in enumerate([1, 0.5, 0.25, 0.25]):
            for channel in (0, 3):
                self.assertAlmostEqual(calmed[k][..., channel].std(), keep * plain[k][..., channel].std(),
                                       delta=1.0, msg=(k, channel))
            self.assertAlmostEqual(calmed[k][..., 3].mean(), plain[k][..., 3].mean(), delta=1.0, msg=k)

    def test_shares_outside_nought_to_one_are_refused(self):
        for bad in ([1.5], [], "0.5"):
            with self.assertRaises(DescriptionError):
                make_image_file(graded(bad), "water", ".", [])
        with self.assertRaises(DescriptionError):
            make_image_file(dict(WATER, picture=dict(WATER["picture"], levelAlpha=[0.5], levelContrast=[2])),
                            "water", ".", [])


class Swell(unittest.TestCase):
    def test_the_swell_tiles_and_evens_out_in_the_small_levels(self):
        swell = {"generator": "swell", "size": [128, 128], "seed": 4, "swell": [0.05, 0.1], "ripples": [0.01, 0.03],
                 "share": 0.6, "glint": 0.3}
        for toward in (0, 90, 30):
            picture = make_picture(dict(swell, toward=toward), "swell", ".", []).astype(float)
            alpha = picture[..., 3]
            self.assertAlmostEqual(alpha.mean() / 255.0, 0.6, delta=0.02, msg=toward)
            self.assertGreater(alpha.std(), 15, msg=toward)
            # Across the picture's edges it runs on as it does inside.
            inside = np.abs(np.diff(alpha, axis=1)).mean()
            self.assertLess(np.abs(alpha[:, 0] - alpha[:, -1]).mean(), 1.5 * inside, msg=toward)
            self.assertLess(np.abs(alpha[0] - alpha[-1]).mean(), 1.5 * np.abs(np.diff(alpha, axis=0)).mean(),
                            msg=toward)
            # Read from afar (4 x 4 texels, each a few of its longest
            # waves) it is one even tone: no patch repeats as a grid.
            far = mip_chain(picture.astype(np.uint8), 6)[5].astype(float)
            self.assertLess(far[..., 3].std(), 0.15 * alpha.std(), msg=toward)
            self.assertLess(far[..., :3].std(axis=(0, 1)).max(), 2.0, msg=toward)

    def test_wave_lengths_outside_the_picture_are_refused(self):
        for bad in ([0, 0.1], [0.1], [0.1, 2], "0.1"):
            with self.assertRaises(DescriptionError):
                make_picture({"generator": "swell", "size": [16, 16], "swell": bad}, "swell", ".", [])


class Slicks(unittest.TestCase):
    def test_calm_lanes_run_along_the_wind_over_their_share_of_the_lake(self):
        slicks = {"generator": "slicks", "size": [128, 128], "seed": 6, "cells": [3, 24], "tone": "#102030",
                  "calm": 0.6, "cover": 0.3}
        picture = make_picture(slicks, "slicks", ".", []).astype(float)
        kept = picture[..., 3] / 255.0
        np.testing.assert_allclose(picture[..., :3], np.broadcast_to([16, 32, 48], picture[..., :3].shape))
        self.assertAlmostEqual(kept.min(), 0.4, delta=0.02)
        self.assertAlmostEqual(kept.max(), 1.0, delta=0.01)
        # About "cover" of the water is calmer than half way.
        self.assertAlmostEqual((kept < 0.7).mean(), 0.3, delta=0.1)
        # Drawn out along u: neighbours along it far more alike than across.
        along = np.abs(np.diff(kept, axis=1)).mean()
        across = np.abs(np.diff(kept, axis=0)).mean()
        self.assertLess(3 * along, across)

    def test_broken_lanes_are_glassy_in_pieces_rather_than_long_streaks(self):
        lanes = {"generator": "slicks", "size": [128, 128], "seed": 6, "cells": [3, 24], "calm": 0.6, "cover": 0.3}

        def drawn_out(desc):
            """How much longer the calm runs are along u than along v."""
            calm = make_picture(desc, "slicks", ".", [])[..., 3] < 0.7 * 255

            def runs(rows):
                edges = np.diff(np.pad(rows, ((0, 0), (1, 1))).astype(int), axis=1)
                return (np.nonzero(edges == -1)[1] - np.nonzero(edges == 1)[1]).mean()
            return runs(calm) / runs(calm.T)

        streaks = drawn_out(lanes)
        for broken in (0.4, 0.7):
            with self.subTest(broken=broken):
                pieces = dict(lanes, broken=broken, pieces=[6, 6], bend=0.2)
                kept = make_picture(pieces, "slicks", ".", [])[..., 3] / 255.0
                # Still about "cover" of the water calm, still along the
                # wind, but in pieces rather than lanes across the picture.
                self.assertAlmostEqual((kept < 0.7).mean(), 0.3, delta=0.1)
                self.assertLess(1.2, drawn_out(pieces))
                self.assertLess(drawn_out(pieces), 0.7 * streaks)

    def test_shares_outside_their_range_are_refused(self):
        for bad in ({"calm": 1.5}, {"calm": -0.1}, {"cover": 0}, {"cover": 1}, {"broken": 1.2}, {"broken": -0.1},
                    {"bend": -0.05}):
            with self.subTest(**bad), self.assertRaises(DescriptionError):
                make_picture(dict({"generator": "slicks", "size": [16, 16]}, **bad), "slicks", ".", [])


class MirroredSky(unittest.TestCase):
    def test_a_see_through_sky_is_mirrored_over_what_shows_behind_it(self):
        sky = {"generator": "skyFace", "size": [16, 16], "elevation": [-10, 90],
               "stops": [[0, "#8080FF20"], [0.5, "#8080FF20"], [0.6, "#FF8040FF"], [1, "#FF8040FF"]]}
        behind = "#000010"
        top = make_picture(dict(sky, face="+y", over=behind), "top", ".", []).astype(float)
        side = make_picture(dict(sky, face="+x", over=behind), "side", ".", []).astype(float)
        # Overhead an eighth of the gradient's blue over the dark; low on
        # the horizon, where the gradient is opaque, its own colour.
        np.testing.assert_allclose(top[8, 8, :3], [16, 16, 46], atol=3)
        self.assertTrue((top[..., 3] == 255).all())
        np.testing.assert_allclose(side[6, 8, :3], [255, 128, 64], atol=3)

    def test_one_face_picture_serves_all_six_each_told_its_face(self):
        sky = {"generator": "skyFace", "size": [8, 8], "elevation": [-10, 90], "over": "#000010",
               "stops": [[0, "#8080FF20"], [0.5, "#8080FF20"], [0.6, "#FF8040FF"], [1, "#FF8040FF"]]}
        listed = [dict(sky, face=f) for f in ("+x", "-x", "+y", "-y", "+z", "-z")]
        one = make_image_file({"name": "One.dds", "format": "dds", "pixelFormat": "A8R8G8B8", "mipLevels": 1,
                               "cubeFaces": {"each": sky}}, "one", ".", [])
        six = make_image_file({"name": "Six.dds", "format": "dds", "pixelFormat": "A8R8G8B8", "mipLevels": 1,
                               "cubeFaces": listed}, "six", ".", [])
        self.assertEqual(one, six)
        for bad in ({"each": sky, "face": "+x"}, {"each": "sky"}):
            with self.assertRaises(DescriptionError):
                make_image_file({"name": "Bad.dds", "format": "dds", "cubeFaces": bad}, "bad", ".", [])

    def test_the_mirror_takes_the_sky_from_the_skys_own_picture(self):
        sky = {"generator": "sky", "size": [32, 16], "sun": [90, 5], "glow": "#FFB070C0", "glowSize": 10,
               "stops": [[0, "#20306040"], [1, "#D09080FF"]], "awayStops": [[0, "#10203040"], [1, "#404060FF"]]}
        alphacut.register_images([{"name": "Sky.dds", "picture": sky},
                                  {"name": "Grass.dds", "picture": {"generator": "solid", "size": [4, 4],
                                                                    "color": "#00FF00"}}])
        try:
            face = {"generator": "skyFace", "face": "+x", "size": [16, 16], "over": "#000010"}
            copied = dict(face, **{k: v for k, v in sky.items() if k not in ("generator", "size")})
            np.testing.assert_array_equal(make_picture(dict(face, sky="Sky.dds"), "linked", ".", []),
                                          make_picture(copied, "copied", ".", []))
            for bad in ("Grass.dds", "Nothing.dds"):
                with self.assertRaises(DescriptionError):
                    make_picture(dict(face, sky=bad), "linked", ".", [])
        finally:
            alphacut.register_images([])

    def test_the_mirror_dims_as_it_is_looked_down_on_more_steeply(self):
        # An even sky: "grazing" of it at the horizon (whole unless told),
        # down toward "steep" of it high up the +x face (some 44 degrees up
        # at its top row), as Schlick's curve falls; the water's side more
        # than 2 degrees under the horizon as it was.
        face = {"generator": "skyFace", "face": "+x", "size": [64, 64], "elevation": [-10, 90],
                "stops": [[0, "#808080FF"], [1, "#808080FF"]], "below": "#808080"}
        plain = make_picture(face, "plain", ".", []).astype(float)
        top = np.sin(np.arctan(63 / 64 / np.hypot(1.0, 1 / 64)))
        for reflectance, grazing in (({"steep": 0.5, "power": 1}, 1.0),
                                     ({"steep": 0.5, "power": 1, "grazing": 1.5}, 1.5)):
            with self.subTest(reflectance=reflectance):
                dim = make_picture(dict(face, reflectance=reflectance), "dim", ".", []).astype(float)
                self.assertAlmostEqual(dim[31, 32, 0], plain[31, 32, 0] * grazing, delta=3)
                self.assertAlmostEqual(dim[0, 32, 0], plain[0, 32, 0] * (0.5 + (grazing - 0.5) * (1 - top)),
                                       delta=2)
                self.assertTrue((np.diff(dim[:32, 32, 0]) >= 0).all())
                np.testing.assert_array_equal(dim[35:], plain[35:])
        for bad in ({"steep": 2}, {"grey": -1}, {"power": 0}, {"shine": 1}, "dim", {"grazing": 3},
                    {"steep": 0.5, "grazing": 0.4}):
            with self.assertRaises(DescriptionError):
                make_picture(dict(face, reflectance=bad), "dim", ".", [])

    def test_a_sheen_lays_the_sky_over_the_lowest_degrees_above_the_horizon(self):
        # A blue sky over an opaque band ("ridge") of dark: with a sheen the
        # band takes the sky's blue at the horizon, less higher up, and none
        # above the sheen's height.
        face = {"generator": "skyFace", "face": "+x", "size": [64, 64], "elevation": [-10, 90],
                "stops": [[0, "#0000FFFF"], [1, "#0000FFFF"]], "ridge": 20, "ridgeColor": "#000000", "seed": 1}
        plain = make_picture(face, "plain", ".", []).astype(float)
        sheen = make_picture(dict(face, sheen={"height": 10, "share": 0.5, "lift": 30, "power": 1}),
                             "sheen", ".", []).astype(float)
        # Rows of the +x face's middle column: row 31 just over the horizon,
        # row 26 some 9 degrees up (over the sheen's reach it is the sky).
        self.assertLess(plain[31, 32, 2], 10)
        self.assertTrue(0.4 * 255 < sheen[31, 32, 2] <= 0.5 * 255 + 3)
        self.assertLess(sheen[26, 32, 2], sheen[31, 32, 2] * 0.4)
        np.testing.assert_array_equal(sheen[:20], plain[:20])
        for bad in ({"height": 0}, {"share": 1.5}, "bright"):
            with self.assertRaises(DescriptionError):
                make_picture(dict(face, sheen=bad), "sheen", ".", [])


class Surroundings(unittest.TestCase):
    """What the mirror shows round the lake, seen from the middle of the
    fixture's basin (500, -300): the valley's rim some 3 km off, a ridge of
    mountains beyond it to the west, a tall plant 100 m east of the eye."""

    @classmethod
    def setUpClass(cls):
        shapes.register({"Valley": VALLEY,
                         "Range": {"kind": "ridge", "radius": [5000, 7000], "angles": [150, 210], "peak": 6000,
                                   "seed": 2}})
        rim = shapes.lookup("Valley", "test").basins[0][3]
        paintings.set_plants([(600.0, -300.0, rim - 4.0, 60.0)])
        cls.desc = {"ground": "Valley", "basin": 0, "below": 4, "eye": 2, "mountains": ["Range"], "plants": True,
                    "colors": [[100, "#000000"], [5000, "#FFFFFF"]]}

    @classmethod
    def tearDownClass(cls):
        paintings.set_plants([])

    def test_each_direction_shows_what_it_meets_first(self):
        cases = [  # azimuth, elevation, covered, brightness (0 near, 255 the far range)
            (180, 15, True, 255), (180, 60, False, None),
            (0, 20, True, 0), (7, 20, False, None), (60, 20, False, None),
            (90, -0.5, True, None)]
        for azimuth, elevation, covered, brightness in cases:
            rgb, cover = silhouette(self.desc, "test", np.array([azimuth], float), np.array([elevation], float))
            self.assertEqual(cover[0] == 1.0, covered, msg=(azimuth, elevation))
            self.assertEqual(cover[0] == 0.0, not covered, msg=(azimuth, elevation))
            if brightness is not None:
                self.assertAlmostEqual(rgb[0, 0], brightness, delta=40, msg=(azimuth, elevation))

    def test_a_plants_mirror_image_takes_its_crowns_shape_and_width(self):
        # The plant 100 m east of the eye, 60 m tall: a pine's spire narrows
        # to its tip, a broad crown as wide stays round to near its top, a
        # narrower crown leaves bare what a wider one covers; and an eye
        # that leaves out the plants nearer than 150 m shows none of it.
        rim = shapes.lookup("Valley", "test").basins[0][3]
        eye = rim - 4.0 + 2.0
        foot = rim - 4.0 - eye
        top = np.degrees(np.arctan2(foot + 60.0, 100.0))
        base = np.degrees(np.arctan2(foot, 100.0))
        side = np.degrees(np.arctan2(10.0, 100.0))
        high = base + 0.75 * (top - base)
        cases = [  # crown (width, pointed), extra keys, azimuth, elevation, covered
            ((30.0, True), {}, 0.0, high, True), ((30.0, True), {}, side, high, False),
            ((30.0, False), {}, side, high, True), ((30.0, False), {}, 0.0, top + 0.5, False),
            ((12.0, False), {}, side, high, False), ((30.0, False), {"plantsFrom": 150}, 0.0, high, False),
            ((30.0, False), {"plantsFrom": 90}, 0.0, high, True)]
        try:
            for crown, keys, azimuth, elevation, covered in cases:
                paintings.set_plants([(600.0, -300.0, rim - 4.0, 60.0)], crowns=[crown])
                _, cover = silhouette(dict(self.desc, **keys), "test", np.array([azimuth]), np.array([elevation]))
                self.assertEqual(cover[0] == 1.0, covered, msg=(crown, keys, azimuth, elevation))
        finally:
            paintings.set_plants([(600.0, -300.0, rim - 4.0, 60.0)])

    def test_the_mountains_plants_and_buildings_take_their_own_colours(self):
        # A light map of one orange over a grey rock: the range as the player
        # draws it, 5-7 km off, then in the mountains' fog; a tower 300 m north.
        flat = {"generator": "stops", "size": [8, 8]}
        alphacut.register_images([
            {"name": "Rock.dds", "picture": dict(flat, stops=[[0, "#808080"], [1, "#808080"]])},
            {"name": "Light.dds", "picture": dict(flat, stops=[[0, "#FF8040"], [1, "#FF8040"]])}])
        paintings.set_placed({"Hut": (500.0, 0.0, 0.0)})
        rim = shapes.lookup("Valley", "test").basins[0][3]
        hut_top = np.degrees(np.arctan2(600.0 + shapes.lookup("Valley", "test").height(
            np.array([500.0]), np.array([0.0]))[0] - (rim - 2.0), 280.0))
        desc = dict(self.desc, lightMaps={"Range": "Light.dds"}, rock="Rock.dds", crowns=["#102030", "#102030"],
                    buildings=[{"object": "Hut", "size": [40, 40], "walls": 600}], buildingColor="#204060")
        cases = [  # azimuth, elevation, fog density, colour
            (180, 15, 0.0, (128, 64, 32)), (180, 15, 0.01, (138, 143, 189)),
            (0, 20, 0.0, (16, 32, 48)), (90, hut_top - 1.0, 0.0, (32, 64, 96))]
        try:
            for azimuth, elevation, density, colour in cases:
                rgb, cover = silhouette(dict(desc, fog={"color": "#8A8FBD", "density": density}), "test",
                                        np.array([azimuth], float), np.array([elevation], float))
                self.assertEqual(cover[0], 1.0, msg=(azimuth, elevation))
                np.testing.assert_allclose(rgb[0], colour, atol=3, err_msg=str((azimuth, elevation, density)))
            _, cover = silhouette(desc, "test", np.array([90.0]), np.array([hut_top + 1.0]))
            self.assertEqual(cover[0], 0.0)
            for bad in ({"object": "Shed", "size": [4, 4]}, {"object": "Hut", "size": 4}):
                with self.assertRaises(DescriptionError):
                    silhouette(dict(desc, buildings=[bad]), "test", np.zeros(1), np.zeros(1))
        finally:
            paintings.set_placed({})
            alphacut.register_images([])

    def test_a_view_casts_its_azimuths_from_its_own_eye(self):
        # From 40 m under the water 60 m short of the plant (the mirror image
        # of a camera over the water near it) the plant stands far higher
        # than from the middle; the directions outside the view are as
        # before, and the edge between them is blended.
        # Cast wholly from that eye ("at"), every azimuth is seen from it:
        # the valley's rim to the east stands higher seen from under the
        # water.
        view = dict(self.desc, views=[{"azimuths": [330, 30], "at": [540, -300, -40]}], blend=10)
        cast = dict(self.desc, at=[540, -300, -40])
        # A ray from that eye still under the water when it reaches the
        # plant passes under it (the camera sees the plant over the water,
        # not mirrored in it) and comes up beyond it, into the open sky.
        cases = [  # azimuth, elevation, covered from the middle, with the view, cast from the eye
            (0, 45, False, True, True), (0, 60, False, False, False), (10, 40, False, True, True),
            (0, 25, True, False, False),
            (180, 15, True, True, True), (180, 60, False, False, False), (90, 6.4, False, False, True)]
        for azimuth, elevation, *covers in cases:
            for (name, desc), covered in zip((("middle", self.desc), ("view", view), ("cast", cast)), covers):
                _, cover = silhouette(desc, "test", np.array([azimuth], float), np.array([elevation], float))
                self.assertEqual(cover[0] == 1.0, covered, msg=(azimuth, elevation, name))
        for bad in ([{"azimuths": [0, 30]}], [{"azimuths": 30, "at": [0, 0, 0]}], {"at": [0, 0, 0]}):
            with self.assertRaises(DescriptionError):
                silhouette(dict(self.desc, views=bad), "test", np.zeros(1), np.zeros(1))
        # Cast from over the bank east of the lake (a camera on the slope),
        # its rays come up through the water beyond the shore: they show
        # what stands out on the lake, not the bank by the eye.
        rgb, cover = silhouette(dict(self.desc, at=[1500, -300, -40]), "test", np.array([180.0]), np.array([4.0]))
        self.assertEqual(cover[0], 1.0)
        self.assertGreater(rgb[0, 0], 100)
        for bad in ([540, -300], [540, -300, "low"], "here"):
            with self.assertRaises(DescriptionError):
                silhouette(dict(self.desc, at=bad), "test", np.zeros(1), np.zeros(1))

    def test_from_under_the_bank_the_bank_by_the_eye_is_not_mirrored(self):
        # The mirror image of a camera 40 m over the northern bank, 210 m
        # from the water: a steep ray comes up through the water still under
        # that bank, which the camera sees itself, never in the water; it
        # shows what lies beyond it (the open sky), and a low one the far
        # southern bank. From over the water the bank before the eye stands
        # in the mirror as before.
        cases = [  # eye, azimuth, elevation, covered
            ([500, 400, -40], 270, 15, False), ([500, 400, -40], 270, 30, False),
            ([500, 400, -40], 270, 2, True), ([500, 100, -40], 90, 20, True)]
        for at, azimuth, elevation, covered in cases:
            _, cover = silhouette(dict(self.desc, at=at), "test", np.array([azimuth], float),
                                  np.array([elevation], float))
            self.assertEqual(cover[0], float(covered), msg=(at, azimuth, elevation))

    def test_the_ground_shows_its_own_baked_light(self):
        # A low sun in the south lights the rim's south-facing slope north of
        # the lake and leaves the one south of it in shade: the mirror shows
        # the same (the map read the wrong way round swaps them), at the
        # given share of the light, its foot by the water darker still.
        terrain.register([{"name": "Land", "shape": "Valley", "lightMaps": {"picture": {
            "generator": "lightMap", "size": [16, 16], "sun": [270, 8], "sunColor": "#FFFFFF",
            "skyColor": "#202020", "shadows": False}}}])
        try:
            lit = dict(self.desc, plants=False, groundLight={"terrain": "Land", "region": [-4000, -4000, 4000, 4000],
                                                             "size": [64, 64], "share": 1})

            def seen(desc, azimuth, elevation):
                rgb, cover = silhouette(desc, "test", np.array([azimuth], float), np.array([elevation], float))
                self.assertEqual(cover[0], 1.0, msg=(azimuth, elevation))
                return rgb[0].mean()

            north, south = seen(lit, 90, 3), seen(lit, 270, 3)
            self.assertGreater(north, south * 1.5 + 10)
            half = dict(lit, groundLight=dict(lit["groundLight"], share=0.5))
            self.assertAlmostEqual(seen(half, 90, 3), north / 2, delta=2)
            # From under the water the rays that come up just short of the
            # shore meet the bank's foot.
            under = dict(lit, eye=-5)
            edged = dict(under, groundLight=dict(lit["groundLight"], edge=[10, 0.2]))
            self.assertLess(seen(edged, 90, 0.62), 0.5 * seen(under, 90, 0.62))
            self.assertAlmostEqual(seen(edged, 90, 3), seen(under, 90, 3), delta=1)
            for bad in ({"terrain": "Sea", "region": [0, 0, 1, 1], "size": [4, 4]},
                        dict(lit["groundLight"], region=[0, 0, 0, 1]), dict(lit["groundLight"], edge=[3, 2])):
                with self.assertRaises(DescriptionError):
                    silhouette(dict(lit, groundLight=bad), "test", np.zeros(1), np.zeros(1))
        finally:
            terrain.register([])

    def test_what_stands_round_the_lake_is_mirrored_duller(self):
        # An orange range over a blue sky: "grey" takes that share of the
        # range's colour to its grey, and leaves the sky's as it is.
        face = {"generator": "skyFace", "face": "-x", "size": [32, 32], "elevation": [-10, 90],
                "stops": [[0, "#2040C0FF"], [1, "#2040C0FF"]],
                "silhouette": dict(self.desc, plants=False, colors=[[100, "#FF8000"], [50000, "#FF8000"]])}
        plain = make_picture(face, "plain", ".", []).astype(float)
        dull = make_picture(dict(face, reflectance={"grey": 0.5}), "dull", ".", []).astype(float)
        np.testing.assert_allclose(plain[15, 16, :3], [255, 128, 0], atol=3)
        np.testing.assert_allclose(dull[15, 16, :3], [191, 128, 64], atol=3)
        np.testing.assert_array_equal(dull[0], plain[0])

    def test_a_ridge_that_is_no_ridge_is_refused(self):
        with self.assertRaises(DescriptionError):
            silhouette(dict(self.desc, mountains=["Valley"]), "test", np.zeros(1), np.zeros(1))


if __name__ == "__main__":
    unittest.main()
