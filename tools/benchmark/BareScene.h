// The benchmark's bare drawing: the meshes of scene packs in plain Direct3D 9,
// as the least a program must do to show them the way the player does. Vertex
// and index buffers, textures and object transforms come straight from the
// pack messages; each material gets one fixed set of states, set whenever the
// material changes, with no state cache, no render queue and no effects. The
// states are the player's basic ones: fixed-function lighting of the pack's
// material colours, the tuned fog (the mountains under their own, drawn
// first), and the texture stages the player's effect for the material's maps
// uses (diffuse, light map, environment cube, alpha map blended last). The
// engine's frame cost is measured against this.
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
class TuningControl;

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
    // meshes: the mountains first, then by material, blended ones last; once,
    // after the last pack.
    void Finish();

    // The fog of the mountains and of the rest, and the ambient light of
    // packs without their own, from the player's tuning text; without it
    // there is no fog and a white ambient light.
    void SetTuning(const std::string& strText);

    // Draws every mesh, material by material, inside the caller's scene.
    void Draw(IDirect3DDevice9* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& projection) const;

    // The first camera of the packs, for a run without recorded views; false
    // when no pack has one.
    bool GetFirstCamera(float fAspect, D3DXMATRIX* pView, D3DXMATRIX* pProjection) const;

    size_t GetMeshCount() const { return m_Items.size(); }
    size_t GetTriangleCount() const;

private:
    // The player's effect for a material, by the maps it has.
    enum Look
    {
        kPlain,       // no picture: the lit material colour
        kDiffuse,     // the lit picture, cut out by its alpha
        kLightMapped, // the lit picture times a light map
        kMirroring,   // the lit picture over an environment cube by its alpha
        kBlended,     // the lit picture, see-through by an alpha map, blended
    };
    struct MaterialStates
    {
        Look look = kPlain;
        D3DMATERIAL9 colours = {};
        IDirect3DTexture9* pTexture = nullptr;  // owned by m_Textures
        DWORD dwAddressU = D3DTADDRESS_WRAP, dwAddressV = D3DTADDRESS_WRAP;
        IDirect3DTexture9* pSecond = nullptr;   // the light or alpha map, stage 1
        DWORD dwSecondChannel = 0;
        DWORD dwSecondAddressU = D3DTADDRESS_WRAP, dwSecondAddressV = D3DTADDRESS_WRAP;
        IDirect3DCubeTexture9* pCube = nullptr; // owned by m_CubeTextures
        DWORD dwAlphaRef = 0;
        bool bTwoSided = false;
    };
    struct Fog
    {
        DWORD dwMode = D3DFOG_NONE;
        D3DCOLOR dwColour = 0;
        float fDensity = 0.0f, fStart = 0.0f, fEnd = 0.0f;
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
        bool bMountain = false;      // under the mountains' fog
        bool bAmbientOverride = false; // the pack's own ambient light
        D3DCOLOR dwAmbient = 0;
    };

    void AddTextures(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack);
    void AddMaterials(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack);
    void AddLights(const ScenePack::Scene& pack);
    void AddObjects(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack);
    size_t MaterialIndex(const std::string& strName);
    D3DXMATRIX WorldOf(const std::string& strName, int nDepth) const;
    static void SetMaterialStates(IDirect3DDevice9* pDevice, const MaterialStates& states, const D3DXMATRIX& view);
    static void SetFog(IDirect3DDevice9* pDevice, const Fog& fog);
    static Fog ReadFog(TuningControl& tuning, const std::string& strPrefix);

    std::map<std::string, IDirect3DTexture9*> m_Textures;
    std::map<std::string, IDirect3DCubeTexture9*> m_CubeTextures;
    std::vector<MaterialStates> m_Materials; // the first is the plain one
    std::map<std::string, size_t> m_MaterialIndices;
    std::vector<DrawItem> m_Items;           // sorted by material once loaded
    std::map<std::string, Node> m_Nodes;
    Fog m_SceneFog, m_MountainFog;
    D3DCOLOR m_dwAmbient = 0xFFFFFFFF;
    std::vector<D3DLIGHT9> m_Lights; // the packs' lights, placed by Finish
    std::vector<std::string> m_LightOwners;
    bool m_bHaveCamera = false;
    std::string m_strCamera;
    D3DXMATRIX m_CameraWorld;
    D3DXMATRIX m_CameraProjection;
};
