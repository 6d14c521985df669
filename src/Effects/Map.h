// The texture maps of a material: one texture role each (diffuse, alpha
// mask, light map, environment reflection, projected texture), holding the
// role's textures with the addressing mode and texture-coordinate set the
// scene pack gives for it and a texture transform. Textures come from the
// pack's embedded images or, failing that, from the main storage, and are
// shared through the scene's texture cache (MapTextureCache).
//
// Files: Map.cpp (base, loading from a pack entry, process-wide settings),
// MapKinds.cpp (diffuse, diffuse-alpha, projection, alpha and light maps),
// EnvironmentMap.cpp (cube maps from DDS files or six faces, cube registry).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Utils/Timers/LocalTimer.h"

namespace ScenePack
{
class TextureMap;
class TextureImage;
} // namespace ScenePack
class MapTextureCache;

// The pack's embedded images by name.
using MapImageTable = std::unordered_map<std::string, const ScenePack::TextureImage*>;

// What one texture of an entry is loaded with.
struct MapLoadRequest
{
    uint32_t nWidth = 0; // 0: the image's own size
    uint32_t nHeight = 0;
    std::string strName;
    unsigned nTextureCount = 0;
    unsigned nIndex = 0;
    unsigned nSkipLevels = 0;
};

class Map
{
public:
    // Lets the application scale the sizes textures are requested at.
    class CTextureSizeModifier
    {
    public:
        virtual ~CTextureSizeModifier() = default;
        virtual void ModifyTextureSize(const char* pszTextureName, unsigned& nWidth, unsigned& nHeight) = 0;
    };

    // Mip levels each map kind creates its textures with (the projection map
    // uses the diffuse count); the application sets them.
    static int s_nDiffuseMipLevels;
    static int s_nDiffuseAlphaMipLevels;
    static int s_nLightMipLevels;
    static int s_nAlphaMipLevels;

    // Map ids: the material's map kinds.
    enum
    {
        ID_Diffuse = 0,
        ID_Environment = 4,
        ID_Alpha = 5,
        ID_Light = 6,
        ID_DiffuseAlpha = 7,
        ID_Projection = 9,
        ID_Specular = 10,
    };

    Map();
    Map(const Map&) = default;
    Map& operator=(const Map&) = default;

    virtual void Update(float fTime = 0.0f, float fElapsed = 0.0f);
    virtual IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                           const MapLoadRequest& request) = 0;
    virtual int GetMapId() const = 0;
    virtual int GetFrameIndex();
    virtual void SetFrameRate(float fRate);
    virtual void SetTimeOffset(float fOffset);
    virtual void SetUVAnimation(const float params[7], double dStartTime);
    virtual void GetUVAnimation(float params[7]) const;
    virtual void SetUVTransform(const uint32_t record[11]);
    virtual void AddTexture(IDirect3DTexture9* pTexture);
    virtual DWORD GetTexCoordIndex() const;
    virtual ~Map();
    virtual DWORD GetTextureTransformFlags() const;
    virtual IDirect3DBaseTexture9* GetTexture();

    // Loads the map from one scene-pack entry; a later entry appends its
    // textures. Textures are looked up and entered in the cache under
    // (prefix + name, map id).
    void LoadFromScenePack(const ScenePack::TextureMap& entry, const MapImageTable& images,
                           MapTextureCache& cache, const std::string& strPrefix = std::string());

    // The common creation of the 2D map kinds.
    static IDirect3DTexture9* CreateTextureFromMemory(const void* pData, uint32_t nLength,
                                                      const MapLoadRequest& request, int nMipLevels,
                                                      D3DFORMAT format);

    const std::string& GetName() const { return m_strName; }
    const std::vector<IDirect3DTexture9*>& GetTextures() const { return m_Textures; }
    uint16_t GetAddressModeWord() const { return m_nAddressModes; }
    D3DTEXTUREADDRESS GetAddressU() const { return m_AddressU; }
    D3DTEXTUREADDRESS GetAddressV() const { return m_AddressV; }
    const D3DXMATRIX& GetTransform() const { return m_Transform; }
    bool WasLoaded() const { return m_bLoaded; }
    bool IsChanged() const { return m_bChanged; }
    void ClearChanged() { m_bChanged = false; }

protected:
    // Called after the texture at position nIndex of an entry was handled;
    // true ends the entry's load (an environment map that found its cube).
    virtual bool AfterEntryTexture(unsigned nIndex) { (void)nIndex; return false; }

    std::string m_strName = "Unloaded";
    uint16_t m_nTexCoordIndex = 0;
    std::vector<IDirect3DTexture9*> m_Textures;
    CLocalTimer m_FrameTimer;
    float m_fFrameRate = 0.0f;
    uint16_t m_nAddressModes = 0;
    D3DTEXTUREADDRESS m_AddressU = D3DTADDRESS_WRAP;
    D3DTEXTUREADDRESS m_AddressV = D3DTADDRESS_WRAP;
    CLocalTimer m_UVTimer;
    bool m_bUVAnimation = false;
    bool m_bUVTransform = false;
    float m_UVParams[7] = {0, 0, 0, 0, 0, 1, 1};
    uint32_t m_UVTransformRecord[11] = {};
    float m_UVCurrent[7] = {0, 0, 0, 0, 0, 1, 1};
    D3DXMATRIX m_Transform;
    bool m_bLoaded = false;
    bool m_bChanged = false;
    float m_fFrameOffset = 0.0f;
    int m_nFixedFrame = -1;
};

// Installed by the application; none when null.
extern Map::CTextureSizeModifier* g_pTextureSizeModifier;

class DiffuseMap : public Map
{
public:
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return ID_Diffuse; }
    virtual void SetIndex(uint8_t nIndex) { m_nIndex = nIndex; }
    virtual uint8_t GetIndex() const { return m_nIndex; }

private:
    uint8_t m_nIndex = 255;
};

class DiffuseAlphaMap : public DiffuseMap
{
public:
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return ID_DiffuseAlpha; }

    // Loads an alpha entry and merges it with the diffuse map's textures
    // (cached under the pair of names); without a diffuse map a plain load.
    void LoadWithDiffuse(const ScenePack::TextureMap& entry, const MapImageTable& images, MapTextureCache& cache,
                         const DiffuseMap* pDiffuse);
    // Copies the diffuse textures' colours into this map's textures, keeping their alpha.
    void CombineTextures(const DiffuseMap& diffuse);
};

class ProjectionMap : public DiffuseMap
{
public:
    void Update(float fTime = 0.0f, float fElapsed = 0.0f) override;
    int GetMapId() const override { return ID_Projection; }

    float m_fProjectionWidth = 1024.0f;
    float m_fProjectionHeight = 768.0f;
};

class AlphaMap : public Map
{
public:
    explicit AlphaMap(int nMapId = ID_Alpha) : m_nMapId(nMapId) {}
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return m_nMapId; }

private:
    int m_nMapId;
};

class LightMap : public Map
{
public:
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return ID_Light; }
};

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

    IDirect3DCubeTexture9* m_pCubeTexture = nullptr;
    bool m_bCubeComplete = false;
};

// The cameras that scene drawing publishes for environment and projection maps;
// they are defined with the other camera globals of the scene.
class Camera;
extern Camera* g_pEnvironmentCamera;
extern Camera* g_pProjectionCamera;
extern void* g_pProjector;
