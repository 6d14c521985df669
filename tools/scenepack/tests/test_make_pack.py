"""The pack tool on the host: reproducible output, block compression that
decodes back to its picture, cube maps laid out face after face, and
descriptions refused with a clear place."""

import io
import json
import os
import sys
import unittest

import numpy as np
from PIL import Image

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TOOL_DIR)

from make_pack import make_pack  # noqa: E402
from scenepack import dds  # noqa: E402
from scenepack.builder import PackBuilder  # noqa: E402
from scenepack.errors import DescriptionError  # noqa: E402
from scenepack.geometry import make_geometry  # noqa: E402
from scenepack.images import make_picture  # noqa: E402

PROTO_DIR = os.environ.get("SCENEPACK_PROTO_DIR", "")
TEST_PACKS = os.environ.get("SCENEPACK_TEST_PACKS", "")
BUILT_PACKS = os.environ.get("SCENEPACK_BUILT_PACKS", "")


class Reproducible(unittest.TestCase):
    def test_a_description_always_gives_the_same_bytes(self):
        path = os.path.join(TEST_PACKS, "AllFields.json")
        first, _, _ = make_pack(path, PROTO_DIR)
        second, _, _ = make_pack(path, PROTO_DIR)
        self.assertEqual(first, second)
        with open(os.path.join(BUILT_PACKS, "AllFields.SSS"), "rb") as built:
            self.assertEqual(first, built.read(), "the build's pack differs from a fresh run")

    def test_the_encoder_of_broken_packs_writes_plain_ones_as_the_library_does(self):
        # Broken test packs are cut or extended from this encoder's output, so
        # everything but the damage must be what the library itself writes.
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2 as pb
        from scenepack.encoder import Encoder
        path = os.path.join(TEST_PACKS, "AllFields.json")
        with open(path, encoding="utf-8") as f:
            builder = PackBuilder(pb, json.load(f), TEST_PACKS)
        scene = builder.build()
        self.assertEqual(Encoder().encode(scene), scene.SerializePartialToString())


class BlockCompression(unittest.TestCase):
    def decode(self, data):
        with Image.open(io.BytesIO(data)) as picture:
            return np.asarray(picture.convert("RGBA")).astype(int)

    def test_compressed_levels_decode_close_to_the_picture(self):
        cases = [
            # pixel format, picture, largest channel error allowed
            ("DXT1", {"generator": "gradient", "size": [32, 32], "colors": ["#FF8000", "#0040FF"]}, 24),
            ("DXT1", {"generator": "checker", "size": [16, 16], "colors": ["#FFFFFF", "#000000"], "cells": 4}, 0),
            ("DXT5", {"generator": "radial", "size": [32, 32], "colors": ["#FFFFFFFF", "#00000000"]}, 24),
            ("DXT5", {"generator": "noise", "size": [8, 4], "colors": ["#20402080", "#E0C0A0FF"], "seed": 2}, 24),
            ("A8R8G8B8", {"generator": "noise", "size": [8, 8], "colors": ["#00000000", "#FFFFFFFF"]}, 0),
        ]
        for pixel_format, desc, tolerance in cases:
            with self.subTest(pixel_format=pixel_format, generator=desc["generator"]):
                picture = make_picture(desc, "test", ".", [])
                decoded = self.decode(dds.write_dds(picture, pixel_format, 1))
                self.assertLessEqual(int(np.abs(decoded - picture.astype(int)).max()), tolerance)

    def test_one_bit_alpha_keeps_transparent_pixels_transparent(self):
        picture = make_picture({"generator": "checker", "size": [8, 8], "colors": ["#FF000000", "#00FF00FF"],
                                "cells": 8}, "test", ".", [])
        decoded = self.decode(dds.write_dds(picture, "DXT1", 1))
        np.testing.assert_array_equal(decoded[:, :, 3] > 0, picture[:, :, 3] > 0)

    def test_mip_levels_halve_down_to_one_pixel(self):
        picture = make_picture({"generator": "solid", "size": [8, 2], "color": "#808080"}, "test", ".", [])
        chain = dds.mip_chain(picture, dds.full_chain_length(8, 2))
        self.assertEqual([level.shape[:2] for level in chain], [(2, 8), (1, 4), (1, 2), (1, 1)])


