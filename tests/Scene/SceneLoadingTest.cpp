// Packs made by the pack tool (tests/Scene/packs: SceneLoadFirst,
// SceneLoadSecond, CorruptMeshes) built into scenes on the fake device: the
// tree, registry, materials, lights, cameras and meshes against the values
// the tool wrote, the faults the loader guards against, and the tuning
// binding.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <windows.h>

#include "Effects/EffectManager.h"
#include "Effects/Material.h"
#include "FakeDeviceLightsTest.h"
#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "PackFolder.h"
#include "SceneTestSupport.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Mesh.h"
#include "Scene/OccluderSet.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"
#include "Utils/TuningControl.h"

namespace
{
const char kPackFolder[] = "packs";
const char kFirst[] = "SceneLoadFirst.SSS";
const char kSecond[] = "SceneLoadSecond.SSS";
const char kCorrupt[] = "CorruptMeshes.SSS";

// Swaps the pack's extension for ".expected.json", so "SceneLoadFirst.SSS" reads
// packs/SceneLoadFirst.expected.json. A file that won't open fails the test without stopping it
// and gives a null json, which is why the first test asserts is_object before it counts entries.
nlohmann::json ExpectedMessage(const std::string& strPack)
{
    std::ifstream file(std::string(kPackFolder) + "/" + strPack.substr(0, strPack.rfind('.')) + ".expected.json");
    EXPECT_TRUE(file.good()) << strPack;
    return file.good() ? nlohmann::json::parse(file)["message"] : nlohmann::json();
}

// The log only has to be read from the length it had before a load, so lines of earlier tests
// can't satisfy a search. If the text has become shorter than the mark, the whole text is
// returned, since substr would throw for a start past the end.
std::string LogSince(size_t nMark)
{
    const std::string strText = g_Log.GetText();
    return nMark <= strText.size() ? strText.substr(nMark) : strText;
}

// CRC-32 as the pack tool gives it for byte blobs.
uint32_t Crc32(const void* pData, size_t nSize)
{
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < nSize; ++i)
    {
        crc ^= p[i];
        // One bit per step, low bit first. 0u - (crc & 1u) is all ones when the low bit is set and
        // 0 otherwise, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion belongs to the checksum: empty input leaves 0xFFFFFFFF and so gives 0.
    return ~crc;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

// Keeps the calls in the order they come, so a test can check the count, the numbering and the
// total together.
class RecordingProgress : public Scene::CLoadingProgressHandler
{
public:
    void OnLoadingProgress(int nItem, int nTotal) override { m_Calls.push_back({nItem, nTotal}); }
    std::vector<std::pair<int, int>> m_Calls;
};

// The packs' folder in front of the main storage and the fake device behind
// the state cache, for the whole suite; a fresh scene for each test.
class SceneLoading : public FakeDeviceLightsTest
{
protected:
    static void SetUpTestSuite()
    {
        s_pPacks.reset(new PackFolder(kPackFolder));
    }
    static void TearDownTestSuite()
    {
        s_pPacks.reset();
    }
    // The base fixture goes first because the scene's constructor takes m_pDevice.
    void SetUp() override
    {
        FakeDeviceLightsTest::SetUp();
        m_pScene.reset(new Scene(m_pDevice));
    }
    // The reverse of SetUp: the scene is destroyed while the base fixture still stands. A test
    // that has already reset the scene does no harm, as resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_pScene.reset();
        FakeDeviceLightsTest::TearDown();
    }

    // A missing object is recorded as a failure but the null is still returned. Tests that
    // dereference the result directly rely on the pack holding that name.
    GeomObject* Geom(const char* pszName)
    {
        GeomObject* pObject = m_pScene->GetGeomObject(pszName);
        EXPECT_NE(pObject, nullptr) << pszName;
        return pObject;
    }
    // The type is checked before the cast, so an object of another kind under that name gives null
    // and a failure instead of a wrongly typed pointer.
    Light* FindLight(const char* pszName)
    {
        Object* pObject = m_pScene->FindObject(pszName);
        EXPECT_TRUE(pObject && pObject->GetType() == Object::kLight) << pszName;
        return pObject && pObject->GetType() == Object::kLight ? static_cast<Light*>(pObject) : nullptr;
    }
    // Both a null object and one without a parent give "(none)", so a comparison with a real
    // parent name fails with a readable message instead of crashing.
    static std::string ParentOf(const Object* pObject)
    {
        return pObject && pObject->GetParent() ? pObject->GetParent()->GetName() : std::string("(none)");
    }

    // Shared by the tests of the suite: made once before the first and dropped after the last,
    // while each test gets its own scene.
    inline static std::unique_ptr<PackFolder> s_pPacks;
    std::unique_ptr<Scene> m_pScene;
};

} // namespace

