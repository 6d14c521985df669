// One drawable piece of a geometry object: its vertices in a flexible vertex
// format, its 16-bit triangle indices, the material it is drawn with, a
// vertex and an index buffer in the shared buffer pools, and its local
// bounding box, with the read-only geometric services other parts of the
// player use (bounds under any placement, the nearest ray hit, a copy of the
// vertices in another format).
//
// Files of the class:
//   Mesh.cpp          construction from a pack message or from data, the
//                     message check, blend records, the local bounding box
//   MeshBuffers.cpp   the pooled buffers and the vertex-cache reordering
//   MeshDrawing.cpp   the visibility tests and the draw, pass by pass
//   MeshTangents.cpp  the tangent stream of bump effects (the frames come
//                     from Scene/TangentFrameGenerator.h)
//   MeshQueries.cpp   bounds under a matrix, ray tests, vertex copies
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/ManagedBuffer.h"
#include "Graphics/RefCounter.h"

namespace ScenePack
{
class Mesh;
}

class GeomObject;
class Material;
class OccluderSet;
class Scene;
class Technique;
struct TangentFrameVertex;

class Mesh : public RefCounter
{
public:
    // What a vertex with blend weights carried after its position: up to
    // three weights and the packed four bone indices.
    struct BlendRecord
    {
        float weights[3];
        BYTE indices[4];
    };
    struct Bone
    {
        std::string strName;
        BYTE nIndex;
    };

    // Whether the message's data holds together: vertex bytes = count x the
    // format's vertex size, index bytes = 2 x index count, whole triangles,
    // every index below the vertex count. pProblem gets what is wrong.
    static bool CheckMessage(const ScenePack::Mesh& message, std::string* pProblem);

    // From a pack message (checked first with CheckMessage): the data, blend
    // weights moved out of the vertices, the pooled buffers (reordered for
    // the vertex cache when the mesh is static: single frame, no blend
    // weights), and the material of its name from the scene, or a default
    // material of that name that the mesh owns.
    Mesh(const ScenePack::Mesh& message, Scene* pScene, GeomObject* pOwner, unsigned nIndex, bool bSingleFrame);
    // Vertex data in the format's layout, nVertexCount x the format's
    // vertex size bytes; three indices a triangle (a trailing incomplete
    // triangle is not drawn). No buffers, no material.
    Mesh(DWORD dwFVF, const void* pVertices, unsigned nVertexCount, const WORD* pIndices, unsigned nIndexCount);
    ~Mesh() override;

