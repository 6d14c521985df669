// Cameras: the projection recovered from the pack's matrix, the widening
// past the reference aspect ratio, the view matrix, activation with its
// frustum planes, the process-wide camera data going with its camera, and the
// environment cube a pack camera names.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "SceneTestSupport.h"
#include "Utils/Log.h"

using namespace SceneTest;

namespace
{
// Builds the pack message a camera is read from: a name plus the sixteen projection values in
// array order, row after row. The metadata stays unset, so a test can add it to the returned
// message.
ScenePack::Camera CameraMessage(const char* pszName, const float (&projection)[16])
{
    ScenePack::Camera message;
    message.mutable_object()->set_name(pszName);
    for (float v : projection)
        message.mutable_projectionmatrix()->add_values(v);
    return message;
}

// Restores the reference aspect ratio a test changes.
class ReferenceAspectRatio
{
public:
    // The initializer list saves the old global before the body overwrites it. The destructor puts
    // it back even when a failed ASSERT leaves the test early, so one test's ratio can't reach the
    // next.
    explicit ReferenceAspectRatio(float fRatio) : m_fSaved(g_ReferenceAspectRatio) { g_ReferenceAspectRatio = fRatio; }
    ~ReferenceAspectRatio() { g_ReferenceAspectRatio = m_fSaved; }

private:
    float m_fSaved;
};

// Lets the tests give a point as three numbers; the distance itself comes from the overload that
// takes a vector.
float PlaneValue(const D3DXPLANE& plane, float x, float y, float z)
{
    const D3DXVECTOR3 p(x, y, z);
    return PlaneValue(plane, p);
}
} // namespace

TEST(Camera, ThePacksProjectionGivesBackItsParameters)
{
    // The pack's aspect ratio of 1.333 is narrower than this reference, so no widening alters the
    // recovered field of view.
    ReferenceAspectRatio reference(16.0f / 9.0f);
    // The expected values follow from these entries. The aspect ratio is 2.0 / 1.5 = 1.3333 and
    // the vertical angle is 2 * atan(1 / 2.0) = 0.9273. The near plane is 1.001 / 1.001 = 1 and
    // the far plane is 1.001 / (1.001 - 1) = 1001.
    const float perspective[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0};
    Camera camera(CameraMessage("Camera01", perspective));
    EXPECT_FALSE(camera.m_bOrthographic);
    EXPECT_NEAR(camera.m_fAspectRatio, 1.3333333f, 1e-6f);
    EXPECT_NEAR(camera.m_fFieldOfView, 0.9272952f, 1e-6f);
    // The far plane divides by 1.001 - 1, which magnifies the float rounding of 1.001 to several
    // hundredths, hence the wide tolerance.
    EXPECT_NEAR(camera.m_fFarPlane, 1001.0f, 0.1f);
    EXPECT_NEAR(camera.m_fNearPlane, 1.0f, 1e-3f);
    D3DXMATRIX rebuilt;
    D3DXMatrixPerspectiveFovLH(&rebuilt, camera.m_fFieldOfView, camera.m_fAspectRatio, camera.m_fNearPlane,
                               camera.m_fFarPlane);
    // Zero tolerance: the camera's matrix has to equal one built from its own recovered
    // parameters. Against the pack's matrix, the next check allows for what the round trip loses.
    EXPECT_TRUE(MatricesNear(camera.m_ProjectionMatrix, rebuilt, 0.0f));
    EXPECT_TRUE(MatricesNear(camera.m_ProjectionMatrix, std::vector<float>(perspective, perspective + 16), 1e-3f));

    D3DXMATRIX ortho;
    // An orthographic matrix has 0 and 1 in its last column where the perspective one has 1 and 0.
    // Its width and height come back from the scales 2 / 40 and 2 / 30.
    D3DXMatrixOrthoLH(&ortho, 40.0f, 30.0f, 0.5f, 200.0f);
    float values[16];
    std::memcpy(values, static_cast<const float*>(ortho), sizeof(values));
    Camera top(CameraMessage("CameraTop", values));
    EXPECT_TRUE(top.m_bOrthographic);
    EXPECT_NEAR(top.m_fOrthoWidth, 40.0f, 1e-4f);
    EXPECT_NEAR(top.m_fOrthoHeight, 30.0f, 1e-4f);
    EXPECT_NEAR(top.m_fNearPlane, 0.5f, 1e-4f);
    EXPECT_NEAR(top.m_fFarPlane, 200.0f, 1e-3f);
    EXPECT_TRUE(MatricesNear(top.m_ProjectionMatrix, ortho, 1e-5f));
}

