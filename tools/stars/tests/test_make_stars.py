"""The star tool: colours of known stars from their colour index (measured,
or from the spectral type where the files have none), the designation
parser, the KStars file reader on a small file made here, the J2000 places
of the records, one record a star on a small set of star files made here,
and the records and sprite it writes."""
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


def kstars_file(records, fields=((b"RA", 4, 5, 1000000), (b"HD", 4, 5, 10)), layout="<ii"):
    """A KStars star file of the fields (by default RA scale 1000000 and HD
    unscaled) in one trixel; each record a tuple packed with the layout."""
    header = b"KStars Star Data v1.0".ljust(124, b"\0")
    body = b"SK\x01" + struct.pack("<H", len(fields))
    for name, size, kind, scale in fields:
        body += name.ljust(10, b"\0") + bytes((size, kind)) + struct.pack("<i", scale)
    index_at = len(header) + len(body)
    data_at = index_at + 4 + 12 + 5
    body += struct.pack("<I", 1) + struct.pack("<III", 0, data_at, len(records)) + b"\0" * 5
    for record in records:
        body += struct.pack(layout, *record)
    return header + body


# The fields of kstars-data's star files and of its star names file.
STAR_FIELDS = ((b"RA", 4, 5, 1000000), (b"Dec", 4, 5, 100000), (b"dRA", 4, 5, 10), (b"dDec", 4, 5, 10),
               (b"parallax", 4, 5, 10), (b"HD", 4, 5, 10), (b"mag", 2, 3, 100), (b"bv_index", 2, 3, 100),
               (b"spec_type", 2, 7, 0), (b"flags", 1, 0, 0), (b"unused", 1, 0, 100))
STAR_LAYOUT = "<iiiiiihh2sBB"
NAME_FIELDS = ((b"bayerName", 8, 8, 0), (b"longName", 32, 8, 0))
NAME_LAYOUT = "<8s32s"


def star(ra_hours, dec, pm_ra, pm_dec, hd, mag, bv, spectral, parallax=100.0):
    return (round(ra_hours * 1000000), round(dec * 100000), round(pm_ra * 10), round(pm_dec * 10),
            round(parallax * 10), hd, round(mag * 100), round(bv * 100), spectral.encode(), 1, 0)


