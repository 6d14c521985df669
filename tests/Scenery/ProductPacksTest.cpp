// The player's own scene packs (player/packs, made by the pack tool at build
// time), loaded as the player loads them on the fake device: every object
// the scenery looks up by name is there, the cameras form the shot groups,
// the world is Z-up in metres at the scale of the near and far planes,
// every material finds an effect of the player's library, the lake mirrors
// the sky and the scattered plants stand in a few alpha-tested grove meshes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Effects/EffectManager.h"
#include "Effects/Map.h"
#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Utils/Log.h"

namespace
{
const char kMainPack[] = "Vellumar.SSS";
const char kSpacePack[] = "Space.SSS";
const char kPlanetsPack[] = "Planets.SSS";
const char kSkyboxPack[] = "Skybox2048.sss";

std::string LogSince(size_t nMark)
{
    const std::string strText = g_Log.GetText();
    return nMark <= strText.size() ? strText.substr(nMark) : strText;
}

bool StartsWith(const std::string& strText, const char* pszPrefix)
{
    return strText.compare(0, std::strlen(pszPrefix), pszPrefix) == 0;
}

// The three scenes of the player, loaded once for the suite from the packs
// this program carries as resources (named as the player names them).
class ProductPacks : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pDevice = new FakeDirect3DDevice9();
        CDeviceStateCache::Instance()->SetDevice(s_pDevice);
        const size_t nMark = g_Log.GetText().size();
        s_pMain = new Scene(s_pDevice);
        s_pSkybox = new Scene(s_pDevice);
        s_pPlanets = new Scene(s_pDevice);
        s_Counts[kMainPack] = s_pMain->ParseScenePack(kMainPack);
        s_Counts[kSpacePack] = s_pMain->ParseScenePack(kSpacePack);
        s_Counts[kPlanetsPack] = s_pPlanets->ParseScenePack(kPlanetsPack);
        s_Counts[kSkyboxPack] = s_pSkybox->ParseScenePack(kSkyboxPack);
        s_pMain->LoadScenePack(kMainPack, nullptr);
        s_pMain->LoadScenePack(kSpacePack, nullptr);
        s_pPlanets->LoadScenePack(kPlanetsPack, nullptr);
        s_pSkybox->LoadScenePack(kSkyboxPack, nullptr);
        for (Scene* pScene : {s_pMain, s_pSkybox, s_pPlanets})
            pScene->GetRootObject()->UpdateTree();
        s_strLoadLog = new std::string(LogSince(nMark));
    }
    static void TearDownTestSuite()
    {
        delete s_pMain;
        delete s_pSkybox;
        delete s_pPlanets;
        delete s_strLoadLog;
        // The effect library lets its files go while the storage still
        // stands, as the player's shutdown does.
        EffectManager* pLibrary = g_pEffectManager;
        g_pEffectManager = nullptr;
        delete pLibrary;
        CDeviceStateCache::Instance()->SetDevice(nullptr);
        s_pDevice->Release();
    }

    static FakeDirect3DDevice9* s_pDevice;
    static Scene* s_pMain;
    static Scene* s_pSkybox;
    static Scene* s_pPlanets;
    static std::map<std::string, int> s_Counts;
    static std::string* s_strLoadLog;
};

FakeDirect3DDevice9* ProductPacks::s_pDevice = nullptr;
Scene* ProductPacks::s_pMain = nullptr;
Scene* ProductPacks::s_pSkybox = nullptr;
Scene* ProductPacks::s_pPlanets = nullptr;
std::map<std::string, int> ProductPacks::s_Counts;
std::string* ProductPacks::s_strLoadLog = nullptr;
} // namespace

