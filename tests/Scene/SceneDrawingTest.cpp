// Drawing a scene on the fake device: the render queue's order and sort
// keys, the frustum and occluder tests of a mesh, and a mesh's draw pass by
// pass (state-cache levels, the tangent stream, the user clip plane).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../Effects/MemoryStorage.h"
#include "Effects/EffectManager.h"
#include "Effects/Material.h"
#include "Graphics/BufferManager.h"
#include "Graphics/FakeDeviceTest.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/GeomObjectPart.h"
#include "Scene/Mesh.h"
#include "Scene/OccluderSet.h"
#include "Scene/RenderQueueObject.h"
#include "Scene/Scene.h"
#include "SceneTestSupport.h"

using SceneTest::Translation;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A geometry object of unit boxes, one per entry; true entries are
// transparent meshes.
GeomObject* BoxObject(const std::string& strName, const std::vector<bool>& transparent)
{
    GeomObject* pObject = new GeomObject(strName);
    for (bool bTransparent : transparent)
    {
        Mesh* pMesh = SceneTest::BoxMesh(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
        pMesh->m_bAlpha = bTransparent;
        pObject->AddMesh(pMesh);
    }
    return pObject;
}

void Place(Object* pObject, float x, float y, float z)
{
    pObject->m_LocalMatrix = Translation(x, y, z);
    pObject->m_WorldMatrix = pObject->m_LocalMatrix;
}

// The scene's current camera, at the origin looking down -Z.
Camera* AddEye(Scene& scene)
{
    Camera* pCamera = new Camera("Eye");
    scene.AddObject(pCamera);
    scene.SetCurrentCamera(pCamera);
    return pCamera;
}

class SceneDrawingTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        UseEffect("<Effect><Name>Basic</Name><Condition/></Effect>");
    }
    void TearDown() override
    {
        delete g_pEffectManager;
        g_pEffectManager = nullptr;
        FakeDeviceTest::TearDown();
    }

    // A fresh effect library over one "Basic.xml" of the given text (the
    // library closes its files through the storage, so the old one goes
    // first).
    void UseEffect(const char* pszText)
    {
        delete g_pEffectManager;
        g_pEffectManager = nullptr;
        m_pStorage.reset(new MemoryStorage());
        m_pStorage->Add("Basic.xml", pszText);
        EffectManager::GetInstance(m_pStorage.get());
    }

    std::unique_ptr<MemoryStorage> m_pStorage;
};
} // namespace

TEST(RenderQueueOrder, ComparesGroupsThenBatchesThenDistances)
{
    struct Case
    {
        int nGroupA, nBatchA;
        float fKeyA;
        int nGroupB, nBatchB;
        float fKeyB;
        bool bAFirst;
    } cases[] = {
        {100000, 0, 50.0f, 100001, 0, 1.0f, true},    // smaller group first, whatever the distance
        {200000, 0, -1.0f, 100005, 0, 99.0f, false},  // transparent after every opaque group
        {-5, 0, 0.0f, 3, 0, 0.0f, true},              // signed comparison
        {100000, 0, 1.0f, 100000, 0, 2.0f, true},     // same group: nearer first
        {200000, 0, -9.0f, 200000, 0, -2.0f, true},   // transparent: farther (more negative) first
        {100000, 0, 2.0f, 100000, 0, 2.0f, false},    // equal keys: neither first
        {100000, 0, kNaN, 100000, 0, 2.0f, false},    // a NaN never comes first
        {100000, 0, 2.0f, 100000, 0, kNaN, false},
        {100000, 0, 90.0f, 100000, 1, 1.0f, true},    // no batch before a batch, whatever the distance
        {100000, 2, 1.0f, 100000, 1, 90.0f, false},   // smaller batch first
        {100000, 3, 1.0f, 100000, 3, 2.0f, true},     // same batch: nearer first
        {100000, 3, 1.0f, 100001, 0, 2.0f, true},     // the group still comes first
    };
    for (const Case& c : cases)
    {
        RenderQueueObjectPart* pA = new GeomObjectPart(BoxObject("A", {false}), 0);
        RenderQueueObjectPart* pB = new GeomObjectPart(BoxObject("B", {false}), 0);
        pA->m_nGroupKey = c.nGroupA;
        pA->m_nBatchKey = c.nBatchA;
        pA->m_fDistanceKey = c.fKeyA;
        pB->m_nGroupKey = c.nGroupB;
        pB->m_nBatchKey = c.nBatchB;
        pB->m_fDistanceKey = c.fKeyB;
        EXPECT_EQ(CompareRenderQueueParts(pA, pB), c.bAFirst) << c.nGroupA << "/" << c.nBatchA << "/" << c.fKeyA
                                                              << " against " << c.nGroupB << "/" << c.nBatchB << "/"
                                                              << c.fKeyB;
        delete static_cast<GeomObjectPart*>(pA)->m_pOwner;
        delete static_cast<GeomObjectPart*>(pB)->m_pOwner;
        delete pA;
        delete pB;
    }
}

