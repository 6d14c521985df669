// The base of the texture maps: construction, the unanimated frame and UV
// state, and loading a map from one scene-pack entry.
#include "Effects/Map.h"

#include <cmath>

#include "Effects/MapImages.h"
#include "Effects/MapTextureCache.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

// Builds a map's texture list from scene-pack entries, then gives the renderer the texture and UV
// matrix for the current moment. LoadFromScenePack takes the entry's settings first, then seeks
// each named texture in the cache, the embedded images and the storage in turn; the derived kind's
// LoadTexture makes whatever the cache lacked. Afterwards Update derives the matrix from the UV
// timer, while GetTexture picks a frame from a separate frame timer. Changes to settings, textures
// or matrix raise m_bChanged, which stays set until ClearChanged.
Map::CTextureSizeModifier* g_pTextureSizeModifier = nullptr;
int Map::s_nDiffuseMipLevels = 1;
int Map::s_nDiffuseAlphaMipLevels = 1;
int Map::s_nLightMipLevels = 1;
int Map::s_nAlphaMipLevels = 1;

Map::Map()
{
    D3DXMatrixIdentity(&m_Transform);
}

// The list holds plain pointers, so destroying a map releases no texture, and copied maps share
// the same ones.
Map::~Map() = default;

void Map::Update(float, float)
{
    // Without an animation (the packs carry none) the transform stays as it
    // is; the scenery gives some maps a fixed one (light-map tiling).
    if (!m_bUVAnimation || m_Textures.empty())
        return;
    const float t = static_cast<float>(m_UVTimer.GetTime());
    // Slot 0 is a rotation speed in radians and slots 3 and 4 are scroll speeds, so these grow
    // with time; the centre (1, 2) and scale (5, 6) are constants.
    m_UVCurrent[0] = m_UVParams[0] * t;
    m_UVCurrent[1] = m_UVParams[1];
    m_UVCurrent[2] = m_UVParams[2];
    m_UVCurrent[3] = m_UVParams[3] * t;
    m_UVCurrent[4] = m_UVParams[4] * t;
    m_UVCurrent[5] = m_UVParams[5];
    m_UVCurrent[6] = m_UVParams[6];

    // (uv - centre) rotated, + centre, scaled, + scroll; for two texture
    // coordinates the translation goes in the third row.
    const float c = std::cos(m_UVCurrent[0]);
    const float s = std::sin(m_UVCurrent[0]);
    const float cu = m_UVCurrent[1];
    const float cv = m_UVCurrent[2];
    const float su = m_UVCurrent[5];
    const float sv = m_UVCurrent[6];
    D3DXMATRIX transform;
    D3DXMatrixIdentity(&transform);
    transform._11 = c * su;
    transform._12 = s * sv;
    transform._21 = -s * su;
    transform._22 = c * sv;
    // Keeps the centre in place while rotating. With centre (0.5, 0.5), a quarter turn and scale
    // 1, this row is (1, 0), and the point (0.5, 0.5) maps back to itself. Scroll is added after
    // scaling, so its speed does not depend on the scale.
    transform._31 = (cu - (cu * c - cv * s)) * su + m_UVCurrent[3];
    transform._32 = (cv - (cu * s + cv * c)) * sv + m_UVCurrent[4];
    // A fixed tiling is handed to the effect once, not every frame.
    if (transform != m_Transform)
    {
        m_Transform = transform;
        m_bChanged = true;
    }
}

int Map::GetFrameIndex()
{
    // A fixed frame overrides the animation and is not range-checked here; GetTexture does that.
    if (m_nFixedFrame >= 0)
        return m_nFixedFrame;
    if (m_fFrameRate <= 0.0f || m_Textures.empty())
        return 0;
    // The offset is added in time, not frames: time 2.5, offset 0.5 and rate 10 give frame 30,
    // which is index 6 of 8 textures. The empty check above also keeps the modulo from dividing by
    // zero.
    const double dFrame = (m_FrameTimer.GetTime() + m_fFrameOffset) * m_fFrameRate;
    return static_cast<int>(static_cast<long long>(dFrame) % static_cast<long long>(m_Textures.size()));
}

void Map::SetFrameRate(float fRate) { m_fFrameRate = fRate; }
void Map::SetTimeOffset(float fOffset) { m_fFrameOffset = fOffset; }

void Map::SetUVAnimation(const float params[7], double dStartTime)
{
    // The 7 in the parameter is not enforced by C++; the caller must pass at least seven floats.
    for (int i = 0; i < 7; ++i)
        m_UVParams[i] = params[i];
    m_bUVAnimation = true;
    m_UVTimer.SetTime(static_cast<float>(dStartTime));
}

void Map::GetUVAnimation(float params[7]) const
{
    for (int i = 0; i < 7; ++i)
        params[i] = m_UVParams[i];
}

void Map::SetUVTransform(const uint32_t record[11])
{
    for (int i = 0; i < 11; ++i)
        m_UVTransformRecord[i] = record[i];
    m_bUVTransform = true;
}

void Map::AddTexture(IDirect3DTexture9* pTexture)
{
    m_Textures.push_back(pTexture);
    m_bChanged = true;
}

DWORD Map::GetTexCoordIndex() const { return m_nTexCoordIndex; }

DWORD Map::GetTextureTransformFlags() const
{
    return !m_Textures.empty() && m_bUVAnimation ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE;
}

