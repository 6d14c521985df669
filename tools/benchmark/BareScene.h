// The benchmark's bare drawing: the meshes of scene packs in plain Direct3D 9,
// as the least a program must do to show them. Vertex and index buffers,
// textures and object transforms come straight from the pack messages; each
// material gets one fixed set of states, set whenever the material changes,
// with no state cache, no render queue and no effects. The engine's frame
// cost is measured against this.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

namespace ScenePack
{
class Scene;
}

class CBareScene
{
public:
    CBareScene() = default;
    ~CBareScene();
    CBareScene(const CBareScene&) = delete;
    CBareScene& operator=(const CBareScene&) = delete;

    // Reads a pack file and makes its buffers and textures; false with the
    // reason when the file cannot be read or parsed.
    bool AddPack(IDirect3DDevice9* pDevice, const std::string& strPath, std::string* pProblem);

    // Places every object under its parent (across packs) and sorts the
    // meshes by material; once, after the last pack.
    void Finish();

    // Draws every mesh, material by material, inside the caller's scene.
    void Draw(IDirect3DDevice9* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& projection) const;

    // The first camera of the packs, for a run without recorded views; false
    // when no pack has one.
    bool GetFirstCamera(float fAspect, D3DXMATRIX* pView, D3DXMATRIX* pProjection) const;

    size_t GetMeshCount() const { return m_Items.size(); }
    size_t GetTriangleCount() const;

private:
    struct MaterialStates
    {
        IDirect3DTexture9* pTexture = nullptr; // owned by m_Textures
        IDirect3DTexture9* pLightMap = nullptr; // multiplied in on stage 1
        DWORD dwLightMapChannel = 0;
        bool bAlphaTest = false;
        DWORD dwAlphaRef = 0x80;
        bool bTwoSided = false;
    };
    struct Node
    {
        D3DXMATRIX local;
        std::string strParent;
    };
    struct DrawItem
    {
        std::string strOwner;
        D3DXMATRIX world;
        IDirect3DVertexBuffer9* pVertices = nullptr;
        IDirect3DIndexBuffer9* pIndices = nullptr;
        DWORD dwFVF = 0;
        UINT nStride = 0;
        UINT nVertices = 0;
        UINT nTriangles = 0;
        size_t iMaterial = 0;
    };

    void AddTextures(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack);
    void AddMaterials(const ScenePack::Scene& pack);
    void AddObjects(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack);
    size_t MaterialIndex(const std::string& strName);
    D3DXMATRIX WorldOf(const std::string& strName, int nDepth) const;
    static void SetMaterialStates(IDirect3DDevice9* pDevice, const MaterialStates& states);

    std::map<std::string, IDirect3DTexture9*> m_Textures;
    std::vector<MaterialStates> m_Materials; // the first is the plain one
    std::map<std::string, size_t> m_MaterialIndices;
    std::vector<DrawItem> m_Items;           // sorted by material once loaded
    std::map<std::string, Node> m_Nodes;
    bool m_bHaveCamera = false;
    std::string m_strCamera;
    D3DXMATRIX m_CameraWorld;
    D3DXMATRIX m_CameraProjection;
};