class CubeMaps(unittest.TestCase):
    def test_a_cube_map_holds_six_faces_each_with_its_whole_mip_chain(self):
        colours = ["#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#00FFFF", "#FF00FF"]
        faces = [make_picture({"generator": "solid", "size": [4, 4], "color": c}, "test", ".", []) for c in colours]
        data = dds.write_dds(None, "A8R8G8B8", 3, faces)
        face_bytes = (16 + 4 + 1) * 4
        self.assertEqual(len(data), 128 + 6 * face_bytes)
        caps, caps2 = np.frombuffer(data[108:116], dtype="<u4")
        self.assertEqual(caps2, dds.DDSCAPS2_CUBEMAP | dds.DDSCAPS2_ALL_FACES)
        self.assertTrue(caps & dds.DDSCAPS_COMPLEX)
        for i, face in enumerate(faces):
            with self.subTest(face=i):
                start = 128 + i * face_bytes
                # B, G, R, A of the face's colour at its first pixel and at its 1 x 1 level.
                expected = bytes(face[0, 0, [2, 1, 0, 3]])
                self.assertEqual(data[start:start + 4], expected)
                self.assertEqual(data[start + face_bytes - 4:start + face_bytes], expected)


class ImagesLikeAnother(unittest.TestCase):
    def test_an_image_like_another_takes_its_keys_under_its_own(self):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        noise = {"generator": "noise", "size": [8, 8], "colors": ["#000000", "#FFFFFF"], "scale": 2, "seed": 1}
        base = {"name": "A.dds", "format": "dds", "pixelFormat": "A8R8G8B8", "mipLevels": 1, "picture": noise}
        images = [base,
                  {"name": "B.dds", "like": "A.dds", "pixelFormat": "DXT1", "picture": {"seed": 2}},
                  {"name": "C.dds", "like": "B.dds", "comment": "a like of a like", "mipLevels": 0},
                  dict(base, name="B2.dds", pixelFormat="DXT1", picture=dict(noise, seed=2)),
                  dict(base, name="C2.dds", pixelFormat="DXT1", mipLevels=0, picture=dict(noise, seed=2))]
        scene = PackBuilder(Scene_pb2, {"partial": True, "images": images}, ".").build()
        data = {image.name: image.data for image in scene.textureImage}
        self.assertEqual(data["B.dds"], data["B2.dds"])
        self.assertEqual(data["C.dds"], data["C2.dds"])
        self.assertNotEqual(data["A.dds"], data["B.dds"])
        for bad, text in (([base, {"name": "B.dds", "like": "Z.dds"}], "Z.dds"),
                          ([dict(base, like="B.dds"), {"name": "B.dds", "like": "A.dds"}], "circle")):
            with self.subTest(text=text):
                with self.assertRaises(DescriptionError) as raised:
                    PackBuilder(Scene_pb2, {"partial": True, "images": bad}, ".").build()
                self.assertIn(text, str(raised.exception))


class RadialPictures(unittest.TestCase):
    def test_below_fades_the_lower_half_faster_and_leaves_the_upper_half(self):
        glow = {"generator": "radial", "size": [16, 16], "colors": ["#FFFFFFFF", "#00000000"], "falloff": 1.0}
        even = make_picture(glow, "glow", ".", []).astype(np.float64)[..., 3]
        for below, lower_is_dimmer in ((1.0, False), (2.5, True)):
            with self.subTest(below=below):
                alpha = make_picture(dict(glow, below=below), "glow", ".", []).astype(np.float64)[..., 3]
                self.assertTrue(np.array_equal(alpha[:8], even[:8]))
                # Row 11 lies as far under the middle as row 4 over it.
                self.assertEqual(lower_is_dimmer, bool(alpha[11, 8] < alpha[4, 8] - 20))


