// What an independent ephemeris says about the Moon and the bright stars seen
// from the sky's site: the tables of SkyReference.inc, written by
// tools/sky/make_sky_reference.py.
#pragma once

namespace SkyReference
{
struct NearStar
{
    const char* pszName;
    double dRa, dDec; // J2000, degrees
    double dDistance; // topocentric, from the Moon, degrees
};

struct MoonReference
{
    const char* pszMoment;
    double dJulianDay;
    double dGeocentricRa, dGeocentricDec; // apparent, equinox of date
    double dAltitude; // at the site, no refraction
    double dTopocentricRa, dTopocentricDec; // carried to J2000
    double dIlluminated;
    NearStar stars[3];
};

struct StarReference
{
    const char* pszName;
    double dRa, dDec; // J2000, degrees
    double dMagnitude;
    double dColourIndex; // B-V
};

#include "SkyReference.inc"
} // namespace SkyReference
