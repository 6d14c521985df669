// The light map: a precomputed lighting texture, modulating the diffuse colour.
#pragma once

#include "Effects/Map.h"

class LightMap : public Map
{
public:
    IDirect3DTexture9* LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                   const MapLoadRequest& request) override;
    int GetMapId() const override { return ID_Light; }
};
