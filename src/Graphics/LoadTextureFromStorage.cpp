/*
 * Reads a whole file from the main storage into memory, lets D3DX decode it into a texture and
 * adds the texture's size to the device cache's count. Each failure on the way returns null.
 */
#include "Graphics/LoadTextureFromStorage.h"

#include <vector>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Utils/Storage.h"

IDirect3DTexture9* LoadTextureFromStorage(const char* pszName, UINT nWidth, UINT nHeight, UINT nMipLevels,
                                          D3DFORMAT format, D3DXIMAGE_INFO* pSrcInfo, D3DCOLOR colorKey)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    if (!pszName || !pCache->GetDevice())
        return nullptr;
    Storage::CMainStorage* pStorage = Storage::GetMainStorage();
    Storage::IStorageFile* pFile = pStorage->OpenFile(pszName);
    if (!pFile)
        return nullptr;
    std::vector<BYTE> bytes(pFile->GetSize());
    // An empty file is refused here, before Read or the decoder sees it.
    const bool bRead = !bytes.empty() && pFile->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
    // The bytes are now a copy of our own, so the file is closed before the result is checked and
    // no return below leaves it open.
    pStorage->CloseFile(pFile);
    if (!bRead)
        return nullptr;

    IDirect3DTexture9* pTexture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(pCache->GetDevice(), bytes.data(), static_cast<UINT>(bytes.size()),
                                                   nWidth, nHeight, nMipLevels, 0, format, D3DPOOL_MANAGED,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, colorKey, pSrcInfo, nullptr,
                                                   &pTexture)))
        return nullptr;
    // Reached only with a created texture, so failed loads add nothing to the count.
    pCache->AddLoadedTextureMemory(GetTextureMemorySize(pTexture));
    return pTexture;
}