TEST_F(ProductPacks, EveryPackLoadsWithTheObjectsTheSceneryLooksUp)
{
    for (const auto& count : s_Counts)
        EXPECT_GT(count.second, 0) << count.first;
    EXPECT_EQ(s_strLoadLog->find("FAILED"), std::string::npos) << *s_strLoadLog;
    EXPECT_EQ(s_strLoadLog->find("ERROR"), std::string::npos) << *s_strLoadLog;

    for (const char* pszName : {"bb_Sun01", "bb_Sun02", "bb_SunGlare01", "Skygradient01", "Dummy_FallingStar_center01",
                                "Dummy_FallingStar01", "FallingStar01", "Space01", "Space02", "Space03",
                                "Dummy_meter01", "Dummy_meter02", "Clouds01", "Clouds02"})
        EXPECT_NE(s_pMain->GetGeomObject(pszName), nullptr) << pszName;
    EXPECT_NE(s_pSkybox->GetGeomObject("Skybox01"), nullptr);

    // The rig hangs together: centre, swing dummy, star.
    const Object* pStar = s_pMain->GetGeomObject("FallingStar01");
    ASSERT_NE(pStar, nullptr);
    ASSERT_NE(pStar->GetParent(), nullptr);
    EXPECT_EQ(pStar->GetParent()->GetName(), "Dummy_FallingStar01");
    ASSERT_NE(pStar->GetParent()->GetParent(), nullptr);
    EXPECT_EQ(pStar->GetParent()->GetParent()->GetName(), "Dummy_FallingStar_center01");

    // Background mountains and man-made objects, found by their prefixes.
    int nMountains = 0, nObjects = 0;
    for (const auto& entry : s_pMain->GetObjectNameMap())
    {
        const bool bGeometry = entry.second->GetType() == Object::kGeomObject;
        nMountains += bGeometry && StartsWith(entry.first, "Mountain");
        nObjects += bGeometry && StartsWith(entry.first, "Object");
    }
    EXPECT_GE(nMountains, 1);
    EXPECT_GE(nObjects, 1);

    // The Moon, with the diffuse map its effect draws.
    const GeomObject* pMoon = s_pPlanets->GetGeomObject("PLANET_Moon");
    ASSERT_NE(pMoon, nullptr);
    ASSERT_FALSE(pMoon->GetMeshes().empty());
    const Map* pDiffuse = pMoon->GetMeshes()[0]->GetMaterial()->GetMap(kSlotDiffuse);
    ASSERT_NE(pDiffuse, nullptr);
    EXPECT_FALSE(pDiffuse->GetTextures().empty());
}

TEST_F(ProductPacks, CamerasFormShotGroupsWithOneResumingGroupAndNoMisnamedCamera)
{
    const std::regex name("Camera(\\d+)_(\\d+)(c(\\d+))?.*");
    std::set<int> groups, resuming;
    std::set<std::string> misnamed;
    for (const auto& entry : s_pMain->GetObjectNameMap())
    {
        if (entry.second->GetType() != Object::kCamera)
            continue;
        std::smatch match;
        if (!std::regex_match(entry.first, match, name))
        {
            misnamed.insert(entry.first);
            continue;
        }
        const int nGroup = std::stoi(match[1].str());
        EXPECT_GE(nGroup, 1) << entry.first;
        EXPECT_GT(std::stoi(match[2].str()), 0) << entry.first;
        groups.insert(nGroup);
        if (match[3].matched)
            resuming.insert(nGroup);
        // Every shot plays a path: its key range is not empty.
        EXPECT_GT(entry.second->m_nAnimTimeEnd, entry.second->m_nAnimTimeStart) << entry.first;
    }
    EXPECT_GE(groups.size(), 3u);
    EXPECT_EQ(resuming.size(), 1u);
    // A camera outside the scheme makes no shot and puts a failure in every
    // run's log: the shipped scene has none.
    EXPECT_TRUE(misnamed.empty()) << *misnamed.begin();
    // Groups are numbered from 1 without gaps, so no shot falls on an empty group.
    EXPECT_EQ(*groups.rbegin(), static_cast<int>(groups.size()));
}

