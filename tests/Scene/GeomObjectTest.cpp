// Geometry objects built in code from meshes in memory: visibility through
// the tree, world boxes, ray hits, the screen rectangle, and the draw's
// transform, overrides and light switching on the fake device.
#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Mesh.h"
#include "FakeDeviceLightsTest.h"
#include "SceneTestSupport.h"

namespace
{
// The caller owns the returned object. AddMesh takes the box into the object's local bounds, so lo
// and hi are local coordinates; a test that needs the box elsewhere sets m_WorldMatrix itself.
std::unique_ptr<GeomObject> BoxObject(const char* pszName, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    std::unique_ptr<GeomObject> pObject(new GeomObject(pszName));
    pObject->AddMesh(SceneTest::BoxMesh(lo, hi));
    // No camera is active in these tests: the draws skip the frustum test.
    pObject->GetMeshes()[0]->m_bCullTest = false;
    return pObject;
}

class GeomObjectOnDevice : public FakeDeviceLightsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it provides m_pDevice, which the viewport call below needs.
        FakeDeviceLightsTest::SetUp();
        // The origin (10, 20) is not zero, so a result that includes the viewport's offset differs
        // from one measured from the viewport's corner. ScreenRectangleOfTheWorldBox relies on
        // this.
        D3DVIEWPORT9 viewport = {10, 20, 800, 600, 0.0f, 1.0f};
        m_pDevice->SetViewport(&viewport);
    }
};
} // namespace

// Hiding walks down from geometry object to geometry object. A plain Object in between ends the
// walk, even when geometry hangs below it.
TEST(GeomObject, VisibilityReachesGeometryChildrenOnly)
{
    std::unique_ptr<GeomObject> pTop(new GeomObject("Top"));
    std::unique_ptr<GeomObject> pChild(new GeomObject("Child"));
    std::unique_ptr<Object> pPlain(new Object("Plain"));
    std::unique_ptr<GeomObject> pGrandchild(new GeomObject("Grandchild"));
    pTop->AddChild(pChild.get());
    pTop->AddChild(pPlain.get());
    pPlain->AddChild(pGrandchild.get());

    // The second argument passes the change on to the children. Child follows; Grandchild hangs
    // below Plain and stays visible.
    pTop->SetVisible(false, true);
    EXPECT_FALSE(pTop->IsVisible());
    EXPECT_FALSE(pChild->IsVisible());
    EXPECT_TRUE(pGrandchild->IsVisible());
    // Without passing it on, Top alone changes, and Child keeps the hidden state from the call
    // before.
    pTop->SetVisible(true, false);
    EXPECT_TRUE(pTop->IsVisible());
    EXPECT_FALSE(pChild->IsVisible());
}

