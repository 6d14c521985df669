// The clouds' and skybox's set-up and the sky-layer passes on the fake
// device: what each object gets, what the passes leave behind.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Effects/MemoryStorage.h"
#include "../../Graphics/FakeDeviceTest.h"
#include "Effects/EffectManager.h"
#include "Effects/Material.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/RotationModifier.h"
#include "Scene/Scene.h"
#include "Scenery/Sky/SkyLayers.h"
#include "Scenery/Sky/SkyObjects.h"
#include "Utils/TuningControl.h"

namespace
{
// A geometry object with one triangle, so it has a render-queue part.
GeomObject* MakeObject(const char* pszName)
{
    const D3DXVECTOR3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const WORD indices[] = {0, 1, 2};
    GeomObject* pObject = new GeomObject(pszName);
    pObject->AddMesh(new Mesh(D3DFVF_XYZ, positions, 3, indices, 3));
    return pObject;
}

bool InQueue(const Scene& scene, GeomObject* pObject)
{
    for (RenderQueueObjectPart* pPart : scene.GetRenderQueue())
        if (pPart == pObject->GetPart(0))
            return true;
    return false;
}

class SkyPasses : public FakeDeviceTest
{
};

TEST_F(SkyPasses, CloudsAndSkyboxTurnAndGetTheirOverrides)
{
    {
        // One cloud layer of two: both rotations are made, kept and bound.
        Scene scene(m_pDevice);
        GeomObject* pClouds = MakeObject("Clouds01");
        scene.AddObject(pClouds);
        TuningControl tuning;
        *tuning.DefineValue("Clouds.RotationSpeed01", 0) = 0.002f;
        SkyLayers sky;
        sky.InitClouds(scene, tuning);
        ASSERT_EQ(2u, sky.GetModifiers().size());
        EXPECT_FLOAT_EQ(0.002f, sky.GetModifiers()[0]->m_fSpeed);
        EXPECT_TRUE(sky.GetModifiers()[1]->m_bStopped); // no key: speed 0
        tuning.NotifyChange("Clouds.RotationSpeed02", 0.5f);
        EXPECT_FLOAT_EQ(0.5f, sky.GetModifiers()[1]->m_fSpeed);
        EXPECT_EQ(CRotationModifier::kAxisZ, sky.GetModifiers()[0]->m_nAxis);
        EXPECT_EQ(CRotationModifier::kOwnFrame, sky.GetModifiers()[0]->m_nMode);
        // The layer turns with the tree (from its random start angle) and is
        // not fogged; the rest of its states stay as loaded.
        scene.GetRootObject()->UpdateTree();
        EXPECT_NE(1.0f, pClouds->m_WorldMatrix._11);
        EXPECT_TRUE(pClouds->m_bFogOverride);
        EXPECT_FALSE(pClouds->m_bFog);
        EXPECT_FALSE(pClouds->m_bSrcBlendOverride);
        EXPECT_FALSE(pClouds->m_bAlphaBlendOverride);
        // The missing layer is one line in the log, the present one none.
        EXPECT_NE(std::string::npos, LogSinceStart().find("No cloud layer \"Clouds02\" in the scene"));
        EXPECT_EQ(std::string::npos, LogSinceStart().find("\"Clouds01\""));
    }
    {
        Scene skyboxScene(m_pDevice);
        TuningControl tuning;
        SkyLayers sky;
        sky.InitSkybox(skyboxScene, tuning);
        EXPECT_NE(std::string::npos, LogSinceStart().find("FAILED to find skybox object.\n"));
        EXPECT_TRUE(sky.GetModifiers().empty());
        Scene mainScene(m_pDevice);
        sky.DrawSkybox(mainScene, skyboxScene); // nothing to draw, no crash
    }
    {
        Scene skyboxScene(m_pDevice);
        GeomObject* pSkybox = MakeObject("Skybox01");
        skyboxScene.AddObject(pSkybox);
        TuningControl tuning;
        *tuning.DefineValue("Skybox.RotationSpeed.Skybox01", 0) = 0.0f;
        SkyLayers sky;
        sky.InitSkybox(skyboxScene, tuning);
        ASSERT_EQ(1u, sky.GetModifiers().size());
        EXPECT_TRUE(sky.GetModifiers()[0]->m_bStopped); // the shipped 0 stands still
        EXPECT_EQ(static_cast<DWORD>(FALSE), pSkybox->m_dwZWrite);
        EXPECT_TRUE(pSkybox->m_bFogOverride && !pSkybox->m_bFog);
        EXPECT_TRUE(pSkybox->m_bAlphaBlendOverride && pSkybox->m_bAlphaBlend);
        EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), pSkybox->m_dwSrcBlend);
        EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), pSkybox->m_dwDestBlend);
        EXPECT_FALSE(pSkybox->GetMeshes()[0]->m_bCullTest);
    }
}

