// The night sky drawn on Wine's device: the stars of Orion where the sky
// clock puts them for the fixed observer (checked by projecting their
// catalogue places and finding bright pixels there, and not finding them
// with the clock six hours off), and the Moon lit on the side where the Sun
// is (first quarter: one half lit, toward the Sun; full moon: lit in the
// middle). Each picture is also saved beside the test ("NightSkyOrion.png",
// "MoonFirstQuarter.png", "MoonFull.png") for a look by eye.
#include <cmath>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "../Support/Pixels.h"
#include "../Support/SharedDeviceTest.h"
#include "../Utils/CapturedLog.h"
#include "Effects/EffectManager.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"
#include "Utils/Storage/MainStorage.h"
#include "Utils/TuningControl.h"

namespace
{
const UINT kWidth = 640;
const UINT kHeight = 480;

// The player's shipped tuning values of the sky.
void SetShippedSkyValues(TuningControl& tuning)
{
    const std::pair<const char*, float> values[] = {
        {"StarrySky.Stars.EarthMode.MinVisibleMagnitude", 17.0f},
        {"StarrySky.Stars.EarthMode.MinVisibleScale", 0.3f},
        {"StarrySky.Stars.EarthMode.MaxVisibleScale", 5.0f},
        {"StarrySky.Stars.EarthMode.AlphaBegin", 0.1999999881f},
        {"StarrySky.Stars.EarthMode.AlphaEnd", 0.7999999523f},
        {"StarrySky.Stars.TwinkleSpeed", 1.0f},
        {"StarrySky.Stars.TwinkleAmbient", 0.2000000179f},
        {"StarrySky.ScalePowerFactor", 5.0f},
        {"StarrySky.Planets.Moon.size", 40000.0f},
        {"StarrySky.Planets.Moon.Ambient.r", 0.0080922842f},
        {"StarrySky.Planets.Moon.Ambient.g", 0.0010279418f},
        {"StarrySky.Planets.Moon.Ambient.b", 0.0005293881f},
        {"StarrySky.Planets.Moon.power", 0.6000001431f},
        {"StarrySky.Planets.Moon.intensity", 0.3999999166f},
    };
    for (const auto& value : values)
        *tuning.DefineValue(value.first, 0.0f) = value.second;
}

// 2024 January 15, 05:00 UT: a winter evening at the sky's site, Orion in the south.
const double kOrionEvening = 2460324.5 + 5.0 / 24.0;

// The seven bright stars of Orion: right ascension, declination (degrees, J2000).
struct CatalogueStar
{
    const char* pszName;
    double dRa, dDec;
};
const CatalogueStar kOrion[] = {
    {"Betelgeuse", 88.7929, 7.4071},  {"Rigel", 78.6345, -8.2016},   {"Bellatrix", 81.2828, 6.3497},
    {"Mintaka", 83.0017, -0.2991},    {"Alnilam", 84.0534, -1.2019}, {"Alnitak", 85.1897, -1.9426},
    {"Saiph", 86.9391, -9.6696},
};

class NightSkyPicture : public SharedDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        TestDevice::Options options;
        options.nWidth = kWidth;
        options.nHeight = kHeight;
        OpenDevice(options, CacheStart::EachTest);
    }

    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        SkyClock::Instance().SetSpeed(0);
    }

    void TearDown() override
    {
        SkyClock::Instance().SetOffsetDays(0);
        SkyClock::Instance().SetSpeed(1);
    }

    static void SetSkyDay(double dJulianDay)
    {
        SkyClock::Instance().SetOffsetDays(dJulianDay - SkyClock::kUnixEpoch);
    }

    // A camera at the origin looking along the direction, Z up. The sky
    // frame is right-handed (the stars turn clockwise seen from above the
    // north pole), so the view is too: east is on the left looking south.
    void LookAlong(const D3DXVECTOR3& vDirection, float fFieldOfView, float fNear, float fFar)
    {
        const D3DXVECTOR3 vEye(0, 0, 0), vUp(0, 0, 1);
        D3DXMatrixLookAtRH(&m_View, &vEye, &vDirection, &vUp);
        D3DXMatrixPerspectiveFovRH(&m_Projection, fFieldOfView, (float)kWidth / kHeight, fNear, fFar);
        CDeviceStateCache::Instance()->SetTransform(D3DTS_VIEW, &m_View);
        CDeviceStateCache::Instance()->SetTransform(D3DTS_PROJECTION, &m_Projection);
    }

    // Where a world point lands on the picture.
    POINT Project(const D3DXVECTOR3& vPoint) const
    {
        const D3DVIEWPORT9 viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        D3DXVECTOR3 vScreen;
        D3DXVec3Project(&vScreen, &vPoint, &viewport, &m_Projection, &m_View, &identity);
        return POINT{(LONG)std::lround(vScreen.x), (LONG)std::lround(vScreen.y)};
    }

    Pixels ReadAndSave(const char* pszFile)
    {
        IDirect3DSurface9* pBackBuffer = nullptr;
        if (SUCCEEDED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        {
            D3DXSaveSurfaceToFileA(pszFile, D3DXIFF_PNG, pBackBuffer, nullptr, nullptr);
            pBackBuffer->Release();
        }
        return ReadBackBuffer(m_pDevice);
    }

    static bool BrightNear(const Pixels& pixels, POINT pt, int nRadius, int nLevel)
    {
        return pixels.AnyIn(pt.x - nRadius, pt.y - nRadius, pt.x + nRadius + 1, pt.y + nRadius + 1, [&](uint32_t c) {
            return Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c) > 3 * nLevel;
        });
    }

    static int Brightness(const Pixels& pixels, POINT pt)
    {
        const uint32_t c = pixels.At(pt.x, pt.y);
        return Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c);
    }

    D3DXMATRIX m_View, m_Projection;
};

