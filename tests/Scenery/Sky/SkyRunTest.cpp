// The sky in the real player under Wine. Each case runs a copy of the player
// whose main pack holds one still camera placed by the test, and whose tuning
// text sets the sky clock and the falling star; the test-mode pictures are
// then checked against where the sky code puts the stars, the Moon, the
// falling star and the lens flares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <d3dx9.h>

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"
#include "Scenery/SunObject.h"
#include "../MoonInScene.h"
#include "../SkyReference.h"
#include "Support/CameraPlacement.h"
#include "Support/Pixels.h"
#include "Support/PlayerCopy.h"
#include "Support/PlayerRunFixture.h"
#include "Support/ScenePackEdits.h"
#include "Support/TuningText.h"
#include "Utils/TuningControl.h"

namespace
{
const char kCameraName[] = "Camera02_600"; // the first shot's group, one long shot

// A still camera at the eye looking along the direction, Z up, as the
// player's cameras are placed: they look down the negative Z axis of their
// placement, so its rows are right, up and backward.
struct StillCamera
{
    D3DXVECTOR3 vEye;
    D3DXVECTOR3 vDirection;
    float fFieldOfView; // vertical, radians

    D3DXMATRIX Placement() const
    {
        return CameraPlacement(vEye, vDirection);
    }

    // Where a world point lands on a picture of that size.
    bool Project(const D3DXVECTOR3& vPoint, int nWidth, int nHeight, POINT& pt) const
    {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 vAt = vEye + vDirection, vUp(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &vEye, &vAt, &vUp);
        D3DXMatrixPerspectiveFovLH(&projection, fFieldOfView, (float)nWidth / nHeight, 30.0f, 890000.0f);
        D3DXVECTOR4 v;
        D3DXVec3Transform(&v, &vPoint, &view);
        if (v.z <= 0.0f)
            return false;
        D3DXVECTOR4 c;
        D3DXVec4Transform(&c, &v, &projection);
        pt.x = std::lround((c.x / c.w + 1.0f) * 0.5f * nWidth);
        pt.y = std::lround((1.0f - c.y / c.w) * 0.5f * nHeight);
        return pt.x >= 0 && pt.x < nWidth && pt.y >= 0 && pt.y < nHeight;
    }
};

void SetMatrix(ScenePack::Matrix* pMessage, const D3DXMATRIX& m)
{
    pMessage->clear_values();
    for (int i = 0; i < 16; ++i)
        pMessage->add_values(static_cast<const float*>(m)[i]);
}

// A sun in view: toward azimuth 200, 10 degrees up, 600 km away. The main
// pack's sun stands below the horizon at the sky's dusk moment, hidden by
// the land; the flares' cases put its billboards here instead.
const D3DXVECTOR3 kSunInView(-555250.0f, -202094.0f, 104189.0f);

// The main pack with its cameras replaced by the one still camera, without
// the objects named and, when given, with the sun's billboards moved to the
// place; empty when it does not parse or lacks one of them.
std::string PackWithCamera(const std::string& pack, const StillCamera& camera,
                           const std::vector<std::string>& removed = {}, const D3DXVECTOR3* pSunAt = nullptr)
{
    ScenePack::Scene scene;
    if (!scene.ParseFromString(pack))
        return std::string();
    scene.clear_camera();
    ScenePack::Camera* pCamera = scene.add_camera();
    ScenePack::ObjectProperties* pObject = pCamera->mutable_object();
    pObject->set_name(kCameraName);
    pObject->set_animtimestart(0);
    pObject->set_animtimeend(0);
    ScenePack::MatrixFrame* pFrame = pObject->add_matrixframe();
    pFrame->set_time(0);
    SetMatrix(pFrame->mutable_matrix(), camera.Placement());
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, camera.fFieldOfView, 4.0f / 3.0f, 30.0f, 890000.0f);
    SetMatrix(pCamera->mutable_projectionmatrix(), projection);

    for (const std::string& name : removed)
    {
        if (!ScenePackEdits::RemoveGeomObject(scene, name))
            return std::string();
    }
    for (ScenePack::GeomObject& object : *scene.mutable_geomobject())
    {
        const std::string& name = object.object().name();
        if (!pSunAt || (name != "bb_Sun01" && name != "bb_Sun02"))
            continue;
        for (ScenePack::MatrixFrame& frame : *object.mutable_object()->mutable_matrixframe())
        {
            D3DXMATRIX m;
            D3DXMatrixTranslation(&m, pSunAt->x, pSunAt->y, pSunAt->z);
            SetMatrix(frame.mutable_matrix(), m);
        }
    }
    return scene.SerializeAsString();
}

// The sky clock as the tuning text sets it: the three offsets, speed 0.
struct ClockTuning
{
    float fMonths, fDays, fHours;
};

std::map<std::string, std::string> ClockValues(const ClockTuning& clock)
{
    return {{"TimeOffset.Months", std::to_string(clock.fMonths)},
            {"TimeOffset.Days", std::to_string(clock.fDays)},
            {"TimeOffset.Hours", std::to_string(clock.fHours)},
            {"TimeSpeed", "0"}};
}

// Sets this process's sky clock as the player's, for the computations.
class ClockAsPlayer
{
public:
    explicit ClockAsPlayer(const ClockTuning& clock)
    {
        SkyClock::Instance().SetSpeed(0);
        SkyClock::Instance().SetOffset(clock.fHours, clock.fDays, clock.fMonths);
    }
    ~ClockAsPlayer()
    {
        SkyClock::Instance().SetOffset(0, 0, 0);
        SkyClock::Instance().SetSpeed(1);
    }
};

int Brightness(uint32_t c)
{
    return Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c);
}

// The brightest pixel within the radius of the point.
int PeakNear(const Pixels& pixels, POINT pt, int nRadius)
{
    int nPeak = 0;
    for (int y = std::max(0, (int)pt.y - nRadius); y <= std::min(pixels.height - 1, (int)pt.y + nRadius); ++y)
        for (int x = std::max(0, (int)pt.x - nRadius); x <= std::min(pixels.width - 1, (int)pt.x + nRadius); ++x)
            nPeak = std::max(nPeak, Brightness(pixels.At(x, y)));
    return nPeak;
}

