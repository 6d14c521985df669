/*
 * Keeps one process-wide running total of texture bytes: AddTexture picks the size helper by
 * resource type, adds its result to the total and returns it.
 */
#include "Graphics/ResourceManager.h"

#include "Graphics/TextureMemory.h"
#include "Utils/Log.h"

CResourceManager* CResourceManager::Instance()
{
    static CResourceManager s_instance;
    return &s_instance;
}

uint32_t CResourceManager::AddTexture(const char* /*pszName*/, IDirect3DBaseTexture9* pTexture)
{
    if (!pTexture)
        return 0;
    uint32_t bytes = 0;
    const D3DRESOURCETYPE type = pTexture->GetType();
    switch (type)
    {
    case D3DRTYPE_TEXTURE:
        bytes = GetTextureMemorySize(static_cast<IDirect3DTexture9*>(pTexture));
        break;
    case D3DRTYPE_CUBETEXTURE:
        bytes = GetCubeTextureMemorySize(static_cast<IDirect3DCubeTexture9*>(pTexture));
        break;
    default:
        LogPrintf(&g_Log, "CResourceManager: unknown texture type: %u\n", static_cast<unsigned>(type));
        return 0;
    }
    // Nothing remembers which textures were added, so a texture passed twice counts twice.
    m_dwTotalBytes += bytes;
    return bytes;
}
