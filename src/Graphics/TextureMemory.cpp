#include "Graphics/TextureMemory.h"

namespace
{

struct FormatSize
{
    D3DFORMAT format;
    uint32_t bytesPerPixel;
};

// The formats the player creates render targets and depth surfaces in.
const FormatSize kFormatSizes[] = {
    {D3DFMT_A8R8G8B8, 4},
    {D3DFMT_X8R8G8B8, 4},
    {D3DFMT_D24S8, 4},
    {D3DFMT_D24X8, 4},
    {D3DFMT_G16R16F, 4},
    {D3DFMT_R5G6B5, 2},
    {D3DFMT_A1R5G5B5, 2},
    {D3DFMT_A4R4G4B4, 2},
    {D3DFMT_R16F, 2},
};

uint32_t LevelBytes(const D3DSURFACE_DESC& desc)
{
    const uint32_t pixels = desc.Width * desc.Height;
    switch (desc.Format)
    {
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return pixels; // 16 bytes per 4 x 4 block
    case D3DFMT_DXT1:
        return (pixels / 16) * 8;
    default:
        return pixels * GetFormatBytesPerPixel(desc.Format);
    }
}

} // namespace

uint32_t GetFormatBytesPerPixel(D3DFORMAT format)
{
    for (const FormatSize& entry : kFormatSizes)
        if (entry.format == format)
            return entry.bytesPerPixel;
    return 0;
}

namespace
{
// The bytes of every mip level of a plain texture, or of one face of a cube.
template <class Texture>
uint32_t SumLevelBytes(Texture* pTexture)
{
    uint32_t total = 0;
    const DWORD levels = pTexture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level)
    {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(pTexture->GetLevelDesc(level, &desc)))
            total += LevelBytes(desc);
    }
    return total;
}
} // namespace

uint32_t GetTextureMemorySize(IDirect3DTexture9* pTexture)
{
    return pTexture ? SumLevelBytes(pTexture) : 0;
}

uint32_t GetCubeTextureMemorySize(IDirect3DCubeTexture9* pTexture)
{
    return pTexture ? SumLevelBytes(pTexture) * 6 : 0;
}