TEST_F(SceneDrawingTest, SortKeysFollowDistancePartIndexAndVertexBuffer)
{
    Camera camera("Eye");
    Place(&camera, 0, 0, 0);
    g_pActiveCamera = &camera;

    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 position;
        bool bTransparent;
        float fKey0, fKey1; // of parts 0 and 1
    } cases[] = {
        {"opaque at 10", {0, 0, 10}, false, 10.0f, 10.0001f},
        {"transparent at 10", {0, 0, 10}, true, -10.0f, -10.0001f},
        {"opaque at the camera", {0, 0, 0}, false, 0.0f, 0.0001f},
        {"transparent at the camera", {0, 0, 0}, true, -0.0f, -0.0001f},
        {"opaque at NaN", {kNaN, 0, 0}, false, 0.0f, 0.0001f},
        {"opaque at (3, 4, 0)", {3, 4, 0}, false, 5.0f, 5.0001f},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GeomObject> pObject(BoxObject("Pair", {c.bTransparent, c.bTransparent}));
        Place(pObject.get(), c.position.x, c.position.y, c.position.z);
        RenderQueueObjectPart* pParts[2] = {pObject->GetPart(0), pObject->GetPart(1)};
        for (RenderQueueObjectPart* pPart : pParts)
            pPart->ComputeSortKeys();
        EXPECT_FLOAT_EQ(pParts[0]->m_fDistanceKey, c.fKey0) << c.pszWhat;
        EXPECT_FLOAT_EQ(pParts[1]->m_fDistanceKey, c.fKey1) << c.pszWhat;
        if (c.bTransparent)
        {
            EXPECT_EQ(pParts[0]->m_nGroupKey, 200000) << c.pszWhat;
            // Index 1 before index 0 among transparent parts, after when opaque.
            EXPECT_TRUE(CompareRenderQueueParts(pParts[1], pParts[0])) << c.pszWhat;
        }
        else
            EXPECT_TRUE(CompareRenderQueueParts(pParts[0], pParts[1])) << c.pszWhat;
    }

    // Opaque groups by the pool a mesh's vertices live in, known from its
    // buffer's format, usage and memory pool: two meshes of one kind share a
    // group (nearer first) whether or not the pool has made its Direct3D
    // buffer yet, and another format is another group.
    CVertexBufferManager* pPools = CVertexBufferManager::Instance();
    auto PooledBuffer = [pPools](DWORD dwFVF) {
        return pPools->CreateBuffer(96, dwFVF, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "box");
    };
    std::unique_ptr<GeomObject> pNear(BoxObject("Near", {false})), pFar(BoxObject("Far", {false})),
        pApart(BoxObject("Apart", {false}));
    pNear->GetMeshes()[0]->m_pVertexBuffer = PooledBuffer(D3DFVF_XYZ | D3DFVF_TEX1);
    pFar->GetMeshes()[0]->m_pVertexBuffer = PooledBuffer(D3DFVF_XYZ | D3DFVF_TEX1);
    pApart->GetMeshes()[0]->m_pVertexBuffer = PooledBuffer(D3DFVF_XYZ | D3DFVF_TEX2);
    Place(pNear.get(), 0, 0, 5);
    Place(pFar.get(), 0, 0, 50);
    Place(pApart.get(), 0, 0, 1);
    RenderQueueObjectPart* pFarPart = pFar->GetPart(0);
    pNear->GetMeshes()[0]->m_pVertexBuffer->Update(); // the pool's Direct3D buffer from here on
    RenderQueueObjectPart* pNearPart = pNear->GetPart(0);
    RenderQueueObjectPart* pApartPart = pApart->GetPart(0);
    for (RenderQueueObjectPart* pPart : {pFarPart, pNearPart, pApartPart})
        pPart->ComputeSortKeys();
    EXPECT_EQ(pFarPart->m_nGroupKey, pNearPart->m_nGroupKey);
    EXPECT_NE(pApartPart->m_nGroupKey, pNearPart->m_nGroupKey);
    EXPECT_GE(pApartPart->m_nGroupKey, 100000);
    EXPECT_LT(pApartPart->m_nGroupKey, 200000);
    EXPECT_TRUE(CompareRenderQueueParts(pNearPart, pFarPart));
    g_pActiveCamera = nullptr;
}

