// Whether a mesh can be seen (frustum and occluder tests on its eight box
// corners) and its draw, pass by pass, with the material's technique.
#include "Scene/Mesh.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Engine/Pass.h"
#include "Engine/Technique.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/OccluderSet.h"

namespace
{
const UINT kTangentStride = 32;

// A corner passes a plane only when it lies strictly in front of it; a
// corner on the plane, or a NaN, does not.
bool AnyCornerInFront(const D3DXPLANE& plane, const D3DXVECTOR3 corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const float fValue = plane.a * corners[i].x + plane.b * corners[i].y + plane.c * corners[i].z + plane.d;
        if (fValue > 0.0f)
            return true;
    }
    return false;
}

// Whether a pass of the technique reads the tangent stream.
bool TechniqueReadsTangents(const Technique* pTechnique)
{
    if (!pTechnique)
        return false;
    for (const Pass& pass : pTechnique->GetPasses())
        if (pass.HasVertexElement(Pass::VE_Tangent))
            return true;
    return false;
}

// The box corners of the occlusion test, made once and reused.
D3DXVECTOR3* OcclusionCorners()
{
    static D3DXVECTOR3* s_pCorners = new D3DXVECTOR3[8];
    return s_pCorners;
}
// Whether a box, given by its eight corners placed by the matrix, reaches in
// front of every camera plane.
bool BoxInView(const D3DXVECTOR3 local[8], const D3DXMATRIX& placement, const D3DXPLANE planes[6])
{
    D3DXVECTOR3 corners[8];
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&corners[i], &local[i], &placement);
    for (int plane = 0; plane < Camera::kPlaneCount; ++plane)
        if (!AnyCornerInFront(planes[plane], corners))
            return false;
    return true;
}
} // namespace

bool Mesh::IsVisible(bool bRecompute)
{
    if (!bRecompute)
        return m_bVisible;
    const D3DXMATRIX& world = CDeviceStateCache::Instance()->GetTransform(D3DTS_WORLD);
    if (std::memcmp(m_VisibilityPlanes, g_FrustumPlanes, sizeof(m_VisibilityPlanes)) == 0
        && std::memcmp(&m_VisibilityWorld, &world, sizeof(m_VisibilityWorld)) == 0)
        return m_bVisible;
    m_VisibilityWorld = world;
    std::memcpy(m_VisibilityPlanes, g_FrustumPlanes, sizeof(m_VisibilityPlanes));

    const D3DXMATRIX& placement = m_pOwner ? m_pOwner->m_WorldMatrix : world;
    m_bVisible = BoxInView(m_BoxCorners, placement, g_FrustumPlanes);
    return m_bVisible;
}

const std::vector<Mesh::DrawRun>& Mesh::GetDrawRuns()
{
    const std::vector<WORD>& indices = *m_pIndexData;
    if (m_pDrawRunIndices == m_pIndexData)
        return m_DrawRuns;
    m_pDrawRunIndices = m_pIndexData;
    m_DrawRuns.clear();
    const unsigned nTriangles = std::min<unsigned>(m_nTriangleCount, static_cast<unsigned>(indices.size() / 3));
    // A skinned mesh's vertices move every frame, away from the boxes made
    // from its rest pose: it is drawn whole.
    if (nTriangles < 2 * kDrawRunTriangles || (m_dwFVF & D3DFVF_POSITION_MASK) == 0 || !m_BlendRecords.empty())
        return m_DrawRuns;
    const std::vector<BYTE>& vertices = *m_pVertexData;
    for (unsigned nFirst = 0; nFirst < nTriangles; nFirst += kDrawRunTriangles)
    {
        DrawRun run;
        run.nFirstTriangle = nFirst;
        run.nTriangles = std::min(kDrawRunTriangles, nTriangles - nFirst);
        D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (unsigned i = 3 * nFirst; i < 3 * (nFirst + run.nTriangles); ++i)
        {
            const size_t nOffset = static_cast<size_t>(indices[i]) * m_dwStride;
            if (indices[i] >= m_nVertexCount || nOffset + sizeof(D3DXVECTOR3) > vertices.size())
                continue;
            D3DXVECTOR3 p;
            std::memcpy(&p, &vertices[nOffset], sizeof(p));
            D3DXVec3Minimize(&lo, &lo, &p);
            D3DXVec3Maximize(&hi, &hi, &p);
        }
        for (int i = 0; i < 8; ++i)
            run.corners[i] = D3DXVECTOR3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        m_DrawRuns.push_back(run);
    }
    return m_DrawRuns;
}

