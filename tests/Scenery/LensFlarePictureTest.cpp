// The lens flares on Wine's device, with the pictures the build drew and the
// shipped tuning: with the sun on screen a row of flares runs from the sun
// through the centre; with a mountain in front of the sun the occlusion query
// counts nothing and no flare is drawn; a sun that goes behind the mountain
// fades its flares out over the hide time; a big flare drawn as the ring of
// its picture that adds light leaves the frame as its whole square does. The
// pictures are saved beside the
// test ("LensFlaresSunOut.png", "LensFlaresSunHidden.png",
// "LensFlaresFading.png") for a look by eye.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "../Support/Pixels.h"
#include "../Support/SharedDeviceTest.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scenery/BillBoard.h"
#include "Scenery/LensFlareGeometry.h"
#include "Scenery/LensFlaresSystem.h"
#include "Utils/Timers/Timer.h"
#include "Utils/TuningControl.h"

namespace
{
const UINT kWidth = 640;
const UINT kHeight = 480;
const D3DCOLOR kSky = 0xFF203050;
const D3DCOLOR kMountain = 0xFF102010;

class ManualTimer : public CTimer
{
public:
    double GetTime() override { return m_dTime; }
    double m_dTime = 10.0;
};

// The shipped tuning of the nine flares (size, position, alpha) and the fade.
void SetShippedFlareValues(TuningControl& tuning)
{
    const float flares[9][3] = {{221, -0.72f, 0.1f}, {190, -0.5f, 0.2f}, {1220, 0.3f, 1}, {220, 0.2f, 0.2f},
                                {180, 0.36f, 0.2f},  {770, 0.65f, 0.7f}, {870, 0.84f, 0.1f}, {2180, 0.54f, 0.5f},
                                {3150, 0.5f, 1}};
    const char* names[3] = {"Size", "Position", "Alpha"};
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k)
            *tuning.DefineValue("LensFlares.Flare0" + std::to_string(i) + "." + names[k], 0) = flares[i][k];
    *tuning.DefineValue("LensFlares.ShowTime", 0) = 1.2f;
    *tuning.DefineValue("LensFlares.HideTime", 0) = 1.2f;
    *tuning.DefineValue("LensFlares.HideAngleMin", 0) = 0.0f;
    *tuning.DefineValue("LensFlares.HideAngleMax", 0) = 0.0f;
}

struct MountainVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

class LensFlarePicture : public SharedDeviceTest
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
        m_pCamera.reset(new Camera("Eye"));
        // Up and to one side of the view, far beyond the far plane as the
        // sky's sun is.
        D3DXMatrixTranslation(&m_Sun, -3000.0f, 2000.0f, -20000.0f);
    }

    std::unique_ptr<LensFlaresSystem> MakeFlares()
    {
        std::unique_ptr<LensFlaresSystem> pFlares(new LensFlaresSystem(m_pDevice, m_Sun, &m_Timer));
        // A loaded machine may take long to count: wait for the answer here,
        // so every frame is judged on the count of the frame before (the
        // first frame on its own).
        pFlares->m_SunQuery.m_dwWaitMs = 20000;
        pFlares->m_SunQuery.m_dwFirstWaitMs = 20000;
        for (int i = 1; i <= 9; ++i)
            pFlares->AddFlare("Flare0" + std::to_string(i) + ".jpg", 256, i * 0.1f);
        SetShippedFlareValues(m_Tuning);
        pFlares->BindTuning(kHeight / 1440.0f, "LensFlares.", m_Tuning);
        return pFlares;
    }

    // One frame: the sky, the mountain over the sun when asked, the flares.
    Pixels DrawFrame(LensFlaresSystem& flares, bool bMountain, const char* pszFile)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
        m_pDevice->BeginScene();
        m_pCamera->Activate(m_pDevice);
        ProjectMatrixToScreen(m_pDevice, m_Sun, m_SunOnScreen);
        if (bMountain)
            DrawMountainOverSun();
        flares.Render(m_pCamera.get());
        m_pDevice->EndScene();
        IDirect3DSurface9* pBackBuffer = nullptr;
        if (SUCCEEDED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        {
            D3DXSaveSurfaceToFileA(pszFile, D3DXIFF_PNG, pBackBuffer, nullptr, nullptr);
            pBackBuffer->Release();
        }
        return ReadBackBuffer(m_pDevice);
    }

    // A dark peak in front of the sun, with depth as the landscape writes it.
    void DrawMountainOverSun()
    {
        const float x = m_SunOnScreen.x, y = m_SunOnScreen.y;
        const MountainVertex peak[3] = {{x - 200, (float)kHeight, 0.5f, 1, kMountain},
                                        {x, y - 60, 0.5f, 1, kMountain},
                                        {x + 200, (float)kHeight, 0.5f, 1, kMountain}};
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        pCache->PushStates();
        pCache->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        pCache->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, peak, sizeof(MountainVertex));
        pCache->PopStates();
    }

    // Light added above the sky in a small square.
    static int LightAbove(const Pixels& pixels, int x, int y)
    {
        int nMost = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
            {
                const uint32_t c = pixels.At(x + dx, y + dy);
                nMost = std::max(nMost, Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c) -
                                            (0x20 + 0x30 + 0x50));
            }
        return nMost;
    }

    std::unique_ptr<Camera> m_pCamera;
    D3DXMATRIX m_Sun;
    ScreenVertex m_SunOnScreen;
    ManualTimer m_Timer;
    TuningControl m_Tuning;
};

