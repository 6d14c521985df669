// The main scene's set-up steps of the product's application, on the fake
// device with a small pack of their own (packs/SceneSetup.json) and the
// player's effects: the background mountains leave the scene's own drawing
// and are drawn once a frame in their pass, under their own fog; the light
// maps of the "Object" objects are tiled by the tuning, and follow it live.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Effects/EffectManager.h"
#include "Effects/Map.h"
#include "Effects/Material.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/FakeDeviceTest.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scenery/SceneryTuningValues.h"
#include "Support/PlayerRegistry.h"
#include "TestVellumarApp.h"

namespace
{
const char kTestApplicationName[] = "VellumarSceneSetupTest 3D Screensaver";
const char kTestProductKey[] = "Software\\Corvanta\\VellumarSceneSetupTest 3D Screensaver";
const char kPack[] = "SceneSetup.SSS";

class SceneSetupApp : public TestVellumarApp
{
public:
    SceneSetupApp() : TestVellumarApp("", kTestApplicationName) {}

    using CVellumarApp::DeleteMountains;
    using CVellumarApp::InitBackgrounds;
    using CVellumarApp::InitObjects;
    using CVellumarApp::m_Mountains;
};

// The pack's objects by the triangle count of their parts (see the pack).
const std::map<uint64_t, std::string> kPartsByTriangles = {
    {4, "Mountain01"}, {6, "MountainsFar/0"}, {8, "MountainsFar/1"}, {10, "BigMountain"}, {14, "Ground01"},
};

class SceneSetupTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        PlayerRegistry::DeleteKey(kTestProductKey);
        m_pApp.reset(new SceneSetupApp());
        ASSERT_TRUE(m_pApp->m_Tuning.LoadControlFile());
        m_pApp->m_pd3dDevice = m_pDevice;
        m_pScene = new Scene(m_pDevice);
        ASSERT_GT(m_pScene->ParseScenePack(kPack), 0);
        m_pScene->LoadScenePack(kPack, nullptr);
        Object* pEye = m_pScene->FindObject("Eye");
        ASSERT_NE(pEye, nullptr);
        m_pScene->SetCurrentCamera(static_cast<Camera*>(pEye));
        m_pApp->m_pMainScene = m_pScene;
    }

    void TearDown() override
    {
        if (m_pApp)
        {
            m_pApp->m_pMainScene = nullptr;
            m_pApp->DeleteMountains();
            m_pApp->m_pd3dDevice = nullptr;
        }
        delete m_pScene;
        m_pApp.reset();
        // The effect library lets its files go while the storage still stands.
        EffectManager* pLibrary = g_pEffectManager;
        g_pEffectManager = nullptr;
        delete pLibrary;
        PlayerRegistry::DeleteKey(kTestProductKey);
        FakeDeviceTest::TearDown();
    }

    // Each draw of a frame as "<part> under <fog colour>", in the order drawn.
    // The fog a frame starts under is what the last one left set: the state
    // cache sends no call for a value the device already has.
    struct Draw
    {
        std::string part;
        DWORD dwFogColor;
        DWORD dwFogDensityBits;
    };
    std::vector<Draw> DrawFrame()
    {
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        DWORD dwFogColor = pCache->GetRenderState(D3DRS_FOGCOLOR);
        DWORD dwDensity = pCache->GetRenderState(D3DRS_FOGDENSITY);
        m_pDevice->ClearCalls();
        EXPECT_EQ(S_OK, m_pApp->UpdateScene());
        std::vector<Draw> draws;
        for (const FakeCall& call : m_pDevice->Calls())
        {
            if (call.method == "SetRenderState" && call.args[0] == D3DRS_FOGCOLOR)
                dwFogColor = static_cast<DWORD>(call.args[1]);
            else if (call.method == "SetRenderState" && call.args[0] == D3DRS_FOGDENSITY)
                dwDensity = static_cast<DWORD>(call.args[1]);
            else if (call.method == "DrawIndexedPrimitive")
            {
                const auto it = kPartsByTriangles.find(call.args[5]);
                draws.push_back({it != kPartsByTriangles.end() ? it->second : "Object box", dwFogColor, dwDensity});
            }
        }
        return draws;
    }

    Map* LightMapOf(const char* pszObject)
    {
        GeomObject* pObject = m_pScene->GetGeomObject(pszObject);
        EXPECT_NE(pObject, nullptr) << pszObject;
        return pObject != nullptr ? pObject->GetMeshes()[0]->GetMaterial()->GetMap(kSlotLight) : nullptr;
    }

    std::unique_ptr<SceneSetupApp> m_pApp;
    Scene* m_pScene = nullptr;
};

