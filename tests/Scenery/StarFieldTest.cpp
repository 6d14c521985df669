// The star field: which stars are built and how (size, place, square,
// colour, alpha, phases), the tuning keys' rules and rebuilds, the shipped
// catalogue's full build, and the turn of the sky for the fixed observer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"
#include "Utils/TuningControl.h"

namespace
{
StarLabelRecord Star(float fRa, float fDec, float fMag, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255)
{
    StarLabelRecord star = {};
    star.fRightAscension = fRa;
    star.fDeclination = fDec;
    star.fMagnitude = fMag;
    star.nColour = r | (g << 8) | (b << 16);
    return star;
}

const StarrySky::StarVertex* Vertices(const StarrySky& sky)
{
    return reinterpret_cast<const StarrySky::StarVertex*>(sky.GetVertexBuffer()->GetData());
}

D3DXVECTOR3 Position(const StarrySky::StarVertex& vertex)
{
    return D3DXVECTOR3(vertex.x, vertex.y, vertex.z);
}

// Sets a key and tells its bindings.
void SetKey(TuningControl& tuning, const std::string& strKey, float fValue)
{
    *tuning.GetValueRef(strKey) = fValue;
    tuning.NotifyKey(strKey);
}

const std::string kEarth = "StarrySky.Stars.EarthMode.";
// A sidereal day in solar days.
const double kSiderealDay = 0.99726956633;
} // namespace

TEST(StarField, SelectionSizesPlacesAndColours)
{
    TuningControl tuning;
    StarrySky sky;
    sky.BindTuning(tuning); // defaults: limit 7, scales 0.5 and 2, alpha 0.2 to 0.8, power 1
    sky.GetStars() = {Star(10, 20, 7.0f, 200, 100, 50), Star(280.46061837f, 0, -1.0f), Star(0, 0, 7.5f),
                      Star(45, -30, 3.0f)};
    sky.BuildStars();
    ASSERT_EQ(3u, sky.GetStarCount());
    ASSERT_EQ(12u, sky.GetVertexCount());
    const StarrySky::StarVertex* v = Vertices(sky);

    // The star at the limit gets the smallest size, the brightest the largest.
    D3DXVECTOR3 vEdge = Position(v[3]) - Position(v[0]);
    EXPECT_NEAR(500.0f, D3DXVec3Length(&vEdge), 0.1f);
    vEdge = Position(v[7]) - Position(v[4]);
    EXPECT_NEAR(2000.0f, D3DXVec3Length(&vEdge), 0.1f);
    // Halfway in magnitude, power 1: halfway in size.
    vEdge = Position(v[9]) - Position(v[8]);
    EXPECT_NEAR(500.0f + 1500.0f * 0.5f, D3DXVec3Length(&vEdge), 0.1f);

    // Centres on the sphere at the sky direction of (declination, right
    // ascension minus 280.46061837).
    for (int k = 0; k < 3; ++k)
    {
        const D3DXVECTOR3 vCentre = (Position(v[4 * k]) + Position(v[4 * k + 2])) / 2.0f;
        const StarLabelRecord& star = sky.GetStars()[k == 0 ? 0 : k == 1 ? 1 : 3];
        const SkyPlace place = EquatorialToSky(star.fRightAscension, star.fDeclination, 0.0);
        const D3DXVECTOR3 vExpected = SkyDirection(place.fDeclination, place.fHourAngle) * 300000.0f;
        const D3DXVECTOR3 vOff = vCentre - vExpected;
        EXPECT_NEAR(0.0f, D3DXVec3Length(&vOff), 0.1f) << k;
    }
    // Corner coordinates and the phases shared by a star's four corners.
    const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(kCorners[c][0], v[c].u);
        EXPECT_EQ(kCorners[c][1], v[c].v);
        EXPECT_EQ(v[0].fPhase1, v[c].fPhase1);
        EXPECT_EQ(v[0].fPhase2, v[c].fPhase2);
    }
    EXPECT_TRUE(v[0].fPhase1 >= 0.0f && v[0].fPhase1 <= D3DX_PI);

    // Each colour byte in its own channel; alpha from the magnitude: (31.5 -
    // 7) / 32.97 = 0.743 on the ramp 0.2 to 0.8 is 0.905.
    EXPECT_EQ(0x00C86432u, v[0].colour & 0x00FFFFFFu);
    EXPECT_EQ((uint32_t)(((31.5f - 7.0f) / 32.97f - 0.2f) / 0.6f * 255.0f), v[0].colour >> 24);
    // Magnitude -1 is past the end of the ramp.
    EXPECT_EQ(255u, v[4].colour >> 24);

    // Two triangles a star, every star's once (the squares go in the order
    // of their patches of the sphere).
    const uint32_t* pIndex = reinterpret_cast<const uint32_t*>(sky.GetIndexBuffer()->GetData());
    std::vector<uint32_t> firsts;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t b = pIndex[6 * k];
        const uint32_t kExpected[] = {b, b + 1, b + 2, b + 2, b + 3, b};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(kExpected[i], pIndex[6 * k + i]) << "square " << k;
        firsts.push_back(b);
    }
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 8}), firsts);
}

