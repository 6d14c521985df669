// The environment map: a cube texture from a DDS cube file or from six face
// images (the first image also a plain texture for sphere mapping), the
// camera-space reflection transform, and the process-wide registry that
// lets materials naming the same images share one cube.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Effects/Map.h"

class EnvironmentMap : public Map
{
public:
    EnvironmentMap() = default;
    EnvironmentMap(const EnvironmentMap& other);
    EnvironmentMap& operator=(const EnvironmentMap&) = delete;
    ~EnvironmentMap() override;

    void Update(float fTime = 0.0f, float fElapsed = 0.0f) override;
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return ID_Environment; }
    DWORD GetTexCoordIndex() const override;
    DWORD GetTextureTransformFlags() const override;
    IDirect3DBaseTexture9* GetTexture() override;

    IDirect3DCubeTexture9* GetCubeTexture() const { return m_pCubeTexture; }

    // An entry of several DDS cubes: each is kept under its image name, the
    // first the map's own. The camera that draws may name another (see
    // Camera::GetEnvironmentCube): a cube is right from one eye only, so each
    // camera path shows the one cast from its own eye. A name the map lacks
    // keeps its own cube. The others are made from their DDS images when a
    // camera first names them: at the start only the first view's cube is
    // needed, and each cube made is memory filled (8 MB for one of 512 x 512
    // whole pixels). Null for a name the map lacks or an image that makes no
    // cube (logged once).
    IDirect3DCubeTexture9* FindCube(const std::string& strName);
    // The cube the map reads for a camera naming that cube (empty: its own).
    IDirect3DCubeTexture9* ChooseCube(const std::string& strName);

    // A level mirror (a lake): the cube is read along the eye's ray to each
    // point turned up about the level plane, from the camera-space position,
    // which interpolates exactly across a triangle. The reflection vector,
    // made of unit vectors at the corners, bends between them: on large
    // triangles far off it breaks a mirrored skyline into zigzags.
    void SetLevelMirror(bool bLevel) { m_bLevelMirror = bLevel; }
    bool IsLevelMirror() const { return m_bLevelMirror; }
    bool IsCubeComplete() const { return m_bCubeComplete; }

    // The cube registry holds a reference of its own to every cube it names,
    // so no entry outlives its texture; this gives them all back (before the
    // device goes).
    static void ReleaseCubeRegistry();
    static IDirect3DCubeTexture9* FindRegisteredCube(const std::string& strName);

protected:
    bool AfterEntryTexture(unsigned nIndex) override;

private:
    void SetCube(IDirect3DCubeTexture9* pCube);
    static void RegisterCube(const std::string& strName, IDirect3DCubeTexture9* pCube);

    // A DDS cube of the entry: its image until a camera names it, then the
    // cube made from it. Copies of the map share these, so a cube is made
    // once whichever copy draws first.
    struct NamedCube
    {
        std::string strName;
        std::string strImage; // emptied once the cube is made
        IDirect3DDevice9* pDevice = nullptr;
        IDirect3DCubeTexture9* pCube = nullptr; // holds a reference
        ~NamedCube();
    };
    static IDirect3DCubeTexture9* MakeCube(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                           const std::string& strName);

    IDirect3DCubeTexture9* m_pCubeTexture = nullptr;
    std::vector<std::shared_ptr<NamedCube>> m_NamedCubes;
    std::string m_strMissingCube; // logged once
    bool m_bCubeComplete = false;
    bool m_bLevelMirror = false;
};
