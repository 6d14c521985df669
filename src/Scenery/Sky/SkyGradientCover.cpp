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
// A sample's state: hidden, and hidden with the step from the sample before
// it covered by the column window.
const uint8_t kHiddenAlone = 1;
const uint8_t kHiddenAndJoined = 2;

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
                                                 const RECT& viewport, int nMaxRuns, std::vector<RECT>* pHidden) const
{
    if (pHidden)
        pHidden->clear();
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

    // One sampled row: whether each sample is hidden, and whether the step
    // to the sample before it is one the column window covers.
    auto sampleRow = [&](LONG y, uint8_t* pHidden) {
        const float fY = 1.0f - 2.0f * (static_cast<float>(y - viewport.top) + 0.5f) / static_cast<float>(nHeight);
        float fLastAzimuth = 0.0f;
        bool bLastValid = false;
        for (int i = 0; i < kRowSamples; ++i)
        {
            pHidden[i] = 0;
            const float fPixel = 0.5f + static_cast<float>(i) * static_cast<float>(nWidth - 1) / (kRowSamples - 1);
            const float fX = 2.0f * fPixel / static_cast<float>(nWidth) - 1.0f;
            const D3DXVECTOR4 nearPoint = rowX * fX + rowY * fY + rowW;
            const D3DXVECTOR4 farPoint = nearPoint + rowZ;
            if (!(nearPoint.w > 0.0f) || !(farPoint.w > 0.0f))
            {
                bLastValid = false;
                continue;
            }
            const D3DXVECTOR3 vEye(nearPoint.x / nearPoint.w, nearPoint.y / nearPoint.w, nearPoint.z / nearPoint.w);
            D3DXVECTOR3 vDirection(farPoint.x / farPoint.w - vEye.x, farPoint.y / farPoint.w - vEye.y,
                                   farPoint.z / farPoint.w - vEye.z);
            D3DXVec3Normalize(&vDirection, &vDirection);
            const float fAzimuth = std::atan2(vDirection.y, vDirection.x);
            const bool bStepCovered =
                i == 0 || (bLastValid &&
                           std::fabs(Wrap01((fAzimuth - fLastAzimuth) / kTwoPi + 0.5f) - 0.5f) * kTwoPi <= fMaxStep);
            fLastAzimuth = fAzimuth;
            bLastValid = true;
            if (Hidden(vEye, vDirection))
                pHidden[i] = bStepCovered ? kHiddenAndJoined : kHiddenAlone;
        }
    };

    // The sampled rows, top to bottom, the last one the viewport's last row.
    std::vector<LONG> rows;
    for (LONG y = viewport.top;; y = std::min(y + kRowStep, viewport.bottom - 1))
    {
        if (!rows.empty() && rows.back() == y)
            break;
        rows.push_back(y);
    }
    std::vector<uint8_t> hidden(rows.size() * kRowSamples);
    for (size_t r = 0; r < rows.size(); ++r)
        sampleRow(rows[r], &hidden[r * kRowSamples]);

    // A band is the rows from one sampled row to the next, both included. Its
    // pixels between two neighbouring samples are hidden when the four
    // samples round them are and the steps between them covered (the margins
    // cover the steps). Per band: the widest run of such gaps, in the
    // viewport's columns [left, right] (left > right: none).
    const size_t nBands = rows.size() > 1 ? rows.size() - 1 : 0;
    std::vector<LONG> hiddenLeft(nBands, 1), hiddenRight(nBands, 0);
    auto sampleColumn = [&](int i) { return static_cast<LONG>(i) * (nWidth - 1) / (kRowSamples - 1); };
    for (size_t b = 0; b < nBands; ++b)
    {
        const uint8_t* pUpper = &hidden[b * kRowSamples];
        const uint8_t* pLower = &hidden[(b + 1) * kRowSamples];
        int nRunFirst = -1, nBestFirst = 0, nBestGaps = 0;
        for (int i = 1; i < kRowSamples; ++i)
        {
            const bool bGapHidden = pUpper[i - 1] != 0 && pLower[i - 1] != 0 && pUpper[i] == kHiddenAndJoined &&
                                    pLower[i] == kHiddenAndJoined;
            if (!bGapHidden)
            {
                nRunFirst = -1;
                continue;
            }
            if (nRunFirst < 0)
                nRunFirst = i - 1;
            if (i - nRunFirst > nBestGaps)
            {
                nBestGaps = i - nRunFirst;
                nBestFirst = nRunFirst;
            }
        }
        if (nBestGaps > 0)
        {
            // A column is hidden when its centre lies between the run's ends.
            hiddenLeft[b] = sampleColumn(nBestFirst);
            if (static_cast<LONG>(nBestFirst) * (nWidth - 1) % (kRowSamples - 1) != 0)
                ++hiddenLeft[b];
            hiddenRight[b] = sampleColumn(nBestFirst + nBestGaps);
        }
    }

    // At most nMaxRuns runs of neighbouring bands are cut, each by the
    // columns all its bands hide: the runs that hide the most pixels
    // (each run costs the space box's draws twice more, for its two sides).
    const int nRuns = std::max(1, nMaxRuns);
    auto runArea = [&](size_t nFirst, size_t nLast, LONG nLeft, LONG nRight) -> LONG {
        return nRight < nLeft ? 0 : (rows[nLast + 1] - rows[nFirst] + 1) * (nRight - nLeft + 1);
    };
    // best[g][k]: the most pixels g runs hide in the first k bands; from[g][k]:
    // the first band of the run that ends at band k - 1 there, or -1.
    std::vector<std::vector<LONG>> best(nRuns + 1, std::vector<LONG>(nBands + 1, 0));
    std::vector<std::vector<int>> from(nRuns + 1, std::vector<int>(nBands + 1, -1));
    for (int g = 1; g <= nRuns; ++g)
        for (size_t k = 1; k <= nBands; ++k)
        {
            best[g][k] = best[g][k - 1];
            LONG nLeft = hiddenLeft[k - 1], nRight = hiddenRight[k - 1];
            for (size_t s = k; s-- > 0;)
            {
                nLeft = std::max(nLeft, hiddenLeft[s]);
                nRight = std::min(nRight, hiddenRight[s]);
                if (nRight < nLeft)
                    break;
                // The run starts a row after the run before it ends.
                const LONG nArea = best[g - 1][s] + runArea(s, k - 1, nLeft, nRight);
                if (nArea > best[g][k])
                {
                    best[g][k] = nArea;
                    from[g][k] = static_cast<int>(s);
                }
            }
        }
    struct Run
    {
        LONG nTop, nBottom, nLeft, nRight; // rows and columns hidden, all included
    };
    std::vector<Run> runs;
    for (int g = nRuns, k = static_cast<int>(nBands); g > 0 && k > 0;)
    {
        if (from[g][k] < 0)
        {
            --k;
            continue;
        }
        const int s = from[g][k];
        Run run = {rows[s], rows[k], viewport.left, viewport.right - 1};
        for (int b = s; b < k; ++b)
        {
            run.nLeft = std::max(run.nLeft, viewport.left + hiddenLeft[b]);
            run.nRight = std::min(run.nRight, viewport.left + hiddenRight[b]);
        }
        runs.push_back(run);
        k = s;
        --g;
    }
    if (runs.empty())
        return whole;
    std::reverse(runs.begin(), runs.end());

    // The rest of the viewport, top to bottom: the rows between the runs
    // whole, a run's rows to either side of its hidden columns. Two runs may
    // meet at a sampled row: the upper one keeps it.
    std::vector<RECT> areas;
    LONG nNextRow = viewport.top;
    for (const Run& run : runs)
    {
        const LONG nTop = std::max(run.nTop, nNextRow);
        if (nTop > run.nBottom)
            continue;
        if (nTop > nNextRow)
            areas.push_back(RECT{viewport.left, nNextRow, viewport.right, nTop});
        if (run.nLeft > viewport.left)
            areas.push_back(RECT{viewport.left, nTop, run.nLeft, run.nBottom + 1});
        if (run.nRight + 1 < viewport.right)
            areas.push_back(RECT{run.nRight + 1, nTop, viewport.right, run.nBottom + 1});
        if (pHidden)
            pHidden->push_back(RECT{run.nLeft, nTop, run.nRight + 1, run.nBottom + 1});
        nNextRow = run.nBottom + 1;
    }
    if (nNextRow < viewport.bottom)
        areas.push_back(RECT{viewport.left, nNextRow, viewport.right, viewport.bottom});
    return areas;
}
