// The star field's buffers: a square per star of the catalogue within the
// magnitude limit, sized by its brightness, its colour from the catalogue
// and an alpha from its magnitude, with two random twinkle phases.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Graphics/BufferManager.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/StarrySky.h"

namespace
{
float RandomPhase()
{
    return (float)rand() / 32767.0f * D3DX_PI;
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
    for (uint32_t k = 0; k < nCount; ++k)
    {
        const uint32_t b = 4 * k;
        const uint32_t indices[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        std::copy(indices, indices + 6, pIndex + 6 * k);
    }
}