// The mean brightness of the ring between two radii round the point.
double RingMean(const Pixels& pixels, POINT pt, double dInner, double dOuter)
{
    double dSum = 0.0;
    int nCount = 0;
    const int nOuter = (int)std::ceil(dOuter);
    for (int dy = -nOuter; dy <= nOuter; ++dy)
        for (int dx = -nOuter; dx <= nOuter; ++dx)
        {
            const double d = std::sqrt((double)dx * dx + (double)dy * dy);
            const int x = pt.x + dx, y = pt.y + dy;
            if (d < dInner || d > dOuter || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
                continue;
            dSum += Brightness(pixels.At(x, y));
            ++nCount;
        }
    return nCount > 0 ? dSum / nCount : 0.0;
}

// The same tuning with every lens flare's strength at 0: a run alike frame
// for frame, without the flares.
std::map<std::string, std::string> WithoutFlares(std::map<std::string, std::string> values)
{
    for (int i = 0; i < 9; ++i)
        values["LensFlares.Flare0" + std::to_string(i) + ".Alpha"] = "0";
    return values;
}

// How many pixels of two pictures differ by more than the level (sum of the
// three channels), within the rectangle.
int ChangedPixels(const Pixels& a, const Pixels& b, int nLevel, RECT area)
{
    if (a.Empty() || b.Empty() || a.width != b.width || a.height != b.height)
        return 0;
    int nChanged = 0;
    for (int y = std::max(0L, area.top); y < std::min((LONG)a.height, area.bottom); ++y)
        for (int x = std::max(0L, area.left); x < std::min((LONG)a.width, area.right); ++x)
            nChanged += std::abs(Brightness(a.At(x, y)) - Brightness(b.At(x, y))) > nLevel ? 1 : 0;
    return nChanged;
}

class SkyRunTest : public PlayerRunFixture
{
protected:
    // Runs a copy of the player with the camera, the tuned values and the
    // objects removed from its pack in the test mode to its end, and reads
    // its pictures (kept under the case's name for a look by eye).
    std::vector<Pixels> RunCopy(const StillCamera& camera, const std::map<std::string, std::string>& values,
                                const char* pszTestMode, int nShots, const char* pszKeepAs,
                                const std::vector<std::string>& removed = {}, const D3DXVECTOR3* pSunAt = nullptr)
    {
        const std::string pack = PlayerResources::Read(PlayerResources::kMainPack);
        const std::string tuning = PlayerResources::Tuning();
        if (pack.empty() || tuning.empty())
        {
            ADD_FAILURE() << "the player carries no main pack or no tuning text";
            return {};
        }
        const std::string placed = PackWithCamera(pack, camera, removed, pSunAt);
        const std::string tuned = TuningText::WithValues(tuning, values);
        if (placed.empty() || tuned.empty())
        {
            ADD_FAILURE() << "the main pack lacks an object the case removes, or the tuning text a key it sets";
            return {};
        }
        std::vector<ProgramResources::Replacement> resources = PlayerResources::TuningReplacements(tuned);
        resources.push_back({PlayerResources::kMainPack, ProgramResources::kRawDataType, placed});
        if (!m_Copy.Write(resources))
        {
            ADD_FAILURE() << "no copy of the player with the test's camera and tuning";
            return {};
        }
        RunTestMode(pszTestMode, m_Copy.Path());
        // What the sky made on the device goes with the device.
        EXPECT_EQ(std::string::npos, Log().find("references to the device remain")) << Log();
        return LoadPictures(nShots, pszKeepAs);
    }

    PlayerCopy m_Copy{"SkyRunPlayer"};
};

// 2024 January 15, 05:00 UT: a winter evening at the sky's place, Orion
// high in the south (Julian day 2460324.708, 19737.208 days after 1970).
const ClockTuning kOrionEvening = {0.0f, 19737.0f, 5.0f};

struct CatalogueStar
{
    const char* pszName;
    double dRa, dDec; // degrees, J2000
};
const CatalogueStar kOrion[] = {
    {"Betelgeuse", 88.7929, 7.4071},  {"Rigel", 78.6345, -8.2016},   {"Bellatrix", 81.2828, 6.3497},
    {"Mintaka", 83.0017, -0.2991},    {"Alnilam", 84.0534, -1.2019}, {"Alnitak", 85.1897, -1.9426},
    {"Saiph", 86.9391, -9.6696},
};

// The star's direction in the world: the star field's frame for that clock.
D3DXVECTOR3 StarDirection(const StarrySky& sky, const CatalogueStar& star)
{
    const SkyPlace place = EquatorialToSky(star.dRa, star.dDec, 0.0);
    const D3DXVECTOR3 vSky = SkyDirection(place.fDeclination, place.fHourAngle);
    D3DXVECTOR3 vWorld;
    D3DXVec3TransformNormal(&vWorld, &vSky, &sky.GetStarFieldMatrix());
    return vWorld;
}
} // namespace

TEST_F(SkyRunTest, OrionStandsWhereTheSkyClockPutsItOverTheSkyGradient)
{
    ClockAsPlayer clock(kOrionEvening);
    StarrySky sky;
    sky.Update(0.0);
    std::vector<D3DXVECTOR3> directions;
    for (const CatalogueStar& star : kOrion)
        directions.push_back(StarDirection(sky, star));
    // Above the clouds, looking at the belt.
    const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), directions[4], D3DXToRadian(50.0f)};
    // Only the stars to magnitude 3.5, 1000 units wide and more and not
    // twinkling, and no space box (its painted stars are nobody's): the
    // bright ones stand out of the sky gradient.
    std::map<std::string, std::string> values = ClockValues(kOrionEvening);
    values["StarrySky.Space.Visible"] = "0";
    values["StarrySky.Stars.EarthMode.MinVisibleMagnitude"] = "3.5";
    values["StarrySky.Stars.EarthMode.MinVisibleScale"] = "1";
    values["StarrySky.ScalePowerFactor"] = "1";
    values["StarrySky.Stars.TwinkleAmbient"] = "1";
    const std::vector<Pixels> pictures = RunCopy(camera, values, "/TESTINGMODE=1,4,1", 1, "SkyRunOrion");
    ASSERT_EQ(1u, pictures.size());
    const Pixels& picture = pictures[0];
    ASSERT_FALSE(picture.Empty());

    int nBright = 0, nMirroredBright = 0;
    POINT ptBelt;
    ASSERT_TRUE(camera.Project(camera.vEye + directions[4] * 300000.0f, picture.width, picture.height, ptBelt));
    for (size_t i = 0; i < directions.size(); ++i)
    {
        POINT pt;
        ASSERT_TRUE(camera.Project(camera.vEye + directions[i] * 300000.0f, picture.width, picture.height, pt))
            << kOrion[i].pszName;
        const double dBackground = RingMean(picture, pt, 12.0, 20.0);
        const int nPeak = PeakNear(picture, pt, 4);
        if (nPeak > dBackground + 25)
            ++nBright;
        else
            ADD_FAILURE() << kOrion[i].pszName << " not seen at " << pt.x << ", " << pt.y << ": " << nPeak
                          << " over a background of " << dBackground;
        // The same pattern turned half round the belt: dark sky there.
        const POINT ptMirrored = {2 * ptBelt.x - pt.x, pt.y};
        if (i != 4 && PeakNear(picture, ptMirrored, 4) > RingMean(picture, ptMirrored, 12.0, 20.0) + 25)
            ++nMirroredBright;
    }
    EXPECT_EQ(7, nBright);
    EXPECT_LE(nMirroredBright, 1);
}

