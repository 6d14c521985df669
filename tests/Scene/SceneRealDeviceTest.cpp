// A scene pack drawn on Wine's real device through the render queue: the
// pack tool's DrawingScene (tests/Scene/packs) loaded into a scene and drawn
// at three points of its camera path. Each picture is checked where the
// camera sees the objects (their centres projected with the active camera):
// the lit red box, the blue box hidden behind the invisible occluder from in
// front and seen once the camera has moved round it, the half see-through
// pane blended over the box and over the background, and the bump-mapped
// panel whose two kinds of normal-map cells catch the light differently
// through its tangent stream. The pictures are saved as
// "DrawingScene<n>.png" in the working folder for a look. The same frames
// drawn with the scene's solid pass first and a far layer behind them must
// not change by a pixel.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Effects/EffectManager.h"
#include "Graphics/DeviceStateCache.h"
#include "PackFolder.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "SceneTestSupport.h"
#include "Support/Pixels.h"
#include "Support/SharedDeviceTest.h"
#include "Utils/Storage.h"
#include "Utils/Storage/DiskStorage.h"

namespace
{
const int kWidth = 512;
const int kHeight = 384;
const D3DCOLOR kBackground = D3DCOLOR_XRGB(40, 48, 40);
const D3DCOLOR kFarLayer = D3DCOLOR_XRGB(200, 40, 220);

class SceneRealDeviceTest : public SharedDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenDevice(TestDevice::Options::Window(kWidth, kHeight), CacheStart::Once);
        s_pPacks.reset(new PackFolder("packs"));
    }

    static void TearDownTestSuite()
    {
        s_pPacks.reset();
        delete g_pEffectManager;
        g_pEffectManager = nullptr;
        SharedDeviceTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        EffectManager::GetInstance(Storage::GetMainStorage()); // the player's effects, from our resources
        m_pScene.reset(new Scene(m_pDevice));
        m_pScene->LoadScenePack("DrawingScene.SSS", nullptr);
        Camera* pCamera = m_pScene->GetCurrentCamera();
        ASSERT_NE(nullptr, pCamera);
        pCamera->SetAspectRatio(static_cast<float>(kWidth) / kHeight);
        // The camera path plays from clock time 0, once, as the scenery starts it.
        SceneTest::SetClock(0.0);
        pCamera->StartAnimation(0.0f, static_cast<unsigned>(pCamera->m_nAnimTimeStart),
                                static_cast<unsigned>(pCamera->m_nAnimTimeEnd), 1.0f, 1, false, false);
    }

    void TearDown() override { m_pScene.reset(); }

    // One frame at the clock time, read back and saved.
    Pixels DrawFrame(double dSeconds, const char* pszFile)
    {
        SceneTest::SetClock(dSeconds);
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        pCache->SetRenderState(D3DRS_AMBIENT, m_pScene->GetAmbientColor());
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        EXPECT_EQ(S_OK, m_pDevice->BeginScene());
        m_pScene->Render();
        m_pDevice->EndScene();
        IDirect3DSurface9* pBackBuffer = nullptr;
        if (SUCCEEDED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        {
            D3DXSaveSurfaceToFileA(pszFile, D3DXIFF_PNG, pBackBuffer, nullptr, nullptr);
            pBackBuffer->Release();
        }
        return ReadBackBuffer(m_pDevice);
    }

    // A layer over the whole picture, as the sky passes draw theirs: no depth
    // written, tested, through the viewport's depth range (at the farthest
    // depth after a solid pass).
    void DrawFarLayer(bool bFarthest)
    {
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        D3DVIEWPORT9 saved;
        m_pDevice->GetViewport(&saved);
        D3DVIEWPORT9 viewport = saved;
        if (bFarthest)
            viewport.MinZ = viewport.MaxZ = 1.0f;
        m_pDevice->SetViewport(&viewport);
        pCache->PushStates();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXMATRIX world = pCache->GetTransform(D3DTS_WORLD), view = pCache->GetTransform(D3DTS_VIEW),
                         projection = pCache->GetTransform(D3DTS_PROJECTION);
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            pCache->SetTransform(type, &identity);
        pCache->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
        pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        struct Vertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        const Vertex quad[] = {{-1, -1, 0.5f, kFarLayer}, {-1, 1, 0.5f, kFarLayer}, {1, -1, 0.5f, kFarLayer},
                               {1, 1, 0.5f, kFarLayer}};
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        pCache->SetTransform(D3DTS_WORLD, &world);
        pCache->SetTransform(D3DTS_VIEW, &view);
        pCache->SetTransform(D3DTS_PROJECTION, &projection);
        pCache->PopStates();
        m_pDevice->SetViewport(&saved);
    }

    // One frame at the clock time as the player draws it: the far layer,
    // then the scene; with the solid pass first and the layer at the
    // farthest depth when bSolidPass. pAfterLayer gets the picture before
    // the scene's main pass, pnSolidParts the number of parts of the solid
    // pass.
    Pixels DrawLayeredFrame(double dSeconds, bool bSolidPass, Pixels* pAfterLayer = nullptr,
                            int* pnSolidParts = nullptr)
    {
        SceneTest::SetClock(dSeconds);
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        pCache->SetRenderState(D3DRS_AMBIENT, m_pScene->GetAmbientColor());
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        EXPECT_EQ(S_OK, m_pDevice->BeginScene());
        const int nSolidParts = bSolidPass ? m_pScene->RenderSolid() : 0;
        if (pnSolidParts)
            *pnSolidParts = nSolidParts;
        DrawFarLayer(bSolidPass);
        if (pAfterLayer)
        {
            m_pDevice->EndScene();
            *pAfterLayer = ReadBackBuffer(m_pDevice);
            EXPECT_EQ(S_OK, m_pDevice->BeginScene());
        }
        m_pScene->Render();
        m_pDevice->EndScene();
        return ReadBackBuffer(m_pDevice);
    }

    // Where a world point lands on the picture through the active camera.
    POINT Project(const D3DXVECTOR3& world) const
    {
        const Camera* pCamera = g_pActiveCamera;
        const D3DXMATRIX viewProjection = pCamera->m_ViewMatrix * pCamera->m_ProjectionMatrix;
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &viewProjection);
        POINT p = {static_cast<LONG>((clip.x + 1.0f) * 0.5f * kWidth),
                   static_cast<LONG>((1.0f - clip.y) * 0.5f * kHeight)};
        return p;
    }
    D3DXVECTOR3 Centre(const char* pszObject, const D3DXVECTOR3& offset = D3DXVECTOR3(0, 0, 0)) const
    {
        const GeomObject* pObject = m_pScene->GetGeomObject(pszObject);
        EXPECT_NE(nullptr, pObject) << pszObject;
        return pObject ? *pObject->Object::GetPosition() + offset : offset;
    }

    inline static std::unique_ptr<PackFolder> s_pPacks;
    std::unique_ptr<Scene> m_pScene;
};


