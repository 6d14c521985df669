// The player's sky code as the player calls it, held against an independent
// ephemeris (the table SkyReference.inc, written by
// tools/sky/make_sky_reference.py with PyEphem): the Moon's geocentric place;
// its altitude at the sky's site and its distance to the bright stars near
// it, with the Moon placed by the Sun object and the stars by the star
// field, at moments of different phases; the star field's turn against the
// mean sidereal time over two centuries; and the bright stars of the built
// catalogue at their J2000 places, once each, in colours that follow their
// colour index.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SkyReference.h"
#include "FrozenSky.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"
#include "Utils/TuningControl.h"

namespace
{
using namespace SkyReference;

const double kDegToRad = 0.017453292519943295;
const double kRadToDeg = 57.29577951308232;

// The angle between two directions given as right ascension and
// declination (degrees), in degrees.
double Separation(double dRa1, double dDec1, double dRa2, double dDec2)
{
    const double c = std::sin(dDec1 * kDegToRad) * std::sin(dDec2 * kDegToRad) +
                     std::cos(dDec1 * kDegToRad) * std::cos(dDec2 * kDegToRad) * std::cos((dRa1 - dRa2) * kDegToRad);
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kRadToDeg;
}

double AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const double c = ((double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z) /
                     (std::sqrt((double)a.x * a.x + (double)a.y * a.y + (double)a.z * a.z) *
                      std::sqrt((double)b.x * b.x + (double)b.y * b.y + (double)b.z * b.z));
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kRadToDeg;
}

// A star's direction in the world, as the star field draws it.
D3DXVECTOR3 StarInWorld(const StarrySky& sky, double dRa, double dDec)
{
    const SkyPlace place = EquatorialToSky(dRa, dDec, 0.0);
    const D3DXVECTOR3 vSky = SkyDirection(place.fDeclination, place.fHourAngle);
    D3DXVECTOR3 vWorld;
    D3DXVec3TransformNormal(&vWorld, &vSky, &sky.GetStarFieldMatrix());
    return vWorld;
}

// The mean sidereal time at Greenwich (degrees) of a Julian day (UT), after
// the IAU 1982 expression in seconds of time (Aoki et al. 1982).
double MeanSiderealTime(double dJulianDay)
{
    const double dMidnight = std::floor(dJulianDay - 0.5) + 0.5;
    const double dSeconds = (dJulianDay - dMidnight) * 86400.0;
    const double T = (dMidnight - 2451545.0) / 36525.0;
    const double dAtMidnight = 24110.54841 + 8640184.812866 * T + 0.093104 * T * T - 6.2e-6 * T * T * T;
    const double dRate = 1.002737909350795 + 5.9006e-11 * T - 5.9e-15 * T * T;
    const double dTime = std::fmod(dAtMidnight + dRate * dSeconds, 86400.0);
    return (dTime < 0.0 ? dTime + 86400.0 : dTime) / 240.0;
}
} // namespace

TEST(SkyAgainstEphemeris, TheMoonsGeocentricPlace)
{
    for (const MoonReference& moment : kMoonReferences)
    {
        CSunObject sun;
        sun.UpdateAt(moment.dJulianDay);
        double dRa, dDec, dEarthRadii;
        sun.GetMoon().GetGeocentricPosition(sun.GetObliquity(), dRa, dDec, dEarthRadii);
        EXPECT_LT(Separation(dRa * kRadToDeg, dDec * kRadToDeg, moment.dGeocentricRa, moment.dGeocentricDec), 0.2)
            << moment.pszMoment;
    }
}

TEST(SkyAgainstEphemeris, TheMoonRisesAndSetsAmongItsStars)
{
    for (const MoonReference& moment : kMoonReferences)
    {
        FrozenSky frozen(moment.dJulianDay);
        // The sky as the player sets it up and turns it for a frame: the
        // Moon's object placed by the sky's Sun object, the star field's
        // matrix for the same clock.
        TuningControl tuning;
        Scene scene(nullptr);
        GeomObject* pMoon = new GeomObject("PLANET_Moon");
        scene.AddObject(pMoon);
        StarrySky sky;
        sky.BindTuning(tuning);
        sky.Init(&scene);
        ASSERT_EQ(pMoon, sky.GetSun().GetMoon().GetSceneObject());
        sky.Update(0.0);
        const D3DXVECTOR3 vMoon(pMoon->m_LocalMatrix._41, pMoon->m_LocalMatrix._42, pMoon->m_LocalMatrix._43);

        const double dAltitude = std::asin(vMoon.z / D3DXVec3Length(&vMoon)) * kRadToDeg;
        EXPECT_NEAR(moment.dAltitude, dAltitude, 1.0) << moment.pszMoment;
        for (const NearStar& star : moment.stars)
            EXPECT_NEAR(star.dDistance, AngleBetween(vMoon, StarInWorld(sky, star.dRa, star.dDec)), 1.0)
                << moment.pszMoment << ", " << star.pszName;
    }
}