void Mesh::VisibleTriangleRanges(const D3DXMATRIX& placement, const D3DXPLANE planes[6],
                                 std::vector<std::pair<unsigned, unsigned>>* pRanges)
{
    pRanges->clear();
    const std::vector<DrawRun>& runs = GetDrawRuns();
    if (runs.empty())
    {
        pRanges->emplace_back(0u, m_nTriangleCount);
        return;
    }
    for (const DrawRun& run : runs)
    {
        if (!BoxInView(run.corners, placement, planes))
            continue;
        if (!pRanges->empty() && pRanges->back().first + pRanges->back().second == run.nFirstTriangle)
            pRanges->back().second += run.nTriangles;
        else
            pRanges->emplace_back(run.nFirstTriangle, run.nTriangles);
    }
}

void Mesh::TestOcclusion(IDirect3DDevice9* pDevice)
{
    m_bOccluded = false;
    if (!m_pOccluderSet || (m_pOwner && !m_pOwner->m_bOccludable) || m_pOccluderSet->GetVolumes().empty()
        || !pDevice)
        return;
    D3DXMATRIX world;
    if (FAILED(pDevice->GetTransform(D3DTS_WORLD, &world)))
        return;
    D3DXVECTOR3* corners = OcclusionCorners();
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&corners[i], &m_BoxCorners[i], &world);
    for (const OccluderQuad& volume : m_pOccluderSet->GetVolumes())
    {
        bool bHidden = true;
        for (const D3DXPLANE& plane : volume.planes)
            if (AnyCornerInFront(plane, corners))
            {
                bHidden = false;
                break;
            }
        if (bHidden)
        {
            m_bOccluded = true;
            return;
        }
    }
}

Technique* Mesh::CurrentTechnique(int* pnPasses)
{
    *pnPasses = 0;
    if (!m_pMaterial)
        return nullptr;
    if (m_pMaterial->NeedsRebuild())
        m_pMaterial->UpdateEffect();
    MaterialEffectBinding& binding = m_pMaterial->GetBinding();
    Technique* pTechnique = binding.GetCurrentTechnique();
    if (pTechnique)
        *pnPasses = binding.GetPassCount();
    return pTechnique;
}

void Mesh::ApplyPass(IDirect3DDevice9* pDevice, int nPass, bool bTangents)
{
    // Input: the tangent frames on stream 1 for a pass that reads them, else
    // nothing there, so that no other mesh's frames stay bound; stream 0
    // comes with the draw.
    IDirect3DVertexBuffer9* pTangents = nullptr;
    UINT nTangentOffset = 0;
    if (bTangents)
    {
        if (!m_pTangentBuffer)
            EnsureTangentFrames();
        if (m_pTangentBuffer)
        {
            m_pTangentBuffer->Update();
            pTangents = m_pTangentBuffer->GetBuffer();
            nTangentOffset = m_pTangentBuffer->GetOffset();
        }
    }
    pDevice->SetStreamSource(1, pTangents, nTangentOffset, bTangents ? kTangentStride : 0);
    pDevice->SetFVF(m_dwFVF);
    // Vertex shader: the fixed pipeline unless the pass brings its own.
    pDevice->SetVertexShader(nullptr);
    m_pMaterial->Apply(pDevice, nPass);
    // Rasteriser: the mesh's own cull mode over the material's.
    if (m_dwCullMode != 0)
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_CULLMODE, m_dwCullMode);
}

void Mesh::Draw(IDirect3DDevice9* pDevice)
{
    if (!pDevice)
        return;
    int nPasses = 0;
    const Technique* pTechnique = CurrentTechnique(&nPasses);
    if (nPasses <= 0)
        return;
    const bool bTangents = TechniqueReadsTangents(pTechnique);
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();

    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        pCache->PushStates();
        ApplyPass(pDevice, nPass, bTangents);
        DrawTriangles(pDevice);
        pCache->PopStates();
    }
}