// The sky layers take the falling star out of the queue during the first
// frame, after the solid pass has asked for the keys and before the main
// pass does. Two surfaces tied in depth (the water and the ground at one
// distance, of two vertex-buffer kinds) must still be drawn in one order,
// with the solid pass or without it, on the first frame and on later ones:
// the winner of a tie must not depend on which pass first asked.
TEST_F(SceneDrawingTest, TiedSurfacesKeepTheirOrderWhetherTheSolidPassAskedFirst)
{
    // Each run its own formats, so that nothing it meets was seen before.
    struct Run
    {
        bool bSolidPass;
        DWORD dwWaterFVF, dwGroundFVF;
    } runs[] = {
        {true, D3DFVF_XYZ | D3DFVF_TEX3, D3DFVF_XYZ | D3DFVF_TEX4},
        {false, D3DFVF_XYZ | D3DFVF_TEX5, D3DFVF_XYZ | D3DFVF_TEX6},
    };
    std::vector<std::vector<std::string>> orders;
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.bSolidPass ? "solid pass first" : "main pass only");
        Scene scene(m_pDevice);
        AddEye(scene);
        struct Entry
        {
            const char* pszName;
            DWORD dwFVF;
            D3DXVECTOR3 position;
        } entries[] = {
            {"Star", run.dwWaterFVF, {0, 0, -80}},
            {"Ground", run.dwGroundFVF, {3, 0, -10}},
            {"Water", run.dwWaterFVF, {-3, 0, -10}},
        };
        GeomObject* pStar = nullptr;
        for (const Entry& entry : entries)
        {
            GeomObject* pObject = BoxObject(entry.pszName, {false});
            pObject->GetMeshes()[0]->m_pVertexBuffer = CVertexBufferManager::Instance()->CreateBuffer(
                96, entry.dwFVF, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, entry.pszName);
            Place(pObject, entry.position.x, entry.position.y, entry.position.z);
            scene.AddObject(pObject);
            pStar = pStar ? pStar : pObject;
        }

        std::vector<std::string> framesOrders[2];
        for (std::vector<std::string>& order : framesOrders)
        {
            if (run.bSolidPass)
                scene.RenderSolid();
            scene.RemoveFromRenderQueue(pStar);
            scene.Render();
            for (RenderQueueObjectPart* pPart : scene.GetRenderQueue())
                order.push_back(static_cast<GeomObjectPart*>(pPart)->m_pOwner->GetName());
        }
        ASSERT_EQ(framesOrders[0].size(), 2u);
        EXPECT_EQ(framesOrders[0], framesOrders[1]) << "the second frame's order";
        orders.push_back(framesOrders[0]);
    }
    EXPECT_EQ(orders[0], orders[1]);
}

TEST_F(SceneDrawingTest, RenderDrawsOpaqueNearestFirstThenTransparentFarthestFirst)
{
    Scene scene(m_pDevice);
    Camera* pCamera = AddEye(scene);
    // Camera at the origin looking down -Z; one object with an opaque and a
    // transparent mesh, more of each around it.
    struct Entry
    {
        const char* pszName;
        float z;
        std::vector<bool> transparent;
    } entries[] = {
        {"Mixed", -20, {false, true}},
        {"GlassFar", -40, {true}},
        {"RockNear", -5, {false}},
        {"GlassNear", -10, {true}},
        {"RockFar", -60, {false}},
    };
    for (const Entry& entry : entries)
    {
        GeomObject* pObject = BoxObject(entry.pszName, entry.transparent);
        Place(pObject, 0, 0, entry.z);
        scene.AddObject(pObject);
    }
    scene.Render();
    EXPECT_EQ(g_pActiveCamera, pCamera);
    EXPECT_EQ(g_pBillboardCamera, pCamera);
    EXPECT_EQ(g_pProjectionCamera, pCamera);
    EXPECT_EQ(g_pEnvironmentCamera, pCamera);

    std::vector<std::string> order;
    for (RenderQueueObjectPart* pPart : scene.GetRenderQueue())
    {
        GeomObjectPart* pGeomPart = static_cast<GeomObjectPart*>(pPart);
        order.push_back(pGeomPart->m_pOwner->GetName() + "/" + std::to_string(pGeomPart->m_nIndex));
    }
    const std::vector<std::string> expected = {"RockNear/0", "Mixed/0", "RockFar/0", "GlassFar/0", "Mixed/1",
                                               "GlassNear/0"};
    EXPECT_EQ(order, expected);

    // The camera moves to the other end: the same queue comes out reversed
    // within each kind.
    Place(pCamera, 0, 0, -100);
    scene.Render();
    order.clear();
    for (RenderQueueObjectPart* pPart : scene.GetRenderQueue())
    {
        GeomObjectPart* pGeomPart = static_cast<GeomObjectPart*>(pPart);
        order.push_back(pGeomPart->m_pOwner->GetName() + "/" + std::to_string(pGeomPart->m_nIndex));
    }
    const std::vector<std::string> reversed = {"RockFar/0", "Mixed/0", "RockNear/0", "GlassNear/0", "Mixed/1",
                                               "GlassFar/0"};
    EXPECT_EQ(order, reversed);
}