namespace
{
// 2024 March 17, 04:11 UT: the first quarter Moon, 48 degrees up in the
// south-west at the sky's site (Julian day 2460386.674, 19799.174 days after 1970).
const ClockTuning kFirstQuarter = {0.0f, 19799.0f, 4.1833333f};

struct MoonPlace
{
    D3DXVECTOR3 vPosition; // world
    float fRadius;         // world units
    D3DXVECTOR3 vTowardSun; // across the line of sight, unit
};

// The Moon's size and light these pictures are measured with, whatever the
// shipped tuning shows: a Moon drawn smaller or dimmer for the scene's look
// leaves the pictures' rings where they were.
void PinMoonLook(std::map<std::string, std::string>& values)
{
    values["StarrySky.Planets.Moon.size"] = "60000";
    values["StarrySky.Planets.Moon.intensity"] = "1";
}

// Where the sky code puts the Moon's object (radius 30 in the planets pack)
// for the clock, and where the Sun lies across it.
MoonPlace ComputeMoonPlace(const ClockTuning& tuningClock)
{
    ClockAsPlayer clock(tuningClock);
    TuningControl tuning;
    *tuning.DefineValue("StarrySky.Planets.Moon.size", 1) = 40000;
    MoonInScene moon(tuning);
    moon.Sun().Update();
    const D3DXMATRIX& m = moon.Placement();
    MoonPlace place;
    place.vPosition = D3DXVECTOR3(m._41, m._42, m._43);
    const D3DXVECTOR3 vRow(m._11, m._12, m._13);
    place.fRadius = 30.0f * D3DXVec3Length(&vRow);
    const D3DXVECTOR3 vSun = SunInWorld(SkyClock::Instance().GetJulianDay());
    D3DXVECTOR3 vView;
    D3DXVec3Normalize(&vView, &place.vPosition);
    place.vTowardSun = vSun - vView * D3DXVec3Dot(&vSun, &vView);
    D3DXVec3Normalize(&place.vTowardSun, &place.vTowardSun);
    return place;
}
} // namespace

TEST_F(SkyRunTest, TheMoonIsLitTowardTheSunAndGlows)
{
    const MoonPlace moon = ComputeMoonPlace(kFirstQuarter);
    const float fDistance = D3DXVec3Length(&moon.vPosition);
    ASSERT_GT(moon.vPosition.z / fDistance, std::sin(D3DXToRadian(15.0f))) << "the Moon stands above the ridges";
    // The Moon a sixth of the picture's height across.
    const float fAngularRadius = std::atan(moon.fRadius / fDistance);
    const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), moon.vPosition, fAngularRadius * 12.0f};
    std::map<std::string, std::string> values = ClockValues(kFirstQuarter);
    PinMoonLook(values);
    const std::vector<Pixels> pictures = RunCopy(camera, values, "/TESTINGMODE=1,4,1", 1, "SkyRunMoon");
    ASSERT_EQ(1u, pictures.size());
    const Pixels& picture = pictures[0];
    ASSERT_FALSE(picture.Empty());

    POINT ptCentre, ptSunSide, ptFarSide;
    ASSERT_TRUE(camera.Project(moon.vPosition, picture.width, picture.height, ptCentre));
    ASSERT_TRUE(camera.Project(moon.vPosition + moon.vTowardSun * moon.fRadius * 0.5f, picture.width,
                               picture.height, ptSunSide));
    ASSERT_TRUE(camera.Project(moon.vPosition - moon.vTowardSun * moon.fRadius * 0.5f, picture.width,
                               picture.height, ptFarSide));
    const double dRadius = picture.height / 12.0;
    // The Moon's light is added to the sky: its dark half shows the sky.
    const double dLit = RingMean(picture, ptSunSide, 0.0, dRadius * 0.15);
    const double dDark = RingMean(picture, ptFarSide, 0.0, dRadius * 0.15);
    const POINT ptSkyBeside = {ptCentre.x + (ptFarSide.x - ptCentre.x) * 6,
                               ptCentre.y + (ptFarSide.y - ptCentre.y) * 6};
    const double dSky = RingMean(picture, ptSkyBeside, 0.0, dRadius * 0.15);
    EXPECT_GT(dLit, dDark + 90) << "the half toward the Sun is lit: " << dLit << " against " << dDark;
    EXPECT_NEAR(dSky, dDark, 30.0) << "the dark half shows the sky";
    // The halo: just outside the lit limb (an eighth of the radius out)
    // brighter than just outside the dark one and than the sky farther out.
    auto Beside = [&](POINT ptHalf, double dTimesRadius) {
        const double f = dTimesRadius * 2.0;
        return POINT{ptCentre.x + (LONG)std::lround((ptHalf.x - ptCentre.x) * f),
                     ptCentre.y + (LONG)std::lround((ptHalf.y - ptCentre.y) * f)};
    };
    const double dHaloLit = RingMean(picture, Beside(ptSunSide, 1.12), 0.0, dRadius * 0.04);
    const double dHaloDark = RingMean(picture, Beside(ptFarSide, 1.12), 0.0, dRadius * 0.04);
    const double dFarOut = RingMean(picture, Beside(ptSunSide, 2.0), 0.0, dRadius * 0.04);
    EXPECT_GT(dHaloLit, dHaloDark + 15) << "halo " << dHaloLit << " beside the lit limb, " << dHaloDark
                                        << " beside the dark one";
    EXPECT_GT(dHaloLit, dFarOut + 15) << "halo " << dHaloLit << ", sky farther out " << dFarOut;
}

