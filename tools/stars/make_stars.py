#!/usr/bin/env python3
"""Makes the player's star data at build time from the star catalogues that
Debian ships:

- STARS.BIN: one 92-byte record a star (no header, little-endian), joined by
  Henry Draper number from the Hipparcos-derived star files of kstars-data
  (positions, magnitude, B-V colour index, spectral type, parallax, proper
  names) and the Yale Bright Star Catalogue of xplanet (Flamsteed and Bayer
  designations with their constellation; its own position and magnitude for
  the few bright stars the star files lack).

  The star files give most positions for the Hipparcos epoch 1991.25 and
  some for 2000; each star takes its J2000.0 place (the epoch the sky turns
  the stars from) from kstars-data's text catalogue stars.dat, whose places
  are all for 2000, or is carried there by its proper motion. Their colour index 0.0 stands for "not measured" (Capella,
  Procyon and alpha Centauri have it): such a star takes the index of the
  same star in kstars-data's text catalogue stars.dat, else one from its
  spectral type. A star the star files hold without its HD number takes the
  number (and designation) of the bright-star record at its place, so that
  record does not add it a second time; and a star the star files repeat
  (a fast-moving star once for each sky cell it crosses, some stars once
  from each source catalogue) is written once.
- Star01.dds: the sprite every star is drawn with, a soft round glow with its
  mip levels, uncompressed 32-bit.

Record layout (offset, size): HD number (0, uint32), right ascension in
degrees (4, float), declination in degrees (8, float), apparent magnitude
(12, float), absolute magnitude (16, float), distance in parsecs, 10000000
when unknown (20, float), size in solar radii, 0 when unknown (24, float),
colour red, green, blue, 0 (28, 4 bytes), spectral class (32, char[13]),
constellation name (45, char[20]), Greek letter spelled out (65, char[8]),
superscript number of the Bayer letter (73, uint8), proper name (74,
char[18]). Every text ends with a zero byte inside its width.
"""
import argparse
import math
import os
import struct
import sys

RECORD = struct.Struct("<IffffffBBBB13s20s8sB18s")
assert RECORD.size == 92
UNKNOWN_DISTANCE = 10000000.0
# Fields of the KStars star files whose descriptor scale does not apply.
UNSCALED_FIELDS = ("HD", "flags", "unused")

# The 88 constellations by the catalogues' three-letter abbreviation.
CONSTELLATIONS = {
    "And": "Andromeda", "Ant": "Antlia", "Aps": "Apus", "Aqr": "Aquarius", "Aql": "Aquila",
    "Ara": "Ara", "Ari": "Aries", "Aur": "Auriga", "Boo": "Bootes", "Cae": "Caelum",
    "Cam": "Camelopardalis", "Cnc": "Cancer", "CVn": "Canes Venatici", "CMa": "Canis Major",
    "CMi": "Canis Minor", "Cap": "Capricornus", "Car": "Carina", "Cas": "Cassiopeia",
    "Cen": "Centaurus", "Cep": "Cepheus", "Cet": "Cetus", "Cha": "Chamaeleon", "Cir": "Circinus",
    "Col": "Columba", "Com": "Coma Berenices", "CrA": "Corona Australis", "CrB": "Corona Borealis",
    "Crv": "Corvus", "Crt": "Crater", "Cru": "Crux", "Cyg": "Cygnus", "Del": "Delphinus",
    "Dor": "Dorado", "Dra": "Draco", "Equ": "Equuleus", "Eri": "Eridanus", "For": "Fornax",
    "Gem": "Gemini", "Gru": "Grus", "Her": "Hercules", "Hor": "Horologium", "Hya": "Hydra",
    "Hyi": "Hydrus", "Ind": "Indus", "Lac": "Lacerta", "Leo": "Leo", "LMi": "Leo Minor",
    "Lep": "Lepus", "Lib": "Libra", "Lup": "Lupus", "Lyn": "Lynx", "Lyr": "Lyra",
    "Men": "Mensa", "Mic": "Microscopium", "Mon": "Monoceros", "Mus": "Musca", "Nor": "Norma",
    "Oct": "Octans", "Oph": "Ophiuchus", "Ori": "Orion", "Pav": "Pavo", "Peg": "Pegasus",
    "Per": "Perseus", "Phe": "Phoenix", "Pic": "Pictor", "Psc": "Pisces", "PsA": "Piscis Austrinus",
    "Pup": "Puppis", "Pyx": "Pyxis", "Ret": "Reticulum", "Sge": "Sagitta", "Sgr": "Sagittarius",
    "Sco": "Scorpius", "Scl": "Sculptor", "Sct": "Scutum", "Ser": "Serpens", "Sex": "Sextans",
    "Tau": "Taurus", "Tel": "Telescopium", "Tri": "Triangulum", "TrA": "Triangulum Australe",
    "Tuc": "Tucana", "UMa": "Ursa Major", "UMi": "Ursa Minor", "Vel": "Vela", "Vir": "Virgo",
    "Vol": "Volans", "Vul": "Vulpecula",
}