std::string Describe(uint32_t argb)
{
    return "(" + std::to_string(Pixels::Red(argb)) + ", " + std::to_string(Pixels::Green(argb)) + ", " +
           std::to_string(Pixels::Blue(argb)) + ")";
}

bool IsBlue(uint32_t c)
{
    return Pixels::Blue(c) > 120 && Pixels::Red(c) < 60 && Pixels::Green(c) < 60;
}
} // namespace

TEST_F(SceneRealDeviceTest, TheCameraPathSeesTheSceneAsLaidOut)
{
    // From in front (start of the path), from half way and from the right
    // (near its end).
    const double times[] = {0.0, 1.0, 1.9};
    const int bgRed = (kBackground >> 16) & 0xFF, bgGreen = (kBackground >> 8) & 0xFF, bgBlue = kBackground & 0xFF;
    for (int nFrame = 0; nFrame < 3; ++nFrame)
    {
        SCOPED_TRACE("frame at " + std::to_string(times[nFrame]) + " s");
        const std::string strFile = "DrawingScene" + std::to_string(nFrame) + ".png";
        const Pixels pixels = DrawFrame(times[nFrame], strFile.c_str());
        ASSERT_FALSE(pixels.Empty());

        // The red box, lit, wherever the camera is: its centre falls on it.
        const POINT red = Project(Centre("RedBox"));
        const uint32_t cRed = pixels.At(red.x, red.y);
        EXPECT_GT(Pixels::Red(cRed), 100) << Describe(cRed);
        EXPECT_GT(Pixels::Red(cRed), 2 * Pixels::Blue(cRed)) << Describe(cRed);

        // The blue box: hidden from in front, where the occluder covers it
        // (nothing blue anywhere; the occluder itself is not drawn), seen from
        // the right once the camera has moved round the occluder.
        const POINT blue = Project(Centre("HiddenBox"));
        if (nFrame == 0)
        {
            EXPECT_FALSE(pixels.AnyIn(0, 0, kWidth, kHeight, IsBlue)) << "the occluded box was drawn";
            EXPECT_EQ(pixels.At(blue.x, blue.y) & 0xFFFFFF, kBackground & 0xFFFFFF);
        }
        if (nFrame == 2)
        {
            EXPECT_TRUE(IsBlue(pixels.At(blue.x, blue.y))) << Describe(pixels.At(blue.x, blue.y));
        }

        // From in front, the pane covers the box's middle and reaches past its
        // left edge over the background: its own yellow at half strength in
        // both places, with the box's red or the background showing through.
        if (nFrame == 0)
        {
            const POINT overBox = Project(Centre("Pane"));
            const POINT overSky = Project(Centre("Pane", D3DXVECTOR3(-2.6f, 0, 0)));
            const uint32_t cOverBox = pixels.At(overBox.x, overBox.y);
            const uint32_t cOverSky = pixels.At(overSky.x, overSky.y);
            SCOPED_TRACE("pane over the box " + Describe(cOverBox) + ", over the background " + Describe(cOverSky));
            EXPECT_NEAR(Pixels::Red(cOverSky), 128 + bgRed / 2, 12);
            EXPECT_NEAR(Pixels::Green(cOverSky), 128 + bgGreen / 2, 12);
            EXPECT_NEAR(Pixels::Blue(cOverSky), bgBlue / 2, 12);
            EXPECT_NEAR(Pixels::Green(cOverBox), 128, 12);
            EXPECT_GT(Pixels::Red(cOverBox), Pixels::Red(cOverSky) + 60);
            EXPECT_LT(Pixels::Blue(cOverBox), 12);
        }

        // The bump panel: its cells lean toward the light and away from it,
        // so along a row across it some pixels are bright and some dark.
        const POINT left = Project(Centre("BumpPanel", D3DXVECTOR3(-3.5f, 0, 0)));
        const POINT right = Project(Centre("BumpPanel", D3DXVECTOR3(3.5f, 0, 0)));
        int nBright = 0, nDark = 0;
        for (LONG x = left.x; x <= right.x; ++x)
        {
            const LONG y = left.y + (right.y - left.y) * (x - left.x) / std::max<LONG>(1, right.x - left.x);
            const int g = Pixels::Green(pixels.At(x, y));
            nBright += g > 150;
            nDark += g < 100;
        }
        EXPECT_GT(nBright, 2) << "bright cells on the bump panel";
        EXPECT_GT(nDark, 2) << "dark cells on the bump panel";
    }

    // Only the bump-mapped mesh was given a tangent stream.
    for (const auto& entry : m_pScene->GetObjectNameMap())
    {
        if (entry.second->GetType() != Object::kGeomObject)
            continue;
        const GeomObject* pObject = static_cast<const GeomObject*>(entry.second);
        for (const Mesh* pMesh : pObject->GetMeshes())
            EXPECT_EQ(static_cast<bool>(pMesh->GetTangentBuffer()), entry.first == "BumpPanel") << entry.first;
    }
}