TEST_F(SceneLoading, FirstPackBuildsTheTreeTheToolWrote)
{
    RecordingProgress progress;
    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack(kFirst, &progress);
    const std::string strLog = LogSince(nMark);
    const nlohmann::json pack = ExpectedMessage(kFirst);
    ASSERT_TRUE(pack.is_object());

    // One progress step per entry but the environment, counted from 0
    // against the parse's total.
    const int nItems = static_cast<int>(pack["textureImage"].size() + pack["material"].size()
                                        + pack["geomObject"].size() + pack["light"].size() + pack["camera"].size());
    // Stops the test on a wrong count, because the loop below indexes m_Calls up to nItems.
    ASSERT_EQ(progress.m_Calls.size(), static_cast<size_t>(nItems));
    for (int i = 0; i < nItems; ++i)
        EXPECT_EQ(progress.m_Calls[i], std::make_pair(i, nItems));

    // Names, kinds and parents. Parent names that name nothing, or that
    // would make a loop, hang below the root.
    const std::set<std::string> toRoot = {"Orphan", "LoopB", "Selfish"};
    // ASSERT_NE inside the lambda leaves only the lambda, so one missing object doesn't end the
    // outer loops. An absent parentName reads as an empty string, which stands for the root just
    // as the names in toRoot do.
    auto checkObject = [&](const nlohmann::json& object, int nType) {
        const std::string strName = object["name"];
        const Object* pObject = m_pScene->FindObject(strName);
        ASSERT_NE(pObject, nullptr) << strName;
        EXPECT_EQ(pObject->GetType(), nType) << strName;
        const std::string strParent = object.value("parentName", std::string());
        const std::string strExpected = strParent.empty() || toRoot.count(strName) ? "SceneRoot" : strParent;
        EXPECT_EQ(ParentOf(pObject), strExpected) << strName;
    };
    for (const nlohmann::json& geom : pack["geomObject"])
    {
        checkObject(geom["object"], Object::kGeomObject);
        const GeomObject* pObject = m_pScene->GetGeomObject(geom["object"]["name"]);
        // An object without mesh frames must have no meshes. With several frames only the first is
        // compared, as the loader builds meshes from that one alone.
        const nlohmann::json frames = geom.value("meshFrame", nlohmann::json::array());
        const nlohmann::json meshes = frames.empty() ? nlohmann::json::array() : frames[0]["mesh"];
        ASSERT_EQ(pObject->GetMeshes().size(), meshes.size()) << pObject->GetName();
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            const Mesh* pMesh = pObject->GetMeshes()[i];
            // A mesh message without a material name is expected to carry a material with an empty
            // name, not a null material.
            EXPECT_EQ(pMesh->GetMaterial()->GetName(), meshes[i].value("materialName", std::string()));
            EXPECT_EQ(pMesh->GetVertexCount(), meshes[i]["numVertices"].get<unsigned>());
            // Three indices make a triangle; a message without numIndices counts as 0 and so
            // expects no triangles.
            EXPECT_EQ(pMesh->GetTriangleCount(), meshes[i].value("numIndices", 0u) / 3);
        }
    }
    for (const nlohmann::json& light : pack["light"])
        checkObject(light["object"], Object::kLight);
    for (const nlohmann::json& camera : pack["camera"])
        checkObject(camera["object"], Object::kCamera);
    // The loop is cut at one link only: LoopA keeps LoopB as its parent, while LoopB, which asked
    // for LoopA, goes to the root and gets the error line.
    EXPECT_EQ(ParentOf(m_pScene->FindObject("LoopA")), "LoopB");
    EXPECT_TRUE(Contains(strLog, "ERROR: object \"LoopB\" cannot be a child of \"LoopA\""));
    EXPECT_TRUE(Contains(strLog, "ERROR: object \"Selfish\" cannot be a child of \"Selfish\""));
    EXPECT_EQ(m_pScene->GetRootObject()->GetName(), "SceneRoot");
    EXPECT_EQ(m_pScene->GetCurrentCamera(), m_pScene->FindObject("Camera01"));

    // World matrices are ready: the rock sits on the ground.
    const Object* pRock = m_pScene->FindObject("Rock");
    // The fourth row of the matrix holds the translation, so these are the y and z of the rock's
    // world position. They are read straight after the load, with no update in between.
    EXPECT_FLOAT_EQ(pRock->m_WorldMatrix._42, -1.0f);
    EXPECT_FLOAT_EQ(pRock->m_WorldMatrix._43, 3.0f);

    // Materials of the pack by name; no default material enters the map.
    for (const nlohmann::json& material : pack["material"])
        EXPECT_NE(m_pScene->FindMaterial(material["name"]), nullptr);
    // Equal sizes also rule out extra entries, such as the default material made for a mesh that
    // asks for a name the pack doesn't have.
    EXPECT_EQ(m_pScene->GetMaterials().size(), pack["material"].size());
    EXPECT_EQ(m_pScene->FindMaterial("NoSuchMaterial"), nullptr);
}