TEST(StarField, EdgeCasesOfTheSizeCurve)
{
    TuningControl tuning;
    StarrySky sky;
    sky.BindTuning(tuning);
    sky.GetStars() = {Star(10, 20, 5.0f), Star(30, 0, 1.0f)};
    // Power 0: every star the largest size.
    SetKey(tuning, "StarrySky.ScalePowerFactor", 0.0f);
    const StarrySky::StarVertex* v = Vertices(sky);
    D3DXVECTOR3 vEdge = Position(v[3]) - Position(v[0]);
    EXPECT_NEAR(2000.0f, D3DXVec3Length(&vEdge), 0.1f);
    // A star on the X axis still gets a square.
    SetKey(tuning, "StarrySky.ScalePowerFactor", 1.0f);
    sky.GetStars() = {Star(280.46061837f + 90.0f, 0, 5.0f), Star(280.46061837f - 90.0f, 0, 6.0f)};
    sky.BuildStars();
    v = Vertices(sky);
    for (int k = 0; k < 2; ++k)
    {
        const D3DXVECTOR3 vSide1 = Position(v[4 * k + 1]) - Position(v[4 * k]);
        const D3DXVECTOR3 vSide2 = Position(v[4 * k + 3]) - Position(v[4 * k]);
        EXPECT_GT(D3DXVec3Length(&vSide1), 100.0f);
        EXPECT_GT(D3DXVec3Length(&vSide2), 100.0f);
        EXPECT_NEAR(0.0f, D3DXVec3Dot(&vSide1, &vSide2), 1.0f);
    }
    // Every star exactly at the limit: the largest size (no range to scale by).
    sky.GetStars() = {Star(10, 20, 7.0f), Star(20, 20, 7.0f)};
    sky.BuildStars();
    vEdge = Position(Vertices(sky)[3]) - Position(Vertices(sky)[0]);
    EXPECT_NEAR(2000.0f, D3DXVec3Length(&vEdge), 0.1f);
}

TEST(StarField, TuningRules)
{
    TuningControl tuning;
    StarrySky sky;
    sky.BindTuning(tuning);
    EXPECT_EQ(7.0f, sky.GetMinVisibleMagnitude());
    EXPECT_EQ(-0.5f, sky.GetMipMapLodBias());
    SetKey(tuning, kEarth + "MinVisibleScale", 3.0f);
    EXPECT_EQ(2.0f, sky.GetMinVisibleScale());
    EXPECT_EQ(2.0f, sky.GetMaxVisibleScale());
    SetKey(tuning, kEarth + "MaxVisibleScale", -1.0f);
    EXPECT_EQ(0.0f, sky.GetMaxVisibleScale());
    EXPECT_EQ(0.0f, sky.GetMinVisibleScale());
    SetKey(tuning, kEarth + "AlphaBegin", -1.0f);
    SetKey(tuning, kEarth + "AlphaEnd", 2.0f);
    EXPECT_EQ(0.0f, sky.GetAlphaBegin());
    EXPECT_EQ(1.0f, sky.GetAlphaEnd());
    SetKey(tuning, "StarrySky.Stars.Visible", 0.5f);
    EXPECT_FALSE(sky.AreStarsVisible());
    SetKey(tuning, "StarrySky.Stars.Visible", 0.51f);
    EXPECT_TRUE(sky.AreStarsVisible());
    SetKey(tuning, "StarrySky.Space.Visible", 0.0f);
    EXPECT_FALSE(sky.IsSpaceVisible());

    // Before set-up, the magnitude keys build nothing; the twinkle ambient
    // rebuilds at once, with new phases.
    sky.GetStars() = {Star(10, 20, 5.0f)};
    SetKey(tuning, kEarth + "MinVisibleMagnitude", 6.0f);
    EXPECT_EQ(0u, sky.GetStarCount());
    SetKey(tuning, "StarrySky.Stars.TwinkleAmbient", 0.3f);
    ASSERT_EQ(1u, sky.GetStarCount());
    const float fPhase = Vertices(sky)[0].fPhase1;
    const float fPhase2 = Vertices(sky)[0].fPhase2;
    SetKey(tuning, "StarrySky.Stars.TwinkleAmbient", 0.4f);
    EXPECT_TRUE(fPhase != Vertices(sky)[0].fPhase1 || fPhase2 != Vertices(sky)[0].fPhase2);

    // After set-up (which adds the embedded catalogue's stars) the limit
    // rebuilds at once; one below the brightest star, Sirius at -1.44,
    // selects nothing.
    sky.Init(nullptr);
    EXPECT_GT(sky.GetStarCount(), 1000u);
    SetKey(tuning, kEarth + "MinVisibleMagnitude", -1.5f);
    EXPECT_EQ(0u, sky.GetStarCount());
    SetKey(tuning, kEarth + "MinVisibleMagnitude", -1.44f);
    EXPECT_EQ(1u, sky.GetStarCount());
}

