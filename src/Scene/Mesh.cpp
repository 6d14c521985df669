#include "Scene/Mesh.h"

#include <cstring>

float Mesh::s_fDebugVectorsLength = 0.0f;

Mesh::Mesh()
    : m_vBoundsMin(0.0f, 0.0f, 0.0f)
    , m_vBoundsMax(0.0f, 0.0f, 0.0f)
    , m_dwFVF(0)
    , m_dwStride(0)
    , m_nVertexCount(0)
    , m_pVertexData(std::make_shared<std::vector<BYTE>>())
    , m_pIndexData(std::make_shared<std::vector<WORD>>())
    , m_nTriangleCount(0)
{
}

Mesh::Mesh(DWORD dwFVF, const void* pVertices, unsigned nVertexCount, const WORD* pIndices, unsigned nIndexCount)
    : Mesh()
{
    m_dwFVF = dwFVF;
    m_dwStride = D3DXGetFVFVertexSize(dwFVF);
    m_nVertexCount = nVertexCount;
    const BYTE* pBytes = static_cast<const BYTE*>(pVertices);
    m_pVertexData->assign(pBytes, pBytes + static_cast<size_t>(nVertexCount) * m_dwStride);
    m_pIndexData->assign(pIndices, pIndices + nIndexCount);
    m_nTriangleCount = nIndexCount / 3;
    ComputeLocalBounds();
}

void Mesh::ComputeLocalBounds()
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    GetBoundsMin(&m_vBoundsMin, identity);
    GetBoundsMax(&m_vBoundsMax, identity);
    const D3DXVECTOR3& lo = m_vBoundsMin;
    const D3DXVECTOR3& hi = m_vBoundsMax;
    for (int i = 0; i < 8; ++i)
        m_BoxCorners[i] = D3DXVECTOR3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}