TEST_F(LensFlarePicture, FlaresRunFromTheSunThroughTheCentreAndHideBehindAMountain)
{
    std::unique_ptr<LensFlaresSystem> pFlares = MakeFlares();
    const Pixels out = DrawFrame(*pFlares, false, "LensFlaresSunOut.png");
    ASSERT_FALSE(out.Empty());
    // The sun is on screen, up and to the left.
    ASSERT_GT(m_SunOnScreen.rhw, 0.0f);
    ASSERT_LT(m_SunOnScreen.x, kWidth / 2.0f);
    ASSERT_LT(m_SunOnScreen.y, kHeight / 2.0f);
    // Light at the centre (the big flares at 0.5) and on the line beyond it
    // (0.65).
    EXPECT_GT(LightAbove(out, kWidth / 2, kHeight / 2), 60);
    const D3DXVECTOR2 sun(m_SunOnScreen.x, m_SunOnScreen.y), mirror(kWidth - sun.x, kHeight - sun.y);
    const D3DXVECTOR2 beyond = ComputeFlareCentre(sun, mirror, 0.65f);
    EXPECT_GT(LightAbove(out, (int)beyond.x, (int)beyond.y), 20);

    // A fresh system with the mountain over the sun from the first frame: no flares.
    std::unique_ptr<LensFlaresSystem> pHidden = MakeFlares();
    const Pixels hidden = DrawFrame(*pHidden, true, "LensFlaresSunHidden.png");
    ASSERT_FALSE(hidden.Empty());
    EXPECT_EQ(kSky, hidden.At(kWidth / 2, 40) | 0xFF000000);
    EXPECT_EQ(0, LightAbove(hidden, kWidth / 2, 40));
    EXPECT_EQ(0, LightAbove(hidden, (int)beyond.x, (int)beyond.y));
}

TEST_F(LensFlarePicture, ASunGoingBehindTheMountainFadesItsFlaresOut)
{
    std::unique_ptr<LensFlaresSystem> pFlares = MakeFlares();
    const Pixels full = DrawFrame(*pFlares, false, "LensFlaresFull.png");
    ASSERT_FALSE(full.Empty());
    const int nFull = LightAbove(full, kWidth / 2, kHeight / 2);
    ASSERT_GT(nFull, 30);
    // The count is read a frame late: the frame after the mountain came
    // notices it and keeps the level; half the hide time later the flares
    // are about half as strong; after it they are gone.
    const Pixels counted = DrawFrame(*pFlares, true, "LensFlaresCounted.png");
    EXPECT_EQ(1.0f, pFlares->m_Fade.m_fVisibility);
    EXPECT_EQ(nFull, LightAbove(counted, kWidth / 2, kHeight / 2));
    DrawFrame(*pFlares, true, "LensFlaresNoticed.png");
    m_Timer.m_dTime += 0.6;
    const Pixels half = DrawFrame(*pFlares, true, "LensFlaresFading.png");
    EXPECT_NEAR(0.5f, pFlares->m_Fade.m_fVisibility, 0.01f);
    const int nHalf = LightAbove(half, kWidth / 2, kHeight / 2);
    EXPECT_GT(nHalf, nFull / 4);
    EXPECT_LT(nHalf, nFull * 3 / 4);
    m_Timer.m_dTime += 0.7;
    const Pixels gone = DrawFrame(*pFlares, true, "LensFlaresGone.png");
    EXPECT_EQ(0, LightAbove(gone, kWidth / 2, kHeight / 2));
    // The sun comes out again: the flares fade back in, a frame late.
    DrawFrame(*pFlares, false, "LensFlaresBack1.png");
    DrawFrame(*pFlares, false, "LensFlaresBack2.png");
    m_Timer.m_dTime += 1.3;
    const Pixels back = DrawFrame(*pFlares, false, "LensFlaresBack.png");
    EXPECT_GT(LightAbove(back, kWidth / 2, kHeight / 2), nFull * 3 / 4);
}
} // namespace