GREEK = {
    "Alp": "Alpha", "Bet": "Beta", "Gam": "Gamma", "Del": "Delta", "Eps": "Epsilon", "Zet": "Zeta",
    "Eta": "Eta", "The": "Theta", "Iot": "Iota", "Kap": "Kappa", "Lam": "Lambda", "Mu": "Mu",
    "Nu": "Nu", "Xi": "Xi", "Omi": "Omicron", "Pi": "Pi", "Rho": "Rho", "Sig": "Sigma",
    "Tau": "Tau", "Ups": "Upsilon", "Phi": "Phi", "Chi": "Chi", "Psi": "Psi", "Ome": "Omega",
}


# --- Colour: B-V -> black-body temperature -> CIE XYZ -> sRGB.

def temperature_from_bv(bv):
    """Effective temperature (K) of a black body with that colour index
    (Ballesteros 2012)."""
    return 4600.0 * (1.0 / (0.92 * bv + 1.7) + 1.0 / (0.92 * bv + 0.62))


def _lobe(wavelength, mean, sigma_below, sigma_above):
    sigma = sigma_below if wavelength < mean else sigma_above
    t = (wavelength - mean) / sigma
    return math.exp(-0.5 * t * t)


def cie_matching(wavelength):
    """The CIE 1931 2-degree colour-matching functions at a wavelength (nm),
    as the multi-lobe Gaussian fit of Wyman, Sloan and Shirley (2013)."""
    x = (1.056 * _lobe(wavelength, 599.8, 37.9, 31.0) + 0.362 * _lobe(wavelength, 442.0, 16.0, 26.7)
         - 0.065 * _lobe(wavelength, 501.1, 20.4, 26.2))
    y = 0.821 * _lobe(wavelength, 568.8, 46.9, 40.5) + 0.286 * _lobe(wavelength, 530.9, 16.3, 31.1)
    z = 1.217 * _lobe(wavelength, 437.0, 11.8, 36.0) + 0.681 * _lobe(wavelength, 459.0, 26.0, 13.8)
    return x, y, z


def planck(wavelength_nm, temperature):
    """Spectral radiance of a black body (arbitrary scale)."""
    h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
    lam = wavelength_nm * 1e-9
    exponent = h * c / (lam * k * temperature)
    if exponent > 700.0:
        return 0.0
    return 1.0 / (lam ** 5 * (math.exp(exponent) - 1.0))


def _srgb_encode(linear):
    if linear <= 0.0031308:
        return 12.92 * linear
    return 1.055 * linear ** (1.0 / 2.4) - 0.055


def colour_from_temperature(temperature):
    """The sRGB colour (0-255 each) of a black body, brightest channel 255."""
    X = Y = Z = 0.0
    for wavelength in range(380, 781, 5):
        radiance = planck(wavelength, temperature)
        x, y, z = cie_matching(wavelength)
        X += radiance * x
        Y += radiance * y
        Z += radiance * z
    r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z
    g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z
    b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z
    r, g, b = max(r, 0.0), max(g, 0.0), max(b, 0.0)
    top = max(r, g, b)
    if top <= 0.0:
        return 255, 255, 255
    return tuple(int(round(255.0 * _srgb_encode(v / top))) for v in (r, g, b))


