// The star field's buffers: a square per star of the catalogue within the
// magnitude limit, sized by its brightness, its colour from the catalogue
// and an alpha from its magnitude, with two random twinkle phases; the
// squares' indices grouped by patches of the sphere.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Graphics/BufferManager.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"

namespace
{
float RandomPhase()
{
    return (float)rand() / 32767.0f * D3DX_PI;
}

// Patches of the sphere: each face of a cube round it cut into kPatchSide x
// kPatchSide squares, a direction in the square its ray crosses.
const int kPatchSide = 4;
const int kPatchCount = 6 * kPatchSide * kPatchSide;

int PatchOf(const D3DXVECTOR3& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int nFace;
    float s, t, fMajor;
    if (ax >= ay && ax >= az)
    {
        nFace = d.x >= 0.0f ? 0 : 1;
        fMajor = ax;
        s = d.y;
        t = d.z;
    }
    else if (ay >= az)
    {
        nFace = d.y >= 0.0f ? 2 : 3;
        fMajor = ay;
        s = d.x;
        t = d.z;
    }
    else
    {
        nFace = d.z >= 0.0f ? 4 : 5;
        fMajor = az;
        s = d.x;
        t = d.y;
    }
    auto cell = [fMajor](float f) {
        const int n = static_cast<int>((f / fMajor + 1.0f) * 0.5f * kPatchSide);
        return std::min(std::max(n, 0), kPatchSide - 1);
    };
    return (nFace * kPatchSide + cell(s)) * kPatchSide + cell(t);
}
} // namespace

void StarrySky::BuildStars()
{
    // Selection.
    uint32_t nCount = 0;
    float fBrightest = m_fMinVisibleMagnitude;
    for (const StarLabelRecord& star : m_Stars)
    {
        if (star.fMagnitude <= m_fMinVisibleMagnitude)
        {
            ++nCount;
            fBrightest = std::min(fBrightest, star.fMagnitude);
        }
    }
    m_nStarCount = nCount;
    m_Patches.clear();
    if (nCount == 0)
        return;

    m_nVertexCount = 4 * nCount;
    m_pVertexBuffer = CVertexBufferManager::Instance()->CreateBuffer(
        m_nVertexCount * sizeof(StarVertex), kStarVertexFvf, 0, D3DPOOL_DEFAULT, false,
        "Stars");
    StarVertex* pVertex = reinterpret_cast<StarVertex*>(m_pVertexBuffer->Lock(true));

    const float fMagnitudeRange = m_fMinVisibleMagnitude - fBrightest;
    const float fAlphaRange = m_fFaintReference - m_fBrightReference;
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<int> patchOfStar;
    patchOfStar.reserve(nCount);
    std::vector<D3DXVECTOR3> boxMin(kPatchCount, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    std::vector<D3DXVECTOR3> boxMax(kPatchCount, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    for (const StarLabelRecord& star : m_Stars)
    {
        const float m = star.fMagnitude;
        if (!(m <= m_fMinVisibleMagnitude))
            continue;
        const SkyPlace place = EquatorialToSky(star.fRightAscension, star.fDeclination, 0.0);
        // Every selected star at the limit itself (no range): full size.
        const float t = fMagnitudeRange > 0.0f ? (m_fMinVisibleMagnitude - m) / fMagnitudeRange : 1.0f;
        const float fSize =
            (powf(t, m_fScalePowerFactor) * (m_fMaxVisibleScale - m_fMinVisibleScale) + m_fMinVisibleScale) * 1000.0f;

        const D3DXVECTOR3 q = SkyDirection(place.fDeclination, place.fHourAngle) * kStarSphereRadius;
        D3DXVECTOR3 n, u, v;
        D3DXVec3Normalize(&n, &q);
        D3DXVECTOR3 vSide(1.0f, 0.0f, 0.0f);
        D3DXVec3Cross(&u, &vSide, &n);
        if (D3DXVec3LengthSq(&u) < 1e-12f)
        {
            // On the X axis: square it up with Y instead.
            vSide = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            D3DXVec3Cross(&u, &vSide, &n);
        }
        D3DXVec3Normalize(&u, &u);
        D3DXVec3Cross(&v, &n, &u);
        D3DXVec3Normalize(&v, &v);
        const D3DXVECTOR3 U = u * fSize;
        const D3DXVECTOR3 V = v * fSize;
        D3DXVECTOR3 corners[4];
        corners[0] = q - (U + V) / 2.0f;
        corners[1] = corners[0] + V;
        corners[2] = corners[1] + U;
        corners[3] = corners[0] + U;
        const int nPatch = PatchOf(q);
        patchOfStar.push_back(nPatch);
        for (const D3DXVECTOR3& c : corners)
        {
            D3DXVec3Minimize(&boxMin[nPatch], &boxMin[nPatch], &c);
            D3DXVec3Maximize(&boxMax[nPatch], &boxMax[nPatch], &c);
        }

        const float a = (m_fFaintReference - m) / fAlphaRange;
        float fRamp;
        if (a <= m_fAlphaBegin)
            fRamp = 0.0f;
        else if (a >= m_fAlphaEnd)
            fRamp = 1.0f;
        else
            fRamp = (a - m_fAlphaBegin) / (m_fAlphaEnd - m_fAlphaBegin);
        const DWORD dwAlpha = (DWORD)(fRamp * 255.0f);
        // The catalogue's bytes are red, green, blue: each goes to its own
        // channel of the vertex colour.
        const D3DCOLOR colour = D3DCOLOR_ARGB(dwAlpha, star.Red(), star.Green(), star.Blue());

        const float fPhase1 = RandomPhase();
        const float fPhase2 = RandomPhase();
        for (int k = 0; k < 4; ++k)
        {
            pVertex->x = corners[k].x;
            pVertex->y = corners[k].y;
            pVertex->z = corners[k].z;
            pVertex->colour = colour;
            pVertex->u = kCorners[k][0];
            pVertex->v = kCorners[k][1];
            pVertex->fPhase1 = fPhase1;
            pVertex->fPhase2 = fPhase2;
            ++pVertex;
        }
    }

    m_pIndexBuffer = CIndexBufferManager::Instance()->CreateBuffer(nCount * 6 * sizeof(uint32_t), D3DFMT_INDEX32, 0,
                                                                   D3DPOOL_DEFAULT, false, "Stars");
    uint32_t* pIndex = reinterpret_cast<uint32_t*>(m_pIndexBuffer->Lock(true));
    // The vertices stay in the catalogue's order; the squares' indices go
    // patch by patch.
    std::vector<uint32_t> order(nCount);
    for (uint32_t k = 0; k < nCount; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&patchOfStar](uint32_t a, uint32_t b) { return patchOfStar[a] < patchOfStar[b]; });
    for (uint32_t k = 0; k < nCount; ++k)
    {
        const uint32_t b = 4 * order[k];
        const uint32_t indices[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        std::copy(indices, indices + 6, pIndex + 6 * k);
        const int nPatch = patchOfStar[order[k]];
        if (k == 0 || patchOfStar[order[k - 1]] != nPatch)
        {
            const D3DXVECTOR3 vCentre = (boxMin[nPatch] + boxMax[nPatch]) * 0.5f;
            const D3DXVECTOR3 vHalf = (boxMax[nPatch] - boxMin[nPatch]) * 0.5f;
            m_Patches.push_back({k, 0, vCentre, D3DXVec3Length(&vHalf)});
        }
        ++m_Patches.back().nCount;
    }
}
