// One drawable piece of a geometry object: its vertices in a flexible vertex
// format, its 16-bit triangle indices and its local bounding box, with the
// read-only geometric services other parts of the player use (bounds under
// any placement, the nearest ray hit, a copy of the vertices in another
// format).
//
// So far a mesh is made from vertex and index data in memory; building it
// from a pack's mesh message with its material and pooled device buffers
// comes with the geometry objects.
//
// Files of the class:
//   Mesh.cpp         construction from data, the local bounding box
//   MeshQueries.cpp  bounds under a matrix, ray tests, vertex copies
#pragma once

#include <memory>
#include <vector>

#include <windows.h>
#include <d3dx9math.h>

#include "Graphics/RefCounter.h"

class Mesh : public RefCounter
{
public:
    // Vertex data in the format's layout, nVertexCount x the format's
    // vertex size bytes; three indices a triangle (a trailing incomplete
    // triangle is not drawn).
    Mesh(DWORD dwFVF, const void* pVertices, unsigned nVertexCount, const WORD* pIndices, unsigned nIndexCount);
    ~Mesh() override = default;

    // The smallest (largest) corner of the positions placed by the matrix;
    // a mesh without vertices gives FLT_MAX (-FLT_MAX) in each component.
    D3DXVECTOR3* GetBoundsMin(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const;
    D3DXVECTOR3* GetBoundsMax(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const;

    // The hit of the ray (world space) nearest to its origin among the
    // triangles placed by the world matrix; hits behind the origin count. The
    // outputs are written only on a hit; on equal distances the lower
    // triangle number wins.
    bool IntersectRay(D3DXVECTOR3* pHit, unsigned* pTriangle, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                      const D3DXMATRIX& world) const;

    // The vertices in another format (0 or the mesh's own: a plain copy):
    // position, then normal, diffuse colour and up to three texture sets where
    // both formats have them; the rest stays zero. Nothing is written past
    // nSize bytes: only the vertices that fit whole are converted.
    void CopyVertices(void* pOut, unsigned nSize, DWORD dwFVF) const;

    DWORD GetFVF() const { return m_dwFVF; }
    DWORD GetStride() const { return m_dwStride; }
    unsigned GetVertexCount() const { return m_nVertexCount; }
    unsigned GetTriangleCount() const { return m_nTriangleCount; }
    const std::vector<BYTE>& GetVertexData() const { return *m_pVertexData; }
    const std::vector<WORD>& GetIndexData() const { return *m_pIndexData; }

    // The length of the per-vertex vectors that the mesh debug drawing shows.
    static void SetDebugVectorsLength(float fLength) { s_fDebugVectorsLength = fLength; }
    static float GetDebugVectorsLength() { return s_fDebugVectorsLength; }

    // Local bounding box and its eight corners.
    D3DXVECTOR3 m_vBoundsMin;
    D3DXVECTOR3 m_vBoundsMax;
    D3DXVECTOR3 m_BoxCorners[8];

protected:
    // For builders that fill the data themselves, then call ComputeLocalBounds.
    Mesh();

    void ComputeLocalBounds();

    DWORD m_dwFVF;
    DWORD m_dwStride;
    unsigned m_nVertexCount;
    std::shared_ptr<std::vector<BYTE>> m_pVertexData;
    std::shared_ptr<std::vector<WORD>> m_pIndexData;
    unsigned m_nTriangleCount;

private:
    static float s_fDebugVectorsLength;
};

// Moeller-Trumbore: whether the ray from origin along direction meets the
// triangle a, b, c (edges included, either side of the origin), and where.
bool IntersectRayTriangle(D3DXVECTOR3* pOut, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                          const D3DXVECTOR3& origin, const D3DXVECTOR3& direction);
