// A mesh's vertex and index buffers in the shared pools, filled from its
// data; static meshes are first reordered for the vertex cache (faces, then
// vertices) with our own reordering (Scene/VertexCacheOptimizer.h).
#include "Scene/Mesh.h"

#include <cstdio>
#include <cstring>

#include "Graphics/BufferManager.h"
#include "Scene/GeomObject.h"
#include "Scene/VertexCacheOptimizer.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

// Fills the pooled buffers and keeps the copies in memory equal to them: a new order is written to
// the buffers and then taken over into m_pIndexData and m_pVertexData. Needs the final format,
// stride and counts.
void Mesh::CreateBuffers(bool bOptimize)
{
    const std::string strOwner = m_pOwner ? m_pOwner->GetName() : std::string();
    char szSuffix[32];
    snprintf(szSuffix, sizeof(szSuffix), "_mesh%02u", m_nIndex);
    // Mesh 3 of an object "tree" is named "tree_mesh03".
    const std::string strName = strOwner + szSuffix;

    std::vector<WORD>& indices = *m_pIndexData;
    m_pIndexBuffer = CIndexBufferManager::Instance()->CreateBuffer(
        static_cast<DWORD>(indices.size() * 2), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false,
        strName.c_str());
    WORD* pIndexOut = reinterpret_cast<WORD*>(m_pIndexBuffer->Lock(true));

    bool bFacesOptimized = false;
    if (bOptimize)
    {
        std::vector<DWORD> faceRemap(m_nTriangleCount);
        const HRESULT hr = VertexCache::OptimizeFaces(indices.data(), m_nTriangleCount, m_nVertexCount, FALSE,
                                                      faceRemap.data());
        if (FAILED(hr))
            LogPrintf(&g_Log, "FAILED to optimize mesh (parent object %s) index buffer: %s\n", strOwner.c_str(),
                      GetErrorName(hr));
        else
        {
            // faceRemap is read from new to old: place i receives the former triangle
            // faceRemap[i].
            for (unsigned i = 0; i < m_nTriangleCount; ++i)
                std::memcpy(pIndexOut + 3 * i, &indices[3 * faceRemap[i]], 3 * sizeof(WORD));
            // Indices past the last whole triangle stay where they were.
            indices.assign(pIndexOut, pIndexOut + indices.size());
            bFacesOptimized = true;
        }
    }
    // Without reordering, or after it failed, the indices go in unchanged.
    if (!bFacesOptimized && !indices.empty())
        std::memcpy(pIndexOut, indices.data(), indices.size() * sizeof(WORD));

    std::vector<BYTE>& vertices = *m_pVertexData;
    DWORD dwUsage = D3DUSAGE_WRITEONLY;
    // Only meshes with blend records ask for a dynamic buffer, the usage Direct3D provides for
    // contents that are rewritten often.
    if (!m_BlendRecords.empty())
        dwUsage |= D3DUSAGE_DYNAMIC;
    m_pVertexBuffer = CVertexBufferManager::Instance()->CreateBuffer(
        static_cast<DWORD>(vertices.size()), m_dwFVF, dwUsage, D3DPOOL_DEFAULT, false, strName.c_str());
    BYTE* pVertexOut = m_pVertexBuffer->Lock(true);

    // Vertices are ordered by the already reordered indices, so this step needs the face step to
    // have succeeded.
    if (bFacesOptimized)
    {
        std::vector<DWORD> vertexRemap(m_nVertexCount);
        const HRESULT hr = VertexCache::OptimizeVertices(indices.data(), m_nTriangleCount, m_nVertexCount, FALSE,
                                                         vertexRemap.data());
        // A failure is harmless to the drawing: the indices in the buffer still carry the old
        // vertex numbers, and the plain copy at the end keeps the vertices in that old order.
        if (FAILED(hr))
            LogPrintf(&g_Log, "FAILED to optimize mesh (parent object %s) vertex buffer: %s\n", strOwner.c_str(),
                      GetErrorName(hr));
        else
        {
            // vertexRemap is read the other way, from old to new: with vertexRemap[7] = 0, vertex
            // 7 moves to place 0 and each index 7 becomes 0. Vertices and indices must change
            // together.
            for (unsigned v = 0; v < m_nVertexCount; ++v)
                std::memcpy(pVertexOut + static_cast<size_t>(vertexRemap[v]) * m_dwStride,
                            &vertices[static_cast<size_t>(v) * m_dwStride], m_dwStride);
            for (size_t k = 0; k < indices.size(); ++k)
                pIndexOut[k] = static_cast<WORD>(vertexRemap[indices[k]]);
            vertices.assign(pVertexOut, pVertexOut + vertices.size());
            indices.assign(pIndexOut, pIndexOut + indices.size());
            return;
        }
    }
    // Skips the copy for an empty mesh, whose vector may have no data pointer to give.
    if (!vertices.empty())
        std::memcpy(pVertexOut, vertices.data(), vertices.size());
}