def colour_from_bv(bv):
    return colour_from_temperature(temperature_from_bv(bv))


# --- Catalogues.

def read_kstars_file(path):
    """The records of a KStars binary star file, read through its own field
    descriptors: a list of dicts keyed by field name, scaled values."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 124
    if data[pos:pos + 2] not in (b"SK", b"KS"):
        raise ValueError("%s: not a KStars star data file" % path)
    little = data[pos:pos + 2] == b"SK"
    order = "<" if little else ">"
    pos += 3  # marker and version
    (field_count,) = struct.unpack_from(order + "H", data, pos)
    pos += 2
    fields = []
    for _ in range(field_count):
        name = data[pos:pos + 10].split(b"\0")[0].decode("ascii")
        size, kind = data[pos + 10], data[pos + 11]
        (scale,) = struct.unpack_from(order + "i", data, pos + 12)
        fields.append((name, size, kind, scale))
        pos += 16
    (trixels,) = struct.unpack_from(order + "I", data, pos)
    pos += 4
    index = [struct.unpack_from(order + "III", data, pos + 12 * i) for i in range(trixels)]
    record_size = sum(f[1] for f in fields)
    # Integer kinds by size; kind 7 (and any text field) is characters.
    int_codes = {1: "b", 2: "h", 4: "i"}
    records = []
    for _trixel, offset, count in index:
        for n in range(count):
            at = offset + n * record_size
            record = {}
            for name, size, kind, scale in fields:
                raw = data[at:at + size]
                at += size
                if kind == 7 or kind == 8 or size not in int_codes:
                    record[name] = raw.split(b"\0")[0].decode("latin-1").strip()
                else:
                    code = int_codes[size] if kind != 0 else int_codes[size].upper()
                    (value,) = struct.unpack(order + code, raw)
                    # Catalogue numbers and flags are counts, not scaled measures.
                    scaled = scale and name not in UNSCALED_FIELDS
                    record[name] = value / scale if scaled else value
            records.append(record)
    return records


def read_bsc(path):
    """The Bright Star Catalogue as xplanet ships it: declination (degrees),
    right ascension (hours), magnitude, quoted designation, HR, HD, SAO."""
    stars = []
    with open(path, encoding="latin-1") as f:
        lines = f.readlines()
    for line in lines:
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        head, _, rest = line.partition('"')
        designation, _, tail = rest.partition('"')
        parts = head.split()
        numbers = tail.split()
        if len(parts) < 3 or len(numbers) < 2:
            continue
        stars.append({
            "dec": float(parts[0]), "ra_hours": float(parts[1]), "mag": float(parts[2]),
            "designation": designation, "hd": int(numbers[1]),
        })
    return stars


def parse_designation(text):
    """(Greek letter, superscript, constellation name) of a designation such
    as '  9Alp CMa' (Flamsteed number, Bayer letter, superscript digit,
    constellation), any of them possibly blank."""
    text = text.ljust(10)
    letter = GREEK.get(text[3:6].strip(), "")
    superscript = int(text[6]) if text[6].isdigit() else 0
    constellation = CONSTELLATIONS.get(text[7:10].strip(), "")
    return letter, superscript, constellation


def text_field(text, width):
    raw = text.encode("latin-1", "replace")[:width - 1]
    return raw + b"\0" * (width - len(raw))


def make_record(hd, ra_degrees, dec, mag, parallax_mas, bv, spectral, constellation, letter, superscript,
                name):
    if parallax_mas and parallax_mas > 0.0:
        distance = 1000.0 / parallax_mas
        absolute = mag + 5.0 - 5.0 * math.log10(distance)
    else:
        distance = UNKNOWN_DISTANCE
        absolute = mag - 5.0 * math.log10(distance / 10.0)
    if bv is None:
        colour = (255, 255, 255)
        size = 0.0
    else:
        temperature = temperature_from_bv(bv)
        colour = colour_from_temperature(temperature)
        if distance < UNKNOWN_DISTANCE:
            luminosity = 10.0 ** ((4.83 - absolute) / 2.5)
            size = math.sqrt(luminosity) * (5772.0 / temperature) ** 2
        else:
            size = 0.0
    return RECORD.pack(hd, ra_degrees, dec, mag, absolute, distance, size, colour[0], colour[1], colour[2], 0,
                       text_field(spectral, 13), text_field(constellation, 20), text_field(letter, 8), superscript,
                       text_field(name, 18))


# --- Epoch, colour and identity of the star files' records.

# Years from the Hipparcos epoch to J2000.0.
YEARS_TO_J2000 = 2000.0 - 1991.25


def position_at_j2000(ra_hours, dec, pm_ra, pm_dec):
    """Right ascension (degrees) and declination of a star-file position
    carried from 1991.25 to J2000.0 by its proper motion (milli-arc-seconds a
    year; the one in right ascension already times cos(declination))."""
    dec_2000 = dec + pm_dec * YEARS_TO_J2000 / 3600000.0
    cos_dec = math.cos(math.radians(dec))
    ra_shift = pm_ra * YEARS_TO_J2000 / 3600000.0 / cos_dec if cos_dec > 1e-9 else 0.0
    return (ra_hours * 15.0 + ra_shift) % 360.0, dec_2000


# B-V of the main sequence at the start of each spectral class and in its
# middle (class, subclass 0 and 5); other subclasses lie on the line between.
SPECTRAL_BV = [("O", -0.33, -0.32), ("B", -0.30, -0.16), ("A", 0.00, 0.15), ("F", 0.30, 0.44),
               ("G", 0.58, 0.68), ("K", 0.81, 1.15), ("M", 1.40, 1.64)]


def bv_from_spectral_type(spectral):
    """The colour index of a spectral type such as 'G2' or 'K' (subclass 5
    when none is given); None for a type it does not know."""
    text = spectral.strip().upper()
    classes = [c for c, _, _ in SPECTRAL_BV]
    if not text or text[0] not in classes:
        return None
    i = classes.index(text[0])
    subclass = int(text[1]) if len(text) > 1 and text[1].isdigit() else 5
    start, middle = SPECTRAL_BV[i][1], SPECTRAL_BV[i][2]
    end = SPECTRAL_BV[i + 1][1] if i + 1 < len(SPECTRAL_BV) else middle + (middle - start)
    if subclass <= 5:
        return start + (middle - start) * subclass / 5.0
    return middle + (end - middle) * (subclass - 5) / 5.0


def read_text_catalogue(path):
    """kstars-data's stars.dat: (right ascension in degrees, declination,
    magnitude, B-V) of each line; its positions are for J2000.0."""
    stars = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or len(line) < 61:
                continue
            try:
                ra = (int(line[0:2]) + int(line[2:4]) / 60.0 + float(line[4:9]) / 3600.0) * 15.0
                sign = -1.0 if line[10] == "-" else 1.0
                dec = sign * (int(line[11:13]) + int(line[13:15]) / 60.0 + float(line[15:19]) / 3600.0)
                mag = float(line[46:51])
                bv = float(line[51:56])
            except ValueError:
                continue
            stars.append((ra, dec, mag, bv))
    return stars


class PlaceIndex:
    """Finds the nearest star of a list of (ra, dec, ...) tuples (degrees) to
    a place, within a radius, through cells of a fixed size in both angles."""

    def __init__(self, stars, cell_degrees):
        self.cell = cell_degrees
        self.columns = int(math.ceil(360.0 / cell_degrees))
        self.cells = {}
        for star in stars:
            self.add(star)

    def add(self, star):
        self.cells.setdefault(self._key(star[0], star[1]), []).append(star)

    def _key(self, ra, dec):
        return int(math.floor(dec / self.cell)), int(math.floor((ra % 360.0) / self.cell)) % self.columns

    def nearest(self, ra, dec, radius_degrees, accept=lambda star: True):
        best, best_distance = None, radius_degrees
        row, column = self._key(ra, dec)
        reach = int(math.ceil(radius_degrees / self.cell))
        widest = math.cos(math.radians(min(90.0, abs(dec) + radius_degrees + self.cell)))
        ra_reach = radius_degrees / widest if widest > 1e-6 else 360.0
        column_reach = min(self.columns, int(math.ceil(ra_reach / self.cell)) + 1)
        columns = range(self.columns) if 2 * column_reach + 1 >= self.columns else \
            [(column + k) % self.columns for k in range(-column_reach, column_reach + 1)]
        for r in range(row - reach, row + reach + 1):
            for c in columns:
                for star in self.cells.get((r, c), ()):
                    d = angular_distance(ra, dec, star[0], star[1])
                    if d <= best_distance and accept(star):
                        best, best_distance = star, d
        return best


def angular_distance(ra1, dec1, ra2, dec2):
    a1, d1, a2, d2 = map(math.radians, (ra1, dec1, ra2, dec2))
    c = math.sin(d1) * math.sin(d2) + math.cos(d1) * math.cos(d2) * math.cos(a1 - a2)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def j2000_place(star, text_index):
    """Right ascension (degrees) and declination of a star-file record for
    J2000.0. The star files mix epochs: most places are for 1991.25, some
    already for 2000. The text catalogue's places are all for 2000, so the
    record takes the place of its entry there, found near either its own
    place or that place carried by its proper motion; without an entry, the
    carried place."""
    raw = (star["RA"] * 15.0, star["Dec"])
    moved = position_at_j2000(star["RA"], star["Dec"], star["dRA"], star["dDec"])
    if text_index is None:
        return moved
    best, best_distance = None, None
    for place in (moved, raw):
        match = text_index.nearest(place[0], place[1], 2.0 / 3600.0, lambda t: abs(t[2] - star["mag"]) < 0.15)
        if match is not None:
            distance = angular_distance(place[0], place[1], match[0], match[1])
            if best is None or distance < best_distance:
                best, best_distance = match, distance
    return (best[0], best[1]) if best is not None else moved


def measured_bv(star, ra, dec, text_index):
    """The star's colour index: its own, else (0.0 there meaning "not
    measured") the text catalogue's at its place, else its spectral type's."""
    bv = star["bv_index"]
    if bv != 0.0:
        return bv
    if text_index is not None:
        match = text_index.nearest(ra, dec, 3.0 / 3600.0, lambda s: abs(s[2] - star["mag"]) < 0.15)
        if match is not None and match[3] != 0.0:
            return match[3]
    from_type = bv_from_spectral_type(star["spec_type"])
    return from_type if from_type is not None else (0.0 if star["spec_type"] else None)


