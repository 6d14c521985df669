"""The star tool: colours of known stars from their colour index, the
designation parser, the KStars file reader on a small file made here, and
the records and sprite it writes."""
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import make_stars  # noqa: E402


class Colours(unittest.TestCase):
    def test_known_stars(self):
        # (name, B-V, check)
        cases = [
            ("Betelgeuse", 1.85, lambda r, g, b: r == 255 and g < 215 and b < 160),  # orange-red
            ("Antares", 1.83, lambda r, g, b: r == 255 and b < g < r),
            ("Rigel", -0.03, lambda r, g, b: b == 255 and r < g < b),  # blue-white
            ("Vega", 0.00, lambda r, g, b: b == 255 and r > 180),
            ("the Sun", 0.65, lambda r, g, b: r == 255 and r >= g >= b and b > 200),  # white-yellow
        ]
        for name, bv, check in cases:
            with self.subTest(star=name):
                self.assertTrue(check(*make_stars.colour_from_bv(bv)), make_stars.colour_from_bv(bv))

    def test_temperature_of_the_colour_index(self):
        self.assertAlmostEqual(5780, make_stars.temperature_from_bv(0.65), delta=120)
        self.assertAlmostEqual(10100, make_stars.temperature_from_bv(0.0), delta=200)
        self.assertLess(make_stars.temperature_from_bv(1.85), 3800)

    def test_near_6500_kelvin_is_white(self):
        r, g, b = make_stars.colour_from_temperature(6504)
        self.assertLessEqual(max(r, g, b) - min(r, g, b), 12)


class Designations(unittest.TestCase):
    def test_parse(self):
        cases = [
            ("  9Alp CMa", ("Alpha", 0, "Canis Major")),
            ("   Alp1Cen", ("Alpha", 1, "Centaurus")),
            (" 58Alp Ori", ("Alpha", 0, "Orion")),
            ("   Omi2Eri", ("Omicron", 2, "Eridanus")),
            (" 33    Psc", ("", 0, "Pisces")),
            ("", ("", 0, "")),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(expected, make_stars.parse_designation(text))


def kstars_file(records):
    """A KStars star file of two fields (RA scale 1000000, HD unscaled) in one trixel."""
    header = b"KStars Star Data v1.0".ljust(124, b"\0")
    fields = [(b"RA", 4, 5, 1000000), (b"HD", 4, 5, 10)]
    body = b"SK\x01" + struct.pack("<H", len(fields))
    for name, size, kind, scale in fields:
        body += name.ljust(10, b"\0") + bytes((size, kind)) + struct.pack("<i", scale)
    index_at = len(header) + len(body)
    data_at = index_at + 4 + 12 + 5
    body += struct.pack("<I", 1) + struct.pack("<III", 0, data_at, len(records)) + b"\0" * 5
    for ra, hd in records:
        body += struct.pack("<ii", ra, hd)
    return header + body


class KStarsReader(unittest.TestCase):
    def test_reads_through_the_descriptors(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "stars.dat")
            with open(path, "wb") as f:
                f.write(kstars_file([(6752569, 48915), (5242298, 34085)]))
            records = make_stars.read_kstars_file(path)
        self.assertEqual(2, len(records))
        self.assertAlmostEqual(6.752569, records[0]["RA"])
        self.assertEqual(48915, records[0]["HD"])
        self.assertEqual(34085, records[1]["HD"])

    def test_refuses_another_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "other.dat")
            with open(path, "wb") as f:
                f.write(b"\0" * 200)
            with self.assertRaises(ValueError):
                make_stars.read_kstars_file(path)


class Records(unittest.TestCase):
    def test_layout(self):
        record = make_stars.make_record(48915, 101.2875, -16.716, -1.44, 379.0, 0.0, "A0", "Canis Major",
                                        "Alpha", 0, "Van Maanen's Star+")
        self.assertEqual(92, len(record))
        values = make_stars.RECORD.unpack(record)
        self.assertEqual(48915, values[0])
        self.assertAlmostEqual(1000.0 / 379.0, values[5], places=4)
        self.assertAlmostEqual(-1.44 + 5 - 5 * __import__("math").log10(1000.0 / 379.0), values[4], places=4)
        self.assertEqual(0, values[10])
        # Texts end with a zero byte inside their width: 17 characters kept.
        self.assertEqual(b"Van Maanen's Star\0", values[15])
        self.assertEqual(b"Canis Major", values[12].rstrip(b"\0"))

    def test_unknown_parallax(self):
        values = make_stars.RECORD.unpack(make_stars.make_record(1, 0, 0, 5.0, 0.0, None, "", "", "", 0, ""))
        self.assertEqual(make_stars.UNKNOWN_DISTANCE, values[5])
        self.assertEqual((255, 255, 255), values[7:10])
        self.assertEqual(0.0, values[6])


class Sprite(unittest.TestCase):
    def test_dds_with_every_mip_level(self):
        data = make_stars.star_sprite_dds(32)
        magic, size, _flags, height, width, pitch, _depth, mips = struct.unpack_from("<4sIIIIIII", data)
        self.assertEqual((b"DDS ", 124, 32, 32, 128, 6), (magic, size, height, width, pitch, mips))
        self.assertEqual(128 + 4 * (32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1), len(data))
        centre = 128 + 4 * (16 * 32 + 16)
        self.assertGreater(data[centre + 3], 200)  # bright middle
        self.assertEqual(0, data[128 + 3])  # dark corner

    def test_a_star_drawn_a_few_pixels_wide_keeps_a_bright_core(self):
        # A star square two pixels wide is drawn from the 4 x 4 to 1 x 1
        # levels: an average of the full picture would leave it a dim smudge.
        for width in (4, 2, 1):
            with self.subTest(width=width):
                self.assertGreater(max(make_stars.star_sprite_level(width)), 0.7)


if __name__ == "__main__":
    unittest.main()