namespace
{
// The ephemeris's moment whose name begins so.
const SkyReference::MoonReference* ReferenceMoment(const char* pszMoment)
{
    for (const SkyReference::MoonReference& moment : SkyReference::kMoonReferences)
        if (std::strncmp(moment.pszMoment, pszMoment, std::strlen(pszMoment)) == 0)
            return &moment;
    return nullptr;
}

// The pixels of a picture brighter than the level (sum of the channels):
// how many, and their middle.
struct BrightArea
{
    int nPixels = 0;
    double dX = 0.0, dY = 0.0;
};

BrightArea FindBright(const Pixels& pixels, int nLevel, RECT within)
{
    BrightArea area;
    for (int y = std::max(0L, within.top); y < std::min((LONG)pixels.height, within.bottom); ++y)
        for (int x = std::max(0L, within.left); x < std::min((LONG)pixels.width, within.right); ++x)
            if (Brightness(pixels.At(x, y)) > nLevel)
            {
                ++area.nPixels;
                area.dX += x;
                area.dY += y;
            }
    if (area.nPixels > 0)
        area.dX /= area.nPixels, area.dY /= area.nPixels;
    return area;
}

// The sky of the night tests: no space box and no stars, or only the bright
// stars, drawn large and steady.
std::map<std::string, std::string> MoonSkyValues(bool bStars)
{
    std::map<std::string, std::string> values = {{"StarrySky.Space.Visible", "0"}};
    if (!bStars)
    {
        values["StarrySky.Stars.Visible"] = "0";
        return values;
    }
    values["StarrySky.Stars.EarthMode.MinVisibleMagnitude"] = "2.5";
    values["StarrySky.Stars.EarthMode.MinVisibleScale"] = "1";
    values["StarrySky.ScalePowerFactor"] = "1";
    values["StarrySky.Stars.TwinkleAmbient"] = "1";
    return values;
}
} // namespace

TEST_F(SkyRunTest, TheFullMoonStandsBesidePolluxWhereTheEphemerisPutsIt)
{
    // 2023 January 7, 09:00 UT: the full Moon 55 degrees up at the site,
    // 3.4 degrees from Pollux and 5.9 from Castor. Where the Moon should be
    // comes from the ephemeris's topocentric place, turned into the world by
    // the star field as the stars are: the picture must show the Moon's
    // disc there and the two stars at their own places beside it.
    const SkyReference::MoonReference* pMoment = ReferenceMoment("2023/1/7 09:00");
    ASSERT_NE(nullptr, pMoment);
    const ClockTuning clockTuning = {0.0f, 19364.0f, 9.0f};
    ClockAsPlayer clock(clockTuning);
    ASSERT_NEAR(pMoment->dJulianDay, SkyClock::Instance().GetJulianDay(), 1e-6);
    StarrySky sky;
    sky.Update(0.0);
    const D3DXVECTOR3 vMoon =
        StarDirection(sky, {"the Moon", pMoment->dTopocentricRa, pMoment->dTopocentricDec});
    const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), vMoon, D3DXToRadian(16.0f)};
    std::map<std::string, std::string> values = MoonSkyValues(true);
    const std::map<std::string, std::string> clockValues = ClockValues(clockTuning);
    values.insert(clockValues.begin(), clockValues.end());
    PinMoonLook(values);
    const std::vector<Pixels> pictures = RunCopy(camera, values, "/TESTINGMODE=1,4,1", 1, "SkyRunMoonByPollux");
    ASSERT_EQ(1u, pictures.size());
    const Pixels& picture = pictures[0];
    ASSERT_FALSE(picture.Empty());

    // The full Moon's bright disc (drawn about 1.2 degrees in radius): its
    // middle where the ephemeris says, within a quarter of a degree (the
    // element model's own error is up to about 0.2). The stars beside it lie
    // outside the square looked in.
    POINT ptMoon;
    ASSERT_TRUE(camera.Project(camera.vEye + vMoon * 300000.0f, picture.width, picture.height, ptMoon));
    const double dPixelsPerDegree = picture.height / 16.0;
    const LONG nReach = (LONG)(2.0 * dPixelsPerDegree);
    const BrightArea disc =
        FindBright(picture, 3 * 150, {ptMoon.x - nReach, ptMoon.y - nReach, ptMoon.x + nReach, ptMoon.y + nReach});
    EXPECT_GT(disc.nPixels, (int)(dPixelsPerDegree * dPixelsPerDegree)) << "no bright Moon in the picture";
    EXPECT_LT(std::hypot(disc.dX - ptMoon.x, disc.dY - ptMoon.y), 0.25 * dPixelsPerDegree)
        << "the Moon's disc centres on " << disc.dX << ", " << disc.dY << "; the ephemeris puts it at " << ptMoon.x
        << ", " << ptMoon.y;
    for (const SkyReference::NearStar& star : pMoment->stars)
    {
        POINT pt;
        if (!camera.Project(camera.vEye + StarDirection(sky, {star.pszName, star.dRa, star.dDec}) * 300000.0f,
                            picture.width, picture.height, pt))
            continue;
        const int nPeak = PeakNear(picture, pt, 3);
        const double dBackground = RingMean(picture, pt, 10.0, 16.0);
        EXPECT_GT(nPeak, dBackground + 25) << star.pszName << " not seen at " << pt.x << ", " << pt.y;
    }
}