TEST_F(ProductPacks, TheWorldIsZUpInMetresAtTheScaleOfTheCameraPlanes)
{
    const Object* pMeter1 = s_pMain->FindObject("Dummy_meter01");
    const Object* pMeter2 = s_pMain->FindObject("Dummy_meter02");
    ASSERT_TRUE(pMeter1 && pMeter2);
    const D3DXVECTOR3 d = *pMeter2->GetPosition() - *pMeter1->GetPosition();
    EXPECT_NEAR(D3DXVec3Length(&d), 1.0f, 1e-4f);

    // The ground: tens of kilometres across, heights of hundreds of metres.
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& entry : s_pMain->GetObjectNameMap())
    {
        if (entry.second->GetType() != Object::kGeomObject || !StartsWith(entry.first, "Ground"))
            continue;
        float a[3], b[3];
        static_cast<const GeomObject*>(entry.second)->GetBoundingBoxMin(a, false);
        static_cast<const GeomObject*>(entry.second)->GetBoundingBoxMax(b, false);
        for (int i = 0; i < 3; ++i)
        {
            low[i] = std::min(low[i], a[i]);
            high[i] = std::max(high[i], b[i]);
        }
    }
    EXPECT_GE(high[0] - low[0], 20000.0f);
    EXPECT_GE(high[1] - low[1], 20000.0f);
    EXPECT_LT(high[2] - low[2], 3000.0f);

    // The sun stands where the sky's dusk Sun is, a few degrees below the
    // horizon, so the land hides its disc while its halo rises over the
    // ridge; inside the far plane, so the main scene still draws that halo.
    const Object* pSun = s_pMain->FindObject("bb_Sun01");
    ASSERT_NE(pSun, nullptr);
    const D3DXVECTOR3 sun = *pSun->GetPosition();
    const float fElevation = std::asin(sun.z / D3DXVec3Length(&sun)) * 57.2957795f;
    EXPECT_LT(fElevation, -3.0f);
    EXPECT_GT(fElevation, -12.0f);
    EXPECT_LT(D3DXVec3Length(&sun), 890000.0f);
}