IDirect3DBaseTexture9* Map::GetTexture()
{
    const int nFrame = GetFrameIndex();
    // Catches an empty list, for which the index is still 0, as well as a fixed frame past the
    // end.
    if (nFrame < 0 || static_cast<size_t>(nFrame) >= m_Textures.size())
        return nullptr;
    return m_Textures[nFrame];
}

IDirect3DTexture9* Map::CreateTextureFromMemory(const void* pData, uint32_t nLength, const MapLoadRequest& request,
                                                int nMipLevels, D3DFORMAT format)
{
    return MapImages::CreateTextureFromMemory(pData, nLength, request.strName, request.nWidth, request.nHeight,
                                              request.nSkipLevels, static_cast<unsigned>(nMipLevels), format);
}

void Map::ReadEntrySettings(const ScenePack::TextureMap& entry, const std::string& strPrefix)
{
    m_bChanged = true;
    m_strName = entry.texture_size() > 0 ? strPrefix + entry.texture(0) : std::string("Unloaded");
    const uint32_t nModes = static_cast<uint32_t>(entry.addressmodes());
    m_nAddressModes = static_cast<uint16_t>(nModes);
    // Two bits for each axis, plus 1 because Direct3D's address modes start at 1 (wrap). A word of
    // 0x24 gives U = 2 (mirror) and V = 3 (clamp).
    m_AddressU = static_cast<D3DTEXTUREADDRESS>(((nModes >> 2) & 3) + 1);
    m_AddressV = static_cast<D3DTEXTUREADDRESS>(((nModes >> 4) & 3) + 1);
    m_nTexCoordIndex = static_cast<uint16_t>(entry.texcoordchannel());
}

void Map::LoadFromScenePack(const ScenePack::TextureMap& entry, const MapImageTable& images, MapTextureCache& cache,
                            const std::string& strPrefix)
{
    ReadEntrySettings(entry, strPrefix);
    const int nId = GetMapId();

    const unsigned nCount = static_cast<unsigned>(entry.texture_size());
    for (unsigned i = 0; i < nCount; ++i)
    {
        const std::string& strTexture = entry.texture(static_cast<int>(i));
        // Only the cache key and map name carry the prefix; the image table and storage are
        // searched by the bare name.
        const std::string strKey = strPrefix + strTexture;
        const uint32_t nEntryWidth = static_cast<uint32_t>(entry.width());
        unsigned nWidth = nEntryWidth;
        unsigned nHeight = static_cast<uint32_t>(entry.height());
        if (g_pTextureSizeModifier)
            g_pTextureSizeModifier->ModifyTextureSize(strTexture.c_str(), nWidth, nHeight);

        // The key holds no size, so a cached texture is reused whatever size was requested now.
        // The map id keeps kinds apart, as each creates its textures its own way.
        IDirect3DTexture9* pTexture = cache.Find(strKey, nId);
        if (pTexture)
            m_bLoaded = false;
        else
        {
            MapLoadRequest request;
            request.nWidth = nWidth;
            request.nHeight = nHeight;
            request.strName = strTexture;
            request.nTextureCount = nCount;
            request.nIndex = i;
            // Compares the entry's width with the modified one: 1024 reduced to 300 gives a whole
            // ratio of 3, so one level is skipped. An unchanged width skips none.
            request.nSkipLevels = MapImages::SkipLevels(nEntryWidth, nWidth);

            const void* pData = nullptr;
            uint32_t nLength = 0;
            // Declared outside the branches because pData may point into it until LoadTexture
            // returns.
            std::vector<uint8_t> fileBytes;
            auto itImage = images.find(strTexture);
            if (itImage != images.end() && itImage->second)
            {
                pData = itImage->second->data().data();
                nLength = static_cast<uint32_t>(itImage->second->data().size());
            }
            else if (MapImages::IsTextureNameSafe(strTexture))
            {
                Storage::CMainStorage* pStorage = Storage::GetMainStorage();
                Storage::IStorageFile* pFile = pStorage ? pStorage->OpenFile(strTexture.c_str()) : nullptr;
                if (pFile)
                {
                    fileBytes.resize(pFile->GetSize());
                    // A read of 0 bytes counts as failure; clearing the buffer makes the length 0,
                    // so no texture is created from it.
                    if (!fileBytes.empty() &&
                        pFile->Read(fileBytes.data(), static_cast<uint32_t>(fileBytes.size())) == 0)
                        fileBytes.clear();
                    pStorage->CloseFile(pFile);
                    pData = fileBytes.data();
                    nLength = static_cast<uint32_t>(fileBytes.size());
                }
                else
                    LogPrintf(&g_Log, "FAILED to find and load texture: %s\n", strTexture.c_str());
            }
            if (pData && nLength)
            {
                pTexture = LoadTexture(cache.GetDevice(), pData, nLength, request);
                if (pTexture)
                    cache.Add(strKey, nId, pTexture);
            }
            m_bLoaded = true;
        }
        // A texture that could not be made is left out of both lists, so later ones move up and an
        // index here may differ from the position in the entry.
        if (pTexture)
        {
            m_Textures.push_back(pTexture);
            m_ImageNames.push_back(strTexture);
        }
        if (i == 0 && AfterEntryTexture(i))
            break;
    }
}