TEST_F(NightSkyPicture, OrionStandsWhereTheSkyClockPutsIt)
{
    TuningControl tuning;
    SetShippedSkyValues(tuning);
    SetSkyDay(kOrionEvening);
    StarrySky sky;
    sky.BindTuning(tuning);
    CCapturedLog log;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    const uint32_t nTotalBefore = pCache->m_dwTotalVideoMemory;
    const uint32_t nLoadedBefore = pCache->m_dwLoadedTextureMemory;
    sky.Init(nullptr);
    EXPECT_EQ("", log.Text());
    ASSERT_NE(nullptr, sky.GetStarsTechnique()) << "the StarsEffect effect from the program's resources";
    ASSERT_NE(nullptr, sky.GetStarTexture()) << "Star01.dds from the program's resources";
    // The sprite's memory is counted once, as loaded texture memory.
    const uint32_t nSprite = GetTextureMemorySize(sky.GetStarTexture());
    EXPECT_GT(nSprite, 32u * 32u * 4u);
    EXPECT_EQ(nTotalBefore + nSprite, pCache->m_dwTotalVideoMemory);
    EXPECT_EQ(nLoadedBefore + nSprite, pCache->m_dwLoadedTextureMemory);
    ASSERT_GT(sky.GetStarCount(), 40000u);
    sky.Update(0.0);

    // The world places of Orion's stars this evening, and the view toward
    // the middle of the belt.
    auto WorldPlace = [&](const CatalogueStar& star) {
        const SkyPlace place = EquatorialToSky(star.dRa, star.dDec, 0.0);
        const D3DXVECTOR3 vSky = SkyDirection(place.fDeclination, place.fHourAngle);
        D3DXVECTOR3 vWorld;
        D3DXVec3TransformNormal(&vWorld, &vSky, &sky.GetStarFieldMatrix());
        return vWorld * StarrySky::kStarSphereRadius;
    };
    const D3DXVECTOR3 vBelt = WorldPlace(kOrion[4]);
    // The belt stands 29.7 degrees high then, a little east of south, seen
    // from the site's latitude of 59 degrees (an ephemeris gives 29.66 for
    // the belt's middle star; the star field keeps the J2000 places).
    EXPECT_NEAR(29.7f, asinf(vBelt.z / StarrySky::kStarSphereRadius) * 57.29578f, 0.2f);
    LookAlong(vBelt, D3DXToRadian(50.0f), 1000.0f, 1000000.0f);

    auto Draw = [&]() {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_pDevice->BeginScene();
        sky.Render();
        m_pDevice->EndScene();
    };
    Draw();
    const Pixels pixels = ReadAndSave("NightSkyOrion.png");
    ASSERT_FALSE(pixels.Empty());
    for (const CatalogueStar& star : kOrion)
    {
        const POINT pt = Project(WorldPlace(star));
        ASSERT_TRUE(pt.x >= 0 && pt.x < (LONG)kWidth && pt.y >= 0 && pt.y < (LONG)kHeight) << star.pszName;
        EXPECT_TRUE(BrightNear(pixels, pt, 2, 25)) << star.pszName << " at " << pt.x << ", " << pt.y;
    }
    // Betelgeuse is drawn reddish, Rigel bluish.
    const POINT ptBetelgeuse = Project(WorldPlace(kOrion[0]));
    const POINT ptRigel = Project(WorldPlace(kOrion[1]));
    const uint32_t cBetelgeuse = pixels.At(ptBetelgeuse.x, ptBetelgeuse.y);
    const uint32_t cRigel = pixels.At(ptRigel.x, ptRigel.y);
    EXPECT_GT(Pixels::Red(cBetelgeuse), Pixels::Blue(cBetelgeuse));
    EXPECT_GT(Pixels::Blue(cRigel), Pixels::Red(cRigel));
    // Looking south, east is on the left: Betelgeuse left of Rigel.
    EXPECT_LT(ptBetelgeuse.x, ptRigel.x);
    EXPECT_LT(ptBetelgeuse.y, ptRigel.y);

    // Six hours later the same spots of the picture show Orion's stars no more.
    SetSkyDay(kOrionEvening + 0.25);
    Draw();
    const Pixels later = ReadAndSave("NightSkyOrionLater.png");
    int nStillBright = 0;
    for (const CatalogueStar& star : kOrion)
        nStillBright += BrightNear(later, Project(WorldPlace(star)), 2, 25) ? 1 : 0;
    EXPECT_LE(nStillBright, 1);
}