TEST_F(SkyPasses, TheSkyLayersDrawTheirObjectsAndLeaveTheFrameAsTheyFoundIt)
{
    Scene scene(m_pDevice);
    Camera* pCamera = new Camera("Camera01");
    pCamera->m_fNearPlane = 30.0f;
    pCamera->m_fFarPlane = 890000.0f;
    scene.AddObject(pCamera);
    scene.SetCurrentCamera(pCamera);
    GeomObject* pGradient = MakeObject("Skygradient01");
    GeomObject* pStar = MakeObject("FallingStar01");
    GeomObject* pMoon = MakeObject("PLANET_Moon");
    for (GeomObject* pObject : {pGradient, pStar, pMoon})
        scene.AddObject(pObject);
    ASSERT_TRUE(InQueue(scene, pStar));

    m_pCache->SetRenderState(D3DRS_FOGENABLE, TRUE);
    D3DXMATRIX before;
    D3DXMatrixScaling(&before, 2.0f, 3.0f, 4.0f);
    m_pCache->SetTransform(D3DTS_PROJECTION, &before);
    const unsigned nLevel = m_pCache->GetLevel();

    SkyLayers sky;
    for (bool bGlowMode : {false, true, false})
    {
        sky.DrawSkyLayers(scene, nullptr, bGlowMode);
        // Fog, projection and the state level as they were.
        EXPECT_EQ(static_cast<DWORD>(TRUE), m_pCache->GetRenderState(D3DRS_FOGENABLE));
        EXPECT_EQ(before, m_pCache->GetTransform(D3DTS_PROJECTION));
        EXPECT_EQ(nLevel, m_pCache->GetLevel());
        // Gradient and moon shown only for their draw: the scene's own pass
        // skips them.
        EXPECT_FALSE(pGradient->IsVisible());
        EXPECT_FALSE(pMoon->IsVisible());
        EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), pMoon->GetMeshes()[0]->m_dwCullMode);
    }
    // The falling star is drawn by this pass alone.
    EXPECT_EQ(pStar, sky.GetFallingStar());
    EXPECT_FALSE(InQueue(scene, pStar));
    EXPECT_TRUE(InQueue(scene, pGradient));
    // Still registered, so the scene deletes it with the rest at the end.
    EXPECT_EQ(pStar, scene.GetGeomObject("FallingStar01"));
    // Their overrides: no depth writes, no fog, blended over the sky.
    for (GeomObject* pObject : {pGradient, pStar})
    {
        EXPECT_EQ(static_cast<DWORD>(FALSE), pObject->m_dwZWrite) << pObject->GetName();
        EXPECT_TRUE(pObject->m_bFogOverride && !pObject->m_bFog) << pObject->GetName();
        EXPECT_FALSE(pObject->m_bAlphaBlendOverride) << pObject->GetName();
        EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), pObject->m_dwSrcBlend) << pObject->GetName();
        EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), pObject->m_dwDestBlend) << pObject->GetName();
    }
    // The moon keeps its loaded states.
    EXPECT_FALSE(pMoon->m_bSrcBlendOverride);
    EXPECT_FALSE(pMoon->m_bFogOverride);
    // The view is the camera's now (the sky pass activated it).
    EXPECT_EQ(pCamera->m_ViewMatrix, m_pCache->GetTransform(D3DTS_VIEW));
}

