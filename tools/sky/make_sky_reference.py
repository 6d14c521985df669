#!/usr/bin/python3
"""Writes tests/Scenery/SkyReference.inc (read through SkyReference.h): what an independent ephemeris
(PyEphem, Debian's python3-ephem, over the libastro of XEphem) says about
the Moon and the bright stars near it at a few moments, seen from the sky's
site, for the sky tests to hold the player's own sky code against. Only
this tool needs PyEphem; the tests read the table it wrote.

    /usr/bin/python3 tools/sky/make_sky_reference.py > tests/Scenery/SkyReference.inc
"""
import math

import ephem
import ephem.stars

# The sky's site (degrees; east longitude): SkySite in src/Scenery/SkyFrame.h.
LATITUDE = 59.0
LONGITUDE = -110.2427749633789

# Moments (UT) of different phases and years; the first is the moment the
# shipped tuning text freezes the sky at.
MOMENTS = [
    "2020/5/31 05:51:33.75",
    "2021/3/22 16:45:00",
    "2024/1/18 03:53:00",
    "2024/1/25 17:54:00",
    "2024/2/2 23:18:00",
    "2012/8/20 02:00:00",
    "1998/11/4 09:00:00",
    "2031/10/1 06:00:00",
    "2023/1/7 09:00:00",
]

# The bright stars whose J2000 places the catalogue test checks, with their
# published B-V colour index (Yale Bright Star Catalogue, 5th ed.).
CATALOGUE_STARS = [
    ("Sirius", 0.00), ("Canopus", 0.15), ("Rigil Kentaurus", 0.71), ("Arcturus", 1.23), ("Vega", 0.00),
    ("Capella", 0.80), ("Rigel", -0.03), ("Procyon", 0.42), ("Achernar", -0.16), ("Betelgeuse", 1.85),
    ("Altair", 0.22), ("Aldebaran", 1.54), ("Antares", 1.83), ("Spica", -0.23), ("Pollux", 1.00),
    ("Fomalhaut", 0.09), ("Deneb", 0.09), ("Regulus", -0.11),
]


def observer(moment):
    o = ephem.Observer()
    o.lat, o.lon = str(LATITUDE), str(LONGITUDE)
    o.elevation = 0
    o.pressure = 0  # no refraction: the sky code has none
    o.date = ephem.Date(moment)
    return o


def julian_day(moment):
    # ephem's dates count days from 1899/12/31 12:00 UT.
    return float(ephem.Date(moment)) + 2415020.0


def main():
    # One entry a star: the catalogue knows some under two names.
    stars = {}
    for name in sorted(ephem.stars.stars):
        star = ephem.star(name)
        if all(ephem.separation((star._ra, star._dec), (other._ra, other._dec)) > 1e-6 for other in stars.values()):
            stars[name] = star
    print("// Written by tools/sky/make_sky_reference.py from PyEphem %s; do not edit." % ephem.__version__)
    print("// The Moon and bright stars seen from latitude %.1f, longitude %.10g (no refraction)." %
          (LATITUDE, LONGITUDE))
    print("// Each moment: Julian day (UT); the Moon's apparent geocentric right ascension and")
    print("// declination (degrees, equinox of date); its topocentric altitude; its topocentric place")
    print("// carried to J2000 (degrees); its illuminated share; then the three catalogue stars nearest")
    print("// to it: name, J2000 right ascension and declination, and their topocentric distance to the")
    print("// Moon (degrees).")
    print("const MoonReference kMoonReferences[] = {")
    for moment in MOMENTS:
        o = observer(moment)
        geocentric = ephem.Moon(ephem.Date(moment))
        moon = ephem.Moon(o)
        topocentric_2000 = ephem.Equatorial(ephem.Equatorial(moon.ra, moon.dec, epoch=o.date), epoch=ephem.J2000)
        near = []
        for name, star in stars.items():
            star.compute(o)
            near.append((math.degrees(ephem.separation(star, moon)), name, star))
        near.sort(key=lambda entry: entry[0])
        print("    {\"%s UT\", %.8f, %.5f, %.5f, %.4f, %.5f, %.5f, %.3f," % (
            moment, julian_day(moment), math.degrees(geocentric.g_ra), math.degrees(geocentric.g_dec),
            math.degrees(moon.alt), math.degrees(topocentric_2000.ra), math.degrees(topocentric_2000.dec),
            moon.moon_phase))
        entries = []
        for distance, name, star in near[:3]:
            entries.append("{\"%s\", %.5f, %.5f, %.4f}" % (name, math.degrees(star._ra), math.degrees(star._dec),
                                                            distance))
        print("     {%s}}," % ", ".join(entries))
    print("};")
    print()
    print("// Bright stars: name, J2000 right ascension and declination (degrees, the ephemeris's")
    print("// catalogue), visual magnitude, and the published B-V colour index.")
    print("const StarReference kStarReferences[] = {")
    for name, bv in CATALOGUE_STARS:
        star = ephem.star(name)
        star.compute(ephem.J2000, epoch=ephem.J2000)
        print("    {\"%s\", %.5f, %.5f, %.2f, %.2f}," % (name, math.degrees(star._ra), math.degrees(star._dec),
                                                          star.mag, bv))
    print("};")


if __name__ == "__main__":
    main()