def build_catalogue(kstars_dir, bsc_path):
    named = read_kstars_file(os.path.join(kstars_dir, "namedstars.dat"))
    unnamed = read_kstars_file(os.path.join(kstars_dir, "unnamedstars.dat"))
    names = read_kstars_file(os.path.join(kstars_dir, "starnames.dat"))
    if len(names) != len(named):
        raise ValueError("starnames.dat holds %d names for %d named stars" % (len(names), len(named)))
    text_path = os.path.join(kstars_dir, "stars.dat")
    text_index = PlaceIndex(read_text_catalogue(text_path), 0.5) if os.path.exists(text_path) else None
    bsc_by_hd = {}
    for star in read_bsc(bsc_path):
        if star["hd"]:
            bsc_by_hd.setdefault(star["hd"], star)
    bsc_index = PlaceIndex([(b["ra_hours"] * 15.0, b["dec"], b["mag"], hd) for hd, b in bsc_by_hd.items()], 0.5)

    records = []
    used_hd = set()
    # The star files hold a fast-moving star once for every sky cell it
    # crosses, and a few stars twice, from their two source catalogues (a
    # second record of about the same brightness within a few arc-seconds,
    # without an HD number of its own): one record a star.
    kept = PlaceIndex([], 0.5)
    for star, name in list(zip(named, names)) + [(s, None) for s in unnamed]:
        ra, dec = j2000_place(star, text_index)
        same = kept.nearest(ra, dec, 10.0 / 3600.0,
                            lambda k: abs(k[2] - star["mag"]) <= 0.1 and (not star["HD"] or k[3] == star["HD"]))
        if same is not None:
            continue
        kept.add((ra, dec, star["mag"], star["HD"]))
        hd = int(star["HD"])
        if not hd:
            # The bright-star record at its place (that catalogue's places
            # are rounded to a few arc-minutes), of about its brightness.
            match = bsc_index.nearest(ra, dec, 0.1, lambda b: abs(b[2] - star["mag"]) < 0.3 and b[3] not in used_hd)
            hd = match[3] if match is not None else 0
        bsc = bsc_by_hd.get(hd)
        letter, superscript, constellation = parse_designation(bsc["designation"]) if bsc else ("", 0, "")
        proper = name["longName"] if name else ""
        records.append(make_record(hd, ra, dec, star["mag"], star["parallax"], measured_bv(star, ra, dec, text_index),
                                   star["spec_type"], constellation, letter, superscript, proper))
        if hd:
            used_hd.add(hd)
    for hd, bsc in sorted(bsc_by_hd.items()):
        if hd in used_hd:
            continue
        letter, superscript, constellation = parse_designation(bsc["designation"])
        records.append(make_record(hd, bsc["ra_hours"] * 15.0, bsc["dec"], bsc["mag"], None, None, "",
                                   constellation, letter, superscript, ""))
    return records