// Cut-out meshes (an alpha test that cuts, depth written) are left by the
// solid pass for the main one, where by distance alone the groves' cards of
// one material would alternate with those of another and the states of
// each be set again and again. They follow the rest of their group,
// each material's together, nearer first within it; the solid ones keep
// their order, and a cut-out that leaves the view keeps its place.
TEST_F(SceneDrawingTest, CutOutMeshesFollowTheirGroupBatchedByMaterial)
{
    UseEffect("<Effect><Name>Basic</Name><Condition/><Technique><Name>One</Name><Pass>"
              "<RenderState State=\"ZEnable\" Value=\"True\"/>"
              "<RenderState State=\"ZFunc\" Value=\"LessEqual\"/>"
              "<RenderState State=\"AlphaTestEnable\" Value=\"true\"/>"
              "<RenderState State=\"AlphaFunc\" Value=\"GreaterEqual\"/>"
              "</Pass></Technique></Effect>");
    // A reference of 0 lets every pixel through: that material is solid.
    std::map<std::string, std::unique_ptr<Material>> materials;
    for (const auto& [strName, nAlphaRef] : {std::pair<std::string, int>{"Rock", 0}, {"Pine", 128}, {"Fern", 128}})
    {
        materials[strName].reset(new Material());
        materials[strName]->SetName(strName);
        materials[strName]->m_nAlphaRef = nAlphaRef;
    }
    Scene scene(m_pDevice);
    AddEye(scene);
    struct Entry
    {
        const char* pszName;
        const char* pszMaterial;
        float z;
    } entries[] = {
        {"PineNear", "Pine", -5}, {"RockNear", "Rock", -10}, {"FernMid", "Fern", -15},
        {"PineFar", "Pine", -30}, {"FernFar", "Fern", -40},  {"RockFar", "Rock", -50},
    };
    std::map<std::string, GeomObject*> objects;
    for (const Entry& entry : entries)
    {
        GeomObject* pObject = BoxObject(entry.pszName, {false});
        pObject->GetMeshes()[0]->SetMaterial(materials[entry.pszMaterial].get());
        Place(pObject, 0, 0, entry.z);
        scene.AddObject(pObject);
        objects[entry.pszName] = pObject;
    }
    auto QueueOrder = [&scene]() {
        std::vector<std::string> order;
        for (RenderQueueObjectPart* pPart : scene.GetRenderQueue())
            order.push_back(static_cast<GeomObjectPart*>(pPart)->m_pOwner->GetName());
        return order;
    };
    // Which material's batch comes first hangs on the order the materials
    // were first met, so either is right.
    const std::vector<std::vector<std::string>> expected = {
        {"RockNear", "RockFar", "PineNear", "PineFar", "FernMid", "FernFar"},
        {"RockNear", "RockFar", "FernMid", "FernFar", "PineNear", "PineFar"},
    };
    EXPECT_EQ(scene.RenderSolid(), 2);
    scene.Render();
    const std::vector<std::string> first = QueueOrder();
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), first) != expected.end())
        << ::testing::PrintToString(first);

    // The near pine moves out of view (behind the eye): the next frames
    // weigh it no more, and the order stays.
    Place(objects["PineNear"], 0, 0, 5);
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        scene.RenderSolid();
        scene.Render();
    }
    EXPECT_EQ(QueueOrder(), first);
}