TEST_F(SkyRunTest, NoMoonIsDrawnWhileItIsBelowTheHorizon)
{
    // The whole sky more than 20 degrees up in one wide picture, without
    // stars or falling stars, each moment run twice: as tuned, and with the
    // Moon's size 0. At 2024 January 25, 17:54 UT the full Moon stands 5.5
    // degrees below the horizon at the site: the two pictures are alike. At
    // the shipped moment (the tuning text's own clock) the gibbous Moon
    // stands 25 degrees up: the pictures differ round where the ephemeris
    // puts it, and nowhere else.
    const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), D3DXVECTOR3(0.001f, 0.0f, 1.0f), D3DXToRadian(140.0f)};
    std::map<std::string, std::string> values = MoonSkyValues(false);
    values["FallingStar.TimeBetweenStarsMin"] = "100000";
    values["FallingStar.TimeBetweenStarsMax"] = "100000";
    std::map<std::string, std::string> belowTheHorizon = values;
    const std::map<std::string, std::string> clockValues = ClockValues({0.0f, 19747.0f, 17.9f});
    for (const auto& value : clockValues)
        belowTheHorizon[value.first] = value.second;
    auto WithoutMoon = [](std::map<std::string, std::string> tuned) {
        tuned["StarrySky.Planets.Moon.size"] = "0";
        return tuned;
    };
    const std::vector<Pixels> below = RunCopy(camera, belowTheHorizon, "/TESTINGMODE=1,4,1", 1, "SkyRunMoonBelowHorizon");
    const std::vector<Pixels> belowNoMoon =
        RunCopy(camera, WithoutMoon(belowTheHorizon), "/TESTINGMODE=1,4,1", 1, "SkyRunMoonBelowHorizonNone");
    const std::vector<Pixels> shipped = RunCopy(camera, values, "/TESTINGMODE=1,4,1", 1, "SkyRunMoonShippedMoment");
    const std::vector<Pixels> shippedNoMoon =
        RunCopy(camera, WithoutMoon(values), "/TESTINGMODE=1,4,1", 1, "SkyRunMoonShippedMomentNone");
    for (const std::vector<Pixels>* pRun : {&below, &belowNoMoon, &shipped, &shippedNoMoon})
    {
        ASSERT_EQ(1u, pRun->size());
        ASSERT_FALSE((*pRun)[0].Empty());
    }
    const int nWidth = below[0].width, nHeight = below[0].height;
    const RECT whole = {0, 0, nWidth, nHeight};
    EXPECT_EQ(0, ChangedPixels(below[0], belowNoMoon[0], 30, whole)) << "a Moon below the horizon is drawn";

    // Where the ephemeris puts the shipped moment's Moon, and how far six
    // degrees (twice the Moon's drawn width with its halo, stretched near
    // the picture's edge) reach there.
    const SkyReference::MoonReference* pShipped = ReferenceMoment("2020/5/31 05:51:33.75");
    ASSERT_NE(nullptr, pShipped);
    ClockAsPlayer clock({0.0f, 18413.0f, 5.859375f});
    ASSERT_NEAR(pShipped->dJulianDay, SkyClock::Instance().GetJulianDay(), 1e-6);
    StarrySky sky;
    sky.Update(0.0);
    POINT ptMoon, ptAside;
    ASSERT_TRUE(camera.Project(
        camera.vEye + StarDirection(sky, {"the Moon", pShipped->dTopocentricRa, pShipped->dTopocentricDec}) * 300000.0f,
        nWidth, nHeight, ptMoon));
    ASSERT_TRUE(camera.Project(
        camera.vEye +
            StarDirection(sky, {"aside", pShipped->dTopocentricRa, pShipped->dTopocentricDec + 6.0}) * 300000.0f,
        nWidth, nHeight, ptAside));
    const double dNear = std::hypot(ptAside.x - ptMoon.x, ptAside.y - ptMoon.y);
    const int nChanged = ChangedPixels(shipped[0], shippedNoMoon[0], 30, whole);
    const RECT round = {ptMoon.x - (LONG)std::ceil(dNear), ptMoon.y - (LONG)std::ceil(dNear),
                        ptMoon.x + (LONG)std::ceil(dNear) + 1, ptMoon.y + (LONG)std::ceil(dNear) + 1};
    EXPECT_GT(nChanged, 10) << "no Moon at the shipped moment";
    EXPECT_EQ(nChanged, ChangedPixels(shipped[0], shippedNoMoon[0], 30, round))
        << "the Moon shows away from " << ptMoon.x << ", " << ptMoon.y << ", where the ephemeris puts it";
}

TEST_F(SkyRunTest, FallingStarsCrossTheSky)
{
    // The rig without its centre turns no star round the compass: each
    // falls from 60 degrees up toward +X down to the horizon at either side.
    // The tilt is tuned away; a star every second, no twinkling stars, so
    // that between pictures only the falling star moves.
    const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), D3DXVECTOR3(1.0f, 0.0f, 1.0f), D3DXToRadian(70.0f)};
    std::map<std::string, std::string> values = ClockValues(kOrionEvening);
    values["FallingStar.TimeBetweenStarsMin"] = "1";
    values["FallingStar.TimeBetweenStarsMax"] = "1";
    values["FallingStar.AngleDispersionMin"] = "0";
    values["FallingStar.AngleDispersionMax"] = "0";
    values["StarrySky.Stars.Visible"] = "0";
    const int nShots = 6;
    const std::vector<Pixels> pictures =
        RunCopy(camera, values, "/TESTINGMODE=6,3,1", nShots, "SkyRunFallingStar", {"Dummy_FallingStar_center01"});
    ASSERT_EQ((size_t)nShots, pictures.size());
    // The pictures that differ most: a streak of some size moved.
    int nMostChanged = 0;
    for (int a = 0; a < nShots; ++a)
        for (int b = a + 1; b < nShots; ++b)
        {
            const RECT whole = {0, 0, pictures[a].width, pictures[a].height};
            nMostChanged = std::max(nMostChanged, ChangedPixels(pictures[a], pictures[b], 60, whole));
        }
    // A faint streak under the sky gradient, some tens of pixels.
    EXPECT_GT(nMostChanged, 15) << "no falling star seen in " << nShots << " pictures";
}