void Mesh::DrawTriangles(IDirect3DDevice9* pDevice)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DIndexBuffer9* pIndices = nullptr;
    UINT nStartIndex = 0;
    if (m_pIndexBuffer)
    {
        m_pIndexBuffer->Update();
        pIndices = m_pIndexBuffer->GetBuffer();
        nStartIndex = m_pIndexBuffer->GetStartIndex();
    }
    pDevice->SetIndices(pIndices);
    IDirect3DVertexBuffer9* pVertices = nullptr;
    UINT nVertexOffset = 0;
    if (m_pVertexBuffer)
    {
        m_pVertexBuffer->Update();
        pVertices = m_pVertexBuffer->GetBuffer();
        nVertexOffset = m_pVertexBuffer->GetOffset();
    }
    pDevice->SetStreamSource(0, pVertices, nVertexOffset, m_dwStride);
    // Restores a scene's drawing left waiting go out now, where they
    // could still change what this draw sees.
    pCache->FlushRestores();

    // Switching the user clip plane to its clip-space form for a vertex
    // shader takes effect only after a draw on some drivers: one triangle
    // first, then the plane once more.
    if (pCache->ApplyClipPlane())
    {
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex, 1);
        pCache->ApplyClipPlane();
    }
    // Stream 0 already starts at the mesh's first vertex: base index 0.
    // A mesh under the frustum test sends only its runs in view.
    if (!m_bCullTest)
    {
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex, m_nTriangleCount);
        return;
    }
    const D3DXMATRIX& placement = m_pOwner ? m_pOwner->m_WorldMatrix : pCache->GetTransform(D3DTS_WORLD);
    VisibleTriangleRanges(placement, g_FrustumPlanes, &m_VisibleRanges);
    for (const std::pair<unsigned, unsigned>& range : m_VisibleRanges)
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex + 3 * range.first,
                                      range.second);
}

bool Mesh::DrawSolid(IDirect3DDevice9* pDevice)
{
    m_bCutOut = false;
    if (!pDevice || m_bAlpha)
        return false;
    int nPasses = 0;
    const Technique* pTechnique = CurrentTechnique(&nPasses);
    if (nPasses <= 0 || TechniqueReadsTangents(pTechnique))
        return false;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    // The first pass's own states, as Draw will set them.
    ApplyPass(pDevice, 0, false);
    // Only a pass that covers what it draws, and keeps the nearest of it,
    // may be drawn before the layers behind it: a blended, alpha-tested or
    // depth-less first pass mixes with what lies beneath, so it waits for
    // them.
    const DWORD dwZFunc = pCache->GetRenderState(D3DRS_ZFUNC);
    const DWORD dwAlphaFunc = pCache->GetRenderState(D3DRS_ALPHAFUNC);
    // An alpha test every pixel passes (a reference of 0) cuts nothing.
    const bool bAlphaTestCuts = pCache->GetRenderState(D3DRS_ALPHATESTENABLE) && dwAlphaFunc != D3DCMP_ALWAYS
                                && !(dwAlphaFunc == D3DCMP_GREATEREQUAL && pCache->GetRenderState(D3DRS_ALPHAREF) == 0);
    const bool bOpaqueWithDepth = !pCache->GetRenderState(D3DRS_ALPHABLENDENABLE)
                         && pCache->GetRenderState(D3DRS_ZENABLE) != D3DZB_FALSE
                         && pCache->GetRenderState(D3DRS_ZWRITEENABLE)
                         && (dwZFunc == D3DCMP_LESSEQUAL || dwZFunc == D3DCMP_LESS)
                         && pCache->GetRenderState(D3DRS_DEPTHBIAS) == 0
                         && pCache->GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS) == 0;
    const bool bSolid = bOpaqueWithDepth && !bAlphaTestCuts;
    m_bCutOut = bOpaqueWithDepth && bAlphaTestCuts;
    pCache->PopStates();
    if (bSolid)
        Draw(pDevice);
    return bSolid;
}
