// The least drawing a mesh needs until the scene's drawing is built: no
// frustum or occlusion test yet (every mesh counts as visible), and one plain
// draw from the pooled buffers with the states already set.
#include "Scene/Mesh.h"

bool Mesh::IsVisible(bool bRecompute)
{
    (void)bRecompute;
    return m_bVisible;
}

void Mesh::TestOcclusion(IDirect3DDevice9* pDevice)
{
    (void)pDevice;
    m_bOccluded = false;
}

void Mesh::Draw(IDirect3DDevice9* pDevice)
{
    if (!pDevice || !m_pVertexBuffer || !m_pIndexBuffer || m_nTriangleCount == 0)
        return;
    m_pIndexBuffer->Update();
    m_pVertexBuffer->Update();
    if (!m_pIndexBuffer->GetBuffer() || !m_pVertexBuffer->GetBuffer())
        return;
    pDevice->SetFVF(m_dwFVF);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetIndices(m_pIndexBuffer->GetBuffer());
    pDevice->SetStreamSource(0, m_pVertexBuffer->GetBuffer(), m_pVertexBuffer->GetOffset(), m_dwStride);
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, m_pIndexBuffer->GetStartIndex(),
                                  m_nTriangleCount);
}
