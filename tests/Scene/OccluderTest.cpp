// Occluder quads and volumes, and the small geometry helpers: vertex
// layouts, spheres against boxes, segments against planes, box corners.
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Scene/BoxCorner.h"
#include "Scene/Camera.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/FvfLayout.h"
#include "Scene/GeomObject.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/Mesh.h"
#include "Scene/OccluderSet.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
// A geometry object with one mesh of bare positions.
GeomObject* MakeObject(const char* pszName, const std::vector<D3DXVECTOR3>& positions)
{
    const std::vector<WORD> indices = {0, 1, 2};
    GeomObject* pObject = new GeomObject(pszName);
    pObject->AddMesh(new Mesh(D3DFVF_XYZ, positions.data(), static_cast<unsigned>(positions.size()), indices.data(),
                              static_cast<unsigned>(indices.size())));
    return pObject;
}

// A camera at the point looking down +Z with a wide view, activated.
void ActivateCameraAt(Camera& camera, const D3DXVECTOR3& position, float fLookZ)
{
    D3DXMatrixScaling(&camera.m_WorldMatrix, fLookZ < 0.0f ? -1.0f : 1.0f, 1.0f, -fLookZ);
    camera.m_WorldMatrix._41 = position.x;
    camera.m_WorldMatrix._42 = position.y;
    camera.m_WorldMatrix._43 = position.z;
    camera.m_fFieldOfView = D3DX_PI / 2.0f;
    camera.m_fNearPlane = 0.1f;
    camera.m_fFarPlane = 1000.0f;
    camera.SetAspectRatio(1.0f);
    camera.Activate(nullptr);
}

std::vector<float> PlaneValues(const OccluderQuad& volume, const D3DXVECTOR3& p)
{
    std::vector<float> values;
    for (const D3DXPLANE& plane : volume.planes)
        values.push_back(PlaneValue(plane, p));
    return values;
}
} // namespace

TEST(Occluders, AQuadInFrontOfTheCameraHidesWhatLiesBehindIt)
{
    // A flat quad at z = 10, seen from the origin and from z = 30.
    std::unique_ptr<GeomObject> pWall(MakeObject("WallOccluder01", {{-1, -1, 10}, {1, 1, 10}, {-1, 1, 10}}));
    OccluderSet occluders;
    EXPECT_FALSE(occluders.IsActive());
    occluders.AddOccluder(pWall.get());
    ASSERT_TRUE(occluders.IsActive());
    const OccluderQuad& quad = occluders.GetQuads()[0];
    EXPECT_EQ(quad.corners[0], D3DXVECTOR3(-1, -1, 10));
    EXPECT_EQ(quad.corners[1], D3DXVECTOR3(-1, 1, 10));
    EXPECT_EQ(quad.corners[2], D3DXVECTOR3(1, 1, 10));
    EXPECT_EQ(quad.corners[3], D3DXVECTOR3(1, -1, 10));

    struct Case
    {
        D3DXVECTOR3 eye;
        float fLookZ;
        D3DXVECTOR3 point;
        bool bHidden;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, {0, 0, 20}, true},
        {{0, 0, 0}, 1, {5, 0, 20}, false},
        {{0, 0, 0}, 1, {0, 0, 5}, false},
        {{0, 0, 30}, -1, {0, 0, 0}, true},
        {{0, 0, 30}, -1, {0, 0, 40}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "eye z " << c.eye.z << ", point (" << c.point.x << ", " << c.point.y
                                          << ", " << c.point.z << ")");
        Camera camera("Camera");
        ActivateCameraAt(camera, c.eye, c.fLookZ);
        occluders.Update(&camera);
        ASSERT_EQ(occluders.GetVolumes().size(), 1u);
        EXPECT_EQ(occluders.GetVolumes()[0].Contains(c.point), c.bHidden);
        EXPECT_EQ(occluders.GetVolumes()[0].pOwner, pWall.get());
    }

    // Seen from the origin, the plane values of (0, 0, 20).
    Camera camera("Camera");
    ActivateCameraAt(camera, D3DXVECTOR3(0, 0, 0), 1);
    occluders.Update(&camera);
    const std::vector<float> values = PlaneValues(occluders.GetVolumes()[0], D3DXVECTOR3(0, 0, 20));
    const float expected[] = {-10.0f, -1.99f, -1.99f, -1.99f, -1.99f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(values[i], expected[i], 0.01f) << "plane " << i;
}

