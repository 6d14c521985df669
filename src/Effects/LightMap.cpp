// The light map's texture format choice.
#include "Effects/LightMap.h"

#include "Effects/MapImages.h"

// Passes D3DFMT_UNKNOWN for a name whose extension is ".dds" and the format chosen for light maps
// otherwise, then leaves the texture to CreateTextureFromMemory.
IDirect3DTexture9* LightMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                         const MapLoadRequest& request)
{
    const D3DFORMAT format =
        MapImages::Extension(request.strName) == ".dds" ? D3DFMT_UNKNOWN : MapImages::ChooseFormat(MapImages::FC_LightMap);
    return CreateTextureFromMemory(pData, nLength, request, s_nLightMipLevels, format);
}