// A mountain without meshes that counts how often it is deleted.
class CountedMountain : public GeomObject
{
public:
    CountedMountain(const char* pszName, int* pnDeleted) : GeomObject(pszName), m_pnDeleted(pnDeleted) {}
    ~CountedMountain() override { ++*m_pnDeleted; }

private:
    int* m_pnDeleted;
};

DWORD Bits(float fValue)
{
    return static_cast<DWORD>(FakeCallLog::Bits(fValue));
}
} // namespace

TEST_F(SceneSetupTest, MountainsLeaveTheSceneAndAreDrawnOnceAFrameUnderTheirOwnFog)
{
    m_pApp->InitBackgrounds();

    // Only geometry whose name begins with "Mountain", in name order.
    std::vector<std::string> taken;
    for (GeomObject* pMountain : m_pApp->m_Mountains)
        taken.push_back(pMountain->GetName());
    EXPECT_EQ(taken, (std::vector<std::string>{"Mountain01", "MountainsFar"}));
    EXPECT_EQ(m_pScene->FindObject("Mountain01"), nullptr);
    EXPECT_EQ(m_pScene->FindObject("MountainsFar"), nullptr);
    EXPECT_NE(m_pScene->FindObject("BigMountain"), nullptr);
    ASSERT_NE(m_pScene->FindObject("MountainCam"), nullptr);
    EXPECT_EQ(m_pScene->FindObject("MountainCam")->GetType(), Object::kCamera);

    const FogParams mountainFog = ReadFogRecord(m_pApp->m_Tuning, "Fog.Mountains.");
    const FogParams sceneFog = ReadFogRecord(m_pApp->m_Tuning, "Fog.");
    ASSERT_NE(mountainFog.dwColor, sceneFog.dwColor) << "the shipped fogs must differ for this test";
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        SCOPED_TRACE(nFrame == 0 ? "first frame" : "second frame");
        std::map<std::string, int> drawn;
        for (const Draw& draw : DrawFrame())
        {
            ++drawn[draw.part];
            const bool bMountain = draw.part.compare(0, 8, "Mountain") == 0;
            const FogParams& fog = bMountain ? mountainFog : sceneFog;
            EXPECT_EQ(draw.dwFogColor, fog.dwColor) << draw.part;
            EXPECT_EQ(draw.dwFogDensityBits, Bits(fog.fDensity)) << draw.part;
        }
        // Every part once: the mountains in their pass only, the rest in the scene's.
        for (const auto& part : kPartsByTriangles)
            EXPECT_EQ(drawn[part.second], 1) << part.second;
        EXPECT_EQ(drawn["Object box"], 4);
    }
}

// The ranges share their effect, so one range's pass leaves the device as
// the next one's wants it: between two ranges' draws no state goes to the
// device twice (restored, then set again to what it was).
TEST_F(SceneSetupTest, OneRangeAfterAnotherSendsNoStateTwice)
{
    m_pApp->InitBackgrounds();
    DrawFrame();
    m_pDevice->ClearCalls();
    EXPECT_EQ(S_OK, m_pApp->UpdateScene());
    std::map<std::string, int> sent; // since the last range's draw
    std::string strLast;             // what the last draw drew
    int nRangeGaps = 0;
    for (const FakeCall& call : m_pDevice->Calls())
    {
        if (call.method == "DrawIndexedPrimitive")
        {
            const auto it = kPartsByTriangles.find(call.args[5]);
            const std::string strPart = it != kPartsByTriangles.end() ? it->second : "Object box";
            const bool bRange = strPart.compare(0, 8, "Mountain") == 0;
            if (bRange && strLast.compare(0, 8, "Mountain") == 0)
            {
                ++nRangeGaps;
                for (const auto& state : sent)
                    EXPECT_LE(state.second, 1) << state.first << " between " << strLast << " and " << strPart;
            }
            sent.clear();
            strLast = strPart;
        }
        else if (call.method == "SetRenderState" || call.method == "SetTextureStageState"
                 || call.method == "SetSamplerState")
        {
            std::string strKey = call.method;
            for (size_t i = 0; i + 1 < call.args.size(); ++i)
                strKey += " " + std::to_string(call.args[i]);
            ++sent[strKey];
        }
    }
    EXPECT_EQ(nRangeGaps, 2) << "the three ranges' draws one after another";
}

