// Read-only geometric services of a mesh: bounds under a placement, the
// nearest ray hit (an occasional query, a plain loop over all triangles),
// and a copy of the vertices in another vertex format.
#include "Scene/Mesh.h"

#include <cfloat>
#include <cstring>

#include "Scene/FvfLayout.h"

namespace
{
const double kParallel = 1.1920928955078125e-7; // 2^-23
const unsigned kPositionSize = 12;
const unsigned kNormalSize = 12;
const unsigned kColorSize = 4;
const unsigned kTexCoordSetSize = 8;
const int kCopiedTexCoordSets = 3;

// The bytes are copied out rather than read through a cast pointer, since an offset in a byte
// vector need not suit a float's alignment. Nothing is checked here: the caller must keep nOffset
// + 12 within the data.
D3DXVECTOR3 PositionAt(const std::vector<BYTE>& data, size_t nOffset)
{
    D3DXVECTOR3 p;
    std::memcpy(&p, &data[nOffset], sizeof(p));
    return p;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}
} // namespace

// Each vertex is placed before it is compared, so the result is the tight axis-aligned bound in
// the matrix's target space. A mesh without vertices leaves FLT_MAX in all three components, which
// together with GetBoundsMax gives an inverted box.
D3DXVECTOR3* Mesh::GetBoundsMin(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const
{
    *pOut = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    for (unsigned i = 0; i < m_nVertexCount; ++i)
    {
        const D3DXVECTOR3 p = PositionAt(*m_pVertexData, static_cast<size_t>(i) * m_dwStride);
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &p, &matrix);
        D3DXVec3Minimize(pOut, pOut, &placed);
    }
    return pOut;
}

D3DXVECTOR3* Mesh::GetBoundsMax(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const
{
    *pOut = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (unsigned i = 0; i < m_nVertexCount; ++i)
    {
        const D3DXVECTOR3 p = PositionAt(*m_pVertexData, static_cast<size_t>(i) * m_dwStride);
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &p, &matrix);
        D3DXVec3Maximize(pOut, pOut, &placed);
    }
    return pOut;
}

// Solves origin + t * direction = a + u * e1 + v * e2 by Cramer's rule. Both windings count, and t
// may be negative, so a hit behind the origin is also reported. With a (0,0,0), b (1,0,0), c
// (0,1,0), origin (0.25,0.25,-1) and direction (0,0,1), det is -1, u and v are 0.25, t is 1 and
// the point is (0.25,0.25,0).
bool IntersectRayTriangle(D3DXVECTOR3* pOut, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                          const D3DXVECTOR3& origin, const D3DXVECTOR3& direction)
{
    const D3DXVECTOR3 e1 = b - a;
    const D3DXVECTOR3 e2 = c - a;
    const D3DXVECTOR3 p = Cross(direction, e2);
    const double det = D3DXVec3Dot(&e1, &p);
    // The limit is absolute while det grows with both edges and the direction's length, so it also
    // turns away very small triangles, not just parallel ones.
    if (det > -kParallel && det < kParallel)
        return false;
    const double inverse = 1.0 / det;
    const D3DXVECTOR3 s = origin - a;
    const double u = D3DXVec3Dot(&s, &p) * inverse;
    if (u < 0.0 || u > 1.0)
        return false;
    const D3DXVECTOR3 q = Cross(s, e1);
    const double v = D3DXVec3Dot(&direction, &q) * inverse;
    // The bounds are inclusive: a ray through an edge or corner still hits. u + v = 1 is the edge
    // from b to c.
    if (v < 0.0 || u + v > 1.0)
        return false;
    const double t = D3DXVec3Dot(&e2, &q) * inverse;
    *pOut = origin + direction * static_cast<float>(t);
    return true;
}