TEST_F(SkyRunTest, LensFlaresShowWithTheSunOnScreenAndTheCloudsTurn)
{
    // From the middle of the valley toward the sun billboard, put in view
    // (azimuth 200, 10 degrees up), the sun a little off the centre; the
    // cloud layers turn fast. The same run without flares (every flare's
    // strength 0) differs only by the flares: the runs are alike frame for
    // frame.
    const D3DXVECTOR3 vSun = kSunInView;
    D3DXVECTOR3 vAim;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DXToRadian(12.0f));
    D3DXVec3TransformNormal(&vAim, &vSun, &turn);
    vAim.z += 0.2f * D3DXVec3Length(&vSun);
    const StillCamera camera = {D3DXVECTOR3(0, 0, 400), vAim, D3DXToRadian(55.0f)};
    const std::map<std::string, std::string> values = {{"Clouds.RotationSpeed01", "0.3"},
                                                       {"Clouds.RotationSpeed02", "0.3"}};
    const std::vector<Pixels> withFlares =
        RunCopy(camera, values, "/TESTINGMODE=2,4,3", 2, "SkyRunFlares", {}, &kSunInView);
    const std::vector<Pixels> withoutFlares =
        RunCopy(camera, WithoutFlares(values), "/TESTINGMODE=2,4,3", 2, "SkyRunNoFlares", {}, &kSunInView);
    ASSERT_EQ(2u, withFlares.size());
    ASSERT_EQ(2u, withoutFlares.size());
    ASSERT_FALSE(withFlares[0].Empty() || withoutFlares[0].Empty());
    const int nWidth = withFlares[0].width, nHeight = withFlares[0].height;
    POINT ptSun;
    ASSERT_TRUE(camera.Project(vSun, nWidth, nHeight, ptSun)) << "the sun is on screen";
    const RECT whole = {0, 0, nWidth, nHeight};
    // The flares lie along the line from the sun through the centre.
    EXPECT_GT(ChangedPixels(withFlares[0], withoutFlares[0], 45, whole), nWidth * nHeight / 100)
        << "no flares with the sun at " << ptSun.x << ", " << ptSun.y;
    // The clouds turn between the two pictures. The layers leave the sky
    // round the valley's middle clear, so from here they lie low: look
    // between the ridges (2 degrees up) and 25 degrees up, toward the sun.
    const float fAzimuth = atan2f(vAim.y, vAim.x);
    POINT ptLow, ptHigh;
    const auto skyPoint = [&](float fElevation) {
        const float e = D3DXToRadian(fElevation);
        return camera.vEye + D3DXVECTOR3(cosf(fAzimuth) * cosf(e), sinf(fAzimuth) * cosf(e), sinf(e)) * 500000.0f;
    };
    ASSERT_TRUE(camera.Project(skyPoint(2.0f), nWidth, nHeight, ptLow));
    ASSERT_TRUE(camera.Project(skyPoint(25.0f), nWidth, nHeight, ptHigh));
    const RECT sky = {0, std::max(0L, (LONG)ptHigh.y), nWidth, std::min((LONG)nHeight, (LONG)ptLow.y)};
    EXPECT_GT(ChangedPixels(withoutFlares[0], withoutFlares[1], 30, sky), nWidth * nHeight / 200)
        << "the clouds stood still";
}

namespace
{
// The world positions of a geometry object's vertices: its first mesh
// frame, placed by its first matrix frame (the pack's objects that matter
// here have no parent).
std::vector<D3DXVECTOR3> WorldVertices(const ScenePack::Scene& scene, const std::string& name)
{
    std::vector<D3DXVECTOR3> points;
    for (const ScenePack::GeomObject& object : scene.geomobject())
    {
        if (object.object().name() != name || object.meshframe_size() == 0)
            continue;
        D3DXMATRIX placement;
        D3DXMatrixIdentity(&placement);
        if (object.object().matrixframe_size() > 0 && object.object().matrixframe(0).matrix().values_size() == 16)
        {
            for (int i = 0; i < 16; ++i)
                static_cast<float*>(placement)[i] = object.object().matrixframe(0).matrix().values(i);
        }
        for (const ScenePack::Mesh& mesh : object.meshframe(0).mesh())
        {
            const UINT nStride = D3DXGetFVFVertexSize(static_cast<DWORD>(mesh.vertexformat()));
            const std::string& bytes = mesh.vertices();
            for (size_t at = 0; nStride >= sizeof(D3DXVECTOR3) && at + nStride <= bytes.size(); at += nStride)
            {
                D3DXVECTOR3 v;
                std::memcpy(&v, bytes.data() + at, sizeof(v));
                D3DXVec3TransformCoord(&v, &v, &placement);
                points.push_back(v);
            }
        }
    }
    return points;
}

// What stays of the main pack in the mountain case: the mountains and the
// sky. Ground, lake, trees and objects go, so that nothing but a mountain
// can stand between the camera and the sun.
bool IsMountainOrSky(const std::string& name)
{
    static const char* const kSky[] = {"bb_Sun01", "bb_Sun02", "Skygradient01", "Clouds01", "Clouds02"};
    for (const char* pszSky : kSky)
    {
        if (name == pszSky)
            return true;
    }
    return name.compare(0, 8, "Mountain") == 0;
}
} // namespace

