// Where the sky gradient hides the space box: a dome and a picture made here
// like the player's (a band of a sphere round Z, opaque from its bottom edge
// up to a height that changes round the compass), the pixels called hidden
// checked by rays of their own against the picture's texels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Scenery/Sky/SkyGradientCover.h"

namespace
{
const float kPi = 3.14159265f;
const int kPictureWidth = 256, kPictureHeight = 128;
const float kLow = -10.0f, kHigh = 90.0f; // degrees
const float kRadius = 400000.0f;

// The dome as the pack tool makes it: segments + 1 columns (u 0..1 round
// from +X toward +Y), rings + 1 rows from the top edge (v 0) down.
std::vector<SkyGradientCover::DomeVertex> Dome(bool bMirrored = false)
{
    std::vector<SkyGradientCover::DomeVertex> vertices;
    const int nSegments = 32, nRings = 20;
    for (int r = 0; r <= nRings; ++r)
        for (int s = 0; s <= nSegments; ++s)
        {
            const float a = 2.0f * kPi * s / nSegments;
            const float e = D3DXToRadian(kHigh + (kLow - kHigh) * r / nRings);
            SkyGradientCover::DomeVertex v;
            v.position = D3DXVECTOR3(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)) * kRadius;
            v.u = bMirrored ? 1.0f - static_cast<float>(s) / nSegments : static_cast<float>(s) / nSegments;
            v.v = static_cast<float>(r) / nRings;
            vertices.push_back(v);
        }
    return vertices;
}

// Opaque from row 83 (25 degrees up) in the quarter round +X, from row 100
// (12 degrees) elsewhere; see-through above, with a single see-through texel
// low in one column (the cover must keep below it).
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> alpha(kPictureWidth * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
        {
            const bool bTowardX = x < kPictureWidth / 8 || x >= kPictureWidth * 7 / 8;
            const int nFirstOpaque = bTowardX ? 83 : 100;
            alpha[y * kPictureWidth + x] = y >= nFirstOpaque ? 255 : static_cast<uint8_t>(y);
        }
    alpha[110 * kPictureWidth + 64] = 200;
    return alpha;
}

// The picture's alpha where the ray from the eye meets the sphere, as the
// filter reads it: the lowest of the four texels round the point; 0 outside
// the dome's band.
int AlphaSeen(const std::vector<uint8_t>& alpha, const D3DXVECTOR3& vEye, D3DXVECTOR3 vDirection)
{
    D3DXVec3Normalize(&vDirection, &vDirection);
    const float b = D3DXVec3Dot(&vEye, &vDirection);
    const float c = D3DXVec3Dot(&vEye, &vEye) - kRadius * kRadius;
    const D3DXVECTOR3 vHit = vEye + vDirection * (-b + std::sqrt(b * b - c));
    const float fElevation = D3DXToDegree(std::asin(vHit.z / D3DXVec3Length(&vHit)));
    if (fElevation < kLow)
        return 0;
    float fU = std::atan2(vHit.y, vHit.x) / (2.0f * kPi);
    fU -= std::floor(fU);
    const float fV = (kHigh - fElevation) / (kHigh - kLow);
    const float tx = fU * kPictureWidth - 0.5f, ty = fV * kPictureHeight - 0.5f;
    int nLowest = 255;
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx)
        {
            const int x = ((static_cast<int>(std::floor(tx)) + dx) % kPictureWidth + kPictureWidth) % kPictureWidth;
            const int y = std::min(kPictureHeight - 1, std::max(0, static_cast<int>(std::floor(ty)) + dy));
            nLowest = std::min<int>(nLowest, alpha[y * kPictureWidth + x]);
        }
    return nLowest;
}

struct View
{
    const char* pszWhat;
    D3DXVECTOR3 vEye, vDirection, vUp;
    float fFieldOfView;   // vertical, degrees
    int nLeastHiddenRows; // wholly hidden with one block; -1: no pixel may be hidden
    int nLeastPartRows;   // hidden in part only, with two blocks
};

