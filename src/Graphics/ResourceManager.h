// Counts the memory of the render targets and effect textures given to it.
#pragma once

#include <cstdint>

#include <d3d9.h>

class CResourceManager
{
public:
    static CResourceManager* Instance();

    // Adds a 2D or cube texture's size and returns it; other resource types
    // are logged and count nothing. The name is not kept.
    uint32_t AddTexture(const char* pszName, IDirect3DBaseTexture9* pTexture);

    uint32_t GetTotalBytes() const { return m_dwTotalBytes; }

private:
    CResourceManager() : m_dwTotalBytes(0) {}
    uint32_t m_dwTotalBytes;
};