TEST_F(SceneLoading, RegistrationGivesRolesByName)
{
    m_pScene->LoadScenePack(kFirst, nullptr);

    struct Case
    {
        const char* pszName;
        bool bBillboard;
        bool bUpright;
    } billboards[] = {{"bb2_Flare", true, false}, {"bb_Tree", true, true}, {"bb2Plain", false, true}};
    // The three names tell the prefixes apart: "bb2_" gives a billboard that isn't upright, "bb_"
    // an upright one, and "bb2" without the underscore no billboard at all, with the upright flag
    // at true.
    for (const Case& c : billboards)
    {
        const Object* pObject = m_pScene->FindObject(c.pszName);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->m_bBillboard, c.bBillboard) << c.pszName;
        EXPECT_EQ(pObject->m_bUpright, c.bUpright) << c.pszName;
    }

    // Occluders: a name holding "Occluder" (case counts) and meshes.
    GeomObject* pOccluder = Geom("WallOccluder01");
    // An occluder mesh serves only to hide others: it is neither drawn nor tested against the
    // occluders itself, and its one quad goes into the set with the object as owner.
    EXPECT_FALSE(pOccluder->m_bVisible);
    EXPECT_FALSE(pOccluder->m_bOccludable);
    ASSERT_EQ(m_pScene->GetOccluderSet()->GetQuads().size(), 1u);
    EXPECT_EQ(m_pScene->GetOccluderSet()->GetQuads()[0].pOwner, pOccluder);
    // These two each miss one condition, the capital letter or the meshes, and so stay ordinary
    // visible objects.
    EXPECT_TRUE(Geom("occluder_lowercase")->m_bVisible);
    EXPECT_TRUE(Geom("EmptyOccluder")->m_bVisible);

    // One render-queue part per mesh of every registered geometry object,
    // and each mesh knows the scene's occluders.
    size_t nParts = 0;
    // Counting through the name map takes in just the registered objects, which are the ones
    // expected to have parts in the render queue.
    for (const auto& entry : m_pScene->GetObjectNameMap())
        if (entry.second->GetType() == Object::kGeomObject)
            for (Mesh* pMesh : static_cast<GeomObject*>(entry.second)->GetMeshes())
            {
                ++nParts;
                EXPECT_EQ(pMesh->m_pOccluderSet, m_pScene->GetOccluderSet());
            }
    EXPECT_EQ(m_pScene->GetRenderQueue().size(), nParts);

    // Getting and removing.
    EXPECT_EQ(m_pScene->GetGeomObject("Camera01"), nullptr);
    EXPECT_EQ(m_pScene->GetGeomObject("Nobody"), nullptr);
    GeomObject* pRock = Geom("Rock");
    Object* pGround = m_pScene->FindObject("Ground");
    // Removal takes the object out of the name map and its parts out of the queue, here one part
    // for the rock's single mesh. It leaves the tree alone, so the object must also be detached
    // from its parent before it is deleted, or the ground would keep a dangling child.
    m_pScene->RemoveObject(pRock);
    EXPECT_EQ(m_pScene->GetGeomObject("Rock"), nullptr);
    EXPECT_EQ(m_pScene->GetRenderQueue().size(), nParts - 1);
    EXPECT_EQ(pRock->GetParent(), pGround); // still in the tree
    pGround->RemoveChild(pRock);
    delete pRock; // ours now
}

TEST_F(SceneLoading, EnvironmentAndLightExclusions)
{
    m_pScene->LoadScenePack(kFirst, nullptr);
    // (0.5, 1.2, -0.1) with alpha 1.
    EXPECT_EQ(m_pScene->GetAmbientColor(), 0xFF80FF00u);
    EXPECT_FALSE(Geom("Wall")->m_bAmbientOverride);
    EXPECT_TRUE(Geom("Ground")->m_bAmbientOverride);
    // The object gets the scene's packed colour: 0.5 becomes 0x80, 1.2 is cut to 0xFF, -0.1 is cut
    // to 0x00, and the alpha of 1 gives the leading 0xFF.
    EXPECT_EQ(Geom("Ground")->m_dwAmbient, 0xFF80FF00u);

    Light* pSpot = FindLight("Spot01");
    Light* pLamp7 = FindLight("Lamp07");
    // Comparing vectors checks the order as well. Spot01 comes before Lamp07 here, so the list
    // doesn't follow the name order that the scene's own light list has.
    EXPECT_EQ(Geom("Wall")->m_ExcludedLights, (std::vector<Light*>{pSpot, pLamp7}));
    EXPECT_TRUE(Geom("Wall")->m_bHasExcludedLights);
    EXPECT_EQ(Geom("Painted")->m_ExcludedLights, (std::vector<Light*>{pSpot}));
    EXPECT_FALSE(Geom("Ground")->m_bHasExcludedLights);

    // Ten lights, registered in name order, enabled and numbered.
    ASSERT_EQ(m_pScene->GetLights().size(), 10u);
    for (size_t i = 0; i < m_pScene->GetLights().size(); ++i)
    {
        EXPECT_TRUE(m_pScene->GetLights()[i]->m_bEnabled);
        // Right after the load the index is just the place in the list, so it can run past the
        // eight slots: the tenth light has 9. The light set's update below gives out the real
        // slots.
        EXPECT_EQ(m_pScene->GetLights()[i]->m_nDeviceLightIndex, static_cast<int>(i));
        EXPECT_EQ(m_pScene->GetLights()[i]->m_pDevice, m_pDevice);
    }
    EXPECT_EQ(pSpot->m_Light.Type, D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(pSpot->m_Light.Phi, 1.0f);
    EXPECT_EQ(FindLight("Sun.Main 1")->m_Light.Type, D3DLIGHT_DIRECTIONAL);
    // A light below a moved object sits where its parent put it.
    EXPECT_FLOAT_EQ(FindLight("Lamp08")->m_Light.Position.x, 2.0f);
    EXPECT_FLOAT_EQ(FindLight("Lamp08")->m_Light.Position.y, 1.0f);

    // The frame: the first eight lights take the slots.
    m_pScene->GetLightSet()->Update();
    // Ten lights compete for eight slots, so the last two in name order get none.
    EXPECT_EQ(m_pCache->m_nEnabledLights, 8);
    EXPECT_EQ(m_pScene->GetLightSet()->GetActiveLights().size(), 8u);

    // Drawing the wall switches its excluded lights off around the draw:
    // Lamp07 holds a slot, Spot01 (ninth by name) none this frame.
    EXPECT_EQ(pSpot->m_nDeviceLightIndex, -1);
    // Read after the update, since that is what assigns the slot. Lamp07 is seventh by name, hence
    // slot 6, while Spot01 went from 8 at registration to -1.
    const uint64_t nLampSlot = static_cast<uint64_t>(pLamp7->m_nDeviceLightIndex);
    EXPECT_EQ(nLampSlot, 6u);
    // Forgets the calls made by the load and the light update, so that only those of the wall's
    // draw are compared below.
    m_pDevice->ClearCalls();
    GeomObject* pWall = Geom("Wall");
    // No camera is active here: the wall's mesh skips the frustum test.
    pWall->GetMeshes()[0]->m_bCullTest = false;
    pWall->Render(m_pDevice, 0);
    std::vector<std::pair<uint64_t, uint64_t>> switches;
    for (const FakeCall& call : m_pDevice->CallsTo("LightEnable"))
        switches.push_back({call.args[0], call.args[1]});
    // One switch off and one back on, for slot 6 alone. Spot01 is excluded too, but with index -1
    // it has no slot to switch, and a call for it would show up here as an extra pair.
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{nLampSlot, FALSE}, {nLampSlot, TRUE}};
    EXPECT_EQ(switches, expected);
    EXPECT_EQ(m_pCache->m_nEnabledLights, 8);

    // The scene's lights go with it, and so does the cache's pointer to them.
    EXPECT_EQ(m_pCache->m_pCurrentLightSet, m_pScene->GetLightSet());
    // From here on the object and light pointers taken above are dead; only the cache may still be
    // looked at.
    m_pScene.reset();
    EXPECT_EQ(m_pCache->m_pCurrentLightSet, nullptr);
}