TEST(SkyGradientCover, PixelsCalledHiddenAreOpaqueAndTheRestIsDrawn)
{
    const std::vector<uint8_t> alpha = Picture();
    SkyGradientCover cover;
    std::string strProblem;
    ASSERT_TRUE(cover.Init(Dome(), alpha, kPictureWidth, kPictureHeight, &strProblem)) << strProblem;

    const RECT viewport = {0, 0, 1024, 768};
    const D3DXVECTOR3 vUp(0, 0, 1);
    const View views[] = {
        {"level toward the high opaque part (+X)", {3000, -2000, 250}, {1, 0, 0}, vUp, 55.0f, 250, 0},
        {"level toward the low opaque part (+Y)", {3000, -2000, 250}, {0, 1, 0}, vUp, 55.0f, 100, 0},
        {"a little up, across both", {0, 0, 600}, {1, 1, 0.35f}, vUp, 55.0f, 20, 50},
        {"wide, the high part in the middle", {0, 0, 600}, {1, 0, 0.2f}, vUp, 90.0f, 100, 50},
        {"rolled by 30 degrees", {0, 0, 600}, {1, 0, 0.1f}, {0, std::sin(0.52f), std::cos(0.52f)}, 55.0f, 0, 0},
        {"up at the zenith", {0, 0, 600}, {0.01f, 0, 1}, {1, 0, 0}, 55.0f, -1, 0},
        {"down at the ground", {0, 0, 600}, {1, 0, -1}, vUp, 55.0f, -1, 0},
    };
    for (const View& view : views)
    {
        D3DXMATRIX viewMatrix, projection, world;
        const D3DXVECTOR3 vAt = view.vEye + view.vDirection;
        D3DXMatrixLookAtLH(&viewMatrix, &view.vEye, &vAt, &view.vUp);
        D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(view.fFieldOfView), 4.0f / 3.0f, 30.0f, 890000.0f);
        D3DXMatrixIdentity(&world);
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &viewMatrix);
        long nLastHiddenPixels = 0;
        for (int nBlocks = 1; nBlocks <= 3; ++nBlocks)
        {
            SCOPED_TRACE(std::string(view.pszWhat) + ", blocks " + std::to_string(nBlocks));
            std::vector<RECT> hidden;
            const std::vector<RECT> areas =
                cover.VisibleAreas(viewMatrix * projection, world, viewport, nBlocks, &hidden);
            // Each block: at most the rows above it and its two sides.
            EXPECT_LE(areas.size(), static_cast<size_t>(3 * nBlocks + 1));
            EXPECT_LE(hidden.size(), static_cast<size_t>(nBlocks));

            // The areas and the hidden blocks (where the gradient is drawn
            // without a blend) lie inside the viewport and tile it: each
            // pixel in one list, once.
            const LONG nWidth = viewport.right - viewport.left;
            enum Owner { kNone, kDrawn, kBlocked };
            std::vector<int> owner(static_cast<size_t>(nWidth) * viewport.bottom, kNone);
            const auto mark = [&](const std::vector<RECT>& rects, Owner which) {
                for (const RECT& rect : rects)
                {
                    ASSERT_LE(viewport.left, rect.left);
                    ASSERT_LT(rect.left, rect.right);
                    ASSERT_LE(rect.right, viewport.right);
                    ASSERT_LE(viewport.top, rect.top);
                    ASSERT_LT(rect.top, rect.bottom);
                    ASSERT_LE(rect.bottom, viewport.bottom);
                    for (LONG y = rect.top; y < rect.bottom; ++y)
                        for (LONG x = rect.left; x < rect.right; ++x)
                        {
                            ASSERT_EQ(kNone, owner[y * nWidth + x]) << "pixel " << x << ", " << y << " listed twice";
                            owner[y * nWidth + x] = which;
                        }
                }
            };
            ASSERT_NO_FATAL_FAILURE(mark(areas, kDrawn));
            ASSERT_NO_FATAL_FAILURE(mark(hidden, kBlocked));
            for (size_t i = 0; i < owner.size(); ++i)
                ASSERT_NE(kNone, owner[i]) << "pixel " << i % nWidth << ", " << i / nWidth << " in no list";
            const auto drawn = [&](LONG x, LONG y) { return owner[y * nWidth + x] == kDrawn; };
            int nWholeRows = 0, nPartRows = 0;
            long nHiddenPixels = 0;
            for (LONG y = viewport.top; y < viewport.bottom; ++y)
            {
                int nHiddenInRow = 0;
                for (LONG x = viewport.left; x < viewport.right; ++x)
                {
                    if (drawn(x, y))
                        continue;
                    ++nHiddenInRow;
                    // Every pixel at a block's edges, every third inside.
                    const bool bEdge =
                        x == viewport.left || drawn(x - 1, y) || x + 1 == viewport.right || drawn(x + 1, y);
                    if (x % 3 != 0 && !bEdge)
                        continue;
                    const float fX = (2.0f * (x + 0.5f) / viewport.right - 1.0f) / projection._11;
                    const float fY = (1.0f - 2.0f * (y + 0.5f) / viewport.bottom) / projection._22;
                    D3DXVECTOR3 vDirection;
                    const D3DXVECTOR3 vInView(fX, fY, 1.0f);
                    D3DXVec3TransformNormal(&vDirection, &vInView, &inverse);
                    ASSERT_EQ(255, AlphaSeen(alpha, view.vEye, vDirection)) << "pixel " << x << ", " << y;
                }
                nHiddenPixels += nHiddenInRow;
                if (nHiddenInRow == nWidth)
                    ++nWholeRows;
                else if (nHiddenInRow > 0)
                    ++nPartRows;
            }
            if (view.nLeastHiddenRows < 0)
            {
                EXPECT_EQ(0, nHiddenPixels);
            }
            if (nBlocks == 1)
            {
                EXPECT_GE(nWholeRows + nPartRows, view.nLeastHiddenRows);
            }
            if (nBlocks == 2)
            {
                EXPECT_GE(nPartRows, view.nLeastPartRows);
            }
            // More blocks never hide less.
            EXPECT_GE(nHiddenPixels, nLastHiddenPixels);
            nLastHiddenPixels = nHiddenPixels;
        }
    }
}

