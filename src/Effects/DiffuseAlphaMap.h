// The diffuse-alpha map: an alpha mask merged with the material's diffuse
// texture, so one texture carries the colour and the alpha.
#pragma once

#include "Effects/DiffuseMap.h"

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

private:
    // Shares the diffuse map's textures where the entry names its very DDS
    // images; false where a merge must make textures of its own.
    bool AdoptDiffuseImages(const ScenePack::TextureMap& entry, const DiffuseMap& diffuse);
};