TEST(Camera, ScreensWiderThanTheReferenceKeepItsHorizontalExtent)
{
    struct Case
    {
        float fReference;
        float fAspect;
        // The vertical angle the projection should end up with, in radians; the aspect ratio
        // itself is always used as given.
        float fVerticalAngle;
    };
    const float kSixty = D3DX_PI / 3.0f;
    // In the first case the half angle's tangent shrinks by reference over aspect: tan(30 degrees)
    // * 1.7778 / 3 = 0.3421, whose arctangent is 18.89 degrees, doubled 37.78. At or below the
    // reference, the 60 degrees stay.
    const Case cases[] = {
        {1.7777778f, 3.0f, 0.6592994f}, // 37.775 degrees
        {1.7777778f, 1.7777778f, kSixty},
        {1.7777778f, 1.3333333f, kSixty},
        {3.5555556f, 3.0f, kSixty}, // the player's reference: only screens wider than 32:9 change
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "reference " << c.fReference << ", aspect " << c.fAspect);
        ReferenceAspectRatio reference(c.fReference);
        Camera camera("Camera");
        // This is a plain assignment, so the projection picks the angle up only through the setter
        // calls that follow.
        camera.m_fFieldOfView = kSixty;
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(100.0f);
        camera.SetAspectRatio(c.fAspect);
        D3DXMATRIX expected;
        D3DXMatrixPerspectiveFovLH(&expected, c.fVerticalAngle, c.fAspect, 1.0f, 100.0f);
        EXPECT_TRUE(MatricesNear(camera.m_ProjectionMatrix, expected, 1e-6f));
    }
}

TEST(Camera, ReferenceAspectRatiosAtOrBelowFloatPrecisionAreIgnored)
{
    // The guard also undoes the SetReferenceAspectRatio calls below, since it restores the global
    // whatever changed it.
    ReferenceAspectRatio reference(1.7777778f);
    SetReferenceAspectRatio(0.0f);
    // 1e-8 is above zero but below float epsilon, about 1.2e-7, so a test against zero alone would
    // let it through.
    SetReferenceAspectRatio(1e-8f);
    EXPECT_EQ(g_ReferenceAspectRatio, 1.7777778f);
    SetReferenceAspectRatio(3.5555556f);
    EXPECT_EQ(g_ReferenceAspectRatio, 3.5555556f);
}

