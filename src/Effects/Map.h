// The texture maps of a material: one texture role each (diffuse, alpha
// mask, light map, environment reflection, projected texture), holding the
// role's textures with the addressing mode and texture-coordinate set the
// scene pack gives for it and a texture transform. Textures come from the
// pack's embedded images or, failing that, from the main storage, and are
// shared through the scene's texture cache (MapTextureCache).
//
// This header holds the base; each map kind has its own header and source
// (DiffuseMap, DiffuseAlphaMap, ProjectionMap, AlphaMap, LightMap,
// EnvironmentMap).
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
    // The texture-coordinate set the map reads; marks the map changed.
    void SetTexCoordIndex(uint16_t nIndex)
    {
        m_nTexCoordIndex = nIndex;
        m_bChanged = true;
    }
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
    // The image each of GetTextures() was made from (without the prefix).
    const std::vector<std::string>& GetImageNames() const { return m_ImageNames; }
    uint16_t GetAddressModeWord() const { return m_nAddressModes; }
    D3DTEXTUREADDRESS GetAddressU() const { return m_AddressU; }
    D3DTEXTUREADDRESS GetAddressV() const { return m_AddressV; }
    const D3DXMATRIX& GetTransform() const { return m_Transform; }
    bool WasLoaded() const { return m_bLoaded; }
    bool IsChanged() const { return m_bChanged; }
    void ClearChanged() { m_bChanged = false; }

protected:
    // The entry's name (after the prefix), addressing and coordinate set.
    void ReadEntrySettings(const ScenePack::TextureMap& entry, const std::string& strPrefix);
    // Called after the texture at position nIndex of an entry was handled;
    // true ends the entry's load (an environment map that found its cube).
    virtual bool AfterEntryTexture(unsigned nIndex) { (void)nIndex; return false; }

    std::string m_strName = "Unloaded";
    uint16_t m_nTexCoordIndex = 0;
    std::vector<IDirect3DTexture9*> m_Textures;
    std::vector<std::string> m_ImageNames; // one for each of m_Textures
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