TEST_F(SceneDrawingTest, FrustumTestOfTheWorldBox)
{
    // Planes set by hand: five that every box passes and one, x > 1.
    const D3DXPLANE pass(0, 0, 0, 1), cut(1, 0, 0, -1);
    for (int i = 0; i < Camera::kPlaneCount; ++i)
        g_FrustumPlanes[i] = pass;
    g_FrustumPlanes[Camera::kPlaneLeft] = cut;

    std::unique_ptr<GeomObject> pObject(BoxObject("Box", {false}));
    Mesh* pMesh = pObject->GetMeshes()[0];
    EXPECT_TRUE(pMesh->IsVisible(false)); // before any test

    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 position;
        bool bVisible;
    } cases[] = {
        {"straddling the plane", {0.5f, 0, 0}, true},
        {"wholly inside", {5, 0, 0}, true},
        {"touching it from behind", {0, 0, 0}, false}, // corners at x = 1 give exactly 0
        {"wholly behind", {-5, 0, 0}, false},
        {"at NaN", {kNaN, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        Place(pObject.get(), c.position.x, c.position.y, c.position.z);
        m_pCache->SetTransform(D3DTS_WORLD, &pObject->m_WorldMatrix);
        EXPECT_EQ(pMesh->IsVisible(true), c.bVisible) << c.pszWhat;
        EXPECT_EQ(pMesh->IsVisible(false), c.bVisible) << c.pszWhat;
    }

    // Unchanged planes and WORLD matrix: the last result, even though the
    // owner moved; a new WORLD matrix or new planes test again.
    Place(pObject.get(), 5, 0, 0);
    m_pCache->SetTransform(D3DTS_WORLD, &pObject->m_WorldMatrix);
    ASSERT_TRUE(pMesh->IsVisible(true));
    Place(pObject.get(), -5, 0, 0);
    EXPECT_TRUE(pMesh->IsVisible(true));
    m_pCache->SetTransform(D3DTS_WORLD, &pObject->m_WorldMatrix);
    EXPECT_FALSE(pMesh->IsVisible(true));
    g_FrustumPlanes[Camera::kPlaneLeft] = pass;
    EXPECT_TRUE(pMesh->IsVisible(true));
    for (D3DXPLANE& plane : g_FrustumPlanes)
        plane = D3DXPLANE(0, 0, 0, 0);
}

TEST_F(SceneDrawingTest, OcclusionNeedsAllEightCornersBehindOneVolume)
{
    // A 4 x 4 occluder quad at z = 10, seen from the origin looking along +Z.
    const std::vector<D3DXVECTOR3> quad = {{-2, -2, 10}, {2, 2, 10}, {-2, 2, 10}};
    const std::vector<WORD> indices = {0, 1, 2};
    std::unique_ptr<GeomObject> pWall(new GeomObject("WallOccluder"));
    pWall->AddMesh(new Mesh(D3DFVF_XYZ, quad.data(), 3, indices.data(), 3));
    OccluderSet occluders;
    occluders.AddOccluder(pWall.get());

    Camera camera("Eye");
    D3DXMatrixScaling(&camera.m_WorldMatrix, 1, 1, -1); // looks down +Z
    camera.m_fFieldOfView = D3DX_PI / 2;
    camera.m_fNearPlane = 0.1f;
    camera.m_fFarPlane = 1000.0f;
    camera.SetAspectRatio(1.0f);
    camera.Activate(nullptr);

    std::unique_ptr<GeomObject> pBox(BoxObject("Box", {false}));
    Mesh* pMesh = pBox->GetMeshes()[0];
    pMesh->m_bOccluded = true;
    pMesh->TestOcclusion(m_pDevice);
    EXPECT_FALSE(pMesh->m_bOccluded); // no occluder set yet
    pMesh->m_pOccluderSet = &occluders;
    pMesh->TestOcclusion(m_pDevice);
    EXPECT_FALSE(pMesh->m_bOccluded); // no volumes before the first update
    occluders.Update(&camera);

    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 position;
        bool bOccludable;
        bool bOccluded;
    } cases[] = {
        {"right behind the quad", {0, 0, 20}, true, true},
        {"some corners past the quad's edge", {1.5f, 1.5f, 12}, true, false},
        {"some corners in front of the quad", {0, 0, 10.5f}, true, false},
        {"in front of the quad", {0, 0, 5}, true, false},
        {"beside it", {10, 0, 20}, true, false},
        {"behind it, but not occludable", {0, 0, 20}, false, false},
    };
    for (const Case& c : cases)
    {
        const D3DXMATRIX world = Translation(c.position.x, c.position.y, c.position.z);
        pBox->m_bOccludable = c.bOccludable;
        m_pCache->SetTransform(D3DTS_WORLD, &world);
        pMesh->TestOcclusion(m_pDevice);
        EXPECT_EQ(pMesh->m_bOccluded, c.bOccluded) << c.pszWhat;
    }
    ForgetCamera(&camera);
}