TEST(StarField, TheObserverSeesThePoleAtHisLatitude)
{
    const D3DXMATRIX observer = ObserverRotation();
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &observer);
    // The zenith of the place goes to +Z.
    const D3DXVECTOR3 vZenith = SkyDirection(SkySite::kLatitude, SkySite::kLongitude);
    D3DXVECTOR3 vUp;
    D3DXVec3TransformNormal(&vUp, &vZenith, &inverse);
    EXPECT_NEAR(1.0f, vUp.z, 1e-5f);
    // The celestial pole stands the latitude above the northern horizon
    // (-X), whatever the time.
    for (double dDays : {0.0, 0.3, 8765.4})
    {
        const D3DXMATRIX field = SkyToWorld(SkyClock::kJ2000 + dDays);
        const D3DXVECTOR3 vPole(0, 0, 1);
        D3DXVECTOR3 vWorld;
        D3DXVec3TransformNormal(&vWorld, &vPole, &field);
        EXPECT_NEAR(SkySite::kLatitude, asinf(vWorld.z) * 57.29578f, 1e-3f);
        EXPECT_LT(vWorld.x, 0.0f);
        EXPECT_NEAR(0.0f, vWorld.y, 1e-5f);
    }
    EXPECT_NEAR(0.0f, SiderealSpin(SkyClock::kJ2000), 1e-6f);
    // Half a sidereal day on, half a turn.
    EXPECT_NEAR(-2.0 * D3DX_PI * 0.5, SiderealSpin(SkyClock::kJ2000 + 0.5 * kSiderealDay), 1e-4);
}

TEST(StarField, TheStarFieldStaysCentredAndTurnsWithTheClock)
{
    TuningControl tuning;
    StarrySky sky;
    sky.BindTuning(tuning);
    SkyClock::Instance().SetSpeed(0);
    SkyClock::Instance().SetOffsetDays(SkyClock::kJ2000 - SkyClock::kUnixEpoch);
    sky.Update(0.0);
    const D3DXMATRIX first = sky.GetStarFieldMatrix();
    EXPECT_EQ(0.0f, first._41);
    EXPECT_EQ(0.0f, first._42);
    EXPECT_EQ(0.0f, first._43);
    // Half a sidereal day later the field has turned half a turn about the pole.
    SkyClock::Instance().SetOffsetDays(SkyClock::kJ2000 - SkyClock::kUnixEpoch + 0.5 * kSiderealDay);
    sky.Update(0.0);
    const D3DXMATRIX later = sky.GetStarFieldMatrix();
    const D3DXVECTOR3 vEquator(1, 0, 0);
    D3DXVECTOR3 a, b;
    D3DXVec3TransformNormal(&a, &vEquator, &first);
    D3DXVec3TransformNormal(&b, &vEquator, &later);
    // The point on the equator is mirrored through the pole's axis.
    const float fDot = D3DXVec3Dot(&a, &b);
    EXPECT_NEAR(-1.0f, fDot, 1e-3f);
    SkyClock::Instance().SetOffsetDays(0);
    SkyClock::Instance().SetSpeed(1);
}

TEST(StarField, TheShippedCatalogueIsBuiltWhole)
{
    TuningControl tuning;
    *tuning.DefineValue(kEarth + "MinVisibleMagnitude", 7) = 17.0f;
    StarrySky sky;
    sky.BindTuning(tuning);
    sky.Init(nullptr);
    ASSERT_GT(sky.GetStars().size(), 40000u);
    EXPECT_EQ(sky.GetStars().size(), sky.GetStarCount());
    EXPECT_EQ(4 * sky.GetStarCount(), sky.GetVertexCount());
    EXPECT_EQ(6 * sky.GetStarCount() * 4, sky.GetIndexBuffer()->GetSize());
    EXPECT_TRUE(sky.IsInitialised());
    // No effect library here (and no device to make its shaders): no
    // technique, and drawing does nothing.
    EXPECT_EQ(nullptr, sky.GetStarsTechnique());
    sky.Render();
}