class CloudLayers(unittest.TestCase):
    def test_a_clearing_opens_the_layer_middle_and_leaves_its_rim(self):
        layer = {"generator": "clouds", "size": [128, 128], "scale": 6, "seed": 3, "cover": 0.5, "softness": 0.2}
        plain = make_picture(layer, "clouds", ".", [])
        cleared = make_picture(dict(layer, clearing=[0.3, 0.5]), "clouds", ".", [])
        centre = (np.arange(128) + 0.5) / 64.0 - 1.0
        r = np.hypot(centre[None, :], centre[:, None])
        self.assertGreater(plain[..., 3][r < 0.3].max(), 128)  # the plain layer has cloud there
        self.assertEqual(0, cleared[..., 3][r < 0.3].max())
        self.assertTrue(np.array_equal(plain[r > 0.5], cleared[r > 0.5]))

    def test_a_lean_gathers_the_cloud_toward_its_azimuth_and_clears_the_far_side(self):
        layer = {"generator": "clouds", "size": [128, 128], "scale": 6, "seed": 3, "cover": 0.4, "softness": 0.2}
        centre = (np.arange(128) + 0.5) / 64.0 - 1.0
        px, py = np.meshgrid(centre, centre)
        azimuth = np.degrees(np.arctan2(-py, px))
        ring = (np.hypot(px, py) > 0.2) & (np.hypot(px, py) < 0.6)
        for toward in (0, 90, 215):
            with self.subTest(toward=toward):
                alpha = make_picture(dict(layer, lean={"toward": toward, "amount": 0.5}), "clouds", ".", [])[..., 3]
                off = np.abs((azimuth - toward + 180.0) % 360.0 - 180.0)
                near_side, far_side = alpha[ring & (off < 45)].mean(), alpha[ring & (off > 135)].mean()
                self.assertGreater(near_side, 2.0 * far_side + 20.0)

    def test_billows_are_lit_on_the_side_toward_the_rim_only(self):
        # A dark core inside an edge lit all round reads as a ring; the glow
        # low round the horizon lights only the sides that face it. Where a
        # bank ends going outward it is lit; where it ends going inward (the
        # same kind of edge, facing the open middle) it is not.
        layer = {"generator": "clouds", "size": [256, 256], "scale": 8, "octaves": 6, "seed": 5, "cover": 0.4,
                 "softness": 0.4, "depth": 0.8, "color": "#808080", "shadowColor": "#404040", "rimColor": "#FFFFFF",
                 "lightReach": 0.015, "lightRange": 0.3}
        picture = make_picture(layer, "clouds", ".", []).astype(np.float64)
        alpha, light = picture[..., 3], picture[..., :3].mean(axis=2)
        centre = (np.arange(256) + 0.5) / 128.0 - 1.0
        px, py = np.meshgrid(centre, centre)
        r = np.maximum(np.hypot(px, py), 1e-6)
        gy, gx = np.gradient(alpha)
        outward = (gx * px + gy * py) / r
        cloud = (alpha > 40) & (r < 0.8)
        outer, inner = cloud & (outward < -8), cloud & (outward > 8)
        self.assertGreater(min(outer.sum(), inner.sum()), 200)
        self.assertGreater(light[outer].mean(), light[inner].mean() + 30)