namespace
{
// A technique of three passes; only the second one's vertex shader reads a
// tangent stream.
const char kThreePassEffect[] =
    "<Effect><Name>Basic</Name><Condition/><Technique><Name>Three</Name>"
    "<Pass><RenderState State=\"TextureFactor\" Value=\"1\"/></Pass>"
    "<Pass><VertexShader><Declaration>"
    "<Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Position\"/></Stream>"
    "<Stream><Register Number=\"1\" Type=\"Float4\" Semantics=\"Tangent\"/></Stream></Declaration>"
    "<Code><![CDATA[vs_1_1\ndcl_position v0\ndcl_tangent v1\nm4x4 oPos, v0, c0\n]]></Code></VertexShader></Pass>"
    "<Pass><RenderState State=\"TextureFactor\" Value=\"3\"/></Pass>"
    "</Technique></Effect>";

const char kOnePassEffect[] =
    "<Effect><Name>Basic</Name><Condition/><Technique><Name>One</Name>"
    "<Pass><RenderState State=\"TextureFactor\" Value=\"1\"/></Pass></Technique></Effect>";

// A mesh of two triangles with normals and one texture set, in the pools.
struct PlainVertex
{
    float x, y, z, nx, ny, nz, u, v;
};
Mesh* QuadMesh()
{
    const PlainVertex vertices[4] = {{0, 0, 0, 0, 0, -1, 0, 1},
                                     {0, 1, 0, 0, 0, -1, 0, 0},
                                     {1, 0, 0, 0, 0, -1, 1, 1},
                                     {1, 1, 0, 0, 0, -1, 1, 0}};
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    return new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices, 4, indices, 6);
}
} // namespace