    // The smallest (largest) corner of the positions placed by the matrix;
    // a mesh without vertices gives FLT_MAX (-FLT_MAX) in each component.
    D3DXVECTOR3* GetBoundsMin(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const;
    D3DXVECTOR3* GetBoundsMax(D3DXVECTOR3* pOut, const D3DXMATRIX& matrix) const;

    // The hit of the ray (world space) nearest to its origin among the
    // triangles placed by the world matrix. Hits behind the origin count (the
    // pick test reports them with a negative distance) unless bInFrontOnly:
    // then only hits along the direction (or at the origin) do. The outputs
    // are written only on a hit; on equal distances the lower triangle
    // number wins.
    bool IntersectRay(D3DXVECTOR3* pHit, unsigned* pTriangle, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                      const D3DXMATRIX& world, bool bInFrontOnly = false) const;

    // The vertices in another format (0 or the mesh's own: a plain copy):
    // position, then normal, diffuse colour and up to three texture sets where
    // both formats have them; the rest stays zero. Nothing is written past
    // nSize bytes: only the vertices that fit whole are converted.
    void CopyVertices(void* pOut, unsigned nSize, DWORD dwFVF) const;

    // Frustum test of the box placed by the owner's world matrix against the
    // active camera's planes (recompute false: the last result). The test is
    // skipped while neither the planes nor the cache's WORLD matrix changed.
    bool IsVisible(bool bRecompute);
    // Sets m_bOccluded: whether one of this frame's occluder volumes holds
    // all eight corners of the box placed by the device's WORLD matrix.
    void TestOcclusion(IDirect3DDevice9* pDevice);
    // Draws the mesh with its material, pass by pass, each pass between a
    // push and a pop of the state cache; a technique that reads tangents
    // gets the tangent stream on stream 1. Expects the WORLD transform,
    // lights and camera of the frame to be set.
    void Draw(IDirect3DDevice9* pDevice);
    // Draw, for a mesh that covers what it draws and so may be drawn before
    // the layers behind it; nothing is drawn, and false returned, for one that
    // does not (alpha maps, blending or alpha test in its first pass, no depth
    // write or test, a depth bias) or whose pass reads tangents. Sets
    // m_bCutOut.
    bool DrawSolid(IDirect3DDevice9* pDevice);

    // Builds the tangent stream once (see MeshTangents.cpp); the mesh may
    // gain vertices where frames split.
    void EnsureTangentFrames();
    const std::shared_ptr<CManagedVertexBuffer>& GetTangentBuffer() const { return m_pTangentBuffer; }
    // For each vertex after the tangent rebuild, the vertex it was copied from.
    const std::vector<uint32_t>& GetVertexMapping() const { return m_VertexMapping; }

    DWORD GetFVF() const { return m_dwFVF; }
    DWORD GetStride() const { return m_dwStride; }
    unsigned GetVertexCount() const { return m_nVertexCount; }
    unsigned GetTriangleCount() const { return m_nTriangleCount; }
    const std::vector<BYTE>& GetVertexData() const { return *m_pVertexData; }
    const std::vector<WORD>& GetIndexData() const { return *m_pIndexData; }
    const std::vector<BlendRecord>& GetBlendRecords() const { return m_BlendRecords; }
    const std::vector<Bone>& GetBones() const { return m_Bones; }
    Material* GetMaterial() const { return m_pMaterial; }
    // A material of the caller's (not owned; it must outlive the mesh's
    // draws). The transparency follows its alpha maps.
    void SetMaterial(Material* pMaterial);
    GeomObject* GetOwner() const { return m_pOwner; }
    // A mesh built from data learns its object when the object takes it.
    void SetOwner(GeomObject* pOwner, unsigned nIndex)
    {
        m_pOwner = pOwner;
        m_nIndex = nIndex;
    }
    unsigned GetIndex() const { return m_nIndex; }

    // The length of the per-vertex vectors that the mesh debug drawing shows.
    static void SetDebugVectorsLength(float fLength) { s_fDebugVectorsLength = fLength; }
    static float GetDebugVectorsLength() { return s_fDebugVectorsLength; }

    // Local bounding box and its eight corners.
    D3DXVECTOR3 m_vBoundsMin;
    D3DXVECTOR3 m_vBoundsMax;
    D3DXVECTOR3 m_BoxCorners[8];

    // The material has an alpha or a diffuse-alpha map: drawn as transparent.
    bool m_bAlpha;
    // Found by the last DrawSolid that weighed the first pass: it would cover
    // what it draws but for an alpha test that cuts (a card of a plant). Such
    // meshes keep the nearest of what they draw whatever their order, so
    // they may be drawn grouped by material.
    bool m_bCutOut;
    std::shared_ptr<CManagedVertexBuffer> m_pVertexBuffer;
    std::shared_ptr<CManagedIndexBuffer> m_pIndexBuffer;

    // Drawing state: the frustum and occlusion tests run only with
    // m_bCullTest; a non-zero cull mode replaces the material's.
    bool m_bCullTest;
    DWORD m_dwCullMode;
    bool m_bVisible;
    bool m_bOccluded;
    OccluderSet* m_pOccluderSet; // not owned

    // The camera planes and WORLD matrix of the last frustum test.
    D3DXPLANE m_VisibilityPlanes[6];
    D3DXMATRIX m_VisibilityWorld;

    // A large mesh's triangles in runs of kDrawRunTriangles, in the order of
    // its index buffer, each with the local box of its own vertices: a run
    // whose box lies wholly behind one camera plane is left out of the draw,
    // so a wide mesh of which the view holds a corner (a grove's square of
    // scattered plants) sends only the triangles near the view to the
    // renderer, which would otherwise transform and clip every one of them. The kept runs are drawn
    // in their order, adjacent ones in one call, so what is drawn comes out
    // the same. Made at the first draw; none for meshes under two runs.
    struct DrawRun
    {
        unsigned nFirstTriangle;
        unsigned nTriangles;
        D3DXVECTOR3 corners[8];
    };
    static const unsigned kDrawRunTriangles = 256;
    const std::vector<DrawRun>& GetDrawRuns();
    // The triangle ranges (first triangle, count) of the runs that can be
    // seen under the placement and the camera planes, adjacent runs joined;
    // the whole mesh as one range when it has no runs.
    void VisibleTriangleRanges(const D3DXMATRIX& placement, const D3DXPLANE planes[6],
                               std::vector<std::pair<unsigned, unsigned>>* pRanges);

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
    void LoadFromScenePack(const ScenePack::Mesh& message, bool bSingleFrame);
    // Moves each vertex's blend data into a record and leaves a plain
    // position format.
    void StripBlendWeights();
    void CreateBuffers(bool bOptimize);
    // The material's current technique (its effect rebuilt first when it
    // changed) and its pass count; none and 0 without a material.
    Technique* CurrentTechnique(int* pnPasses);
    // What one pass of the material needs before the draw, the same for the
    // colour and the depth draw: the tangent stream on stream 1 (or none),
    // the mesh's vertex format, the pass's states and shaders, and the
    // mesh's cull override.
    void ApplyPass(IDirect3DDevice9* pDevice, int nPass, bool bTangents);
    // Binds the index and vertex buffers and draws every triangle.
    void DrawTriangles(IDirect3DDevice9* pDevice);
    void FindMaterial(const std::string& strName);

    // Tangent frames (MeshTangents.cpp).
    void PrepareTangentFrames();
    void RebuildVertexBuffer(unsigned nNewCount);
    void RebuildIndexBuffer();
    void RemapVertices();
    void CreateTangentBuffer(const std::vector<TangentFrameVertex>& vertices);
    std::string BufferName() const;

    std::shared_ptr<CManagedVertexBuffer> m_pTangentBuffer;
    std::vector<uint32_t> m_VertexMapping;
    std::vector<uint32_t> m_Indices32;

    std::vector<DrawRun> m_DrawRuns;
    // The index data the runs were made for (a tangent rebuild replaces it
    // with the mended, remapped indices, and the runs are made again).
    std::shared_ptr<std::vector<WORD>> m_pDrawRunIndices;
    std::vector<std::pair<unsigned, unsigned>> m_VisibleRanges;

    std::vector<BlendRecord> m_BlendRecords;
    std::vector<Bone> m_Bones;
    Material* m_pMaterial; // the scene's, or m_pOwnMaterial
    std::unique_ptr<Material> m_pOwnMaterial;
    GeomObject* m_pOwner; // not owned
    unsigned m_nIndex;
    Scene* m_pScene; // during construction only

    static float s_fDebugVectorsLength;
};

// Moeller-Trumbore: whether the ray from origin along direction meets the
// triangle a, b, c (edges included, either side of the origin), and where.
bool IntersectRayTriangle(D3DXVECTOR3* pOut, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                          const D3DXVECTOR3& origin, const D3DXVECTOR3& direction);