// Out of the scene's name map, the mountains are no longer the scene's to
// delete: the application's teardown deletes them, once, before the
// framework deletes the main scene.
TEST_F(SceneSetupTest, TheMountainsTakenOutOfTheSceneAreDeletedOnceAtTeardown)
{
    int nDeleted = 0;
    m_pScene->AddObject(new CountedMountain("MountainCounted", &nDeleted));
    m_pApp->InitBackgrounds();
    ASSERT_EQ(m_pApp->m_Mountains.size(), 3u);
    DrawFrame();

    m_pApp->OnDeleteResources();
    EXPECT_EQ(nDeleted, 1);
    EXPECT_TRUE(m_pApp->m_Mountains.empty());
    m_pApp->m_pMainScene = nullptr;
    delete m_pScene;
    m_pScene = nullptr;
    EXPECT_EQ(nDeleted, 1) << "deleted once";
}

TEST_F(SceneSetupTest, TheObjectsLightMapsFollowTheTuningsTilingLive)
{
    m_pApp->InitObjects();
    TuningControl& tuning = m_pApp->m_Tuning;
    *tuning.GetValueRef("LightmapsTexCoord.TileX") = 30.0f;
    tuning.NotifyChange("LightmapsTexCoord.TileX", 30.0f);
    *tuning.GetValueRef("LightmapsTexCoord.TileY") = 20.0f;
    tuning.NotifyChange("LightmapsTexCoord.TileY", 20.0f);

    struct Case
    {
        const char* pszObject;
        bool bTiled;
        float fTileX;
        float fTileY;
    };
    const Case tiled[] = {
        {"ObjectCabin01", true, 30.0f, 20.0f}, // two objects share one material
        {"ObjectJetty01", true, 30.0f, 20.0f},
        {"FarmObject01", false, 1.0f, 1.0f}, // not an "Object" name
        {"Ground01", false, 1.0f, 1.0f},
    };
    auto expectTiling = [&](const Case& c) {
        Map* pLightMap = LightMapOf(c.pszObject);
        ASSERT_NE(pLightMap, nullptr) << c.pszObject;
        const D3DXMATRIX& m = pLightMap->GetTransform();
        EXPECT_FLOAT_EQ(m._11, c.fTileX) << c.pszObject;
        EXPECT_FLOAT_EQ(m._22, c.fTileY) << c.pszObject;
        EXPECT_FLOAT_EQ(m._12 + m._21 + m._31 + m._32, 0.0f) << c.pszObject << ": no rotation, no scrolling";
        EXPECT_EQ(pLightMap->GetTextureTransformFlags(),
                  static_cast<DWORD>(c.bTiled ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE))
            << c.pszObject;
    };
    DrawFrame();
    for (const Case& c : tiled)
        expectTiling(c);
    // The object without a light-map texture gets the tiling too, but
    // nothing of it reaches the drawing.
    if (Map* pNoLightMap = LightMapOf("ObjectStones01"))
    {
        EXPECT_TRUE(pNoLightMap->GetTextures().empty());
        EXPECT_EQ(pNoLightMap->GetTextureTransformFlags(), static_cast<DWORD>(D3DTTFF_DISABLE));
    }

    // A change in the tuning panel re-tiles at once.
    *tuning.GetValueRef("LightmapsTexCoord.TileX") = 4.0f;
    tuning.NotifyChange("LightmapsTexCoord.TileX", 4.0f);
    DrawFrame();
    expectTiling({"ObjectJetty01", true, 4.0f, 20.0f});
}

// A pack without either kind still runs: each step logs what the scene
// lacks, and the frame draws the rest.
TEST_F(SceneSetupTest, ASceneWithoutMountainsOrObjectsSaysSoAndDrawsTheRest)
{
    for (const char* pszName : {"Mountain01", "MountainsFar", "ObjectCabin01", "ObjectJetty01", "ObjectStones01"})
        m_pScene->RemoveObject(m_pScene->FindObject(pszName));
    m_pApp->InitBackgrounds();
    m_pApp->InitObjects();
    EXPECT_TRUE(m_pApp->m_Mountains.empty());
    const std::string log = LogSinceStart();
    EXPECT_NE(log.find("No object \"Mountain*\" in the scene: no background mountains"), std::string::npos) << log;
    EXPECT_NE(log.find("No object \"Object*\" in the scene: no light maps to tile"), std::string::npos) << log;
    EXPECT_TRUE(m_pApp->m_Tuning.HasKey("LightmapsTexCoord.TileX"));
    EXPECT_TRUE(m_pApp->m_Tuning.HasKey("LightmapsTexCoord.TileY"));

    std::map<std::string, int> drawn;
    for (const Draw& draw : DrawFrame())
        ++drawn[draw.part];
    EXPECT_EQ(drawn, (std::map<std::string, int>{{"BigMountain", 1}, {"Ground01", 1}, {"Object box", 1}}));
}
