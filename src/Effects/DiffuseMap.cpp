// The diffuse map's texture format choice.
#include "Effects/DiffuseMap.h"

#include "Effects/MapImages.h"

// Chooses the texture format from the extension of the requested name, not from the image bytes,
// then creates the texture with the diffuse mip count; a PNG stored under a .bmp name would get
// the opaque format.
IDirect3DTexture9* DiffuseMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                           const MapLoadRequest& request)
{
    const std::string strExtension = MapImages::Extension(request.strName);
    D3DFORMAT format;
    if (strExtension == ".dds")
        format = D3DFMT_UNKNOWN;
    else if (strExtension == ".png" || strExtension == ".tga")
        format = MapImages::ChooseFormat(MapImages::FC_Alpha);
    else
        format = MapImages::ChooseFormat(MapImages::FC_Opaque);
    return CreateTextureFromMemory(pData, nLength, request, s_nDiffuseMipLevels, format);
}