TEST(GeomObject, BoxesRaysAndCounts)
{
    std::unique_ptr<GeomObject> pEmpty(new GeomObject("SceneRoot"));
    float lo[3], hi[3];
    // An object without meshes has an inside-out box, minimum FLT_MAX and maximum -FLT_MAX, so
    // merging it with a real box by minimum and maximum yields the real box unchanged.
    pEmpty->GetBoundingBoxMin(lo, true);
    pEmpty->GetBoundingBoxMax(hi, true);
    EXPECT_EQ(lo[0], FLT_MAX);
    EXPECT_EQ(hi[2], -FLT_MAX);
    EXPECT_EQ(pEmpty->m_vLocalBoxMin.x, FLT_MAX);
    EXPECT_EQ(pEmpty->GetPartCount(), 0u);

    // Two boxes along +Z, one object; a child further on.
    std::unique_ptr<GeomObject> pObject = BoxObject("Pair", {-1, -1, 10}, {1, 1, 12});
    // The nearer box is added second on purpose of the ray test below. The local box becomes the
    // union of both, z = 4 to 12.
    pObject->AddMesh(SceneTest::BoxMesh({-1, -1, 4}, {1, 1, 6}));
    // The matrix is written directly and no tree update runs. The local box stays at 4 to 12,
    // while the world box, worked out from the matrix, is 5 to 13.
    pObject->m_WorldMatrix = SceneTest::Translation(0, 0, 1);
    std::unique_ptr<GeomObject> pChild = BoxObject("Far", {0, 0, 50}, {1, 1, 51});
    // Adding the child does not move it: its own world matrix still applies, so its box ends at z
    // = 51 and not at 52.
    pObject->AddChild(pChild.get());

    EXPECT_FLOAT_EQ(pObject->m_vLocalBoxMin.z, 4.0f);
    EXPECT_FLOAT_EQ(pObject->m_vLocalBoxMax.z, 12.0f);
    // With false the children are left out, so the maximum is 12 + 1 = 13. With true, further
    // down, the child's 51 wins.
    pObject->GetBoundingBoxMin(lo, false);
    pObject->GetBoundingBoxMax(hi, false);
    EXPECT_FLOAT_EQ(lo[2], 5.0f);
    EXPECT_FLOAT_EQ(hi[2], 13.0f);
    pObject->GetBoundingBoxMax(hi, true);
    EXPECT_FLOAT_EQ(hi[2], 51.0f);

    // The ray meets both boxes; the nearer hit wins, whichever mesh comes first.
    const float origin[3] = {0.25f, 0.25f, -5.0f}, direction[3] = {0, 0, 1};
    float hit[3] = {7, 7, 7};
    // At x = y = 0.25 the ray enters the boxes at z = 4 + 1 = 5 and z = 10 + 1 = 11. The object
    // has to compare the hits of its meshes, since the first mesh gives the farther one.
    ASSERT_TRUE(pObject->IntersectRay(hit, origin, direction));
    EXPECT_FLOAT_EQ(hit[2], 5.0f);
    const float away[3] = {0, 0, 1}, sideways[3] = {1, 0, 0};
    const float offOrigin[3] = {5, 5, 0};
    // The hit above overwrote the marker, so it is set again; both misses must leave it alone.
    // From (5, 5, 0) neither direction can reach a box whose x and y lie within -1 to 1.
    hit[0] = 7;
    EXPECT_FALSE(pObject->IntersectRay(hit, offOrigin, away));
    EXPECT_FALSE(pObject->IntersectRay(hit, offOrigin, sideways));
    EXPECT_FLOAT_EQ(hit[0], 7.0f);

    // Each box has 8 vertices and 12 triangles. The two meshes give 16 and 24; with the child's
    // box it would be 24 and 36, so the counts cover the object's own meshes.
    EXPECT_EQ(pObject->GetVertexCount(), 16u);
    EXPECT_EQ(pObject->GetFaceCount(), 24u);
    EXPECT_EQ(pObject->GetPartCount(), 2u);
    EXPECT_FALSE(pObject->HasFlaggedMaterial()); // meshes without material
}

