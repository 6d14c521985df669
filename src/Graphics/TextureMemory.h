// Byte counts of textures for the video-memory counters.
#pragma once

#include <cstdint>

#include <d3d9.h>

// 4 or 2 for the formats the player creates, 0 for any other.
uint32_t GetFormatBytesPerPixel(D3DFORMAT format);
// Sum over all mip levels; DXT levels below 4 x 4 pixels count nothing.
uint32_t GetTextureMemorySize(IDirect3DTexture9* pTexture);
// One face's levels, times six.
uint32_t GetCubeTextureMemorySize(IDirect3DCubeTexture9* pTexture);
