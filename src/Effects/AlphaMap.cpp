// The alpha map, and the alpha texture it shares with the diffuse-alpha map.
#include "Effects/AlphaMap.h"

// Loads alpha textures from memory and derives alpha from colour for file types other than .png,
// .tga and .dds, so a .bmp is converted and a .png is not. LoadTexture enters LoadAlphaTexture
// with the alpha map's own format choice, mip count and soft edges.
IDirect3DTexture9* AlphaMap::LoadAlphaTexture(const void* pData, uint32_t nLength, const MapLoadRequest& request,
                                              MapImages::FormatChoice choice, int nMipLevels, bool bHardEdges)
{
    const D3DFORMAT format = MapImages::IsDdsName(request.strName) ? D3DFMT_UNKNOWN : MapImages::ChooseFormat(choice);
    IDirect3DTexture9* pTexture = Map::CreateTextureFromMemory(pData, nLength, request, nMipLevels, format);
    const std::string strExtension = MapImages::Extension(request.strName);
    // A failed load skips the conversion and returns null.
    if (pTexture && strExtension != ".png" && strExtension != ".tga" && strExtension != ".dds")
        MapImages::ConvertColorToAlpha(pTexture, bHardEdges);
    return pTexture;
}

IDirect3DTexture9* AlphaMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                         const MapLoadRequest& request)
{
    return LoadAlphaTexture(pData, nLength, request, MapImages::FC_Alpha, s_nAlphaMipLevels, false);
}
