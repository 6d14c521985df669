// The sky's far-plane-free projection, the moon's halo set-up (on the fake
// device) and when the halo can show at all.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "../Graphics/FakeDeviceTest.h"
#include "Graphics/Glow.h"
#include "Scenery/MoonGlow.h"
#include "Scenery/SkyProjection.h"
#include "Utils/TuningControl.h"

namespace
{
// Depth of a view-space point through the projection (after the divide),
// and whether the point is kept (0 <= z <= w).
bool ProjectDepth(const D3DXMATRIX& projection, float fDistance, float& fDepth)
{
    const D3DXVECTOR4 p(0, 0, fDistance, 1);
    D3DXVECTOR4 q;
    D3DXVec4Transform(&q, &p, &projection);
    fDepth = q.z / q.w;
    return q.z >= 0.0f && q.z <= q.w;
}

TEST(SkyProjection, NothingIsCutOffByTheFarPlane)
{
    D3DXMATRIX camera;
    D3DXMatrixPerspectiveFovLH(&camera, D3DX_PI / 4, 4.0f / 3.0f, 1.0f, 10000.0f);
    const D3DXMATRIX sky = MakeSkyProjection(camera, kSkyLayersDepth);
    EXPECT_EQ(camera._11, sky._11);
    EXPECT_EQ(camera._22, sky._22);
    EXPECT_EQ(0.0f, sky._33);
    EXPECT_EQ(0.999f, sky._43);
    const struct
    {
        float distance;
        bool kept;
        float depth;
    } cases[] = {
        {0.5f, false, 1.998f},        // nearer than 0.999: clipped
        {0.999f, true, 1.0f},         // just at the limit
        {2.0f, true, 0.4995f},
        {20000.0f, true, 0.999f / 20000.0f}, // beyond the camera's far plane: kept
        {3e8f, true, 0.999f / 3e8f},  // the stars' sphere
    };
    for (const auto& c : cases)
    {
        float fDepth = 0;
        EXPECT_EQ(c.kept, ProjectDepth(sky, c.distance, fDepth)) << c.distance;
        EXPECT_NEAR(c.depth, fDepth, c.depth * 1e-5f) << c.distance;
    }
    // The camera's own projection cuts the far point off.
    float fDepth = 0;
    EXPECT_FALSE(ProjectDepth(camera, 20000.0f, fDepth));

    // The skybox sits a hair behind the sky layers.
    float fLayer = 0, fBox = 0;
    ProjectDepth(sky, 100.0f, fLayer);
    ProjectDepth(MakeSkyProjection(camera, kSkyboxDepth), 100.0f, fBox);
    EXPECT_GT(fBox, fLayer);

    // The glow pass multiplies the glow's screen-area matrix in on the right.
    D3DXMATRIX area;
    D3DXMatrixScaling(&area, 2.0f, 3.0f, 1.0f);
    const D3DXMATRIX glow = MakeSkyProjection(camera, kSkyLayersDepth, &area);
    EXPECT_FLOAT_EQ(2.0f * sky._11, glow._11);
    EXPECT_FLOAT_EQ(3.0f * sky._22, glow._22);
    EXPECT_EQ(0.999f, glow._43);
}

class MoonGlowSetUp : public FakeDeviceTest
{
};

TEST_F(MoonGlowSetUp, SizesComeFromTheTuningTruncated)
{
    {
        TuningControl tuning;
        *tuning.DefineValue("Glow.Width", 0) = 256.9f;
        *tuning.DefineValue("Glow.Height", 0) = 128.0f;
        *tuning.DefineValue("Glow.BlurSize", 0) = 64.5f;
        Glow glow;
        int nCalls = 0;
        ASSERT_TRUE(SetUpMoonGlow(glow, m_pDevice, tuning, nullptr, [&nCalls] { ++nCalls; }));
        EXPECT_TRUE(glow.IsReady());
        EXPECT_EQ(256u, glow.GetRenderTarget().GetWidth());
        EXPECT_EQ(128u, glow.GetRenderTarget().GetHeight());
        ASSERT_NE(nullptr, glow.GetBlur());
        // No moon: the source list holds the null entry the glow skips.
        ASSERT_EQ(1u, glow.GetGlowObjects().size());
        EXPECT_EQ(nullptr, glow.GetGlowObjects()[0]);
        // The glow's own keys are bound.
        EXPECT_TRUE(tuning.HasKey("Glow.TotalBlur"));
    }
    {
        // Without the keys: 1024 x 1024.
        TuningControl tuning;
        Glow glow;
        ASSERT_TRUE(SetUpMoonGlow(glow, m_pDevice, tuning, nullptr, nullptr));
        EXPECT_EQ(1024u, glow.GetRenderTarget().GetWidth());
        EXPECT_EQ(1024u, glow.GetRenderTarget().GetHeight());
        EXPECT_FLOAT_EQ(1024.0f, *tuning.GetValueRef("Glow.BlurSize"));
    }
}

TEST_F(MoonGlowSetUp, ATargetThatCannotBeMadeLeavesTheGlowOff)
{
    m_pDevice->Refuse("CreateTexture", E_OUTOFMEMORY);
    TuningControl tuning;
    *tuning.DefineValue("Glow.Width", 0) = 256.0f;
    *tuning.DefineValue("Glow.Height", 0) = 256.0f;
    Glow glow;
    EXPECT_FALSE(SetUpMoonGlow(glow, m_pDevice, tuning, nullptr, nullptr));
    EXPECT_FALSE(glow.IsReady());
    EXPECT_TRUE(glow.GetGlowObjects().empty());
}

// A box of the half size round the point that lands at (x, y) of the picture
// in normalised device coordinates (y up), the distance away; behind the eye
// for a negative distance.
struct PlacedBox
{
    const char* pszWhere;
    float fX, fY, fDistance, fHalfSize;
    bool bZeroMargins;
    bool bCanShow;
};

TEST(MoonGlowReach, TheGlowIsSkippedOnlyWhereItCanAddNothing)
{
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 vEye(100, 200, 300), vAt(100, 200, 301), vUp(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &vEye, &vAt, &vUp);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 4.0f / 3.0f, 30.0f, 890000.0f);
    const D3DXMATRIX viewProjection = view * projection;
    // The player's glow widens the moon's rectangle by 0.02 of the viewport
    // each side: 0.04 in device coordinates.
    const Glow::Rect margins = {0.02f, 0.02f, 0.02f, 0.02f};
    const float fMoon = 1000.0f; // half size, at 380000 away: about 0.005 of the picture's width
    const PlacedBox cases[] = {
        {"in the middle", 0.0f, 0.0f, 380000.0f, fMoon, false, true},
        {"half over the left edge", -1.0f, 0.3f, 380000.0f, fMoon, false, true},
        {"just beyond the left edge, its halo reaching in", -1.03f, 0.3f, 380000.0f, fMoon, false, true},
        {"just beyond the top edge, its halo reaching in", 0.5f, 1.03f, 380000.0f, fMoon, false, true},
        {"just beyond the left edge, no halo margin", -1.03f, 0.3f, 380000.0f, fMoon, true, false},
        {"beyond the left edge by more than the halo", -1.2f, 0.3f, 380000.0f, fMoon, false, false},
        {"beyond the right edge by more than the halo", 1.2f, -0.5f, 380000.0f, fMoon, false, false},
        {"under the bottom edge by more than the halo", 0.0f, -1.3f, 380000.0f, fMoon, false, false},
        // The old rectangle took the crossing of a box edge with a side's
        // plane, clamped to the viewport, for a piece on screen.
        {"far left at the height of the top edge", -3.0f, 1.0f, 380000.0f, fMoon, false, false},
        {"behind the eye", 0.0f, 0.0f, -380000.0f, fMoon, false, false},
        {"round the eye", 0.0f, 0.0f, 10.0f, 100.0f, false, true},
    };
    for (const PlacedBox& c : cases)
    {
        SCOPED_TRACE(c.pszWhere);
        const float fAway = std::fabs(c.fDistance);
        D3DXVECTOR3 vInView(c.fX * fAway / projection._11, c.fY * fAway / projection._22, c.fDistance);
        D3DXMATRIX viewInverse;
        D3DXMatrixInverse(&viewInverse, nullptr, &view);
        D3DXVECTOR3 vCentre;
        D3DXVec3TransformCoord(&vCentre, &vInView, &viewInverse);
        const D3DXVECTOR3 vHalf(c.fHalfSize, c.fHalfSize, c.fHalfSize);
        const Glow::Rect used = c.bZeroMargins ? Glow::Rect{0, 0, 0, 0} : margins;
        EXPECT_EQ(c.bCanShow, GlowBoxCanShow(vCentre - vHalf, vCentre + vHalf, viewProjection, used));
    }
    // A box without extent (an object without meshes) is never skipped.
    EXPECT_TRUE(GlowBoxCanShow(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1), viewProjection, margins));
}
} // namespace
