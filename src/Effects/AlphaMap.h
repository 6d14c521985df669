// The alpha map: a mask texture; images without alpha of their own get it
// from their colour.
#pragma once

#include "Effects/Map.h"
#include "Effects/MapImages.h"

class AlphaMap : public Map
{
public:
    explicit AlphaMap(int nMapId = ID_Alpha) : m_nMapId(nMapId) {}
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return m_nMapId; }

    // The texture of an alpha or diffuse-alpha map: DDS images keep their own
    // format, and images without alpha of their own (not PNG, TGA or DDS) get
    // it from their colour.
    static IDirect3DTexture9* LoadAlphaTexture(const void* pData, uint32_t nLength, const MapLoadRequest& request,
                                               MapImages::FormatChoice choice, int nMipLevels, bool bHardEdges);

private:
    int m_nMapId;
};