def text_line(ra_hours, dec, mag, bv):
    """A line of kstars-data's stars.dat (J2000 places)."""
    seconds = ra_hours * 3600.0
    ra = "%02d%02d%05.2f" % (seconds // 3600, seconds % 3600 // 60, seconds % 60)
    arc = abs(dec) * 3600.0
    dec_text = "%s%02d%02d%04.1f" % ("-" if dec < 0 else "+", arc // 3600, arc % 3600 // 60, arc % 60)
    return "%s %s +000000.0+000000.000100.0%5.2f%5.2fG2 0            , xx, xx\n" % (ra, dec_text, mag, bv)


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


class Places(unittest.TestCase):
    def test_proper_motion_carries_a_place_from_1991_25_to_2000(self):
        # Arcturus as the star files hold it; its J2000 place (Hipparcos,
        # epoch 2000): 14h15m39.672s, +19d10m56.67s.
        ra, dec = make_stars.position_at_j2000(14.261208, 19.18727, -1096.7, -1996.5)
        self.assertAlmostEqual((14 + 15 / 60 + 39.672 / 3600) * 15, ra, delta=0.5 / 3600)
        self.assertAlmostEqual(19 + 10 / 60 + 56.67 / 3600, dec, delta=0.5 / 3600)

    def test_a_place_already_for_2000_stays(self):
        # Mirach: its record is for 2000 already; the text catalogue agrees
        # with its own place, not with the place carried by its motion.
        record = {"RA": 1.162200, "Dec": 35.62056, "dRA": 175.0, "dDec": -112.5, "mag": 2.07}
        index = make_stars.PlaceIndex([(1.162200 * 15, 35.62056, 2.07, 1.58)], 0.5)
        ra, dec = make_stars.j2000_place(record, index)
        self.assertEqual((1.162200 * 15, 35.62056), (ra, dec))
        # Without its entry there, the motion carries it.
        moved = make_stars.j2000_place(record, make_stars.PlaceIndex([], 0.5))
        self.assertGreater(make_stars.angular_distance(ra, dec, moved[0], moved[1]) * 3600, 1.5)


class UnmeasuredColours(unittest.TestCase):
    def test_spectral_types(self):
        cases = [("A0", 0.0), ("G2", 0.62), ("K5", 1.15), ("M", 1.64), ("B9", -0.032), ("", None), ("W?", None)]
        for spectral, bv in cases:
            with self.subTest(spectral=spectral):
                if bv is None:
                    self.assertIsNone(make_stars.bv_from_spectral_type(spectral))
                else:
                    self.assertAlmostEqual(bv, make_stars.bv_from_spectral_type(spectral), places=3)

    def test_a_zero_index_means_not_measured(self):
        # (record's index, spectral type, the text catalogue's index or
        # None, the index used)
        cases = [
            (1.14, "K2", None, 1.14),  # measured: kept
            (0.0, "M1", 0.80, 0.80),  # Capella: the text catalogue's
            (0.0, "G2", None, 0.62),  # alpha Centauri A without it: its type's
            (0.0, "", None, None),  # nothing known: white
        ]
        for bv, spectral, text_bv, expected in cases:
            with self.subTest(spectral=spectral, text=text_bv):
                entries = [] if text_bv is None else [(79.17233, 45.99799, 0.08, text_bv)]
                record = {"bv_index": bv, "spec_type": spectral, "mag": 0.08}
                used = make_stars.measured_bv(record, 79.17233, 45.99799, make_stars.PlaceIndex(entries, 0.5))
                if expected is None:
                    self.assertIsNone(used)
                else:
                    self.assertAlmostEqual(expected, used, places=3)


class OneRecordAStar(unittest.TestCase):
    def test_repeated_and_numberless_stars_are_written_once(self):
        named = [star(14.661361, -60.83515, -3678.2, 481.8, 0, -0.01, 0.0, "G2"),  # alpha Cen A, no HD
                 star(5.278138, 45.99903, 75.5, -427.1, 34029, 0.08, 0.0, "M1")]  # Capella
        unnamed = [star(14.660942, -60.83947, -3600.3, 952.1, 0, 1.35, 0.0, "K1"),  # alpha Cen B, no HD
                   star(11.882171, 37.73281, 4003.7, -5813.0, 103095, 6.43, 0.75, "G8"),  # a fast star...
                   star(11.882171, 37.73281, 4003.7, -5813.0, 103095, 6.43, 0.75, "G8"),  # ...in two cells
                   star(5.278155, 45.99800, 0.0, 0.0, 0, 0.10, 0.0, "G?", parallax=0.0)]  # Capella again
        names = [(b"alp Cen", b"Rigil Kentaurus"), (b"alp Aur", b"Capella")]
        bsc = ('-60.8353 14.6600 -0.01 "   Alp1Cen" 5459 128620 252838\n'
               '-60.8356 14.6600  1.33 "   Alp2Cen" 5460 128621      0\n'
               ' 45.9981  5.2782  0.08 " 13Alp Aur" 1708  34029  40186\n'
               ' -5.0000  1.0000  5.00 "          " 9999   1234      0\n')
        with tempfile.TemporaryDirectory() as folder:
            for file_name, data in (("namedstars.dat", kstars_file(named, STAR_FIELDS, STAR_LAYOUT)),
                                    ("unnamedstars.dat", kstars_file(unnamed, STAR_FIELDS, STAR_LAYOUT)),
                                    ("starnames.dat", kstars_file(names, NAME_FIELDS, NAME_LAYOUT))):
                with open(os.path.join(folder, file_name), "wb") as f:
                    f.write(data)
            with open(os.path.join(folder, "stars.dat"), "w", encoding="latin-1") as f:
                f.write("# header\n" + text_line(5.27815, 45.99800, 0.08, 0.80))
            with open(os.path.join(folder, "BSC"), "w", encoding="latin-1") as f:
                f.write(bsc)
            records = [make_stars.RECORD.unpack(r) for r in make_stars.build_catalogue(folder, os.path.join(folder, "BSC"))]
        by_hd = {}
        for values in records:
            by_hd.setdefault(values[0], []).append(values)
        # Each star once: both alpha Centauri stars with their numbers and
        # letters, the fast star once, Capella once; the one star the files
        # lack from the bright-star records.
        self.assertEqual([128620, 34029, 128621, 103095, 1234], [values[0] for values in records])
        self.assertEqual((b"Alpha", 1), (records[0][13].rstrip(b"\0"), records[0][14]))
        self.assertEqual((b"Alpha", 2), (records[2][13].rstrip(b"\0"), records[2][14]))
        # Capella at its J2000 place, in its measured colour: warm, not blue.
        capella = by_hd[34029][0]
        self.assertAlmostEqual(45.99800, capella[2], delta=0.5 / 3600)
        r, g, b = capella[7:10]
        self.assertTrue(r == 255 and r > g > b, (r, g, b))
        # alpha Centauri A from its spectral type: warm too.
        r, g, b = records[0][7:10]
        self.assertTrue(r == 255 and r > g > b, (r, g, b))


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