TEST_F(SkyPasses, ObjectsThatComeLateAreFoundAndTheMoonOnlyOnce)
{
    Scene scene(m_pDevice);
    SkyLayers sky;
    sky.DrawSkyLayers(scene, nullptr, false); // nothing there, no camera: no crash
    GeomObject* pGradient = MakeObject("Skygradient01");
    GeomObject* pMoon = MakeObject("PLANET_Moon");
    scene.AddObject(pGradient);
    scene.AddObject(pMoon);
    sky.DrawSkyLayers(scene, nullptr, false);
    // The gradient is looked up until found; the moon only on the first pass.
    EXPECT_EQ(pGradient, sky.GetSkyGradient());
    EXPECT_EQ(nullptr, sky.GetMoon());
    EXPECT_TRUE(pMoon->IsVisible());
    // What was missing at the first pass is logged once, not every frame;
    // the falling star is still missing.
    sky.DrawSkyLayers(scene, nullptr, false);
    const std::string log = LogSinceStart();
    for (const char* pszLine : {"No sky object \"Skygradient01\" in the scene", "No sky object \"FallingStar01\" in the scene"})
    {
        const size_t nFirst = log.find(pszLine);
        EXPECT_NE(std::string::npos, nFirst) << pszLine;
        EXPECT_EQ(std::string::npos, log.find(pszLine, nFirst + 1)) << pszLine;
    }
}
} // namespace

// The gradient and the space box are drawn area by area under the scissor:
// one pass again and again, whose states stay set from one area's draw to
// the next instead of being restored and set again between them; the
// scissor and the states come back at the end.
TEST_F(SkyPasses, DrawingInAreasSetsEachStateOnceAndPutsThemBack)
{
    MemoryStorage storage;
    storage.Add("Basic.xml", "<Effect><Name>Basic</Name><Condition/><Technique><Name>One</Name><Pass>"
                             "<RenderState State=\"TextureFactor\" Value=\"1\"/>"
                             "<Stage><TextureStageState State=\"ColorOp\" Value=\"SelectArg1\"/>"
                             "<SamplerState State=\"MagFilter\" Value=\"Linear\"/></Stage>"
                             "</Pass></Technique></Effect>");
    // A library over this storage alone (one made before reads the program's).
    delete g_pEffectManager;
    g_pEffectManager = nullptr;
    EffectManager::GetInstance(&storage);
    {
        Material material;
        material.SetName("Sky");
        std::unique_ptr<GeomObject> pObject(MakeObject("Skygradient01"));
        pObject->GetMeshes()[0]->m_bCullTest = false;
        pObject->GetMeshes()[0]->SetMaterial(&material);
        const std::vector<RECT> areas = {{0, 0, 10, 4}, {0, 4, 5, 8}, {6, 4, 10, 8}};
        const DWORD dwFactorBefore = m_pCache->GetRenderState(D3DRS_TEXTUREFACTOR);
        m_pDevice->ClearCalls();
        DrawInAreas(m_pDevice, areas, [&] { DrawObjectParts(m_pDevice, pObject.get()); });

        std::map<std::string, int> sent;
        std::vector<uint64_t> scissors; // the rectangle each draw had
        uint64_t nScissor = 0;
        for (const FakeCall& call : m_pDevice->Calls())
        {
            if (call.method == "SetScissorRect")
                nScissor = call.args[0];
            else if (call.method == "DrawIndexedPrimitive")
                scissors.push_back(nScissor);
            else if ((call.method == "SetRenderState" && call.args[0] == D3DRS_TEXTUREFACTOR)
                     || call.method == "SetTextureStageState" || call.method == "SetSamplerState")
                ++sent[call.method];
        }
        ASSERT_EQ(scissors.size(), areas.size()) << LogSinceStart();
        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_EQ(scissors[i], reinterpret_cast<uint64_t>(&areas[i])) << "draw " << i;
        // Set before the first draw, restored after the last.
        EXPECT_EQ((std::map<std::string, int>{
                      {"SetRenderState", 2}, {"SetSamplerState", 2}, {"SetTextureStageState", 2}}),
                  sent);
        EXPECT_NE(nScissor, reinterpret_cast<uint64_t>(&areas.back())) << "the rectangle put back";
        EXPECT_EQ(dwFactorBefore, m_pCache->GetRenderState(D3DRS_TEXTUREFACTOR));
        EXPECT_EQ(0u, m_pCache->GetRenderState(D3DRS_SCISSORTESTENABLE));
        EXPECT_FALSE(m_pCache->AreRestoresDeferred());
    }
    delete g_pEffectManager;
    g_pEffectManager = nullptr;
}