TEST(SkyGradientCover, ADomeItCannotReadLeavesTheSpaceBoxEverywhere)
{
    const std::vector<uint8_t> alpha = Picture();
    std::string strProblem;
    SkyGradientCover cover;
    // u running the other way round: the opaque heights would be read on
    // the wrong side.
    EXPECT_FALSE(cover.Init(Dome(true), alpha, kPictureWidth, kPictureHeight, &strProblem));
    EXPECT_FALSE(strProblem.empty());
    // A picture of the wrong size.
    EXPECT_FALSE(cover.Init(Dome(), alpha, kPictureWidth, kPictureHeight / 2, &strProblem));

    const RECT viewport = {10, 20, 810, 620};
    D3DXMATRIX viewMatrix, projection, world;
    const D3DXVECTOR3 vEye(0, 0, 250), vAt(1, 0, 250), vUp(0, 0, 1);
    D3DXMatrixLookAtLH(&viewMatrix, &vEye, &vAt, &vUp);
    D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(55.0f), 4.0f / 3.0f, 30.0f, 890000.0f);
    D3DXMatrixIdentity(&world);
    std::vector<RECT> hidden(1, viewport);
    std::vector<RECT> areas = cover.VisibleAreas(viewMatrix * projection, world, viewport, 2, &hidden);
    ASSERT_EQ(1u, areas.size());
    EXPECT_TRUE(EqualRect(&viewport, &areas[0]));
    EXPECT_TRUE(hidden.empty());

    // Read, but seen from outside the dome (the dome moved away): everywhere.
    ASSERT_TRUE(cover.Init(Dome(), alpha, kPictureWidth, kPictureHeight, &strProblem)) << strProblem;
    D3DXMatrixTranslation(&world, 0, 0, -2.0f * kRadius);
    areas = cover.VisibleAreas(viewMatrix * projection, world, viewport, 2);
    ASSERT_EQ(1u, areas.size());
    EXPECT_TRUE(EqualRect(&viewport, &areas[0]));
}
} // namespace