TEST_F(GeomObjectOnDevice, ScreenRectangleOfTheWorldBox)
{
    Camera camera("Eye");
    D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&camera.m_ViewMatrix, &eye, &at, &up);
    // With a vertical angle of 90 degrees and an aspect of 4:3, the view at depth z reaches z up
    // and down and 4/3 z to each side. At z = 9 the left edge is therefore at x = -12.
    D3DXMatrixPerspectiveFovLH(&camera.m_ProjectionMatrix, D3DX_PI / 2, 800.0f / 600.0f, 1.0f, 100.0f);
    const D3DXMATRIX vp = camera.m_ViewMatrix * camera.m_ProjectionMatrix;

    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 lo, hi;
    } cases[] = {
        {"in front, wholly inside", {-1, -1, 9}, {1, 1, 11}},
        {"behind the camera", {-1, -1, -11}, {1, 1, -9}},
        {"across the left edge", {-40, -1, 9}, {1, 1, 11}},
        {"beyond the far plane", {-1, -1, 200}, {1, 1, 210}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GeomObject> pObject = BoxObject("Box", c.lo, c.hi);
        float minX, minY, maxX, maxY;
        pObject->ProjectToScreen(&camera, minX, minY, maxX, maxY);
        // Behind the camera no corner contributes and the rectangle keeps its starting values. The
        // maxima start at a tiny positive number, not at -FLT_MAX as in an empty world box.
        if (c.lo.z < 0)
        {
            EXPECT_EQ(minX, FLT_MAX) << c.pszWhat;
            EXPECT_EQ(minY, FLT_MAX) << c.pszWhat;
            EXPECT_EQ(maxX, 1.1754944e-38f) << c.pszWhat;
            EXPECT_EQ(maxY, 1.1754944e-38f) << c.pszWhat;
            continue;
        }
        // x = -40 lies far left of the edge at -12, so the minimum is clamped to the viewport's X.
        // The right side, x = 1 at z = 9, projects to about 433, just right of the centre at 400.
        if (c.lo.x < -20)
        {
            EXPECT_FLOAT_EQ(minX, 10.0f) << c.pszWhat; // the viewport's X
            EXPECT_GT(maxX, 400.0f) << c.pszWhat;
            continue;
        }
        // Inside: the corners' own projections (no viewport offset in x and
        // y, as the object's rectangle is measured from the viewport).
        float expectedMinX = FLT_MAX, expectedMaxX = -FLT_MAX, expectedMinY = FLT_MAX;
        // The bits of i choose the corner: 5 is binary 101 and takes hi.x, lo.y and hi.z. The box
        // beyond the far plane comes through here too: its depth does not keep it from being
        // projected.
        for (int i = 0; i < 8; ++i)
        {
            const D3DXVECTOR3 p((i & 1) ? c.hi.x : c.lo.x, (i & 2) ? c.hi.y : c.lo.y, (i & 4) ? c.hi.z : c.lo.z);
            D3DXVECTOR4 h;
            D3DXVec3Transform(&h, &p, &vp);
            // The division by w is done by hand because D3DXVec3Transform leaves it out. y is
            // flipped, as screen rows count downwards: y = 1 at z = 9 gives (0.5 - 0.0556) * 600,
            // about 266.7.
            const float sx = (h.x / h.w + 1) * 0.5f * 800, sy = (0.5f - h.y / h.w * 0.5f) * 600;
            expectedMinX = std::min(expectedMinX, sx);
            expectedMaxX = std::max(expectedMaxX, sx);
            expectedMinY = std::min(expectedMinY, sy);
        }
        EXPECT_FLOAT_EQ(minX, expectedMinX) << c.pszWhat;
        EXPECT_FLOAT_EQ(maxX, expectedMaxX) << c.pszWhat;
        EXPECT_FLOAT_EQ(minY, expectedMinY) << c.pszWhat;
    }
}

TEST_F(GeomObjectOnDevice, DrawSetsItsStatesAndRestoresThem)
{
    std::unique_ptr<GeomObject> pObject = BoxObject("Box", {-1, -1, -1}, {1, 1, 1});
    pObject->m_WorldMatrix = SceneTest::Translation(3, 4, 5);
    pObject->m_dwZWrite = 0;
    pObject->m_bZTest = false;
    pObject->m_bAmbientOverride = true;
    pObject->m_dwAmbient = 0xFF102030;
    pObject->m_bFogOverride = true;
    pObject->m_bFog = false;
    // The starting values go through the cache, so that it knows what to give back. Each differs
    // from the object's own value; otherwise there would be no change to observe.
    m_pCache->SetRenderState(D3DRS_AMBIENT, 0);
    m_pCache->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Drops the set-up's own SetRenderState calls from the record, leaving those of the draw.
    m_pDevice->ClearCalls();

    pObject->Render(m_pDevice, 0);
    std::vector<std::pair<uint64_t, uint64_t>> states;
    for (const FakeCall& call : m_pDevice->CallsTo("SetRenderState"))
        states.push_back({call.args[0], call.args[1]});
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {D3DRS_ZWRITEENABLE, 0}, {D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_AMBIENT, 0xFF102030}, {D3DRS_FOGENABLE, 0}, // the draw's own
        {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_AMBIENT, 0}, {D3DRS_FOGENABLE, 1}};         // given back
    // The first four calls are compared in order. The ones giving the states back may come in any
    // order, so that part is sorted on both sides; the size check keeps begin() + nOwn inside the
    // list.
    const size_t nOwn = 4;
    std::vector<std::pair<uint64_t, uint64_t>> sorted = states, sortedExpected = expected;
    ASSERT_GE(sorted.size(), nOwn);
    std::sort(sorted.begin() + nOwn, sorted.end());
    std::sort(sortedExpected.begin() + nOwn, sortedExpected.end());
    EXPECT_EQ(sorted, sortedExpected);
    EXPECT_FLOAT_EQ(m_pDevice->m_Transforms[D3DTS_WORLD]._41, 3.0f);

    // Hidden objects and missing parts draw nothing.
    pObject->m_bVisible = false;
    m_pDevice->ClearCalls();
    pObject->Render(m_pDevice, 0);
    pObject->m_bVisible = true;
    pObject->Render(m_pDevice, 5);
    // The record covers both renders, the hidden one and the one for part 5 of an object with a
    // single part. Not even a transform or a render state may reach the device.
    EXPECT_TRUE(m_pDevice->Calls().empty());
}