TEST(SkyAgainstEphemeris, TheStarFieldKeepsMeanSiderealTimeFrom1950To2100)
{
    // The point of the celestial equator on the site's meridian (right
    // ascension = the local mean sidereal time) stands due south (+X), at
    // 90 degrees less the latitude.
    const double dDays[] = {
        2433282.5,          // 1950 January 1, 0h
        2446896.30625,      // 1987 April 10, 19h21m (a worked example: 128.7378734 degrees)
        2451545.0,          // J2000.0
        2459000.74414062,   // the shipped moment
        2470000.25,         // 2050 July
        2488069.99,         // 2100 January 1, 11h45m36s
    };
    EXPECT_NEAR(128.7378734, MeanSiderealTime(2446896.30625), 1e-5);
    const double dAltitude = (90.0 - SkySite::kLatitude) * kDegToRad;
    const D3DXVECTOR3 vSouth((float)std::cos(dAltitude), 0.0f, (float)std::sin(dAltitude));
    for (double dJulianDay : dDays)
    {
        FrozenSky frozen(dJulianDay);
        TuningControl tuning;
        StarrySky sky;
        sky.BindTuning(tuning);
        sky.Update(0.0);
        const double dMeridian = MeanSiderealTime(dJulianDay) + SkySite::kLongitude;
        const double dOff = AngleBetween(StarInWorld(sky, std::fmod(dMeridian + 720.0, 360.0), 0.0), vSouth);
        EXPECT_LT(dOff * 3600.0, 3.0) << "Julian day " << dJulianDay;
    }
}

TEST(SkyAgainstEphemeris, TheBrightStarsOfTheCatalogueOnceEachAtTheirJ2000Places)
{
    StarrySky sky;
    sky.LoadCatalogue();
    ASSERT_GT(sky.GetStars().size(), 40000u) << "STARS.BIN is embedded in this program";

    // Each reference star: the catalogue's star of about its brightness
    // nearest to it stands within 5 arc-seconds.
    std::vector<const StarLabelRecord*> found;
    for (const StarReference& reference : kStarReferences)
    {
        const StarLabelRecord* pBest = nullptr;
        double dBest = 1.0 / 60.0;
        for (const StarLabelRecord& star : sky.GetStars())
        {
            if (std::fabs(star.fMagnitude - reference.dMagnitude) > 0.3)
                continue;
            const double d = Separation(star.fRightAscension, star.fDeclination, reference.dRa, reference.dDec);
            if (d < dBest)
                dBest = d, pBest = &star;
        }
        ASSERT_NE(nullptr, pBest) << reference.pszName << " not within an arc-minute";
        EXPECT_LT(dBest * 3600.0, 5.0) << reference.pszName;
        found.push_back(pBest);
    }

    // Redder for a larger colour index: red less blue grows with B-V where
    // the indices differ by a tenth or more.
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = 0; j < found.size(); ++j)
        {
            if (kStarReferences[j].dColourIndex < kStarReferences[i].dColourIndex + 0.1)
                continue;
            const int nBluer = found[i]->Red() - found[i]->Blue();
            const int nRedder = found[j]->Red() - found[j]->Blue();
            EXPECT_LT(nBluer, nRedder) << kStarReferences[i].pszName << " (B-V " << kStarReferences[i].dColourIndex
                                       << ") against " << kStarReferences[j].pszName << " (B-V "
                                       << kStarReferences[j].dColourIndex << ")";
        }

    // No star twice: no two stars to magnitude 6.5 of the same brightness
    // within an arc-minute, unless the catalogue numbers them as two.
    std::vector<const StarLabelRecord*> bright;
    for (const StarLabelRecord& star : sky.GetStars())
        if (star.fMagnitude < 6.5f)
            bright.push_back(&star);
    std::sort(bright.begin(), bright.end(), [](const StarLabelRecord* a, const StarLabelRecord* b) {
        return a->fDeclination < b->fDeclination;
    });
    int nTwice = 0;
    for (size_t i = 0; i < bright.size(); ++i)
        for (size_t j = i + 1; j < bright.size() && bright[j]->fDeclination - bright[i]->fDeclination < 1.0f / 60.0f;
             ++j)
        {
            const StarLabelRecord& a = *bright[i];
            const StarLabelRecord& b = *bright[j];
            if (a.nCatalogueNumber && b.nCatalogueNumber && a.nCatalogueNumber != b.nCatalogueNumber)
                continue;
            if (std::fabs(a.fMagnitude - b.fMagnitude) > 0.05f ||
                Separation(a.fRightAscension, a.fDeclination, b.fRightAscension, b.fDeclination) > 1.0 / 60.0)
                continue;
            if (++nTwice <= 5)
                ADD_FAILURE() << "a star twice: HD " << a.nCatalogueNumber << " and HD " << b.nCatalogueNumber
                              << ", magnitude " << a.fMagnitude << ", at " << a.fRightAscension << ", "
                              << a.fDeclination;
        }
    EXPECT_EQ(0, nTwice);
}