# --- The star sprite.

def star_sprite_level(width):
    """One level of the star sprite, width x width values in [0, 1]: a soft
    round glow, white at its core. A star drawn only a pixel or two wide
    samples the small levels, so each level is painted at its own size with
    a core never narrower than about a texel: an average of the big level
    would smear the core into the dark and leave small stars dim, though a
    star's light is a point."""
    centre = (width - 1) / 2.0
    # The core's and the halo's widths (shares of the radius), widened to
    # the level's texels.
    core_width = max(1.0 / math.sqrt(18.0), 1.2 / width)
    halo_width = max(1.0 / math.sqrt(5.0), 2.0 / width)
    values = []
    for y in range(width):
        for x in range(width):
            r = math.hypot(x - centre, y - centre) / (width / 2.0)
            core = math.exp(-r * r / (2.0 * core_width * core_width))
            halo = 0.35 * math.exp(-r * r / (2.0 * halo_width * halo_width))
            # The square's corners stay dark, so no star shows its square.
            edge = 1.0 if width <= 2 else (1.0 if r < 1.0 else 0.0)
            values.append(max(0.0, min(1.0, core + halo)) * edge)
    return values


def star_sprite_dds(size=32):
    """A DDS file (A8R8G8B8 with every mip level) of a soft round glow:
    white, its alpha and brightness falling off from the centre."""
    levels = []
    width = size
    while True:
        levels.append((width, star_sprite_level(width)))
        if width == 1:
            break
        width //= 2
    header = struct.pack("<4sIIIIIII44sIIIIIIIIIIIII", b"DDS ", 124,
                         0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000, size, size, size * 4, 0, len(levels),
                         b"\0" * 44, 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                         0x1000 | 0x400000 | 0x8, 0, 0, 0, 0)
    body = bytearray()
    for _width, level in levels:
        for value in level:
            byte = int(round(value * 255.0))
            body += bytes((byte, byte, byte, byte))  # B, G, R, A
    return header + bytes(body)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--kstars", default="/usr/share/kstars")
    parser.add_argument("--bsc", default="/usr/share/xplanet/stars/BSC")
    parser.add_argument("--catalogue", required=True, help="STARS.BIN to write")
    parser.add_argument("--sprite", required=True, help="Star01.dds to write")
    args = parser.parse_args(argv)
    records = build_catalogue(args.kstars, args.bsc)
    for path, data in ((args.catalogue, b"".join(records)), (args.sprite, star_sprite_dds())):
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    print("%d stars" % len(records))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
