#include "Scene/GeomObjectPart.h"

#include <cmath>
#include <map>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedBuffer.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"

// Group numbers of the Direct3D vertex buffers, in first-seen order, shared
// by every scene and never cleared.
std::map<IDirect3DVertexBuffer9*, int> g_VertexBufferGroupIds;

GeomObjectPart::GeomObjectPart(GeomObject* pOwner, unsigned nIndex)
    : m_pOwner(pOwner), m_nIndex(nIndex), m_bGroupKeyComputed(false), m_bTransparent(false)
{
    const std::vector<Mesh*>& meshes = pOwner->GetMeshes();
    if (nIndex < meshes.size())
        m_bTransparent = meshes[nIndex]->m_bAlpha;
    m_nGroupKey = m_bTransparent ? kTransparentGroup : kOpaqueGroup;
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

bool GeomObjectPart::DrawDepth()
{
    if (m_bTransparent)
        return false;
    if (!m_pStateCache)
        m_pStateCache = CDeviceStateCache::Instance();
    m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pStateCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    return m_pOwner->RenderDepth(m_pStateCache->GetDevice(), m_nIndex);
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
    {
        m_fDistanceKey = -m_fDistanceKey;
        return;
    }
    if (m_bGroupKeyComputed)
        return;
    m_bGroupKeyComputed = true;
    IDirect3DVertexBuffer9* pBuffer = nullptr;
    const std::vector<Mesh*>& meshes = m_pOwner->GetMeshes();
    if (m_nIndex < meshes.size() && meshes[m_nIndex]->m_pVertexBuffer)
    {
        meshes[m_nIndex]->m_pVertexBuffer->Update();
        pBuffer = meshes[m_nIndex]->m_pVertexBuffer->GetBuffer();
    }
    auto it = g_VertexBufferGroupIds.find(pBuffer);
    if (it == g_VertexBufferGroupIds.end())
        it = g_VertexBufferGroupIds.emplace(pBuffer, static_cast<int>(g_VertexBufferGroupIds.size())).first;
    m_nGroupKey = kOpaqueGroup + it->second;
}