// A unit sphere of the Moon effect's vertices.
struct SphereVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

void MakeSphere(float fRadius, std::vector<SphereVertex>& vertices, std::vector<uint16_t>& indices)
{
    const int nRings = 24, nSegments = 48;
    for (int r = 0; r <= nRings; ++r)
    {
        const float fTheta = D3DX_PI * r / nRings;
        for (int s = 0; s <= nSegments; ++s)
        {
            const float fPhi = 2.0f * D3DX_PI * s / nSegments;
            const D3DXVECTOR3 n(sinf(fTheta) * cosf(fPhi), sinf(fTheta) * sinf(fPhi), cosf(fTheta));
            vertices.push_back({n.x * fRadius, n.y * fRadius, n.z * fRadius, n.x, n.y, n.z, (float)s / nSegments,
                                (float)r / nRings});
        }
    }
    for (int r = 0; r < nRings; ++r)
        for (int s = 0; s < nSegments; ++s)
        {
            const uint16_t a = (uint16_t)(r * (nSegments + 1) + s), b = (uint16_t)(a + nSegments + 1);
            for (uint16_t i : {a, b, (uint16_t)(a + 1), (uint16_t)(a + 1), b, (uint16_t)(b + 1)})
                indices.push_back(i);
        }
}

class MoonPicture : public NightSkyPicture
{
protected:
    // Draws the Moon's sphere as its object is placed, with the Moon effect,
    // the camera looking at it; returns the picture and, through the
    // arguments, where its middle and the points halfway to its rim toward
    // and away from the Sun fall.
    Pixels DrawMoon(double dJulianDay, const char* pszFile, POINT& ptCentre, POINT& ptSunSide, POINT& ptFarSide)
    {
        SetSkyDay(dJulianDay);
        TuningControl tuning;
        SetShippedSkyValues(tuning);
        Scene scene(m_pDevice);
        scene.AddObject(new GeomObject("PLANET_Moon"));
        CSunObject sun;
        CMoon& moon = sun.GetMoon();
        moon.FindObject(scene, tuning);

        Effect* pEffect = EffectManager::GetInstance(Storage::GetMainStorage())->FindEffect({"Diffuse"}, "Moon");
        EXPECT_TRUE(pEffect && !pEffect->m_Techniques.empty()) << "the Moon effect from the program's resources";
        if (!pEffect || pEffect->m_Techniques.empty())
            return Pixels();
        Technique technique = pEffect->m_Techniques[0];
        IDirect3DTexture9* pTexture = nullptr;
        EXPECT_EQ(S_OK, D3DXCreateTexture(m_pDevice, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture));
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    D3DCOLOR_XRGB(230, 225, 215);
        pTexture->UnlockRect(0);
        technique.GetVariable("Diffuse").pVariable->SetTexture(pTexture);
        moon.SetLightTechnique(&technique);
        sun.Update(); // finds the variables
        sun.Update(); // writes them
        EXPECT_TRUE(moon.HasLightVariables());

        GeomObject* pObject = moon.GetSceneObject();
        const D3DXMATRIX world = pObject->m_LocalMatrix;
        const D3DXVECTOR3 vMoon(world._41, world._42, world._43);
        // The sphere's radius 8 at the Moon's scale; a view a little wider than the Moon.
        const D3DXVECTOR3 vRow(world._11, world._12, world._13);
        const float fRadius = 8.0f * D3DXVec3Length(&vRow);
        const float fAngle = 2.0f * atanf(fRadius / D3DXVec3Length(&vMoon));
        LookAlong(vMoon, fAngle * 2.0f, D3DXVec3Length(&vMoon) * 0.5f, D3DXVec3Length(&vMoon) * 2.0f);

        D3DXMATRIX worldView, worldViewProjection, transposed;
        D3DXMatrixMultiply(&worldView, &world, &m_View);
        D3DXMatrixMultiply(&worldViewProjection, &worldView, &m_Projection);
        D3DXMatrixTranspose(&transposed, &worldViewProjection);
        technique.GetVariable("WorldViewProjectionMatrix").pVariable->SetMatrix(transposed);
        D3DXMatrixTranspose(&transposed, &world);
        technique.GetVariable("WorldMatrix").pVariable->SetMatrix(transposed);

        std::vector<SphereVertex> vertices;
        std::vector<uint16_t> indices;
        MakeSphere(8.0f, vertices, indices);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_pDevice->BeginScene();
        CDeviceStateCache::Instance()->PushStates();
        // Both sides, as a two-sided material draws: the depth test keeps the near one.
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        technique.GetPasses()[0].Apply();
        m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)vertices.size(), (UINT)indices.size() / 3,
                                          indices.data(), D3DFMT_INDEX16, vertices.data(), sizeof(SphereVertex));
        CDeviceStateCache::Instance()->PopStates();
        m_pDevice->EndScene();
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        const Pixels pixels = ReadAndSave(pszFile);
        pTexture->Release();

        // The Sun's direction across the view, from the Moon's middle.
        const D3DXVECTOR3 vSun = SunInWorld(dJulianDay);
        D3DXVECTOR3 vView;
        D3DXVec3Normalize(&vView, &vMoon);
        D3DXVECTOR3 vAcross = vSun - vView * D3DXVec3Dot(&vSun, &vView);
        D3DXVec3Normalize(&vAcross, &vAcross);
        ptCentre = Project(vMoon);
        ptSunSide = Project(vMoon + vAcross * fRadius * 0.5f);
        ptFarSide = Project(vMoon - vAcross * fRadius * 0.5f);
        return pixels;
    }
};