TEST_F(SceneRealDeviceTest, TheSolidPassLeavesTheFarLayerOnlyTheBackgroundAndChangesNoPixel)
{
    const double times[] = {0.0, 1.9};
    for (double dSeconds : times)
    {
        SCOPED_TRACE("frame at " + std::to_string(dSeconds) + " s");
        const Pixels plain = DrawLayeredFrame(dSeconds, false);
        Pixels afterLayer;
        int nSolidParts = 0;
        const Pixels solidFirst = DrawLayeredFrame(dSeconds, true, &afterLayer, &nSolidParts);
        ASSERT_FALSE(plain.Empty() || solidFirst.Empty() || afterLayer.Empty());
        // The boxes: the pane (blended) and the bump panel (its pass reads
        // tangents) are left to the main pass.
        EXPECT_GE(nSolidParts, 1);

        // Before the main pass: the box is drawn and keeps the far layer off
        // it, the corner (nothing there) has the layer.
        const POINT red = Project(Centre("RedBox"));
        const uint32_t box = afterLayer.At(red.x, red.y);
        EXPECT_GT(Pixels::Red(box), Pixels::Green(box) + 40) << "not the red box: " << Describe(box);
        EXPECT_GT(Pixels::Red(box), Pixels::Blue(box) + 40) << "not the red box: " << Describe(box);
        EXPECT_EQ(kFarLayer & 0xFFFFFF, afterLayer.At(1, 1) & 0xFFFFFF) << Describe(afterLayer.At(1, 1));

        int nDiffering = 0;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                nDiffering += (plain.At(x, y) & 0xFFFFFF) != (solidFirst.At(x, y) & 0xFFFFFF) ? 1 : 0;
        EXPECT_EQ(0, nDiffering) << "pixels changed by the solid pass";
    }
}
