// The 2D map kinds: how each picks the texture format for an image and what
// it does to the texture afterwards.
#include "Effects/Map.h"

#include <cctype>

#include "Effects/MapImages.h"
#include "Graphics/SurfacePixels.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"

namespace
{

// From the last "." on; empty when the name has none.
std::string Extension(const std::string& strName)
{
    // The search covers the whole name and keeps both dot and case, so "wall.v2.png" gives ".png"
    // and "WALL.PNG" gives ".PNG". Callers compare the result with lower-case literals, which the
    // second name does not match.
    const size_t nDot = strName.rfind('.');
    return nDot == std::string::npos ? std::string() : strName.substr(nDot);
}

bool EndsWithDdsAnyCase(const std::string& strName)
{
    // Without this test, size() - 4 would wrap around for a short name and substr would throw.
    if (strName.size() < 4)
        return false;
    std::string strEnd = strName.substr(strName.size() - 4);
    // The cast to unsigned char keeps tolower defined for bytes above 127, which are negative in a
    // signed char.
    for (char& c : strEnd)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strEnd == ".dds";
}

// Alpha and diffuse-alpha maps: images without alpha of their own get it from their colour.
IDirect3DTexture9* LoadAlphaTexture(const void* pData, uint32_t nLength, const MapLoadRequest& request,
                                    MapImages::FormatChoice choice, int nMipLevels, bool bHardEdges)
{
    // A DDS image passes D3DFMT_UNKNOWN and so never asks ChooseFormat; every other name gets the
    // format for the caller's choice.
    const D3DFORMAT format = EndsWithDdsAnyCase(request.strName) ? D3DFMT_UNKNOWN : MapImages::ChooseFormat(choice);
    IDirect3DTexture9* pTexture = Map::CreateTextureFromMemory(pData, nLength, request, nMipLevels, format);
    const std::string strExtension = Extension(request.strName);
    // The three listed extensions keep the alpha they were loaded with. A ".jpg" or a name without
    // extension is converted in place, and a failed load skips the conversion and returns null.
    if (pTexture && strExtension != ".png" && strExtension != ".tga" && strExtension != ".dds")
        MapImages::ConvertColorToAlpha(pTexture, bHardEdges);
    return pTexture;
}

} // namespace

IDirect3DTexture9* DiffuseMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                           const MapLoadRequest& request)
{
    const std::string strExtension = Extension(request.strName);
    D3DFORMAT format;
    // The extension alone decides, not the image data: "a.tga" gets the alpha format even if its
    // alpha is unused, and "a.jpg" the opaque one.
    if (strExtension == ".dds")
        format = D3DFMT_UNKNOWN;
    else if (strExtension == ".png" || strExtension == ".tga")
        format = MapImages::ChooseFormat(MapImages::FC_Alpha);
    else
        format = MapImages::ChooseFormat(MapImages::FC_Opaque);
    return CreateTextureFromMemory(pData, nLength, request, s_nDiffuseMipLevels, format);
}

IDirect3DTexture9* DiffuseAlphaMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                                const MapLoadRequest& request)
{
    // Bit 0 of the map's address modes asks for hard edges. It matters only for images whose alpha
    // is made from colour, as LoadAlphaTexture passes it on to that conversion alone.
    return LoadAlphaTexture(pData, nLength, request, MapImages::FC_DiffuseAlpha, s_nDiffuseAlphaMipLevels,
                            (m_nAddressModes & 1) != 0);
}

void DiffuseAlphaMap::LoadWithDiffuse(const ScenePack::TextureMap& entry, const MapImageTable& images,
                                      MapTextureCache& cache, const DiffuseMap* pDiffuse)
{
    // With no diffuse map there is nothing to merge, so the alpha image loads like any other map.
    if (!pDiffuse)
    {
        LoadFromScenePack(entry, images, cache);
        return;
    }
    // The diffuse map's name goes into the load, and the merge waits for m_bLoaded because it
    // works on the textures this load made.
    LoadFromScenePack(entry, images, cache, pDiffuse->GetName());
    if (m_bLoaded)
        CombineTextures(*pDiffuse);
}

void DiffuseAlphaMap::CombineTextures(const DiffuseMap& diffuse)
{
    const std::vector<IDirect3DTexture9*>& sources = diffuse.GetTextures();
    // Textures are paired by index, so lists of different length have no sound pairing and are
    // left alone without a log line. The test for empty covers two maps that both hold nothing.
    if (sources.size() != m_Textures.size() || m_Textures.empty())
        return;
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        IDirect3DTexture9* pOwn = m_Textures[i];
        IDirect3DTexture9* pSource = sources[i];
        // A pair that can't be combined is logged and the loop goes on, so one bad pair does not
        // stop the others.
        if (pOwn && pSource && CopyTextureConvert(pOwn, pSource))
            continue;
        std::string strLine = "Can't combine two textures: '" + m_strName + "' and '" + diffuse.GetName() + "'. ";
        if (pOwn && pSource)
        {
            // The longer of the two messages fits with four ten-digit numbers, and snprintf would
            // cut the text rather than overrun.
            char szPart[160];
            if (pOwn->GetLevelCount() != pSource->GetLevelCount())
            {
                snprintf(szPart, sizeof(szPart), "There are have different mipmap levels: %u and %u. ",
                         static_cast<unsigned>(pOwn->GetLevelCount()), static_cast<unsigned>(pSource->GetLevelCount()));
                strLine += szPart;
            }
            // Zeroed first, so a failed GetLevelDesc compares and prints zeros instead of stack
            // garbage.
            D3DSURFACE_DESC own = {}, source = {};
            pOwn->GetLevelDesc(0, &own);
            pSource->GetLevelDesc(0, &source);
            if (own.Width != source.Width || own.Height != source.Height)
            {
                snprintf(szPart, sizeof(szPart), "There are have different sizes: (%u, %u) and (%u, %u).",
                         own.Width, own.Height, source.Width, source.Height);
                strLine += szPart;
            }
        }
        LogPrintf(&g_Log, "%s\n", strLine.c_str());
    }
}

void ProjectionMap::Update(float fTime, float fElapsed)
{
    // No projector is ever set, so the texture is sampled untransformed.
    Map::Update(fTime, fElapsed);
}

IDirect3DTexture9* AlphaMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                         const MapLoadRequest& request)
{
    // Plain alpha maps take no hard-edge bit: colour turned into alpha here is always converted
    // with the flag off.
    return LoadAlphaTexture(pData, nLength, request, MapImages::FC_Alpha, s_nAlphaMipLevels, false);
}

IDirect3DTexture9* LightMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                         const MapLoadRequest& request)
{
    const D3DFORMAT format =
        Extension(request.strName) == ".dds" ? D3DFMT_UNKNOWN : MapImages::ChooseFormat(MapImages::FC_LightMap);
    return CreateTextureFromMemory(pData, nLength, request, s_nLightMipLevels, format);
}