class JoinedGeometry(unittest.TestCase):
    def test_parts_keep_their_own_placement_winding_and_texture_sets(self):
        box = {"generator": "box", "size": [2, 2, 2], "transform": {"position": [10, 0, 0]}}
        # A two-sided triangle given by hand: both windings must survive the join.
        triangle = {"vertices": [{"p": [0, 0, 0], "n": [1, 0, 0], "uv": [[0, 0], [0.5, 0.5]]},
                                 {"p": [0, 1, 0], "n": [1, 0, 0], "uv": [[1, 0], [0.5, 0.5]]},
                                 {"p": [0, 0, 1], "n": [1, 0, 0], "uv": [[0, 1], [0.5, 0.5]]}],
                    "indices": [0, 1, 2, 0, 2, 1]}
        alone_box, box_indices = make_geometry(box, "box", ".", [])
        data, indices = make_geometry({"generator": "join", "parts": [box, triangle]}, "join", ".", [])
        self.assertTrue(np.allclose(data["p"][:24], alone_box["p"]))
        self.assertTrue(np.array_equal(indices[:len(box_indices)], box_indices))
        self.assertEqual(list(indices[len(box_indices):]), [24, 25, 26, 24, 26, 25])
        self.assertEqual(data["uv"].shape, (27, 2, 2))
        self.assertTrue(np.array_equal(data["uv"][:24, 1], data["uv"][:24, 0]), "a single set stands for both")

    def test_a_quad_reads_its_window_of_a_picture_of_several(self):
        data, _ = make_geometry({"generator": "quad", "size": [2, 2], "facing": "+y", "uvScale": [0.25, 0.5],
                                 "uvOffset": [0.75, 0.5]}, "quad", ".", [])
        uv = data["uv"][:, 0]
        np.testing.assert_allclose(uv.min(axis=0), [0.75, 0.5])
        np.testing.assert_allclose(uv.max(axis=0), [1.0, 1.0])
        # The window's top left corner is the quad's.
        np.testing.assert_allclose(uv[np.argmin(data["p"][:, 0] - data["p"][:, 2])], [0.75, 0.5])

    def test_a_lumpy_sphere_stays_closed(self):
        data, _ = make_geometry({"generator": "sphere", "segments": 7, "rings": 4,
                                 "lumps": {"amount": 0.3, "seed": 2}}, "stone", ".", [])
        p = data["p"].reshape(5, 8, 3)
        self.assertTrue(np.allclose(p[:, 0], p[:, 7]), "the seam's corners meet")
        self.assertTrue(np.allclose(p[0], p[0, 0]) and np.allclose(p[4], p[4, 0]), "one point at each pole")
        radii = np.linalg.norm(p[1:4], axis=2)
        self.assertGreater(radii.max() - radii.min(), 0.1)
        self.assertTrue(((radii > 0.69) & (radii < 1.31)).all())


    def test_a_hulls_two_skins_face_away_from_each_other(self):
        hull = {"generator": "hull", "length": 4.0, "beam": 1.4, "depth": 0.6, "stations": 7, "girth": 4}
        outside, out_indices = make_geometry(dict(hull, side="outside"), "hull", ".", [])
        inside, in_indices = make_geometry(dict(hull, side="inside"), "hull", ".", [])
        for name, data, indices, sign in (("outside", outside, out_indices, 1.0), ("inside", inside, in_indices, -1.0)):
            p, n = data["p"], data["n"]
            self.assertTrue(np.allclose(sorted(p[:, 0]), sorted(-p[:, 0])), f"{name}: port mirrors starboard")
            self.assertAlmostEqual(p[:, 2].min(), 0.0, delta=0.05, msg=f"{name}: the keel's lowest point at z 0")
            # Off the gunwale's cap and the transom, the skin faces away from
            # (outside) or toward (inside) the boat's middle line.
            side = (np.abs(n[:, 2]) < 0.9) & (np.abs(n[:, 1]) < 0.9)
            middle = np.stack([p[:, 0], np.zeros(len(p)), p[:, 2] - 0.5], axis=1)
            facing = (n * middle).sum(axis=1)[side & (np.abs(p[:, 0]) > 0.2)]
            self.assertTrue((sign * facing > 0).all(), f"{name}: normals turned the wrong way")
            t = indices.reshape(-1, 3)
            winding = np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]])
            self.assertTrue(((winding * n[t].sum(axis=1)).sum(axis=1) >= -1e-9).all(), f"{name}: faces wound as lit")
        self.assertLess(np.abs(inside["p"][:, 0]).max(), np.abs(outside["p"][:, 0]).max(), "the inside within the outside")

