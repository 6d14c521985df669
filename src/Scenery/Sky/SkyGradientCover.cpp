// The rows of the screen the sky gradient's opaque part hides (see the header).
#include "Scenery/Sky/SkyGradientCover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <d3d9.h>

#include "Effects/Map.h"
#include "Effects/Material.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"

namespace
{
const float kTwoPi = 6.28318530718f;
// Kept off the edge of the opaque part: more than the texel the filter
// reaches (0.8 degrees on a 128-row picture of 100 degrees), the dome's flat
// facets (a tenth of a degree) and the rows between the sampled ones.
const float kMarginRadians = D3DXToRadian(1.5f);
// Columns of the picture to each side whose opaque height a sample also
// takes: the filter's texel and the step between the samples of a row.
const int kColumnWindow = 4;
// Samples across a row, and the rows between sampled rows.
const int kRowSamples = 33;
const int kRowStep = 8;
// How closely the dome's vertices must follow the mapping read here.
const float kShapeTolerance = 0.005f;
const float kMappingTolerance = 0.002f;

float Wrap01(float f)
{
    return f - std::floor(f);
}
} // namespace

bool SkyGradientCover::Init(const GeomObject& gradient, std::string* pProblem)
{
    m_bReady = false;
    const Mesh* pMesh = gradient.GetMeshes().empty() ? nullptr : gradient.GetMeshes()[0];
    if (!pMesh || pMesh->GetVertexCount() == 0)
    {
        *pProblem = "it has no mesh";
        return false;
    }
    // Position first, then the optional normal, point size and colours, then
    // the first texture coordinates, two floats.
    const DWORD dwFVF = pMesh->GetFVF();
    // (The two bits of the first set's size are 0 for two floats.)
    if ((dwFVF & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || (dwFVF & D3DFVF_TEXCOUNT_MASK) == 0 ||
        (dwFVF & D3DFVF_TEXCOORDSIZE1(0)) != 0)
    {
        *pProblem = "its vertices are not a position with two-float texture coordinates";
        return false;
    }
    DWORD dwOffset = 3 * sizeof(float);
    if (dwFVF & D3DFVF_NORMAL)
        dwOffset += 3 * sizeof(float);
    if (dwFVF & D3DFVF_PSIZE)
        dwOffset += sizeof(float);
    if (dwFVF & D3DFVF_DIFFUSE)
        dwOffset += sizeof(DWORD);
    if (dwFVF & D3DFVF_SPECULAR)
        dwOffset += sizeof(DWORD);
    const std::vector<BYTE>& data = pMesh->GetVertexData();
    const DWORD dwStride = pMesh->GetStride();
    if (dwStride < dwOffset + 2 * sizeof(float) || data.size() < static_cast<size_t>(dwStride) * pMesh->GetVertexCount())
    {
        *pProblem = "its vertex data is shorter than its format";
        return false;
    }
    std::vector<DomeVertex> vertices(pMesh->GetVertexCount());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const BYTE* pVertex = &data[i * dwStride];
        std::memcpy(&vertices[i].position, pVertex, sizeof(D3DXVECTOR3));
        std::memcpy(&vertices[i].u, pVertex + dwOffset, sizeof(float));
        std::memcpy(&vertices[i].v, pVertex + dwOffset + sizeof(float), sizeof(float));
    }

    // The diffuse picture, as drawn: level 0 of a 32-bit picture with alpha,
    // without a texture transform.
    Material* pMaterial = pMesh->GetMaterial();
    Map* pMap = pMaterial && pMaterial->IsMapPresent(kSlotDiffuse) ? pMaterial->GetMap(kSlotDiffuse) : nullptr;
    IDirect3DTexture9* pTexture = pMap && !pMap->GetTextures().empty() ? pMap->GetTextures()[0] : nullptr;
    if (!pTexture || pMap->GetTextureTransformFlags() != D3DTTFF_DISABLE)
    {
        *pProblem = "it has no diffuse picture of its own, or one with a texture transform";
        return false;
    }
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (FAILED(pTexture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8 ||
        FAILED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    {
        *pProblem = "its picture is not a readable 32-bit picture with alpha";
        return false;
    }
    std::vector<uint8_t> alpha(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
    {
        const BYTE* pRow = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x)
            alpha[static_cast<size_t>(y) * desc.Width + x] = pRow[4 * x + 3];
    }
    pTexture->UnlockRect(0);
    return Init(vertices, alpha, static_cast<int>(desc.Width), static_cast<int>(desc.Height), pProblem);
}

bool SkyGradientCover::Init(const std::vector<DomeVertex>& vertices, const std::vector<uint8_t>& alpha, int nWidth,
                            int nHeight, std::string* pProblem)
{
    m_bReady = false;
    if (vertices.empty() || nWidth <= 0 || nHeight <= 0 ||
        alpha.size() != static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight))
    {
        *pProblem = "no vertices or no picture";
        return false;
    }
    float fRadius = 0.0f, fLow = kTwoPi, fHigh = -kTwoPi;
    for (const DomeVertex& vertex : vertices)
        fRadius = std::max(fRadius, D3DXVec3Length(&vertex.position));
    if (!(fRadius > 0.0f))
    {
        *pProblem = "its vertices are all at the centre";
        return false;
    }
    for (const DomeVertex& vertex : vertices)
    {
        const float fLength = D3DXVec3Length(&vertex.position);
        if (std::fabs(fLength - fRadius) > kShapeTolerance * fRadius)
        {
            *pProblem = "its vertices are not on a sphere round its centre";
            return false;
        }
        const float fElevation = std::asin(std::max(-1.0f, std::min(1.0f, vertex.position.z / fLength)));
        fLow = std::min(fLow, fElevation);
        fHigh = std::max(fHigh, fElevation);
    }
    if (fHigh - fLow < D3DXToRadian(1.0f))
    {
        *pProblem = "it has no height";
        return false;
    }
    for (const DomeVertex& vertex : vertices)
    {
        const float fLength = D3DXVec3Length(&vertex.position);
        const float fElevation = std::asin(std::max(-1.0f, std::min(1.0f, vertex.position.z / fLength)));
        if (std::fabs(vertex.v - (fHigh - fElevation) / (fHigh - fLow)) > kMappingTolerance)
        {
            *pProblem = "its v does not run from its top edge to its bottom edge with the height";
            return false;
        }
        // Round the axis the azimuth has no meaning.
        if (std::hypot(vertex.position.x, vertex.position.y) < 0.01f * fRadius)
            continue;
        const float fU = Wrap01(std::atan2(vertex.position.y, vertex.position.x) / kTwoPi);
        const float fOff = Wrap01(vertex.u - fU + 0.5f) - 0.5f;
        if (std::fabs(fOff) > kMappingTolerance)
        {
            *pProblem = "its u does not run once round from +X toward +Y";
            return false;
        }
    }

    // Per column: the first row from which every row down to the bottom is
    // opaque; the filter reads up to half a texel above a sample's row.
    std::vector<float> opaqueBelow(nWidth);
    for (int x = 0; x < nWidth; ++x)
    {
        int nFirst = nHeight;
        while (nFirst > 0 && alpha[static_cast<size_t>(nFirst - 1) * nWidth + x] == 255)
            --nFirst;
        const float fV = (static_cast<float>(nFirst) + 0.5f) / static_cast<float>(nHeight);
        opaqueBelow[x] = nFirst == nHeight ? -kTwoPi : fHigh - (fHigh - fLow) * fV;
    }
    m_OpaqueBelow.assign(nWidth, 0.0f);
    for (int x = 0; x < nWidth; ++x)
    {
        float fLowest = opaqueBelow[x];
        for (int d = -kColumnWindow; d <= kColumnWindow; ++d)
            fLowest = std::min(fLowest, opaqueBelow[((x + d) % nWidth + nWidth) % nWidth]);
        m_OpaqueBelow[x] = fLowest - kMarginRadians;
    }
    m_fRadius = fRadius;
    m_fLowElevation = fLow;
    m_fHighElevation = fHigh;
    m_bReady = true;
    return true;
}

bool SkyGradientCover::Hidden(const D3DXVECTOR3& vEye, const D3DXVECTOR3& vDirection) const
{
    // The eye is inside the dome: the ray leaves it once, ahead.
    const float b = D3DXVec3Dot(&vEye, &vDirection);
    const float c = D3DXVec3Dot(&vEye, &vEye) - m_fRadius * m_fRadius;
    if (c >= 0.0f)
        return false;
    const float t = -b + std::sqrt(b * b - c);
    const D3DXVECTOR3 vHit = vEye + vDirection * t;
    const float fLength = D3DXVec3Length(&vHit);
    const float fElevation = std::asin(std::max(-1.0f, std::min(1.0f, vHit.z / fLength)));
    if (fElevation < m_fLowElevation + kMarginRadians)
        return false;
    const int nColumns = static_cast<int>(m_OpaqueBelow.size());
    const int nColumn = std::min(nColumns - 1, static_cast<int>(Wrap01(std::atan2(vHit.y, vHit.x) / kTwoPi) * nColumns));
    return fElevation <= m_OpaqueBelow[nColumn];
}

std::vector<RECT> SkyGradientCover::VisibleAreas(const D3DXMATRIX& viewProjection, const D3DXMATRIX& domeWorld,
                                                 const RECT& viewport) const
{
    const std::vector<RECT> whole(1, viewport);
    const LONG nWidth = viewport.right - viewport.left, nHeight = viewport.bottom - viewport.top;
    D3DXMATRIX screenToWorld, worldToDome;
    if (!m_bReady || nWidth <= 0 || nHeight <= 0 || !D3DXMatrixInverse(&screenToWorld, nullptr, &viewProjection) ||
        !D3DXMatrixInverse(&worldToDome, nullptr, &domeWorld))
        return whole;
    // Device coordinates (x, y, z) to the dome's space, homogeneous: linear
    // in x and y, so each ray is two sums of the matrix's rows.
    const D3DXMATRIX toDome = screenToWorld * worldToDome;
    const D3DXVECTOR4 rowX(toDome._11, toDome._12, toDome._13, toDome._14);
    const D3DXVECTOR4 rowY(toDome._21, toDome._22, toDome._23, toDome._24);
    const D3DXVECTOR4 rowZ(toDome._31, toDome._32, toDome._33, toDome._34);
    const D3DXVECTOR4 rowW(toDome._41, toDome._42, toDome._43, toDome._44);
    // The widest azimuth step between samples the column window covers.
    const float fMaxStep = kColumnWindow * kTwoPi / static_cast<float>(m_OpaqueBelow.size()) * 0.5f;

    auto rowHidden = [&](LONG y) {
        const float fY = 1.0f - 2.0f * (static_cast<float>(y - viewport.top) + 0.5f) / static_cast<float>(nHeight);
        float fLastAzimuth = 0.0f;
        for (int i = 0; i < kRowSamples; ++i)
        {
            const float fPixel = 0.5f + static_cast<float>(i) * static_cast<float>(nWidth - 1) / (kRowSamples - 1);
            const float fX = 2.0f * fPixel / static_cast<float>(nWidth) - 1.0f;
            const D3DXVECTOR4 nearPoint = rowX * fX + rowY * fY + rowW;
            const D3DXVECTOR4 farPoint = nearPoint + rowZ;
            if (!(nearPoint.w > 0.0f) || !(farPoint.w > 0.0f))
                return false;
            const D3DXVECTOR3 vEye(nearPoint.x / nearPoint.w, nearPoint.y / nearPoint.w, nearPoint.z / nearPoint.w);
            D3DXVECTOR3 vDirection(farPoint.x / farPoint.w - vEye.x, farPoint.y / farPoint.w - vEye.y,
                                   farPoint.z / farPoint.w - vEye.z);
            D3DXVec3Normalize(&vDirection, &vDirection);
            const float fAzimuth = std::atan2(vDirection.y, vDirection.x);
            if (i > 0)
            {
                const float fStep = std::fabs(Wrap01((fAzimuth - fLastAzimuth) / kTwoPi + 0.5f) - 0.5f) * kTwoPi;
                if (fStep > fMaxStep)
                    return false;
            }
            fLastAzimuth = fAzimuth;
            if (!Hidden(vEye, vDirection))
                return false;
        }
        return true;
    };

    // The longest run of hidden sampled rows; the rows between two hidden
    // samples are hidden too (the margins cover the step).
    LONG nBestFirst = 0, nBestLast = -1, nRunFirst = -1;
    LONG nPrevious = -1;
    for (LONG y = viewport.top;; y = std::min(y + kRowStep, viewport.bottom - 1))
    {
        if (rowHidden(y))
        {
            if (nRunFirst < 0)
                nRunFirst = y;
            if (y - nRunFirst > nBestLast - nBestFirst)
            {
                nBestFirst = nRunFirst;
                nBestLast = y;
            }
        }
        else
            nRunFirst = -1;
        if (y == viewport.bottom - 1 || y == nPrevious)
            break;
        nPrevious = y;
    }
    if (nBestLast < nBestFirst)
        return whole;
    std::vector<RECT> areas;
    if (nBestFirst > viewport.top)
        areas.push_back(RECT{viewport.left, viewport.top, viewport.right, nBestFirst});
    if (nBestLast + 1 < viewport.bottom)
        areas.push_back(RECT{viewport.left, nBestLast + 1, viewport.right, viewport.bottom});
    return areas;
}