TEST(Occluders, QuadsOutsideTheFrustumGetNoVolume)
{
    // The camera at the origin looks down +Z with a 90 degree view: x = z is
    // the edge of the right plane.
    struct Case
    {
        const char* pszWhat;
        std::vector<D3DXVECTOR3> corners;
        size_t nVolumes;
    };
    const Case cases[] = {
        {"all four corners past the right plane", {{20, -1, 10}, {22, 1, 10}, {21, 0, 10}}, 0},
        {"one corner inside suffices", {{8, -1, 10}, {22, 1, 10}, {21, 0, 10}}, 1},
        {"behind the camera", {{-1, -1, -10}, {1, 1, -10}, {0, 0, -10}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::unique_ptr<GeomObject> pObject(MakeObject("Occluder", c.corners));
        OccluderSet occluders;
        occluders.AddOccluder(pObject.get());
        Camera camera("Camera");
        ActivateCameraAt(camera, D3DXVECTOR3(0, 0, 0), 1);
        occluders.Update(&camera);
        EXPECT_EQ(occluders.GetVolumes().size(), c.nVolumes);
    }
}

TEST(Occluders, BoxesMeshlessObjectsAndAMissingCamera)
{
    // A box: c0 takes min.z, the other three max.z.
    std::unique_ptr<GeomObject> pBox(MakeObject("BoxOccluder", {{0, 0, 0}, {2, 3, 4}, {1, 1, 1}}));
    std::unique_ptr<GeomObject> pEmpty(new GeomObject("EmptyOccluder"));
    OccluderSet occluders;
    occluders.AddOccluder(pEmpty.get());
    EXPECT_FALSE(occluders.IsActive()) << "an object without meshes adds nothing";
    // Meshes whose box is no finite box, or a box of no area, would make
    // volumes of NaN or zero planes, which hide every point.
    const float fInfinity = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<D3DXVECTOR3>> unbounded = {
        {},
        {{0, 0, 0}, {fInfinity, 1, 1}, {1, 1, 1}},
        {{fNaN, fNaN, fNaN}, {fNaN, fNaN, fNaN}, {fNaN, fNaN, fNaN}},
        {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
        {{fInfinity, 0, 0}, {fInfinity, 1, 1}, {fInfinity, 1, 0}}};
    for (const std::vector<D3DXVECTOR3>& positions : unbounded)
    {
        std::unique_ptr<GeomObject> pUnbounded(MakeObject("UnboundedOccluder", positions));
        occluders.AddOccluder(pUnbounded.get());
        EXPECT_FALSE(occluders.IsActive()) << positions.size() << " vertices";
    }
    occluders.AddOccluder(pBox.get());
    const OccluderQuad& quad = occluders.GetQuads().at(0);
    EXPECT_EQ(quad.corners[0], D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(quad.corners[1], D3DXVECTOR3(0, 3, 4));
    EXPECT_EQ(quad.corners[2], D3DXVECTOR3(2, 3, 4));
    EXPECT_EQ(quad.corners[3], D3DXVECTOR3(2, 0, 4));

    // The quad follows its object's world matrix.
    pBox->m_WorldMatrix = Translation(-1, -1, 20);
    Camera camera("Camera");
    ActivateCameraAt(camera, D3DXVECTOR3(0, 0, 0), 1);
    occluders.Update(&camera);
    ASSERT_EQ(occluders.GetVolumes().size(), 1u);
    EXPECT_EQ(occluders.GetVolumes()[0].corners[2], D3DXVECTOR3(1, 2, 24));

    // Without a camera nothing is hidden.
    occluders.Update(nullptr);
    EXPECT_TRUE(occluders.GetVolumes().empty());
}

TEST(GeometryHelpers, VertexLayoutsOfFormatCodes)
{
    struct Case
    {
        DWORD dwFVF;
        bool bNormal;
        int nNormalOffset;
        bool bDiffuse;
        int nDiffuseOffset;
        int nTexCoords;
        int nTexCoordOffset;
    };
    const Case cases[] = {
        {0x112, true, 12, false, 24, 1, 24},  // XYZ | NORMAL | TEX1
        {0x152, true, 12, true, 24, 1, 28},   // with a diffuse colour
        {0x052, true, 12, false, 24, 0, 24},  // diffuse without texture coordinates: not reported
        {0x1C2, false, 12, true, 12, 1, 20},  // XYZ | DIFFUSE | SPECULAR | TEX1
        {0x212, true, 12, false, 24, 2, 24},  // two sets
        {0x002, false, 12, false, 12, 0, 12}, // positions only
    };
    for (const Case& c : cases)
    {
        const FvfLayout layout(c.dwFVF);
        SCOPED_TRACE(::testing::Message() << std::hex << c.dwFVF);
        EXPECT_EQ(layout.bHasNormal, c.bNormal);
        EXPECT_EQ(layout.nNormalOffset, c.nNormalOffset);
        EXPECT_EQ(layout.bHasDiffuse, c.bDiffuse);
        EXPECT_EQ(layout.nDiffuseOffset, c.nDiffuseOffset);
        EXPECT_EQ(layout.nTexCoordCount, c.nTexCoords);
        EXPECT_EQ(layout.nTexCoordOffset, c.nTexCoordOffset);
    }
    EXPECT_EQ(sizeof(FvfLayout), 6u);
}

TEST(GeometryHelpers, SpheresAgainstBoxes)
{
    const D3DXVECTOR3 lo(0, 0, 0), hi(2, 2, 2);
    struct Case
    {
        D3DXVECTOR3 centre;
        float fRadius;
        bool bTouches;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0.0f, true},  // inside: any radius
        {{4, 1, 1}, 2.0f, true},  // exactly at the radius from a face
        {{4, 1, 1}, 1.99f, false},
        {{3, 3, 3}, 1.74f, true}, // off a corner: sqrt 3 away
        {{3, 3, 3}, 1.73f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SphereTouchesBox(lo, hi, c.fRadius, c.centre), c.bTouches)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.fRadius;

    // Placed by a matrix: scaled by 10 and moved; the radius is carried into the box's frame.
    D3DXMATRIX placement;
    D3DXMatrixScaling(&placement, 10, 10, 10);
    placement._41 = 100;
    EXPECT_TRUE(SphereTouchesTransformedBox(lo, hi, 20.5f, placement, D3DXVECTOR3(140, 10, 10)));
    EXPECT_FALSE(SphereTouchesTransformedBox(lo, hi, 19.0f, placement, D3DXVECTOR3(140, 10, 10)));
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 1, 0);
    EXPECT_FALSE(SphereTouchesTransformedBox(lo, hi, 100.0f, flat, D3DXVECTOR3(1, 1, 0)))
        << "a placement without an inverse places the box nowhere";
}

TEST(GeometryHelpers, SegmentsAgainstPlanes)
{
    const D3DXPLANE zIs5(0, 0, 1, -5);
    struct Case
    {
        D3DXVECTOR3 a, b;
        bool bMeets;
        D3DXVECTOR3 point;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, true, {0, 0, 5}},
        {{1, 2, 10}, {1, 2, 0}, true, {1, 2, 5}},
        {{0, 0, 5}, {4, 0, 10}, true, {0, 0, 5}}, // at an end
        {{0, 0, 0}, {0, 0, 4}, false, {}},        // does not reach it
        {{0, 0, 6}, {0, 0, 9}, false, {}},
        {{0, 0, 1}, {5, 5, 1}, false, {}},        // parallel
    };
    for (const Case& c : cases)
    {
        D3DXVECTOR3 out(-7, -7, -7);
        EXPECT_EQ(SegmentPlaneIntersection(c.a, c.b, zIs5, &out), c.bMeets);
        if (c.bMeets)
        {
            EXPECT_EQ(out, c.point);
        }
    }
}

TEST(GeometryHelpers, BoxCornersCountTheirNeighbours)
{
    const BoxCorner corners[] = {BoxCorner(0, 0, 0, 1, 3, 4), BoxCorner(1, 0, 0, 2, 5), BoxCorner(1, 1, 0, 7),
                                 BoxCorner(1, 1, 1)};
    const int counts[] = {3, 2, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i].nNeighbourCount, counts[i]);
        EXPECT_FALSE(corners[i].bBehind);
    }
    EXPECT_EQ(corners[1].neighbours[2], -1);
}