TEST_F(SceneDrawingTest, DrawRunsEveryPassBetweenAPushAndAPop)
{
    struct Case
    {
        const char* pszWhat;
        const char* pszEffect;
        bool bClipPlane;
        DWORD dwCullOverride;
        // DrawIndexedPrimitive primitive counts, in order.
        std::vector<uint64_t> draws;
        bool bTangents;
    } cases[] = {
        {"one pass", kOnePassEffect, false, 0, {2}, false},
        {"three passes, the second with tangents", kThreePassEffect, false, 0, {2, 2, 2}, true},
        {"a clip plane meets the shader of the second pass", kThreePassEffect, true, 0, {2, 1, 2, 2}, true},
        {"a cull override", kOnePassEffect, false, D3DCULL_CW, {2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        UseEffect(c.pszEffect);
        Material material;
        material.SetName("Plain");
        std::unique_ptr<GeomObject> pObject(new GeomObject("Quad"));
        pObject->AddMesh(QuadMesh());
        Mesh* pMesh = pObject->GetMeshes()[0];
        pMesh->SetMaterial(&material);
        pMesh->m_dwCullMode = c.dwCullOverride;
        if (c.bClipPlane)
        {
            const float plane[4] = {0, 0, 1, 0};
            m_pCache->SetClipPlane(plane);
            m_pCache->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
            m_pCache->ApplyClipPlane(); // the world-space form is on the device
        }
        const int nLevel = m_pCache->GetLevel();
        const DWORD dwCull = m_pCache->GetRenderState(D3DRS_CULLMODE);
        m_pDevice->ClearCalls();
        pMesh->Draw(m_pDevice);

        std::vector<uint64_t> draws;
        for (const FakeCall& call : CallsTo("DrawIndexedPrimitive"))
        {
            draws.push_back(call.args[5]);
            EXPECT_EQ(call.args[1], 0u); // base vertex index
            EXPECT_EQ(call.args[3], 4u); // vertex count
        }
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(m_pCache->GetLevel(), nLevel);
        EXPECT_EQ(m_pCache->GetRenderState(D3DRS_CULLMODE), dwCull);
        if (c.dwCullOverride)
        {
            bool bSeen = false;
            for (const FakeCall& call : CallsTo("SetRenderState"))
                bSeen = bSeen || (call.args[0] == D3DRS_CULLMODE && call.args[1] == c.dwCullOverride);
            EXPECT_TRUE(bSeen);
        }

        // Stream 1: the tangent buffer in every pass when any pass reads it
        // (stride 32), else emptied, so that no other mesh's frames stay
        // bound; then stream 0 with the draw.
        std::vector<FakeCall> streams = CallsTo("SetStreamSource");
        const size_t nPasses = c.bTangents ? 3 : 1;
        ASSERT_EQ(streams.size(), 2 * nPasses);
        for (size_t i = 0; i < nPasses; ++i)
        {
            const FakeCall& tangents = streams[2 * i];
            EXPECT_EQ(tangents.args[0], 1u);
            EXPECT_EQ(tangents.args[1] != 0, c.bTangents);
            EXPECT_EQ(tangents.args[3], c.bTangents ? 32u : 0u);
            EXPECT_EQ(streams[2 * i + 1].args[0], 0u);
        }
        EXPECT_EQ(static_cast<bool>(pMesh->GetTangentBuffer()), c.bTangents);
        if (c.bTangents)
        {
            EXPECT_EQ(pMesh->GetTangentBuffer()->GetSize(), 32u * pMesh->GetVertexCount());
        }

        if (c.bClipPlane)
        {
            m_pCache->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
            m_pDevice->SetVertexShader(nullptr);
        }
    }
}

TEST_F(SceneDrawingTest, AWideMeshSendsOnlyItsRunsInView)
{
    // Four runs of triangles, each a row of tiny triangles at its own x: at
    // -10, +10, +10 and -10. Planes set by hand: five that everything passes
    // and the left one as each case asks.
    const unsigned nRun = Mesh::kDrawRunTriangles;
    const float runX[4] = {-10, 10, 10, -10};
    std::vector<PlainVertex> vertices;
    std::vector<WORD> indices;
    for (unsigned nTriangle = 0; nTriangle < 4 * nRun; ++nTriangle)
    {
        const float x = runX[nTriangle / nRun], z = static_cast<float>(nTriangle % nRun) * 0.01f;
        const WORD first = static_cast<WORD>(vertices.size());
        vertices.push_back({x, 0, z, 0, 1, 0, 0, 0});
        vertices.push_back({x + 0.5f, 0, z, 0, 1, 0, 1, 0});
        vertices.push_back({x, 0.5f, z, 0, 1, 0, 0, 1});
        indices.insert(indices.end(), {first, static_cast<WORD>(first + 1), static_cast<WORD>(first + 2)});
    }
    const D3DXPLANE pass(0, 0, 0, 1);
    struct Case
    {
        const char* pszWhat;
        D3DXPLANE left;
        bool bCullTest;
        D3DXVECTOR3 position;
        // (first index, triangles) of each draw, in order.
        std::vector<std::pair<uint64_t, uint64_t>> draws;
    } cases[] = {
        {"all in view: one draw", pass, true, {0, 0, 0}, {{0, 4 * nRun}}},
        {"x > 0 only: the middle runs, joined", D3DXPLANE(1, 0, 0, 0), true, {0, 0, 0}, {{3 * nRun, 2 * nRun}}},
        {"x < 0 only: the outer runs, each alone", D3DXPLANE(-1, 0, 0, 0), true, {0, 0, 0},
         {{0, nRun}, {9 * nRun, nRun}}},
        {"moved by the owner past the plane", D3DXPLANE(1, 0, 0, 0), true, {20, 0, 0}, {{0, 4 * nRun}}},
        {"nothing in view", D3DXPLANE(1, 0, 0, -100), true, {0, 0, 0}, {}},
        {"no frustum test: every triangle", D3DXPLANE(1, 0, 0, -100), false, {0, 0, 0}, {{0, 4 * nRun}}},
    };
    UseEffect(kOnePassEffect);
    Material material;
    material.SetName("Plain");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        for (int i = 0; i < Camera::kPlaneCount; ++i)
            g_FrustumPlanes[i] = pass;
        g_FrustumPlanes[Camera::kPlaneLeft] = c.left;
        std::unique_ptr<GeomObject> pObject(new GeomObject("Wide"));
        pObject->AddMesh(new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices.data(),
                                  static_cast<unsigned>(vertices.size()), indices.data(),
                                  static_cast<unsigned>(indices.size())));
        Mesh* pMesh = pObject->GetMeshes()[0];
        pMesh->SetMaterial(&material);
        pMesh->m_bCullTest = c.bCullTest;
        Place(pObject.get(), c.position.x, c.position.y, c.position.z);
        m_pDevice->ClearCalls();
        pMesh->Draw(m_pDevice);
        std::vector<std::pair<uint64_t, uint64_t>> draws;
        for (const FakeCall& call : CallsTo("DrawIndexedPrimitive"))
        {
            EXPECT_EQ(call.args[3], vertices.size()); // every draw may reach any vertex
            draws.emplace_back(call.args[4], call.args[5]);
        }
        EXPECT_EQ(draws, c.draws);
    }
    for (D3DXPLANE& plane : g_FrustumPlanes)
        plane = D3DXPLANE(0, 0, 0, 0);
}

