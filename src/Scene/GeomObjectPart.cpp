#include "Scene/GeomObjectPart.h"

#include <cmath>
#include <map>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedBuffer.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"

namespace
{
// What decides the shared Direct3D buffer a mesh's vertices live in: the
// buffer pools put every buffer of one format, usage and memory pool into
// the same one. A mesh without buffers of its own counts by its format.
struct VertexBufferKind
{
    DWORD dwFVF;
    DWORD dwUsage;
    D3DPOOL pool;

    bool operator<(const VertexBufferKind& other) const
    {
        if (dwFVF != other.dwFVF)
            return dwFVF < other.dwFVF;
        if (dwUsage != other.dwUsage)
            return dwUsage < other.dwUsage;
        return pool < other.pool;
    }
};

VertexBufferKind KindOf(const Mesh& mesh)
{
    if (const CManagedVertexBuffer* pBuffer = mesh.m_pVertexBuffer.get())
        return {pBuffer->GetFormat(), pBuffer->GetUsage(), pBuffer->GetPool()};
    return {mesh.GetFVF(), 0, D3DPOOL_DEFAULT};
}

// The opaque group of a kind: kinds are numbered in the order parts first
// meet them, which is the order the scenes were loaded in. Nothing here
// depends on the Direct3D buffers, which a pool makes only at its first
// upload and makes again when it grows: a number taken from them, on
// whichever frame or pass first asked, changed with what had been drawn
// (or taken out of the queue) before, and with it which of two surfaces
// tied in depth was drawn last.
int OpaqueGroupOf(const Mesh& mesh)
{
    static std::map<VertexBufferKind, int> s_GroupNumbers;
    auto it = s_GroupNumbers.emplace(KindOf(mesh), static_cast<int>(s_GroupNumbers.size())).first;
    return GeomObjectPart::kOpaqueGroup + it->second;
}

// The batch of a cut-out mesh's material: materials are numbered from 1 in
// the order the queue first meets them, so that the order does not hang on
// where the materials happen to lie in memory.
int BatchOf(const Material* pMaterial)
{
    static std::map<const Material*, int> s_BatchNumbers;
    return s_BatchNumbers.emplace(pMaterial, static_cast<int>(s_BatchNumbers.size()) + 1).first->second;
}
} // namespace

GeomObjectPart::GeomObjectPart(GeomObject* pOwner, unsigned nIndex)
    : m_pOwner(pOwner), m_nIndex(nIndex), m_bTransparent(false)
{
    const std::vector<Mesh*>& meshes = pOwner->GetMeshes();
    m_nGroupKey = kOpaqueGroup;
    if (nIndex < meshes.size())
    {
        m_bTransparent = meshes[nIndex]->m_bAlpha;
        m_nGroupKey = m_bTransparent ? static_cast<int>(kTransparentGroup) : OpaqueGroupOf(*meshes[nIndex]);
    }
}

void GeomObjectPart::Draw()
{
    if (!m_pStateCache)
        m_pStateCache = CDeviceStateCache::Instance();
    if (m_bTransparent)
    {
        m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pStateCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pStateCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pStateCache->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    else
    {
        m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_pStateCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    m_pOwner->Render(m_pStateCache->GetDevice(), m_nIndex);
}

bool GeomObjectPart::DrawSolid()
{
    if (m_bTransparent)
        return false;
    if (!m_pStateCache)
        m_pStateCache = CDeviceStateCache::Instance();
    m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pStateCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    const bool bDrawn = m_pOwner->RenderSolid(m_pStateCache->GetDevice(), m_nIndex);
    // The cut-out meshes wait for the main pass, where the groves' cards,
    // drawn by distance, would otherwise alternate with the other materials
    // left for it. A mesh out of view was not weighed again and keeps what
    // it was.
    const std::vector<Mesh*>& meshes = m_pOwner->GetMeshes();
    if (m_nIndex < meshes.size())
        m_nBatchKey = meshes[m_nIndex]->m_bCutOut ? BatchOf(meshes[m_nIndex]->GetMaterial()) : 0;
    return bDrawn;
}

void GeomObjectPart::ComputeSortKeys()
{
    const D3DXVECTOR3* p = m_pOwner->Object::GetPosition();
    float fDistance = 0.0f;
    if (g_pActiveCamera)
    {
        const D3DXVECTOR3* c = g_pActiveCamera->GetPosition();
        const float dx = c->x - p->x, dy = c->y - p->y, dz = c->z - p->z;
        fDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (std::isnan(fDistance))
            fDistance = 0.0f;
    }
    m_fDistanceKey = fDistance + static_cast<float>(m_nIndex) * 0.0001f;
    if (m_bTransparent)
        m_fDistanceKey = -m_fDistanceKey;
}
