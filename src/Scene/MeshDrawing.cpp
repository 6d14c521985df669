// Whether a mesh can be seen (frustum and occluder tests on its eight box
// corners) and its draw, pass by pass, with the material's technique.
#include "Scene/Mesh.h"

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
    D3DXVECTOR3 corners[8];
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&corners[i], &m_BoxCorners[i], &placement);
    m_bVisible = true;
    for (int plane = 0; plane < Camera::kPlaneCount; ++plane)
        if (!AnyCornerInFront(g_FrustumPlanes[plane], corners))
        {
            m_bVisible = false;
            break;
        }
    return m_bVisible;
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
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex, m_nTriangleCount);
}

bool Mesh::DrawSolid(IDirect3DDevice9* pDevice)
{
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
    const bool bSolid = !pCache->GetRenderState(D3DRS_ALPHABLENDENABLE) && !bAlphaTestCuts
                        && pCache->GetRenderState(D3DRS_ZENABLE) != D3DZB_FALSE
                        && pCache->GetRenderState(D3DRS_ZWRITEENABLE)
                        && (dwZFunc == D3DCMP_LESSEQUAL || dwZFunc == D3DCMP_LESS)
                        && pCache->GetRenderState(D3DRS_DEPTHBIAS) == 0
                        && pCache->GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS) == 0;
    pCache->PopStates();
    if (bSolid)
        Draw(pDevice);
    return bSolid;
}
