// The Sun and Moon objects: the Moon's place against Meeus's example 47.a
// ("Astronomical Algorithms", 2nd ed.: 1992 April 12, 0h TD) within what a
// low-precision element model allows, the Moon's phases at published times
// (US Naval Observatory phases of the Moon, 2024), and the placement, size,
// orientation and light of the Moon's scene object.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "../Utils/CapturedLog.h"
#include "FrozenSky.h"
#include "MoonInScene.h"
#include "Engine/Technique.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/SunObject.h"
#include "Utils/TuningControl.h"

namespace
{
double Degrees(double dRadians)
{
    return dRadians * SkyAngles::kRadToDeg;
}

// The difference of two angles in degrees, in (-180, 180].
double AngleBetween(double dA, double dB)
{
    double d = std::fmod(dA - dB, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return d;
}

std::unique_ptr<GeomObject> MakeMoonObject()
{
    return std::unique_ptr<GeomObject>(new GeomObject("PLANET_Moon"));
}
} // namespace

TEST(SunAndMoon, MoonPlaceOfExample47a)
{
    CSunObject sun;
    sun.UpdateAt(2448724.5 - 67.184 / 86400.0);
    const CMoon& moon = sun.GetMoon();
    // Meeus: lambda 133.162655, beta -3.229126 degrees, 368409.7 km (57.762
    // Earth radii). The model's own error is a few tenths of a degree.
    EXPECT_NEAR(133.162655, Degrees(moon.m_dEclipticLongitude), 0.3);
    EXPECT_NEAR(-3.229126, Degrees(moon.m_dEclipticLatitude), 0.2);
    EXPECT_NEAR(368409.7 / 6378.14, moon.m_dDistance, 0.3);
    // The Moon's eccentricity is above 0.05: its Kepler equation is solved.
    const double e = 0.0549;
    const double dE = moon.GetEccentricAnomaly() * SkyAngles::kDegToRadF;
    EXPECT_NEAR(moon.m_dMeanAnomaly, dE - e * std::sin(dE), 1e-7);
}

TEST(SunAndMoon, PhasesOfTheMoonIn2024)
{
    struct Case
    {
        const char* pszPhase;
        double dJulianDay;
        double dElongation; // Moon's longitude minus the Sun's
    };
    const Case cases[] = {
        {"new moon 2024-01-11 11:57", 2460320.5 + (11 + 57 / 60.0) / 24.0, 0.0},
        {"first quarter 2024-01-18 03:52", 2460327.5 + (3 + 52 / 60.0) / 24.0, 90.0},
        {"full moon 2024-01-25 17:54", 2460334.5 + (17 + 54 / 60.0) / 24.0, 180.0},
        {"last quarter 2024-02-02 23:18", 2460342.5 + (23 + 18 / 60.0) / 24.0, -90.0},
        {"full moon 2024-09-18 02:34", 2460571.5 + (2 + 34 / 60.0) / 24.0, 180.0},
    };
    for (const Case& c : cases)
    {
        CSunObject sun;
        sun.UpdateAt(c.dJulianDay);
        const double dElongation =
            AngleBetween(Degrees(sun.GetMoon().m_dEclipticLongitude), Degrees(sun.m_dEclipticLongitude));
        EXPECT_NEAR(0.0, AngleBetween(dElongation, c.dElongation), 0.5) << c.pszPhase;
    }
}

TEST(SunAndMoon, SunElementsAgreeWithTheApparentSun)
{
    // Two models of different accuracy: the element model's Sun lies within
    // a hundredth of a degree of the apparent one.
    const double dJulianDay = 2448908.5;
    CSunObject sun;
    sun.UpdateAt(dJulianDay);
    SunApparentDetail detail;
    ComputeSunApparentPositionAt(dJulianDay, &detail);
    EXPECT_NEAR(0.0, AngleBetween(Degrees(sun.m_dEclipticLongitude), detail.dApparentLongitude), 0.05);
    EXPECT_NEAR(detail.dRadius, sun.m_dDistance, 1e-4);
}

TEST(SunAndMoon, MoonObjectIsPlacedSizedAndTurnedTowardTheViewer)
{
    FrozenSky frozen(2440472.375);
    Scene scene(nullptr);
    auto pOwned = MakeMoonObject();
    GeomObject* pMoonObject = pOwned.get();
    scene.AddObject(pOwned.release());

    TuningControl tuning;
    *tuning.DefineValue("StarrySky.Planets.Moon.size", 1) = 40000;
    CSunObject sun;
    CCapturedLog log;
    sun.GetMoon().FindObject(scene, tuning);
    ASSERT_EQ(pMoonObject, sun.GetMoon().GetSceneObject());
    // Its material has no effect yet: the four variables are missing.
    EXPECT_EQ("Failed to find MoonLightParams variable in Moon material\n"
              "Failed to find MoonAmbient variable in Moon material\n"
              "Failed to find MoonLightIntensity variable in Moon material\n"
              "Failed to find MoonSunwardColour variable in Moon material\n",
              log.Text());
    EXPECT_EQ(4e9f, sun.GetMoon().GetSizeScale());

    sun.Update();
    const D3DXMATRIX first = pMoonObject->m_LocalMatrix;
    sun.Update();
    EXPECT_EQ(0, memcmp(&first, &pMoonObject->m_LocalMatrix, sizeof(D3DXMATRIX))) << "frozen date, same place";

    const CMoon& moon = sun.GetMoon();
    const D3DXVECTOR3 vPosition(first._41, first._42, first._43);
    EXPECT_NEAR(CPlanet::kSkyRadius, D3DXVec3Length(&vPosition), CPlanet::kSkyRadius * 1e-5f);
    // The scale: reference distance over the orbit's Earth radii, times the
    // tuned size.
    const D3DXVECTOR3 vRowY(first._21, first._22, first._23);
    const float fScale = D3DXVec3Length(&vRowY);
    EXPECT_NEAR(4e9f * CMoon::kReferenceDistance / 60.0f, fScale, 4e9f * CMoon::kReferenceDistance / 60.0f * 0.1f);
    EXPECT_EQ(moon.GetDistanceFactor() * moon.GetSizeScale(), fScale);
    // +Y faces the viewer at the origin.
    D3DXVECTOR3 vTowardViewer = -vPosition, vY = vRowY;
    D3DXVec3Normalize(&vTowardViewer, &vTowardViewer);
    D3DXVec3Normalize(&vY, &vY);
    EXPECT_NEAR(1.0f, D3DXVec3Dot(&vTowardViewer, &vY), 1e-5f);
    // Turned, not mirrored: a mirror turns the sphere's faces inside out,
    // and the culled sphere shows its far half.
    EXPECT_GT(D3DXMatrixDeterminant(&first), 0.0f);
    // The distance field ends in astronomical units.
    EXPECT_NEAR(0.00257, moon.m_dDistance, 0.0002);

    // Size 0: scale 0.
    *tuning.GetValueRef("StarrySky.Planets.Moon.size") = 0;
    tuning.NotifyKey("StarrySky.Planets.Moon.size");
    sun.Update();
    EXPECT_EQ(0.0f, pMoonObject->m_LocalMatrix._22);
}

TEST(SunAndMoon, LightValuesGoToTheMoonEffectVariables)
{
    FrozenSky frozen(2460334.5);
    Scene scene(nullptr);
    auto pOwned = MakeMoonObject();
    scene.AddObject(pOwned.release());
    TuningControl tuning;
    *tuning.DefineValue("StarrySky.Planets.Moon.Ambient.r", 0) = 0.25f;
    *tuning.DefineValue("StarrySky.Planets.Moon.power", 1) = 0.6f;
    *tuning.DefineValue("StarrySky.Planets.Moon.intensity", 1) = 0.4f;
    CSunObject sun;
    CMoon& moon = sun.GetMoon();
    sun.Update(); // no scene object yet: nothing to do, nothing breaks
    moon.FindObject(scene, tuning);
    EXPECT_EQ(0.25f, moon.m_fAmbientRed);
    EXPECT_EQ(0.6f, moon.m_fLightPower);

    Technique technique;
    moon.SetLightTechnique(&technique);
    sun.Update(); // finds the variables
    EXPECT_TRUE(moon.HasLightVariables());
    sun.Update(); // writes them
    const EffectVariable& params = *technique.GetVariable("MoonLightParams").pVariable;
    ASSERT_EQ(TVVector, params.m_Kind);
    const D3DXVECTOR3 vSun = SunInWorld(2460334.5);
    // The light travels away from the Sun, in the world the Moon stands in.
    EXPECT_NEAR(-1.0f, vSun.x * params.m_vValue.x + vSun.y * params.m_vValue.y + vSun.z * params.m_vValue.z, 1e-5f);
    EXPECT_EQ(0.6f, params.m_vValue.w);
    EXPECT_EQ(D3DXVECTOR4(0.25f, 0, 0, 0), technique.GetVariable("MoonAmbient").pVariable->m_vValue);
    EXPECT_EQ(D3DXVECTOR4(0.4f, 0, 0, 0), technique.GetVariable("MoonLightIntensity").pVariable->m_vValue);

    // A changed "Moon" effect empties the handles; other effects do not.
    auto pOther = std::make_shared<Effect>();
    pOther->SetName("Sky");
    moon.OnEffectUpdate(pOther);
    EXPECT_TRUE(moon.HasLightVariables());
    auto pMoonEffect = std::make_shared<Effect>();
    pMoonEffect->SetName("Moon");
    moon.OnEffectUpdate(pMoonEffect);
    EXPECT_FALSE(moon.HasLightVariables());
}

namespace
{
// The Moon's placement and light as the sky code sets them, update(sun) run
// twice: the first finds the light technique's variables, the second writes
// them.
struct PlacedMoon
{
    D3DXMATRIX placement;
    D3DXVECTOR4 light;
};

template <typename Update> PlacedMoon PlaceAndLightTheMoon(Update update)
{
    TuningControl tuning;
    MoonInScene moon(tuning);
    Technique technique;
    moon.Sun().GetMoon().SetLightTechnique(&technique);
    for (int i = 0; i < 2; ++i)
        update(moon.Sun());
    return {moon.Placement(), technique.GetVariable("MoonLightParams").pVariable->m_vValue};
}
} // namespace

TEST(SunAndMoon, AnUpdateForADayPlacesAndLightsTheMoonForThatDay)
{
    // The Moon of 2024 January 25, 17:54 UT, once with the clock at that
    // moment and once with the clock elsewhere and the day handed in: the
    // same place, turn and light (the parallax and the turn of the sky are
    // those of the day).
    const double dJulianDay = 2460335.24583333;
    auto PlaceAndLight = [&](bool bClockAtTheDay) {
        FrozenSky frozen(bClockAtTheDay ? dJulianDay : dJulianDay - 40.3);
        return PlaceAndLightTheMoon([&](CSunObject& sun) { sun.UpdateAt(dJulianDay); });
    };
    const PlacedMoon placedAtTheDay = PlaceAndLight(true), placedElsewhere = PlaceAndLight(false);
    const D3DXMATRIX &atTheDay = placedAtTheDay.placement, &elsewhere = placedElsewhere.placement;
    const D3DXVECTOR4 &lightAtTheDay = placedAtTheDay.light, &lightElsewhere = placedElsewhere.light;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(((const float*)atTheDay)[i], ((const float*)elsewhere)[i],
                    1e-5f * std::max(1.0f, std::fabs(((const float*)atTheDay)[i])))
            << "element " << i;
    EXPECT_NEAR(lightAtTheDay.x, lightElsewhere.x, 1e-6f);
    EXPECT_NEAR(lightAtTheDay.y, lightElsewhere.y, 1e-6f);
    EXPECT_NEAR(lightAtTheDay.z, lightElsewhere.z, 1e-6f);
}

TEST(SunAndMoon, LightKeysChangeNothingWithoutTheSceneObject)
{
    Scene scene(nullptr);
    TuningControl tuning;
    *tuning.DefineValue("StarrySky.Planets.Moon.power", 1) = 3;
    CSunObject sun;
    CCapturedLog log;
    sun.GetMoon().FindObject(scene, tuning);
    EXPECT_EQ(nullptr, sun.GetMoon().GetSceneObject());
    EXPECT_EQ(0.0f, sun.GetMoon().m_fLightPower);
    EXPECT_EQ("", log.Text());
    EXPECT_TRUE(tuning.HasKey("StarrySky.Planets.Moon.intensity"));
    sun.Update();
}

TEST(SunAndMoon, TheMoonsFaceTurnsItsPaintedEastTowardTheWaxingSun)
{
    // The Moon's picture puts its eastern limb (Mare Crisium's side) on the
    // object's +X, its side toward the Earth on +Y and its north on +Z. The
    // waxing Moon is lit from the east, the waning one from the west, the
    // full one from the viewer's side: a face turned or mirrored wrongly
    // shows a Moon no one has seen, its seas lit in the wrong order.
    struct Case
    {
        const char* pszPhase;
        double dJulianDay;
        D3DXVECTOR3 vSunInObject; // roughly, the Sun's direction on the object's axes
    };
    const Case cases[] = {
        {"first quarter 2024-01-18 03:52", 2460327.5 + (3 + 52 / 60.0) / 24.0, D3DXVECTOR3(1, 0, 0)},
        {"full moon 2024-01-25 17:54", 2460334.5 + (17 + 54 / 60.0) / 24.0, D3DXVECTOR3(0, 1, 0)},
        {"last quarter 2024-02-02 23:18", 2460342.5 + (23 + 18 / 60.0) / 24.0, D3DXVECTOR3(-1, 0, 0)},
        {"new moon 2024-01-11 11:57", 2460320.5 + (11 + 57 / 60.0) / 24.0, D3DXVECTOR3(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        FrozenSky frozen(c.dJulianDay);
        const PlacedMoon placed = PlaceAndLightTheMoon([](CSunObject& sun) { sun.Update(); });
        const D3DXVECTOR3 vSun(-placed.light.x, -placed.light.y, -placed.light.z);
        const D3DXMATRIX& m = placed.placement;
        D3DXVECTOR3 axes[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
        D3DXVECTOR3 vInObject;
        for (int i = 0; i < 3; ++i)
        {
            D3DXVec3Normalize(&axes[i], &axes[i]);
            ((float*)vInObject)[i] = D3DXVec3Dot(&vSun, &axes[i]);
        }
        // Within some 10 degrees: the Moon's orbit leans 5 degrees off the
        // ecliptic, and the Sun stands a little off its quarter.
        EXPECT_GT(D3DXVec3Dot(&vInObject, &c.vSunInObject), 0.98f)
            << c.pszPhase << ": the Sun at (" << vInObject.x << ", " << vInObject.y << ", " << vInObject.z << ")";
    }
}