// Triangles are tested after placement by world, so origin, direction and the hit point are all in
// that space. On a miss pHit and pTriangle are left untouched.
bool Mesh::IntersectRay(D3DXVECTOR3* pHit, unsigned* pTriangle, const D3DXVECTOR3& origin,
                        const D3DXVECTOR3& direction, const D3DXMATRIX& world, bool bInFrontOnly) const
{
    const std::vector<BYTE>& vertices = *m_pVertexData;
    const std::vector<WORD>& indices = *m_pIndexData;
    bool bHit = false;
    float fBestDistance = 0.0f;
    D3DXVECTOR3 bestPoint;
    unsigned nBestTriangle = 0;
    // Needs all three indices of a triangle, so a leftover tail is ignored: 7 indices give
    // triangles 0 and 1.
    for (size_t n = 0; 3 * n + 2 < indices.size(); ++n)
    {
        D3DXVECTOR3 corners[3];
        bool bInside = true;
        for (int k = 0; k < 3; ++k)
        {
            const WORD index = indices[3 * n + k];
            // A triangle that names a vertex the mesh lacks has no place.
            if (index >= m_nVertexCount)
            {
                bInside = false;
                break;
            }
            const D3DXVECTOR3 p = PositionAt(vertices, static_cast<size_t>(index) * m_dwStride);
            D3DXVec3TransformCoord(&corners[k], &p, &world);
        }
        D3DXVECTOR3 point;
        if (!bInside || !IntersectRayTriangle(&point, corners[0], corners[1], corners[2], origin, direction))
            continue;
        const D3DXVECTOR3 offset = point - origin;
        // A negative dot product means the point lies behind the origin. Without bInFrontOnly such
        // points compete with those in front.
        if (bInFrontOnly && D3DXVec3Dot(&offset, &direction) < 0.0f)
            continue;
        // Measured from the point rather than taken from t, so it is never negative and does not
        // depend on the direction's length.
        const float fDistance = D3DXVec3Length(&offset);
        // Strictly nearer, so of two triangles hit at the same distance the lower-numbered one is
        // kept.
        if (!bHit || fDistance < fBestDistance)
        {
            bHit = true;
            fBestDistance = fDistance;
            bestPoint = point;
            nBestTriangle = static_cast<unsigned>(n);
        }
    }
    if (!bHit)
        return false;
    *pHit = bestPoint;
    *pTriangle = nBestTriangle;
    return true;
}

void Mesh::CopyVertices(void* pOut, unsigned nSize, DWORD dwFVF) const
{
    BYTE* pBytes = static_cast<BYTE*>(pOut);
    const std::vector<BYTE>& vertices = *m_pVertexData;
    // A format of 0 asks for the mesh's own. This path copies raw bytes: it may end in the middle
    // of a vertex, and output beyond the mesh's data is left as it was.
    if (dwFVF == 0 || dwFVF == m_dwFVF)
    {
        std::memcpy(pBytes, vertices.data(), vertices.size() < nSize ? vertices.size() : nSize);
        return;
    }
    // Elements the target format has but the mesh lacks, and any space past the last vertex, thus
    // read as zero.
    std::memset(pBytes, 0, nSize);
    const FvfLayout from(m_dwFVF);
    const FvfLayout to(dwFVF);
    const unsigned nOutStride = D3DXGetFVFVertexSize(dwFVF);
    if (nOutStride == 0)
        return;
    // Only vertices that fit whole are written.
    const unsigned nFitting = nSize / nOutStride;
    // For example, 100 bytes at a 24-byte stride hold 4 vertices, and the last 4 bytes stay zero.
    const unsigned nCount = m_nVertexCount < nFitting ? m_nVertexCount : nFitting;
    for (unsigned i = 0; i < nCount; ++i)
    {
        const BYTE* pIn = &vertices[static_cast<size_t>(i) * m_dwStride];
        BYTE* pVertex = pBytes + static_cast<size_t>(i) * nOutStride;
        std::memcpy(pVertex, pIn, kPositionSize);
        if (from.bHasNormal && to.bHasNormal)
            std::memcpy(pVertex + to.nNormalOffset, pIn + from.nNormalOffset, kNormalSize);
        if (from.bHasDiffuse && to.bHasDiffuse)
            std::memcpy(pVertex + to.nDiffuseOffset, pIn + from.nDiffuseOffset, kColorSize);
        for (int k = 0; k < kCopiedTexCoordSets; ++k)
        {
            // A set is copied only when both formats have it. Sets are stepped at 8 bytes, two
            // floats each, so set 2 starts 16 bytes after set 0.
            if (from.nTexCoordCount > k && to.nTexCoordCount > k)
                std::memcpy(pVertex + to.nTexCoordOffset + k * kTexCoordSetSize,
                            pIn + from.nTexCoordOffset + k * kTexCoordSetSize, kTexCoordSetSize);
        }
    }
}