TEST_F(SceneLoading, MeshesFromEveryKindOfMessage)
{
    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack(kFirst, nullptr);
    const std::string strLog = LogSince(nMark);
    const ScenePack::Scene* pNone = m_pScene->FindParsedPack(kFirst);
    EXPECT_EQ(pNone, nullptr) << "the parsed pack is freed after the load";

    // A static 0x112 grid: reordered for the vertex cache, same triangles.
    const Mesh* pGround = Geom("Ground")->GetMeshes()[0];
    EXPECT_EQ(pGround->GetFVF(), 0x112u);
    // 0x112 is a position of 12 bytes, a normal of 12 and one texture-coordinate set of 8,
    // together 32.
    EXPECT_EQ(pGround->GetStride(), 32u);
    EXPECT_EQ(pGround->m_pVertexBuffer->GetName(), "Ground_mesh00");
    EXPECT_EQ(pGround->m_pIndexBuffer->GetName(), "Ground_mesh00");
    EXPECT_EQ(pGround->m_pVertexBuffer->GetUsage(), static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    // Indices are 16-bit words, so the buffer's size in bytes is twice their count.
    EXPECT_EQ(pGround->m_pIndexBuffer->GetSize(), pGround->GetIndexData().size() * 2);
    // The buffers' copies are the mesh's data.
    EXPECT_EQ(0, memcmp(pGround->m_pVertexBuffer->GetData(), pGround->GetVertexData().data(),
                        pGround->GetVertexData().size()));
    EXPECT_EQ(0, memcmp(pGround->m_pIndexBuffer->GetData(), pGround->GetIndexData().data(),
                        pGround->GetIndexData().size() * 2));

    const Mesh* pWall = Geom("Wall")->GetMeshes()[0];
    EXPECT_EQ(pWall->GetFVF(), 0x212u);
    // 0x212 differs from the ground's format by a second texture-coordinate set, 8 bytes more: 12
    // + 12 + 16 = 40.
    EXPECT_EQ(pWall->GetStride(), 40u);

    // Blend weights leave the vertices; such a mesh keeps its order and a
    // dynamic buffer.
    const Mesh* pSkinned = Geom("Skinned")->GetMeshes()[0];
    EXPECT_EQ(pSkinned->GetFVF(), 0x112u);
    EXPECT_EQ(pSkinned->GetStride(), 32u);
    EXPECT_EQ(pSkinned->GetVertexData().size(), 3u * 32u);
    // This order is what the pack holds. A reordering pass would be free to change it, so the
    // exact list shows the skinned mesh was passed over.
    EXPECT_EQ(pSkinned->GetIndexData(), (std::vector<WORD>{0, 2, 1}));
    EXPECT_EQ(pSkinned->m_pVertexBuffer->GetUsage(), static_cast<DWORD>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    ASSERT_EQ(pSkinned->GetBlendRecords().size(), 3u);
    EXPECT_FLOAT_EQ(pSkinned->GetBlendRecords()[2].weights[1], 0.75f);
    EXPECT_EQ(pSkinned->GetBlendRecords()[0].indices[3], 3);
    // Vertex 1: position (1, 0, 0), then its normal (0, 0, -1) right after.
    float vertex1[6];
    // With a stride of 32, vertex 1 starts at byte 32. Floats 0 to 2 are the position and 3 to 5
    // the normal, so element 5 is the normal's z; a blend weight left in between would shift it.
    memcpy(vertex1, &pSkinned->GetVertexData()[32], sizeof(vertex1));
    EXPECT_FLOAT_EQ(vertex1[0], 1.0f);
    EXPECT_FLOAT_EQ(vertex1[5], -1.0f);
    ASSERT_EQ(pSkinned->GetBones().size(), 2u);
    EXPECT_EQ(pSkinned->GetBones()[1].strName, "Rock");
    // 258 is 0x102, and its low byte is 2.
    EXPECT_EQ(pSkinned->GetBones()[1].nIndex, 2); // 258, low 8 bits

    EXPECT_TRUE(Contains(strLog, "Object Painted[0] have vertex color.\n"));

    // Two mesh frames: the first frame's meshes, in their pack order.
    const GeomObject* pMorph = Geom("Morph");
    ASSERT_EQ(pMorph->GetMeshes().size(), 2u);
    const nlohmann::json pack = ExpectedMessage(kFirst);
    // Gives the first mesh of the first frame as the tool wrote it. An unknown name gives a null
    // json, on which the number reads below throw, so a misspelt name fails the test instead of
    // passing quietly.
    auto packMesh = [&pack](const std::string& strName) {
        for (const nlohmann::json& geom : pack["geomObject"])
            if (geom["object"]["name"] == strName)
                return geom["meshFrame"][0]["mesh"][0];
        return nlohmann::json();
    };
    // The tool's checksum covers the raw bytes of the 16-bit indices, so it depends on their order
    // and not just on which indices occur.
    auto indexCrc = [](const Mesh* pMesh) {
        return Crc32(pMesh->GetIndexData().data(), pMesh->GetIndexData().size() * 2);
    };
    // Kept in the pack's order: both frames' object and the skinned one; the
    // static ground was reordered.
    EXPECT_EQ(indexCrc(pMorph->GetMeshes()[0]), packMesh("Morph")["indices"]["crc32"].get<uint32_t>());
    EXPECT_EQ(indexCrc(pSkinned), packMesh("Skinned")["indices"]["crc32"].get<uint32_t>());
    // A different checksum with the same index count is the sign of reordering: the triangles were
    // moved, none were added or dropped.
    EXPECT_NE(indexCrc(pGround), packMesh("Ground")["indices"]["crc32"].get<uint32_t>());
    EXPECT_EQ(pGround->GetIndexData().size(), packMesh("Ground")["numIndices"].get<size_t>());
    EXPECT_TRUE(pMorph->GetMeshes()[1]->m_bAlpha);
    EXPECT_FALSE(pMorph->GetMeshes()[0]->m_bAlpha);
    EXPECT_EQ(pMorph->GetMeshes()[1]->m_pVertexBuffer->GetName(), "Morph_mesh01");

    // A missing material: a default one per mesh, named as asked.
    const GeomObject* pLost = Geom("Lost");
    ASSERT_EQ(pLost->GetMeshes().size(), 2u);
    // Both meshes ask for the same missing name, yet each must get a material of its own, so
    // changing one can't affect the other.
    EXPECT_NE(pLost->GetMeshes()[0]->GetMaterial(), pLost->GetMeshes()[1]->GetMaterial());
    EXPECT_EQ(pLost->GetMeshes()[1]->GetMaterial()->GetName(), "NoSuchMaterial");
    EXPECT_EQ(Geom("WallOccluder01")->GetMeshes()[0]->GetMaterial()->GetName(), "");
}

TEST_F(SceneLoading, LightMapReadsTheOnlyTextureSet)
{
    m_pScene->LoadScenePack(kFirst, nullptr);
    Material* pLit = m_pScene->FindMaterial("Lit");
    Material* pLit2 = m_pScene->FindMaterial("Lit2");
    ASSERT_TRUE(pLit && pLit2);
    // The map must be there before GetMap is used on it. The set it reads depends on the mesh
    // wearing the material: index 0 where the format has one set, as on the ground's 0x112, and
    // index 1 where it has two, as on the wall's 0x212.
    ASSERT_TRUE(pLit->IsMapPresent(kSlotLight)) << "the light map's texture did not load";
    EXPECT_EQ(pLit->GetMap(kSlotLight)->GetTexCoordIndex(), 0u);  // on the one-set ground
    EXPECT_EQ(pLit2->GetMap(kSlotLight)->GetTexCoordIndex(), 1u); // on the two-set wall
}

TEST_F(SceneLoading, SecondPackParentsAcrossPacksAndRefusesTakenNames)
{
    // A texture that only the pack's own texture folder has.
    const ScenePack::Scene* pFirstPack = nullptr;
    // Parsing alone keeps the pack's message within reach. Loading frees it, so the texture bytes
    // have to be copied out before LoadScenePack runs below.
    m_pScene->ParseScenePack(kFirst);
    pFirstPack = m_pScene->FindParsedPack(kFirst);
    ASSERT_NE(pFirstPack, nullptr);
    CreateDirectoryA("SceneLoadSecond.textures", nullptr);
    {
        // The inner block closes the stream, so the bytes are on disk before the second pack's
        // load looks for the file. The first pack's first texture serves as the brick's contents.
        std::ofstream brick("SceneLoadSecond.textures/brick.dds", std::ios::binary);
        brick << pFirstPack->textureimage(0).data();
    }
    m_pScene->LoadScenePack(kFirst, nullptr);
    // Taken before the second load, after which the name "Plain" leads to another material.
    Material* pOldPlain = m_pScene->FindMaterial("Plain");
    Object* pFirstRock = m_pScene->FindObject("Rock");

    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack(kSecond, nullptr);
    const std::string strLog = LogSince(nMark);

    EXPECT_EQ(ParentOf(m_pScene->FindObject("Tower")), "Ground");
    EXPECT_EQ(ParentOf(m_pScene->FindObject("Beacon")), "Tower");
    // The second pack brings its own CameraB, but the current camera stays the one the first pack
    // set.
    EXPECT_EQ(m_pScene->GetCurrentCamera(), m_pScene->FindObject("Camera01"));
    EXPECT_NE(m_pScene->FindObject("CameraB"), nullptr);

    // The second Rock is refused but already hangs below the wall.
    EXPECT_TRUE(Contains(strLog, "ERROR: object \"Rock\" already exists in the scene!\n"));
    EXPECT_EQ(m_pScene->FindObject("Rock"), pFirstRock);
    const std::vector<Object*>& wallChildren = m_pScene->FindObject("Wall")->GetChildren();
    // Refusal concerns the name map only. The pointer comparison is needed because both objects
    // are called "Rock".
    EXPECT_TRUE(std::any_of(wallChildren.begin(), wallChildren.end(),
                            [&](Object* p) { return p->GetName() == "Rock" && p != pFirstRock; }));

    // The later material takes the name; meshes of the first pack keep theirs.
    EXPECT_NE(m_pScene->FindMaterial("Plain"), pOldPlain);
    EXPECT_EQ(static_cast<GeomObject*>(pFirstRock)->GetMeshes()[0]->GetMaterial(), pOldPlain);

    // No ambient colour: black, for every object, excluded names or not.
    EXPECT_EQ(m_pScene->GetAmbientColor(), 0xFF000000u);
    // The first pack's Wall went without this override, while the Tower gets it although it has an
    // excluded light.
    EXPECT_TRUE(Geom("Tower")->m_bAmbientOverride);
    EXPECT_EQ(Geom("Tower")->m_dwAmbient, 0xFF000000u);
    EXPECT_EQ(Geom("Tower")->m_ExcludedLights, (std::vector<Light*>{FindLight("Beacon")}));
    // The ten lights of the first pack plus Beacon.
    EXPECT_EQ(m_pScene->GetLights().size(), 11u);

    // The folder was searched during the load and is gone afterwards.
    EXPECT_NE(m_pScene->GetTextureCache().Find("brick.dds", 0), nullptr);
    EXPECT_TRUE(m_pScene->FindMaterial("Brick")->IsMapPresent(kSlotDiffuse));
    // The brick was found during the load, so a null here means that the texture folder no longer
    // takes part in the storage's search.
    Storage::IStorageFile* pFile = Storage::GetMainStorage()->OpenFile("brick.dds");
    EXPECT_EQ(pFile, nullptr);
    // Reached with a file only when the expectation above has failed; closing it lets the deletion
    // below go through.
    if (pFile)
        Storage::GetMainStorage()->CloseFile(pFile);
    // The file goes first because RemoveDirectoryA takes only an empty folder. The test's one
    // ASSERT comes before the folder is made, so no early return leaves it behind.
    DeleteFileA("SceneLoadSecond.textures/brick.dds");
    RemoveDirectoryA("SceneLoadSecond.textures");
}

TEST_F(SceneLoading, CorruptMeshesAreLeftOutWithTheirObjectsName)
{
    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack(kCorrupt, nullptr);
    const std::string strLog = LogSince(nMark);
    struct Case
    {
        const char* pszObject;
        // The whole log line with its newline, so the figures count too. Five vertices of 32 bytes
        // need 160 where the pack has 128; index 4 is the first one past a mesh of 4 vertices,
        // whose last is 3; six indices need 12 bytes where 8 are given.
        const char* pszLine;
    } cases[] = {
        {"TooFewVertexBytes", "ERROR: object TooFewVertexBytes, mesh 0 left out: 128 vertex bytes for 5 vertices of 32 bytes\n"},
        {"NegativeVertexCount", "ERROR: object NegativeVertexCount, mesh 0 left out: negative vertex count -1\n"},
        {"NoPosition", "ERROR: object NoPosition, mesh 0 left out: vertex format 0x100 has no position\n"},
        {"IndexBytesShort", "ERROR: object IndexBytesShort, mesh 0 left out: 8 index bytes for 6 indices\n"},
        {"IndicesWithoutCount", "ERROR: object IndicesWithoutCount, mesh 0 left out: 12 index bytes for 0 indices\n"},
        {"PartTriangle", "ERROR: object PartTriangle, mesh 0 left out: 4 indices are no whole triangles\n"},
        {"IndexPastEnd", "ERROR: object IndexPastEnd, mesh 0 left out: index 4 of a mesh of 4 vertices\n"},
        {"PositionOfNoSize", "ERROR: object PositionOfNoSize, mesh 0 left out: vertex format 0x4000 has a position type of no size\n"},
        {"EightBytePosition", "ERROR: object EightBytePosition, mesh 0 left out: vertex format 0x4104 has a position type of no size\n"},
        {"NineTextureSets", "ERROR: object NineTextureSets, mesh 0 left out: vertex format 0x902 has more than 8 texture-coordinate sets\n"},
        {"Mixed", "ERROR: object Mixed, mesh 0 left out: 12 index bytes for 3 indices\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Contains(strLog, c.pszLine)) << c.pszLine << "\nlog:\n" << strLog;
        GeomObject* pObject = Geom(c.pszObject);
        ASSERT_NE(pObject, nullptr);
        // A bad mesh doesn't take its object along: the object is still registered, with no
        // meshes. Mixed also has a good one after its bad mesh 0, and that one must survive.
        EXPECT_EQ(pObject->GetMeshes().size(), std::string(c.pszObject) == "Mixed" ? 1u : 0u) << c.pszObject;
    }
    const Mesh* pKept = Geom("Mixed")->GetMeshes()[0];
    EXPECT_EQ(pKept->GetVertexCount(), 24u);
    // The buffer's number counts the meshes that were kept, not their places in the pack: mesh 0
    // was left out, so the next one is named "_mesh00".
    EXPECT_EQ(pKept->m_pVertexBuffer->GetName(), "Mixed_mesh00");
    EXPECT_EQ(m_pScene->GetRenderQueue().size(), 1u);
}

// A slot table that would outgrow what any animation needs is not built:
// the object stands at its first key and the log says why.
TEST_F(SceneLoading, AnimationsTooLongForTheirStepAreLeftOut)
{
    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack("LongAnimations.SSS", nullptr);
    const std::string strLog = LogSince(nMark);
    // An animation left out still leaves one key and one slot. LargestTable lands exactly on the
    // limit of 1048576 slots and is built, while OneSlotTooMany goes over it. WideGap shows that a
    // table may stay at two slots. 16777217 is 2^24 + 1, the first whole number a single float
    // can't hold.
    struct Case
    {
        const char* pszObject;
        size_t nKeys;
        size_t nSlots;
        const char* pszLine; // when left out
    } cases[] = {
        {"PastSingleFloats", 1, 1,
         "ERROR: object PastSingleFloats, animation left out: keys from 0 to 16777217 ms would take more than "
         "1048576 slots\n"},
        {"Gigabytes", 1, 1,
         "ERROR: object Gigabytes, animation left out: keys from 0 to 2000000000 ms would take more than 1048576 "
         "slots\n"},
        {"WideGap", 2, 2, nullptr},
        {"LargestTable", 3, 1048576, nullptr},
        {"OneSlotTooMany", 1, 1,
         "ERROR: object OneSlotTooMany, animation left out: keys from 0 to 1048576 ms would take more than 1048576 "
         "slots\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszObject);
        const Object* pObject = m_pScene->FindObject(c.pszObject);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetKeyFrameCount(), c.nKeys);
        EXPECT_EQ(pObject->GetSlotTable().size(), c.nSlots);
        // The x of the first key, which must hold whether or not the rest of the animation was
        // kept.
        EXPECT_FLOAT_EQ(pObject->m_LocalMatrix._41, 1.0f);
        // For an animation that was kept, the log mustn't mention the object at all, whatever the
        // wording.
        if (c.pszLine)
            EXPECT_TRUE(Contains(strLog, c.pszLine)) << strLog;
        else
            EXPECT_FALSE(Contains(strLog, std::string("object ") + c.pszObject)) << strLog;
    }
    // Played, every object stays within its keys.
    m_pScene->GetRootObject()->StartAnimation(0.0f, 0, 2000000000u, 1.0f, -1, true, false);
    for (double t : {0.0, 0.0005, 1.5, 1048.0, 16777.2165, 1.0e6})
    {
        SceneTest::SetClock(t);
        m_pScene->GetRootObject()->UpdateTree();
        for (const Case& c : cases)
        {
            // The accepted range is 1 to 3 for every object, including those that stand still at
            // 1. A NaN fails as well, since both comparisons are then false.
            const float x = m_pScene->FindObject(c.pszObject)->m_LocalMatrix._41;
            EXPECT_TRUE(x >= 1.0f && x <= 3.0f) << c.pszObject << " at " << t << ": " << x;
        }
    }
}

TEST_F(SceneLoading, MissingPackIsLoggedAndAddsNothing)
{
    const size_t nMark = g_Log.GetText().size();
    m_pScene->LoadScenePack("NoSuchPack.SSS", nullptr);
    EXPECT_TRUE(Contains(LogSince(nMark), "FAILED to load scene file: NoSuchPack.SSS\n"));
    // The failure must leave the scene as it was: no object registered and no camera chosen.
    EXPECT_TRUE(m_pScene->GetObjectNameMap().empty());
    EXPECT_EQ(m_pScene->GetCurrentCamera(), nullptr);
}

TEST_F(SceneLoading, TuningBindsTheLightsUnderSanitizedNames)
{
    m_pScene->LoadScenePack(kFirst, nullptr);
    TuningControl tuning;
    // Bound twice on purpose: the expectations below must hold just as they would after a single
    // call.
    m_pScene->BindTuning(&tuning, "Scene.");
    m_pScene->BindTuning(&tuning, "Scene.");

    Light* pSun = FindLight("Sun.Main 1");
    Light* pSpot = FindLight("Spot01");
    // The dot and the space of "Sun.Main 1" both become underscores, so the dots left in a key
    // only separate its parts.
    EXPECT_TRUE(tuning.HasKey("Scene.Sun_Main_1.Enable"));
    EXPECT_FLOAT_EQ(*tuning.GetValueRef("Scene.Spot01.Range"), 30.0f);
    EXPECT_FLOAT_EQ(*tuning.GetValueRef("Scene.Spot01.AttenuationLinear"), 0.1f);
    EXPECT_FLOAT_EQ(*tuning.GetValueRef("Scene.Sun_Main_1.Color.g"), 0.9f);

    tuning.NotifyChange("Scene.Spot01.Range", 12.0f);
    // The notified value reaches the light's own range field, not the range in the device's light
    // structure, which keeps the 30 it was loaded with.
    EXPECT_FLOAT_EQ(pSpot->m_fRange, 12.0f);
    EXPECT_FLOAT_EQ(pSpot->m_Light.Range, 30.0f); // the device's range stays
    tuning.NotifyChange("Scene.Spot01.ShaderAttenuationSmooth", 2.5f);
    EXPECT_FLOAT_EQ(pSpot->m_fAttenuationSmooth, 2.5f);
    *tuning.GetValueRef("Scene.Sun_Main_1.Color.r") = 0.25f;
    // The stored value was set to 0.25 just before, so the control and the notification agree. One
    // colour key drives both diffuse and specular, and the specular alpha stays at 1.
    tuning.NotifyChange("Scene.Sun_Main_1.Color.r", 0.25f);
    EXPECT_FLOAT_EQ(pSun->m_Light.Diffuse.r, 0.25f);
    EXPECT_FLOAT_EQ(pSun->m_Light.Specular.r, 0.25f);
    EXPECT_FLOAT_EQ(pSun->m_Light.Specular.a, 1.0f);
    tuning.NotifyChange("Scene.Sun_Main_1.Enable", 0.0f);
    EXPECT_FALSE(pSun->m_bEnabled);
    // The switch is a float: 0 turns the light off, and 0.75 already counts as on.
    tuning.NotifyChange("Scene.Sun_Main_1.Enable", 0.75f);
    EXPECT_TRUE(pSun->m_bEnabled);

    // A library update hands every bound key its value again.
    *tuning.GetValueRef("Scene.Spot01.Range") = 7.0f;
    // Writing through the reference changes only the control's value. The light keeps the 12 from
    // the last notification until OnEffectUpdate hands out the stored 7.
    EXPECT_FLOAT_EQ(pSpot->m_fRange, 12.0f);
    m_pScene->OnEffectUpdate(nullptr);
    EXPECT_FLOAT_EQ(pSpot->m_fRange, 7.0f);
}

TEST_F(SceneLoading, SceneIsListedOnceWithTheEffectLibrary)
{
    struct ProbeLibrary : EffectManager
    {
        static size_t Count(EffectManager* p, EffectUpdateObserver* pObserver)
        {
            const std::vector<EffectUpdateObserver*>& list = static_cast<ProbeLibrary*>(p)->m_Observers;
            return static_cast<size_t>(std::count(list.begin(), list.end(), pObserver));
        }
    };
    EffectManager* pLibrary = EffectManager::GetInstance(Storage::GetMainStorage());
    // The scene is already listed before any tuning is bound, so the two BindTuning calls below
    // must add nothing.
    EXPECT_EQ(ProbeLibrary::Count(pLibrary, m_pScene.get()), 1u);
    TuningControl tuning;
    m_pScene->BindTuning(&tuning, "Scene.");
    m_pScene->BindTuning(&tuning, "Scene.");
    EXPECT_EQ(ProbeLibrary::Count(pLibrary, m_pScene.get()), 1u);
    // Kept for its address alone, to search the list once the scene is gone; it is not
    // dereferenced after the reset.
    Scene* pScene = m_pScene.get();
    m_pScene.reset();
    EXPECT_EQ(ProbeLibrary::Count(pLibrary, pScene), 0u);
}

TEST(MeshBlendData, IsSizedFromTheVertexFormat)
{
    // Position, the blend values, then a normal of (7, 8, 9).
    struct Case
    {
        DWORD dwFVF;
        unsigned nBlendValues;
        // True when the last blend value is not a weight but four bone indices of one byte each,
        // as D3DFVF_LASTBETA_UBYTE4 says. XYZB2 with that flag therefore has one weight and one
        // index word.
        bool bIndexWord;
    } cases[] = {
        {D3DFVF_XYZB1 | D3DFVF_NORMAL, 1, false},
        {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 2, true},
        {D3DFVF_XYZB3 | D3DFVF_NORMAL, 3, false},
        {D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 5, true},
    };
    for (const Case& c : cases)
    {
        std::vector<float> vertex = {1, 2, 3};
        // The values run 0.5, 1.5, 2.5 and so on, so the first weight is 0.5 in every case and no
        // value equals a part of the position or the normal.
        for (unsigned i = 0; i < c.nBlendValues; ++i)
            vertex.push_back(0.5f + i);
        // Writes the bytes 1 to 4 over the last float, in the same four bytes, so the vertex keeps
        // its size and indices[3] has to come out as 4.
        if (c.bIndexWord)
            memcpy(&vertex.back(), "\x01\x02\x03\x04", 4);
        vertex.insert(vertex.end(), {7, 8, 9});
        ScenePack::Mesh message;
        message.set_vertexformat(static_cast<int>(c.dwFVF));
        message.set_numvertices(1);
        // The length is given because the floats contain zero bytes, at which a plain C string
        // would end.
        message.set_vertices(std::string(reinterpret_cast<const char*>(vertex.data()), vertex.size() * 4));
        // Checks the test's own vertex against D3DX before the mesh is judged by it. For XYZB5
        // that is 3 + 5 + 3 = 11 floats, 44 bytes.
        ASSERT_EQ(D3DXGetFVFVertexSize(c.dwFVF), vertex.size() * 4) << std::hex << c.dwFVF;
        ASSERT_TRUE(Mesh::CheckMessage(message, nullptr));

        Mesh* pMesh = new Mesh(message, nullptr, nullptr, 0, true);
        // The test holds a reference of its own while it looks at the mesh, and the release at the
        // end of the loop gives it back.
        RefCounterAcquire(pMesh);
        EXPECT_EQ(pMesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL)) << std::hex << c.dwFVF;
        // Position and normal are six floats, 24 bytes, however many blend values stood between
        // them.
        ASSERT_EQ(pMesh->GetVertexData().size(), 24u);
        float out[6];
        memcpy(out, pMesh->GetVertexData().data(), sizeof(out));
        EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1, 2, 3, 7, 8, 9})) << std::hex << c.dwFVF;
        ASSERT_EQ(pMesh->GetBlendRecords().size(), 1u);
        EXPECT_FLOAT_EQ(pMesh->GetBlendRecords()[0].weights[0], 0.5f);
        // Without an index word the record's indices must read as 0, not as bytes of the last
        // weight.
        EXPECT_EQ(pMesh->GetBlendRecords()[0].indices[3], c.bIndexWord ? 4 : 0);
        EXPECT_EQ(pMesh->GetMaterial()->GetName(), "");
        RefCounterRelease(pMesh);
    }
}