class BuiltPictures(unittest.TestCase):
    def test_a_ramp_across_multiplies_the_ramp_down(self):
        # A stone's light: darker down its faces and away from the light.
        picture = make_picture({"generator": "stops", "size": [2, 2], "stops": [[0, "#FFFFFF"], [1, "#000000"]],
                                "across": [[0, "#808080"], [1, "#FFFFFF"]]}, "shade", ".", []).astype(float)
        down, across = np.array([0.75, 0.25]), np.array([159.75, 223.25])
        np.testing.assert_allclose(picture[..., 0], down[:, None] * across[None, :], atol=1.0)

    def test_a_window_has_dark_bars_between_lit_panes(self):
        picture = make_picture({"generator": "window", "size": [64, 64], "panes": [2, 2], "bar": 0.1,
                                "colors": ["#FFFFFF", "#808080", "#000000"]}, "window", ".", [])
        self.assertEqual(0, picture[32, :, 0].max(), "the bar across the middle")
        self.assertEqual(0, picture[:, 1, 0].max(), "the frame")
        self.assertGreater(picture[24, 24, 0], 200)

    def test_a_puff_fades_to_nothing_before_its_edge(self):
        picture = make_picture({"generator": "puff", "size": [64, 64], "colors": ["#FFFFFF80", "#808080"],
                                "wisps": 0.4}, "puff", ".", [])
        alpha = picture[..., 3]
        self.assertEqual(0, max(alpha[0].max(), alpha[:, 0].max(), alpha[-1].max(), alpha[:, -1].max()))
        self.assertEqual(128, alpha.max())
        self.assertGreater(alpha[24:40, 24:40].mean(), alpha[8:16, 24:40].mean())

    def test_puffs_side_by_side_are_each_their_own_and_darker_underneath(self):
        picture = make_picture({"generator": "puff", "size": [128, 64], "cells": [4, 2], "lobes": 5,
                                "colors": ["#FFFFFF80", "#C0C0C0"], "shade": "#404040", "seed": 2}, "puff", ".", [])
        cells = [picture[r * 32:(r + 1) * 32, c * 32:(c + 1) * 32] for r in range(2) for c in range(4)]
        for i, cell in enumerate(cells):
            with self.subTest(cell=i):
                alpha = cell[..., 3]
                self.assertEqual(0, max(alpha[0].max(), alpha[:, 0].max(), alpha[-1].max(), alpha[:, -1].max()))
                self.assertEqual(128, alpha.max())
                lit = alpha > 40
                top, bottom = lit.copy(), lit.copy()
                top[16:], bottom[:16] = False, False
                self.assertGreater(cell[top, 0].mean(), cell[bottom, 0].mean() + 20)
        shapes = {tuple((cell[..., 3] > 64).flatten()) for cell in cells}
        self.assertEqual(len(shapes), 8, "no two puffs of one shape")

    def test_a_window_lights_the_ground_before_it_warm_and_not_behind_its_wall(self):
        clearing = {"generator": "clearing", "size": [128, 128], "metres": [32, 32], "seed": 1,
                    "colors": ["#403020", "#605040", "#404030"],
                    "worn": [{"at": [0, -8], "radius": [12, 6]}]}
        lamps = {"color": "#FFC080", "strength": 1.5,
                 "windows": [{"at": [0, 0], "facing": 90, "width": 1.5, "reach": 6}]}
        dark = make_picture(clearing, "clearing", ".", []).astype(float)
        lit = make_picture(dict(clearing, lamps=lamps), "clearing", ".", []).astype(float)
        row = lambda y: int(64 - y * 4)  # noqa: E731  metres up the picture to a row
        gain = lit[..., :3] / np.maximum(dark[..., :3], 1.0)
        before = gain[row(2), 62:66]
        self.assertGreater(before[:, 0].mean(), 1.5, "lit before the window")
        self.assertGreater(before[:, 0].mean(), before[:, 2].mean() + 0.3, "in the lamp's warm light")
        np.testing.assert_array_equal(lit[row(-1.5)], dark[row(-1.5)], "nothing behind the wall")
        np.testing.assert_array_equal(lit[row(2), 20], dark[row(2), 20], "nothing off to the side")
        self.assertLess(gain[row(5.5), 64, 0], before[:, 0].mean(), "fading out")
        # Beyond the worn ground the lit grass shows: the light makes it opaque.
        self.assertEqual(0, dark[row(3.5), 64, 3])
        self.assertGreater(lit[row(3.5), 64, 3], 100)


    def test_a_house_shades_the_ground_at_its_walls_and_away_from_the_glow_over_what_the_ground_shows(self):
        clearing = {"generator": "clearing", "size": [128, 128], "metres": [64, 64], "seed": 1,
                    "colors": ["#403020", "#605040", "#404030"], "worn": [{"at": [0, 10], "radius": [6, 4]}],
                    "lamps": {"color": "#FFC080", "strength": 1.5,
                              "windows": [{"at": [0, 4], "facing": 90, "width": 1.5, "reach": 6}]}}
        # A house 12 x 8 m, 6 m high, in the middle; the glow to the west (-x).
        shade = {"toward": 180, "boxes": [{"at": [0, 0], "size": [12, 8], "height": 6}]}
        grass = np.array([90.0, 110.0, 60.0])

        def over_grass(picture):
            # The picture blended over the ground as the player draws it.
            alpha = picture[..., 3:] / 255.0
            return picture[..., :3] * alpha + grass * (1.0 - alpha)

        def picture(**changes):
            return over_grass(make_picture(dict(clearing, **changes), "clearing", ".", []).astype(float))

        plain, shaded = picture(), picture(shade=shade)
        ratio = (shaded / np.maximum(plain, 1.0)).mean(axis=2)
        row, col = lambda y: int(64 - y * 2), lambda x: int(64 + x * 2)  # noqa: E731  metres to a pixel
        at = lambda x, y: ratio[row(y), col(x)]  # noqa: E731
        self.assertLess(at(0, -4.5), 0.8, "the foot of the wall not darkened")
        self.assertLess(at(12, 0), at(-12, 0) - 0.1, "as dark on the glow's side as away from it")
        self.assertLess(at(12, 0), 0.85, "no shadow away from the glow")
        for x, y in ((-25, 25), (25, -25), (31.5, 0)):
            with self.subTest(unshaded=(x, y)):
                self.assertAlmostEqual(at(x, y), 1.0, delta=0.03)
        # The sky's light is shaded before the window, not the lamp's.
        unlit = picture(shade=shade, lamps=dict(clearing["lamps"], strength=0.0))
        added = (shaded - unlit)[row(6), col(0)].sum()
        unshaded_added = (plain - picture(lamps=dict(clearing["lamps"], strength=0.0)))[row(6), col(0)].sum()
        self.assertGreater(unshaded_added, 40.0)
        self.assertAlmostEqual(added, unshaded_added, delta=0.1 * unshaded_added)

    def test_a_stones_shade_set_follows_its_faces_as_placed_not_the_spheres_own_height(self):
        # Squashed flat and lying on its side: the ramp of light runs by the
        # way each face turns once placed, from its crown (0) through its
        # upright flanks (0.5) to the faces under it (1), not along the
        # sphere's own poles.
        stone = {"generator": "sphere", "segments": 8, "rings": 8, "lumps": {"amount": 0.2, "seed": 3},
                 "transform": {"scale": [1.2, 0.3, 1.0], "rotation": [0, 0, 90], "position": [0, 0, 0.1]}}
        bare, _ = make_geometry(stone, "stone", ".", [])
        data, _ = make_geometry(dict(stone, shadeSet=1), "stone", ".", [])
        np.testing.assert_array_equal(data["uv"][:, 0], bare["uv"][:, 0])
        n = data["n"]
        for name, faces, v in (("crown", n[:, 2] > 0.999, 0.0), ("flanks", np.abs(n[:, 2]) < 1e-6, 0.5),
                               ("under", n[:, 2] < -0.999, 1.0)):
            with self.subTest(name):
                self.assertTrue(faces.any())
                np.testing.assert_allclose(data["uv"][faces, 1, 1], v, atol=1e-6)