TEST(Camera, TheViewLooksDownTheNegativeZOfThePlacement)
{
    Camera camera("Camera");
    camera.m_WorldMatrix = Translation(1, 2, 3);
    // The position is read from the world matrix's translation, with no view update needed first.
    EXPECT_EQ(*camera.GetPosition(), D3DXVECTOR3(1, 2, 3));

    camera.m_WorldMatrix = Translation(0, 0, 0);
    // With an untouched placement this point lies behind the camera. View space counts depth
    // forward, so it comes out at -1.
    const D3DXVECTOR3 ahead(0, 0, 1);
    D3DXVECTOR3 seen;
    camera.UpdateViewMatrix();
    D3DXVec3TransformCoord(&seen, &ahead, &camera.m_ViewMatrix);
    EXPECT_EQ(seen, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(camera.GetViewDirection(), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(camera.GetUpVector(), D3DXVECTOR3(0, 1, 0));

    camera.SetPosition(4, 5, 6);
    EXPECT_EQ(*camera.GetLocalPosition(), D3DXVECTOR3(4, 5, 6));
}

TEST(Camera, ActivationSetsTheTransformsAndTheFrustumPlanes)
{
    Camera camera("Camera");
    // At 90 degrees and an aspect ratio of 1, the view's half width and half height equal the
    // depth, which makes the points below easy to place.
    camera.m_fFieldOfView = D3DX_PI / 2.0f;
    camera.m_fNearPlane = 1.0f;
    camera.m_fFarPlane = 100.0f;
    camera.SetAspectRatio(1.0f);
    // A placement mirrored in Z gives the identity view.
    D3DXMatrixScaling(&camera.m_WorldMatrix, 1.0f, 1.0f, -1.0f);
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // Cleared first, so that finding it set afterwards proves the activation did it.
    pCache->m_bClipPlaneStale = false;
    camera.Activate(nullptr);

    EXPECT_EQ(g_pActiveCamera, &camera);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(MatricesNear(camera.m_ViewMatrix, identity, 0.0f));
    EXPECT_TRUE(MatricesNear(pCache->GetTransform(D3DTS_VIEW), identity, 0.0f));
    EXPECT_TRUE(MatricesNear(pCache->GetTransform(D3DTS_PROJECTION), camera.m_ProjectionMatrix, 0.0f));
    EXPECT_TRUE(pCache->m_bClipPlaneStale);

    struct Case
    {
        D3DXVECTOR3 point;
        int nOutsidePlane; // -1: inside all six
    };
    // At a depth of 50 the sides lie 50 from the axis, so 60 is outside one side plane and inside
    // the other five. Each outside point fails exactly one plane, which exposes swapped plane
    // indices.
    const Case cases[] = {
        {{0, 0, 50}, -1},
        {{0, 0, 0.5f}, Camera::kPlaneNear},
        {{60, 0, 50}, Camera::kPlaneRight},
        {{-60, 0, 50}, Camera::kPlaneLeft},
        {{0, 60, 50}, Camera::kPlaneTop},
        {{0, -60, 50}, Camera::kPlaneBottom},
        {{0, 0, 150}, Camera::kPlaneFar},
    };
    for (const Case& c : cases)
    {
        for (int plane = 0; plane < Camera::kPlaneCount; ++plane)
        {
            const float fValue = PlaneValue(g_FrustumPlanes[plane], c.point.x, c.point.y, c.point.z);
            // The planes face inward: a positive value means the inner side.
            EXPECT_EQ(fValue > 0.0f, plane != c.nOutsidePlane)
                << "point (" << c.point.x << ", " << c.point.y << ", " << c.point.z << "), plane " << plane << ": " << fValue;
            EXPECT_EQ(camera.m_FrustumPlanes[plane], g_FrustumPlanes[plane]);
        }
    }
    // The planes measure distances, as a sphere's test against its radius
    // needs: 10 beyond the far plane, 1 short of the near one, and the
    // view's axis at a depth of 50 lies 50 / sqrt(2) from each side of a
    // square view of 90 degrees.
    EXPECT_NEAR(PlaneValue(g_FrustumPlanes[Camera::kPlaneFar], 0, 0, 110), -10.0f, 1e-3f);
    EXPECT_NEAR(PlaneValue(g_FrustumPlanes[Camera::kPlaneNear], 0, 0, 2), 1.0f, 1e-3f);
    for (int plane : {Camera::kPlaneLeft, Camera::kPlaneRight, Camera::kPlaneTop, Camera::kPlaneBottom})
        EXPECT_NEAR(PlaneValue(g_FrustumPlanes[plane], 0, 0, 50), 35.355f, 1e-3f) << plane;
}

TEST(Camera, EveryActivationGivesTheDeviceItsViewAndProjection)
{
    FakeDirect3DDevice9* pDevice = new FakeDirect3DDevice9();
    FakeDirect3DDevice9& device = *pDevice;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetDevice(pDevice);
    Camera camera("Camera");
    camera.m_WorldMatrix = Translation(1, 2, 3);
    camera.Activate(pDevice);
    // Nothing changed in between, so a cache that drops repeated values would forward nothing
    // here.
    camera.Activate(pDevice);
    pCache->SetDevice(nullptr);

    // The view goes to the device again even though the cache already held it.
    const std::vector<FakeCall> calls = device.CallsTo("SetTransform");
    // View and projection for each of two activations. This is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args[0], static_cast<uint64_t>(D3DTS_VIEW));
    EXPECT_EQ(calls[1].args[0], static_cast<uint64_t>(D3DTS_PROJECTION));
    EXPECT_EQ(calls[2].args[0], static_cast<uint64_t>(D3DTS_VIEW));
    D3DXMATRIX view, projection;
    device.GetTransform(D3DTS_VIEW, &view);
    device.GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_TRUE(MatricesNear(view, camera.m_ViewMatrix, 0.0f));
    EXPECT_TRUE(MatricesNear(projection, camera.m_ProjectionMatrix, 0.0f));
    // The view reverses Z but keeps the direction of X, so a camera at x = 1 moves the world by
    // -1.
    EXPECT_EQ(view._41, -1.0f);
    pDevice->Release();
}

TEST(Camera, ACameraThatGoesTakesTheProcessWideDataWithIt)
{
    // Outlives the inner scope, so its pointer shows that a departing camera clears only the
    // globals that point to itself.
    Camera keeper("Keeper");
    {
        Camera leaving("Leaving");
        leaving.Activate(nullptr);
        g_pBillboardCamera = &leaving;
        g_pProjectionCamera = &leaving;
        g_pEnvironmentCamera = &keeper;
        EXPECT_EQ(g_pActiveCamera, &leaving);
    }
    EXPECT_EQ(g_pActiveCamera, nullptr);
    EXPECT_EQ(g_pBillboardCamera, nullptr);
    EXPECT_EQ(g_pProjectionCamera, nullptr);
    EXPECT_EQ(g_pEnvironmentCamera, &keeper) << "another camera's pointer stays";
    for (const D3DXPLANE& plane : g_FrustumPlanes)
        EXPECT_EQ(plane, D3DXPLANE(0, 0, 0, 0));

    // The same when the scene that holds the camera is destroyed.
    std::unique_ptr<Scene> pScene(new Scene(nullptr));
    // The scene takes ownership and deletes the camera, so pCamera must not be dereferenced after
    // the reset; only the globals are checked.
    Camera* pCamera = new Camera("SceneCamera");
    pScene->AddObject(pCamera);
    pCamera->Activate(nullptr);
    g_pBillboardCamera = pCamera;
    pScene.reset();
    EXPECT_EQ(g_pActiveCamera, nullptr);
    EXPECT_EQ(g_pBillboardCamera, nullptr);
    g_pEnvironmentCamera = nullptr;
}

TEST(Camera, ThePacksMetadataNamesTheCubeItsMirrorShows)
{
    const float perspective[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0};
    struct Case
    {
        const char* pszMetadata; // null: none
        const char* pszCube;
        bool bLogged;
    };
    // Absent metadata or an absent key is normal and stays silent. A value that isn't a string,
    // JSON cut short and a top-level array each give no cube and a log entry.
    const Case cases[] = {
        {nullptr, "", false},
        {R"({"environmentCube": "Cube06.dds"})", "Cube06.dds", false},
        {R"({"other": 1})", "", false},
        {R"({"environmentCube": 6})", "", true},
        {R"({"environmentCube": )", "", true},
        {R"(["Cube06.dds"])", "", true},
    };
    for (const Case& c : cases)
    {
        ScenePack::Camera message = CameraMessage("CameraLake", perspective);
        if (c.pszMetadata)
            message.mutable_object()->set_metadata(c.pszMetadata);
        // The log keeps growing across cases, so the search starts here and can't match an earlier
        // case's entry for the same camera name.
        const size_t nMark = g_Log.GetText().size();
        Camera camera(message);
        const std::string metadata = c.pszMetadata ? c.pszMetadata : "(none)";
        EXPECT_EQ(c.pszCube, camera.GetEnvironmentCube()) << metadata;
        EXPECT_EQ(c.bLogged, g_Log.GetText().find("camera CameraLake", nMark) != std::string::npos) << metadata;
        // Unusable metadata costs only the cube; the projection is still recovered.
        EXPECT_NEAR(camera.m_fFieldOfView, 0.9272952f, 1e-6f) << "the camera itself is whole: " << metadata;
    }
}
