// Textures read through the main storage (resources first, then disk).
#pragma once

#include <d3d9.h>
#include <d3dx9tex.h>

// A managed-pool texture of the named file with the given size, mip levels
// and format (D3DX_DEFAULT and friends allowed); none, silently, when the
// file is missing or cannot be decoded. Its memory is counted as loaded.
IDirect3DTexture9* LoadTextureFromStorage(const char* pszName, UINT nWidth, UINT nHeight, UINT nMipLevels,
                                          D3DFORMAT format, D3DXIMAGE_INFO* pSrcInfo = nullptr,
                                          D3DCOLOR colorKey = 0);