TEST_F(ProductPacks, EveryMaterialFindsAnEffectOfThePlayersLibrary)
{
    const size_t nMark = g_Log.GetText().size();
    int nMaterials = 0;
    for (Scene* pScene : {s_pMain, s_pSkybox, s_pPlanets})
        for (const auto& entry : pScene->GetMaterials())
        {
            entry.second->UpdateEffect();
            ++nMaterials;
        }
    EXPECT_GT(nMaterials, 0);
    const std::string strLog = LogSince(nMark);
    EXPECT_EQ(strLog.find("FAILED"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("Error"), std::string::npos) << strLog;
}

TEST_F(ProductPacks, TheLakeMirrorsTheSkyAndTreesStandInGrovesOfAlphaTestedCrosses)
{
    // The lake's water over a cube of the sky (the fake device makes no
    // cube textures, so the effect it chooses with one shows only in the
    // player's pictures).
    const GeomObject* pLake = s_pMain->GetGeomObject("Lake01");
    ASSERT_NE(pLake, nullptr);
    ASSERT_FALSE(pLake->GetMeshes().empty());
    const Material* pWater = pLake->GetMeshes()[0]->GetMaterial();
    ASSERT_NE(pWater, nullptr);
    const std::string strSky = pWater->GetMap(kSlotEnvironment)->GetName();
    EXPECT_NE(strSky.find("SkyCube01.dds"), std::string::npos) << strSky;
    // The jetty's and the boat's images lie on the water as the same
    // ripples over a dark tone: opaque and drawn with the solid things, so
    // the lake beneath never shows through them and nothing sorts them.
    const GeomObject* pImage = s_pMain->GetGeomObject("LakeMirror01");
    ASSERT_NE(pImage, nullptr);
    ASSERT_FALSE(pImage->GetMeshes().empty());
    EXPECT_FALSE(pImage->GetMeshes()[0]->m_bAlpha);
    Material* pImageWater = pImage->GetMeshes()[0]->GetMaterial();
    ASSERT_NE(pImageWater, nullptr);
    pImageWater->UpdateEffect();
    EXPECT_EQ(pImageWater->GetBinding().m_Effect.GetName(), "BasicDiffuseCalm");
    EXPECT_EQ(pImageWater->GetMap(kSlotDiffuse)->GetName(), pWater->GetMap(kSlotDiffuse)->GetName());
    EXPECT_EQ(pImageWater->m_nAlphaRef, 0) << "every texel of the water passes";

    // Scattered trees and bushes: a few grove meshes of crossed quads over
    // one picture of all the plants, each part drawn alpha-tested with the
    // diffuse effect (its alpha tested against the material's reference),
    // two-sided and opaque (depth written, no sorting); plants standing
    // near a flight, if any, are upright billboards cut out the same way:
    // blended, their texels of partial alpha (the smaller levels' raised
    // for the test) showed the ground through a crown close by.
    int nGroves = 0, nBillboards = 0;
    for (const auto& entry : s_pMain->GetObjectNameMap())
    {
        if (entry.second->GetType() != Object::kGeomObject)
            continue;
        const GeomObject* pPlant = static_cast<const GeomObject*>(entry.second);
        // The mist on the lake and the cabin's lamps' light on it: upright
        // billboards blended over the water, not plants.
        if (StartsWith(entry.first, "bb_Mist") || StartsWith(entry.first, "bb_CabinGlints"))
        {
            EXPECT_TRUE(pPlant->m_bBillboard && pPlant->m_bUpright) << entry.first;
            ASSERT_FALSE(pPlant->GetMeshes().empty()) << entry.first;
            EXPECT_TRUE(pPlant->GetMeshes()[0]->m_bAlpha) << entry.first;
            continue;
        }
        const bool bGrove = StartsWith(entry.first, "Grove");
        // Every other billboard but the sun's and the chimney's smoke is a plant.
        const bool bBillboard = StartsWith(entry.first, "bb_") && !StartsWith(entry.first, "bb_Sun")
                                && !StartsWith(entry.first, "bb_CabinSmoke");
        if (!bGrove && !bBillboard)
            continue;
        ++(bGrove ? nGroves : nBillboards);
        if (bGrove)
            EXPECT_FALSE(pPlant->m_bBillboard) << entry.first;
        else
            EXPECT_TRUE(pPlant->m_bBillboard && pPlant->m_bUpright) << entry.first;
        ASSERT_FALSE(pPlant->GetMeshes().empty()) << entry.first;
        for (Mesh* pPart : pPlant->GetMeshes())
        {
            EXPECT_FALSE(pPart->m_bAlpha) << entry.first;
            Material* pLeaves = pPart->GetMaterial();
            ASSERT_NE(pLeaves, nullptr) << entry.first;
            pLeaves->UpdateEffect();
            // Shrubs each in a colour of their own take their light from
            // their vertices' colours; a material of plants whose vertices
            // carry none would draw them black or white by FoliageTint.
            const bool bTinted = (pPart->GetFVF() & D3DFVF_DIFFUSE) != 0;
            EXPECT_EQ(pLeaves->GetBinding().m_Effect.GetName(), bTinted ? "FoliageTint" : "BasicDiffuse")
                << entry.first << ", " << pLeaves->GetName();
            EXPECT_GT(pLeaves->m_nAlphaRef, 0) << entry.first;
            EXPECT_TRUE(pLeaves->m_bTwoSided) << entry.first;
        }
    }
    EXPECT_GT(nGroves, 0);
    // The meadows before the low shots: boulders (solid, lit by their ramp)
    // with tufts and bushes, one object a shot's patch, none a billboard.
    int nForegrounds = 0;
    for (const auto& entry : s_pMain->GetObjectNameMap())
    {
        if (entry.second->GetType() != Object::kGeomObject || !StartsWith(entry.first, "Foreground"))
            continue;
        ++nForegrounds;
        const GeomObject* pPatch = static_cast<const GeomObject*>(entry.second);
        EXPECT_FALSE(pPatch->m_bBillboard) << entry.first;
        ASSERT_FALSE(pPatch->GetMeshes().empty()) << entry.first;
        for (Mesh* pPart : pPatch->GetMeshes())
        {
            EXPECT_FALSE(pPart->m_bAlpha) << entry.first << ": drawn opaque, depth written, no sorting";
            // The bushes among the stones and tufts each in a colour of their own.
            Material* pMaterial = pPart->GetMaterial();
            ASSERT_NE(pMaterial, nullptr) << entry.first;
            pMaterial->UpdateEffect();
            if (pMaterial->GetBinding().m_Effect.GetName() == "FoliageTint")
                EXPECT_NE(pPart->GetFVF() & D3DFVF_DIFFUSE, 0u) << entry.first << ": tinted plants carry colours";
        }
    }
    EXPECT_GT(nForegrounds, 0);
    // The plants of a grove are one mesh, drawn at once: a draw a grove, never one a plant.
    EXPECT_LT(nGroves + nBillboards, 80) << "the plants are drawn in a few draws, not one each";
}