class DescriptionErrors(unittest.TestCase):
    def build(self, description):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2
        return PackBuilder(Scene_pb2, description, ".").build()

    def test_mistakes_are_reported_where_they_are(self):
        cases = [
            ({"objects": [{"name": "A", "meshes": []}]}, "objects[0]", "unknown keys ['meshes']"),
            ({"objects": [{"mesh": []}]}, "objects[0]", "needs a \"name\""),
            ({"objects": [{"name": "A"}, {"name": "A"}]}, "objects[1]", "used twice"),
            ({"materials": [{"name": "M", "diffuse": "#12345"}]}, "materials[0].diffuse", "#RRGGBB"),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "cone"}}]}]},
             "objects[0].mesh[0].geometry", "\"generator\""),
            ({"objects": [{"name": "A", "mesh": [{"vertexFormat": "XYZ|NORMALS", "geometry": {"generator": "quad"}}]}]},
             "objects[0].mesh[0].vertexFormat", "NORMALS"),
            ({"objects": [{"name": "C", "type": "camera"}]}, "objects[0]", "needs \"projection\""),
            ({"images": [{"name": "a.dds", "format": "dds", "mipLevels": 9,
                          "picture": {"generator": "solid", "size": [4, 4], "color": "#000000"}}]},
             "images[0]", "mipLevels"),
            ({"images": [{"name": "c.dds", "format": "dds", "cubeFaces": [
                {"generator": "solid", "size": [4, 4], "color": "#000000"}] * 5}]}, "images[0]", "six pictures"),
            ({"images": [{"name": "c.dds", "format": "dds", "cubeFaces": [
                {"generator": "solid", "size": [4, 2], "color": "#000000"}] * 6}]}, "images[0]", "square"),
            ({"images": [{"name": "c.png", "format": "png", "cubeFaces": [
                {"generator": "solid", "size": [4, 4], "color": "#000000"}] * 6}]}, "images[0]", "DDS cube map"),
            ({"materials": [{"name": "M", "maps": [{"type": "Diffuse", "addressU": "repeat"}]}]},
             "materials[0].maps[0]", "addressU"),
            ({"images": [{"name": "c.dds", "format": "dds", "picture": {
                "generator": "clouds", "size": [8, 8], "clearing": [0.5, 0.3]}}]}, "images[0].picture", "clearing"),
            ({"images": [{"name": "c.dds", "format": "dds", "picture": {
                "generator": "clouds", "size": [8, 8], "lean": 125}}]}, "images[0].picture", "\"lean\""),
            ({"images": [{"name": "g.dds", "format": "dds", "picture": {
                "generator": "radial", "size": [8, 8], "colors": ["#FFFFFF", "#000000"], "below": 0}}]},
             "images[0].picture", "\"below\""),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "join", "parts": []}}]}]},
             "objects[0].mesh[0].geometry", "\"parts\""),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "join", "parts": [
                {"generator": "box"}, {"generator": "cone"}]}}]}]},
             "objects[0].mesh[0].geometry.parts[1]", "\"generator\""),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "sphere", "lumps": 0.2}}]}]},
             "objects[0].mesh[0].geometry", "\"lumps\""),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "sphere", "shadeSet": "crown"}}]}]},
             "objects[0].mesh[0].geometry.shadeSet", "texture set"),
            ({"objects": [{"name": "A", "mesh": [{"geometry": {"generator": "sphere",
                                                               "shadeSet": {"set": 1, "toward": "Moon"}}}]}]},
             "objects[0].mesh[0].geometry.shadeSet", "texture set"),
            ({"images": [{"name": "w.dds", "format": "dds", "picture": {
                "generator": "window", "size": [8, 8], "panes": [0, 2], "colors": ["#FFFFFF"] * 3}}]},
             "images[0].picture", "\"panes\""),
            ({"images": [{"name": "p.dds", "format": "dds", "picture": {
                "generator": "puff", "size": [8, 8], "cells": [3, 1], "colors": ["#FFFFFF"] * 2}}]},
             "images[0].picture", "\"cells\""),
            ({"images": [{"name": "c.dds", "format": "dds", "picture": {
                "generator": "clearing", "size": [8, 8], "metres": [8, 8], "colors": ["#FFFFFF"] * 3,
                "lamps": {"windows": [{"at": [0, 0], "reach": 0}]}}}]},
             "images[0].picture.lamps.windows[0]", "\"reach\""),
        ]
        for description, where, text in cases:
            with self.subTest(where=where, text=text):
                with self.assertRaises(DescriptionError) as raised:
                    self.build(description)
                self.assertEqual(raised.exception.where, where)
                self.assertIn(text, str(raised.exception))


