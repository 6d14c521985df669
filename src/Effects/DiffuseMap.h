// The diffuse map: the material's colour texture. DDS images keep their own
// format; PNG and TGA get a format with alpha, other images an opaque one.
#pragma once

#include "Effects/Map.h"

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