TEST_F(SceneDrawingTest, AMaterialWithoutTechniqueDrawsNothing)
{
    Material material;
    std::unique_ptr<GeomObject> pObject(new GeomObject("Quad"));
    pObject->AddMesh(QuadMesh());
    pObject->GetMeshes()[0]->SetMaterial(&material);
    m_pDevice->ClearCalls();
    pObject->GetMeshes()[0]->Draw(m_pDevice);
    EXPECT_EQ(CallsTo("DrawIndexedPrimitive").size(), 0u);
    EXPECT_EQ(CallsTo("SetStreamSource").size(), 0u);
}

// Parts drawn one after the other with the same material: each sets the
// pass's states inside its levels and pops them, but a state's value reaches
// the device once a frame, every draw sees the pass's values, and the frame
// ends with the device back where it began.
TEST_F(SceneDrawingTest, AFrameOfLikePartsSetsEachStateOnceAndRestoresItAtTheEnd)
{
    UseEffect("<Effect><Name>Basic</Name><Condition/><Technique><Name>One</Name><Pass>"
              "<RenderState State=\"TextureFactor\" Value=\"1\"/>"
              "<Stage><TextureStageState State=\"ColorOp\" Value=\"SelectArg1\"/>"
              "<SamplerState State=\"MagFilter\" Value=\"Linear\"/></Stage>"
              "</Pass></Technique></Effect>");
    Material material;
    material.SetName("Plain");
    Scene scene(m_pDevice);
    AddEye(scene);
    const float depths[] = {-5, -20, -40};
    for (size_t i = 0; i < std::size(depths); ++i)
    {
        GeomObject* pObject = BoxObject("Box" + std::to_string(i), {false});
        pObject->GetMeshes()[0]->SetMaterial(&material);
        Place(pObject, 0, 0, depths[i]);
        scene.AddObject(pObject);
    }
    const DWORD dwFactorBefore = m_pCache->GetRenderState(D3DRS_TEXTUREFACTOR);
    m_pDevice->ClearCalls();
    scene.Render();

    // Replays the calls: what the device held at each draw.
    std::map<std::string, uint64_t> device;
    std::map<std::string, size_t> changes;
    size_t nDraws = 0;
    for (const FakeCall& call : m_pDevice->Calls())
    {
        std::string strKey;
        if (call.method == "SetRenderState" && call.args[0] == D3DRS_TEXTUREFACTOR)
            strKey = "TextureFactor";
        else if (call.method == "SetTextureStageState" && call.args[0] == 0 && call.args[1] == D3DTSS_COLOROP)
            strKey = "ColorOp";
        else if (call.method == "SetSamplerState" && call.args[0] == 0 && call.args[1] == D3DSAMP_MAGFILTER)
            strKey = "MagFilter";
        if (!strKey.empty())
        {
            device[strKey] = call.args.back();
            ++changes[strKey];
        }
        if (call.method != "DrawIndexedPrimitive")
            continue;
        ++nDraws;
        EXPECT_EQ(1u, device["TextureFactor"]);
        EXPECT_EQ(static_cast<uint64_t>(D3DTOP_SELECTARG1), device["ColorOp"]);
        EXPECT_EQ(static_cast<uint64_t>(D3DTEXF_LINEAR), device["MagFilter"]);
    }
    EXPECT_EQ(std::size(depths), nDraws);
    // Set once, restored once.
    EXPECT_EQ((std::map<std::string, size_t>{{"ColorOp", 2}, {"MagFilter", 2}, {"TextureFactor", 2}}), changes);
    EXPECT_EQ(static_cast<uint64_t>(dwFactorBefore), device["TextureFactor"]);
    EXPECT_EQ(static_cast<uint64_t>(D3DTEXF_POINT), device["MagFilter"]);
    EXPECT_EQ(static_cast<uint64_t>(D3DTOP_MODULATE), device["ColorOp"]);
    EXPECT_EQ(dwFactorBefore, m_pCache->GetRenderState(D3DRS_TEXTUREFACTOR));
    EXPECT_FALSE(m_pCache->AreRestoresDeferred());
}