if __name__ == "__main__":
    unittest.main()


class PlaybackModel(unittest.TestCase):
    """The model behind the expected playback values, on the player's own
    examples: a 30 fps camera path and a child riding on a moving parent."""

    def scene(self, description):
        sys.path.insert(0, PROTO_DIR)
        import Scene_pb2 as pb
        return PackBuilder(pb, description, TEST_PACKS).build()

    def test_a_camera_path_samples_between_its_keys(self):
        from scenepack.playback import expected_playback
        path = {"kind": "line", "from": [0, 0, 0], "to": [3333, 0, 0], "frames": 101, "fps": 30}
        scene = self.scene({"objects": [
            {"name": "Path", "animation": {"path": path},
             "children": [{"name": "Rider", "transform": {"position": [0, 1, 0]}}]}]})
        out = expected_playback(scene, [0.05, 4.0, 3.4])["objects"]
        self.assertEqual(out["Path"]["slots"], list(range(101)))
        self.assertAlmostEqual(out["Path"]["keyTimes"][2], 0.067, places=6)
        # Keys 1 and 2 (33.33 and 66.66 along X) at 33 and 67 ms: pos 0.05 lies halfway.
        self.assertAlmostEqual(out["Path"]["local"][0][12], 33.33 + 0.5 * 33.33, places=1)
        # Looping: 4 s is 0.667 s into the path, key 20 exactly.
        self.assertAlmostEqual(out["Path"]["local"][1][12], 666.6, places=1)
        self.assertAlmostEqual(out["Rider"]["world"][2][12], out["Path"]["local"][2][12], places=4)
        self.assertEqual(out["Rider"]["world"][2][13], 1.0)