TEST_F(SkyRunTest, NoLensFlaresWhileTheSunIsBehindAMountain)
{
    // The western ridge stands under the sun put in view (azimuth 200, 10
    // degrees up).
    // The camera is put on the line from the sun through a point 250 m under
    // the ridge's highest vertex near the sun's azimuth, 100 m up, inside the
    // ring of mountains: looking at the sun it looks through the ridge. The
    // same view without the ridge sees the sun. Each view is run with and
    // without flares (every flare's strength 0): runs alike frame for frame,
    // so what differs is the flares alone.
    const char kRidge[] = "MountainWest01";
    ScenePack::Scene pack;
    ASSERT_TRUE(pack.ParseFromString(PlayerResources::Read(PlayerResources::kMainPack)));
    std::vector<std::string> notMountainOrSky;
    for (const ScenePack::GeomObject& object : pack.geomobject())
    {
        if (!IsMountainOrSky(object.object().name()))
            notMountainOrSky.push_back(object.object().name());
    }
    const D3DXVECTOR3 vSun = kSunInView;
    D3DXVECTOR3 vToSun;
    D3DXVec3Normalize(&vToSun, &vSun);

    const float fSunAzimuth = std::atan2(vToSun.y, vToSun.x);
    const D3DXVECTOR3* pTop = nullptr;
    const std::vector<D3DXVECTOR3> ridge = WorldVertices(pack, kRidge);
    for (const D3DXVECTOR3& v : ridge)
    {
        const float fOff = std::remainder(std::atan2(v.y, v.x) - fSunAzimuth, 2.0f * D3DX_PI);
        if (std::fabs(fOff) < D3DXToRadian(10.0f) && (pTop == nullptr || v.z > pTop->z))
            pTop = &v;
    }
    ASSERT_NE(pTop, nullptr) << kRidge << " has no vertex toward the sun";
    const D3DXVECTOR3 vInside = *pTop - D3DXVECTOR3(0.0f, 0.0f, 250.0f);
    const D3DXVECTOR3 vEye = vInside - vToSun * ((vInside.z - 100.0f) / vToSun.z);
    ASSERT_LT(std::hypot(vEye.x, vEye.y), 12500.0f)
        << "the ridge's top toward the sun (" << pTop->z << " m) leaves no room for the camera inside the ring";

    // The sun a little off the centre, so that the flares run across the
    // picture.
    D3DXVECTOR3 vAim;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DXToRadian(12.0f));
    D3DXVec3TransformNormal(&vAim, &vToSun, &turn);
    vAim.z += 0.2f;
    const StillCamera camera = {vEye, vAim, D3DXToRadian(55.0f)};
    const std::map<std::string, std::string> noFlares = WithoutFlares({});

    struct Case
    {
        const char* pszWhat;
        bool bRidge;
        const char* pszKeepAs;
    };
    const Case cases[] = {
        {"the sun behind the ridge", true, "SkyRunSunBehindRidge"},
        {"the same view without the ridge", false, "SkyRunSunClear"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::vector<std::string> removed = notMountainOrSky;
        if (!c.bRidge)
            removed.push_back(kRidge);
        const std::vector<Pixels> withFlares =
            RunCopy(camera, {}, "/TESTINGMODE=1,4,1", 1, c.pszKeepAs, removed, &kSunInView);
        const std::vector<Pixels> withoutFlares = RunCopy(
            camera, noFlares, "/TESTINGMODE=1,4,1", 1, (std::string(c.pszKeepAs) + "NoFlares").c_str(), removed,
            &kSunInView);
        ASSERT_EQ(1u, withFlares.size());
        ASSERT_EQ(1u, withoutFlares.size());
        ASSERT_FALSE(withFlares[0].Empty() || withoutFlares[0].Empty());
        const int nWidth = withFlares[0].width, nHeight = withFlares[0].height;
        POINT ptSun;
        ASSERT_TRUE(camera.Project(vSun, nWidth, nHeight, ptSun)) << "the sun's place is on screen";
        const RECT whole = {0, 0, nWidth, nHeight};
        const int nChanged = ChangedPixels(withFlares[0], withoutFlares[0], 45, whole);
        if (c.bRidge)
        {
            EXPECT_LT(nChanged, nWidth * nHeight / 2000)
                << "flares with the sun behind the ridge at " << ptSun.x << ", " << ptSun.y;
        }
        else
        {
            EXPECT_GT(nChanged, nWidth * nHeight / 100) << "no flares with the sun at " << ptSun.x << ", " << ptSun.y;
        }
    }
}

TEST_F(SkyRunTest, TheSolidPassTheSpaceBoxLeftOutUnderTheGradientAndTheEarlyFlushChangeNoPixelOfTheValley)
{
    // From above the lake's middle toward the sunset: ground, water, groves,
    // the western ridge and the sky with its clouds in one picture. The run
    // with the solid pass (the land's solid meshes first, the sky layers drawn
    // only where they leave room) and the run without it are alike frame for
    // frame; so are
    // the runs with and without the space box left out of the rows the sky
    // gradient's opaque band hides (most of this sky), the runs with the
    // gradient drawn there without a blend and blended everywhere, and the
    // runs with and without the land's solid meshes handed to the renderer
    // before the sky.
    const StillCamera camera = {D3DXVECTOR3(0, 0, 250), D3DXVECTOR3(-0.94f, -0.34f, -0.06f), D3DXToRadian(55.0f)};
    const std::vector<Pixels> solidFirst =
        RunCopy(camera, {{"SolidFirst.Enabled", "1"}}, "/TESTINGMODE=2,4,1", 1, "SkyRunSolidPass");
    int nScene = 0, nMountains = 0;
    const std::string log = Log();
    const size_t at = log.find("Solid pass: ");
    ASSERT_NE(std::string::npos, at) << log;
    ASSERT_EQ(2, std::sscanf(log.c_str() + at, "Solid pass: %d meshes of the landscape, %d of the mountains", &nScene,
                             &nMountains));
    EXPECT_GT(nScene, 0);
    EXPECT_GT(nMountains, 0);
    // The gradient was read, and hides the space box in some rows: the
    // comparison below is not an empty one.
    const size_t hides = log.find("The sky gradient hides the space box in ");
    ASSERT_NE(std::string::npos, hides) << log;
    int nHidden = 0, nRows = 0;
    ASSERT_EQ(2, std::sscanf(log.c_str() + hides, "The sky gradient hides the space box in %d of %d rows", &nHidden,
                             &nRows));
    EXPECT_GT(nHidden, nRows / 4);
    const std::vector<Pixels> allLayers =
        RunCopy(camera, {{"SolidFirst.Enabled", "0"}}, "/TESTINGMODE=2,4,1", 1, "SkyRunNoSolidPass");
    const std::vector<Pixels> wholeSpaceBox =
        RunCopy(camera, {{"StarrySky.Space.SkipUnderGradient", "0"}}, "/TESTINGMODE=2,4,1", 1, "SkyRunWholeSpaceBox");
    const std::vector<Pixels> handedOverWhole =
        RunCopy(camera, {{"DrawFlush.Enabled", "0"}}, "/TESTINGMODE=2,4,1", 1, "SkyRunNoEarlyFlush");
    const std::vector<Pixels> gradientBlended = RunCopy(
        camera, {{"StarrySky.Gradient.UnblendedWhereOpaque", "0"}}, "/TESTINGMODE=2,4,1", 1, "SkyRunGradientBlended");
    ASSERT_EQ(1u, solidFirst.size());
    ASSERT_EQ(1u, allLayers.size());
    ASSERT_EQ(1u, wholeSpaceBox.size());
    ASSERT_EQ(1u, handedOverWhole.size());
    ASSERT_EQ(1u, gradientBlended.size());
    ASSERT_FALSE(solidFirst[0].Empty() || allLayers[0].Empty() || wholeSpaceBox[0].Empty() ||
                 handedOverWhole[0].Empty() || gradientBlended[0].Empty());
    const RECT whole = {0, 0, solidFirst[0].width, solidFirst[0].height};
    // Far plants standing where the land meets them at the same depth can
    // round a few levels apart between the two orders (a sixteenth of a
    // channel at most); a sky layer drawn over the land differs by far more.
    EXPECT_EQ(0, ChangedPixels(solidFirst[0], allLayers[0], 48, whole)) << "with the solid pass and without";
    EXPECT_EQ(0, ChangedPixels(solidFirst[0], wholeSpaceBox[0], 0, whole)) << "the space box left out and drawn whole";
    EXPECT_EQ(0, ChangedPixels(solidFirst[0], handedOverWhole[0], 0, whole))
        << "the solid meshes handed over early and the frame handed over whole";
    EXPECT_EQ(0, ChangedPixels(solidFirst[0], gradientBlended[0], 0, whole))
        << "the gradient drawn without a blend where opaque and blended everywhere";
}