TEST_F(GeomObjectOnDevice, LightsOutOfReachOrExcludedAreOffForTheDraw)
{
    // Three point lights: one reaching the box, one far away, one that
    // excludes the object by name.
    LightSet lights;
    std::vector<std::unique_ptr<Light>> owned;
    // With a range of 5, light 0 is 2 units from the box's centre and reaches it, light 1 at x =
    // 100 does not, and light 2 would reach it but is excluded below.
    const D3DXVECTOR3 positions[3] = {{0, 0, 2}, {100, 0, 0}, {0, 2, 0}};
    for (int i = 0; i < 3; ++i)
    {
        owned.emplace_back(new Light("L" + std::to_string(i)));
        Light* pLight = owned.back().get();
        pLight->m_Light.Type = D3DLIGHT_POINT;
        pLight->m_fRange = 5.0f;
        pLight->m_bEnabled = true;
        pLight->m_WorldMatrix = SceneTest::Translation(positions[i].x, positions[i].y, positions[i].z);
        lights.AddLight(pLight);
    }
    // Must run before the draw: it gives the lights slots 0 to 2, switches them on and makes this
    // set the cache's current one. The set is local to the test, and the fixture's TearDown clears
    // the cache's pointer to it afterwards.
    lights.Update();
    std::unique_ptr<GeomObject> pObject = BoxObject("Box", {-1, -1, -1}, {1, 1, 1});
    // The list and its flag are filled in by hand here, so both have to be set together.
    pObject->m_ExcludedLights.push_back(owned[2].get());
    pObject->m_bHasExcludedLights = true;

    m_pDevice->ClearCalls();
    pObject->Render(m_pDevice, 0);
    std::vector<std::pair<uint64_t, uint64_t>> switches;
    for (const FakeCall& call : m_pDevice->CallsTo("LightEnable"))
        switches.push_back({call.args[0], call.args[1]});
    // Excluded first; the out-of-range one; the excluded light is in range
    // and is not switched twice; all come back on after the draw.
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{2, FALSE}, {1, FALSE}, {2, TRUE}, {1, TRUE}};
    EXPECT_EQ(switches, expected);
    // The draw's switching must balance: two off and two on leave the count at 3.
    EXPECT_EQ(m_pCache->m_nEnabledLights, 3);
    EXPECT_TRUE(m_pDevice->m_LightEnabled[1]);

    // An excluded light without a slot (numbered -1 while it was disabled)
    // is not switched, and nothing reaches outside the light table.
    owned[2]->m_nDeviceLightIndex = -1;
    m_pDevice->ClearCalls();
    pObject->Render(m_pDevice, 0);
    for (const FakeCall& call : m_pDevice->CallsTo("LightEnable"))
        EXPECT_EQ(call.args[0], 1u);
    EXPECT_EQ(m_pCache->m_nEnabledLights, 3);
}