namespace
{
// One flare picture alone on the sky, its square drawn whole or as its lit ring.
Pixels DrawOneFlare(IDirect3DDevice9* pDevice, BillBoard& flare, bool bLitPartOnly)
{
    flare.m_bLitPartOnly = bLitPartOnly;
    // Filtered as the player draws its flares: a point-sampled square and
    // ring may pick neighbouring texels where a coordinate falls on a texel's
    // edge.
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pCache->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
    pDevice->BeginScene();
    flare.Draw();
    pDevice->EndScene();
    return ReadBackBuffer(pDevice);
}
} // namespace

TEST_F(LensFlarePicture, ABigFlareDrawnAsItsLitRingLeavesTheFrameAsItsWholeSquare)
{
    struct Case
    {
        unsigned nSize;
        BYTE alpha;
        float fRotation;
    };
    // Big enough to be drawn as a ring, at full and at a low strength; just
    // large enough for that (a mid-sized flare on a small screen), where a
    // square that sampled a smaller mip level would reach beyond the ring,
    // turned by an eighth, where its texel steps along the axes are longest.
    const Case cases[] = {{384, 255, 0.785f}, {384, 25, 0.785f}, {600, 255, 0.3f}, {1500, 255, 0.3f}, {1500, 40, 0.3f}};
    D3DXMATRIX placement;
    D3DXMatrixTranslation(&placement, kWidth / 2.0f + 37.0f, kHeight / 2.0f - 21.0f, 0.0f);
    for (int nPicture = 1; nPicture <= 9; ++nPicture)
    {
        const std::string strFile = "Flare0" + std::to_string(nPicture) + ".jpg";
        BillBoard flare(m_pDevice, strFile, 256, placement, true);
        ASSERT_NE(nullptr, flare.m_pTexture) << strFile;
        for (const Case& c : cases)
        {
            flare.m_nSize = c.nSize;
            flare.m_Alpha = c.alpha;
            flare.m_fRotation = c.fRotation;
            const Pixels whole = DrawOneFlare(m_pDevice, flare, false);
            const Pixels ring = DrawOneFlare(m_pDevice, flare, true);
            ASSERT_FALSE(whole.Empty());
            ASSERT_EQ(whole.argb.size(), ring.argb.size());
            // Texture coordinates interpolated over other triangles may
            // filter a texel a step or two apart; the ring leaves out only
            // light under a step a channel, so no pixel to which the whole
            // square adds two steps or more in a channel may be dark.
            int nWorst = 0, nMissing = 0;
            for (size_t i = 0; i < whole.argb.size(); ++i)
            {
                const uint32_t a = whole.argb[i], b = ring.argb[i];
                nWorst = std::max({nWorst, std::abs(Pixels::Red(a) - Pixels::Red(b)),
                                   std::abs(Pixels::Green(a) - Pixels::Green(b)),
                                   std::abs(Pixels::Blue(a) - Pixels::Blue(b))});
                const auto added = [](uint32_t colour) {
                    return Pixels::Red(colour) + Pixels::Green(colour) + Pixels::Blue(colour) -
                           (Pixels::Red(kSky) + Pixels::Green(kSky) + Pixels::Blue(kSky));
                };
                const auto most = [](uint32_t colour) {
                    return std::max({Pixels::Red(colour) - Pixels::Red(kSky), Pixels::Green(colour) - Pixels::Green(kSky),
                                     Pixels::Blue(colour) - Pixels::Blue(kSky)});
                };
                if (most(a) >= 2 && added(b) == 0)
                    ++nMissing;
            }
            EXPECT_LE(nWorst, 2) << strFile << " at " << c.nSize << " pixels, alpha " << (int)c.alpha;
            EXPECT_EQ(0, nMissing) << strFile << " at " << c.nSize << " pixels, alpha " << (int)c.alpha;
        }
    }

    // The thin wide ring is drawn as a ring with a hole, the soft glow as a
    // disc smaller than its square; a small flare is drawn whole.
    BillBoard ring(m_pDevice, "Flare09.jpg", 1500, placement, true);
    ASSERT_TRUE(ring.BuildLitShape());
    EXPECT_EQ(2u * BillBoard::kShapeSides, ring.m_ShapeVertices.size());
    BillBoard glow(m_pDevice, "Flare03.jpg", 1500, placement, true);
    glow.m_Alpha = 128;
    ASSERT_TRUE(glow.BuildLitShape());
    EXPECT_EQ(1u + BillBoard::kShapeSides, glow.m_ShapeVertices.size());
    float rInner = 0.0f, rOuter = 0.0f;
    ASSERT_TRUE(BillBoard::FindLitRing(glow.m_RadialLight, glow.m_Alpha, 256, rInner, rOuter));
    EXPECT_LT(rOuter, 0.95f);
    BillBoard small(m_pDevice, "Flare03.jpg", 383, placement, true);
    EXPECT_FALSE(small.BuildLitShape());
}