namespace
{
// Wine's Direct3D capped at shader model 0 for the player's copies: the
// device reports no shaders and refuses to make any, as a card without them
// does. Wine reads it when the program starts.
class ShadersRefused
{
public:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Vellumar 3D Screensaver.exe\\Direct3D";
    ShadersRefused()
    {
        const DWORD dwNone = 0;
        for (const char* pszName : {"MaxShaderModelVS", "MaxShaderModelPS"})
            EXPECT_EQ(ERROR_SUCCESS,
                      RegSetKeyValueA(HKEY_CURRENT_USER, kKey, pszName, REG_DWORD, &dwNone, sizeof(dwNone)));
    }
    ~ShadersRefused() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};
} // namespace

TEST_F(SkyRunTest, WithShadersRefusedTheMoonAndTheStarsShowByTheirTechniquesWithoutShaders)
{
    const ShadersRefused refused;
    std::vector<std::string> logs;

    // Orion's seven bright stars over the gradient, as above.
    {
        ClockAsPlayer clock(kOrionEvening);
        StarrySky sky;
        sky.Update(0.0);
        std::vector<D3DXVECTOR3> directions;
        for (const CatalogueStar& star : kOrion)
            directions.push_back(StarDirection(sky, star));
        const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), directions[4], D3DXToRadian(50.0f)};
        std::map<std::string, std::string> values = ClockValues(kOrionEvening);
        values["StarrySky.Space.Visible"] = "0";
        values["StarrySky.Stars.EarthMode.MinVisibleMagnitude"] = "3.5";
        values["StarrySky.Stars.EarthMode.MinVisibleScale"] = "1";
        values["StarrySky.ScalePowerFactor"] = "1";
        const std::vector<Pixels> pictures =
            RunCopy(camera, values, "/TESTINGMODE=1,4,1", 1, "SkyRunOrionWithoutShaders");
        logs.push_back(Log());
        ASSERT_EQ(1u, pictures.size());
        ASSERT_FALSE(pictures[0].Empty());
        for (size_t i = 0; i < directions.size(); ++i)
        {
            POINT pt;
            ASSERT_TRUE(camera.Project(camera.vEye + directions[i] * 300000.0f, pictures[0].width,
                                       pictures[0].height, pt));
            const double dBackground = RingMean(pictures[0], pt, 12.0, 20.0);
            EXPECT_GT(PeakNear(pictures[0], pt, 4), dBackground + 25) << kOrion[i].pszName << " not seen";
        }
    }

    // The first quarter Moon: lit on its sunward half, the sky through the other.
    {
        const MoonPlace moon = ComputeMoonPlace(kFirstQuarter);
        const float fAngularRadius = std::atan(moon.fRadius / D3DXVec3Length(&moon.vPosition));
        const StillCamera camera = {D3DXVECTOR3(0, 0, 6000), moon.vPosition, fAngularRadius * 12.0f};
        const std::vector<Pixels> pictures =
            RunCopy(camera, ClockValues(kFirstQuarter), "/TESTINGMODE=1,4,1", 1, "SkyRunMoonWithoutShaders");
        logs.push_back(Log());
        ASSERT_EQ(1u, pictures.size());
        const Pixels& picture = pictures[0];
        ASSERT_FALSE(picture.Empty());
        POINT ptCentre, ptSunSide, ptFarSide;
        ASSERT_TRUE(camera.Project(moon.vPosition, picture.width, picture.height, ptCentre));
        ASSERT_TRUE(camera.Project(moon.vPosition + moon.vTowardSun * moon.fRadius * 0.5f, picture.width,
                                   picture.height, ptSunSide));
        ASSERT_TRUE(camera.Project(moon.vPosition - moon.vTowardSun * moon.fRadius * 0.5f, picture.width,
                                   picture.height, ptFarSide));
        const double dSpot = picture.height / 12.0 * 0.15;
        const double dLit = RingMean(picture, ptSunSide, 0.0, dSpot);
        const double dDark = RingMean(picture, ptFarSide, 0.0, dSpot);
        const POINT ptSkyBeside = {ptCentre.x + (ptFarSide.x - ptCentre.x) * 6,
                                   ptCentre.y + (ptFarSide.y - ptCentre.y) * 6};
        EXPECT_GT(dLit, dDark + 90) << "the half toward the Sun is lit: " << dLit << " against " << dDark;
        EXPECT_NEAR(RingMean(picture, ptSkyBeside, 0.0, dSpot), dDark, 30.0) << "the dark half shows the sky";
    }

    // The device refused the shader techniques of the sky's effects, and
    // every effect kept one to draw with.
    for (const std::string& log : logs)
    {
        for (const char* pszEffect : {"Moon", "StarsEffect"})
            EXPECT_NE(std::string::npos, log.find(std::string("Effect ") + pszEffect + ": Failed to create"))
                << pszEffect << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find("Can't find valid technique")) << log;
    }
}