TEST_F(MoonPicture, TheFirstQuarterMoonIsLitTowardTheSun)
{
    POINT ptCentre, ptSunSide, ptFarSide;
    // 2024 January 18, 03:53 UT.
    const Pixels pixels =
        DrawMoon(2460327.5 + (3 + 53 / 60.0) / 24.0, "MoonFirstQuarter.png", ptCentre, ptSunSide, ptFarSide);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_NEAR((double)kWidth / 2, ptCentre.x, 2.0);
    EXPECT_NEAR((double)kHeight / 2, ptCentre.y, 2.0);
    EXPECT_GT(Brightness(pixels, ptSunSide), 3 * 50) << "the half toward the Sun is lit";
    EXPECT_LT(Brightness(pixels, ptFarSide), 3 * 10) << "the half away from it is dark";
}

TEST_F(MoonPicture, TheFullMoonIsLitInTheMiddle)
{
    POINT ptCentre, ptSunSide, ptFarSide;
    // 2024 January 25, 17:54 UT.
    const Pixels pixels =
        DrawMoon(2460334.5 + (17 + 54 / 60.0) / 24.0, "MoonFull.png", ptCentre, ptSunSide, ptFarSide);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_GT(Brightness(pixels, ptCentre), 3 * 60);
    EXPECT_GT(Brightness(pixels, ptSunSide), 3 * 40);
    EXPECT_GT(Brightness(pixels, ptFarSide), 3 * 40);
}
} // namespace
